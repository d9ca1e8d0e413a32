/*
 * Takes pictures of the notifier's windows in several font families and scripts, one child process
 * per set of pictures. RunFontTour writes a fontconfig file for each set and starts this same
 * program again with "--font-shots FOLDER SET" and FONTCONFIG_FILE pointing at that file. In the
 * child, ShowFontShots builds the test application, checks the fonts, and starts the notifier with
 * fifteen long feed addresses and one stored item per script. TakeShots then saves the pop-up, the
 * main window and, for some sets, the settings page, the feed selector, the focus views and the
 * long-title pop-ups. Each picture is taken once two screen reads in a row agree.
 */
#include "FontTour.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "NotifierUnderTest.h"
#include "TFormNotif.h"
#include "TInfoNotification.h"
#include "TextInk.h"
#include "XvfbSession.h"

namespace {

// One set of pictures: the family that the desktop gives, and the scripts of its items.
struct ShotSet {
    // Name of the set: the fontconfig file name, the child's SET argument and the tag in every
    // picture name.
    const char* name;
    // Family that the set's fontconfig file puts first for the families the notifier asks for.
    const char* family;
    // Names looked up in TextInk::Scripts(); each gives one item in the store and one pop-up
    // picture.
    std::vector<const char*> scripts;
    // When false, TakeShots returns after the main window's list, so the cjk and rtl sets take no
    // settings, selector, focus or title pictures.
    bool settings;  // the settings page and the feed selector too
};

// Built once on first call and shared by the parent's loop and FindSet in the child, so both see
// the same four sets in the same order.
const std::vector<ShotSet>& ShotSets() {
    static const std::vector<ShotSet> sets{
        {"dejavu", "DejaVu Sans", {"French"}, true},
        {"noto", "Noto Sans", {"French"}, true},
        {"cjk", "DejaVu Sans", {"Chinese", "Japanese"}, false},
        {"rtl", "Noto Sans", {"Arabic", "Hebrew"}, false},
    };
    return sets;
}

// An unknown SET argument throws; ShowFontShots catches it and exits with 1, which makes the
// parent fail.
const ShotSet& FindSet(const QString& name) {
    for (const ShotSet& set : ShotSets())
        if (name == QLatin1String(set.name))
            return set;
    throw std::runtime_error("no such set of pictures: " + name.toStdString());
}

// Matches by C string content, not pointer; an unknown name throws before anything is shown.
const TextInk::Script& FindScript(const char* name) {
    for (const TextInk::Script& script : TextInk::Scripts())
        if (qstrcmp(script.name, name) == 0)
            return script;
    throw std::runtime_error(std::string("no such script: ") + name);
}

// Fifteen feeds whose long addresses differ only in the middle; one has a very long name.
NotifierUnderTest::FeedList LongAddressFeeds() {
    // Feed 15 gets the very long name, the others "Registres de Saint-Germain N". The addresses
    // differ only in the commune's number, e.g. 7 gives "...commune=Saint-Germain-7&serie=...".
    NotifierUnderTest::FeedList feeds;
    for (int number = 1; number <= 15; ++number)
        feeds.emplace_back(
            number == 15 ? QStringLiteral("Archives départementales de la Nièvre : nouveautés des registres "
                                          "paroissiaux, de l'état civil et des recensements numérisés en ligne")
                         : QStringLiteral("Registres de Saint-Germain %1").arg(number),
            QStringLiteral("http://127.0.0.1:34567/archives/registres-paroissiaux/recherche?commune=Saint-Germain-%1"
                           "&serie=E-depot&tri=date-descendante")
                .arg(number));
    return feeds;
}

// The number becomes the item's ID and is also put into its URL and MD5 text, so callers hand out
// distinct numbers.
std::unique_ptr<TInfoNotification> Item(const QString& title, const QString& description, int number) {
    auto item = std::make_unique<TInfoNotification>();
    item->SetID(number);
    item->SetTitle(title);
    item->SetDescription(description);
    item->SetDomain(QStringLiteral("https://cercle-genealogique.example/"));
    item->SetURL(QStringLiteral("https://cercle-genealogique.example/article/%1").arg(number));
    item->SetMD5(QStringLiteral("article-%1").arg(number));
    // A fixed publication date, so every run shows the same date in the pictures.
    item->SetDatePub(TDateTime::FromQDateTime(QDateTime(QDate(2024, 11, 28), QTime(23, 59, 58))));
    return item;
}

// The area of the screen once two reads a moment apart agree (painting is over).
QImage GrabSteady(const QRect& area) {
    // Reads through Qt's own screen on the session, since this child runs on that display.
    QScreen* screen = QGuiApplication::primaryScreen();
    QImage last;
    // At most 100 attempts of at least 50 ms each, so about 5 s or more before giving up; the last
    // read is then returned even if painting never settled.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Five rounds of events let pending paints and layouts run before the wait and the read.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        QThread::msleep(50);
        QImage image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        // The first read has nothing to compare with, so at least two reads are always made.
        if (!last.isNull() && image == last)
            return image;
        last = image;
    }
    return last;
}

void Save(const QImage& image, const QString& folder, const QString& name) {
    // Prints the path relative to the working folder with the picture's size; the flush makes the
    // line reach the parent's forwarded output before the next step.
    const QString path = folder + u'/' + name;
    if (image.isNull() || !image.save(path, "PNG"))
        throw std::runtime_error("cannot save " + path.toStdString());
    std::printf("%s (%dx%d)\n", qPrintable(QDir::current().relativeFilePath(path)), image.width(), image.height());
    std::fflush(stdout);
}

QRect OnScreen(const QWidget* window) {
    // The frame geometry includes any window frame, so the picture holds the whole window as
    // placed.
    return window->frameGeometry();
}

// The pop-up with titles wider than a line of its title box: shown whole.
void TakeTitleShots(const QString& folder, const QString& tag) {
    // Title pop-ups use IDs from 201 on, apart from the stored items (1 on) and the script pop-ups
    // (101 on).
    int number = 200;
    for (const TextInk::Title& title : TextInk::TitlesASmallerSizeShowsWhole()) {
        FormNotif->AddNotification(Item(title.text, FindScript("French").description, ++number));
        FormNotif->ShowNext();
        Save(GrabSteady(OnScreen(FormNotif)), folder,
             QStringLiteral("popup-%1-title-just-over-%2.png").arg(tag, QString::fromLatin1(title.name).toLower()));
    }
    // Hidden so that later windows are not covered by it.
    FormNotif->hide();
}

// The main window as a keyboard user sees it: the focus on "Ajouter" on the settings page,
// then on the first item of the notification list.
void TakeFocusShots(TFormMain& form, const QString& folder, const QString& tag) {
    // The focus is only drawn in an active window, so the shots wait up to 10 s for activation and
    // throw otherwise.
    form.activateWindow();
    if (!ProcessEventsUntil([&] { return form.isActiveWindow(); }, 10000))
        throw std::runtime_error("the main window did not become active");
    // As after a press of Tab: the styles show the focus that the keyboard moves.
    form.setAttribute(Qt::WA_KeyboardFocusChange);
    // The settings page must be current before the button on it can take the focus.
    form.PageControl->setCurrentWidget(form.TSParam);
    form.BtAdd->setFocus(Qt::TabFocusReason);
    Save(GrabSteady(OnScreen(&form)), folder, QStringLiteral("focus-button-%1.png").arg(tag));
    // Reached by Tab, the list makes its first item current without selecting it.
    form.PageControl->setCurrentWidget(form.TSNotif);
    form.AdvSmoothListBoxItem->setFocus(Qt::TabFocusReason);
    Save(GrabSteady(OnScreen(&form)), folder, QStringLiteral("focus-list-item-%1.png").arg(tag));
}

void TakeShots(const ShotSet& set, const QString& folder) {
    // Every script is resolved before the notifier starts, so a bad name throws without leaving
    // windows open.
    const QString tag = QLatin1String(set.name);
    std::vector<const TextInk::Script*> scripts;
    for (const char* name : set.scripts)
        scripts.push_back(&FindScript(name));
    // The callback runs before the notifier starts: it writes one item per script into the store,
    // numbered from 1 and under feed 1, so the main window's list shows them.
    NotifierUnderTest notifier(LongAddressFeeds(), [&](const NotifierUnderTest& prepared) {
        TDataModuleBDD store(nullptr, prepared.DataFolder() + QStringLiteral("BDD.adb"));
        store.Init();
        int number = 0;
        for (const TextInk::Script* script : scripts)
            store.StoreItem(Item(script->title, script->description, ++number).get(), 1);
        store.CloseDatabase();
    });
    notifier.WaitForStartPolls();
    TFormMain& form = notifier.Form();

    // The pop-up, one item of each script.
    int number = 100;
    for (const TextInk::Script* script : scripts) {
        FormNotif->AddNotification(Item(script->title, script->description, ++number));
        FormNotif->ShowNext();
        // Example: set "rtl" with script "Arabic" gives "popup-rtl-arabic.png".
        Save(GrabSteady(OnScreen(FormNotif)), folder,
             QStringLiteral("popup-%1-%2.png").arg(tag, QString::fromLatin1(script->name).toLower()));
    }
    // Hidden before the main window is shown, so its picture does not contain the pop-up.
    FormNotif->hide();

    form.show();
    // Moved to 40,40 so that the whole frame lies on the screen.
    form.move(40, 40);
    Save(GrabSteady(OnScreen(&form)), folder, QStringLiteral("main-notifications-%1.png").arg(tag));
    if (!set.settings)
        return;
    form.PageControl->setCurrentWidget(form.TSParam);
    Save(GrabSteady(OnScreen(&form)), folder, QStringLiteral("main-settings-%1.png").arg(tag));
    form.PageControl->setCurrentWidget(form.TSNotif);
    // The drop-down is a window of its own, so its frame is taken separately and joined to the
    // main window's, with 10 pixels of margin on every side.
    form.ComboxFeed->showPopup();
    const QRect dropDown = OnScreen(form.ComboxFeed->view()->window());
    Save(GrabSteady(OnScreen(&form).united(dropDown).adjusted(-10, -10, 10, 10)), folder,
         QStringLiteral("feed-selector-%1.png").arg(tag));
    // Closed before the focus shots, which need the main window active.
    form.ComboxFeed->hidePopup();
    TakeFocusShots(form, folder, tag);
    form.hide();
    // Runs last, once the main window is hidden, so only the pop-up is on screen.
    TakeTitleShots(folder, tag);
}

}  // namespace

// For each of Tahoma, Segoe UI and sans-serif one rule puts the family first with a strong
// binding. For "Noto Sans" that gives three match blocks. The machine's own configuration is
// included first, so its other choices still fill in what the family lacks.
QString FontConfiguration(const char* family) {
    QString rules;
    for (const char* asked : {"Tahoma", "Segoe UI", "sans-serif"})
        rules += QStringLiteral(
                     "  <match target=\"pattern\">\n"
                     "    <test qual=\"any\" name=\"family\"><string>%1</string></test>\n"
                     "    <edit name=\"family\" mode=\"prepend_first\" binding=\"strong\"><string>%2</string></edit>\n"
                     "  </match>\n")
                     .arg(QLatin1String(asked), QLatin1String(family));
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
               "  <include>/etc/fonts/fonts.conf</include>\n%1</fontconfig>\n")
        .arg(rules);
}

void RunFontTour(const XvfbSession& session, const QString& folder) {
    // Holds one file per set, e.g. "rtl.conf", and is removed when the tour ends.
    const QTemporaryDir configurations;
    for (const ShotSet& set : ShotSets()) {
        const QString configuration = configurations.filePath(QLatin1String(set.name) + QStringLiteral(".conf"));
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly) || file.write(FontConfiguration(set.family).toUtf8()) < 0)
            throw std::runtime_error("cannot write " + configuration.toStdString());
        file.close();
        QProcessEnvironment environment = session.Environment();
        // Only the child's environment changes; this process keeps its own fonts.
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), configuration);
        QProcess shots;
        shots.setProcessEnvironment(environment);
        // The child's standard output passes straight to this process's output, while its error
        // output stays readable for the failure message.
        shots.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        // The same program with three arguments, which is what IsFontShotsCall recognises in the
        // child.
        shots.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--font-shots"), folder, QLatin1String(set.name)});
        // Each set gets 120 s; a timeout, crash or non-zero exit throws with the child's error
        // output and stops the remaining sets.
        if (!shots.waitForFinished(120000) || shots.exitStatus() != QProcess::NormalExit || shots.exitCode() != 0)
            throw std::runtime_error(std::string("the pictures of ") + set.name + " failed:\n" +
                                     shots.readAllStandardError().toStdString());
    }
}

bool IsFontShotsCall(int argc, char** argv) {
    // Exactly four arguments: program, flag, folder and set name.
    return argc == 4 && qstrcmp(argv[1], "--font-shots") == 0;
}

// argv[2] is the folder and argv[3] the set's name; every failure is printed to the error output
// that the parent reports.
int ShowFontShots(int, char** argv) {
    try {
        // The application of the notifier's tests: its own user folders, and refusing
        // addresses for the built-in feeds and the update check.
        NotifierTestApplication();
        // Without the required fonts the child exits with 1 and takes no pictures.
        if (!TextInk::RequireFonts())
            return 1;
        TakeShots(FindSet(QString::fromLocal8Bit(argv[3])), QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
