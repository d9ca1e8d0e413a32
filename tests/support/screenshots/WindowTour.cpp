#include "WindowTour.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "FontTour.h"
#include "GenealogySite.h"
#include "NotifierProcess.h"
#include "NotifierStore.h"
#include "ScreenGrabber.h"
#include "XvfbSession.h"

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");
const QString MainWindowName = QStringLiteral("^Notifications de Corvanelle v");

std::runtime_error Failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

struct FontSet {
    const char* name;
    const char* family;
};

// One notifier on a session of its own with openbox and trayer, in the fonts of its set.
class ManagedNotifier {
public:
    ManagedNotifier(const QString& fontFile, const QMap<QString, QString>& settings,
                    const std::function<void(const XvfbSession&)>& prepare)
        : session(XvfbSession::Setup{XvfbSession::TrayHost::Started, XvfbSession::WindowManager::Openbox}),
          grabber(session) {
        prepare(session);
        QProcessEnvironment environment = session.Environment();
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), fontFile);
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
            environment.insert(setting.key(), setting.value());
        notifier = std::make_unique<NotifierProcess>(environment);
        trayIcon = Wait([this] { return session.TrayIconWindow(WindowClass); }, "the tray icon");
    }

    QString Wait(const std::function<QString()>& find, const char* what, int timeoutMs = 30000) {
        QString found;
        if (!XvfbSession::WaitFor([&] { return !(found = find()).isEmpty(); }, timeoutMs))
            throw Failure(QStringLiteral("%1 did not appear\n%2").arg(QLatin1String(what), notifier->Errors()));
        return found;
    }

    void Xdotool(const QStringList& arguments) { session.Run(QStringLiteral("xdotool"), arguments); }

    // The first viewable window that the search finds, other than the tray icon.
    QString Window(const QStringList& search) {
        for (const QString& window : session.Search(QStringList{QStringLiteral("--onlyvisible")} + search))
            if (window != trayIcon && session.IsViewable(window))
                return window;
        return {};
    }

    QString MainWindow() {
        return Wait([this] { return Window({QStringLiteral("--name"), MainWindowName}); }, "the main window");
    }

    // A click on the icon, never so soon after the last that the two make a double click (the
    // toolkit's default interval is 400 ms). The pointer then leaves the icon, as a person's
    // would: a pointer left there brings up the icon's tooltip, which would take the next click.
    void ClickTrayIcon(int button) {
        if (lastClick.isValid())
            XvfbSession::WaitFor([&] { return lastClick.elapsed() > 600; });
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon, QStringLiteral("8"),
                 QStringLiteral("8"), QStringLiteral("click"), QString::number(button)});
        lastClick.start();
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")});
    }

    // The window is on the screen, in front of the others, with the focus.
    void WaitInFront(const QString& window, const char* what) {
        if (!XvfbSession::WaitFor([&] { return session.IsInFront(window); }, 30000))
            throw Failure(QStringLiteral("%1 did not happen: window %2, state [%3], active window %4, stacking %5")
                              .arg(QLatin1String(what), window, session.WindowState(window).join(u' '),
                                   session.ActiveWindow(), session.StackingOrder().join(u' ')));
    }

    // Asks again until the window manager did it: a request may cross the window's own
    // activation, which the toolkit sends once the window is first drawn.
    void AskUntil(const QStringList& xdotool, const std::function<bool()>& done, const char* what) {
        const bool did = XvfbSession::WaitFor(
            [&] {
                Xdotool(xdotool);
                return XvfbSession::WaitFor(done, 500);
            },
            30000);
        if (!did)
            throw Failure(QStringLiteral("%1 did not happen").arg(QLatin1String(what)));
    }

    QImage Screen() { return grabber.GrabSteady(grabber.Screen()); }

    XvfbSession session;
    ScreenGrabber grabber;
    std::unique_ptr<NotifierProcess> notifier;
    QString trayIcon;
    QElapsedTimer lastClick;
};

void Save(const QImage& image, const QString& folder, const QString& name) {
    const QString path = folder + u'/' + name;
    if (image.isNull() || !image.save(path, "PNG"))
        throw Failure(QStringLiteral("cannot save %1").arg(path));
    std::printf("%s (%dx%d)\n", qPrintable(QDir::current().relativeFilePath(path)), image.width(), image.height());
    std::fflush(stdout);
}

// Shown from the tray, minimised, covered by another program's window, then a tray click.
void SaveRestoredMainWindow(const FontSet& fonts, const QString& fontFile, const QString& folder) {
    ManagedNotifier notifier(fontFile, {}, [](const XvfbSession&) {});
    notifier.ClickTrayIcon(1);
    const QString window = notifier.MainWindow();
    notifier.WaitInFront(window, "the main window in front");
    notifier.AskUntil(
        {QStringLiteral("windowminimize"), window}, [&] { return !notifier.session.IsViewable(window); },
        "minimising the main window");
    QProcess cover;
    cover.setProcessEnvironment(notifier.session.Environment());
    cover.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("1000x600+60+40"),
                                             QStringLiteral("Un autre programme, par-dessus le notificateur")});
    const QString other = notifier.Wait(
        [&] {
            return notifier.Window({QStringLiteral("--classname"), QStringLiteral("^xmessage$")});
        },
        "the covering window");
    notifier.AskUntil(
        {QStringLiteral("windowactivate"), other}, [&] { return notifier.session.IsInFront(other); },
        "bringing the covering window to the front");
    notifier.ClickTrayIcon(1);
    notifier.WaitInFront(window, "the restored main window");
    // The pointer away from the tray icon, so that no tooltip covers the screen.
    notifier.Xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("300")});
    Save(notifier.Screen(), folder, QStringLiteral("main-restored-%1.png").arg(QLatin1String(fonts.name)));
    cover.kill();
    cover.waitForFinished(5000);
}

// The items of the site pop up at start; the pop-up's settings button opens the main window.
void SaveScaledWindows(const FontSet& fonts, const QString& fontFile, const QString& folder) {
    const GenealogySite site;
    const QMap<QString, QString> scale{{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}};
    ManagedNotifier notifier(fontFile, scale, [&](const XvfbSession& session) {
        if (!MakeNotifierStore(NotifierDataFolder(session), [&](TDataModuleBDD& store) {
                store.AddFeed(FeedType::User, GenealogySite::CircleName, site.CircleFeed());
                store.AddFeed(FeedType::User, GenealogySite::ArchivesName, site.ArchivesFeed());
            }))
            throw Failure(QStringLiteral("cannot make the store"));
    });
    const QString popup = notifier.Wait(
        [&] {
            return notifier.Window({QStringLiteral("--name"), QStringLiteral("^Le registre paroissial")});
        },
        "the pop-up");
    notifier.Xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("790")});
    Save(notifier.Screen(), folder, QStringLiteral("scale2-popup-%1.png").arg(QLatin1String(fonts.name)));
    // Its settings button, near its top left corner, opens the main window.
    notifier.Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), popup, QStringLiteral("60"),
                      QStringLiteral("56"), QStringLiteral("click"), QStringLiteral("1")});
    notifier.WaitInFront(notifier.MainWindow(), "the main window in front");
    notifier.Xdotool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("790")});
    Save(notifier.Screen(), folder, QStringLiteral("scale2-main-%1.png").arg(QLatin1String(fonts.name)));
}

}  // namespace

void RunWindowTour(const QString& folder) {
    const QTemporaryDir configurations;
    for (const FontSet& fonts : {FontSet{"dejavu", "DejaVu Sans"}, FontSet{"noto", "Noto Sans"}}) {
        const QString fontFile = configurations.filePath(QLatin1String(fonts.name) + QStringLiteral(".conf"));
        QFile file(fontFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(FontConfiguration(fonts.family).toUtf8()) < 0)
            throw Failure(QStringLiteral("cannot write %1").arg(fontFile));
        file.close();
        SaveRestoredMainWindow(fonts, fontFile, folder);
        SaveScaledWindows(fonts, fontFile, folder);
    }
}
