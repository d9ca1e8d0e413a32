#include "InstallerStart.h"

#include "ProcessStarter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace {

// A new folder "installer-XXXXXX" in the parent, made by mkdtemp: mode 0700, so that no other
// user can put anything in it or change what is there. Empty text on failure.
QString MakePrivateFolder(const QString& parent) {
    QByteArray pattern =
        QFile::encodeName(QDir(parent).filePath(QLatin1String(InstallerCopyFolderPrefix) + QStringLiteral("XXXXXX")));
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
}

// Creates the file, which must not exist yet, executable by its owner alone, with the content.
bool WriteNewExecutable(const QString& path, const QByteArray& content) {
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (descriptor < 0)
        return false;
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t result =
            write(descriptor, content.constData() + written, static_cast<std::size_t>(content.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += result;
    }
    return close(descriptor) == 0 && written == content.size();
}

// The checked bytes as a program of their own in a new private folder beside the installer;
// empty text when it cannot be made.
QString PrivateCopy(const QString& installerPath, const QByteArray& content) {
    const QFileInfo installer(installerPath);
    const QString folder = MakePrivateFolder(installer.absolutePath());
    if (folder.isEmpty())
        return {};
    QString copy = QDir(folder).filePath(installer.fileName());
    if (WriteNewExecutable(copy, content))
        return copy;
    QDir(folder).removeRecursively();
    return {};
}

}  // namespace

QStringList InstallerArguments(const QString& installFolder) {
    return {QStringLiteral("/SILENT"), QStringLiteral("/DIR=") + installFolder};
}

// The file at the path may change after it was read: what runs is the copy of the bytes that
// were checked, in a folder no one else can write to.
bool StartVerifiedInstaller(const QString& installerPath, const QString& installFolder, const QByteArray& publicKey) {
    const std::optional<VerifiedInstaller> installer = ReadVerifiedInstaller(installerPath, publicKey);
    return installer && StartInstallerCopy(installerPath, *installer, installFolder);
}

bool StartInstallerCopy(const QString& installerPath, const VerifiedInstaller& installer,
                        const QString& installFolder) {
    const QString copy = PrivateCopy(installerPath, installer.Content);
    return !copy.isEmpty() && StartDetachedProcess(copy, InstallerArguments(installFolder));
}
