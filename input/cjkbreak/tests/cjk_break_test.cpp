// The Chinese word break iterator over the mmseg stand-in, its navigation, texts, copies, and
// the plug-in entry driven through a stand-in of ICU's plug-in loader.
#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "cjk_word_break.h"
#include "icu_plugin_api.h"
#include "rmmseg.h"
#include "syslogcap.h"

// Defined weakly beside the plug-in entry; declared here so that a test can raise the mask and see
// log lines.
extern "C" uint32_t g_vexo33_log_mask;

// ICU's plug-in loader as far as the entry uses it: the test plays the loader.
struct UPlugData {
    std::string configuration;
    std::string name;
    UPlugLevel level = UPLUG_LEVEL_INVALID;
};
// These definitions satisfy the weak declarations of the header, so the null checks in the plug-in
// entry pass and its calls land here. The returned pointer is valid until the configuration string
// is changed.
extern "C" const char* uplug_getConfiguration(UPlugData* data) {
    return data->configuration.c_str();
}
extern "C" void uplug_setPlugName(UPlugData* data, const char* name) {
    data->name = name;
}
extern "C" void uplug_setPlugLevel(UPlugData* data, UPlugLevel level) {
    data->level = level;
}
extern "C" const char* uplug_getPlugName(UPlugData* data) {
    return data->name.c_str();
}

using Vexo33::ZHSegmenterWordBreakIterator;

namespace {

class CjkBreak : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process ID in the name keeps test processes running at the same time out of each
        // other's files.
        root = std::filesystem::temp_directory_path() / ("cjkbreak-" + std::to_string(getpid()));
        std::filesystem::create_directories(root + "/usr/lib/mmseg");
        // Set before the dictionary is written and mapped, because both steps name the path
        // without this root.
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        // 爱 is left out on purpose, so the texts below also contain a character that is in no
        // word. 中国 and 中国人 overlap, which shows whether the longer word is taken.
        ASSERT_TRUE(rmmseg::dict::write_mmap("/usr/lib/mmseg/data_mmap",
                                             {"北京", "天安门", "我", "中国人", "中国"}));
        // The static initializer already ran before this root and its file existed, so the mapping
        // is repeated and the flag set from the new result.
        ZHSegmenterWordBreakIterator::dictionariesAreLoaded =
            ZHSegmenterWordBreakIterator::mmseg_get_mmap();
        ASSERT_TRUE(ZHSegmenterWordBreakIterator::dictionariesAreLoaded);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root); }

    // Collects the breaks by walking from first() to UBRK_DONE, with a new iterator for each text
    // so that no position carries over.
    static std::vector<int32_t> breaks(const icu::UnicodeString& text) {
        UErrorCode status = U_ZERO_ERROR;
        ZHSegmenterWordBreakIterator it("", status);
        it.setText(text);
        std::vector<int32_t> out;
        for (int32_t b = it.first(); b != UBRK_DONE; b = it.next()) out.push_back(b);
        return out;
    }
    static std::string root;
};
std::string CjkBreak::root;

icu::UnicodeString u(const char* utf8) {
    return icu::UnicodeString::fromUTF8(utf8);
}

}  // namespace

// In "我爱北京天安门" the words start at 0, 1, 2 and 4, and the text ends at 7. In "中国人，北京" the longer
// word 中国人 wins over 中国, the comma starts at 3, the next word at 4, and the end is 6. Two blanks
// in a row give a break each, as "a  b" shows.
TEST_F(CjkBreak, BreaksComeFromSeparatorsWordsAndTheEnd) {
    struct Case {
        const char* text;
        std::vector<int32_t> want;
    } cases[] = {
        {"", {0}},
        {"a b", {0, 1, 2, 3}},
        {"a  b", {0, 1, 2, 3, 4}},
        {"我爱北京天安门", {0, 1, 2, 4, 7}},
        {"中国人，北京", {0, 3, 4, 6}},
        {"𠀋北京", {0, 2, 4}},  // beyond the BMP: two UTF-16 units, four UTF-8 bytes
    };
    for (const Case& c : cases) EXPECT_EQ(breaks(u(c.text)), c.want) << c.text;
}

// The comparison goes one way: each ICU boundary that touches a separator must be in our list.
// Boundaries between two Han characters are skipped, since the two segmenters may divide words
// differently.
TEST_F(CjkBreak, SeparatorBoundariesAgreeWithIcusOwnWordIterator) {
    icu::UnicodeString text = u("你好，世界！ Hello, world.  北京 天安门。");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> icuWords(
        icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    icuWords->setText(text);
    std::vector<int32_t> ours = breaks(text);
    // The range check is needed because the loop asks about b - 1, which is -1 at the first
    // boundary, and about b, which equals the length at the last.
    auto separator = [&](int32_t i) {
        return i >= 0 && i < text.length() &&
               (u_isUWhiteSpace(text.char32At(i)) || u_ispunct(text.char32At(i)));
    };
    int checked = 0;
    for (int32_t b = icuWords->first(); b != UBRK_DONE; b = icuWords->next()) {
        if (!separator(b) && !separator(b - 1)) continue;
        ++checked;
        // binary_search relies on the breaks being in ascending order.
        EXPECT_TRUE(std::binary_search(ours.begin(), ours.end(), b)) << b;
    }
    // Guards against a pass in which hardly any boundary was compared.
    EXPECT_GT(checked, 8);
}

TEST_F(CjkBreak, NavigationFollowsTheBreakList) {
    UErrorCode status = U_ZERO_ERROR;
    ZHSegmenterWordBreakIterator it("", status);
    icu::UnicodeString text = u("我爱北京天安门");  // 0 1 2 4 7
    it.setText(text);
    EXPECT_EQ(it.last(), 7);
    // There is no break after 7, so the result is UBRK_DONE and the position stays on the last
    // break. preceding(0) below does the same at the front and leaves the position on 0.
    EXPECT_EQ(it.following(7), UBRK_DONE);
    EXPECT_EQ(it.current(), 7);
    EXPECT_EQ(it.preceding(0), UBRK_DONE);
    EXPECT_EQ(it.current(), 0);
    EXPECT_EQ(it.following(2), 4);
    EXPECT_EQ(it.preceding(4), 2);
    EXPECT_TRUE(it.isBoundary(0));
    // Asking about a place that is no boundary also moves the iterator: from 3 it goes on to the
    // next break, 4, as the following check shows.
    EXPECT_FALSE(it.isBoundary(3));
    EXPECT_EQ(it.current(), 4);
    it.first();
    it.next();
    it.next();
    // The position is 2 here after two steps from the start. Five steps back run past the front,
    // so the result is UBRK_DONE and the position stops at 0. next(9) stops at 7 in the same way.
    EXPECT_EQ(it.next(-5), UBRK_DONE);
    EXPECT_EQ(it.current(), 0);
    EXPECT_EQ(it.next(2), 2);
    EXPECT_EQ(it.next(9), UBRK_DONE);
    EXPECT_EQ(it.current(), 7);
    EXPECT_EQ(it.previous(), 4);
}

TEST_F(CjkBreak, TextsClonesAndComparisons) {
    UErrorCode status = U_ZERO_ERROR;
    ZHSegmenterWordBreakIterator it("", status);
    icu::UnicodeString text = u("北京 中国");
    // The UText reads from `text`, which must therefore outlive it.
    UText* ut = utext_openUnicodeString(nullptr, &text, &status);
    it.setText(ut, status);
    ASSERT_TRUE(U_SUCCESS(status));
    // 北京 starts at 0, the blank at 2, 中国 at 3, and the text ends at 5.
    EXPECT_EQ(it.breakPositions(), (std::vector<int32_t>{0, 2, 3, 5}));
    std::unique_ptr<ZHSegmenterWordBreakIterator> copy(it.clone());
    EXPECT_TRUE(static_cast<const icu::BreakIterator&>(*copy) == it);
    // Moving the copy must not move the original. The two then differ in position alone, which is
    // enough to make them unequal.
    copy->next();
    EXPECT_FALSE(static_cast<const icu::BreakIterator&>(*copy) == it);
    // The iterator takes ownership of the new character iterator, so the test does not delete it.
    it.adoptText(new icu::StringCharacterIterator(u("我 北京")));
    EXPECT_EQ(it.breakPositions(), (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(it.getText().getLength(), 4);
    int32_t size = 0;
    UErrorCode cloneStatus = U_ZERO_ERROR;
    EXPECT_EQ(it.createBufferClone(nullptr, size, cloneStatus), nullptr);
    EXPECT_EQ(cloneStatus, U_UNSUPPORTED_ERROR);
    UErrorCode refresh = U_ZERO_ERROR;
    it.refreshInputText(nullptr, refresh);
    EXPECT_EQ(refresh, U_ILLEGAL_ARGUMENT_ERROR);
    EXPECT_EQ(ZHSegmenterWordBreakIterator::getStaticClassID(), it.getDynamicClassID());
    utext_close(ut);
}

TEST_F(CjkBreak, WithoutDictionaryOnlySeparatorsAndTheEndBreak) {
    // Stands for a missing dictionary file: segmentText sees the flag and reports
    // U_INTERNAL_PROGRAM_ERROR.
    ZHSegmenterWordBreakIterator::dictionariesAreLoaded = false;
    syslogcap::clear();
    uint32_t mask = g_vexo33_log_mask;
    // All log levels are let through for this one call. The mask and the flag are both put back
    // before the checks, as other tests in the process share them.
    g_vexo33_log_mask = 0xffffffff;
    std::vector<int32_t> got = breaks(u("北京 天安门"));
    g_vexo33_log_mask = mask;
    ZHSegmenterWordBreakIterator::dictionariesAreLoaded = true;
    // The blank at 2 gives the breaks 2 and 3, and the end of the text gives 6.
    EXPECT_EQ(got, (std::vector<int32_t>{2, 3, 6}));  // no word starts: not even 0
    bool logged = false;
    for (auto& line : syslogcap::texts())
        logged |= line.find(
                      "E CJKWordBreakIterator:setTextFailed:error=U_INTERNAL_PROGRAM_ERROR:reset "
                      "failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(CjkBreak, ThePluginRegistersForItsLanguageAndZhCn) {
    UPlugData plug;
    UErrorCode none = U_ZERO_ERROR;
    EXPECT_EQ(ZHSegmenterBIPlugin(&plug, UPLUG_REASON_QUERY, &none), UPLUG_TOKEN);
    EXPECT_EQ(plug.name, "ZHSegmenterBreakIterator Plugin");
    EXPECT_EQ(plug.level, UPLUG_LEVEL_HIGH);
    // Asks ICU for a word iterator of the locale and compares class IDs, which shows whether ICU
    // handed out ours or its own. A null result counts as not ours.
    auto ours = [](const char* locale) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createWordInstance(icu::Locale(locale), status));
        return it && it->getDynamicClassID() == ZHSegmenterWordBreakIterator::getStaticClassID();
    };
    // Checked before any load, so the later success can only come from the registration.
    EXPECT_FALSE(ours("zh_TW"));
    struct Case {
        const char* configuration;
        const char* locale;
    } cases[] = {{"zh_TW,some options", "zh_TW"}, {"zh", "zh"}};
    // Each pass loads and unloads, so the second configuration starts without the first one's
    // registrations. The first has a comma and options, the second only a tag.
    for (const Case& c : cases) {
        plug.configuration = c.configuration;
        EXPECT_EQ(ZHSegmenterBIPlugin(&plug, UPLUG_REASON_LOAD, &none), UPLUG_TOKEN);
        EXPECT_TRUE(ours(c.locale));
        EXPECT_TRUE(ours("zh_CN"));
        // A language that was not configured must keep ICU's own iterator.
        EXPECT_FALSE(ours("ja"));
        // End to end: ICU's own word iterator for the locale now cuts with mmseg.
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createWordInstance(icu::Locale(c.locale), status));
        icu::UnicodeString text = u("我爱北京天安门");
        it->setText(text);
        std::vector<int32_t> got;
        for (int32_t b = it->first(); b != UBRK_DONE; b = it->next()) got.push_back(b);
        EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 4, 7}));
        EXPECT_EQ(ZHSegmenterBIPlugin(&plug, UPLUG_REASON_UNLOAD, &none), UPLUG_TOKEN);
        EXPECT_FALSE(ours(c.locale));
    }
    // The entry reports nothing through its status argument, so it is still as it was set.
    EXPECT_EQ(none, U_ZERO_ERROR);
}
