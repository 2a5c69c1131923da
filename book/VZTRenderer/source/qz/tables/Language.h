// Language records: the static table that maps a BCP 47 language tag to a small record with
// the numeric language code that layout, fonts and the language strategies key on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qz {

class TextLanguage;
class Justifier;

class Language {
  public:
    // Codes of the groups that the renderer tests.
    static constexpr uint8_t kEnglish = 45;
    static constexpr uint8_t kChinese = 30;
    static constexpr uint8_t kJapanese = 80;

    constexpr Language(const char* tag, uint8_t code, uint8_t regionSensitive = 0)
        : tag_(tag), code_(code), regionSensitive_(regionSensitive) {}
    Language(Language const&) = delete;
    Language& operator=(Language const&) = delete;

    // Lower-case tag of the record.
    const char* getTag() const { return tag_; }
    uint8_t getCode() const { return code_; }
    // Whether the region subtag selects different resources (en, pt, sr).
    bool isRegionSensitive() const { return regionSensitive_ != 0; }

    // The record of a tag in any letter case; English when the tag is unknown, null for a
    // null tag. With an out-buffer, it receives the tag's ICU country code for a
    // region-sensitive record, else an empty string (always terminated when the size is not 0).
    static const Language* lookup(const char* tag, char* country = nullptr, size_t countrySize = 0);
    // As lookup, but English for a null tag too: never null.
    static const Language* lookupOrDefault(const char* tag, char* country = nullptr,
                                           size_t countrySize = 0);
    // The code of a tag's record, 0 for a null tag.
    static uint8_t getCode(const char* tag);
    static const Language* getDefault();
    static const Language* getJapanese();
    // The tag of the first record with the code (Chinese codes among the Chinese variants,
    // all others in the main table), or null.
    static const char* getTagForCode(uint8_t code);

    // Tests of a tag's code; a null tag gives false.
    __attribute__((visibility("default"))) static bool isTraditionalChinese(const char* tag);
    static bool isSimplifiedChinese(const char* tag);
    static bool isChinese(const char* tag);
    static bool isJapanese(const char* tag);
    // Codes 30 to 34.
    static bool isChineseCode(uint8_t code);
    // Codes 31, 32 and 34.
    static bool isTraditionalChineseCode(uint8_t code);
    // A Chinese or the Japanese record; false for no record.
    static bool isChineseOrJapanese(const Language* record);
    // The same for the record lookupOrDefault gives the tag, filling the country as it does.
    static bool isChineseOrJapanese(const char* tag, char* country, size_t countrySize);

    // The language of a paragraph's style for the tag, English when the tag is unknown.
    static std::unique_ptr<TextLanguage> create(const char* tag);

    // The shared justifier of the record for a mode (0 body text, 1 centred body text, 2 to 4
    // annotation text); never deleted by its holder.
    Justifier* getJustifier(int mode) const;

  private:
    const char* tag_;
    uint8_t code_;
    uint8_t regionSensitive_;
};

// The language of a paragraph's style as the text layout keeps it: its record, and the ICU
// country code of the tag when the record is region sensitive.
class TextLanguage {
  public:
    TextLanguage() = default;
    explicit TextLanguage(const char* tag) { set(tag); }

    // Takes the record of the tag (English when unknown or null) and its region.
    void set(const char* tag);

    const Language* getRecord() const { return record_; }
    const char* getTag() const { return record_->getTag(); }
    uint8_t getCode() const { return record_->getCode(); }
    // The country code, empty when none.
    const char* getRegion() const { return region_; }

  private:
    const Language* record_ = Language::getDefault();
    char region_[4] = {};
};

}  // namespace qz
