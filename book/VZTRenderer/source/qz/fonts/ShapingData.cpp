// The shaper's objects kept on font faces and instances, and the set of OpenType features a
// run asks the shaper to apply.
#include "qz/fonts/ShapingData.h"

#include <cstring>

#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {

// Represents a set of OpenType features as a 64-bit mask in which a tag's index in this table is
// its bit number. featureBit maps a tag to its bit, and hasFeature and parseFeatureList build on
// it; toTags goes the other way. Reordering the table therefore changes the meaning of every
// stored mask, and a new tag needs kOpenTypeFeatureCount raised with it.
const uint32_t kOpenTypeFeatureTags[kOpenTypeFeatureCount] = {
    makeTag("aalt"), makeTag("c2sc"), makeTag("calt"), makeTag("ccmp"), makeTag("clig"),
    makeTag("curs"), makeTag("dlig"), makeTag("dnom"), makeTag("frac"), makeTag("halt"),
    makeTag("hwid"), makeTag("hlig"), makeTag("kern"), makeTag("liga"), makeTag("lnum"),
    makeTag("locl"), makeTag("mark"), makeTag("mkmk"), makeTag("numr"), makeTag("onum"),
    makeTag("pnum"), makeTag("rclt"), makeTag("rlig"), makeTag("salt"), makeTag("smcp"),
    makeTag("subs"), makeTag("sups"), makeTag("swsh"), makeTag("tnum"), makeTag("valt"),
    makeTag("vert"), makeTag("vkna"), makeTag("vkrn"), makeTag("vrt2"),
};

namespace {

uint64_t bits(OpenTypeFeatures f) {
    return static_cast<uint64_t>(f);
}

}  // namespace

OpenTypeFeatures operator|(OpenTypeFeatures a, OpenTypeFeatures b) {
    return OpenTypeFeatures(bits(a) | bits(b));
}

OpenTypeFeatures& operator|=(OpenTypeFeatures& a, OpenTypeFeatures b) {
    return a = a | b;
}

OpenTypeFeatures operator&(OpenTypeFeatures a, OpenTypeFeatures b) {
    return OpenTypeFeatures(bits(a) & bits(b));
}

OpenTypeFeatures& operator&=(OpenTypeFeatures& a, OpenTypeFeatures b) {
    return a = a & b;
}

OpenTypeFeatures featureBit(uint32_t tag) {
    for (int i = 0; i < kOpenTypeFeatureCount; ++i) {
        // "kern" stands at index 12 and gives 0x1000. The shifted one must be 64 bits wide because
        // indexes run up to 33.
        if (kOpenTypeFeatureTags[i] == tag) return OpenTypeFeatures(uint64_t(1) << i);
    }
    return OpenTypeFeatures{};
}

bool hasFeature(uint32_t tag, OpenTypeFeatures set) {
    // An unsupported tag yields an empty mask from featureBit, so the answer is false whatever the
    // set holds.
    return bits(featureBit(tag) & set) != 0;
}

int toTags(OpenTypeFeatures set, uint32_t* out) {
    int n = 0;
    for (int i = 0; i < kOpenTypeFeatureCount; ++i) {
        if (bits(set) & (uint64_t(1) << i)) out[n++] = kOpenTypeFeatureTags[i];
    }
    return n;
}

OpenTypeFeatures parseFeatureList(const char* text) {
    OpenTypeFeatures set{};
    if (text == nullptr) return set;
    const char* piece = text;
    while (true) {
        const char* end = std::strchr(piece, ';');
        const size_t length = end ? size_t(end - piece) : std::strlen(piece);
        // Spaces are not trimmed: in "kern; liga" the second piece has five characters and is
        // dropped, while "kern;liga" sets both bits.
        if (length == 4) {
            // The casts to uint8_t keep a character above 0x7F from being sign-extended over the
            // other bytes of the tag.
            const uint32_t tag = uint32_t(uint8_t(piece[0])) << 24 |
                                 uint32_t(uint8_t(piece[1])) << 16 |
                                 uint32_t(uint8_t(piece[2])) << 8 | uint32_t(uint8_t(piece[3]));
            set |= featureBit(tag);
        }
        if (end == nullptr) break;
        piece = end + 1;
    }
    return set;
}

}  // namespace qz::fontaccess
