#include "RegularFileReading.h"
#include "FileDescriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

std::int64_t Nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

FileIdentity IdentityOf(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino, status.st_size, Nanoseconds(status.st_mtim),
                        Nanoseconds(status.st_ctim)};
}

// Up to limit bytes from the descriptor, room made at once for the size it reported; nothing
// on a read error.
std::optional<QByteArray> ReadAtMost(int descriptor, qint64 limit, qint64 expected) {
    QByteArray bytes;
    bytes.reserve(std::min(expected, limit));
    constexpr qint64 Chunk = 1 << 20;
    while (bytes.size() < limit) {
        const qsizetype before = bytes.size();
        const qint64 wanted = std::min(Chunk, limit - before);
        bytes.resize(before + wanted);
        const ssize_t got = read(descriptor, bytes.data() + before, static_cast<std::size_t>(wanted));
        if (got < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        if (got < 0)
            return std::nullopt;
        bytes.resize(before + got);
        if (got == 0)
            break;
    }
    return bytes;
}

}  // namespace

std::optional<FileIdentity> FileIdentityAt(const QString& path) {
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return IdentityOf(status);
}

// O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one for ever. fstat then
// looks at what was opened, not at what the path names by now.
std::optional<RegularFileContent> ReadRegularFile(const QString& path, qint64 maximumBytes) {
    const FileDescriptor file(
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (file.Get() < 0 || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumBytes)
        return std::nullopt;
    // One byte past the bound tells a file that grew beyond it while it was read.
    std::optional<QByteArray> bytes = ReadAtMost(file.Get(), maximumBytes + 1, status.st_size + 1);
    if (!bytes || bytes->size() > maximumBytes)
        return std::nullopt;
    // A file written while it was read gives no identity that the bytes belong to.
    struct stat after {};
    if (fstat(file.Get(), &after) != 0 || !(IdentityOf(after) == IdentityOf(status)))
        return std::nullopt;
    return RegularFileContent{std::move(*bytes), IdentityOf(status)};
}
