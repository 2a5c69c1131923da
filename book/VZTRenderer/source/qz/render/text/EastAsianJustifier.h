// Character-class justification of Japanese and Chinese text: every character has a class, a
// matrix of class pairs names the glue after the previous and before the next character, and
// the glue records order their shrink and stretch by adjustment ratio so that the cheapest
// spaces close or open first. The three languages share one class and glue table and differ in
// a few overrides and in the pair-table column their kind selects.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qz/render/text/Justifier.h"

namespace qz {

class EastAsianJustifier : public Justifier {
  public:
    // Kinds: 3, 4 simplified Chinese; 5, 6 traditional Chinese; 7, 8 Japanese (the even kind
    // for centred paragraphs); 9 to 11 annotation text.
    int32_t kind() const { return kind_; }
    bool isAnnotationKind() const { return kind_ >= 9 && kind_ <= 11; }

    int getFitMode() const override { return 2; }
    uint16_t lookupCharClass(uint32_t codePoint, bool horizontal) const override;
    int getPunctuationAlignment(uint32_t codePoint, bool horizontal) const override;
    int isEastAsian() const override { return 1; }
    const GlueSpec* getClusterGlue(int cls) const override;
    void getInterClassGlue(int previous, int next, const GlueSpec*& after,
                           const GlueSpec*& before) const override;
    const GlueSpec* getAnnotationGlue(bool ends) const override;
    float getEdgeAllowance(fontaccess::FontInstance* font) const override;
    float getMaxStretchRatio() const override { return 3.0f; }
    float getOverhangAfter(int cls, bool secondKind, qzsdk::SymbolID mode) const override;
    float getOverhangBefore(int cls, bool secondKind, qzsdk::SymbolID mode) const override;
    int getEnclosedClusterClass(const std::vector<uint32_t>& codePoints) const override;
    uint8_t getCharClass(uint32_t codePoint, int32_t script, bool horizontal,
                         bool interior) const override;

    // The UAX #50 vertical orientation of a code point (0 upright, 1 rotated, 2 transformed
    // rotated, 3 transformed upright), whatever the language.
    static int getVerticalOrientation(uint32_t codePoint);
    // The glue record of an index of the shared glue table (1 to 25), null for 0 or out of range.
    static const GlueSpec* glueRecord(int index);
    // The number of ranges of the shared class table, its terminating range included.
    static size_t classRangeCount();

  protected:
    // A per-language override of the shared tables: a code point with its class entry and its
    // alignment entry (either may be absent).
    struct Override {
        uint32_t codePoint;
        int8_t cls;         // -1 when the shared class stands
        int8_t horizontal;  // alignment for horizontal glyphs, -1 when the shared one stands
        int8_t upright;     // alignment for upright glyphs
    };

    explicit EastAsianJustifier(int32_t kind) : kind_(kind) {}
    // The overrides of the language, sorted by code point.
    virtual const Override* overrides(size_t& count) const = 0;
    const Override* findOverride(uint32_t codePoint) const;
    // Full stops and commas may hang past the line end (body text only).
    int fullStopsAndCommasHang(uint32_t codePoint) const;

  private:
    int32_t kind_;
};

class JapaneseJustifier final : public EastAsianJustifier {
  public:
    // The instance of a mode (0 to 4; any other mode is 0).
    static const JapaneseJustifier* get(int mode);

    int getHangType(uint32_t) const override { return 0; }
    int getLineEndHangType(uint32_t codePoint) const override {
        return fullStopsAndCommasHang(codePoint);
    }

  protected:
    const Override* overrides(size_t& count) const override;

  private:
    using EastAsianJustifier::EastAsianJustifier;
};

class SimplifiedChineseJustifier final : public EastAsianJustifier {
  public:
    static const SimplifiedChineseJustifier* get(int mode);

    int getHangType(uint32_t) const override { return 0; }
    int getLineEndHangType(uint32_t codePoint) const override {
        return fullStopsAndCommasHang(codePoint);
    }

  protected:
    const Override* overrides(size_t& count) const override;

  private:
    using EastAsianJustifier::EastAsianJustifier;
};

class TraditionalChineseJustifier final : public EastAsianJustifier {
  public:
    static const TraditionalChineseJustifier* get(int mode);

    int getHangType(uint32_t) const override { return 0; }
    int getLineEndHangType(uint32_t) const override { return 0; }

  protected:
    const Override* overrides(size_t& count) const override;

  private:
    using EastAsianJustifier::EastAsianJustifier;
};

}  // namespace qz
