// Where the notifier's two windows land on screens of several sizes and scale factors: the
// notifier program runs on a private X session with openbox and trayer, so that the work area
// is the screen less the tray's panel, and the windows' frames are read back from the window
// manager. A window that fits lies wholly within the work area (the pop-up flush with its
// bottom right corner); one that does not keeps its top-left part, where its title bar and
// buttons are, within it.
#include "FeedSite.h"
#include "NotifierProcess.h"
#include "NotifierStore.h"
#include "TDataModule.h"
#include "XvfbSession.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace {

const QString WindowClass = QStringLiteral("notifications-corvanelle");

struct Screen {
    QSize size;
    double scale;
};

std::ostream& operator<<(std::ostream& stream, const Screen& screen) {
    return stream << screen.size.width() << "x" << screen.size.height() << " at " << screen.scale;
}

std::string Text(const QRect& rect) {
    return QStringLiteral("%1x%2 at (%3, %4)")
        .arg(rect.width())
        .arg(rect.height())
        .arg(rect.x())
        .arg(rect.y())
        .toStdString();
}

// The frame lies within the work area where it fits; where it does not, it starts at the area's
// left or top edge. Places are logical pixels turned into device pixels by the scale, so at a
// fractional scale a side may be a pixel off.
void ExpectKeptWithin(const QRect& frame, const QRect& workArea, int slack) {
    ASSERT_FALSE(frame.isEmpty());
    if (frame.width() <= workArea.width()) {
        EXPECT_GE(frame.left(), workArea.left());
        EXPECT_LE(frame.right(), workArea.right() + slack);
    } else {
        EXPECT_NEAR(frame.left(), workArea.left(), slack);
    }
    if (frame.height() <= workArea.height()) {
        EXPECT_GE(frame.top(), workArea.top());
        EXPECT_LE(frame.bottom(), workArea.bottom() + slack);
    } else {
        EXPECT_NEAR(frame.top(), workArea.top(), slack);
    }
}

class WindowPlacementTest : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        try {
            session = std::make_unique<XvfbSession>(XvfbSession::Setup{
                XvfbSession::TrayHost::Started, XvfbSession::WindowManager::Openbox, GetParam().size});
        } catch (const std::exception& error) {
            FAIL() << "no X session with a window manager: " << error.what();
        }
        // One new item, which pops up at start.
        site.SetFeed("cercle", Rss2Document(QStringLiteral("https://cercle.example/"),
                                            SampleItems(QStringLiteral("Registres de Lyon"), 1,
                                                        QDateTime::currentDateTimeUtc().addDays(-1))));
        ASSERT_TRUE(MakeNotifierStore(NotifierDataFolder(*session), [&](TDataModuleBDD& store) {
            store.AddFeed(FeedType::User, QStringLiteral("Cercle de test"), site.Url("cercle"));
        }));
    }

    // The first viewable window that the search finds.
    QString Window(const QStringList& search) {
        for (const QString& window : session->Search(QStringList{QStringLiteral("--onlyvisible")} + search))
            if (session->IsViewable(window))
                return window;
        return {};
    }

    std::unique_ptr<XvfbSession> session;
    FeedSite site;
};

TEST_P(WindowPlacementTest, BothWindowsKeepTheirTopLeftPartWithinTheWorkArea) {
    const Screen screen = GetParam();
    const int slack = static_cast<int>(std::ceil(screen.scale));
    QProcessEnvironment environment = session->Environment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(screen.scale));
    NotifierProcess notifier(environment);

    // The new item pops up at start; the pop-up is named after it.
    QString popup;
    ASSERT_TRUE(XvfbSession::WaitFor(
        [&] {
            return !(popup = Window({QStringLiteral("--name"), QStringLiteral("^Registres de Lyon")})).isEmpty();
        },
        30000))
        << notifier.Errors().toStdString();
    const QRect workArea = session->WorkArea();
    ASSERT_FALSE(workArea.isEmpty());
    ASSERT_LT(workArea.height(), screen.size.height()) << "the tray's panel leaves no room";
    QRect popupFrame;
    // Placed as it is shown: the frame may still be moving when it is first seen.
    XvfbSession::WaitFor([&] {
        popupFrame = session->FrameGeometry(popup);
        return workArea.contains(popupFrame.topLeft());
    });
    SCOPED_TRACE(::testing::Message() << "work area " << Text(workArea) << ", pop-up " << Text(popupFrame));
    ExpectKeptWithin(popupFrame, workArea, slack);
    if (popupFrame.height() <= workArea.height()) {
        EXPECT_NEAR(popupFrame.right(), workArea.right(), slack);
        EXPECT_NEAR(popupFrame.bottom(), workArea.bottom(), slack);
    }

    // The pop-up's settings button, near its top left corner, shows the main window.
    const QPoint gear(static_cast<int>(30 * screen.scale), static_cast<int>(28 * screen.scale));
    session->Run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), popup, QString::number(gear.x()),
                  QString::number(gear.y()), QStringLiteral("click"), QStringLiteral("1")});
    QString mainWindow;
    ASSERT_TRUE(XvfbSession::WaitFor([&] {
        return !(mainWindow = Window({QStringLiteral("--name"), QStringLiteral("^Notifications de Corvanelle v")}))
                    .isEmpty();
    })) << notifier.Errors().toStdString();
    QRect mainFrame;
    XvfbSession::WaitFor([&] {
        mainFrame = session->FrameGeometry(mainWindow);
        return workArea.contains(mainFrame.topLeft());
    });
    SCOPED_TRACE(::testing::Message() << "main window " << Text(mainFrame));
    ExpectKeptWithin(mainFrame, workArea, slack);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacementTest,
                         ::testing::Values(Screen{QSize(1280, 800), 2}, Screen{QSize(1366, 768), 1.75},
                                           Screen{QSize(1024, 600), 1}, Screen{QSize(1024, 600), 2},
                                           Screen{QSize(560, 720), 1}, Screen{QSize(1920, 1080), 1}));

}  // namespace
