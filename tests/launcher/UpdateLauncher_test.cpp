/*
 * Tests RunUpdateLauncher and IsProcessRunning against real processes. A copy of sleep runs under
 * a unique notifier name, a RecordingInstaller signed by a test InstallerSigner records whether
 * and how it was started, and ScriptedPrompt answers the close-the-notifier question. The
 * fixture's Wait hook counts each wait and sleeps 5 ms, so tests can check how many waits come
 * before the prompt. The last two tests run the built launcher program itself, to check its exit
 * code and its refusal of installers signed with another key or given as a FIFO.
 */
#include "UpdateLauncher.h"

#include "FileContent.h"
#include "InstallerSigner.h"
#include "ProcessList.h"
#include "RecordingInstaller.h"
#include "SwapOnStart.h"
#include "WidgetTestApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// A running program standing in for the notifier: a copy of sleep under a name of our own,
// unique so that tests running side by side never see each other's.
class FakeNotifier {
public:
    // Copies the system sleep under the given file name, so the process list shows that name, then
    // runs it for the given number of seconds. The copy lives in the test folder.
    FakeNotifier(const QString& folder, const QString& fileName, int seconds) {
        executable = QDir(folder).filePath(fileName);
        EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), executable));
        process.start(executable, {QString::number(seconds)});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~FakeNotifier() { Stop(); }

    // Kills and reaps the process only while it still runs, so IsProcessRunning stops finding it.
    // Calling it again afterwards does nothing, which lets the destructor follow a test's own
    // Stop.
    void Stop() {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished();
    }
    bool WaitForEnd(int milliseconds) { return process.waitForFinished(milliseconds); }
    QString Executable() const { return executable; }
    pid_t ProcessId() const { return static_cast<pid_t>(process.processId()); }

private:
    QString executable;
    QProcess process;
};

// Appends the first eight hex digits of a random UUID to the prefix, so names differ between tests
// running side by side.
QString UniqueName(const QString& prefix) {
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

// Answers the prompt with the given function and counts the questions.
class ScriptedPrompt : public UpdatePrompt {
public:
    // Answers Cancel by default. The argument is the 1-based number of the question, since
    // Questions is incremented before Answering is called.
    std::function<Answer(int question)> Answering = [](int) { return Answer::Cancel; };
    int Questions = 0;
    QStringList Exceptions;

    Answer AskToCloseNotifier() override { return Answering(++Questions); }
    void ShowException(const QString& message) override { Exceptions.append(message); }
};

class UpdateLauncherTest : public ::testing::Test {
protected:
    // Signs the installer and hands its public key to the settings, so each Run accepts this
    // installer unless a test changes the key or the file. The Wait hook only counts and sleeps 5
    // ms.
    void SetUp() override {
        WidgetTestApplication();
        ASSERT_TRUE(folder.isValid());
        installer = std::make_unique<RecordingInstaller>(folder.filePath(QStringLiteral("update.exe")));
        signer.SignFile(installer->Path());
        settings.PublicKey = signer.PublicKey();
        settings.Wait = [this] {
            ++Waits;
            QThread::msleep(5);
        };
    }

    int Run(const QString& notifierPath) {
        // The first argument is the program name, followed by the notifier path and the installer
        // path.
        return RunUpdateLauncher({QStringLiteral("majoreur"), notifierPath, installer->Path()}, prompt, settings);
    }

    // The installer must be started with /SILENT and /DIR set to the running program's folder
    // (here the test binary's), and with the current folder as its working folder.
    void ExpectStartedSilentlyIntoOwnFolder() const {
        ASSERT_TRUE(installer->WaitUntilRun());
        EXPECT_EQ(
            installer->Arguments(),
            QStringList({QStringLiteral("/SILENT"), QStringLiteral("/DIR=") + QCoreApplication::applicationDirPath()}));
        EXPECT_EQ(installer->WorkingFolder(), QDir::currentPath());
    }

    // A start happens within milliseconds; a second is ample to see that none came.
    void ExpectNothingStarted() const { EXPECT_FALSE(installer->WaitUntilRun(1000)); }

    QTemporaryDir folder;
    InstallerSigner signer;
    std::unique_ptr<RecordingInstaller> installer;
    ScriptedPrompt prompt;
    UpdateLauncherSettings settings;
    int Waits = 0;
};

TEST_F(UpdateLauncherTest, StartsTheInstallerAtOnceWhenTheNotifierIsNotRunning) {
    // Two rounds: a path no process has, and an empty path; both count as no notifier. ForgetRun
    // clears the previous round's record, so each round sees only its own start.
    for (const QString& notifier : {folder.filePath(UniqueName(QStringLiteral("notifier-"))), QString()}) {
        installer->ForgetRun();
        EXPECT_EQ(Run(notifier), 0);
        ExpectStartedSilentlyIntoOwnFolder();
        EXPECT_EQ(Waits, 0) << notifier.toStdString();
        EXPECT_EQ(prompt.Questions, 0);
    }
}

TEST_F(UpdateLauncherTest, StartsTheInstallerWithoutAPromptOnceTheNotifierEnds) {
    FakeNotifier notifier(folder.path(), UniqueName(QStringLiteral("notifier-")), 3);
    // Waits are real here, so the three-second notifier must end after at least one wait and
    // before WaitsBeforePrompt waits have passed.
    settings.Wait = [this] {
        ++Waits;
        UpdateLauncherSettings::DefaultWait();
    };
    EXPECT_EQ(Run(notifier.Executable()), 0);
    ExpectStartedSilentlyIntoOwnFolder();
    EXPECT_EQ(prompt.Questions, 0);
    EXPECT_GE(Waits, 1);
    EXPECT_LT(Waits, WaitsBeforePrompt);
}

TEST_F(UpdateLauncherTest, PromptsAfterTenWaitsAndCancelStartsNothing) {
    FakeNotifier notifier(folder.path(), UniqueName(QStringLiteral("notifier-")), 60);
    EXPECT_EQ(Run(notifier.Executable()), 0);
    // With the default Cancel answer, the launcher waits exactly WaitsBeforePrompt times, asks
    // once and gives up. It still exits with code 0.
    EXPECT_EQ(Waits, WaitsBeforePrompt);
    EXPECT_EQ(prompt.Questions, 1);
    ExpectNothingStarted();
}

TEST_F(UpdateLauncherTest, RetryWaitsOneMoreTimeAndStartsOnceTheNotifierHasEnded) {
    FakeNotifier notifier(folder.path(), UniqueName(QStringLiteral("notifier-")), 60);
    // Question n comes after WaitsBeforePrompt + n - 1 waits, because each Retry adds one wait
    // before asking again. Stopping the notifier at question 2 lets the following wait find it
    // gone, so the installer starts and no third question comes.
    prompt.Answering = [&](int question) {
        EXPECT_EQ(Waits, WaitsBeforePrompt + question - 1) << "the wait count is never reset";
        if (question == 2)
            notifier.Stop();
        return UpdatePrompt::Answer::Retry;
    };
    EXPECT_EQ(Run(notifier.Executable()), 0);
    EXPECT_EQ(prompt.Questions, 2);
    ExpectStartedSilentlyIntoOwnFolder();
}

TEST_F(UpdateLauncherTest, FindsTheNotifierByFileNameInAnyFolderAndLetterCase) {
    const QString name = UniqueName(QStringLiteral("Notifier-"));
    FakeNotifier notifier(folder.path(), name, 60);
    // The passed path has a folder where nothing runs and the name in upper case, yet the notifier
    // is still found. So only the file name is compared, and its letter case is ignored.
    EXPECT_EQ(Run(QStringLiteral("/ailleurs/") + name.toUpper()), 0);
    EXPECT_EQ(prompt.Questions, 1);
    ExpectNothingStarted();
}

// Two refusals: a key that did not sign the file, then the right key over content changed after
// signing. Neither refusal is reported through ShowException.
TEST_F(UpdateLauncherTest, StartsNoInstallerWhoseSignatureDoesNotVerify) {
    const InstallerSigner otherSigner;
    settings.PublicKey = otherSigner.PublicKey();
    EXPECT_EQ(Run(QString()), 0);
    ExpectNothingStarted();

    settings.PublicKey = signer.PublicKey();
    WriteFileContent(installer->Path(), RecordingInstaller::Script() + "echo changed\n");
    EXPECT_EQ(Run(QString()), 0);
    ExpectNothingStarted();
    EXPECT_TRUE(prompt.Exceptions.isEmpty());
}

// The installer replaced by other content after the launcher checked it: what runs is what
// was checked.
TEST_F(UpdateLauncherTest, RunsTheCheckedInstallerEvenWhenTheFileIsSwappedAfterTheCheck) {
    // The file is swapped for other content when the installer starts. SwappedContentRan being
    // false shows that what ran were the bytes the launcher verified.
    SwapOnStart swap(installer->Path());
    EXPECT_EQ(Run(QString()), 0);
    ExpectStartedSilentlyIntoOwnFolder();
    EXPECT_FALSE(swap.SwappedContentRan());
}

TEST_F(UpdateLauncherTest, AMissingInstallerStartsNothingAndIsNotReported) {
    // A lone program name and an installer path with no file behind it both end with 0, with no
    // question asked and no exception shown.
    EXPECT_EQ(RunUpdateLauncher({QStringLiteral("majoreur")}, prompt, settings), 0);
    EXPECT_EQ(RunUpdateLauncher({QStringLiteral("majoreur"), QString(), folder.filePath(QStringLiteral("absent.exe"))},
                                prompt, settings),
              0);
    EXPECT_EQ(prompt.Questions, 0);
    EXPECT_TRUE(prompt.Exceptions.isEmpty());
}

class ProcessListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    QTemporaryDir folder;
    // Starts with an upper-case letter, so the letter-case cases below compare different
    // spellings.
    QString name = UniqueName(QStringLiteral("Notifier-"));
};

// Only the last path component is compared, ignoring case, and it must match whole. A name one
// character short, a name with .exe added, a path ending in a slash and an empty path all miss.
TEST_F(ProcessListTest, MatchesTheWholeFileNameInAnyFolderAndLetterCase) {
    FakeNotifier notifier(folder.path(), name, 60);
    const struct {
        QString path;
        bool running;
    } cases[] = {
        {notifier.Executable(), true},
        {name, true},
        {QStringLiteral("/un/autre/dossier/") + name, true},
        {name.toLower(), true},
        {name.toUpper(), true},
        {name.left(name.size() - 1), false},
        {name + QStringLiteral(".exe"), false},
        {notifier.Executable() + QStringLiteral("/"), false},
        {QString(), false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(IsProcessRunning(testCase.path), testCase.running) << testCase.path.toStdString();
}

TEST_F(ProcessListTest, SkipsTheGivenOwnProcessAndEndedOnes) {
    FakeNotifier notifier(folder.path(), name, 60);
    // The second argument is a process id to skip, so when the only match is that process the
    // answer is false.
    EXPECT_FALSE(IsProcessRunning(name, notifier.ProcessId()));
    notifier.Stop();
    EXPECT_FALSE(IsProcessRunning(name));
}

TEST_F(ProcessListTest, StillFindsAProgramWhoseFileWasReplacedWhileItRuns) {
    FakeNotifier notifier(folder.path(), name, 60);
    // The lookup must not depend on the program's file still being on disk.
    ASSERT_TRUE(QFile::remove(notifier.Executable()));
    EXPECT_TRUE(IsProcessRunning(name));
}

// The built program, end to end: its exit code is 0 on every road, and it starts only an
// installer signed with the key built into it (never the key of a test).
TEST(UpdateLauncherProgram, EndsWithCodeZeroAndRunsNoInstallerSignedWithAnotherKey) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    RecordingInstaller installer(folder.filePath(QStringLiteral("update.exe")));
    InstallerSigner().SignFile(installer.Path());
    const QString launcher = QStringLiteral(CORVANELLE_BINARY_DIR "/launcher/majoreur");
    // The program runs once with no arguments and once with a notifier name and an installer
    // signed by a test key. Both runs must end normally with code 0.
    for (const QStringList& arguments :
         {QStringList(), QStringList({UniqueName(QStringLiteral("notifier-")), installer.Path()})}) {
        QProcess program;
        program.start(launcher, arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
    // The test key is not the one built into the program, so neither run may have started the
    // installer.
    EXPECT_FALSE(installer.WaitUntilRun(1000));
}

// An installer path naming a FIFO that nobody writes to, with a signature beside it: the
// launcher refuses it at once instead of waiting for a writer for ever.
TEST(UpdateLauncherProgram, EndsAtOnceWhenTheInstallerIsAFifo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("update.exe"));
    // Makes a named pipe readable and writable by the owner only. Opening it for reading would
    // block until some writer appears.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    WriteFileContent(fifo + QStringLiteral(".sig"), QByteArray(64, 'x'));
    QProcess program;
    program.start(QStringLiteral(CORVANELLE_BINARY_DIR "/launcher/majoreur"),
                  {UniqueName(QStringLiteral("notifier-")), fifo});
    // A minute bounds the test. On timeout the launcher is killed so no process is left behind,
    // and the checks below report the failure.
    const bool ended = program.waitForFinished(60000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    EXPECT_TRUE(ended) << "the launcher still waited for the FIFO after a minute";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
