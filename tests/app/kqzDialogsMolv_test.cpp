/*
 * Tests the lookup of special folders by name, the writing of desktop entries and the move of a
 * file to the trash, mostly inside a temporary XDG home that TemporaryXdgHome provides.
 * SpecialFolderTest writes a user-dirs.dirs file before each of its tests, so the desktop,
 * pictures and templates names resolve to folders below the temporary root; expected paths are
 * written relative to that root. The desktop-entry tests read each written file back, and
 * ParseExec splits its Exec value into arguments, so a round trip shows that a path or argument
 * with any characters comes back unchanged. The trash tests walk the temporary root to find where
 * the file went.
 */
#include "kqzDialogsMolv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

#include "DesktopEntry.h"
#include "TemporaryXdgHome.h"

namespace {

// The parent folders are made first because QFile::open does not create folders. The ASSERT_TRUE
// only returns from this helper, so a caller goes on after a failed open and then fails on the
// missing content.
void WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing or unreadable file gives an empty array, so a comparison fails on the value instead of
// the test stopping.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SpecialFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The desktop and pictures entries are relative to $HOME and are expected below "/home" in
        // the root. The templates entry is an absolute path holding a non-ASCII name, encoded with
        // QFile::encodeName, so "Templates" is expected at "/Modèles" directly below the root.
        WriteFile(xdg.Path() + "/config/user-dirs.dirs",
                  "# written by xdg-user-dirs-update\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                  "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                  "XDG_TEMPLATES_DIR=\"" +
                      QFile::encodeName(xdg.Path()) + "/Modèles\"\n");
    }
    // An empty relative path maps to a null QString, the value expected for an unknown name,
    // rather than to the bare root.
    QString Under(const QString& relative) const { return relative.isEmpty() ? QString() : xdg.Path() + relative; }

    TemporaryXdgHome xdg;
};

// Names match without regard to case but otherwise exactly: a doubled, leading or trailing space
// fails. "ſtartup" must fail too, even though its first letter upper-cases to S.
TEST_F(SpecialFolderTest, NamesGiveTheirCounterparts) {
    const struct {
        QString name;
        QString expected;  // below the temporary folder; empty: no folder
    } cases[] = {
        {"Application Data", "/data"},
        {"application data", "/data"},
        {"APPLICATION DATA", "/data"},
        {"Startup", "/config/autostart"},
        {"Alt Startup", "/config/autostart"},
        {"Common Startup", "/xdg-system/autostart"},
        {"Programs", "/data/applications"},
        {"Common Programs", "/share-system/applications"},
        {"COMMON_APPLICATION_DATA", "/share-system"},
        {"Internet Cache", "/cache"},
        {"Fonts", "/data/fonts"},
        {"Desktop", "/home/Bureau"},
        {"Desktop Directory", "/home/Bureau"},
        {"MES_IMAGES", "/home/Images"},
        {"Templates", "/Modèles"},
        {"Personal", "/home/Documents"},
        {"Application  Data", ""},
        {" Application Data", ""},
        {"Application Data ", ""},
        {"ſtartup", ""},
        {"Unknown Folder", ""},
        {"", ""},
        {"Recycle Bin", ""},
        {"Controls", ""},
        {"Drives", ""},
        {"Printers", ""},
        {"Internet", ""},
        {"Network Top", ""},
        {"Cookies", ""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(GetSpecialFolderPathMOLV(test.name, false), Under(test.expected)) << test.name.toStdString();
    // "Program_File" is the one name expected at a fixed absolute path instead of below the
    // temporary root.
    EXPECT_EQ(GetSpecialFolderPathMOLV("Program_File", false), "/opt");
}

TEST_F(SpecialFolderTest, CreateFlagMakesTheFolder) {
    // With the flag false the path is only computed, so the folder must not exist yet; the second
    // call must give the same path, create it, and leave no trailing slash.
    const QString startup = GetSpecialFolderPathMOLV("Startup", false);
    EXPECT_FALSE(QFileInfo::exists(startup));
    EXPECT_EQ(GetSpecialFolderPathMOLV("Startup", true), startup);
    EXPECT_TRUE(QFileInfo(startup).isDir());
    EXPECT_FALSE(startup.endsWith('/'));
}

// Names are upper-cased before they go into the set, so two entries differing only in case count
// once and the total falls below 33.
TEST(SpecialFolderTable, HasThirtyThreeNamesUniqueWithoutCase) {
    QSet<QString> names;
    for (const TSpecialFolderInfo& folder : SpecialFolders)
        names.insert(folder.Name.toString().toUpper());
    EXPECT_EQ(names.size(), 33);
}

// A relative XDG_DATA_HOME is ignored, and the default .local/share below the home folder is used
// instead.
TEST(SpecialFolderTable, RelativeXdgValueIsIgnored) {
    TemporaryXdgHome xdg;
    qputenv("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(GetSpecialFolderPathMOLV("Application Data", false), xdg.Path() + "/home/.local/share");
}

// Reads an Exec value back the way a desktop reads it: the value escapes first, then the
// quoting of each argument, then the doubled percent signs.
QString UnescapeValue(const QString& value) {
    // Each backslash and the character after it become one character: s, n, t and r give a space,
    // newline, tab and carriage return, and any other character stands for itself, so "a\\sb"
    // gives "a b" and "\\\\" one backslash. A lone backslash at the end is kept as it is.
    QString unescaped;
    for (qsizetype index = 0; index < value.size(); ++index) {
        if (value[index] != '\\' || index + 1 == value.size()) {
            unescaped += value[index];
            continue;
        }
        const QChar next = value[++index];
        if (next == 's')
            unescaped += ' ';
        else if (next == 'n')
            unescaped += '\n';
        else if (next == 't')
            unescaped += '\t';
        else if (next == 'r')
            unescaped += '\r';
        else
            unescaped += next;
    }
    return unescaped;
}

// Splits on spaces outside double quotes, so "\"a b\" c" gives the two arguments "a b" and "c". A
// pair of quotes starts an argument even when nothing is between them, which is how the empty
// argument in the hostile list survives. A run of spaces gives no empty argument, because
// inArgument is already false after the first.
QStringList ParseExec(const QString& value) {
    const QString unescaped = UnescapeValue(value);
    QStringList arguments;
    QString current;
    bool quoted = false, inArgument = false;
    for (qsizetype index = 0; index < unescaped.size(); ++index) {
        const QChar character = unescaped[index];
        // Only inside quotes does a backslash take the next character literally; outside them it
        // is an ordinary character.
        if (quoted && character == '\\' && index + 1 < unescaped.size()) {
            current += unescaped[++index];
        } else if (character == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && character == ' ') {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (character == '%' && index + 1 < unescaped.size() && unescaped[index + 1] == '%') {
            current += '%';
            ++index;
        } else {
            current += character;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

TEST(DesktopEntry, LinkWithOnlyATarget) {
    QTemporaryDir folder;
    const QString link = folder.path() + "/Notifications de Corvanelle.desktop";
    // With an empty comment and no arguments, the file has no Comment line, and the name comes
    // from the file name without ".desktop". The target is quoted in Exec even though it holds no
    // space.
    CreateLink("/opt/corvanelle/notifications-corvanelle", link, "", "");
    EXPECT_EQ(ReadFile(link),
              "[Desktop Entry]\nType=Application\nName=Notifications de Corvanelle\n"
              "Exec=\"/opt/corvanelle/notifications-corvanelle\"\n");
}

TEST(DesktopEntry, PathsAndArgumentsCannotChangeTheCommand) {
    // Each list is a target followed by its arguments. They hold quotes, shell syntax, backticks,
    // backslashes, field codes, control characters, a leading space, an empty argument and
    // non-ASCII text.
    const QStringList hostile[] = {
        {"/home/ann/Mes programmes/notifier", "--x"}, {"/tmp/a\"; rm -rf ~; \"b", "$(reboot)"},
        {"/tmp/back\\slash`date`", "%u %f %%"},       {"/tmp/new\nline\ttab\rreturn", " leading space", ""},
        {"/tmp/é ü 漢字", "'single' \"double\""},
    };
    for (const QStringList& command : hostile) {
        const QString exec = DesktopEntryExec(command.first(), command.mid(1));
        // A raw newline would end the Exec line early, so it must appear only in escaped form.
        EXPECT_FALSE(exec.contains('\n')) << exec.toStdString();
        EXPECT_EQ(ParseExec(exec), command) << exec.toStdString();
    }
}

TEST(DesktopEntry, CreateLinkSplitsArgumentsAndKeepsTheComment) {
    QTemporaryDir folder;
    const QString link = folder.path() + "/lien.desktop";
    // The argument string is split the way a command line is, so the quoted "two words" stays one
    // argument. The newline in the comment is stored as the two characters backslash and n.
    CreateLink("/usr/bin/prog ram", link, "Mon\ncommentaire", "--one \"two words\" three");
    const QList<QByteArray> lines = ReadFile(link).split('\n');
    // The expected lines are the header, Type, Name, Comment and Exec, in that order.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2], "Name=lien");
    EXPECT_EQ(lines[3], "Comment=Mon\\ncommentaire");
    ASSERT_TRUE(lines[4].startsWith("Exec="));
    EXPECT_EQ(ParseExec(QString::fromUtf8(lines[4].mid(5))),
              (QStringList{"/usr/bin/prog ram", "--one", "two words", "three"}));
}

TEST(DesktopEntry, LinkWithAnIconNamesIt) {
    QTemporaryDir folder;
    const QString link = folder.path() + "/Notifications de Corvanelle.desktop";
    // With an icon, the Icon line comes between Comment and Exec.
    CreateLink("/opt/corvanelle/notifications-corvanelle", link, "Vos notifications", "",
               "/opt/corvanelle/notifications-corvanelle.svg");
    EXPECT_EQ(ReadFile(link),
              "[Desktop Entry]\nType=Application\nName=Notifications de Corvanelle\nComment=Vos notifications\n"
              "Icon=/opt/corvanelle/notifications-corvanelle.svg\n"
              "Exec=\"/opt/corvanelle/notifications-corvanelle\"\n");
}

TEST(DesktopEntry, UnwritableLinkIsSilent) {
    QTemporaryDir folder;
    const QString link = folder.path() + "/missing/folder/lien.desktop";
    // CreateLink makes no missing parent folders and reports nothing; only the file's absence is
    // checked.
    CreateLink("/usr/bin/true", link, "", "");
    EXPECT_FALSE(QFileInfo::exists(link));
}

TEST(RecycleFile, MissingFileGivesFalse) {
    TemporaryXdgHome xdg;
    // A missing file must also leave no trash folder behind below the data folder.
    EXPECT_FALSE(RecycleFile(xdg.Path() + "/nothing-here.txt"));
    EXPECT_FALSE(QFileInfo::exists(xdg.Path() + "/data/Trash"));
}

TEST(RecycleFile, FileGoesToTheUserTrash) {
    TemporaryXdgHome xdg;
    const QString file = xdg.Path() + "/home/à jeter.txt";
    WriteFile(file, "contenu");
    EXPECT_TRUE(RecycleFile(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    QStringList trashed;
    // Every file below the root is listed, hidden ones included, because the trash path and its
    // layout are not fixed here.
    for (QDirIterator it(xdg.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        trashed << it.next();
    // Exactly one file under a "files" folder, with the original content, and exactly one
    // .trashinfo file show that one move took place.
    ASSERT_EQ(trashed.filter("/files/").size(), 1) << trashed.join(" ").toStdString();
    EXPECT_EQ(ReadFile(trashed.filter("/files/").first()), "contenu");
    EXPECT_EQ(trashed.filter(".trashinfo").size(), 1);
}

}  // namespace
