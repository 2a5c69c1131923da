// Language records: the static table that maps a BCP 47 language tag to a small record with
// the numeric language code that layout, fonts and the language strategies key on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qz {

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

  private:
    const char* tag_;
    uint8_t code_;
    uint8_t regionSensitive_;
};

}  // namespace qz
