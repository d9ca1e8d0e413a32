/*
 * Decides, before the application object exists, whether any platform in the chosen list can reach
 * a display. It tries each entry in order and stops at the first reachable one. The list comes
 * from the command line, then the environment, then a default. X11 is probed by opening and
 * closing a real xcb connection, Wayland by checking that the socket file exists, and any other
 * name counts as reachable.
 */
#include "GraphicalDisplay.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>

#include <xcb/xcb.h>

#include <cstring>

const char* const NoGraphicalDisplayMessage = "Notifications de Corvanelle : aucun affichage graphique n'a été trouvé.";

namespace {

bool X11DisplayReachable() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // A null display name makes xcb use DISPLAY; the connection is disconnected whether or not it
    // failed.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

bool WaylandDisplayReachable() {
    // The compositor's default socket name when none is given.
    QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    // An absolute socket path is used as it stands; a bare name is looked up in XDG_RUNTIME_DIR.
    if (!socket.startsWith(QLatin1Char('/'))) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        socket = runtime + QLatin1Char('/') + socket;
    }
    return QFileInfo::exists(socket);
}

QByteArray PlatformFromArguments(int argc, char** argv) {
    // Starting at 1 skips the program name, and index + 1 < argc ignores a trailing "-platform"
    // with no value; the first occurrence wins.
    for (int index = 1; index + 1 < argc; ++index)
        if (std::strcmp(argv[index], "-platform") == 0 || std::strcmp(argv[index], "--platform") == 0)
            return argv[index + 1];
    return {};
}

// "xcb:option=value" names the platform "xcb".
QByteArray PlatformName(const QByteArray& entry) {
    const qsizetype colon = entry.indexOf(':');
    return (colon < 0 ? entry : entry.left(colon)).trimmed();
}

}  // namespace

bool GraphicalDisplayAvailable(int argc, char** argv) {
    QByteArray platforms = PlatformFromArguments(argc, argv);
    if (platforms.isEmpty())
        platforms = qgetenv("QT_QPA_PLATFORM");
    // An unset, empty or all-whitespace value falls back to trying X11 and then Wayland.
    if (platforms.trimmed().isEmpty())
        platforms = "xcb;wayland";
    for (const QByteArray& entry : platforms.split(';')) {
        const QByteArray name = PlatformName(entry);
        // Empty entries, as in "xcb;;wayland" or a trailing ";", are skipped.
        if (name.isEmpty())
            continue;
        // The startsWith test also matches names such as "wayland-egl".
        const bool reachable = name == "xcb"                ? X11DisplayReachable()
                               : name.startsWith("wayland") ? WaylandDisplayReachable()
                                                            : true;
        if (reachable)
            return true;
    }
    // Reached when no entry names a reachable platform, including a list made only of separators.
    return false;
}
