// Decodes arbitrary text in two pieces into a buffer of exactly the promised size, and
// checks that encoding any bytes decodes back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzds/Base64.h"

// Two checks run on each input: decoding it as text in two pieces must not report more bytes than
// the buffer holds, and encoding it as raw bytes then decoding must return the same bytes. A
// failed check aborts.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) return 0;
    auto const* text = reinterpret_cast<char const*>(data);
    int length = static_cast<int>(size);
    // The first byte picks the cut, and both ends are possible: 200 with length 10 gives 200 % 11
    // = 2, so pieces of 2 and 8.
    int split = length == 0 ? 0 : data[0] % (length + 1);
    std::vector<char> out(static_cast<size_t>(length) * 3 / 4 + 1);
    qzds::Base64DecodeState decodeState;
    qzds::base64InitDecodeState(&decodeState);
    int n = qzds::base64DecodeBlock(text, split, out.data(), &decodeState);
    // The same state is passed on, because the cut may fall inside a group of four characters.
    n += qzds::base64DecodeBlock(text + split, length - split, out.data() + n, &decodeState);
    if (static_cast<size_t>(n) > out.size()) std::abort();

    std::vector<char> encoded(4 * (size + 2) / 3 + 4);
    qzds::Base64EncodeState encodeState;
    qzds::base64InitEncodeState(&encodeState);
    int e = qzds::base64EncodeBlock(text, length, encoded.data(), &encodeState);
    // The end call counts its terminating zero, which is not part of the text to decode.
    e += qzds::base64EncodeBlockEnd(encoded.data() + e, &encodeState) - 1;
    std::vector<char> back(size + 1);
    qzds::base64InitDecodeState(&decodeState);
    int b = qzds::base64DecodeBlock(encoded.data(), e, back.data(), &decodeState);
    if (static_cast<size_t>(b) != size || std::memcmp(back.data(), text, size) != 0) std::abort();
    return 0;
}
