// Word breaking of Chinese text: the mmseg plug-in iterator against ICU's built-in dictionary
// word iterator for Chinese, on the same text, in bytes of UTF-8 per second.
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cjk_word_break.h"
#include "rmmseg.h"

namespace {

// Times both iterators over one generated text, built on the first call of text(). These words
// serve twice: the text is drawn from them and they are the mmseg dictionary, so that iterator
// knows each word it meets. text() also writes and maps that dictionary, which has to happen
// before the mmseg iterator is given its text.
const std::vector<std::string> kWords = {
    "我们", "中国", "北京", "天安门", "今天",   "天气", "非常", "好",     "的",   "了",   "是",
    "在",   "学生", "老师", "学校",   "图书馆", "读书", "电子", "阅读器", "屏幕", "键盘", "输入",
    "文字", "语言", "世界", "人民",   "经济",   "发展", "社会", "文化",   "历史", "科学", "技术",
    "研究", "问题", "时间", "工作",   "生活",   "朋友", "喜欢", "一起",   "大家", "可以", "没有",
    "因为", "所以", "但是", "如果",   "已经",   "还是", "这个", "那个"};

struct Text {
    icu::UnicodeString text;
    size_t utf8Bytes = 0;
    Text() {
        // The fixed seed gives the same text in each run, so results can be compared.
        std::mt19937 random(7);
        std::string utf8;
        // Adds clauses of 12 words and a mark, at most 12 * 9 + 3 = 111 bytes each, so the text
        // passes 262144 bytes by less than one clause.
        while (utf8.size() < 256 * 1024) {
            for (int i = 0; i < 12; ++i) utf8 += kWords[random() % kWords.size()];
            utf8 += random() % 3 ? "，" : "。";
        }
        utf8Bytes = utf8.size();
        text = icu::UnicodeString::fromUTF8(utf8);
        static std::string root = "/tmp/cjkbreak-bench-" + std::to_string(getpid());
        // root is static, so the lambda needs no capture and converts to the plain function
        // pointer that atexit takes.
        atexit([] { std::filesystem::remove_all(root); });
        std::filesystem::create_directories(root + "/usr/lib/mmseg");
        setenv("QZ_TEST_ROOT", root.c_str(), 1);
        rmmseg::dict::write_mmap("/usr/lib/mmseg/data_mmap", kWords);
        Vexo33::ZHSegmenterWordBreakIterator::dictionariesAreLoaded =
            Vexo33::ZHSegmenterWordBreakIterator::mmseg_get_mmap();
    }
};

const Text& text() {
    static Text t;
    return t;
}

void walk(icu::BreakIterator& it, const icu::UnicodeString& s, benchmark::State& state) {
    int64_t words = 0;
    for (auto _ : state) {
        // Inside the timed loop on purpose of the measure: the mmseg iterator cuts the whole text
        // in setText, and next() only steps through the result.
        it.setText(s);
        for (int32_t b = it.first(); b != UBRK_DONE; b = it.next()) ++words;
    }
    benchmark::DoNotOptimize(words);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text().utf8Bytes));
}

void BM_MmsegPluginIterator(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    Vexo33::ZHSegmenterWordBreakIterator it("", status);
    walk(it, text().text, state);
}

void BM_IcuChineseDictionaryIterator(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createWordInstance(icu::Locale("zh"), status));
    walk(*it, text().text, state);
}

BENCHMARK(BM_MmsegPluginIterator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuChineseDictionaryIterator)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
