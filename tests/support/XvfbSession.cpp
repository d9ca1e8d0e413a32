/*
 * Starts a private X session for tests: an Xvfb server with its own authority cookie and, on
 * request, a trayer panel and openbox. It then answers questions about the session's windows by
 * running xprop, xwininfo and xdotool against it. The constructor runs the steps in a fixed order:
 * the server comes first, since its display number and authority file go into the environment that
 * PrepareUserFolders builds, then the panel, then the manager. Every helper program runs in that
 * environment, and PointThisProcessAtIt copies part of it into this process. Window ids pass
 * between the queries as decimal strings.
 */
#include "XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <initializer_list>
#include <stdexcept>

namespace {

std::runtime_error Failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// Asks the process to end, waits up to 3 seconds, then kills it and waits up to 3 more; a null or
// finished process is left alone.
void Stop(QProcess* process) {
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

// The number on the line of each key, in the keys' order; linePattern has the key for %1 and
// captures the number. Empty when a key has no such line.
QList<int> ValuesOfKeys(const QString& text, const QString& linePattern, std::initializer_list<const char*> keys) {
    // Example: the pattern "^%1=(-?\d+)$" with keys X and Y turns the text "X=10\nY=-4" into [10,
    // -4]. Multiline matching lets ^ and $ hold at each line, and keys are escaped so their spaces
    // match literally. One missing key empties the whole result.
    QList<int> values;
    for (const char* key : keys) {
        const QRegularExpression line(linePattern.arg(QRegularExpression::escape(QLatin1String(key))),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            return {};
        values.append(match.captured(1).toInt());
    }
    return values;
}

// Sixteen bytes from the system generator give a 32-digit hex cookie.
QString NewCookie() {
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace

// Looks the program up on PATH and returns its full path.
QString RequireProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw Failure(QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(name));
    return path;
}

XvfbSession::XvfbSession(TrayHost tray) : XvfbSession(Setup{tray, WindowManager::None, QSize(1280, 800)}) {}

XvfbSession::XvfbSession(const Setup& setup) {
    if (!folder.isValid())
        throw Failure(QStringLiteral("cannot create a temporary folder for the X session"));
    // A constructor that throws runs no destructor, so the processes already started are stopped
    // here, clients before the server, and the failure is passed on.
    try {
        StartServer(setup.screen);
        PrepareUserFolders();
        if (setup.tray == TrayHost::Started)
            StartTrayHost();
        // Once the tray's panel has its place: the manager takes it as it finds it, and leaves
        // its strip out of the work area.
        if (setup.manager == WindowManager::Openbox)
            StartWindowManager();
    } catch (...) {
        Stop(trayHost.get());
        Stop(windowManager.get());
        Stop(server.get());
        throw;
    }
}

// The panel and the manager are stopped before the server they are clients of.
XvfbSession::~XvfbSession() {
    Stop(trayHost.get());
    Stop(windowManager.get());
    Stop(server.get());
}

void XvfbSession::StartServer(const QSize& screen) {
    screenSize = screen;
    const QString xvfb = RequireProgram(QStringLiteral("Xvfb"));
    const QString xauth = RequireProgram(QStringLiteral("xauth"));
    authorityFile = folder.filePath(QStringLiteral("Xauthority"));
    const QString cookie = NewCookie();
    // The server takes every cookie of its file, whatever display the entry names; the
    // entry for the real display number is added once the server has chosen it.
    auto addCookie = [&](const QString& forDisplay) {
        if (QProcess::execute(xauth, {QStringLiteral("-q"), QStringLiteral("-f"), authorityFile, QStringLiteral("add"),
                                      forDisplay, QStringLiteral("."), cookie}) != 0)
            throw Failure(QStringLiteral("xauth could not write %1").arg(authorityFile));
    };
    // The file is made readable and writable by its owner only, before any cookie is written into
    // it.
    QFile authority(authorityFile);
    if (!authority.open(QIODevice::WriteOnly) || !authority.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw Failure(QStringLiteral("cannot create %1").arg(authorityFile));
    authority.close();
    // This is written before Xvfb starts, because the server reads the file named by -auth when it
    // starts.
    addCookie(QStringLiteral(":0"));

    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::SeparateChannels);
    server->setStandardErrorFile(folder.filePath(QStringLiteral("xvfb.log")));
    // With -displayfd 1, Xvfb picks a free display number and writes it to its standard output,
    // which is read below. With -noreset, it does not reset when its last client leaves. Its
    // errors go to xvfb.log, which is quoted when no number comes; the wait below lasts up to 20
    // seconds and ends early if the server exits.
    server->start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-auth"), authorityFile});
    if (!server->waitForStarted(10000))
        throw Failure(QStringLiteral("Xvfb did not start: %1").arg(server->errorString()));
    QElapsedTimer clock;
    clock.start();
    while (!server->canReadLine() && server->state() == QProcess::Running && clock.elapsed() < 20000)
        server->waitForReadyRead(100);
    const QString number = QString::fromLatin1(server->readLine()).trimmed();
    if (number.isEmpty()) {
        QFile log(folder.filePath(QStringLiteral("xvfb.log")));
        log.open(QIODevice::ReadOnly);
        throw Failure(QStringLiteral("Xvfb gave no display number: %1").arg(QString::fromLocal8Bit(log.readAll())));
    }
    // Example: an answer of "3" gives the display ":3", for which a second cookie entry is
    // written.
    display = QLatin1Char(':') + number;
    addCookie(display);
}

void XvfbSession::PrepareUserFolders() {
    environment = QProcessEnvironment::systemEnvironment();
    // Variables that point at another session (its bus, Wayland, session manager, platform theme,
    // desktop) are dropped, and Qt programs are sent to this display through xcb.
    for (const char* variable : {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SESSION_MANAGER",
                                 "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP"})
        environment.remove(QLatin1String(variable));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("XAUTHORITY"), authorityFile);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const struct {
        const char* variable;
        const char* name;
    } folders[] = {{"HOME", "home"},
                   {"XDG_RUNTIME_DIR", "runtime"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_CONFIG_HOME", "config"},
                   {"XDG_CACHE_HOME", "cache"}};
    for (const auto& entry : folders) {
        const QString path = folder.filePath(QLatin1String(entry.name));
        QDir().mkpath(path);
        // The folders are open to their owner only; the XDG base directory rules require this mode
        // for XDG_RUNTIME_DIR.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QLatin1String(entry.variable), path);
    }
}

void XvfbSession::StartTrayHost() {
    const QString trayer = RequireProgram(QStringLiteral("trayer"));
    // xdotool and xwininfo are checked here because the wait for the panel and the search for
    // icons in it run them.
    RequireProgram(QStringLiteral("xdotool"));
    RequireProgram(QStringLiteral("xwininfo"));
    trayHost = std::make_unique<QProcess>();
    trayHost->setProcessEnvironment(environment);
    trayHost->setProcessChannelMode(QProcess::MergedChannels);
    trayHost->setStandardOutputFile(folder.filePath(QStringLiteral("trayer.log")));
    // Asks for a 24-pixel panel at the bottom right whose width follows its icons; the dock type
    // and partial strut let a window manager keep windows off its strip.
    trayHost->start(trayer, {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                             QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                             QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                             QStringLiteral("--transparent"), QStringLiteral("false")});
    if (!trayHost->waitForStarted(10000))
        throw Failure(QStringLiteral("trayer did not start: %1").arg(trayHost->errorString()));
    // trayer maps its panel once it owns the tray selection.
    if (!WaitFor([this] { return !Search({QStringLiteral("--classname"), QStringLiteral("^panel$")}).isEmpty(); }))
        throw Failure(QStringLiteral("trayer did not show its panel on %1").arg(display));
}

void XvfbSession::StartWindowManager() {
    const QString openbox = RequireProgram(QStringLiteral("openbox"));
    RequireProgram(QStringLiteral("xprop"));
    windowManager = std::make_unique<QProcess>();
    windowManager->setProcessEnvironment(environment);
    windowManager->setProcessChannelMode(QProcess::MergedChannels);
    windowManager->setStandardOutputFile(folder.filePath(QStringLiteral("openbox.log")));
    windowManager->start(openbox, {QStringLiteral("--sm-disable")});
    if (!windowManager->waitForStarted(10000))
        throw Failure(QStringLiteral("openbox did not start: %1").arg(windowManager->errorString()));
    // A manager that has taken the screen names its own window on the root window, and
    // leaves the strip of the tray's panel, when there is one, out of the work area.
    const bool panel = trayHost != nullptr;
    // Example: on an 800-pixel-high screen with the panel, the wait ends once
    // _NET_SUPPORTING_WM_CHECK is set and the work area is less than 800 high; without a panel,
    // the first condition alone is enough.
    if (!WaitFor([&] {
            return !NumbersOf(QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")).isEmpty() &&
                   (!panel || WorkArea().height() < screenSize.height());
        }))
        throw Failure(QStringLiteral("openbox did not take the screen of %1").arg(display));
}

// Copies only DISPLAY, XAUTHORITY and the platform from the session's environment, after dropping
// the same session variables; the private home and XDG folders are not copied. Qt reads these
// values when an application object is made afterwards.
void XvfbSession::PointThisProcessAtIt() const {
    for (const char* variable : {"DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SESSION_MANAGER",
                                 "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP"})
        qunsetenv(variable);
    for (const char* variable : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
        qputenv(variable, environment.value(QLatin1String(variable)).toLocal8Bit());
}

QList<qint64> XvfbSession::NumbersOf(const QString& window, const QString& property) const {
    const QStringList target =
        window == QLatin1String("-root") ? QStringList{window} : QStringList{QStringLiteral("-id"), window};
    const QString text = Run(QStringLiteral("xprop"), target + QStringList{property});
    // "NAME(TYPE) = 1, 2" or "NAME(WINDOW): window id # 0x1, 0x2"; nothing when the property is not set.
    const QRegularExpressionMatch values = QRegularExpression(QStringLiteral("[=#]\\s*(.*)$")).match(text.trimmed());
    QList<qint64> numbers;
    if (!values.hasMatch())
        return numbers;
    // Base 0 reads both decimal and 0x-prefixed values, and one value that does not parse empties
    // the result. Example: "_NET_WORKAREA(CARDINAL) = 0, 0, 1280, 776" gives [0, 0, 1280, 776].
    for (const QString& value : values.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = value.trimmed().toLongLong(&ok, 0);
        if (!ok)
            return {};
        numbers.append(number);
    }
    return numbers;
}

QRect XvfbSession::WorkArea() const {
    // _NET_WORKAREA holds four numbers per desktop; the first four (x, y, width and height of the
    // first desktop) are used, and fewer than four give a null rectangle.
    const QList<qint64> area = NumbersOf(QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA"));
    if (area.size() < 4)
        return {};
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

QStringList XvfbSession::WindowState(const QString& window) const {
    const QString text = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    // Example: "_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE, _NET_WM_STATE_STICKY" gives those two
    // atoms; a text without '=' gives an empty list.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QStringList atoms;
    for (const QString& atom : text.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        atoms << atom.trimmed();
    return atoms;
}

QString XvfbSession::ActiveWindow() const {
    const QList<qint64> active = NumbersOf(QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW"));
    return active.isEmpty() || active.first() == 0 ? QString() : QString::number(active.first());
}

QStringList XvfbSession::StackingOrder() const {
    QStringList windows;
    // The list runs from bottom to top, so later entries are stacked above earlier ones.
    for (qint64 window : NumbersOf(QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")))
        windows << QString::number(window);
    return windows;
}

bool XvfbSession::IsViewable(const QString& window) const {
    return Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
        .contains(QLatin1String("Map State: IsViewable"));
}

bool XvfbSession::IsInFront(const QString& window) const {
    const QStringList stacking = StackingOrder();
    const qsizetype place = stacking.indexOf(window);
    // A window is in front when it is listed, mapped, not hidden and active, with nothing above it
    // but tray panels. Example: stacking [A, W, P] with P a panel puts W in front; [A, W, B] does
    // not.
    if (place < 0 || !IsViewable(window) || WindowState(window).contains(QLatin1String("_NET_WM_STATE_HIDDEN")) ||
        ActiveWindow() != window)
        return false;
    const QStringList panels = Search({QStringLiteral("--classname"), QStringLiteral("^panel$")});
    for (const QString& above : stacking.mid(place + 1))
        if (!panels.contains(above))
            return false;
    return true;
}

QRect XvfbSession::FrameGeometry(const QString& window) const {
    const QString text = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const QList<int> values = ValuesOfKeys(text, QStringLiteral("^\\s*%1:\\s*(-?\\d+)$"),
                                           {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"});
    if (values.size() != 4)
        return {};
    QRect frame(values[0], values[1], values[2], values[3]);
    // Left, right, top and bottom: what the manager's frame adds around the window.
    const QList<qint64> extents = NumbersOf(window, QStringLiteral("_NET_FRAME_EXTENTS"));
    if (extents.size() == 4)
        frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    return frame;
}

QString XvfbSession::Run(const QString& program, const QStringList& arguments, int* exitCode, int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // The timeout applies once to starting and once to finishing. A program that misses either is
    // killed and reports -1, as does one that crashed; whatever output it gave is still returned.
    const bool finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    if (!finished)
        process.kill();
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList XvfbSession::Search(const QStringList& arguments) const {
    return Run(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + arguments)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString XvfbSession::TrayIconWindow(const QString& windowClass) const {
    for (const QString& panel : Search({QStringLiteral("--classname"), QStringLiteral("^panel$")})) {
        // Each child in the tree shows its hex id, its name and then its class hint in
        // parentheses. The pattern takes the first child whose hint starts with the quoted text,
        // and its id is turned to decimal to match the ids of the other queries.
        const QString tree = Run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel});
        const QRegularExpression line(
            QStringLiteral(R"((0x[0-9a-f]+) .*\("%1" )").arg(QRegularExpression::escape(windowClass)));
        const QRegularExpressionMatch match = line.match(tree);
        if (match.hasMatch())
            return QString::number(match.captured(1).toULongLong(nullptr, 16));
    }
    return {};
}

QList<int> XvfbSession::Geometry(const QString& window) const {
    const QString text =
        Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    // xdotool's shell form prints lines such as "X=10"; the result is [x, y, width, height], or
    // empty when a line is missing.
    return ValuesOfKeys(text, QStringLiteral("^%1=(-?\\d+)$"), {"X", "Y", "WIDTH", "HEIGHT"});
}

bool XvfbSession::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tried at least once, even with a timeout of 0, and then every 10
    // milliseconds until it holds or the time has passed.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}
