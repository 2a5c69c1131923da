// UnicodeUtilICU: white-space normalisation and bidirectional flattening with ICU.
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <stdexcept>

#include "webapputil/LocalizableString.h"

namespace quorin::tamarelo::util {

std::string UnicodeUtilICU::doNormalizeWhitespace(const char* input) const {
    std::string out;
    const auto* s = reinterpret_cast<const uint8_t*>(input);
    int32_t length = static_cast<int32_t>(std::char_traits<char>::length(input));
    int32_t i = 0;
    bool inRun = false;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!inRun) out.push_back(' ');
            inRun = true;
            continue;
        }
        inRun = false;
        out.append(input + start, static_cast<size_t>(i - start));
    }
    return out;
}

static UChar32 openingMarkFor(LocalizableString::Direction direction) {
    switch (direction) {
        case LocalizableString::LTR:
            return 0x200E;
        case LocalizableString::RTL:
            return 0x200F;
        case LocalizableString::LRO:
            return 0x202D;
        case LocalizableString::RLO:
            return 0x202E;
    }
    throw std::runtime_error("Invalid direction of LocalizableString::TextNode.");
}

std::string UnicodeUtilICU::doFlatten(const std::vector<LocalizableString::TextNode>& nodes,
                                      LocalizableString::Direction base) const {
    icu::UnicodeString text;
    for (const auto& node : nodes) {
        icu::UnicodeString value = icu::UnicodeString::fromUTF8(node.getValue());
        if (node.getDirection() == base) {
            text.append(value);
            continue;
        }
        text.append(openingMarkFor(node.getDirection()));
        text.append(value);
        text.append(static_cast<UChar32>(0x202C));
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace quorin::tamarelo::util
