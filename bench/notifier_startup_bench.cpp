// Starts the real notifier on a private X session (Xvfb with trayer as the tray host) and
// prints how long it takes from the process's start to its icon in the tray, and how much
// resident memory the idle notifier holds once its start-up work has ended (no CPU used for
// half a second) and the stated settle time has passed.
#include "BenchSupport.h"
#include "NotifierProcess.h"
#include "XvfbSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");

struct Run {
    double trayMs = -1;
    long residentKb = -1;
};

// Watches the tray host's panel through its own X connection, so that the moment an icon
// is embedded and mapped is seen within a millisecond, without starting a process per look.
class PanelWatcher {
public:
    PanelWatcher(const XvfbSession& session) {
        qputenv("XAUTHORITY", QFile::encodeName(session.Folder(QStringLiteral("XAUTHORITY"))));
        connection = xcb_connect(session.Display().toLatin1().constData(), nullptr);
        const QStringList panels = session.Search({QStringLiteral("--classname"), QStringLiteral("^panel$")});
        panel = panels.isEmpty() ? 0 : panels.first().toUInt();
    }
    ~PanelWatcher() { xcb_disconnect(connection); }

    // True when a window embedded in the panel (a child of one of its sockets) is mapped.
    bool IconShown() {
        for (xcb_window_t socket : Children(panel))
            for (xcb_window_t icon : Children(socket)) {
                xcb_get_window_attributes_reply_t* attributes =
                    xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, icon), nullptr);
                const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                free(attributes);
                if (viewable)
                    return true;
            }
        return false;
    }

private:
    std::vector<xcb_window_t> Children(xcb_window_t window) {
        std::vector<xcb_window_t> children;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return children;
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.assign(first, first + xcb_query_tree_children_length(tree));
        free(tree);
        return children;
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t panel = 0;
};

Run MeasureOnce(int idleMs) {
    XvfbSession session;
    PanelWatcher watcher(session);
    QElapsedTimer clock;
    clock.start();
    NotifierProcess notifier(session);
    Run run;
    while (!watcher.IconShown() && clock.elapsed() < 20000)
        QThread::usleep(500);
    if (clock.elapsed() < 20000)
        run.trayMs = clock.nsecsElapsed() / 1e6;
    run.residentKb = IdleResidentKilobytes(notifier.Pid(), idleMs);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int idleMs = 3000;
    std::vector<double> trayTimes;
    std::vector<double> residents;
    for (int index = 0; index < runs; ++index) {
        const Run run = MeasureOnce(idleMs);
        std::printf("run %d: tray icon after %.1f ms, resident %.1f MB %d ms after it went quiet\n", index + 1,
                    run.trayMs, run.residentKb / 1024.0, idleMs);
        trayTimes.push_back(run.trayMs);
        residents.push_back(run.residentKb / 1024.0);
    }
    std::printf("notifier start to tray icon (ms), median (min..max) of %d runs: %s\n", runs,
                FormatSpread(SpreadOf(trayTimes), "%.1f").c_str());
    std::printf("idle notifier resident memory %d ms after it went quiet (MB): %s\n", idleMs,
                FormatSpread(SpreadOf(residents), "%.1f").c_str());
    return 0;
}
