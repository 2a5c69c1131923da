// The resegmenter: word-list file round trip and hash values, resegmenting Han runs and joining
// dependent words and digits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "resegmenter.h"

namespace {

std::string tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("wordmerge-" + std::to_string(getpid()) + "-" + name);
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t u32(const std::string& bytes, size_t at) {
    uint32_t v;
    memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Builds and maps a word list of the given words.
void useWords(const std::vector<std::string>& words) {
    MemMapDictionary building(7, 2.0);
    for (const std::string& w : words)
        building.add(MemMapDictionary::makeWord(w.data(), static_cast<int>(w.size())));
    std::string path = tempPath("words.mem");
    ASSERT_EQ(building.writeMmapFile(path.c_str()), 1);
    ASSERT_EQ(Resegmenter::WordList.loadMmapFile(path.c_str()), 1);
    std::filesystem::remove(path);
}

class Resegment : public ::testing::Test {
  protected:
    void SetUp() override {
        useWords({"日本", "語", "東京都", "東京", "京都", "大学"});
        Resegmenter::DependentWordList = {"は", "が", "です", "ます"};
    }
    std::vector<std::string> run(const std::vector<std::string>& tokens) {
        std::vector<std::string> out;
        Resegmenter().resegment(tokens, out);
        return out;
    }
};

}  // namespace

TEST(WordList, HashValuesAreOneAtATime) {
    EXPECT_EQ(hash("a", 1), 0xca2e9442u);
    EXPECT_EQ(hash("The quick brown fox jumps over the lazy dog", 43), 0x519e91f5u);
    EXPECT_EQ(hash("日本", 6), 0x825e9546u);
    EXPECT_EQ(hash("", 0), 0u);
}

TEST(WordList, AWrittenFileHasTheDocumentedLayoutAndMapsBack) {
    // Two words of bin 1 in a table of 3 bins.
    std::vector<std::string> words;
    for (int i = 0; words.size() < 2; ++i) {
        std::string w = "w" + std::to_string(i);
        if (hash(w.data(), static_cast<int>(w.size())) % 3 == 1) words.push_back(w);
    }
    MemMapDictionary table(3, 10.0);
    for (const std::string& w : words)
        table.add(MemMapDictionary::makeWord(w.data(), static_cast<int>(w.size())));
    std::string path = tempPath("layout.mem");
    ASSERT_EQ(table.writeMmapFile(path.c_str()), 1);
    std::string bytes = readBytes(path);
    uint32_t entries = static_cast<uint32_t>(2 * 5 + words[0].size() + words[1].size());
    EXPECT_EQ(u32(bytes, 0), 3u);
    EXPECT_EQ(u32(bytes, 4), 8 + entries);
    EXPECT_EQ(u32(bytes, 8 + entries), 0u);
    EXPECT_EQ(u32(bytes, 8 + entries + 4), 8u);
    EXPECT_EQ(u32(bytes, 8 + entries + 8), 0u);
    EXPECT_EQ(bytes.size(), 8 + entries + 12);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    MemMapDictionary mapped;
    ASSERT_EQ(mapped.loadMmapFile(path.c_str()), 1);
    for (const std::string& w : words)
        EXPECT_TRUE(mapped.isWordInDictionary(w.data(), static_cast<int>(w.size())));
    EXPECT_FALSE(mapped.isWordInDictionary("w", 1));
    std::filesystem::remove(path);
}

TEST(WordList, WordsLongerThan255BytesAreRefused) {
    std::string w255(255, 'x'), w256(256, 'x');
    MemMapDictionary::Word* ok = MemMapDictionary::makeWord(w255.data(), 255);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok[0], 255);
    MemMapDictionary::freeWord(ok);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MemMapDictionary::makeWord(w256.data(), 256), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("exceeds the limit: 255"),
              std::string::npos);
}

TEST(WordList, TextListsGrowTheTableAndReplaceDuplicates) {
    std::string path = tempPath("list.txt");
    writeText(path, "alpha\nbeta\nalpha\ngamma\ndelta\n");
    MemMapDictionary table(1, 1.0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(table.loadTextFile(path.c_str()));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(table.entriesCount(), 4u);
    EXPECT_GT(table.binsCount(), 1u);
    EXPECT_NE(printed.find("Rehash: entriesCount:"), std::string::npos);
    EXPECT_FALSE(table.loadTextFile(tempPath("missing").c_str()));
    std::filesystem::remove(path);
}

TEST(WordList, DamagedFilesAreRefusedOrReadSafely) {
    struct Case {
        std::string bytes;
        int loads;
    } cases[] = {
        {std::string("\x00\x00\x00\x00\x08\x00\x00\x00", 8), 0},  // no bins
        {std::string("\x01\x00\x00\x00\xff\x00\x00\x00", 8), 0},  // table past the end
        {std::string("\x02\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00", 12),
         0},  // table cut short
        {std::string("\x01\x00\x00\x00\x08\x00\x00\x00\x09\x00\x00\x00", 12),
         1},  // entry inside the table
        {std::string("\x01\x00\x00\x00\x0d\x00\x00\x00\x08\x00\x00\x00\xff"
                     "\x08\x00\x00\x00",
                     17),
         1},  // an entry that names itself as next and a length past the end
        {"abc", 0},
    };
    for (const Case& c : cases) {
        std::string path = tempPath("damaged.mem");
        writeText(path, c.bytes);
        MemMapDictionary mapped;
        EXPECT_EQ(mapped.loadMmapFile(path.c_str()), c.loads);
        for (int n = 0; n < 4; ++n) EXPECT_FALSE(mapped.isWordInDictionary("abcd", n));
        std::filesystem::remove(path);
    }
}

TEST_F(Resegment, HanRunsAreCutAgainOnlyWhenThatExplainsThemWithFewerPieces) {
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"abc", "def"}, {"abc", "def"}},                  // no Han run
        {{"日", "本"}, {"日本"}},                          // two unlisted, one listed word
        {{"日本", "語"}, {"日本", "語"}},                  // both listed
        {{"東", "京都", "大学"}, {"東", "京都", "大学"}},  // 東京都|大学: 2 above 1 unlisted
        {{"x", "日", "本", "y"}, {"x", "日本", "y"}},
        {{"1", "2", "3"}, {"123"}},                            // digits join
        {{"a", "1", "b"}, {"a", "1", "b"}},                    // a lone digit stays
        {{"猫", "は", "です", "ね"}, {"猫", "はです", "ね"}},  // neighbouring dependent words
        {{"𠀋", "日"}, {"𠀋", "日"}},                          // a character beyond the BMP
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.in), c.out);
    std::vector<std::string> untouched = {"kept"};
    Resegmenter().resegment({}, untouched);
    EXPECT_EQ(untouched, std::vector<std::string>{"kept"});
}

TEST_F(Resegment, TokenTestsAndIndexErrors) {
    Resegmenter r;
    icu::UnicodeString text;
    r.stringToUnicodeString("漢字", text);
    EXPECT_TRUE(r.isTokenResegmentable(text));
    r.stringToUnicodeString("漢a", text);
    EXPECT_FALSE(r.isTokenResegmentable(text));
    EXPECT_FALSE(r.isTokenResegmentable(icu::UnicodeString()));
    r.stringToUnicodeString("١٢3", text);
    EXPECT_TRUE(r.isTokenDigit(text));
    EXPECT_TRUE(r.isTokenDigit(icu::UnicodeString()));
    std::vector<std::string> tokens = {"a", "b", "c"};
    EXPECT_THROW(r.mergeTokens(2, 1, tokens), std::out_of_range);
    r.mergeTokens(1, 1, tokens);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "", "b", "c"}));
    std::vector<std::string> out;
    EXPECT_THROW(r.prvResegment(text, tokens, 2, 1, 0, out), std::out_of_range);
}

TEST(DependentWords, LinesAreReadWithinTheFile) {
    std::string path = tempPath("joshi.txt");
    std::string longLine(100, 'q');
    writeText(path, "wa\nga\r\n" + longLine + "\nwa\nlast");
    std::unordered_set<std::string> set;
    EXPECT_EQ(Resegmenter::readAndLoadDictionary(path.c_str(), set), 1);
    EXPECT_EQ(set.size(), 4u);  // the second "wa" is the same word
    EXPECT_TRUE(set.count("ga\r"));
    EXPECT_TRUE(set.count("last"));
    EXPECT_TRUE(set.count(longLine.substr(0, 79)));
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "w" + std::to_string(i) + "\n";
    writeText(path, big);
    EXPECT_EQ(Resegmenter::readAndLoadDictionary(path.c_str(), set), 1);
    EXPECT_TRUE(set.count("w19999"));
    EXPECT_EQ(Resegmenter::readAndLoadDictionary(tempPath("none").c_str(), set), 0);
    std::filesystem::remove(path);
}
