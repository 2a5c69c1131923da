// List marker formatters: the text shown before a list item (a bullet, a number in one of
// several numbering systems, or only the template's prefix and suffix), the factory that picks
// one for a list style, and the width estimate used before a marker is laid out.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "qzsdk/SymbolIDs.h"

namespace qz {

// A marker's text, made once by the constructor: the template's prefix, the style's own part
// and the template's suffix, as NUL-terminated UTF-8 of at most 63 bytes. In a template "&#"
// stands for the marker; without it the prefix and suffix are empty.
class ListStyleAbstract {
  public:
    static constexpr int kMaxText = 63;
    static constexpr int kMaxAffix = 47;

    virtual ~ListStyleAbstract();
    ListStyleAbstract(const ListStyleAbstract&) = delete;
    ListStyleAbstract& operator=(const ListStyleAbstract&) = delete;

    // The formatter of the list style for the item number; empty for an unknown style. A zero
    // or negative number in a roman or alpha style is written as a decimal number instead.
    static std::shared_ptr<ListStyleAbstract> create(qzsdk::SymbolID listStyle, int number,
                                                     std::string_view markerTemplate);

    const char* getText() const { return text_; }
    int getLength() const { return length_; }
    std::string_view getTextView() const { return {text_, static_cast<size_t>(length_)}; }
    std::string_view getPrefix() const { return prefix_; }
    std::string_view getSuffix() const { return suffix_; }

  protected:
    explicit ListStyleAbstract(std::string_view markerTemplate);

    void appendPrefix() { append(prefix_); }
    void appendSuffix() { append(suffix_); }
    // Appends as many whole characters of the bytes as fit in the room left.
    void append(std::string_view bytes);
    void appendCodePoint(uint32_t codePoint);
    bool hasRoom() const { return length_ < kMaxText; }
    // Forgets everything written: a formatter that cannot write its number shows nothing.
    void clearText();

  private:
    char text_[kMaxText + 1] = {};
    int length_ = 0;
    char prefix_[kMaxAffix + 1] = {};
    char suffix_[kMaxAffix + 1] = {};
};

// One fixed character between prefix and suffix (bullets).
class ListStyleUnicode : public ListStyleAbstract {
  public:
    ListStyleUnicode(std::string_view markerTemplate, uint32_t codePoint);
    ~ListStyleUnicode() override;
};

// A number written with the digits of a numbering system: positional (with a zero digit, as
// decimal) or bijective (digits 1..base, as a, b, …, z, aa). A digit d is the code point
// first + d, or the table's symbol d when first is 0.
class ListStyleOrderedAbstract : public ListStyleAbstract {
  public:
    ListStyleOrderedAbstract(int base, int number, std::string_view markerTemplate,
                             uint32_t firstCodePoint, const std::vector<uint32_t>* symbols,
                             bool bijective);
    ListStyleOrderedAbstract(int base, int number, std::string_view markerTemplate,
                             uint32_t firstCodePoint, bool bijective);
    ListStyleOrderedAbstract(int number, std::string_view markerTemplate,
                             const std::vector<uint32_t>& symbols, bool bijective);
    ~ListStyleOrderedAbstract() override;

    int getBase() const { return base_; }
    int64_t getMagnitude() const { return magnitude_; }
    bool isBijective() const { return bijective_; }
    bool isNegative() const { return negative_; }
    const std::vector<int>& getDigits() const { return digits_; }
    // False when the number cannot be written in the system (no digit symbols, a base below
    // 2, or 0 in a system without a zero digit); the text is then empty.
    bool isWritable() const { return writable_; }

  private:
    void computeDigits();

    int base_;
    int64_t magnitude_;
    bool bijective_;
    uint32_t firstCodePoint_;
    std::vector<int> digits_;
    bool negative_;
    bool writable_ = true;
};

class ListStyleNumeric : public ListStyleOrderedAbstract {
  public:
    ListStyleNumeric(int number, std::string_view markerTemplate);
    ~ListStyleNumeric() override;
};

class ListStyleArabicIndic : public ListStyleOrderedAbstract {
  public:
    ListStyleArabicIndic(int number, std::string_view markerTemplate);
    ~ListStyleArabicIndic() override;
};

class ListStylePersian : public ListStyleOrderedAbstract {
  public:
    ListStylePersian(int number, std::string_view markerTemplate);
    ~ListStylePersian() override;
};

class ListStyleAlpha : public ListStyleOrderedAbstract {
  public:
    ListStyleAlpha(int number, std::string_view markerTemplate, bool lowerCase);
    ~ListStyleAlpha() override;
};

// Counters of the built-in symbol tables: 0 ideographic digits, 1 hiragana, 2 hiragana iroha,
// 3 katakana, 4 katakana iroha, 5 heavenly stems, 6 earthly branches; any other type has no
// symbols and writes nothing.
class ListStyleCustomCounter : public ListStyleOrderedAbstract {
  public:
    ListStyleCustomCounter(int number, std::string_view markerTemplate, int counterType);
    ~ListStyleCustomCounter() override;

    // The symbols of a counter type (empty for an unknown type) and whether it is bijective.
    static const std::vector<uint32_t>& counterSymbols(int counterType);
    static bool isCounterBijective(int counterType);
};

// A number formatted by one of ICU's rule-based number formats.
class ListStyleRuleBased : public ListStyleAbstract {
  public:
    ListStyleRuleBased(int number, std::string_view markerTemplate, const char* localeName,
                       int ruleSetTag, const char* ruleSetName);
    ~ListStyleRuleBased() override;
};

class ListStyleRoman : public ListStyleRuleBased {
  public:
    ListStyleRoman(int number, std::string_view markerTemplate, bool lowerCase);
    ~ListStyleRoman() override;
};

// The image of an image marker is placed by the list; the text is only prefix and suffix.
class ListStyleImage : public ListStyleAbstract {
  public:
    explicit ListStyleImage(std::string_view markerTemplate);
    ~ListStyleImage() override;
};

class ListStyleNone : public ListStyleAbstract {
  public:
    explicit ListStyleNone(std::string_view markerTemplate);
    ~ListStyleNone() override;
};

// The template a list style uses when the list gives none: "&# " for bullets and images,
// "&#. " for numbered styles, "&#" otherwise.
std::string_view defaultMarkerTemplate(qzsdk::SymbolID listStyle);

// The width a marker of the style is expected to take at the font size, before it is laid out.
float estimateMarkerWidth(qzsdk::SymbolID listStyle, float size);

}  // namespace qz
