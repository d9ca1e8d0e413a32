#pragma once

#include <unistd.h>

// Owns an open file descriptor and closes it; -1 when the open failed.
class FileDescriptor {
public:
    explicit FileDescriptor(int value) : value(value) {}
    ~FileDescriptor() {
        if (value >= 0)
            close(value);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return value; }
    bool Valid() const { return value >= 0; }

private:
    int value;
};
