// The base-font line metrics read from the face's horizontal header.
#include "qz/render/session/SessionFontMetrics.h"

#include <cstdint>
#include <string>

#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/TableReader.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Turns a style's font family into line metrics: a face is looked up, its "hhea" table is read,
// and the line height is scaled to one em. A missing face, a short table or a height that is not
// positive ends in nullopt.
constexpr double kTightestSpacing = 0.8;
constexpr double kLoosestSpacing = 1.5;
// Reaches the end of the line gap, the last field read, at bytes 8 and 9.
constexpr uint32_t kHeaderBytes = 10;

// The cast restores the sign: bytes FF 38 give 65336, which becomes -200.
int16_t bigEndian16(const uint8_t* p) {
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

// Empty for a family that is unset or not a string, which makes the caller take the default font.
std::string familyOf(const qzsdk::__PropertyList& style) {
    const qzsdk::PropertyValue family = style.getProperty(qzsdk::qzSymbol("font_family"));
    if (!family.isString()) return {};
    int length = 0;
    const char* text = family.asRawString(style.getStringTable(), length);
    return text != nullptr && length > 0 ? std::string(text, static_cast<size_t>(length))
                                         : std::string();
}

}  // namespace

std::optional<FontLineMetrics> baseFontLineMetrics(const qzsdk::__PropertyList& style) {
    fontaccess::FontMatch match = familyOf(style).empty()
                                      ? fontaccess::FontAccess::getDefaultFont({})
                                      : fontaccess::FontAccess::getFont(familyOf(style), {}, 0);
    if (!match.font) return std::nullopt;
    const int unitsPerEm = match.font->getUnitsPerEm();
    uint32_t length = 0;
    const uint8_t* header = match.font->getTableData(fontaccess::makeTag("hhea"), length);
    if (unitsPerEm <= 0 || header == nullptr || length < kHeaderBytes) return std::nullopt;
    const int ascender = bigEndian16(header + 4);
    const int descender = bigEndian16(header + 6);
    const int lineGap = bigEndian16(header + 8);
    // A descender below the baseline is negative, so subtracting it adds height: (900 + 200 + 100)
    // / 1000 gives 1.2.
    const double natural = static_cast<double>(ascender - descender + lineGap) / unitsPerEm;
    if (natural <= 0) return std::nullopt;
    return FontLineMetrics{natural, kTightestSpacing, kLoosestSpacing};
}

}  // namespace qz
