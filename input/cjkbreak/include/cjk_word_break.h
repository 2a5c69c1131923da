// Word break iterators for CJK text over a sorted list of break positions: the general
// iterator leaves the word cutting to segmentText; the Chinese one cuts with mmseg.
#pragma once

#include <unicode/brkiter.h>
#include <unicode/chariter.h>
#include <unicode/schriter.h>
#include <unicode/uchriter.h>
#include <unicode/utext.h>

#include <string>
#include <vector>

namespace Vexo33 {

// The map from UTF-8 byte offsets to native indices that populateBreakPositions builds: byte
// offsets are dense, so the map is a table indexed by offset; kNotMapped marks offsets inside a
// character. at() enters an offset that is not mapped as index 0.
class ByteToNativeMap {
  public:
    static constexpr int32_t kNotMapped = -1;
    void reset(size_t reserve) {
        table_.clear();
        table_.reserve(reserve);
    }
    void set(int32_t offset, int32_t native) {
        if (offset < 0) return;
        if (static_cast<size_t>(offset) >= table_.size())
            table_.resize(static_cast<size_t>(offset) + 1, kNotMapped);
        table_[static_cast<size_t>(offset)] = native;
    }
    int32_t at(int32_t offset) {
        if (offset < 0) return 0;
        if (static_cast<size_t>(offset) >= table_.size())
            table_.resize(static_cast<size_t>(offset) + 1, kNotMapped);
        int32_t& v = table_[static_cast<size_t>(offset)];
        if (v == kNotMapped) v = 0;
        return v;
    }

  private:
    std::vector<int32_t> table_;
};

class CJKWordBreakIterator : public icu::BreakIterator {
  public:
    CJKWordBreakIterator();
    explicit CJKWordBreakIterator(UErrorCode& status);
    CJKWordBreakIterator(const CJKWordBreakIterator& other);
    CJKWordBreakIterator& operator=(const CJKWordBreakIterator& other);
    ~CJKWordBreakIterator() override;

    UClassID getDynamicClassID() const override = 0;
    bool operator==(const icu::BreakIterator& other) const override;
    CJKWordBreakIterator* clone() const override = 0;
    icu::CharacterIterator& getText() const override;
    UText* getUText(UText* fillIn, UErrorCode& status) const override;
    void setText(const icu::UnicodeString& text) override;
    void setText(UText* text, UErrorCode& status) override;
    void adoptText(icu::CharacterIterator* it) override;
    int32_t first() override;
    int32_t last() override;
    int32_t previous() override;
    int32_t next() override;
    int32_t current() const override;
    int32_t following(int32_t offset) override;
    int32_t preceding(int32_t offset) override;
    UBool isBoundary(int32_t offset) override;
    int32_t next(int32_t n) override;
    icu::BreakIterator* createBufferClone(void* stackBuffer, int32_t& bufferSize,
                                          UErrorCode& status) override;
    icu::BreakIterator& refreshInputText(UText* input, UErrorCode& status) override;
    // Adds the word starts of the UTF-8 text; map takes UTF-8 byte offsets to native indices.
    virtual void segmentText(std::string& utf8, ByteToNativeMap& map, UErrorCode& status) = 0;

    void reset(UErrorCode& status);
    void populateBreakPositions(UErrorCode& status);
    void removeDuplicateBreakpositions();

    // The break positions, for tests and callers that want them all.
    const std::vector<int32_t>& breakPositions() const { return breakPositions_; }

  protected:
    std::vector<int32_t> breakPositions_;

  private:
    void releaseAdopted();

    int32_t current_ = 0;
    UText* text_ = nullptr;
    mutable icu::CharacterIterator* charIter_ = nullptr;
    icu::StringCharacterIterator* stringIter_ = nullptr;
    mutable icu::UCharCharacterIterator* ucharIter_ = nullptr;
};

class ZHSegmenterWordBreakIterator : public CJKWordBreakIterator {
  public:
    ZHSegmenterWordBreakIterator(const icu::UnicodeString& options, UErrorCode& status);
    ZHSegmenterWordBreakIterator(const ZHSegmenterWordBreakIterator& other);
    ZHSegmenterWordBreakIterator& operator=(const ZHSegmenterWordBreakIterator& other);
    ~ZHSegmenterWordBreakIterator() override;

    static UClassID getStaticClassID();
    UClassID getDynamicClassID() const override;
    ZHSegmenterWordBreakIterator* clone() const override;
    void segmentText(std::string& utf8, ByteToNativeMap& map, UErrorCode& status) override;

    // Maps the mmseg dictionary "/usr/lib/mmseg/data_mmap"; true when it was mapped.
    static bool mmseg_get_mmap();
    static bool dictionariesAreLoaded;
};

}  // namespace Vexo33
