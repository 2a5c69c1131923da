// The Lzma86 block format over liblzma: a filter byte (0 plain, 1 behind the x86 branch
// filter), five bytes of LZMA properties, the unpacked size as 64-bit little-endian, then a
// raw LZMA stream without an end marker.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datacompressionsdk {

constexpr std::size_t kLzma86HeaderSize = 14;
constexpr std::uint32_t kLzma86DictionarySize = 1u << 24;  // 16 MiB
constexpr std::uint32_t kLzma86Level = 9;

enum Lzma86Result : int {
    kLzma86Ok = 0,
    kLzma86DataError = 1,    // corrupt or truncated stream
    kLzma86OutputFull = 2,   // the result does not fit the caller's buffer
    kLzma86Unsupported = 3,  // a header this layer cannot read
    kLzma86Failed = 4,       // the encoder failed
};

// Encodes size bytes as one block into out; *outLength holds the capacity on entry and
// the block's length on success.
int lzma86Encode(unsigned char const* data, std::size_t size, unsigned char* out,
                 std::size_t* outLength, bool x86Filter);

// Reads the unpacked size from a block's header.
int lzma86GetUnpackSize(unsigned char const* block, std::size_t blockLength,
                        std::uint64_t* unpackSize);

// Decodes a block into out; *outLength holds the capacity on entry and the unpacked size
// on success. Nothing is allocated by a size taken from the block beyond what the
// caller's capacity allows.
int lzma86Decode(unsigned char const* block, std::size_t blockLength, unsigned char* out,
                 std::size_t* outLength);

}  // namespace datacompressionsdk
