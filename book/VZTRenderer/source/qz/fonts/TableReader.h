// A big-endian cursor over borrowed font-table bytes. Every read checks its bounds first and
// throws std::length_error rather than read past the data; offsets never wrap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz::fontaccess {

// A tag with its first character in the most significant byte.
constexpr uint32_t makeTag(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

class TableReader {
  public:
    TableReader() = default;
    TableReader(const uint8_t* data, uint32_t length) : data_(data), length_(length) {}

    const uint8_t* data() const { return data_; }
    uint32_t length() const { return length_; }
    uint32_t position() const { return position_; }

    // Passes when position + count <= length.
    void ensure(uint32_t count) const;
    // Passes when from + offset <= length.
    void ensureRange(uint32_t from, uint32_t offset) const;

    uint8_t readU8();
    // Two bytes; callers that need the value unsigned take the low 16 bits.
    int16_t readU16();
    uint32_t readU32();
    void skip(uint32_t count);
    void seek(uint32_t from, uint32_t offset);
    void seek(uint32_t offset) { seek(0, offset); }
    void readBytes(uint8_t* destination, uint32_t count);

    // A reader over bytes [offset, offset + count) of this one; throws when they do not fit.
    TableReader slice(uint32_t offset, uint32_t count) const;

  private:
    const uint8_t* data_ = nullptr;
    uint32_t position_ = 0;
    uint32_t length_ = 0;
};

// A reader over one table of a whole sfnt file image. Throws std::runtime_error when the
// file lists no tables or not this one, and std::length_error when the directory or the
// table lies outside the image.
TableReader findSfntTable(TableReader file, uint32_t tag);

struct ByteSlice {
    const uint8_t* data = nullptr;
    uint32_t length = 0;

    std::string toString() const {
        return std::string(reinterpret_cast<const char*>(data), length);
    }
};

// The strings of the "name" table records whose platform id and name id both match. Throws
// std::runtime_error for a table without records and std::length_error for a record whose
// string lies outside the table.
std::vector<ByteSlice> readNameRecords(TableReader name, uint16_t platformId, uint16_t nameId);

}  // namespace qz::fontaccess
