// Arbitrary bytes as the manifest file of a book directory.
#include <cstddef>
#include <cstdint>

#include "model/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    qzsdk::Manifest manifest;
    qzsdk::parseManifest(reinterpret_cast<char const*>(data), size, manifest);
    return 0;
}
