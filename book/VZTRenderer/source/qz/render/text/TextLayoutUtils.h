// Services shared by paragraph layout, run formatting and line building: glyph clusters and
// their queries, the link decoration and box-decoration tests of a style, and the scaling of
// oversized paragraph spacing.
#pragma once

#include <cstdint>
#include <functional>

#include <memory>

#include "qz/render/content/BoxEdges.h"
#include "qz/render/settings/SettingTypes.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

class LayoutSettings;
class RenderPropertyList;

namespace TextLayoutUtils {

// The reader's layout settings that reach a style through its section; null when the style
// has no section or the section no settings.
std::shared_ptr<const LayoutSettings> layoutSettingsOf(const RenderPropertyList* properties);
// A reader's length setting in pixels; 0 when unset or when it cannot be converted.
float settingInPixels(const LayoutSettings& settings, const FloatMeasure& measure);

// The characters and glyphs of one grapheme cluster.
class GlyphCluster {
  public:
    // The cluster of character c, bounded by the arrays.
    GlyphCluster(int32_t c, const UnicodeEntryArray& characters, const GlyphEntryVector& glyphs);
    // The cluster of character c extended to the nearest cluster start at or after lower and
    // the nearest cluster end at or before upper.
    GlyphCluster(int32_t c, int32_t lower, int32_t upper, const UnicodeEntryArray& characters,
                 const GlyphEntryVector& glyphs);

    int32_t firstCharacter() const { return firstChar_; }
    int32_t lastCharacter() const { return lastChar_; }
    // Glyphs firstGlyph..lastGlyph; empty (last < first) when the characters have none.
    int32_t firstGlyph() const { return firstGlyph_; }
    int32_t lastGlyph() const { return lastGlyph_; }

    // Some glyph is missing (id 0) and the cluster has a character other than an object
    // placeholder that is not a control.
    bool hasMissingGlyph() const;
    // One character, and it is white space.
    bool isSingleWhitespace() const;
    // The vertical orientation of the first character (0 upright, 1 rotated, 2 transformed
    // rotated, 3 transformed upright); 0 when the cluster holds an enclosing mark.
    int verticalOrientation() const;
    // The least x + cell start and the greatest x + cell end over the glyphs.
    float leftExtent() const;
    float rightExtent() const;

  private:
    void extend(int32_t c, int32_t lower, int32_t upper);

    const UnicodeEntryArray& characters_;
    const GlyphEntryVector& glyphs_;
    int32_t firstChar_ = 0;
    int32_t lastChar_ = -1;
    int32_t firstGlyph_ = 0;
    int32_t lastGlyph_ = -1;
};

// The UAX #50 vertical orientation of a code point, coded as verticalOrientation gives it.
int verticalOrientationOf(uint32_t codePoint);

// Whether a style draws an inline box: any border, outline, shadow, fill or background
// property set on it or its ancestors, or a text background colour.
bool hasBoxDecoration(const RenderPropertyList& properties);
// For a link (link_to set): an opaque fill, and a solid underline (overline in vertical
// Japanese text) unless the style sets either line to something other than none.
void applyLinkDecoration(RenderPropertyList& properties, bool vertical, uint8_t languageCode);

// A length property of the style, read through the quarter turns, in layout units with the
// style's font size as em (and as the whole of a percentage); 0 when it is zero or absent.
float resolveLength(const std::shared_ptr<const RenderPropertyList>& properties, int quarterTurns,
                    qzsdk::PropertyName name);

// The spacing limits of a language: the share of the available width the spacing may take,
// the em size beyond which one side counts as large, and the em divisor of the target.
struct SpacingLimits {
    float ratio = 0.9f;
    float emLimit = 32;
    float emDivisor = 32;
};

// Scales down paragraph spacing that would leave too little of the line: the margins
// (outer), borders and paddings (inner), insets and text indent, on the logical start and
// end sides. Side values written through the context are flagged set.
class LargeSpacingContext {
  public:
    BoxEdges outer;
    BoxEdges inner;
    float startInset = 0;
    float textIndent = 0;
    float endInset = 0;
    // The larger side after the size check: 1 start, 0 end, 2 neither; 2 before the check.
    int side = 2;
    // Quarter turns of the writing mode: which physical sides are the start and the end.
    int quarterTurns = 0;

    void scaleDownIfLarge(float availableWidth, float boxWidth, float fontSize,
                          const SpacingLimits& limits);
    // Shrinks the seven values in proportion so that their absolute sum becomes |target|.
    void scaleDownProportionately(float target);
    // Applies f to each of the seven values.
    void apply(const std::function<float(float)>& f);
    float getStart() const;
    float getEnd() const;
    void setStart(float value);
    void setEnd(float value);
    float totalAbsolute() const;
    float total() const;

  private:
    int startSide() const;
    int endSide() const;
};

}  // namespace TextLayoutUtils

}  // namespace qz
