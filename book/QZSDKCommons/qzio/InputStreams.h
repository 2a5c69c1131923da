// Input streams over files, lazily opened files, memory, shared files and windows.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "qzio/FileWrapper.h"
#include "qzio/SimpleStreams.h"

namespace qzio {

// Declares one reading interface over several kinds of byte source, so that callers need not know
// where the bytes lie. Reads, seeks and length queries are const although they move a cursor,
// which is why the cursors kept here are mutable; a const stream is still not one that threads can
// share freely. Streams that must read one file side by side each hold the same MultiAccessFile
// and a separate cursor. The classes that free raw pointers forbid copying, and the others hold
// only strings, numbers and shared pointers.
class __SimpleOStream_Buffer;

// Reads a whole FILE, owned or borrowed.
class __SimpleIStream_File : public __ISimpleIStream {
public:
    // With owns false the caller closes the FILE, and must keep it open as long as the stream is
    // used.
    __SimpleIStream_File(FILE* file, bool owns);
    explicit __SimpleIStream_File(char const* path);
    explicit __SimpleIStream_File(std::string const& path);
    ~__SimpleIStream_File() override;
    // A copy would delete the same wrapper and close the same FILE twice.
    __SimpleIStream_File(__SimpleIStream_File const&) = delete;
    __SimpleIStream_File& operator=(__SimpleIStream_File const&) = delete;

    using __ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    // Tells whether there was a FILE to wrap, not whether the last read or seek worked.
    bool isValid() const override;
    bool seekAbsolute(unsigned long long position) const override;
    unsigned long long position() const override;
    unsigned long long dataLength() const override;

private:
    FILE* file_ = nullptr;
    bool owns_ = false;
    // Owned, and null exactly when file_ is null; the methods test this pointer.
    FileWrapper* wrapper_ = nullptr;
};

// Opens its file for each read and length query and keeps no descriptor open in between.
class __SimpleIStream_LazyFileLoad : public __ISimpleIStream {
public:
    explicit __SimpleIStream_LazyFileLoad(char const* path);
    explicit __SimpleIStream_LazyFileLoad(std::string const& path);

    using __ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    // Checks only that a path was given. The file may still be absent, and then reads and the
    // length are 0.
    bool isValid() const override { return !path_.empty(); }
    bool seekAbsolute(unsigned long long position) const override;
    unsigned long long position() const override { return cursor_; }
    unsigned long long dataLength() const override;

private:
    std::string path_;
    // Stands in for the FILE position, which is lost at each close.
    mutable unsigned long long cursor_ = 0;
};

// Reads a memory block, its own copy or the caller's (which must then outlive the stream).
class __SimpleIStream_Buffer : public __ISimpleIStream {
public:
    // With copy false the block is used in place. Null data leaves the stream invalid, while a
    // non-null block of length 0 is valid and empty.
    __SimpleIStream_Buffer(unsigned char const* data, unsigned int length, bool copy);
    ~__SimpleIStream_Buffer() override;
    __SimpleIStream_Buffer(__SimpleIStream_Buffer const&) = delete;
    __SimpleIStream_Buffer& operator=(__SimpleIStream_Buffer const&) = delete;

    using __ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    bool isValid() const override { return start_ != nullptr; }
    bool seekAbsolute(unsigned long long position) const override;
    // On an invalid stream both pointers are null and the difference is 0.
    unsigned long long position() const override { return cursor_ - start_; }
    unsigned long long dataLength() const override { return end_ - start_; }

private:
    // The pointer to free; start_ may instead point into the caller's block.
    unsigned char* copy_ = nullptr;
    unsigned char const* start_ = nullptr;
    // Stays between start_ and end_, both included.
    mutable unsigned char const* cursor_ = nullptr;
    unsigned char const* end_ = nullptr;
    bool owned_ = false;
};

// Reads back what an in-memory output buffer holds.
class __SimpleIStream_Passthrough : public __ISimpleIStream {
public:
    // With owns true the buffer is deleted with the stream, so it must come from new and have no
    // other owner.
    __SimpleIStream_Passthrough(__SimpleOStream_Buffer const* buffer, bool owns);
    ~__SimpleIStream_Passthrough() override;
    __SimpleIStream_Passthrough(__SimpleIStream_Passthrough const&) = delete;
    __SimpleIStream_Passthrough& operator=(__SimpleIStream_Passthrough const&) = delete;

    using __ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    bool isValid() const override;
    bool seekAbsolute(unsigned long long position) const override;
    unsigned long long position() const override;
    // Unknown: all bits set.
    unsigned long long dataLength() const override { return ~0ULL; }

private:
    // Not const, because reading moves the buffer's own cursor.
    __SimpleOStream_Buffer* buffer_;
    bool owns_;
};

// Reads a file shared with other streams, with a cursor of its own.
class __SimpleIStream_SharedFile : public __ISimpleIStream {
public:
    explicit __SimpleIStream_SharedFile(std::shared_ptr<MultiAccessFile> const& file);

    using __ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    bool isValid() const override { return file_ != nullptr; }
    bool seekAbsolute(unsigned long long position) const override;
    unsigned long long position() const override { return cursor_; }
    unsigned long long dataLength() const override;
    // Cloning is cheap here: only a shared pointer and a number are copied.
    bool isCloneable() override { return true; }
    int clone(std::shared_ptr<__ISimpleIStream>& out) override;

private:
    // Shared ownership: the file closes when the last holder lets go.
    std::shared_ptr<MultiAccessFile> file_;
    mutable unsigned long long cursor_ = 0;
};

// A window (offset, length) of a shared file or of another stream.
class __SimpleIStream_Chunk : public __ISimpleIStream {
public:
    // The source is kept alive by the window, and its position changes whenever the window is
    // read.
    __SimpleIStream_Chunk(std::shared_ptr<__ISimpleIStream> const& source, unsigned long long offset,
                          unsigned long long length);
    __SimpleIStream_Chunk(std::shared_ptr<MultiAccessFile> const& file, unsigned long long offset,
                          unsigned long long length);

    using __ISimpleIStream::readBytes;
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    bool isValid() const override { return file_ != nullptr || stream_ != nullptr; }
    bool seekAbsolute(unsigned long long position) const override;
    unsigned long long position() const override { return cursor_; }
    // The length asked for, even when the source ends earlier; reads then come back short.
    unsigned long long dataLength() const override { return length_; }

private:
    std::shared_ptr<MultiAccessFile> file_;
    mutable unsigned long long cursor_ = 0;
    // One constructor sets this and the other sets file_; reads look at this one first.
    std::shared_ptr<__ISimpleIStream> stream_;
    // Start of the window in the source, while cursor_ counts from 0 inside the window.
    unsigned long long offset_;
    unsigned long long length_;
};

}  // namespace qzio
