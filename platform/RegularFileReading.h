#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>

// Which file a path named when it was read: device, inode, size and the times of its last
// change. A file written or replaced since then has another identity.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path names now, without following a final link; nothing when
// nothing is there.
std::optional<FileIdentity> FileIdentityAt(const QString& path);

struct RegularFileContent {
    QByteArray Bytes;
    // The identity of the file that was read.
    FileIdentity Identity;
};

// Reads a regular file of at most maximumBytes. A link, a FIFO, a device or any other kind of
// file is refused without blocking, and so is a file larger than the bound, before or while
// it is read: nothing is read past the bound. Nothing when the file is refused or unreadable.
std::optional<RegularFileContent> ReadRegularFile(const QString& path, qint64 maximumBytes);
