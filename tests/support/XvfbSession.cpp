#include "XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <stdexcept>

namespace {

std::runtime_error Failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

void Stop(QProcess* process) {
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
}

QString NewCookie() {
    QByteArray bytes(16, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace

QString RequireProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw Failure(QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(name));
    return path;
}

XvfbSession::XvfbSession(TrayHost tray) {
    if (!folder.isValid())
        throw Failure(QStringLiteral("cannot create a temporary folder for the X session"));
    try {
        StartServer();
        PrepareUserFolders();
        if (tray == TrayHost::Started)
            StartTrayHost();
    } catch (...) {
        Stop(trayHost.get());
        Stop(server.get());
        throw;
    }
}

XvfbSession::~XvfbSession() {
    Stop(trayHost.get());
    Stop(server.get());
}

void XvfbSession::StartServer() {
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
    QFile authority(authorityFile);
    if (!authority.open(QIODevice::WriteOnly) || !authority.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        throw Failure(QStringLiteral("cannot create %1").arg(authorityFile));
    authority.close();
    addCookie(QStringLiteral(":0"));

    server = std::make_unique<QProcess>();
    server->setProcessChannelMode(QProcess::SeparateChannels);
    server->setStandardErrorFile(folder.filePath(QStringLiteral("xvfb.log")));
    server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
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
    display = QLatin1Char(':') + number;
    addCookie(display);
}

void XvfbSession::PrepareUserFolders() {
    environment = QProcessEnvironment::systemEnvironment();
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
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QLatin1String(entry.variable), path);
    }
}

void XvfbSession::StartTrayHost() {
    const QString trayer = RequireProgram(QStringLiteral("trayer"));
    RequireProgram(QStringLiteral("xdotool"));
    RequireProgram(QStringLiteral("xwininfo"));
    trayHost = std::make_unique<QProcess>();
    trayHost->setProcessEnvironment(environment);
    trayHost->setProcessChannelMode(QProcess::MergedChannels);
    trayHost->setStandardOutputFile(folder.filePath(QStringLiteral("trayer.log")));
    trayHost->start(trayer, {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                             QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                             QStringLiteral("true"), QStringLiteral("--transparent"), QStringLiteral("false")});
    if (!trayHost->waitForStarted(10000))
        throw Failure(QStringLiteral("trayer did not start: %1").arg(trayHost->errorString()));
    // trayer maps its panel once it owns the tray selection.
    if (!WaitFor([this] { return !Search({QStringLiteral("--classname"), QStringLiteral("^panel$")}).isEmpty(); }))
        throw Failure(QStringLiteral("trayer did not show its panel on %1").arg(display));
}

QString XvfbSession::Run(const QString& program, const QStringList& arguments, int* exitCode, int timeoutMs) const {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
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
    QList<int> values;
    for (const char* key : {"X", "Y", "WIDTH", "HEIGHT"}) {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            return {};
        values.append(match.captured(1).toInt());
    }
    return values;
}

bool XvfbSession::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}
