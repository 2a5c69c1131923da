// Glyph cluster queries, link and box decorations of styles, and large-spacing scaling.
#include "qz/render/text/TextLayoutUtils.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextSymbols.h"

namespace qz::TextLayoutUtils {

// Answers questions about glyph clusters and styles, and shrinks paragraph spacing that takes too
// much of a line. A GlyphCluster finds its character and glyph ranges once, in its constructor,
// and its queries then read the caller's arrays through references, so those arrays must outlive
// it. The style functions read properties and, for links, write decorations back into the style.
// LargeSpacingContext holds the spacing values in public fields that the caller fills before
// scaleDownIfLarge, which measures them, sets the side and rescales them in place.
std::shared_ptr<const LayoutSettings> layoutSettingsOf(const RenderPropertyList* properties) {
    if (properties == nullptr) return nullptr;
    const RenderDocSection* section = properties->getRenderContext();
    return section != nullptr ? section->getLayoutSettings() : nullptr;
}

float settingInPixels(const LayoutSettings& settings, const FloatMeasure& measure) {
    double pixels = 0;
    if (!measure.set || !settings.toPixels(measure.value, pixels, measure.unit)) return 0;
    // An infinite or NaN conversion result becomes 0, so it cannot spread into later sums.
    return std::isfinite(pixels) ? static_cast<float>(pixels) : 0.0f;
}

GlyphCluster::GlyphCluster(int32_t c, const UnicodeEntryArray& characters,
                           const GlyphEntryVector& glyphs)
    : characters_(characters), glyphs_(glyphs) {
    // For an empty array the upper bound is -1, so any c falls outside and the cluster stays
    // empty.
    extend(c, 0, static_cast<int32_t>(characters.size()) - 1);
}

GlyphCluster::GlyphCluster(int32_t c, int32_t lower, int32_t upper,
                           const UnicodeEntryArray& characters, const GlyphEntryVector& glyphs)
    : characters_(characters), glyphs_(glyphs) {
    extend(c, std::max(lower, 0), std::min(upper, static_cast<int32_t>(characters.size()) - 1));
}

// Walks outwards from c to the nearest start and end flags, stopping at the bounds even where no
// flag is found. With a cluster on characters 3 to 5 and c = 4, lower 0 gives 3 to 5, while lower
// 4 gives 4 to 5.
void GlyphCluster::extend(int32_t c, int32_t lower, int32_t upper) {
    // The members keep their defaults, first 0 and last -1, so loops over the cluster run zero
    // times.
    if (c < lower || c > upper) return;  // empty
    int32_t first = c;
    while (first > lower && !characters_[first].has(kClusterStart)) --first;
    int32_t last = c;
    while (last < upper && !characters_[last].has(kClusterEnd)) ++last;
    firstChar_ = first;
    lastChar_ = last;
    // Glyph order may run against character order: if the first character has glyph 9 and the last
    // has glyph 7, the range is 7 to 9. Only the two end characters are consulted.
    const int32_t a = characters_[first].glyph;
    const int32_t b = characters_[last].glyph;
    const auto valid = [&](int32_t g) {
        // The sign test comes first because a negative index cast to unsigned would be a huge
        // number.
        return g >= 0 && static_cast<uint32_t>(g) < glyphs_.count;
    };
    if (valid(a) && valid(b)) {
        firstGlyph_ = std::min(a, b);
        lastGlyph_ = std::max(a, b);
    } else if (valid(a) || valid(b)) {
        // With only one end mapped to a glyph, that single glyph stands for the cluster.
        firstGlyph_ = lastGlyph_ = valid(a) ? a : b;
    }
}

bool GlyphCluster::hasMissingGlyph() const {
    bool missing = false;
    for (int32_t g = firstGlyph_; g <= lastGlyph_; ++g) {
        if (glyphs_[g].glyphId == GlyphEntry::kMissingGlyph) missing = true;
    }
    if (!missing) return false;
    for (int32_t c = firstChar_; c <= lastChar_; ++c) {
        const uint32_t cp = characters_[c].codePoint;
        // U+FFFC stands for an inline object and controls draw nothing, so a missing glyph counts
        // only when some other character is present.
        if (cp != 0xFFFC && u_iscntrl(static_cast<UChar32>(cp)) == 0) return true;
    }
    return false;
}

bool GlyphCluster::isSingleWhitespace() const {
    // An empty cluster has first 0 and last -1, so the comparison fails before any character is
    // read.
    return firstChar_ == lastChar_ &&
           u_isUWhiteSpace(static_cast<UChar32>(characters_[firstChar_].codePoint)) != 0;
}

int verticalOrientationOf(uint32_t codePoint) {
    // ICU numbers these values differently (rotated is 0 there), so the result has to be mapped
    // and cannot be cast. Upright falls under the default.
    switch (u_getIntPropertyValue(static_cast<UChar32>(codePoint), UCHAR_VERTICAL_ORIENTATION)) {
        case U_VO_ROTATED:
            return 1;
        case U_VO_TRANSFORMED_ROTATED:
            return 2;
        case U_VO_TRANSFORMED_UPRIGHT:
            return 3;
        default:
            return 0;
    }
}

int GlyphCluster::verticalOrientation() const {
    if (lastChar_ < firstChar_) return 0;
    // One enclosing mark, such as U+20DD, anywhere in the cluster makes the whole cluster upright,
    // whatever its first character is.
    for (int32_t c = firstChar_; c <= lastChar_; ++c) {
        if (u_charType(static_cast<UChar32>(characters_[c].codePoint)) == U_ENCLOSING_MARK) {
            return 0;
        }
    }
    return verticalOrientationOf(characters_[firstChar_].codePoint);
}

float GlyphCluster::leftExtent() const {
    // Without glyphs the result stays FLT_MAX, and rightExtent gives -FLT_MAX. Both are neutral
    // when merged by min and max, but they are not usable as coordinates.
    float left = FLT_MAX;
    for (int32_t g = firstGlyph_; g <= lastGlyph_; ++g) {
        left = std::min(left, glyphs_[g].x + glyphs_[g].cellStart);
    }
    return left;
}

float GlyphCluster::rightExtent() const {
    float right = -FLT_MAX;
    for (int32_t g = firstGlyph_; g <= lastGlyph_; ++g) {
        right = std::max(right, glyphs_[g].x + glyphs_[g].cellEnd);
    }
    return right;
}

namespace {

bool isSet(const RenderPropertyList& list, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue v = getInheritedProperty(list.getProperties(), name);
    return !v.isUnset() && !(v == qzsdk::PropertyValue::InvalidSymbol);
}

// An explicit none counts like an absent value, so applyLinkDecoration still underlines a link
// whose style says none.
bool isUnsetOrNone(const qzsdk::PropertyValue& v) {
    return v.isUnset() || v == qzsdk::PropertyValue::InvalidSymbol ||
           (v.getKind() == qzsdk::PropertyValue::kSymbol && v.getPayload() == textsym::kNone);
}

}  // namespace

bool hasBoxDecoration(const RenderPropertyList& properties) {
    if (!properties.getProperties()) return false;
    for (qzsdk::SymbolID name : textsym::kBoxDecorations) {
        if (isSet(properties, name)) return true;
    }
    return isSet(properties, textsym::kTextBackgroundColor);
}

void applyLinkDecoration(RenderPropertyList& properties, bool vertical, uint8_t languageCode) {
    const qzsdk::PropertyValue link = properties.getProperty(textsym::kLinkTo);
    if (link.isUnset() || link == qzsdk::PropertyValue::InvalidSymbol) return;
    properties.setProperty(textsym::kFillOpacity, qzsdk::PropertyValue::One, true);
    // Both lines must be absent: a style that sets only an overline keeps it and gets no underline
    // as well.
    if (isUnsetOrNone(properties.getProperty(textsym::kOverline)) &&
        isUnsetOrNone(properties.getProperty(textsym::kUnderline))) {
        const qzsdk::SymbolID line =
            vertical && languageCode == 80 ? textsym::kOverline : textsym::kUnderline;
        properties.setProperty(line, qzsdk::PropertyValue::fromSymbol(textsym::kSolid), true);
    }
}

float resolveLength(const std::shared_ptr<const RenderPropertyList>& properties, int quarterTurns,
                    qzsdk::PropertyName name) {
    if (!properties) return 0;
    const OrientedPropertyList view(properties, quarterTurns);
    const qzsdk::PropertyValue value = view.getProperty(name);
    if (value.isUnset() || value == qzsdk::PropertyValue::InvalidSymbol) return 0;
    // Two steps: the first context has no em yet and serves only to find the font size, which the
    // second then uses as the base for converting the value.
    const MeasureContext em(properties, 0);
    const MeasureContext context(properties, em.getEmSize());
    return asMeasure(value, context);
}

int LargeSpacingContext::startSide() const {
    // The mask wraps the sum into the four sides 0 to 3, so turns beyond three still name a side.
    return (quarterTurns + BoxEdges::kLeft) & 3;
}

int LargeSpacingContext::endSide() const {
    return (quarterTurns + BoxEdges::kRight) & 3;
}

float LargeSpacingContext::getStart() const {
    // Only a positive indent adds to the start; a hanging one does not reduce it. Outer 20, inner
    // 5 and indent 10 give 35, while indent -10 gives 25.
    return outer.getNumber(startSide()) + inner.getNumber(startSide()) + startInset +
           std::max(textIndent, 0.0f);
}

float LargeSpacingContext::getEnd() const {
    return outer.getNumber(endSide()) + inner.getNumber(endSide()) + endInset;
}

void LargeSpacingContext::setStart(float value) {
    const int s = startSide();
    // Only the outer edge is replaced and its unit is kept; inner edge, inset and indent still add
    // to what getStart returns.
    outer.setSide(s, value, static_cast<unsigned char>(outer.getUnit(s) | BoxEdges::kSet));
}

void LargeSpacingContext::setEnd(float value) {
    const int s = endSide();
    outer.setSide(s, value, static_cast<unsigned char>(outer.getUnit(s) | BoxEdges::kSet));
}

float LargeSpacingContext::total() const {
    return getStart() + getEnd();
}

void LargeSpacingContext::apply(const std::function<float(float)>& f) {
    // Two boxes with two sides each give four of the seven values; the other two sides of each box
    // are left alone.
    for (BoxEdges* box : {&outer, &inner}) {
        for (int s : {startSide(), endSide()}) {
            box->setSide(s, f(box->getNumber(s)),
                         static_cast<unsigned char>(box->getUnit(s) | BoxEdges::kSet));
        }
    }
    startInset = f(startInset);
    endInset = f(endInset);
    textIndent = f(textIndent);
}

float LargeSpacingContext::totalAbsolute() const {
    // A negative indent counts here by its size, unlike in getStart, because apply changes it too.
    float sum = std::fabs(startInset) + std::fabs(endInset) + std::fabs(textIndent);
    for (const BoxEdges* box : {&outer, &inner}) {
        sum += std::fabs(box->getNumber(startSide())) + std::fabs(box->getNumber(endSide()));
    }
    return sum;
}

void LargeSpacingContext::scaleDownProportionately(float target) {
    const float sum = totalAbsolute();
    const float excess = sum - std::fabs(target);
    // This only shrinks: a sum already within the target leaves everything as it is.
    if (!(sum > 0) || !(excess > 0)) return;
    apply([&](float x) {
        if (x == 0) return x;
        // Each value gives up its share of the excess and keeps its sign. For 60 and -40 with
        // target 80, the excess is 20, the cuts are 12 and 8, and the results are 48 and -32.
        const float cut = std::fabs(x / sum) * excess;
        return x > 0 ? x - cut : x + cut;
    });
}

void LargeSpacingContext::scaleDownIfLarge(float availableWidth, float boxWidth, float fontSize,
                                           const SpacingLimits& limits) {
    if (availableWidth == 0 || fontSize == 0) return;
    const float start = getStart();
    const float end = getEnd();
    // Fractions of a pixel are dropped on each side before the comparison: 10.9 and 5.9 count as
    // 15.
    const float sum = std::fabs(std::trunc(start)) + std::fabs(std::trunc(end));
    if (sum <= limits.ratio * availableWidth) return;
    const float t = fontSize * limits.emLimit;
    if (start > t) {
        side = 1;
    } else if (end > t) {
        side = 0;
    } else if (start + end <= t) {
        side = 2;
    } else {
        side = start <= end ? 1 : 0;
    }
    // Rounded down to whole ems. With ratio 0.9, divisor 32, font size 16, box width 400 and sum
    // 480, this is min(375, 360) = 360, then 22 ems, so 352.
    const float target =
        std::floor(std::min(sum / fontSize / limits.emDivisor * boxWidth, limits.ratio * boxWidth) /
                   fontSize) *
        fontSize;
    scaleDownProportionately(target);
}

}  // namespace qz::TextLayoutUtils
