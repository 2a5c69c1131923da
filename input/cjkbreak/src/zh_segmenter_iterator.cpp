// The Chinese word break iterator: word starts from the mmseg segmenter.
#include <chrono>

#include "cjk_log.h"
#include "cjk_word_break.h"
#include "rmmseg.h"

namespace Vexo33 {

namespace {

// Only the address matters: it is unique in the process and serves as the class ID. The value is
// never read.
char s_class_id = 0;
constexpr const char* kDictionary = "/usr/lib/mmseg/data_mmap";

long long microsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

// Runs during static initialization, so the dictionary is mapped before any iterator is used. A
// failure is logged and kept as false, and segmentText then refuses to work. The flag can be
// assigned again after another call of mmseg_get_mmap.
bool ZHSegmenterWordBreakIterator::dictionariesAreLoaded =
    ZHSegmenterWordBreakIterator::mmseg_get_mmap();

bool ZHSegmenterWordBreakIterator::mmseg_get_mmap() {
    auto start = std::chrono::steady_clock::now();
    bool mapped = rmmseg::dict::get_mmap(kDictionary);
    if (mapped) {
        cjk_debug("ZHSegmenterWordBreakIterator:ZHSegmenter_RUN_TIME:%d microseconds elapsed:",
                  static_cast<int>(microsSince(start)));
    } else {
        cjk_error(
            "ZHSegmenterWordBreakIterator:MemoryFileLoadFailed:Failed Loading Memory File in %s:",
            kDictionary);
    }
    return mapped;
}

// The options text is accepted but not used; only the status goes on to the base class.
ZHSegmenterWordBreakIterator::ZHSegmenterWordBreakIterator(const icu::UnicodeString&,
                                                           UErrorCode& status)
    : CJKWordBreakIterator(status) {}

ZHSegmenterWordBreakIterator::ZHSegmenterWordBreakIterator(
    const ZHSegmenterWordBreakIterator& other)
    : CJKWordBreakIterator(other) {}

ZHSegmenterWordBreakIterator& ZHSegmenterWordBreakIterator::operator=(
    const ZHSegmenterWordBreakIterator& other) {
    CJKWordBreakIterator::operator=(other);
    return *this;
}

ZHSegmenterWordBreakIterator::~ZHSegmenterWordBreakIterator() = default;

UClassID ZHSegmenterWordBreakIterator::getStaticClassID() {
    return &s_class_id;
}

// Gives the same address as the static ID, which is how a caller holding a plain BreakIterator can
// tell that it is this class.
UClassID ZHSegmenterWordBreakIterator::getDynamicClassID() const {
    return getStaticClassID();
}

ZHSegmenterWordBreakIterator* ZHSegmenterWordBreakIterator::clone() const {
    return new ZHSegmenterWordBreakIterator(*this);  // ICU objects give null when memory runs out
}

// Appends one position for each word start and leaves separators and the end of the text to
// others. In "我爱北京天安门" the word 北京 starts at byte 6, after two characters of three bytes, and the
// map turns that into index 2.
void ZHSegmenterWordBreakIterator::segmentText(std::string& utf8, ByteToNativeMap& map,
                                               UErrorCode& status) {
    if (!dictionariesAreLoaded) {
        cjk_error(
            "ZHSegmenterWordBreakIterator:ZHDictionariesLoadFailed:Missing ZHDictionaries in "
            "/usr/lib/mmseg:");
        // Set before any position is added, so a missing dictionary contributes no word starts at
        // all.
        status = U_INTERNAL_PROGRAM_ERROR;
        return;
    }
    auto start = std::chrono::steady_clock::now();
    rmmseg::Algorithm algorithm(utf8.data(), static_cast<int>(utf8.size()));
    // A token with null text marks the end of the input.
    for (rmmseg::Token token = algorithm.next_token(); token.text; token = algorithm.next_token()) {
        // The token points into the buffer of utf8, so the difference is a byte offset. The string
        // must not be changed while the algorithm is running, or the pointers would no longer
        // belong to it.
        auto offset = static_cast<int32_t>(token.text - utf8.data());
        breakPositions_.push_back(map.at(offset));  // an offset not in the map counts as index 0
    }
    cjk_debug("ZHSegmenterWordBreakIterator:ZHSegmenter_RUN_TIME:%d microseconds elapsed:",
              static_cast<int>(microsSince(start)));
}

}  // namespace Vexo33
