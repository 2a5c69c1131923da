// The justifier interface's shared classification, the space justifier, and the choice of a
// paragraph's justifier by language and mode.
#include "qz/render/text/Justifier.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "qz/fonts/Font.h"
#include "qz/render/text/EastAsianJustifier.h"
#include "qz/tables/Language.h"

namespace qz {

namespace {

// Supplies the justification policy for text in which word spaces are what adjusts, and picks
// between it and the East Asian justifiers. A caller obtains a shared instance from a language
// code, a language record or the record's own method, then asks it for character classes, glue and
// hanging. Classification of a whole cluster runs through the base class, which combines three
// virtual answers into one packed value. Glue comes back as pointers to static constants, so
// callers neither free it nor depend on an order of calls.
constexpr float kJustifierOpen = FLT_MAX;

// Annotation glue of the space justifier: a third of the scale opens over r 0 to 1; between
// characters it keeps opening by a third per unit beyond.
constexpr GlueSpec kAnnotationEndsGlue = {0,
                                          {{kJustifierOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
                                          {{1, 0.33f}, {kJustifierOpen, 0}, {0, 0}, {0, 0}, {0, 0}},
                                          0};
constexpr GlueSpec kAnnotationInnerGlue = {
    0,
    {{kJustifierOpen, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{1, 0.33f}, {kJustifierOpen, 0.33f}, {0, 0}, {0, 0}, {0, 0}},
    0};

}  // namespace

// A space shrinks to 82 % of its advance at r = -1 and no further, and grows by a third of it
// per unit of r without limit.
const GlueSpec SpaceJustifier::kSpaceGlue = {
    1.0f,
    {{1, -0.18f}, {kJustifierOpen, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{kJustifierOpen, 0.33f}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
    0};

// A class forced by an enclosing mark wins over the class of the first code point. For a plain
// space under the space justifier nothing is forced, the class is 46 and the alignment 0, so the
// result is 46 * 256 + 0 = 11776.
uint16_t Justifier::classifyCluster(const std::vector<uint32_t>& codePoints, int32_t script,
                                    bool horizontal, bool interior) const {
    // Must come first: the lines below read element 0.
    if (codePoints.empty()) return justify::pack(justify::kClassNone, justify::kAlignNone);
    const int alignment = getPunctuationAlignment(codePoints[0], horizontal) & 0xFF;
    const int enclosed = getEnclosedClusterClass(codePoints);
    const int cls =
        enclosed != 0 ? enclosed : getCharClass(codePoints[0], script, horizontal, interior);
    return justify::pack(cls, alignment);
}

void Justifier::release(const Justifier*) {}

// A lone enclosing mark does not count: U+20DD by itself gives false, while "A" followed by U+20DD
// gives true.
bool clusterHasEnclosingMark(const std::vector<uint32_t>& codePoints) {
    if (codePoints.size() < 2) return false;
    for (uint32_t c : codePoints) {
        // The range test comes before the cast, so a value beyond Unicode is skipped and does not
        // reach ICU as a negative number.
        if (c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_ENCLOSING_MARK) return true;
    }
    return false;
}

SpaceJustifier* SpaceJustifier::get() {
    static SpaceJustifier instance;
    return &instance;
}

uint16_t SpaceJustifier::lookupCharClass(uint32_t codePoint, bool) const {
    const bool space = codePoint == 0x0020 || codePoint == 0x00A0;
    return justify::pack(space ? justify::kClassSpace : justify::kClassWestern, 0);
}

// The class is ignored, so the caller decides whether the cluster is an opportunity. A space 10
// wide becomes 8.2 at r = -1 and 16.6 at r = 2.
const GlueSpec* SpaceJustifier::getClusterGlue(int) const {
    return &kSpaceGlue;
}

// Both outputs are written on each call. hasInterClassGlue answers false on the strength of this,
// so the two must change together.
void SpaceJustifier::getInterClassGlue(int, int, const GlueSpec*& after,
                                       const GlueSpec*& before) const {
    after = nullptr;
    before = nullptr;
}

// At scale 10 and r = 3 the ends have opened by 3.3 and stay there, while the inner glue has
// reached 9.9.
const GlueSpec* SpaceJustifier::getAnnotationGlue(bool ends) const {
    return ends ? &kAnnotationEndsGlue : &kAnnotationInnerGlue;
}

int SpaceJustifier::getHangType(uint32_t c) const {
    switch (c) {
        case 0x0022:
        case 0x0027:
        case 0x002C:
        case 0x002D:
        case 0x002E:
        case 0x005F:
        case 0x00AF:
        case 0x2026:
            return 2;
        default:
            break;
    }
    if ((c >= 0x2011 && c <= 0x2014) || (c >= 0x2018 && c <= 0x201F)) return 2;
    return 0;
}

int SpaceJustifier::getLineEndHangType(uint32_t codePoint) const {
    return getHangType(codePoint);
}

float SpaceJustifier::getEdgeAllowance(fontaccess::FontInstance* font) const {
    return font != nullptr ? font->getHyphenAdvance() : 0.0f;
}

int SpaceJustifier::getEnclosedClusterClass(const std::vector<uint32_t>& codePoints) const {
    return clusterHasEnclosingMark(codePoints) ? justify::kClassWestern : 0;
}

uint8_t SpaceJustifier::getCharClass(uint32_t codePoint, int32_t, bool horizontal, bool) const {
    return static_cast<uint8_t>(justify::classOf(lookupCharClass(codePoint, horizontal)));
}

// The Traditional test runs first, so a code that both Chinese tests accept gets the Traditional
// justifier. The mode has no effect on the space justifier.
Justifier* justifierForLanguageCode(uint8_t code, int mode) {
    if (Language::isTraditionalChineseCode(code)) return TraditionalChineseJustifier::get(mode);
    if (Language::isChineseCode(code)) return SimplifiedChineseJustifier::get(mode);
    if (code == Language::kJapanese) return JapaneseJustifier::get(mode);
    return SpaceJustifier::get();
}

Justifier* justifierForLanguage(const Language* language, int mode) {
    if (language == nullptr) return SpaceJustifier::get();
    return justifierForLanguageCode(language->getCode(), mode);
}

Justifier* Language::getJustifier(int mode) const {
    return justifierForLanguageCode(code_, mode);
}

}  // namespace qz
