#include "StartUpCleanUp.h"
#include "FileDescriptor.h"
#include "InstallerStart.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

FileDescriptor OpenFolder(const QString& path) {
    return FileDescriptor(open(QFile::encodeName(path).constData(), FolderFlags));
}

// The entry of the parent, opened only when it is a folder itself and not a link to one.
FileDescriptor OpenSubFolder(int parent, const char* name) {
    return FileDescriptor(openat(parent, name, FolderFlags | O_NOFOLLOW));
}

// The names in the open folder, "." and ".." left out. The descriptor stays open for the
// operations relative to it.
std::vector<std::string> EntryNames(int folder) {
    std::vector<std::string> names;
    const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* listing = fdopendir(copy);
    if (listing == nullptr) {
        close(copy);
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

// The names in the open folder that match as a whole.
std::vector<std::string> MatchingNames(int folder, const QRegularExpression& pattern) {
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern.pattern()), pattern.patternOptions());
    std::vector<std::string> names;
    for (std::string& name : EntryNames(folder)) {
        if (whole.match(QFile::decodeName(name.c_str())).hasMatch())
            names.push_back(std::move(name));
    }
    return names;
}

bool StatusOf(int folder, const char* name, struct stat& status) {
    return fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Empties the open folder: a sub-folder is entered (never through a link) and emptied
// before it goes; anything else, links included, is unlinked as itself.
void RemoveContents(int folder) {
    for (const std::string& name : EntryNames(folder)) {
        struct stat status {};
        if (!StatusOf(folder, name.c_str(), status))
            continue;
        if (S_ISDIR(status.st_mode)) {
            const FileDescriptor subFolder = OpenSubFolder(folder, name.c_str());
            if (!subFolder.Valid())
                continue;
            RemoveContents(subFolder.Get());
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(folder, name.c_str(), 0);
        }
    }
}

// What mkdtemp makes: a folder of the user's own that only the user may enter.
bool MadeByMkdtemp(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 07777) == 0700;
}

}  // namespace

void RemoveLeftOverFiles(const QString& folder, const QRegularExpression& name) {
    const FileDescriptor parent = OpenFolder(folder);
    if (!parent.Valid())
        return;
    for (const std::string& entry : MatchingNames(parent.Get(), name)) {
        struct stat status {};
        // Replaced by anything else after this look, the entry is still unlinked as itself.
        if (StatusOf(parent.Get(), entry.c_str(), status) && S_ISREG(status.st_mode))
            unlinkat(parent.Get(), entry.c_str(), 0);
    }
}

void RemoveInstallerCopies(const QString& folder) {
    // mkdtemp's six characters are letters and digits.
    static const QRegularExpression copyName(QLatin1String(InstallerCopyFolderPrefix) +
                                             QStringLiteral("[A-Za-z0-9]{6}"));
    const FileDescriptor parent = OpenFolder(folder);
    if (!parent.Valid())
        return;
    for (const std::string& name : MatchingNames(parent.Get(), copyName)) {
        // Judged by the folder that was opened, which is the one emptied.
        const FileDescriptor copy = OpenSubFolder(parent.Get(), name.c_str());
        struct stat status {};
        if (!copy.Valid() || fstat(copy.Get(), &status) != 0 || !MadeByMkdtemp(status))
            continue;
        RemoveContents(copy.Get());
        unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR);
    }
}
