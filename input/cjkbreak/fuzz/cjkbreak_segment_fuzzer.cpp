// Fuzzes the word break iterator over arbitrary UTF-8 text with a small mmseg dictionary.
#include <FuzzScratch.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cjk_word_break.h"
#include "rmmseg.h"

// Segments each input and aborts unless the walk from first() gives strictly rising positions
// within the text. The dictionary is written and mapped once per process, by the static
// initializer on the first call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        const std::string& root = fuzzscratch::folder();
        if (root.empty()) abort();
        std::filesystem::create_directories(root + "/usr/lib/mmseg");
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        rmmseg::dict::write_mmap("/usr/lib/mmseg/data_mmap", {"北京", "天安门", "中国"});
        Vexo33::ZHSegmenterWordBreakIterator::dictionariesAreLoaded =
            Vexo33::ZHSegmenterWordBreakIterator::mmseg_get_mmap();
        return true;
    }();
    (void)ready;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)));
    UErrorCode status = U_ZERO_ERROR;
    Vexo33::ZHSegmenterWordBreakIterator it("", status);
    it.setText(text);
    // Below any valid position, so a first break at 0 passes the test for rising order.
    int32_t previous = -1;
    for (int32_t b = it.first(); b != UBRK_DONE; b = it.next()) {
        if (b <= previous || b > text.length()) abort();
        previous = b;
    }
    // A size of 12 gives the offsets 5 and 2. They may lie past the end of a short text, and the
    // results are ignored.
    it.following(static_cast<int32_t>(size % 7));
    it.preceding(static_cast<int32_t>(size % 5));
    return 0;
}
