#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A private X session for tests that must see real windows: Xvfb on a free display number
// (chosen by the server, -displayfd), reachable only with the cookie of its own authority
// file (written with xauth), and trayer as the tray host; on request a window manager
// (openbox) manages its windows and a screen of another size. The programs started on it get
// their own HOME, XDG_RUNTIME_DIR, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME in a
// temporary folder, so that a test never touches the real user's files or another test's
// session. Everything is stopped by the destructor.
//
// The constructor raises std::runtime_error with the reason when Xvfb, xauth, trayer or the
// window manager asked for is missing or does not come up: scripts/install-deps installs them.
class XvfbSession {
public:
    enum class TrayHost { Started, Later };
    enum class WindowManager { None, Openbox };
    struct Setup {
        // TrayHost::Later: the session starts without a tray until StartTrayHost is called.
        TrayHost tray = TrayHost::Started;
        WindowManager manager = WindowManager::None;
        QSize screen = QSize(1280, 800);
    };

    explicit XvfbSession(TrayHost tray = TrayHost::Started);
    explicit XvfbSession(const Setup& setup);
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    // ":N".
    QString Display() const { return display; }
    // The environment of a program run on this session (QT_QPA_PLATFORM is xcb, no D-Bus
    // session: the tray is the X one of trayer).
    QProcessEnvironment Environment() const { return environment; }
    // HOME, XDG_RUNTIME_DIR, XDG_DATA_HOME, XDG_CONFIG_HOME or XDG_CACHE_HOME of that environment.
    QString Folder(const QString& variable) const { return environment.value(variable); }

    // Runs an X client (xdotool, xwininfo, xprop...) on the display and returns its standard
    // output; exitCode receives its exit code (-1 when it did not end within timeoutMs).
    QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                int timeoutMs = 10000) const;

    // The X window ids (decimal) of the windows that xdotool search finds with these arguments.
    QStringList Search(const QStringList& arguments) const;

    // The id of the window of the given class embedded in the tray, or empty text.
    QString TrayIconWindow(const QString& windowClass) const;

    // x, y, width and height of a window on the screen, or an empty list.
    QList<int> Geometry(const QString& window) const;

    // Polls condition every 10 ms until it holds or timeoutMs have passed.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

    // Starts trayer and waits for its panel.
    void StartTrayHost();

    // Points this process's own environment at the session, for a test whose application
    // shows its windows there: to be called before that application is made.
    void PointThisProcessAtIt() const;

    // The window manager's work area (x, y, width, height): the screen less the tray's panel.
    // Empty without a window manager.
    QRect WorkArea() const;
    // The atoms of the window's _NET_WM_STATE.
    QStringList WindowState(const QString& window) const;
    // The window that has the focus, as the window manager says (_NET_ACTIVE_WINDOW), or empty.
    QString ActiveWindow() const;
    // The managed windows from the bottom to the top (_NET_CLIENT_LIST_STACKING).
    QStringList StackingOrder() const;
    // Whether the window is mapped and every ancestor of it too.
    bool IsViewable(const QString& window) const;
    // Whether the window is on the screen, not minimised, has the focus, and only the tray's
    // panel (a dock, which the window manager keeps above the windows) lies above it.
    bool IsInFront(const QString& window) const;
    // The window with its frame on the screen (x, y, width, height), as the window manager
    // placed it; an empty rectangle when unknown.
    QRect FrameGeometry(const QString& window) const;

private:
    void StartServer(const QSize& screen);
    void PrepareUserFolders();
    void StartWindowManager();
    // The numbers of a property of a window ("-root" for the root window) that xprop prints.
    QList<qint64> NumbersOf(const QString& window, const QString& property) const;

    QTemporaryDir folder;
    QString authorityFile;
    QString display;
    QProcessEnvironment environment;
    std::unique_ptr<QProcess> server;
    std::unique_ptr<QProcess> trayHost;
    std::unique_ptr<QProcess> windowManager;
    QSize screenSize;
};

// Finds a program on PATH; raises std::runtime_error naming it when it is missing.
QString RequireProgram(const QString& name);
