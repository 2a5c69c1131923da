// Break analysis over book input: the first byte picks a language, the next two give the
// number of (first, length) word-boundary pairs that follow as 32-bit values, the next byte
// the number of runs (first and last character as 16-bit values, a flag byte), and the rest
// is read as code points (UTF-32, any values).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "qz/render/text/BreakIteratorSet.h"
#include "qz/tables/Language.h"

namespace {

constexpr const char* kTags[] = {"en", "ja", "zh-Hans", "zh-Hant", "th", "de", "ar", "ko"};

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool has(size_t n) const { return size_ - at_ >= n; }
    uint32_t take(size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n && at_ < size_; ++i)
            v |= static_cast<uint32_t>(data_[at_++]) << (8 * i);
        return v;
    }
    size_t left() const { return size_ - at_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    if (!in.has(4)) return 0;
    const size_t language = in.take(1) % (sizeof kTags / sizeof kTags[0]);
    std::vector<std::pair<uint32_t, uint32_t>> words(in.take(2) % 64);
    for (auto& w : words) w = {in.take(4), in.take(4)};
    std::vector<qz::BreakRun> runs(in.take(1) % 8);
    for (qz::BreakRun& r : runs) {
        r.firstChar = static_cast<int16_t>(in.take(2));
        r.lastChar = static_cast<int16_t>(in.take(2));
        const uint32_t flags = in.take(1);
        r.breakAll = (flags & 1) != 0;
        r.note = (flags & 2) != 0;
        r.baselineStyle = (flags & 4) != 0 ? 7 : 0;
    }
    qz::UnicodeEntryArray entries;
    while (in.left() >= 4 && entries.size() < 4096) {
        qz::UnicodeEntry e;
        e.codePoint = in.take(4);
        entries.push_back(e);
    }
    static std::unique_ptr<qz::BreakIteratorSet> sets[sizeof kTags / sizeof kTags[0]];
    if (!sets[language]) {
        sets[language] =
            std::make_unique<qz::BreakIteratorSet>(*qz::Language::lookupOrDefault(kTags[language]));
    }
    qz::BreakIteratorSet& set = *sets[language];
    if (set.getCharacterIterator() != nullptr) {
        qz::markGraphemeClusters(*set.getCharacterIterator(), entries);
    }
    set.analyze(entries, &words, runs, false, (data[0] & 0x80) != 0);
    return 0;
}
