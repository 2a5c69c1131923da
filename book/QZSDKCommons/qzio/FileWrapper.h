// Small file objects under the file streams: a FILE wrapper and a file shared by many readers.
#pragma once

#include <cstdio>
#include <mutex>

namespace qzio {

// Reads, writes and seeks one FILE (not owned) with 64-bit offsets. Every operation is a
// no-op returning 0 or false when the FILE is null.
class FileWrapper {
public:
    explicit FileWrapper(FILE* file) : file_(file) {}

    unsigned int readBytes(unsigned char* buffer, unsigned int count);
    unsigned int writeBytes(unsigned char const* data, unsigned int count);
    bool seek(long long offset, int whence);
    unsigned long long currentPosition();
    // The end position of the file; the current position is kept.
    unsigned long long maxPosition();

private:
    FILE* file_;
};

// One open file read by many streams at once, each with its own cursor: every read seeks
// and reads under the file's mutex. Owns and closes its FILE.
class MultiAccessFile {
public:
    MultiAccessFile() = default;
    explicit MultiAccessFile(FILE* file);
    ~MultiAccessFile();
    MultiAccessFile(MultiAccessFile const&) = delete;
    MultiAccessFile& operator=(MultiAccessFile const&) = delete;

    unsigned int readBytesAt(unsigned long long offset, unsigned char* buffer, unsigned int count);
    unsigned long long getLength();

private:
    std::mutex mutex_;
    FILE* file_ = nullptr;
    FileWrapper* wrapper_ = nullptr;
};

// The same shared reads over a wrapper it does not own.
class MultiAccessFileWrapper {
public:
    explicit MultiAccessFileWrapper(FileWrapper* wrapper) : wrapper_(wrapper) {}

    unsigned int readBytesAt(unsigned long long offset, unsigned char* buffer, unsigned int count);
    unsigned long long getLength();

private:
    std::mutex mutex_;
    FileWrapper* wrapper_;
};

}  // namespace qzio
