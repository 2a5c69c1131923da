// The Lzma86 block format over liblzma: a filter byte, five bytes of LZMA properties, the
// unpacked size as 64-bit little-endian, then a raw LZMA stream without an end marker.
#include "datacompressionsdk/Lzma86.h"

#include <lzma.h>

#include <algorithm>

namespace datacompressionsdk {

namespace {

// Writes and reads single blocks through liblzma's raw coder, keeping no state between calls.
// Encoding fills in the header and appends the stream behind it. Decoding parses the header with
// readHeader, rebuilds the filter chain from it and checks that exactly the promised number of
// bytes came out. Both directions must build the same chain: the optional x86 filter, then LZMA,
// then the terminator.
constexpr std::uint32_t kMinDictionary = LZMA_DICT_SIZE_MIN;  // 4 KiB

// The dictionary need not be larger than the data: like the reference encoder, shrink it
// to the smallest 2^n or 3 * 2^n that holds the input.
std::uint32_t dictionaryFor(std::size_t size) {
    if (size >= kLzma86DictionarySize) return kLzma86DictionarySize;
    // The steps run 4096, 6144, 8192, 12288 and so on: 5000 bytes get 6144, and 100 bytes get the
    // minimum of 4096. Shift 30 is the last at which both values still fit in 32 bits.
    for (std::uint32_t i = 11; i <= 30; ++i) {
        if (size <= (std::size_t{2} << i)) return std::max(kMinDictionary, 2u << i);
        if (size <= (std::size_t{3} << i)) return std::max(kMinDictionary, 3u << i);
    }
    return kLzma86DictionarySize;
}

void putLE(unsigned char* out, std::uint64_t value, int bytes) {
    // The lowest byte goes first: 0x1234 in four bytes becomes 34 12 00 00.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t getLE(unsigned char const* in, int bytes) {
    std::uint64_t value = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

struct Header {
    bool x86;
    std::uint32_t lc, lp, pb;
    std::uint32_t dictionary;
    std::uint64_t unpackSize;
};

int readHeader(unsigned char const* block, std::size_t length, Header& header) {
    if (block == nullptr || length < kLzma86HeaderSize) return kLzma86Unsupported;
    if (block[0] > 1) return kLzma86Unsupported;
    header.x86 = block[0] == 1;
    unsigned int d = block[1];
    // The properties byte is (pb * 5 + lp) * 9 + lc with lc up to 8 and lp and pb up to 4, so 224
    // is the largest valid value.
    if (d >= 9 * 5 * 5) return kLzma86Unsupported;
    // For example 93 gives lc = 3, leaving 10, from which lp = 0 and pb = 2.
    header.lc = d % 9;
    d /= 9;
    header.lp = d % 5;
    header.pb = d / 5;
    // liblzma supports lc and lp only up to this sum, so a block beyond it is refused before
    // decoding starts.
    if (header.lc + header.lp > LZMA_LCLP_MAX) return kLzma86Unsupported;
    header.dictionary = static_cast<std::uint32_t>(getLE(block + 2, 4));
    header.unpackSize = getLE(block + 6, 8);
    return kLzma86Ok;
}

}  // namespace

int lzma86Encode(unsigned char const* data, std::size_t size, unsigned char* out,
                 std::size_t* outLength, bool x86Filter) {
    if (outLength == nullptr || out == nullptr || (data == nullptr && size != 0))
        return kLzma86Failed;
    std::size_t capacity = *outLength;
    // Must come before the subtraction in the encode call, where a smaller capacity would wrap
    // around to a huge size.
    if (capacity < kLzma86HeaderSize) return kLzma86OutputFull;
    lzma_options_lzma options;
    // The preset function returns true on failure, the reverse of the usual reading.
    if (lzma_lzma_preset(&options, kLzma86Level)) return kLzma86Failed;
    options.dict_size = dictionaryFor(size);
    options.ext_flags = 0;  // no end marker: the header carries the size
    lzma_set_ext_size(options, size);
    // Room for both filters and the terminator. The LZMA entry points at options, which must
    // therefore live until the coder has run.
    lzma_filter filters[3];
    int n = 0;
    // The x86 filter has to precede LZMA, since LZMA may only be the last filter of a chain.
    if (x86Filter) filters[n++] = lzma_filter{LZMA_FILTER_X86, nullptr};
    filters[n++] = lzma_filter{LZMA_FILTER_LZMA1EXT, &options};
    filters[n] = lzma_filter{LZMA_VLI_UNKNOWN, nullptr};

    out[0] = x86Filter ? 1 : 0;
    // The reverse of the split in readHeader: lc 3, lp 0 and pb 2 give 93.
    out[1] = static_cast<unsigned char>((options.pb * 5 + options.lp) * 9 + options.lc);
    putLE(out + 2, options.dict_size, 4);
    putLE(out + 6, size, 8);
    std::size_t written = 0;
    lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, data, size, out + kLzma86HeaderSize,
                                          &written, capacity - kLzma86HeaderSize);
    // The output did not fit. *outLength keeps its old value, although the header bytes are
    // already in out.
    if (ret == LZMA_BUF_ERROR) return kLzma86OutputFull;
    if (ret != LZMA_OK) return kLzma86Failed;
    *outLength = kLzma86HeaderSize + written;
    return kLzma86Ok;
}

int lzma86GetUnpackSize(unsigned char const* block, std::size_t blockLength,
                        std::uint64_t* unpackSize) {
    Header header;
    int result = readHeader(block, blockLength, header);
    if (result != kLzma86Ok) return result;
    // A null pointer is allowed, so a caller can use this just to check the header.
    if (unpackSize != nullptr) *unpackSize = header.unpackSize;
    return kLzma86Ok;
}

int lzma86Decode(unsigned char const* block, std::size_t blockLength, unsigned char* out,
                 std::size_t* outLength) {
    if (outLength == nullptr) return kLzma86Failed;
    Header header;
    int result = readHeader(block, blockLength, header);
    if (result != kLzma86Ok) return result;
    if (header.unpackSize > *outLength) return kLzma86OutputFull;
    // An empty block succeeds without touching out, which is why out is checked for null only
    // afterwards.
    if (header.unpackSize == 0) {
        *outLength = 0;
        return kLzma86Ok;
    }
    if (out == nullptr) return kLzma86OutputFull;
    lzma_options_lzma options{};
    options.lc = header.lc;
    options.lp = header.lp;
    options.pb = header.pb;
    // Matches never reach further back than the data itself: a dictionary the size of the
    // output decodes every valid stream, and a header cannot make us allocate more.
    options.dict_size = static_cast<std::uint32_t>(std::max<std::uint64_t>(
        kMinDictionary, std::min<std::uint64_t>(header.dictionary, header.unpackSize)));
    // The size is known from the header, but a stream that also ends with a marker is accepted.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, header.unpackSize);
    lzma_filter filters[3];
    int n = 0;
    if (header.x86) filters[n++] = lzma_filter{LZMA_FILTER_X86, nullptr};
    filters[n++] = lzma_filter{LZMA_FILTER_LZMA1EXT, &options};
    filters[n] = lzma_filter{LZMA_VLI_UNKNOWN, nullptr};

    // Counted from the start of the block, so decoding begins right behind the header.
    std::size_t inPosition = kLzma86HeaderSize;
    std::size_t outPosition = 0;
    lzma_ret ret =
        lzma_raw_buffer_decode(filters, nullptr, block, &inPosition, blockLength, out, &outPosition,
                               static_cast<std::size_t>(header.unpackSize));
    // Running out of memory says nothing about the block, so it is kept apart from the data error.
    if (ret == LZMA_MEM_ERROR) return kLzma86Failed;
    // A stream that ends cleanly but yields fewer bytes than the header promised also counts as
    // corrupt.
    if (ret != LZMA_OK || outPosition != header.unpackSize) return kLzma86DataError;
    *outLength = outPosition;
    return kLzma86Ok;
}

}  // namespace datacompressionsdk
