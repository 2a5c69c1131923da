// Per-language layout rules: the default line spacing, how many lines the rest of a paragraph
// takes, and how much of a narrow box the side margins may claim. One stateless strategy per
// language group, shared by the whole process.
#pragma once

#include <cstdint>

namespace qz {

class Language;

// Three limits on side margins, in this order.
struct MarginLimits {
    // The share of the available width that the start and end margins together may take.
    float maximumFraction = 0.0f;
    // Margin length, in character sizes, beyond which a side counts as the long side.
    float sideThreshold = 0.0f;
    // Character units per full margin width when margins are reduced.
    float widthDivisor = 0.0f;
};

// The line-height factors at the largest and at the smallest line-spacing setting.
struct LineSpacingRange {
    float largest = 2.0f;
    float smallest = 0.8f;
};
void fillLineSpacingRange(LineSpacingRange& range);

class BaseLanguageStrategy {
  public:
    virtual ~BaseLanguageStrategy() = default;
    // Lines that `remaining` characters take at `perLine` characters a line; 0 when either is
    // not positive. A last line of up to a fifth more is tolerated.
    virtual int estimateLineCount(int perLine, int remaining) const;
    // Line height as a multiple of the font size.
    virtual float getDefaultLineSpacing() const { return 1.3525f; }
    virtual MarginLimits getMarginLimits() const { return {0.9f, 32.0f, 32.0f}; }

    // The shared strategy of a language code; the base one for codes of no group. Never null,
    // never to be freed.
    static const BaseLanguageStrategy* forLanguage(unsigned code);
    // The strategy of a language record; the base one for none.
    static const BaseLanguageStrategy* forLanguage(const Language* language);
};

class ArabicLanguageStrategy : public BaseLanguageStrategy {
  public:
    float getDefaultLineSpacing() const override { return 1.6f; }
};

class IndicLanguageStrategy : public BaseLanguageStrategy {
  public:
    float getDefaultLineSpacing() const override { return 1.6f; }
};

class JPLanguageStrategy : public BaseLanguageStrategy {
  public:
    // Every started line counts.
    int estimateLineCount(int perLine, int remaining) const override;
    float getDefaultLineSpacing() const override { return 1.75f; }
    MarginLimits getMarginLimits() const override { return {0.9f, 32.0f, 40.0f}; }
};

class TraditionalChineseLanguageStrategy : public BaseLanguageStrategy {
  public:
    float getDefaultLineSpacing() const override { return 1.75f; }
};

}  // namespace qz
