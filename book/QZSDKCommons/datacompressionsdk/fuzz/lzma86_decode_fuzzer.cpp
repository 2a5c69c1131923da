// Arbitrary blocks through the decompressor into a bounded buffer: no read or write outside
// the buffers, no allocation driven by the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "datacompressionsdk/Compression.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    std::vector<unsigned char> block(data, data + size);
    unsigned int capacity = 1u << 16;
    std::vector<unsigned char> out(capacity);
    datacompressionsdk::Decompressor decompressor;
    unsigned int length = capacity;
    int result = decompressor.decompress(block.data(), static_cast<unsigned int>(block.size()), 1,
                                         out.data(), &length);
    if (result == 0 && length > capacity) std::abort();
    return 0;
}
