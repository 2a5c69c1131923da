// Transliteration over hand-made dictionaries (each run in a fresh child process, since the
// dictionary stays loaded for the life of a process) and over the dictionary made from Unihan.
#include <gtest/gtest.h>
#include <hanzipinyin.h>
#include <plog.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslogcap.h>
#include <unicode/translit.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A dictionary file of our own: syllables and the entries of chosen code points.
struct DictionaryFile {
    // Records in index order: the values in `entries` count from 0 into this list.
    std::vector<std::string> syllables;
    // Code points that are not listed are written as -1, no reading.
    std::map<uint32_t, int16_t> entries;
    // Replaces the count in the header without changing the records, to make files that announce
    // more or less than they hold.
    std::optional<uint32_t> countOverride;
    size_t cutBytes = 0;  // bytes dropped from the end

    // Builds the file in the order the reader expects: four bytes of count, the main table, the
    // second table, then the records of 7 bytes each.
    std::string bytes() const {
        std::string out;
        // Writes the low byte first; -1 becomes two bytes of 0xff.
        auto put16 = [&](int16_t v) {
            out.push_back(static_cast<char>(v & 0xff));
            out.push_back(static_cast<char>((v >> 8) & 0xff));
        };
        const uint32_t count = countOverride.value_or(static_cast<uint32_t>(syllables.size()));
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((count >> (8 * i)) & 0xff));
        auto table = [&](uint32_t first, uint32_t n) {
            for (uint32_t cp = first; cp < first + n; ++cp) {
                auto it = entries.find(cp);
                put16(it == entries.end() ? -1 : it->second);
            }
        };
        table(HANZIPINYIN_MAIN_FIRST, HANZIPINYIN_MAIN_ENTRIES);
        table(HANZIPINYIN_EXTA_FIRST, HANZIPINYIN_EXTA_ENTRIES);
        for (const auto& s : syllables) {
            // Longer syllables are cut to 7 bytes and shorter ones filled with zeros. One of
            // exactly 7 bytes therefore has no closing zero in the file.
            std::string record = s.substr(0, HANZIPINYIN_SYLLABLE_SIZE);
            record.resize(HANZIPINYIN_SYLLABLE_SIZE, '\0');
            out += record;
        }
        // The minimum keeps the subtraction from going below zero when the cut is larger than the
        // file.
        out.resize(out.size() - std::min(cutBytes, out.size()));
        return out;
    }
};

class PinyinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pinyinroot.XXXXXX";
        // mkdtemp fills in the X characters in place, which is why the template is a writable
        // array.
        root_ = mkdtemp(tmpl);
        // mkdir makes one level at a time, so each parent has to come before its child.
        mkdir((root_ + "/usr").c_str(), 0700);
        mkdir((root_ + "/usr/lib").c_str(), 0700);
        mkdir((root_ + "/usr/lib/hanzipinyin").c_str(), 0700);
        // Lets all log levels through, because several tests check the logged lines.
        g_vexo33_log_mask = 0xffffffffu;
    }
    void TearDown() override { EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0); }
    std::string path() const { return root_ + "/usr/lib/hanzipinyin/data_hanzipinyin"; }
    void install(const DictionaryFile& file) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything reads it.
        std::ofstream(path(), std::ios::binary) << file.bytes();
    }

    // Runs the calls in a new process under this test's root; each result, "<none>" for null.
    std::vector<std::string> inChild(const std::vector<std::string>& texts,
                                     const std::string& root = "") {
        // The child sends its answers through this pipe, one line for each text in order, followed
        // by its captured log lines marked with '#'. A result that itself contained a newline
        // would shift the lines after it.
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Set in the child only, so the environment of the test process stays as it was.
            setenv("QZ_TEST_ROOT", root.empty() ? root_.c_str() : root.c_str(), 1);
            std::string all;
            for (const auto& t : texts) {
                char* r = hani_to_pinyin_impl(t.c_str());
                all += r ? std::string(r) : std::string("<none>");
                all.push_back('\n');
                free(r);
            }
            for (const auto& line : syslogcap::texts()) all += "#" + line + "\n";
            (void)!write(fds[1], all.data(), all.size());
            // Leaves at once, without running the exit handlers and test code that the child
            // inherited from its parent.
            _exit(0);
        }
        // The parent must close its own writing end, or the read below would never see the end of
        // the data.
        close(fds[1]);
        std::string got;
        char buf[4096];
        // The pipe is emptied before waiting for the child. In the other order, a child with more
        // output than the pipe can hold would block, and both would wait for ever.
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::string> lines;
        size_t at = 0;
        // Only text closed by a newline becomes a line, which holds for the results and the log
        // lines alike.
        for (size_t nl; (nl = got.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(got.substr(at, nl - at));
        return lines;
    }

    std::string root_;
};

// U+4E2D zhong, U+56FD guo, U+9FCC and U+3400/U+4DB5 at the range ends.
DictionaryFile smallDictionary() {
    DictionaryFile d;
    // "seven77" fills its record completely, which tests reading without a closing zero.
    d.syllables = {"zhong", "guo", "last", "first", "extend", "seven77"};
    // Besides the range ends, the entries cover -1 and -2, which both mean no reading, and 9,
    // which lies past the six syllables.
    d.entries = {{0x4E2D, 0},  {0x56FD, 1},  {0x9FCC, 2}, {0x3400, 3}, {0x4DB5, 4},
                 {0x4E00, -1}, {0x4E01, -2}, {0x4E02, 9}, {0x4E03, 5}};
    return d;
}

// "中 国" comes out with two blanks, the one of the text and the one put before the second syllable.
// The character with entry 9 vanishes: alone it leaves nothing and gives null, between x and y it
// gives "xy".
TEST_F(PinyinTest, TransliteratesByTheTable) {
    install(smallDictionary());
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"中国", "zhong guo"},
        {"a中", "a zhong"},
        {"中a", "zhonga"},
        {"中 国", "zhong  guo"},
        {"\xE9\xBF\x8C", "last"},                      // U+9FCC, last of the main range
        {"\xE9\xBF\x8D", "\xE9\xBF\x8D"},              // U+9FCD, outside
        {"\xE3\x90\x80\xE4\xB6\xB5", "first extend"},  // U+3400, U+4DB5
        {"\xE4\xB6\xB6", "\xE4\xB6\xB6"},              // U+4DB6, outside
        {"一", "一"},                                  // entry -1
        {"\xE4\xB8\x81", "\xE4\xB8\x81"},              // entry -2: no reading, not an index
        {"\xE4\xB8\x83", "seven77"},                   // a syllable filling all 7 bytes
        {"\xE4\xB8\x82", "<none>"},                    // entry beyond the count, only character
        {"x\xE4\xB8\x82y", "xy"},
        {"\xFF中", "\xFF zhong"},  // ill-formed byte kept as it is
        {"", ""},
    };
    std::vector<std::string> texts;
    for (const auto& c : cases) texts.push_back(c.text);
    auto got = inChild(texts);
    // The log lines follow the results, so there may be more lines than texts; the first ones
    // match the texts by index.
    ASSERT_GE(got.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << "text " << i;
    bool outOfBound = false;
    // The comparison with 0 asks for the message at the very start of the line, where '#' marks it
    // as a log line.
    for (const auto& line : got)
        outOfBound |= line.find(
                          "#E Hanzipinyin_C:TransliterateFailed:pinyinIndex=9, pinyinCount=6:"
                          "pinyinIndex OutOfBound") == 0;
    EXPECT_TRUE(outOfBound);
}

TEST_F(PinyinTest, NullTextGivesNone) {
    // Can run in the test process itself, since null is answered before the dictionary is touched.
    EXPECT_EQ(hani_to_pinyin_impl(nullptr), nullptr);
}

TEST_F(PinyinTest, WithoutTheFileTextComesBackAndTheNextCallTriesAgain) {
    // The child removes nothing; the file is written by the test between two child runs,
    // so here both calls of one process fail and each logs the failed load.
    auto got = inChild({"中国", "中"});
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "中国");
    EXPECT_EQ(got[1], "中");
    int failures = 0;
    for (const auto& line : got)
        failures += line.rfind("#E Hanzipinyin_C:TransliterateInitFailed:", 0) == 0;
    // One failure for each of the two calls shows that a failed load is not remembered.
    EXPECT_EQ(failures, 2);
}

// The whole file has 55050 + 6 * 7 = 55092 bytes. A count of 7 would need 55099, and cutting 3
// bytes leaves 55089. The last case drops all but 100 bytes, so even a count of 0 does not fit.
TEST_F(PinyinTest, FilesThatDoNotHoldWhatTheyAnnounceAreRefused) {
    struct Case {
        const char* name;
        std::optional<uint32_t> count;
        size_t cut;
        int expected;
    } cases[] = {
        {"whole", std::nullopt, 0, 1},
        {"count beyond the strings", 7, 0, 0},
        {"huge count", 0xFFFFFFFFu, 0, 0},
        {"strings cut short", std::nullopt, 3, 0},
        {"tables cut short", 0, 55050 - 100 + 6 * 7, 0},
    };
    for (const auto& c : cases) {
        DictionaryFile d = smallDictionary();
        d.countOverride = c.count;
        d.cutBytes = c.cut;
        install(d);
        uint32_t count = 0;
        int16_t* a = nullptr;
        int16_t* b = nullptr;
        char* s = nullptr;
        EXPECT_EQ(read_files(path().c_str(), &count, &a, &b, &s), c.expected) << c.name;
        if (c.expected) {
            EXPECT_EQ(count, 6u);
            EXPECT_EQ(a[0x56FD - HANZIPINYIN_MAIN_FIRST], 1);
            EXPECT_EQ(b[0x4DB5 - HANZIPINYIN_EXTA_FIRST], 4);
            // The second record starts at byte 7; its zero filling ends the string.
            EXPECT_STREQ(s + 7, "guo");
        } else {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
            EXPECT_EQ(s, nullptr);
        }
        // Needed after the successful case and harmless after the others, where the pointers are
        // null.
        free(a);
        free(b);
        free(s);
    }
    uint32_t count = 0;
    // Left without values because a file that cannot be opened returns before the outputs are
    // written. They must not be read or freed afterwards.
    int16_t *a, *b;
    char* s;
    // Drops the lines of the cases above, so that the first captured line belongs to this call.
    syslogcap::clear();
    EXPECT_EQ(read_files((root_ + "/missing").c_str(), &count, &a, &b, &s), 0);
    EXPECT_EQ(syslogcap::texts().at(0),
              "E Hanzipinyin_C:MemoryFileOpenFailed:MemoryFilePath=" + root_ + "/missing:");
}

TEST_F(PinyinTest, ReadBytesNeedsEveryByte) {
    std::ofstream(path(), std::ios::binary) << "0123456789";
    FILE* f = fopen(path().c_str(), "rb");
    char buf[8] = {};
    // Four bytes from offset 3 are "3456". From offset 5 only five bytes remain, so asking for
    // eight below must fail, although some bytes could be read.
    EXPECT_EQ(read_bytes(fileno(f), buf, 4, 3), 1);
    EXPECT_EQ(std::string(buf, 4), "3456");
    syslogcap::clear();
    EXPECT_EQ(read_bytes(fileno(f), buf, 8, 5), 0);
    EXPECT_EQ(syslogcap::texts().at(0), "E Hanzipinyin_C:MemoryFileReadFailed:ReadSize=8:");
    fclose(f);
}

// ICU's Han-Latin transliterator without tone marks reads these characters as our table does.
TEST_F(PinyinTest, AgreesWithIcuOnCommonCharacters) {
    const std::string text = "中国北京你好我们上海大学人民天地日月山水火木金土书读写东西南北";
    UErrorCode status = U_ZERO_ERROR;
    // The rule takes the tone marks off ICU's output, since the syllables compared with it carry
    // none.
    std::unique_ptr<icu::Transliterator> icu(icu::Transliterator::createInstance(
        "Han-Latin; NFD; [\\u0300\\u0301\\u0304\\u030C] Remove; NFC", UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    icu::UnicodeString expected = icu::UnicodeString::fromUTF8(text);
    icu->transliterate(expected);
    std::string want;
    expected.toUTF8String(want);
    // Uses the root of the full dictionary in place of the test's own empty one.
    auto got = inChild({text}, HANZIPINYIN_ROOT);
    ASSERT_FALSE(got.empty());
    // Compares the whole line, so the blanks between syllables have to agree as well as the
    // readings.
    EXPECT_EQ(got[0], want);
}

}  // namespace
