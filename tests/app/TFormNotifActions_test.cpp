/*
 * Checks what the pop-up's button does for an article and for the update notice, and how the
 * pop-up shows an article's picture. The tests read the fixture's openedUrls and started lists to
 * learn what the window opened and which program it started. This fixture also logs the OnRead and
 * OnQuit signals into events, so a test sees which ones fired and in what order relative to the
 * start of a program. Picture tests give PictureLoading their own fetcher, which often blocks on a
 * promise so that the test decides when a load ends.
 */
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <future>

#include "EventLoopWait.h"
#include "InstallerSigner.h"
#include "LoopbackServer.h"
#include "PopupFixture.h"

namespace {

class TFormNotifActionsTest : public PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        // The tag is read when the signal fires, so the log names the record the window was
        // showing at that moment.
        QObject::connect(form.get(), &TFormNotif::OnRead,
                         [this] { events << "read " + QString::number(form->GetTag()); });
        // Logs how many programs had been started when OnQuit fired: "quit, 0 started" shows the
        // quit is reported before the launcher starts.
        QObject::connect(form.get(), &TFormNotif::OnQuit,
                         [this] { events << "quit, " + QString::number(started.size()) + " started"; });
    }

    // An ASSERT in this helper ends only the helper; the calling test goes on after a failure.
    void ShowUpdateNotice() {
        AddUpdateNotice();
        form->ShowNext();
        ASSERT_EQ(form->GetTag(), UpdateNoticeID);
    }

    QStringList events;
};

TEST_F(TFormNotifActionsTest, ReadMoreOpensTheArticleAndReportsItRead) {
    form->AddNotification(Record(4));
    form->ShowNext();
    form->BtGoTo->click();
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls[0], QUrl("https://site4.example/article"));
    EXPECT_EQ(events, QStringList{"read 4"});
    // The window hides after the article opens, and its auto timer runs again.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->TimerAuto->isActive());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(TFormNotifActionsTest, ArticleThatIsNotAWebAddressIsNotOpened) {
    // A file address, a bare path and a script address: none of them opens, nothing starts, and
    // the window still closes.
    for (const QString link : {"file:///home/ann/.ssh/id_ed25519", "/usr/bin/xterm", "javascript:alert(1)"}) {
        auto record = Record(1);
        record->SetURL(link);
        MakeForm();
        form->AddNotification(std::move(record));
        form->ShowNext();
        form->BtGoToClick();
        EXPECT_TRUE(openedUrls.isEmpty()) << link.toStdString();
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(TFormNotifActionsTest, InstallerStartsTheLauncherFromTheNotifierFolder) {
    WriteInstaller(6, 4, 0, 0);
    ShowUpdateNotice();
    form->BtGoTo->click();
    EXPECT_EQ(events, QStringList{"quit, 0 started"});
    ASSERT_EQ(started.size(), 1);
    // The launcher is taken from the notifier's own folder; it gets the notifier's path and the
    // installer's path.
    EXPECT_EQ(started[0].program, programFolder.path() + "/majoreur");
    EXPECT_EQ(started[0].arguments, (QStringList{executable, InstallerPath()}));
    EXPECT_TRUE(started[0].arguments[1].endsWith("/NotificationsCorvanelle//update.exe"));
    // The auto timer stays off and the installer stays on disk, where the launcher still needs it.
    EXPECT_FALSE(form->TimerAuto->isActive());
    EXPECT_TRUE(QFileInfo::exists(InstallerPath()));
    EXPECT_TRUE(openedUrls.isEmpty());
}

TEST_F(TFormNotifActionsTest, InstallerThatFailsTheSignatureCheckIsDeletedAndNothingStarts) {
    WriteInstaller(6, 4, 0, 0);
    ShowUpdateNotice();
    // Changed after it was offered.
    WriteVersionedFile(InstallerPath(), 6, 5, 0, 0);
    form->BtGoToClick();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
    // The notice is dropped from the held records together with the file.
    EXPECT_FALSE(HeldIDs().contains(UpdateNoticeID));
    EXPECT_FALSE(form->isVisible());

    // Unsigned, or signed by another key: never offered, deleted at once.
    for (bool signedByOther : {false, true}) {
        MakeForm();
        WriteInstaller(6, 4, 0, 0);
        // A new signer signs with a key the window does not hold, so the check fails as it does
        // for an unsigned file.
        if (signedByOther)
            InstallerSigner().SignFile(InstallerPath());
        else
            QFile::remove(InstallerPath() + ".sig");
        AddUpdateNotice();
        form->ShowNext();
        // An installer that fails the check is never offered: ShowNext shows something else.
        EXPECT_NE(form->GetTag(), UpdateNoticeID);
        form->BtGoToClick();
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
    }
}

TEST_F(TFormNotifActionsTest, InstallerGoneOrNotNewerOnlyClosesTheWindow) {
    WriteInstaller(6, 4, 0, 0);
    ShowUpdateNotice();
    QFile::remove(InstallerPath());
    form->BtGoToClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(events.isEmpty());

    MakeForm();
    WriteInstaller(6, 4, 0, 0);
    ShowUpdateNotice();
    WriteInstaller(6, 3, 0, 0);
    form->BtGoToClick();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(InstallerPath()));
}

// Only the update notice takes the update road, even with a verified installer waiting: an
// article whose link reads "Update" goes the article's way, and that link opens nothing.
TEST_F(TFormNotifActionsTest, ArticleWhoseLinkReadsUpdateNeverTakesTheInstallerRoad) {
    WriteInstaller(6, 4, 0, 0);
    AddUpdateNotice();
    auto record = Record(6);
    record->SetURL("Update");
    form->AddNotification(std::move(record));
    // Shows the article directly, even though the update notice was added before it.
    form->Display(form->GetNotifications().back().get());
    ASSERT_EQ(form->GetTag(), 6);
    // Articles carry this button text; the update notice carries "Installer".
    EXPECT_EQ(form->BtGoTo->text(), "Lire la suite");
    form->BtGoTo->click();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(events, QStringList{"read 6"});
    EXPECT_TRUE(openedUrls.isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(QFileInfo::exists(InstallerPath()));
    EXPECT_TRUE(HeldIDs().contains(UpdateNoticeID));
}

// Encodes a solid image of the given size and colour as PNG bytes in memory, the form a fetcher
// returns.
QByteArray PngOf(const QSize& size, Qt::GlobalColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage ViewPicture(const TFormNotif& form) {
    return form.ImageEnView->pixmap().toImage();
}

// True once no picture fetch is running; false if ProcessEventsUntil gives up first.
bool WaitForWorkers(const TFormNotif& form) {
    return ProcessEventsUntil([&] { return form.PictureLoading->Running() == 0; });
}

TEST_F(TFormNotifActionsTest, PictureArrivesAfterThePlaceholderWithoutBlocking) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    form->PictureLoading->SetFetcher([released](const QString&) {
        // The fetch blocks until the test releases it, for at most 20 seconds.
        released.wait_for(std::chrono::seconds(20));
        return PngOf(QSize(540, 100), Qt::red);
    });
    form->AddNotification(Record(2, "https://images.example/a.png"));
    form->ShowNext();
    // The fetch is still held back: the placeholder is on show.
    EXPECT_TRUE(form->ImageEnView->isVisible());
    // While the fetch is held back, the 270 by 206 placeholder is on show and the event loop is
    // free.
    EXPECT_EQ(ViewPicture(*form).size(), QSize(270, 206));
    EXPECT_NE(ViewPicture(*form).pixelColor(5, 5), QColor(Qt::red));
    release.set_value();
    ASSERT_TRUE(WaitForWorkers(*form));
    // The 540 by 100 picture is scaled to the view's 270 width, keeping its shape: 100 × 270 / 540
    // = 50.
    EXPECT_EQ(ViewPicture(*form).size(), QSize(270, 50));
    EXPECT_EQ(ViewPicture(*form).pixelColor(5, 5), QColor(Qt::red));
}

// A large picture reaches the window already at the size the view shows, so that the window
// never holds it whole.
TEST_F(TFormNotifActionsTest, PictureArrivesAtTheSizeTheViewShows) {
    form->PictureLoading->SetFetcher([](const QString&) { return PngOf(QSize(2700, 1000), Qt::red); });
    QList<QSize> delivered;
    QObject::connect(form->PictureLoading, &PictureLoader::Loaded,
                     [&delivered](const QImage& picture) { delivered << picture.size(); });
    form->AddNotification(Record(2, "https://images.example/large.png"));
    form->ShowNext();
    ASSERT_TRUE(WaitForWorkers(*form));
    // The loader scales 2700 by 1000 down to 270 by 100 before it sends the picture, so only that
    // size reaches the window.
    EXPECT_EQ(delivered, QList<QSize>{QSize(270, 100)});
    EXPECT_EQ(ViewPicture(*form).size(), QSize(270, 100));
    EXPECT_EQ(ViewPicture(*form).pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(TFormNotifActionsTest, PictureOfAnEarlierRecordNeverReplacesTheCurrentOne) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    form->PictureLoading->SetFetcher([released](const QString& address) {
        if (address.contains("slow"))
            released.wait_for(std::chrono::seconds(20));
        return PngOf(QSize(270, 100), address.contains("slow") ? Qt::red : Qt::blue);
    });
    form->AddNotification(Record(1, "https://images.example/slow.png"));
    form->AddNotification(Record(2, "https://images.example/quick.png"));
    form->AddNotification(Record(3));
    form->ShowNext();
    // Moves to record 2 while the slow fetch of record 1 is still blocked.
    form->BtNextClick();
    // At most one fetch running means only the blocked slow fetch is left, so the quick picture
    // has arrived.
    ProcessEventsUntil([&] { return form->PictureLoading->Running() <= 1; });
    EXPECT_EQ(ViewPicture(*form).pixelColor(5, 5), QColor(Qt::blue));
    release.set_value();
    ASSERT_TRUE(WaitForWorkers(*form));
    // The slow red picture ends after the window moved on; it is dropped and blue stays.
    EXPECT_EQ(ViewPicture(*form).pixelColor(5, 5), QColor(Qt::blue));
    form->BtNextClick();
    // Record 3 has no picture, so the view hides.
    EXPECT_TRUE(form->ImageEnView->isHidden());
}

TEST_F(TFormNotifActionsTest, FailedPictureLeavesThePlaceholder) {
    LoopbackServer server;
    server.Server().Get("/picture.png", [](const httplib::Request&, httplib::Response& response) {
        const QByteArray png = PngOf(QSize(100, 100), Qt::green);
        response.set_content(png.toStdString(), "image/png");
    });
    server.Server().Get("/not-a-picture", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html>no</html>", "text/html");
    });
    server.Start();
    form->PictureLoading->SetFetcher(nullptr);  // the real client
    // A missing page, a page that is not a picture, a file address and a real picture, one per
    // record.
    const QString addresses[] = {server.Url("/missing.png"), server.Url("/not-a-picture"),
                                 "file:///usr/share/pixmaps/debian-logo.png", server.Url("/picture.png")};
    for (int id = 1; id <= 4; ++id)
        form->AddNotification(Record(id, addresses[id - 1]));
    for (int id = 1; id <= 4; ++id) {
        SCOPED_TRACE(id);
        if (id == 1)
            form->ShowNext();
        else
            form->BtNextClick();
        ASSERT_TRUE(WaitForWorkers(*form));
        // Each failure keeps the 270 by 206 placeholder; the 100 by 100 picture is scaled to fit
        // 206 high, giving 206 by 206.
        EXPECT_EQ(ViewPicture(*form).size(), id < 4 ? QSize(270, 206) : QSize(206, 206));
    }
    // Three requests: each web address is asked for once, and the file address never reaches the
    // server.
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(TFormNotifActionsTest, WindowDeletedDuringALoadIsLeftInPeace) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Lives as long as a copy of the fetcher: the worker's goes when its end has been
    // handled on the main thread.
    auto alive = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = alive;
    form->PictureLoading->SetFetcher([released, alive](const QString&) {
        released.wait_for(std::chrono::seconds(20));
        return PngOf(QSize(10, 10), Qt::red);
    });
    // Drops the test's own copy, so only the fetcher's copies keep the counter alive.
    alive.reset();
    form->AddNotification(Record(1, "https://images.example/a.png"));
    form->ShowNext();
    // The window is freed while the worker is still blocked inside the fetch.
    form.reset();
    release.set_value();
    // The counter expires only once the worker's copy is gone, which happens after its end was
    // handled on the main thread without the window.
    EXPECT_TRUE(ProcessEventsUntil([&] { return watch.expired(); }));
}

}  // namespace
