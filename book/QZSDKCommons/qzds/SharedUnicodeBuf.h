// Copy-on-write text in one of four encodings, with a cached character count.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "qzds/Results.h"
#include "qzds/UnicodeDecoders.h"

namespace qzds {

class SharedUnicodeBuf;

// Walks the characters of a buffer's range. Holds the buffer's bytes, so a change of the
// buffer while iterating goes into a copy and the iterator stays valid.
class SharedUnicodeBufIter {
  public:
    SharedUnicodeBufIter() = default;
    // Iterates the bytes [first, end) of the buffer's storage.
    SharedUnicodeBufIter(SharedUnicodeBuf const* buffer, unsigned int first, unsigned int end);

    unsigned int operator*() const { return value_; }
    // True past the range or at a zero character.
    bool end() const { return current_ >= end_ || value_ == 0; }
    SharedUnicodeBufIter& operator++();
    SharedUnicodeBufIter& operator+=(unsigned int count);
    // The byte offset of the current character from the range start.
    unsigned int byteOffset() const { return static_cast<unsigned int>(current_ - first_); }
    // Calls visit(codePoint) for the current character and each one after it, up to the
    // range's end or a zero character, and leaves the iterator at the end; returns how many
    // characters it visited. Byte-wide text reads its ASCII without a decoder call.
    template <class Visit>
    unsigned int visitRest(Visit&& visit);

  private:
    void decode();

    std::shared_ptr<std::vector<unsigned char> const> bytes_;
    unsigned char const* first_ = nullptr;
    unsigned char const* current_ = nullptr;
    unsigned char const* next_ = nullptr;
    unsigned char const* end_ = nullptr;
    unsigned int value_ = 0;
    Decoder decoder_ = nullptr;
    // UTF-8 or ASCII: a byte from 1 to 0x7F is a character of its own.
    bool bytewise_ = false;
};

template <class Visit>
unsigned int SharedUnicodeBufIter::visitRest(Visit&& visit) {
    unsigned int count = 0;
    while (!end()) {
        visit(value_);
        ++count;
        current_ = next_;
        if (bytewise_) {
            while (current_ < end_ && static_cast<unsigned int>(*current_) - 1u < 0x7Fu) {
                visit(static_cast<unsigned int>(*current_));
                ++current_;
                ++count;
            }
        }
        decode();
    }
    return count;
}

class SharedUnicodeBuf {
  public:
    // Copies the bytes, leaving out a terminating zero character.
    SharedUnicodeBuf(unsigned char const* data = nullptr, unsigned int length = 0,
                     EncodingType encoding = UTF8);
    SharedUnicodeBuf(SharedUnicodeBuf const& other);
    SharedUnicodeBuf& operator=(SharedUnicodeBuf const& other);
    // A view of part of the source's range, counted in characters or in bytes. A count of 0
    // from the start covers the whole range.
    SharedUnicodeBuf(SharedUnicodeBuf const& source, unsigned int start, unsigned int count,
                     bool inCharacters);
    virtual ~SharedUnicodeBuf() = default;

    virtual unsigned int charLength() const;
    virtual unsigned int byteLength() const;
    // Appends bytes of the buffer's encoding, leaving out a terminating zero character.
    virtual void appendText(unsigned char const* data, unsigned int length);
    virtual unsigned char const* getRawData() const;
    virtual bool needsBidi() const { return false; }
    virtual SharedUnicodeBufIter begin() const;
    virtual bool hasSplitFront() const;
    virtual bool hasSplitBack() const;
    // Copies up to max raw bytes of the range, without a terminator; returns the count.
    virtual int debugContentUTF8(unsigned char* out, int max) const;

    int insertText(unsigned char const* data, unsigned int length, unsigned int charOffset,
                   EncodingType encoding);
    int deleteText(unsigned int charOffset, unsigned int count);
    // Characters from the storage index fromByte to the range's end.
    unsigned int calculateCharCount(unsigned int fromByte) const;

    EncodingType encoding() const { return encoding_; }
    // Whether this buffer shares its bytes with another one.
    bool sharesBytesWith(SharedUnicodeBuf const& other) const;

    static unsigned int getByteOffsetForCharacterOffset(SharedUnicodeBuf const& buffer,
                                                        unsigned int n);
    static int getCharOffsetToByteOffsetMap(SharedUnicodeBuf const& buffer,
                                            std::vector<unsigned int>& map);
    // Writes the UTF-8 form and a zero byte (out holds 7 bytes); returns a pointer to the
    // zero byte, null for code points above 0x7FFFFFFF.
    static unsigned char* utf32to8(unsigned int codePoint, unsigned char* out);

  private:
    friend class SharedUnicodeBufIter;

    void copyFrom(SharedUnicodeBuf const& other);
    void makeExclusive();
    unsigned int countFrom(unsigned int fromByte) const;
    unsigned char const* rangeStart() const;
    unsigned char const* rangeEnd() const;

    mutable int charCount_ = -1;
    EncodingType encoding_ = UTF8;
    unsigned int byteOffset_ = 0;
    unsigned int rangeLength_ = 0;
    std::shared_ptr<std::vector<unsigned char>> bytes_;
    bool shared_ = false;
    mutable std::mutex mutex_;
};

}  // namespace qzds
