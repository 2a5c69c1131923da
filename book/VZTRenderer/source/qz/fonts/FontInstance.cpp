// Sized font instances: a face at a size, orientation, baseline style and synthetic style,
// and what they work out without the back end.
#include "qz/fonts/Font.h"

#include <cmath>

namespace qz::fontaccess {

FontInstance::FontInstance(IFont* font, int baselineStyle, int orientation)
    : font_(font), baselineStyle_(baselineStyle), vertical_(orientation) {}

const qzds::ImmutableString& FontInstance::getFamilyName() const {
    return font_->getFamilyName();
}

float FontInstance::getBaselineShift() {
    return getBaselineShift(baselineStyle_);
}

float FontInstance::getBaselineShift(int style) {
    if (style == 1) return -0.33f * getAscent();
    if (style == 2) return 0.33f * getAscent();
    return 0.0f;
}

float FontInstance::getDecorationThickness() {
    return getUnderlineThickness();
}

float FontInstance::getMiddleLine() {
    return (getCapHeight() + getAscent()) * 0.5f;
}

float FontInstance::getCapHeight() {
    return getAscent();
}

bool FontInstance::getGlyphBounds(uint32_t glyph, GlyphExtents& extents) {
    return getGlyphExtents(glyph, extents);
}

uint32_t FontInstance::getVariantGlyphIndex(uint32_t codePoint, uint32_t /*selector*/) {
    return getGlyphIndex(codePoint);
}

float FontInstance::horizontalAdvance(uint32_t glyph) {
    float horizontal = 0;
    getAdvances(glyph, &horizontal, nullptr);
    return horizontal;
}

float FontInstance::getGlyphLeftBearing(uint32_t glyph) {
    GlyphExtents extents;
    getGlyphBounds(glyph, extents);
    return extents.xBearing;
}

uint32_t FontInstance::getSpaceGlyph() {
    uint32_t glyph = spaceGlyph_.load(std::memory_order_relaxed);
    if (glyph == 0) {
        glyph = getGlyphIndex(0x20);
        spaceGlyph_.store(glyph, std::memory_order_relaxed);
    }
    return glyph;
}

float FontInstance::getSpaceAdvance() {
    float advance = spaceAdvance_.load(std::memory_order_relaxed);
    if (advance <= 0) {
        advance = horizontalAdvance(getSpaceGlyph());
        spaceAdvance_.store(advance, std::memory_order_relaxed);
    }
    return advance;
}

uint32_t FontInstance::getHyphenGlyph() {
    uint32_t glyph = hyphenGlyph_.load(std::memory_order_relaxed);
    if (glyph == 0) {
        glyph = getGlyphIndex(0x2D);
        if (glyph == 0) glyph = getSpaceGlyph();
        hyphenGlyph_.store(glyph, std::memory_order_relaxed);
    }
    return glyph;
}

float FontInstance::getHyphenAdvance() {
    float advance = hyphenAdvance_.load(std::memory_order_relaxed);
    if (advance <= 0) {
        advance = horizontalAdvance(getHyphenGlyph());
        hyphenAdvance_.store(advance, std::memory_order_relaxed);
    }
    return advance;
}

float FontInstance::getZeroAdvance() {
    float advance = zeroAdvance_.load(std::memory_order_relaxed);
    if (advance <= 0) {
        uint32_t glyph = getGlyphIndex(0x30);
        if (glyph == 0) glyph = getSpaceGlyph();
        advance = horizontalAdvance(glyph);
        zeroAdvance_.store(advance, std::memory_order_relaxed);
    }
    return advance;
}

uint32_t FontInstance::getEllipsisGlyph() {
    int32_t glyph = ellipsisGlyph_.load(std::memory_order_relaxed);
    if (glyph < 0) {
        glyph = int32_t(getGlyphIndex(getEllipsisChar()));
        ellipsisGlyph_.store(glyph, std::memory_order_relaxed);
    }
    return uint32_t(glyph);
}

float FontInstance::getEllipsisAdvance() {
    float advance = ellipsisAdvance_.load(std::memory_order_relaxed);
    if (advance <= 0) {
        advance = glyphAdvance(getEllipsisGlyph());
        ellipsisAdvance_.store(advance, std::memory_order_relaxed);
    }
    return advance;
}

float FontInstance::getLineThroughOffset() {
    float offset = lineThroughOffset_.load(std::memory_order_relaxed);
    if (offset < 0.0001f) {
        offset = font_->getStrikeoutPositionEm() * getSize();
        if (std::fabs(offset) < 0.0001f) offset = -getStrikeoutPosition();
        lineThroughOffset_.store(offset, std::memory_order_relaxed);
    }
    return offset;
}

float FontInstance::getBaselinePosition(uint32_t script, uint32_t baselineTag, bool horizontal) {
    return font_->getBaseline(script, baselineTag, horizontal) * getSize();
}

uint32_t FontInstance::getDefaultBaseline(uint32_t script, bool horizontal) {
    return font_->getDefaultBaseline(script, horizontal);
}

}  // namespace qz::fontaccess
