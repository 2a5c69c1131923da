// Text of any bytes in any of the four encodings: decoding, counting, offset maps, views
// and edits must stay within the bytes and agree with each other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qzds/SharedUnicodeBuf.h"

using namespace qzds;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    auto encoding = static_cast<EncodingType>(data[0] % 4);
    unsigned int start = data[1] % 16;
    unsigned int count = data[2] % 16;
    bool inCharacters = (data[0] & 0x80) != 0;
    data += 3;
    size -= 3;
    // An exactly sized heap copy, so that a read past the text is caught.
    std::vector<unsigned char> bytes(data, data + size);
    SharedUnicodeBuf buffer(bytes.empty() ? nullptr : bytes.data(),
                            static_cast<unsigned int>(bytes.size()), encoding);
    unsigned int chars = buffer.charLength();
    unsigned int walked = 0;
    for (auto it = buffer.begin(); !it.end(); ++it) ++walked;
    if (walked != chars) std::abort();
    std::vector<unsigned int> map;
    SharedUnicodeBuf::getCharOffsetToByteOffsetMap(buffer, map);
    if (!map.empty() && map.size() != chars + 1) std::abort();
    if (!map.empty() && map.back() > buffer.byteLength()) std::abort();

    SharedUnicodeBuf view(buffer, start, count, inCharacters);
    if (view.byteLength() > buffer.byteLength()) std::abort();
    (void)view.charLength();
    SharedUnicodeBuf copy(buffer);
    copy.deleteText(start, count + 1);
    copy.insertText(bytes.empty() ? nullptr : bytes.data(),
                    static_cast<unsigned int>(bytes.size()), count, encoding);
    (void)copy.charLength();
    if (buffer.charLength() != chars) std::abort();
    unsigned char utf8[7];
    for (auto it = buffer.begin(); !it.end(); ++it) SharedUnicodeBuf::utf32to8(*it, utf8);
    return 0;
}
