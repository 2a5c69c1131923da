// Fuzzes the LZPC cache-file reader: any image must be refused or decoded within its size
// record, and what decodes must survive another write and read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qz/render/document/PersistentCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace persist = qz::persist;
    if (!persist::isCompressed(data, size)) return 0;
    std::unique_ptr<uint8_t[]> payload;
    uint32_t length = 0;
    if (!persist::decompress(data, size, payload, length)) return 0;
    if (length > persist::kMaxPayloadBytes) std::abort();

    std::unique_ptr<uint8_t[]> image;
    uint32_t imageLength = 0;
    if (!persist::compress(payload.get(), length, image, imageLength)) std::abort();
    std::unique_ptr<uint8_t[]> again;
    uint32_t againLength = 0;
    if (!persist::decompress(image.get(), imageLength, again, againLength)) std::abort();
    if (againLength != length || std::memcmp(again.get(), payload.get(), length) != 0) {
        std::abort();
    }
    return 0;
}
