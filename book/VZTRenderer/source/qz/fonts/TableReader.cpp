// A big-endian cursor over borrowed font-table bytes. Every read checks its bounds first and
// throws std::length_error rather than read past the data; offsets never wrap.
#include "qz/fonts/TableReader.h"

#include <cstring>
#include <stdexcept>

namespace qz::fontaccess {

// Reads big-endian numbers from borrowed bytes and uses that to find a table in a font file and
// strings in its name table. Reads and skips go through ensure, and seeks and slices through
// ensureRange, before the cursor moves or a pointer is formed, so a failed call leaves the
// position unchanged. Slices and returned byte ranges point into the caller's data, which must
// outlive them.
void TableReader::ensure(uint32_t count) const {
    // The sum is made in 64 bits: position 8 plus count 0xFFFFFFFF would wrap to 7 in 32 bits and
    // pass the check.
    if (uint64_t(position_) + count > length_) {
        throw std::length_error("data length = " + std::to_string(length_) + ", index = " +
                                std::to_string(position_) + ", offset = " + std::to_string(count));
    }
}

void TableReader::ensureRange(uint32_t from, uint32_t offset) const {
    if (uint64_t(from) + offset > length_) {
        throw std::length_error("data length = " + std::to_string(length_) + ", from = " +
                                std::to_string(from) + ", offset = " + std::to_string(offset));
    }
}

uint8_t TableReader::readU8() {
    ensure(1);
    return data_[position_++];
}

int16_t TableReader::readU16() {
    ensure(2);
    const uint16_t v = uint16_t(data_[position_] << 8 | data_[position_ + 1]);
    position_ += 2;
    return int16_t(v);
}

uint32_t TableReader::readU32() {
    ensure(4);
    const uint8_t* p = data_ + position_;
    position_ += 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void TableReader::skip(uint32_t count) {
    ensure(count);
    position_ += count;
}

void TableReader::seek(uint32_t from, uint32_t offset) {
    ensureRange(from, offset);
    // The target counts from the start of the data, not from the current position. It may equal
    // the length; the next read then throws.
    position_ = from + offset;
}

void TableReader::readBytes(uint8_t* destination, uint32_t count) {
    ensure(count);
    // An empty reader may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (count > 0) std::memcpy(destination, data_ + position_, count);
    position_ += count;
}

TableReader TableReader::slice(uint32_t offset, uint32_t count) const {
    ensureRange(offset, count);
    // The new reader starts at position 0 and counts its offsets from the slice's own first byte.
    return TableReader(data_ + offset, count);
}

// The reader is taken by value, so the caller's cursor stays put. Directory records are 16 bytes
// each after a 12-byte header, which puts the third at 44; the first record with the tag wins.
TableReader findSfntTable(TableReader file, uint32_t tag) {
    file.seek(0);
    file.skip(4);  // sfnt version
    const uint16_t count = uint16_t(file.readU16());
    if (count == 0) throw std::runtime_error("No tables found");
    file.skip(6);  // search range, entry selector, range shift
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t recordTag = file.readU32();
        file.skip(4);  // checksum
        const uint32_t offset = file.readU32();
        const uint32_t length = file.readU32();
        if (recordTag == tag) {
            // The table must lie wholly inside the file image.
            return file.slice(offset, length);
        }
    }
    throw std::runtime_error("No able to find table " + std::to_string(tag));
}

std::vector<ByteSlice> readNameRecords(TableReader name, uint16_t platformId, uint16_t nameId) {
    name.seek(0);
    name.skip(2);  // format
    const uint16_t count = uint16_t(name.readU16());
    const uint16_t storage = uint16_t(name.readU16());
    if (count == 0) throw std::runtime_error("No name records");
    std::vector<ByteSlice> result;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t platform = uint16_t(name.readU16());
        name.skip(4);  // encoding, language
        const uint16_t id = uint16_t(name.readU16());
        const uint16_t length = uint16_t(name.readU16());
        const uint16_t offset = uint16_t(name.readU16());
        if (platform == platformId && id == nameId) {
            // String offsets count from the storage area, so storage 30 and offset 8 read from
            // byte 38. Only matching records are checked, so a bad offset in another record does
            // no harm.
            const TableReader text = name.slice(uint32_t(storage) + offset, length);
            result.push_back(ByteSlice{text.data(), text.length()});
        }
    }
    // Empty when records exist but none match; only a table with no records throws for lack of
    // them.
    return result;
}

}  // namespace qz::fontaccess
