// The program behind `make screenshots`. It runs the real notifier on a private X session
// (Xvfb, trayer as the tray host) against a loopback site of French genealogy feeds, walks it
// through its windows with xdotool as a person would, and saves a PNG of each into the folder
// it is given:
//   popup-picture.png  popup-long.png  popup-update.png  main-notifications.png
//   main-settings.png  delete-dialog.png  tray-menu.png
// The update notice only reaches the notifier from an update server that it trusts, so the
// pop-up with the notice is shown by a second run of this program ("--update-notice"), which
// makes the notifier's own pop-up window on the same display. A second tour (FontTour.h) then
// takes the windows in other fonts and scripts: popup-SET-SCRIPT.png, main-notifications-SET.png,
// main-settings-SET.png and feed-selector-SET.png for the sets dejavu, noto, cjk and rtl, and for
// dejavu and noto popup-SET-title-just-over-SCRIPT.png, focus-button-SET.png and
// focus-list-item-SET.png. A third (WindowTour.h) takes them under a window manager:
// main-restored-SET.png, scale2-popup-SET.png and scale2-main-SET.png.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

#include "FontTour.h"
#include "GenealogySite.h"
#include "InstallerSigner.h"
#include "NotifierProcess.h"
#include "ScreenGrabber.h"
#include "TDataModule.h"
#include "TFormNotif.h"
#include "UpdateCheck.h"
#include "WindowTour.h"
#include "XvfbSession.h"

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");
const QString MainWindowName = QStringLiteral("^Notifications de Corvanelle v");

std::runtime_error Failure(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// The notifier's store with the site's two feeds first (the built-in feeds come back, after
// them, when the notifier starts), so that the feed selector opens on the circle's news.
void PrepareStore(const QString& dataFolder, const GenealogySite& site) {
    QDir().mkpath(dataFolder);
    TDataModuleBDD store(nullptr, dataFolder + QStringLiteral("BDD.adb"));
    store.Init();
    for (const auto& [id, address] : store.GetFeedURLs(FeedType::Any))
        store.DeleteFeed(id);
    store.AddFeed(FeedType::User, GenealogySite::CircleName, site.CircleFeed());
    store.AddFeed(FeedType::User, GenealogySite::ArchivesName, site.ArchivesFeed());
    store.CloseDatabase();
}

QRect Rect(const QList<int>& geometry) {
    return geometry.size() == 4 ? QRect(geometry[0], geometry[1], geometry[2], geometry[3]) : QRect();
}

class Tour {
public:
    explicit Tour(const QString& folder) : folder(folder), grabber(session) {}

    void Run() {
        PrepareStore(DataFolder(), site);
        // First start: the feeds' items are new and pop up.
        StartNotifier();
        const QString popup = Wait(
            [this] {
                return VisibleWindow({QStringLiteral("--classname"), WindowClass}, QSize(300, 480));
            },
            "the pop-up", 30000);
        ShowInPopup(popup, GenealogySite::PictureTitle.left(30));
        Save(grabber.GrabSteady(Rect(session.Geometry(popup))), "popup-picture.png");
        ShowInPopup(popup, GenealogySite::LongTitle.left(30));
        Save(grabber.GrabSteady(Rect(session.Geometry(popup))), "popup-long.png");
        Quit();

        // Second start: the main window lists the items stored by the first, and nothing pops up.
        StartNotifier();
        Xdotool({QStringLiteral("click"), QStringLiteral("--window"), trayIcon, QStringLiteral("1")});
        const QString mainWindow = Wait(
            [this] {
                return VisibleWindow({QStringLiteral("--name"), MainWindowName}, QSize());
            },
            "the main window");
        KeepOnScreen(mainWindow);
        const QImage notifications = grabber.GrabSteady(Rect(session.Geometry(mainWindow)));
        Save(notifications, "main-notifications.png");

        SaveTrayMenu();
        // "Paramètres" opens the settings page.
        Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
        QImage settings;
        Wait(
            [&] {
                settings = grabber.GrabSteady(Rect(session.Geometry(mainWindow)));
                return settings != notifications ? QStringLiteral("changed") : QString();
            },
            "the settings page");
        Save(settings, "main-settings.png");
        SaveDeleteDialog(mainWindow, settings);
        SaveUpdateNotice();
        Quit();
        RunFontTour(session, folder);
        RunWindowTour(folder);
    }

private:
    QString DataFolder() const {
        return session.Folder(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/NotificationsCorvanelle/");
    }

    QString Wait(const std::function<QString()>& find, const char* what, int timeoutMs = 15000) {
        QString found;
        if (!XvfbSession::WaitFor([&] { return !(found = find()).isEmpty(); }, timeoutMs))
            throw Failure(QStringLiteral("%1 did not appear\n%2").arg(QLatin1String(what), notifier->Errors()));
        return found;
    }

    QString Xdotool(const QStringList& arguments) { return session.Run(QStringLiteral("xdotool"), arguments); }

    // The first visible window that the search finds with the given size (any size when empty).
    QString VisibleWindow(const QStringList& search, const QSize& size) {
        for (const QString& window : session.Search(QStringList{QStringLiteral("--onlyvisible")} + search))
            if (window != trayIcon && (size.isEmpty() || Rect(session.Geometry(window)).size() == size))
                return window;
        return {};
    }

    // A window wider than the room right of it is moved left so that all of it can be seen.
    void KeepOnScreen(const QString& window) {
        const QRect place = Rect(session.Geometry(window));
        const QRect screen = grabber.Screen();
        if (screen.contains(place))
            return;
        const QPoint corner(std::clamp(place.x(), 0, std::max(0, screen.width() - place.width())),
                            std::clamp(place.y(), 0, std::max(0, screen.height() - place.height())));
        Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window, QString::number(corner.x()),
                 QString::number(corner.y())});
    }

    QString WindowName(const QString& window) { return Xdotool({QStringLiteral("getwindowname"), window}).trimmed(); }

    // Clicks at a point of the window, then moves the pointer away so that no button is drawn hovered.
    void Click(const QString& window, const QPoint& point) {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(point.x()),
                 QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("10")});
    }

    // Clicks a button of the pop-up; true when the record on display changed.
    bool Step(const QString& popup, const QPoint& button) {
        const QString before = WindowName(popup);
        Click(popup, button);
        return XvfbSession::WaitFor([&] { return WindowName(popup) != before; }, 1500);
    }

    // Pages through the pop-up, from its oldest record, to the one whose title starts so.
    void ShowInPopup(const QString& popup, const QString& titleStart) {
        const QPoint previous(176, 28);
        const QPoint next(217, 28);
        // The second feed's records arrive while the first is on display: look again until they do.
        const bool found = XvfbSession::WaitFor(
            [&] {
                while (Step(popup, previous)) {
                }
                while (!WindowName(popup).startsWith(titleStart))
                    if (!Step(popup, next))
                        return false;
                return true;
            },
            30000);
        if (!found)
            throw Failure(QStringLiteral("the pop-up never showed \"%1\"").arg(titleStart));
    }

    // Opens the tray icon's menu with a right click, as the pointer is on the icon.
    QString OpenTrayMenu() {
        const QStringList search{QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), WindowClass};
        const QStringList before = session.Search(search);
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon, QStringLiteral("8"),
                 QStringLiteral("8")});
        Xdotool({QStringLiteral("click"), QStringLiteral("--window"), trayIcon, QStringLiteral("3")});
        return Wait(
            [&] {
                for (const QString& window : session.Search(search))
                    if (!before.contains(window) && window != trayIcon)
                        return window;
                return QString();
            },
            "the tray menu");
    }

    void SaveTrayMenu() {
        const QString menu = OpenTrayMenu();
        // The menu with the tray panel and the icon it was opened from.
        const QRect area =
            Rect(session.Geometry(menu)).united(Rect(session.Geometry(trayIcon))).adjusted(-60, -20, 20, 20);
        Save(grabber.GrabSteady(area), "tray-menu.png");
    }

    // The delete mark of the first feed that has one: the red of its disc, found on the page.
    static QPoint DeleteMark(const QImage& page) {
        QRect mark;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor colour = page.pixelColor(x, y);
                const bool red = colour.red() > 170 && colour.green() < 90 && colour.blue() < 90;
                if (red && (mark.isNull() || (y - mark.top() < 30 && std::abs(x - mark.left()) < 30)))
                    mark = mark.isNull() ? QRect(x, y, 1, 1) : mark.united(QRect(x, y, 1, 1));
            }
        if (mark.isNull())
            throw Failure(QStringLiteral("no delete mark on the settings page"));
        return mark.center();
    }

    void SaveDeleteDialog(const QString& mainWindow, const QImage& settings) {
        Click(mainWindow, DeleteMark(settings));
        const QString dialog = Wait(
            [this] {
                return VisibleWindow({QStringLiteral("--name"), QStringLiteral("^Confirmation$")}, QSize());
            },
            "the delete dialog");
        Save(grabber.GrabSteady(Rect(session.Geometry(dialog))), "delete-dialog.png");
        // "Annuler": nothing is deleted.
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog, QStringLiteral("key"),
                 QStringLiteral("Escape")});
    }

    void SaveUpdateNotice() {
        const QString installer = DataFolder() + QStringLiteral("/update.exe");
        QFile::remove(installer);
        if (!QFile::copy(NotifierProcess::ExecutablePath(), installer))
            throw Failure(QStringLiteral("cannot write %1").arg(installer));
        QProcess window;
        window.setProcessEnvironment(session.Environment());
        window.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--update-notice"), installer});
        const QString notice = Wait(
            [this] {
                return VisibleWindow({QStringLiteral("--name"), QStringLiteral("^Mise .+ jour$")}, QSize(300, 480));
            },
            "the update notice");
        Save(grabber.GrabSteady(Rect(session.Geometry(notice))), "popup-update.png");
        window.kill();
        window.waitForFinished(5000);
    }

    // "Quitter l'application" from the tray menu.
    void StartNotifier() {
        notifier = std::make_unique<NotifierProcess>(session);
        trayIcon = Wait([this] { return session.TrayIconWindow(WindowClass); }, "the tray icon");
    }

    void Quit() {
        OpenTrayMenu();
        Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        if (notifier->WaitForExit() != 0)
            throw Failure(QStringLiteral("the notifier did not quit from its menu\n%1").arg(notifier->Errors()));
    }

    void Save(const QImage& image, const char* name) {
        const QString path = folder + u'/' + QLatin1String(name);
        if (image.isNull() || !image.save(path, "PNG"))
            throw Failure(QStringLiteral("cannot save %1").arg(path));
        std::printf("%s (%dx%d)\n", qPrintable(QDir::current().relativeFilePath(path)), image.width(), image.height());
    }

    QString folder;
    XvfbSession session;
    GenealogySite site;
    ScreenGrabber grabber;
    std::unique_ptr<NotifierProcess> notifier;
    QString trayIcon;
};

// The pop-up window showing the update notice for the installer at the path, on the display
// of the environment, until the process is ended. The running program is taken to be the
// probe that carries version 2.5.0.118, so that the installer (a copy of the notifier,
// version 6.3.0.0) is newer. The installer is signed with a key of the moment that the
// pop-up trusts, as a packager's signature would be.
int ShowUpdateNotice(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString installer = QString::fromLocal8Bit(argv[2]);
    const InstallerSigner signer;
    signer.SignFile(installer);
    TFormNotif form;
    form.SetExecutablePath(QStringLiteral(CORVANELLE_VERSION_PROBE));
    form.SetInstallerPublicKey(signer.PublicKey());
    form.SetVerifiedInstaller(ReadVerifiedInstaller(installer, signer.PublicKey()));
    form.AddNotification(UpdateCheck::MakeNotice(installer));
    form.ShowNext();
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--update-notice") == 0)
        return ShowUpdateNotice(argc, argv);
    if (IsFontShotsCall(argc, argv))
        return ShowFontShots(argc, argv);
    QCoreApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screenshots");
    try {
        QDir().mkpath(folder);
        Tour(folder).Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
