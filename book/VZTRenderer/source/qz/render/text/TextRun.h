// A stretch of a paragraph's text with one style, bidi level, script and glyph orientation: the
// unit that is shaped, measured, placed on a line and drawn. Runs name ranges of the
// paragraph's shared character and glyph arrays and own neither.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <utility>

#include "qz/render/text/UnicodeEntry.h"
#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace fontaccess {
class FontInstance;
}

class InlineStyleNode;
class Language;
class RenderPropertyList;
class TextLine;

// The hyphenation parameters of a run's language and country.
struct HyphenationDictionaryInfo {
    uint8_t languageCode = 0;
    char country[4] = {};
    // The pattern dictionary's resource name (null: no hyphenation), the grapheme clusters
    // kept before and after a hyphen, a flag carried with the row, and whether dictionary
    // hyphenation of the language is restricted.
    const char* dictionaryName = nullptr;
    uint32_t leftMin = 0;
    uint32_t rightMin = 0;
    uint8_t flag = 0;
    uint8_t restricting = 0;
};

// A language entry with the hyphenation parameters that go with it.
struct LanguageSettings {
    const Language* language = nullptr;
    HyphenationDictionaryInfo hyphenation;
};

// The read interface of a run, used by rendering, hit testing and the layout-node builder.
class IRun {
  public:
    virtual ~IRun() = default;
    virtual float getFontSize() const = 0;
    virtual float getAscent() const = 0;
    virtual float getDescent() const = 0;  // negative below the baseline
    virtual qzsdk::SymbolID getFontStyle() const = 0;
    virtual qzsdk::SymbolID getFontWeight() const = 0;
    virtual qzsdk::SymbolID getFontStretch() const = 0;
    virtual qzds::ImmutableString getFontFamily() const = 0;
    virtual std::shared_ptr<const RenderPropertyList> getPropertyList() const = 0;
    virtual bool isFontFamilyAvailable() const = 0;
    virtual uint32_t getBackgroundColor() const = 0;
    virtual uint32_t getTextColor() const = 0;
    virtual float getLetterSpacing() const = 0;
    virtual bool isUnderlined() const = 0;
    virtual bool isStruckThrough() const = 0;
    virtual float getBaselineStyleShift() const = 0;
    virtual int getGlyphCount() const = 0;
    virtual float getCapHeight() const = 0;
};

// A line decoration record: position, thickness and whether it is drawn.
struct RunDecoration {
    float position = 0;
    int32_t thickness = 0;
    uint8_t present = 0;
};

class TextRun : public IRun {
  public:
    static constexpr uint32_t kObjectReplacement = 0xFFFC;
    static constexpr uint64_t kDefaultFeatures = 0x0063802C;
    static constexpr uint64_t kKerningFeature = 0x1000;
    static constexpr uint64_t kVerticalFeature = 0x40000000;

    // A new paragraph run over [firstChar, lastChar].
    TextRun(GlyphEntries glyphs, UnicodeEntries characters, const LanguageSettings* language,
            std::shared_ptr<const RenderPropertyList> style, int quarterTurns, int32_t firstChar,
            int32_t lastChar);
    // A piece of source for a line; line null keeps the source's line.
    TextRun(const TextRun& source, int32_t firstChar, int32_t lastChar, TextLine* line);
    TextRun(const TextRun& source, TextLine* line);
    TextRun(const TextRun&) = default;
    TextRun& operator=(const TextRun&) = default;
    ~TextRun() override = default;

    // IRun.
    float getFontSize() const override;
    float getAscent() const override { return ascent; }
    float getDescent() const override { return descent; }
    qzsdk::SymbolID getFontStyle() const override;
    qzsdk::SymbolID getFontWeight() const override;
    qzsdk::SymbolID getFontStretch() const override;
    qzds::ImmutableString getFontFamily() const override;
    std::shared_ptr<const RenderPropertyList> getPropertyList() const override { return style; }
    bool isFontFamilyAvailable() const override;
    uint32_t getBackgroundColor() const override;
    uint32_t getTextColor() const override;
    float getLetterSpacing() const override;
    bool isUnderlined() const override;
    bool isStruckThrough() const override;
    float getBaselineStyleShift() const override { return baselineStyleShift; }
    int getGlyphCount() const override { return lastGlyph - firstGlyph + 1; }
    float getCapHeight() const override;

    // Ranges.
    void setCharRange(int32_t first, int32_t last);
    void setLastChar(int32_t last);
    void updateGlyphRange();
    void setFirstGlyph(int32_t i) { firstGlyph = i; }
    void setLastGlyph(int32_t i) { lastGlyph = i; }
    const GlyphEntry& firstGlyphEntry() const;
    const GlyphEntry& lastGlyphEntry() const;
    const UnicodeEntry& firstCharEntry() const;
    const UnicodeEntry& lastCharEntry() const;
    uint32_t codePointAt(int32_t i) const;
    bool isObjectRun() const;
    bool isTextObject() const;
    const GlyphEntries& getGlyphs() const { return glyphs; }
    const UnicodeEntries& getCharacters() const { return characters; }
    bool isUpright() const { return orientation != 1; }
    bool isRightToLeft() const { return (bidiLevel & 1) != 0; }
    bool isEmpty() const { return right < left; }

    // Style and fonts.
    std::shared_ptr<fontaccess::FontInstance> getFontInstance() const;
    float getFontAscent() const;
    float getFontDescent() const;
    float getDefaultBaselinePosition() const;
    uint32_t getStrokeColor() const;
    void resolveStyle(bool force);
    void resolveSpacing();
    void computeBaselineStyleShift(float carried);
    void setOrientation(uint8_t code);
    void detachBoxDecorations();
    void setVerticalMetrics(float defaultLineHeight);

    // Edges of the run's inline box.
    float getBoxEdge(qzsdk::SymbolID property) const;
    float getBoxEdgeAtGlyph(int32_t glyph, qzsdk::SymbolID property) const;
    float getStartInset() const;
    float getLeft(bool withBox) const;
    float getRight(bool withBox) const;
    float getGlyphAdvanceWithMargins(int32_t glyph) const;
    // The glyph span [first, last] as (left, right).
    std::pair<float, float> getGlyphSpanExtent(int32_t firstGlyphOfSpan,
                                               int32_t lastGlyphOfSpan) const;
    float getLeadingOverhang(int32_t glyph) const;

    // Vertical helpers; central: the line uses the central baseline.
    float getAlignTop(bool central) const;
    float getAlignBottom(bool central) const;
    float getUnderlineOffset() const;
    float getOverlineOffset() const;
    float getStrikethroughOffset() const;
    float getObjectAlignOffset() const;
    // The font's text top and bottom for the run's upright test, and its middle.
    float getTextTop() const;
    float getTextBottom() const;
    float getMiddle() const;

    std::shared_ptr<const RenderPropertyList> style;
    int32_t quarterTurns = 0;
    uint64_t featureFlags = 0;
    GlyphEntries glyphs;
    UnicodeEntries characters;
    uint8_t bidiLevel = 0;
    uint8_t orientation = 1;
    int32_t script = 0;
    const Language* language = nullptr;
    HyphenationDictionaryInfo hyphenationSettings;
    qzsdk::SymbolID hyphens = 0;
    float left = FLT_MAX;
    float right = -FLT_MAX;
    float ascent = 0;
    float descent = 0;
    float baselineStyleShift = 0;
    float objectHeight = 0;
    float objectBaseline = 0;
    float raise = 0;
    float wordSpacing = 0;
    float letterSpacing = 0;
    RunDecoration underline;
    RunDecoration overline;
    RunDecoration strikethrough;
    qzsdk::SymbolID baselineStyle = 0;
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    int32_t firstGlyph = -1;
    int32_t lastGlyph = -1;
    int32_t fixedWidthState = -1;
    uint8_t isNoteDisplay = 0;
    uint8_t prependJoiner = 0;
    uint8_t appendJoiner = 0;
    uint8_t objectAlignedWithText = 0;
    InlineStyleNode* inlineStyleNode = nullptr;
    TextLine* line = nullptr;

  private:
    // A property of the run's style read through its quarter turns.
    qzsdk::PropertyValue property(qzsdk::SymbolID name) const;
    // The style made the run's own: a clone when asked always, or when it is shared.
    RenderPropertyList& ownStyle(bool always);
};

// The run with its style resolved first: every reader of a run's raise, spacing, fixed-width
// state or cap height goes through this.
TextRun& resolvedRun(TextRun& run);
const TextRun& resolvedRun(const TextRun& run);

// The summed advances of the run's leading white space, and of its trailing white space as a
// negative sum; U+3000 does not count, and characters whose glyphs lie before the run's first
// cluster are skipped.
float leadingSpaceWidth(const TextRun& run);
float trailingSpaceWidth(const TextRun& run);

}  // namespace qz
