// The typographic policy of a paragraph: character classes, the glue between and around
// clusters and how it shrinks and stretches, hanging punctuation, the line-end hyphen allowance
// and annotation overhangs. The space justifier serves Latin and every other script where only
// word spaces adjust.
#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace fontaccess {
class FontInstance;
}

class Language;

// Justifier character classes that the layout passes or compares.
namespace justify {
inline constexpr int kClassNone = 0;            // format and control characters
inline constexpr int kClassZeroWidthBreak = 1;  // leaves the previous class unchanged
inline constexpr int kClassBreak = 3;           // after an ordinary line break
inline constexpr int kClassIdeograph = 38;      // ideographs and other upright characters
inline constexpr int kClassNoteOutside = 39;    // outside of a note run's edge
inline constexpr int kClassNoteInside = 40;     // inside of a note run's edge
inline constexpr int kClassSpace = 46;          // a justification opportunity
inline constexpr int kClassWestern = 47;
inline constexpr int kClassTateChuYoko = 50;
inline constexpr int kClassBoxInside = 51;   // inside of an inline box edge
inline constexpr int kClassBoxOutside = 52;  // outside of an inline box edge
inline constexpr int kClassObject = 53;
inline constexpr int kClassLineEdge = 54;  // line start and paragraph end
inline constexpr int kClassCount = 55;

// Punctuation alignment: where the blank half of a punctuation mark lies.
inline constexpr int kAlignNone = 0;
inline constexpr int kAlignOpening = 1;
inline constexpr int kAlignMiddle = 2;
inline constexpr int kAlignClosing = 3;

// A packed classification: the attribute in the low byte, the class in the high byte.
inline constexpr int classOf(uint16_t packed) {
    return packed >> 8;
}
inline constexpr int attributeOf(uint16_t packed) {
    return packed & 0xFF;
}
inline constexpr uint16_t pack(int cls, int attribute) {
    return static_cast<uint16_t>((cls << 8) | (attribute & 0xFF));
}
}  // namespace justify

// Glue whose width changes linearly, segment by segment, with the line's adjustment ratio r
// (0 natural, above 0 stretched, below 0 shrunk), in units of a scale the caller supplies.
// Along each side the segments apply one after the other as |r| grows; a segment whose extent
// is FLT_MAX ends the side, its delta then being the change per unit of |r|.
struct GlueSpec {
    struct Segment {
        float extent;
        float delta;
    };
    static constexpr int kSegments = 5;

    float natural;
    Segment shrink[kSegments];
    Segment stretch[kSegments];
    // Copied by the line builder when this is the glue that would end the line.
    int32_t lineEndFlag;
};

// The policy interface. Instances are shared static singletons handed out by plain (non-const)
// pointer, every operation being const; holders never delete them and give them back through
// release.
class Justifier {
  public:
    virtual ~Justifier() = default;

    // 1 takes an overfull line that can shrink at once; 2 only when it is at least as good as
    // the best line that fits.
    virtual int getFitMode() const = 0;
    // Packed: low byte 1 when the class depends on the run's script, high byte the class.
    virtual uint16_t lookupCharClass(uint32_t codePoint, bool horizontal) const = 0;
    // 0 none, 1 opening, 2 middle, 3 closing.
    virtual int getPunctuationAlignment(uint32_t codePoint, bool horizontal) const = 0;
    // Packed: low byte the punctuation alignment of the first code point, high byte the class.
    // interior: the cluster is neither the first nor the last character of its run.
    virtual uint16_t classifyCluster(const std::vector<uint32_t>& codePoints, int32_t script,
                                     bool horizontal, bool interior) const;
    // Whether the justifier spaces by character classes (the total-fit breaker serves only
    // those that do not).
    virtual int isEastAsian() const = 0;
    // Glue around a cluster of the class that is a justification opportunity (scaled by the
    // cluster's advance), or null.
    virtual const GlueSpec* getClusterGlue(int cls) const = 0;
    // The glue after the previous class and before the next one (each null for none).
    virtual void getInterClassGlue(int previous, int next, const GlueSpec*& after,
                                   const GlueSpec*& before) const = 0;
    // False when getInterClassGlue answers null twice for every pair of classes: a walk that
    // asks once may then skip the question for each of its clusters.
    virtual bool hasInterClassGlue() const { return true; }
    // Glue that distributes an annotation over its base: true for the two ends of a segment,
    // false between characters.
    virtual const GlueSpec* getAnnotationGlue(bool ends) const = 0;
    // 2 when the character may hang past a line edge, else 0.
    virtual int getHangType(uint32_t codePoint) const = 0;
    // Non-zero when the character may hang past the line end.
    virtual int getLineEndHangType(uint32_t codePoint) const = 0;
    // The width of a line-end hyphen and the most that line-end punctuation may hang; 0
    // without a font.
    virtual float getEdgeAllowance(fontaccess::FontInstance* font) const = 0;
    // The largest ratio at which a justified line is still acceptable.
    virtual float getMaxStretchRatio() const = 0;
    // The fraction of the annotation's font size that an annotation may overhang the
    // character after (before) its base, of the given class; mode is the ruby_overhang_chars
    // value.
    virtual float getOverhangAfter(int cls, bool secondKind, qzsdk::SymbolID mode) const = 0;
    virtual float getOverhangBefore(int cls, bool secondKind, qzsdk::SymbolID mode) const = 0;
    // A class forced on clusters holding an enclosing mark, or 0.
    virtual int getEnclosedClusterClass(const std::vector<uint32_t>& codePoints) const = 0;
    // The class of a code point in a run of the script (ICU script code).
    virtual uint8_t getCharClass(uint32_t codePoint, int32_t script, bool horizontal,
                                 bool interior) const = 0;

    // Does nothing: justifiers are static. Holders call it when they drop their pointer.
    static void release(const Justifier* justifier);

  protected:
    Justifier() = default;
    Justifier(const Justifier&) = default;
    Justifier& operator=(const Justifier&) = default;
};

// Latin and every other script: only word spaces (U+0020, U+00A0) adjust.
class SpaceJustifier final : public Justifier {
  public:
    // The single instance.
    static SpaceJustifier* get();

    // The glue of a word space, scaled by the space's own advance.
    static const GlueSpec kSpaceGlue;

    int getFitMode() const override { return 2; }
    uint16_t lookupCharClass(uint32_t codePoint, bool horizontal) const override;
    int getPunctuationAlignment(uint32_t, bool) const override { return justify::kAlignNone; }
    int isEastAsian() const override { return 0; }
    const GlueSpec* getClusterGlue(int cls) const override;
    void getInterClassGlue(int previous, int next, const GlueSpec*& after,
                           const GlueSpec*& before) const override;
    bool hasInterClassGlue() const override { return false; }
    const GlueSpec* getAnnotationGlue(bool ends) const override;
    int getHangType(uint32_t codePoint) const override;
    int getLineEndHangType(uint32_t codePoint) const override;
    float getEdgeAllowance(fontaccess::FontInstance* font) const override;
    float getMaxStretchRatio() const override { return FLT_MAX; }
    float getOverhangAfter(int, bool, qzsdk::SymbolID) const override { return 0; }
    float getOverhangBefore(int, bool, qzsdk::SymbolID) const override { return 0; }
    int getEnclosedClusterClass(const std::vector<uint32_t>& codePoints) const override;
    uint8_t getCharClass(uint32_t codePoint, int32_t script, bool horizontal,
                         bool interior) const override;

  private:
    SpaceJustifier() = default;
};

// Whether any code point of a cluster of two or more is an enclosing mark.
bool clusterHasEnclosingMark(const std::vector<uint32_t>& codePoints);

// The justifier for a language code and mode (0 body text, 1 centred body text, 2 to 4
// annotation text): the Chinese and Japanese justifiers for their codes, the space
// justifier for every other code. A mode outside 1 to 4 selects 0.
Justifier* justifierForLanguageCode(uint8_t languageCode, int mode);
// The same for a language record; the space justifier for none.
Justifier* justifierForLanguage(const Language* language, int mode);

}  // namespace qz
