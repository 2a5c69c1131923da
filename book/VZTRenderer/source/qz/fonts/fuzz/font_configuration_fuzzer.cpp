// Reads arbitrary bytes as a font configuration through the book SDK's Ion parser, binary or
// text, and builds the configuration tables from whatever parses.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "qz/fonts/FontDataBuilder.h"
#include "qzio/InputStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const unsigned char kEmpty = 0;
    if (size > (1u << 20)) return 0;
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
        size > 0 ? data : &kEmpty, static_cast<unsigned int>(size), false);
    qz::fontaccess::FontDataBuilder builder;
    builder.parse(stream);
    return 0;
}
