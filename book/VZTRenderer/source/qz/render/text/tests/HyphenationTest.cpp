// Hyphenation: words of several languages against libhyphen called directly on Debian's
// dictionaries, the word preparation rules, the book's own dictionary, the dictionary cache,
// and the compiled pack read back from packs made by the test compiler, whole and corrupt.
#include <gtest/gtest.h>
#include <hyphen.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/HyphenationPack.h"
#include "qz/tables/Language.h"
#include "qz/render/text/tests/HyphenationPackCompiler.h"
#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"

// libhyphen's loader leaks a little while it reads the pattern lines of some of Debian's
// dictionaries (fr, de, ru): short strings copied in hnj_hyphen_load_line that hnj_hyphen_free
// does not reach, as many for a dictionary the library loads and frees on its own as for one of
// ours. The entry names the library, not that function: libhyphen is built without frame
// pointers, so the stacks recorded at malloc end at its allocator hnj_malloc, the frame above
// which every block of the library is made. That the dictionaries we load are all freed is
// checked by LoadedDictionariesGoWithTheSystemAndTheirLastHandle.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks for the pattern as a part of the module name, so a library file with a
    // version after ".so" matches as well.
    return "leak:libhyphen.so";
}

namespace qz {
namespace {

namespace fs = std::filesystem;

// The language tests need Debian's hyphenation dictionaries installed here, since they link to
// these files and convert them rather than carry copies.
const char* const kDebianFolder = "/usr/share/hyphen";

// Ties a language tag to the resource name its lookup must give and to the Debian file that stands
// in for that resource. The words are spelled as in a book, capitals included, and are lowered
// only for the direct calls to libhyphen.
struct LanguageCase {
    const char* tag;
    const char* resource;
    const char* debianFile;
    std::vector<std::u32string> words;
};

const std::vector<LanguageCase>& languageCases() {
    // Built on the first call and kept, so the text and the pack tests run over the same words.
    static const std::vector<LanguageCase> cases = {
        {"en-US",
         "hyph_en",
         "hyph_en_US.dic",
         {U"hyphenation", U"Encyclopedia", U"computer", U"typography", U"paragraph",
          U"responsibility", U"extraordinary", U"cat", U"international"}},
        {"de",
         "hyph_de",
         "hyph_de_DE.dic",
         {U"Silbentrennung", U"Donaudampfschifffahrt", U"Straßenbahn", U"Übersetzung",
          U"Grundstücksverkehrsgenehmigung", U"Haus", U"Wörterbuch"}},
        {"fr",
         "hyph_fr",
         "hyph_fr.dic",
         {U"anticonstitutionnellement", U"bibliothèque", U"développement", U"épouvantable", U"chat",
          U"extraordinaire"}},
        {"it",
         "hyph_it",
         "hyph_it_IT.dic",
         {U"sillabazione", U"precipitevolissimevolmente", U"biblioteca", U"città", U"gatto"}},
        {"es",
         "hyph_es",
         "hyph_es_ES.dic",
         {U"separación", U"electroencefalografista", U"biblioteca", U"corazón", U"murciélago"}},
        {"nl",
         "hyph_nl",
         "hyph_nl_NL.dic",
         {U"woordafbreking", U"ziekenhuisopname", U"bibliotheek", U"fietsenstalling"}},
        {"pt",
         "hyph_pt",
         "hyph_pt_PT.dic",
         {U"hifenização", U"biblioteca", U"inconstitucionalidade", U"coração"}},
        {"ru",
         "hyph_ru",
         "hyph_ru_RU.dic",
         {U"переносслов", U"библиотека", U"достопримечательность", U"Москва", U"электричество"}},
        {"hi",
         "hyph_deva",
         "hyph_hi_IN.dic",
         {U"पुस्तकालय", U"विश्वविद्यालय", U"हिन्दुस्तान", U"प्रधानमंत्री"}},
        {"gu", "hyph_gujr", "hyph_gu_IN.dic", {U"ગુજરાતી", U"પુસ્તકાલય", U"વિદ્યાર્થી"}},
        {"ml", "hyph_mlym", "hyph_ml_IN.dic", {U"മലയാളം", U"പുസ്തകശാല", U"വിദ്യാർത്ഥി"}},
        {"ta", "hyph_taml", "hyph_ta_IN.dic", {U"தமிழ்நாடு", U"புத்தகம்", U"பல்கலைக்கழகம்"}},
    };
    return cases;
}

std::string hyphenationUtf8(const std::u32string& s) {
    std::string out;
    // ICU's UChar32 and char32_t are both 32 bits wide, so the characters can be read in place;
    // the length counts code points, not bytes.
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(s.data()),
                                  static_cast<int32_t>(s.size()))
        .toUTF8String(out);
    return out;
}

std::string lowerUtf8(const std::u32string& s) {
    std::string out;
    // The root locale keeps the result independent of the machine's settings. Marks found on the
    // lowered word are shown on the original one, so the test words must keep their number of
    // characters when lowered.
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(s.data()),
                                  static_cast<int32_t>(s.size()))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string readFile(const fs::path& p) {
    // A file that cannot be opened reads as an empty string, without an error.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Debian dictionary as a UTF-8 file, converted by the iconv program when it is not.
fs::path utf8Copy(const fs::path& folder, const char* debianFile) {
    const fs::path source = fs::path(kDebianFolder) / debianFile;
    const std::string text = readFile(source);
    // The first line of a libhyphen dictionary names its character set. Stopping at either line
    // end character keeps a carriage return out of the name, which is compared below and passed to
    // iconv.
    const std::string charset = text.substr(0, text.find_first_of("\r\n"));
    const fs::path out = folder / (std::string("utf8_") + debianFile);
    if (charset == "UTF-8") {
        // Overwriting is needed because the pack test asks for the English copy twice in the same
        // folder, and copy_file would otherwise throw the second time.
        fs::copy_file(source, out, fs::copy_options::overwrite_existing);
        return out;
    }
    const fs::path body = folder / "body.tmp";
    // The character set line is left out because a new one is written after the conversion. The
    // temporary stream closes at the end of this statement, so iconv finds the complete file on
    // disk.
    std::ofstream(body, std::ios::binary) << text.substr(text.find('\n') + 1);
    const std::string command = "iconv -f " + charset + " -t UTF-8 " + body.string() + " > " +
                                (folder / "body.utf8").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    // The new first line has to say UTF-8, as libhyphen goes by it and not by the bytes that
    // follow.
    std::ofstream(out, std::ios::binary) << "UTF-8\n" << readFile(folder / "body.utf8");
    return out;
}

UnicodeEntryArray hyphenationEntriesOf(const std::u32string& word) {
    static BreakIteratorSet set(*Language::getDefault());
    UnicodeEntryArray entries;
    for (char32_t c : word) {
        UnicodeEntry e;
        e.codePoint = c;
        entries.push_back(e);
    }
    // The minimums and the trimming of edges work on grapheme clusters, so the entries need their
    // cluster marks before they go to the code under test.
    markGraphemeClusters(*set.getCharacterIterator(), entries);
    return entries;
}

// Characters in the first (or last) n grapheme clusters, found by ICU on the word itself.
int clusterChars(const std::u32string& word, uint32_t n, bool fromEnd) {
    // Turns a minimum in clusters into one in characters, which is what libhyphen counts in a
    // UTF-8 dictionary. The two differ in the Indic words, where a vowel sign belongs to the
    // cluster of its consonant.
    icu::UnicodeString u = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(word.data()), static_cast<int32_t>(word.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The iterator works on this string without owning it, so u has to live, unchanged, as long as
    // the loop below.
    it->setText(u);
    std::vector<int32_t> bounds;
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
        // ICU gives boundaries as UTF-16 offsets; countChar32 turns them into code point counts,
        // the unit of the words here.
        bounds.push_back(u.countChar32(0, b));
    }
    // The boundaries include both 0 and the end of the word, one more than there are clusters.
    const uint32_t clusters = static_cast<uint32_t>(bounds.size()) - 1;
    if (n >= clusters) return static_cast<int>(word.size());
    // For "abcde" + acute + "f" the boundaries are 0 1 2 3 4 6 7, six clusters. The last two start
    // at boundary 4, so the answer from the end is 7 - 4 = 3 characters.
    return fromEnd ? static_cast<int>(word.size()) - bounds[clusters - n] : bounds[n];
}

// The word with '-' after each character the marks allow a break after.
std::string shown(const std::u32string& word, const std::vector<char>& marks) {
    std::u32string out;
    for (size_t i = 0; i < word.size(); ++i) {
        out += word[i];
        // An odd value allows a break. The digits '0' to '9' have the parity of their values in
        // ASCII, so the lowest bit can be tested on the character itself. The marks may be shorter
        // than the word; characters beyond them get no break.
        if (i < marks.size() && (marks[i] & 1) != 0) out += U'-';
    }
    return hyphenationUtf8(out);
}

std::vector<char> libraryMarks(HyphenDict* dict, const std::string& word, int left, int right) {
    // libhyphen asks its caller for the word's size plus 5 bytes here, and for at least twice the
    // word in the buffer of the hyphenated word.
    std::vector<char> hyphens(word.size() + 5, '\0');
    std::vector<char> hyphword(word.size() * 2 + 2 * MAX_CHARS, '\0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    // The last two arguments are the minimums inside compounds; zero leaves the dictionary's own
    // in force, because libhyphen takes the larger of the two. The same holds for left and right:
    // they can raise a dictionary's minimums but not lower them.
    hnj_hyphen_hyphenate3(dict, word.c_str(), static_cast<int>(word.size()), hyphens.data(),
                          hyphword.data(), &rep, &pos, &cut, left, right, 0, 0);
    // rep, pos and cut are allocated only when a pattern replaces letters at the break. rep then
    // has an entry per byte of the word, null where nothing is replaced, and free accepts null.
    if (rep != nullptr) {
        for (size_t k = 0; k < word.size(); ++k) std::free(rep[k]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    // In a UTF-8 dictionary libhyphen reduces the marks to one per character and ends them with a
    // NUL, so a word with multi-byte letters fills less than its byte length. Cutting at the NUL
    // gives marks that are indexed like the characters.
    return {hyphens.begin(),
            hyphens.begin() + static_cast<long>(strnlen(hyphens.data(), hyphens.size()))};
}

// Gives each test a folder of its own and a fresh HyphenationSystem that opens its resources
// there. Tests put files into the folder with linkDebian or write, get a handle from system_, and
// compare the string that hyphenated returns.
class HyphenationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() /
                  ("qz-hyphen-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // The system is one instance for the process, so it is dropped first: counts and costs are
        // checked from zero, and dictionaries of an earlier test must not answer.
        HyphenationSystem::destroy();
        HyphenationSystem::create();
        system_ = HyphenationSystem::instance();
        system_->setResourceOpener(hyphenationResourceFolder(folder_.string()));
    }
    void TearDown() override {
        // A test may already have destroyed the system itself; a second call has to do no harm.
        HyphenationSystem::destroy();
        fs::remove_all(folder_);
    }
    void linkDebian(const LanguageCase& c) {
        // The resource opener finds a text dictionary as name.dic and a pack as name.bin. A link
        // that exists already makes create_symlink throw, so a resource can be linked once per
        // test.
        fs::create_symlink(fs::path(kDebianFolder) / c.debianFile,
                           folder_ / (std::string(c.resource) + ".dic"));
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // A descriptor of a test dictionary in the folder.
    static HyphenationDictionaryInfo testInfo(const char* name, uint32_t left, uint32_t right) {
        HyphenationDictionaryInfo info;
        info.dictionaryName = name;
        info.leftMin = left;
        info.rightMin = right;
        return info;
    }
    // Runs a whole word through hyphenateWord and shows the part it chose. "none" stands for no
    // mask at all, which is also the answer for a word without a break, so the callers compare
    // against the same text.
    std::string hyphenated(Hyphenator* h, const std::u32string& word,
                           const HyphenationDictionaryInfo& info, int32_t* firstOut = nullptr,
                           bool automatic = true) {
        const UnicodeEntryArray entries = hyphenationEntriesOf(word);
        int32_t first = 0;
        // first goes in as 0 and comes back moved to the start of the part that was hyphenated,
        // for instance 2 for "l'abcdefghij".
        std::unique_ptr<HyphenationMask> mask =
            hyphenateWord(h, entries, first, static_cast<int32_t>(entries.size()), automatic, info);
        if (firstOut != nullptr) *firstOut = first;
        if (!mask) return "none";
        // The mask counts from first, not from the start of the entries, so the word is cut to the
        // same range before the marks are laid over it.
        return shown(word.substr(first, mask->count()), mask->marks);
    }

    fs::path folder_;
    HyphenationSystem* system_ = nullptr;
};

// Every letter may break on both sides.
const char* const kAllBreaks =
    "UTF-8\n1a1\n1b1\n1c1\n1d1\n1e1\n1f1\n1g1\n1h1\n1i1\n1j1\n1k1\n1l1\n1m1\n1n1\n1o1\n1p1\n"
    "1q1\n1r1\n1s1\n1t1\n1u1\n1v1\n1w1\n1x1\n1y1\n1z1\n";

TEST_F(HyphenationTest, WordsMatchLibhyphenOnDebianDictionaries) {
    for (const LanguageCase& c : languageCases()) {
        SCOPED_TRACE(c.tag);
        linkDebian(c);
        // The lookup supplies the minimums as well as the name; both sides of the comparison use
        // them, so a change in the built-in table does not need new expected words.
        const HyphenationDictionaryInfo info =
            system_->lookupDictionary(Language::getCode(c.tag), c.tag);
        ASSERT_STREQ(info.dictionaryName, c.resource);
        std::unique_ptr<Hyphenator> h = system_->getHyphenator(info);
        ASSERT_TRUE(h && h->getPatterns());
        // The system reads Debian's file in its own character set through the link, the reference
        // its UTF-8 copy. Equal results therefore also cover the conversion of words for
        // dictionaries that are not UTF-8.
        HyphenDict* reference = hnj_hyphen_load(utf8Copy(folder_, c.debianFile).c_str());
        ASSERT_NE(reference, nullptr);
        int broken = 0;
        for (const std::u32string& word : c.words) {
            const std::string lower = lowerUtf8(word);
            // The word is lowered because the hyphenator lowers it too, and the minimums are
            // turned from clusters into characters for the direct call.
            const std::vector<char> marks =
                libraryMarks(reference, lower, clusterChars(word, info.leftMin, false),
                             clusterChars(word, info.rightMin, true));
            const bool any = std::any_of(marks.begin(), marks.end(), [](char m) { return m & 1; });
            // Marks without an odd value must become "none", since the hyphenator returns no mask
            // when nothing can break.
            const std::string expected = any ? shown(word, marks) : "none";
            EXPECT_EQ(hyphenated(h.get(), word, info), expected);
            broken += any ? 1 : 0;
        }
        EXPECT_GE(broken, 1);  // the comparison is not empty
        hnj_hyphen_free(reference);
    }
}

TEST_F(HyphenationTest, DescriptorsOfLanguages) {
    const uint8_t en = Language::getCode("en");
    // The region does not matter for English, and a null tag is answered from the language code
    // alone.
    EXPECT_STREQ(system_->lookupDictionary(en, "en-US").dictionaryName, "hyph_en");
    EXPECT_STREQ(system_->lookupDictionary(en, "en-GB").dictionaryName, "hyph_en");
    EXPECT_STREQ(system_->lookupDictionary(en, nullptr).dictionaryName, "hyph_en");
    const HyphenationDictionaryInfo en2 = system_->lookupDictionary(en, "en");
    EXPECT_EQ(en2.leftMin, 2u);
    EXPECT_EQ(en2.rightMin, 3u);
    const HyphenationDictionaryInfo hi = system_->lookupDictionary(Language::getCode("hi"), "hi");
    EXPECT_EQ(hi.restricting, 1);
    // Marathi shares the Devanagari dictionary with Hindi although the two have different codes,
    // as the loop below checks.
    EXPECT_STREQ(system_->lookupDictionary(Language::getCode("mr"), "mr").dictionaryName,
                 "hyph_deva");
    const HyphenationDictionaryInfo ta = system_->lookupDictionary(Language::getCode("ta"), "ta");
    EXPECT_EQ(ta.flag, 0);
    EXPECT_EQ(ta.rightMin, 2u);
    // A language without patterns gets a descriptor with a null name, not an error.
    EXPECT_EQ(system_->lookupDictionary(Language::getCode("ja"), "ja").dictionaryName, nullptr);
    // Every built-in language has its own code.
    std::map<uint8_t, std::string> codes;
    for (const char* tag :
         {"nl", "en", "fr", "de", "gu", "hi", "it", "ml", "mr", "pt", "ru", "es", "ta"}) {
        // emplace reports false when the code is already taken, so a code shared by two tags fails
        // here and names the second tag.
        EXPECT_TRUE(codes.emplace(Language::getCode(tag), tag).second) << tag;
        EXPECT_NE(builtInHyphenationDictionary(Language::getCode(tag), nullptr).dictionaryName,
                  nullptr)
            << tag;
    }
}

// A tag is parsed once and its descriptor remembered by language code and tag: the same tag
// under another code, and any tag after many others, answers as on its first lookup.
TEST_F(HyphenationTest, RememberedTagsAnswerByCodeAndTag) {
    const uint8_t en = Language::getCode("en");
    const uint8_t fr = Language::getCode("fr");
    const uint8_t ja = Language::getCode("ja");
    struct Case {
        uint8_t code;
        std::string tag;
        const char* expected;
    };
    // The code decides over the tag: "en-US" under the French code gives the French dictionary and
    // under the Japanese code none. A tag that cannot be parsed still gets the answer of its code.
    std::vector<Case> cases = {{en, "en-US", "hyph_en"}, {fr, "en-US", "hyph_fr"},
                               {ja, "en-US", nullptr},   {en, "fr", "hyph_en"},
                               {fr, "fr", "hyph_fr"},    {en, "not a tag!", "hyph_en"}};
    // More tags than are remembered at once.
    for (int i = 0; i < 150; ++i) {
        cases.push_back(
            {i % 2 == 0 ? en : fr, "x-" + std::to_string(i), i % 2 == 0 ? "hyph_en" : "hyph_fr"});
    }
    // The second round asks again after more than 150 tags have gone through, so answers that were
    // dropped and found anew must equal the remembered ones.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const HyphenationDictionaryInfo info = system_->lookupDictionary(c.code, c.tag.c_str());
            if (c.expected == nullptr) {
                EXPECT_EQ(info.dictionaryName, nullptr) << c.tag;
            } else {
                EXPECT_STREQ(info.dictionaryName, c.expected) << c.tag << " round " << round;
            }
        }
    }
}

TEST_F(HyphenationTest, SoftHyphensAndWordPreparation) {
    write("test_all.dic", kAllBreaks);
    // Minimums of 1 keep the edges out of the way: what does not break in the cases below is due
    // to the preparation of the word.
    const HyphenationDictionaryInfo info = testInfo("test_all", 1, 1);
    std::unique_ptr<Hyphenator> h = system_->getHyphenator(info);
    ASSERT_TRUE(h && h->getPatterns());
    struct Case {
        const char* what;
        std::u32string word;
        std::string expected;
        int32_t first;
    };
    // The longer part around an apostrophe or space is the one hyphenated, and first is its index
    // in the whole word. "abcd'efgh" has two parts of 4, so the later one wins and starts at 5; in
    // "a'--bcd" the two dashes are passed over as well, which gives 4.
    const std::vector<Case> cases = {
        {"every letter", U"abcd", "a-b-c-d", 0},
        {"upper case is lowered", U"ABcd", "A-B-c-d", 0},
        {"soft hyphens alone decide", U"ab\u00ADcd", "ab\u00AD-cd", 0},
        {"after the apostrophe, longer", U"l'abcdefghij", "a-b-c-d-e-f-g-h-i-j", 2},
        {"before the apostrophe, longer", U"abc'd", "a-b-c", 0},
        {"equal parts take the part after", U"abcd'efgh", "e-f-g-h", 5},
        {"a space splits like an apostrophe", U"ab cdefg", "c-d-e-f-g", 3},
        {"leading non-letters after the apostrophe", U"a'--bcd", "b-c-d", 4},
        {"curly apostrophe", U"ab\u2019cdefg", "c-d-e-f-g", 3},
        {"hyphen-like characters become hyphens", U"ab\u2010cd", "ab-\u2010-cd", 0},
        {"libhyphen keeps hyphens unbroken", U"ab-cd", "ab---cd", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t first = -1;
        EXPECT_EQ(hyphenated(h.get(), c.word, info, &first), c.expected);
        EXPECT_EQ(first, c.first);
    }
    // Without automatic hyphenation only soft hyphens break.
    EXPECT_EQ(hyphenated(h.get(), U"abcd", info, nullptr, false), "none");
    EXPECT_EQ(hyphenated(h.get(), U"ab\u00ADcd", info, nullptr, false), "ab\u00AD-cd");
    // A language without a dictionary still breaks at soft hyphens.
    const HyphenationDictionaryInfo none = system_->lookupDictionary(Language::getCode("ja"), "ja");
    // The system still returns a handle for a descriptor without a name; it has no patterns, and
    // the soft hyphens are handled without them.
    std::unique_ptr<Hyphenator> plain = system_->getHyphenator(none);
    EXPECT_EQ(hyphenated(plain.get(), U"abcd", none), "none");
    EXPECT_EQ(hyphenated(plain.get(), U"ab\u00ADcd", none), "ab\u00AD-cd");
    // Words of 200 bytes or more are left alone.
    EXPECT_EQ(hyphenated(h.get(), std::u32string(199, U'a'), info).size(), 199u * 2 - 1);
    // The 199 letters above give 199 + 198 hyphens = 397 characters; one letter more reaches the
    // limit.
    EXPECT_EQ(hyphenated(h.get(), std::u32string(200, U'a'), info), "none");
    // The limit is in UTF-8 bytes and not in characters: 100 letters of two bytes are 200 bytes.
    EXPECT_EQ(hyphenated(h.get(), std::u32string(100, U'\u00E9'), info), "none");
}

TEST_F(HyphenationTest, MinimumsCountGraphemeClusters) {
    write("test_all.dic", kAllBreaks);
    const HyphenationDictionaryInfo info = testInfo("test_all", 2, 2);
    std::unique_ptr<Hyphenator> h = system_->getHyphenator(info);
    // Two clusters stay on each side, so the first break comes after the b and the last before the
    // e.
    EXPECT_EQ(hyphenated(h.get(), U"abcdef", info), "ab-c-d-ef");
    // e + combining acute is one cluster: two clusters end after the 'b'.
    EXPECT_EQ(hyphenated(h.get(), U"e\u0301bcdef", info), "e\u0301b-c-d-ef");
    // At the end the e with its accent and the f are two clusters but three characters; counting
    // characters would wrongly allow a break between d and e to move.
    EXPECT_EQ(hyphenated(h.get(), U"abcde\u0301f", info), "ab-c-d-e\u0301f");
}

TEST_F(HyphenationTest, TrimmingWordEdges) {
    struct Case {
        std::u32string text;
        int32_t first, last;
        int count;
    };
    // Each case gives the first and last index left and the count returned. Digits at the edges
    // are counted, quotes, brackets and stops are not, and of the two signs after "abc$%" one is.
    // A combining mark goes with the character it sits on, so "(" and its accent are trimmed
    // together. With nothing left first passes last, as in 3 and 2 for "...".
    const std::vector<Case> cases = {
        {U"word", 0, 3, 0},  {U"\"word,\"", 1, 4, 0},   {U"12abc", 2, 4, 2},
        {U"abc$%", 0, 2, 1}, {U"(\u0301abc)", 2, 4, 0}, {U"abc.\u0301", 0, 2, 0},
        {U"...", 3, 2, 0},   {U"a1", 0, 0, 1},          {U"1a", 1, 1, 1},
    };
    for (const Case& c : cases) {
        const UnicodeEntryArray entries = hyphenationEntriesOf(c.text);
        // last is inclusive and both indexes are moved in place, so they start at the full word
        // each time.
        int32_t first = 0, last = static_cast<int32_t>(entries.size()) - 1;
        EXPECT_EQ(trimWordEdges(entries, first, last), c.count) << hyphenationUtf8(c.text);
        EXPECT_EQ(first, c.first) << hyphenationUtf8(c.text);
        EXPECT_EQ(last, c.last) << hyphenationUtf8(c.text);
    }
}

TEST_F(HyphenationTest, BookDictionary) {
    // The dots tie the pattern to the whole word, so it does not act inside longer words. The odd
    // 3 allows the break the book asks for, and the even 2 forbids breaks before it.
    EXPECT_EQ(bookPattern(U"ab-cd").value_or("refused"), ".2a2b3cd.");
    EXPECT_EQ(bookPattern(U"abc").value_or("refused"), ".2a2b2c.");
    EXPECT_EQ(bookPattern(U"a-b-c").value_or("refused"), ".2a3b3c.");
    // Digits are levels in a pattern, and a line end would start another line of the dictionary,
    // so a value with either cannot be written as one word.
    EXPECT_EQ(bookPattern(U"ab1").value_or("refused"), "refused");
    EXPECT_EQ(bookPattern(U"a b").value_or("refused"), "refused");
    EXPECT_EQ(bookPattern(U"a\nb").value_or("refused"), "refused");

    std::shared_ptr<qzds::IStringTable> table = qzds::IStringTable::create();
    std::vector<qzsdk::PropertyValue> values;
    // The last two values try to pass pattern syntax into the dictionary: a NEXTLEVEL line with a
    // pattern for x, and a pattern for xy. The word "wxyz" below contains both and must still be
    // answered by the ordinary patterns.
    for (const char* v : {"ab-cd", "abc", "NEXTLEVEL\n1x1", "x1y"}) {
        values.push_back(qzsdk::PropertyValue::fromString(table.get(), v, -1));
    }
    HyphenDictPtr book = makeBookDictionary(values, table.get());
    ASSERT_TRUE(book);
    // Without values there is no book dictionary, and neither is there without the table that
    // holds their strings.
    EXPECT_FALSE(makeBookDictionary({}, table.get()));
    EXPECT_FALSE(makeBookDictionary(values, nullptr));

    write("test_all.dic", kAllBreaks);
    const HyphenationDictionaryInfo info = testInfo("test_all", 1, 1);
    std::unique_ptr<Hyphenator> h = system_->getHyphenator(info, book);
    EXPECT_EQ(hyphenated(h.get(), U"abcd", info), "ab-cd");    // the book's break only
    EXPECT_EQ(hyphenated(h.get(), U"abc", info), "none");      // the book forbids every break
    EXPECT_EQ(hyphenated(h.get(), U"wxyz", info), "w-x-y-z");  // not in the book: patterns
}

TEST_F(HyphenationTest, BookDictionaryLongValues) {
    // A pattern too long for the loader's line is left out; one beyond the book limit ends the
    // list, so the values after it are not read.
    std::shared_ptr<qzds::IStringTable> table = qzds::IStringTable::create();
    std::vector<qzsdk::PropertyValue> values;
    // The dots, a level before each of the 50 letters and "3m" make 1 + 100 + 2 + 1 = 104 bytes,
    // although the value itself has only 52 characters.
    const std::string loaderTooLong = std::string(50, 'k') + "-m";  // a pattern of 104 bytes
    const std::string bookTooLong(kMaxBookPattern + 1, 'n');
    // The two long values stand between good ones, so the words after them show which one is
    // skipped and which one ends the reading.
    for (const std::string& v : {std::string("ab-cd"), loaderTooLong, std::string("ef-gh"),
                                  bookTooLong, std::string("ij-kl")}) {
        values.push_back(qzsdk::PropertyValue::fromString(table.get(), v.c_str(), -1));
    }
    HyphenDictPtr book = makeBookDictionary(values, table.get());
    ASSERT_TRUE(book);

    // With patterns that break everywhere, "i-j-k-l" is the sign of a word the book does not know,
    // while a word of the book shows its single break.
    write("test_all.dic", kAllBreaks);
    const HyphenationDictionaryInfo info = testInfo("test_all", 1, 1);
    std::unique_ptr<Hyphenator> h = system_->getHyphenator(info, book);
    EXPECT_EQ(hyphenated(h.get(), U"abcd", info), "ab-cd");
    EXPECT_EQ(hyphenated(h.get(), U"efgh", info), "ef-gh");    // read past the left-out value
    EXPECT_EQ(hyphenated(h.get(), U"ijkl", info), "i-j-k-l");  // after the end: patterns only
}

TEST_F(HyphenationTest, CacheAndMemoryPressure) {
    for (const char* name : {"test_a", "test_b", "test_c"})
        write(std::string(name) + ".dic", kAllBreaks);
    // The cost follows the number of loaded dictionaries: 0 for none, 1000 for one and 1 for two
    // or three.
    EXPECT_EQ(system_->cost(), 0.0);
    // other starts at 7 so that the later check for zero proves the call wrote it.
    size_t bytes = 0, other = 7;
    EXPECT_FALSE(system_->memoryEstimate(bytes, other));
    std::unique_ptr<Hyphenator> a = system_->getHyphenator(testInfo("test_a", 1, 1));
    EXPECT_EQ(system_->cost(), 1000.0);
    std::unique_ptr<Hyphenator> a2 = system_->getHyphenator(testInfo("test_a", 1, 1));
    EXPECT_EQ(a->getPatterns(), a2->getPatterns());  // loaded once, shared
    // The handle returned here is dropped at once; the dictionary still counts as loaded because
    // the system holds it.
    system_->getHyphenator(testInfo("test_b", 1, 1));
    system_->purge();
    EXPECT_EQ(system_->loadedCount(), 2u);  // two loaded: nothing dropped
    EXPECT_EQ(system_->cost(), 1.0);
    system_->getHyphenator(testInfo("test_c", 1, 1));
    EXPECT_TRUE(system_->memoryEstimate(bytes, other));
    // The estimate is a flat 1000 bytes for each of the three dictionaries, not a measured size.
    EXPECT_EQ(bytes, 3000u);
    EXPECT_EQ(other, 0u);
    // A cache manager sees the system as a proxy it may share and purge.
    std::shared_ptr<Proxy> proxy = system_->shared_from_this();
    EXPECT_EQ(proxy->cost(), 1.0f);
    proxy->purge();
    // From three dictionaries the purge goes down to one, while two were left alone above; the
    // cost is then that of a single dictionary again.
    EXPECT_EQ(system_->loadedCount(), 1u);
    EXPECT_EQ(proxy->cost(), 1000.0f);
    // Handles outlive the purge.
    EXPECT_EQ(hyphenated(a.get(), U"abc", testInfo("test_a", 1, 1)), "a-b-c");
    // Names that would leave the folder open nothing.
    EXPECT_FALSE(hyphenationResourceFolder(folder_.string())("../test_a"));
    // The same name without the path opens, so the refusal above is due to the path and not to a
    // missing file.
    EXPECT_TRUE(hyphenationResourceFolder(folder_.string())("test_a"));
}

TEST_F(HyphenationTest, WordsHyphenatedAgainAnswerFromTheDictionarysWordCache) {
    write("test_a.dic", kAllBreaks);
    // Two handles on one dictionary with different minimums. They share patterns and cache, so the
    // cache has to tell the minimums apart itself.
    std::unique_ptr<Hyphenator> a = system_->getHyphenator(testInfo("test_a", 1, 1));
    std::unique_ptr<Hyphenator> b = system_->getHyphenator(testInfo("test_a", 2, 3));
    ASSERT_TRUE(a && a->getWordCache());
    EXPECT_EQ(a->getWordCache(), b->getWordCache());  // one cache per loaded dictionary
    HyphenationWordCache& cache = *a->getWordCache();
    // The same words with other minimums are other entries; an uncached handle is the reference.
    Hyphenator uncached(a->getInfo(), a->getPatterns(), nullptr);
    struct Case {
        const char32_t* word;
        uint32_t left, right;
    };
    const Case cases[] = {{U"abcdef", 1, 1}, {U"abcdef", 2, 3}, {U"Abcdef", 1, 1},
                          {U"abc", 1, 1},    {U"abc", 2, 2},    {U"hij\u00adklm", 1, 1}};
    // The first pass fills the cache through one handle and the second reads it through the other.
    // The minimums come from the info passed with each call, not from the one the handle was made
    // with.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "pass " << pass << " minimums " << c.left << "," << c.right);
            const HyphenationDictionaryInfo info = testInfo("test_a", c.left, c.right);
            EXPECT_EQ(hyphenated(pass == 0 ? a.get() : b.get(), c.word, info),
                      hyphenated(&uncached, c.word, info));
        }
    }
    EXPECT_EQ(hyphenated(a.get(), U"abcdef", testInfo("test_a", 2, 3)), "ab-c-def");
    // Upper and lower case share one entry; soft hyphens never reach the patterns.
    EXPECT_EQ(cache.size(), 4u);

    // Full, it starts afresh and still answers right.
    for (size_t i = 0; i <= HyphenationWordCache::kMaxWords; ++i) {
        // The loop adds one word more than the cache holds, which forces it to start afresh at
        // least once.
        cache.add("w" + std::to_string(i), 1, 1, {'0', '1'});
    }
    EXPECT_LE(cache.size(), HyphenationWordCache::kMaxWords);
    std::vector<char> marks;
    // An entry from before the overflow is gone; the next call works it out from the patterns and
    // stores it again, which the find after it confirms.
    EXPECT_FALSE(cache.find("abcdef", 1, 1, marks));
    EXPECT_EQ(hyphenated(a.get(), U"abcdef", testInfo("test_a", 1, 1)), "a-b-c-d-e-f");
    ASSERT_TRUE(cache.find("abcdef", 1, 1, marks));
    // Both minimums are part of the key, so a right minimum of 2 does not find the entry made with
    // 1.
    EXPECT_FALSE(cache.find("abcdef", 1, 2, marks));
}

TEST_F(HyphenationTest, ThreadsHyphenatingAtOnceAnswerAsTheDictionaryDoes) {
    write("test_a.dic", kAllBreaks);
    std::unique_ptr<Hyphenator> first = system_->getHyphenator(testInfo("test_a", 1, 1));
    ASSERT_TRUE(first && first->getWordCache());
    // The expected results come from a handle without a cache, so they neither depend on the cache
    // under test nor add to its size.
    Hyphenator uncached(first->getInfo(), first->getPatterns(), nullptr);
    const std::u32string words[] = {U"abcdef", U"Abcdefgh", U"hijklm", U"nopqrs", U"abcdef"};
    std::map<std::u32string, std::string> expected;
    for (const auto& word : words) {
        expected[word] = hyphenated(&uncached, word, testInfo("test_a", 2, 2));
    }
    constexpr int kThreads = 4;
    // Each thread writes only to its own list, and the lists are read after the joins, so the
    // results need no lock.
    std::vector<std::vector<std::string>> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run; the rest is
        // shared by reference and outlives them.
        threads.emplace_back([&, t] {
            std::unique_ptr<Hyphenator> own = system_->getHyphenator(testInfo("test_a", 2, 2));
            for (int pass = 0; pass < 3; ++pass) {
                for (const auto& word : words) {
                    const std::string got = hyphenated(own.get(), word, testInfo("test_a", 2, 2));
                    if (got != expected[word]) wrong[t].push_back(got);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], std::vector<std::string>()) << t;
    // Every thread's words are counted, and none more than once a thread.
    const size_t cached = first->getWordCache()->size();
    EXPECT_GE(cached, 4u);
    // There are four different words once case is ignored, as "abcdef" appears twice. The size may
    // therefore be 4 when threads share entries and up to 4 * 4 = 16 when each keeps its own.
    EXPECT_LE(cached, 4u * kThreads);
}

TEST_F(HyphenationTest, OverlongPatternLinesAreRefused) {
    // libhyphen reads a pattern line in pieces of its buffer: the tail would become a pattern.
    const std::string longLine = std::string(MAX_CHARS - 1, 'z') + "a1b";
    // An ordinary pattern follows the long one to show that reading goes on after a refusal. The
    // last line is kMaxPatternLine - 3 letters and "e1f", exactly the longest length allowed.
    const std::string text =
        "UTF-8\n" + longLine + "\nc1d\n" + std::string(kMaxPatternLine - 3, 'q') + "e1f\n";
    {
        // The file is opened for reading only, so the text behind the const_cast is not written
        // to.
        FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        HyphenDict* raw = hnj_hyphen_load_file(f);
        std::fclose(f);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(shown(U"xabx", libraryMarks(raw, "xabx", 1, 1)), "xa-bx");  // the fault
        hnj_hyphen_free(raw);
    }
    write("test_long.dic", text);
    const HyphenationDictionaryInfo info = testInfo("test_long", 1, 1);
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Hyphenator> h = system_->getHyphenator(info);
    // The refusal has to leave a message, otherwise a dictionary with lost patterns would go
    // unnoticed.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    ASSERT_TRUE(h->getPatterns());
    EXPECT_EQ(hyphenated(h.get(), U"xabx", info), "none");
    EXPECT_EQ(hyphenated(h.get(), U"xcdx", info), "xc-dx");
    // A line of the longest length read whole is kept.
    EXPECT_EQ(hyphenated(h.get(), U"" + std::u32string(kMaxPatternLine - 3, U'q') + U"ef", info)
                      .find("e-f") != std::string::npos,
              true);
}

TEST_F(HyphenationTest, TextFilesEndAtNulAndNeedPatterns) {
    // The explicit length keeps the NUL in the middle and the pattern after it; built from the
    // literal alone, the string would end at the NUL.
    write("test_nul.dic", std::string("UTF-8\na1b\n\0c1d\n", 16));
    write("test_empty.dic", "UTF-8\n");
    const HyphenationDictionaryInfo info = testInfo("test_nul", 1, 1);
    std::unique_ptr<Hyphenator> h = system_->getHyphenator(info);
    EXPECT_EQ(hyphenated(h.get(), U"xabx", info), "xa-bx");
    EXPECT_EQ(hyphenated(h.get(), U"xcdx", info), "none");
    // A dictionary without patterns and a file that is missing look the same to the caller: there
    // is a handle, but its patterns are null.
    EXPECT_FALSE(system_->getHyphenator(testInfo("test_empty", 1, 1))->getPatterns());
    EXPECT_FALSE(system_->getHyphenator(testInfo("test_missing", 1, 1))->getPatterns());
}

// Packs.

std::vector<uint8_t> packOf(const std::string& text) {
    // Loads the text with libhyphen itself and compiles the result, so a pack holds what the
    // library would have in memory. The text must be one libhyphen accepts; a dictionary that does
    // not fit the layout gives an empty pack.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    HyphenDict* dict = hnj_hyphen_load_file(f);
    std::fclose(f);
    std::optional<std::vector<uint8_t>> pack = testing::compileHyphenationPack(*dict);
    hnj_hyphen_free(dict);
    return pack.value_or(std::vector<uint8_t>());
}

int levels(const HyphenDictPtr& d) {
    // An empty pointer counts as zero levels, so a refused pack can be compared by number too.
    int n = 0;
    for (const HyphenDict* p = d.get(); p != nullptr; p = p->nextlevel) ++n;
    return n;
}

TEST_F(HyphenationTest, PacksOfDebianDictionariesHyphenateAsTheTextFiles) {
    for (const LanguageCase& c : languageCases()) {
        SCOPED_TRACE(c.tag);
        HyphenDict* reference = hnj_hyphen_load(utf8Copy(folder_, c.debianFile).c_str());
        ASSERT_NE(reference, nullptr);
        std::optional<std::vector<uint8_t>> pack = testing::compileHyphenationPack(*reference);
        // German's first level has more states than the pack's 16-bit count holds.
        if (std::string(c.tag) == "de") {
            EXPECT_FALSE(pack);
            hnj_hyphen_free(reference);
            continue;
        }
        ASSERT_TRUE(pack);
        // The size goes in with the data, because the reader has to check every offset in the pack
        // against it.
        HyphenDictPtr read = readHyphenationPack(pack->data(), pack->size());
        ASSERT_TRUE(read);
        int referenceLevels = 0;
        for (const HyphenDict* p = reference; p != nullptr; p = p->nextlevel) ++referenceLevels;
        EXPECT_EQ(levels(read), referenceLevels);
        for (const std::u32string& word : c.words) {
            const std::string lower = lowerUtf8(word);
            // The marks are compared directly, with the same minimums of 2 on both sides, so a
            // difference can only come from the dictionaries.
            EXPECT_EQ(libraryMarks(read.get(), lower, 2, 2), libraryMarks(reference, lower, 2, 2))
                << lower;
        }
        hnj_hyphen_free(reference);
    }
    // The system reads a pack resource as a pack.
    HyphenDict* en = hnj_hyphen_load(utf8Copy(folder_, "hyph_en_US.dic").c_str());
    const std::vector<uint8_t> pack = testing::compileHyphenationPack(*en).value();
    hnj_hyphen_free(en);
    // The .bin ending is what makes the system read this resource as a pack; no text file is
    // linked under the name in this test.
    write("hyph_en.bin", std::string(pack.begin(), pack.end()));
    const HyphenationDictionaryInfo info = system_->lookupDictionary(Language::getCode("en"), "en");
    std::unique_ptr<Hyphenator> h = system_->getHyphenator(info);
    EXPECT_EQ(hyphenated(h.get(), U"hyphenation", info), "hy-phen-ation");
}

// Small, but with something in every part of the layout: two strings that forbid a break, a
// pattern tied to the word's start, states with and without matches, and a second level. The
// corruption tests below need both levels to have states, transitions and matches to damage.
const char* const kSmallDictionary =
    "UTF-8\nNOHYPHEN xy,zw\n1ba\n.a1b\nc1d\nNEXTLEVEL\ne1f\ng1hi\n";

TEST_F(HyphenationTest, PackHeadersAreChecked) {
    // Two little-endian 16-bit numbers: a leading 2 and the count of levels. The first header has
    // no levels, the other two begin with 1 and 3 instead of 2.
    const std::vector<std::vector<uint8_t>> bad = {{2, 0, 0, 0}, {1, 0, 1, 0}, {3, 0, 1, 0}};
    for (const std::vector<uint8_t>& header : bad) {
        std::vector<uint8_t> pack = packOf(kSmallDictionary);
        std::copy(header.begin(), header.end(), pack.begin());
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(readHyphenationPack(pack.data(), pack.size()));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                      "QZ-ERROR:   hyphenation binary header data mismatch"),
                  std::string::npos);
    }
    const std::vector<uint8_t> good = packOf(kSmallDictionary);
    HyphenDictPtr d = readHyphenationPack(good.data(), good.size());
    ASSERT_TRUE(d);
    EXPECT_EQ(levels(d), 2);
    // libhyphen keeps the strings one after another, each ended by a NUL, and counts the
    // separators between them. The two strings "xy" and "zw" therefore give 1, and reading from
    // the start shows only "xy".
    EXPECT_EQ(d->nohyphenl, 1);
    EXPECT_STREQ(d->nohyphen, "xy");
    EXPECT_EQ(shown(U"xcdx", libraryMarks(d.get(), "xcdx", 1, 1)), "xc-dx");
}

// Offsets of one level's parts inside a pack.
struct LevelAt {
    // Positions count from the start of the pack; end is one past the pool and so the header of
    // the next level.
    size_t header, states, transitions, pool, end;
};

// Walks the sizes in the pack without checking them, so it may only be given a pack that is whole.
std::vector<LevelAt> levelOffsets(const std::vector<uint8_t>& pack) {
    std::vector<LevelAt> out;
    size_t at = 4;
    const int count = pack[2] | (pack[3] << 8);
    for (int i = 0; i < count; ++i) {
        auto u32 = [&](size_t o) {
            return pack[o] | (pack[o + 1] << 8) | (pack[o + 2] << 16) | (pack[o + 3] << 24);
        };
        const size_t t = u32(at), p = u32(at + 4);
        const size_t s = pack[at + 10] | (pack[at + 11] << 8);
        // A level's header takes 36 bytes: two counts of 4, two of 2, the name's 20 and four
        // minimums of 1. A state takes 8 bytes and a transition 4, so with 10 states the
        // transitions begin at 36 + 80 = 116 from the header.
        LevelAt l{at, at + 36, at + 36 + 8 * s, at + 36 + 8 * s + 4 * t, 0};
        l.end = l.pool + p;
        out.push_back(l);
        at = l.end;
    }
    return out;
}

TEST_F(HyphenationTest, CorruptPacksAreRefusedLevelByLevel) {
    const std::vector<uint8_t> good = packOf(kSmallDictionary);
    const std::vector<LevelAt> at = levelOffsets(good);
    ASSERT_EQ(at.size(), 2u);
    struct Case {
        const char* what;
        // Damages one level in place and leaves the sizes alone, so the reader can still find
        // where the level ends.
        std::function<void(std::vector<uint8_t>&, const LevelAt&)> corrupt;
    };
    const std::vector<Case> cases = {
        {"transition to a state past the end",
         [](auto& p, const LevelAt& l) {
             // The bytes make state 0x7FFF, 32767, far beyond the few states of this dictionary.
             p[l.transitions] = 0xFF;
             p[l.transitions + 1] = 0x7F;
         }},
        {"transition back to the root",
         [](auto& p, const LevelAt& l) {
             // A transition to state 0 would make the automaton a loop, in which a state no longer
             // has one depth.
             p[l.transitions] = 0;
             p[l.transitions + 1] = 0;
         }},
        {"fallback to itself",
         [](auto& p, const LevelAt& l) {
             // The second state begins 8 bytes in and has its fallback at byte 4. Set to 1, its
             // own number, the search for a fallback would never end.
             p[l.states + 8 + 4] = 1;
             p[l.states + 8 + 5] = 0;
         }},
        {"root without the end of its fallback chain",
         [](auto& p, const LevelAt& l) {
             // libhyphen ends the chain with a fallback of -1 at the root. With 0 the root would
             // fall back to itself.
             p[l.states + 4] = 0;
             p[l.states + 5] = 0;
         }},
        {"more transitions asked than there are",
         [](auto& p, const LevelAt& l) { p[l.states + 6] = 0x7F; }},
        {"match string past the pool",
         [](auto& p, const LevelAt& l) {
             // The low half of every state's offset becomes 65535, more than the whole pool.
             for (size_t s = l.states; s < l.transitions; s += 8) p[s] = 0xFF, p[s + 1] = 0xFF;
         }},
        {"match string that is not digits",
         [](auto& p, const LevelAt& l) {
             // Matches are strings of level digits that are compared as numbers, so any other
             // character in them has to be refused.
             for (size_t i = l.pool; i < l.end; ++i)
                 if (p[i] >= '0' && p[i] <= '9') p[i] = 'x';
         }},
        {"match string longer than its state's depth",
         [](auto& p, const LevelAt& l) {
             // Every match points at the first one, which now runs to the pool's end.
             uint32_t first = 0xFFFFFFFF;
             // The smallest offset that is not zero belongs to the first match in the pool; zero
             // means that a state has no match.
             for (size_t s = l.states; s < l.transitions; s += 8) {
                 const uint32_t o = p[s] | (p[s + 1] << 8) | (p[s + 2] << 16) | (p[s + 3] << 24);
                 if (o != 0) first = std::min(first, o);
             }
             for (size_t s = l.states; s < l.transitions; s += 8) {
                 // States without a match stay so; only those that had one are pointed at the long
                 // string.
                 if ((p[s] | p[s + 1] | p[s + 2] | p[s + 3]) == 0) continue;
                 p[s] = first & 0xFF, p[s + 1] = (first >> 8) & 0xFF, p[s + 2] = 0, p[s + 3] = 0;
             }
             // Filling with '1' up to the last byte removes the NULs between the strings. The
             // final one stays, so the string is well formed and fails only by its length.
             for (size_t i = l.pool + first; i + 1 < l.end; ++i) p[i] = '1';
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A bad last level ends the chain after the first.
        std::vector<uint8_t> pack = good;
        c.corrupt(pack, at[1]);
        HyphenDictPtr d = readHyphenationPack(pack.data(), pack.size());
        ASSERT_TRUE(d);
        EXPECT_EQ(levels(d), 1);
        // A bad first level: the next one becomes the first.
        pack = good;
        c.corrupt(pack, at[0]);
        d = readHyphenationPack(pack.data(), pack.size());
        ASSERT_TRUE(d);
        EXPECT_EQ(levels(d), 1);
        // The count of states, read from the second level's header, shows that the level left is
        // the second and not a repaired first.
        EXPECT_EQ(d->num_states, good[at[1].header + 10] | (good[at[1].header + 11] << 8));
    }
    // Sizes beyond the data stop reading before anything is allocated.
    std::vector<uint8_t> pack = good;
    pack[at[0].header + 4] = 0xFF, pack[at[0].header + 7] = 0x7F;  // pool of 2 GB
    // Here the second level is not reached, unlike above: its start follows from the sizes of the
    // first, and those can no longer be used.
    EXPECT_FALSE(readHyphenationPack(pack.data(), pack.size()));
    pack = good;
    pack[at[1].header + 10] = 0xFF, pack[at[1].header + 11] = 0xFF;  // -1 states
    // The first level is whole and has been read by then, so it is kept.
    EXPECT_EQ(levels(readHyphenationPack(pack.data(), pack.size())), 1);
    // Every truncation reads safely, and so does every single-byte change.
    for (size_t n = 0; n < good.size(); ++n) {
        HyphenDictPtr d = readHyphenationPack(good.data(), n);
        // What a shortened pack hyphenates is not compared; the call makes libhyphen walk over
        // whatever the reader let through, so that a bad index shows as a crash or in a sanitizer.
        if (d) libraryMarks(d.get(), "abcdefxy", 1, 1);
    }
    // The fixed seed makes the same 3000 changes in each run, so a failure can be repeated.
    std::mt19937 random(24);
    for (int i = 0; i < 3000; ++i) {
        pack = good;
        // The first 4 bytes are left out, as a change there mostly ends in the header check tested
        // above.
        pack[4 + random() % (pack.size() - 4)] = static_cast<uint8_t>(random());
        HyphenDictPtr d = readHyphenationPack(pack.data(), pack.size());
        if (d) libraryMarks(d.get(), "xabcdefzwx", 1, 1);
    }
}

// Dictionaries read from text and from packs, and books' own, are freed once the system and the
// last handle on them are gone; a handle keeps its own past the system's end.
TEST_F(HyphenationTest, LoadedDictionariesGoWithTheSystemAndTheirLastHandle) {
    write("test_text.dic", kSmallDictionary);
    const std::vector<uint8_t> pack = packOf(kSmallDictionary);
    write("test_pack.bin", std::string(pack.begin(), pack.end()));
    std::shared_ptr<qzds::IStringTable> table = qzds::IStringTable::create();
    const std::vector<qzsdk::PropertyValue> words = {
        qzsdk::PropertyValue::fromString(table.get(), "ab-cd", -1)};
    auto handleOn = [&](const char* name) {
        // Makes a new book dictionary for each handle, so nothing but that handle owns it, while
        // the patterns are also held by the system.
        return system_->getHyphenator(testInfo(name, 1, 1), makeBookDictionary(words, table.get()));
    };
    std::unique_ptr<Hyphenator> text = handleOn("test_text");
    std::unique_ptr<Hyphenator> packed = handleOn("test_pack");
    ASSERT_TRUE(text && text->getPatterns() && text->getBookDictionary());
    ASSERT_TRUE(packed && packed->getPatterns() && packed->getBookDictionary());
    // Weak pointers watch the dictionaries without keeping them alive; a shared one here would
    // hide what the test is after.
    const std::weak_ptr<HyphenDict> textPatterns = text->getPatterns();
    const std::weak_ptr<HyphenDict> textBook = text->getBookDictionary();
    const std::weak_ptr<HyphenDict> packPatterns = packed->getPatterns();
    const std::weak_ptr<HyphenDict> packBook = packed->getBookDictionary();
    text.reset();
    EXPECT_FALSE(textPatterns.expired());  // the system keeps what it loaded
    EXPECT_TRUE(textBook.expired());       // a book's own goes with its handle
    HyphenationSystem::destroy();
    // The pointer would otherwise refer to a system that is gone. TearDown does not use it and
    // calls destroy on its own.
    system_ = nullptr;
    EXPECT_TRUE(textPatterns.expired());
    // With the system gone the open handle alone keeps the pack's patterns and its book
    // dictionary; releasing it must free both.
    EXPECT_FALSE(packPatterns.expired());
    EXPECT_FALSE(packBook.expired());
    packed.reset();
    EXPECT_TRUE(packPatterns.expired());
    EXPECT_TRUE(packBook.expired());
}

// Writes the fuzzer's seeds when QZ_HYPHENATION_SEED_DIR names a folder.
TEST_F(HyphenationTest, WritesFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("QZ_HYPHENATION_SEED_DIR");
    // Ordinary runs end here as skipped, so the test counts neither as passed nor as failed.
    if (dir == nullptr) GTEST_SKIP() << "QZ_HYPHENATION_SEED_DIR not set";
    auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream creates the file but not the folder, so the named folder has to exist.
        std::ofstream(fs::path(dir) / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    };
    save("small.bin", packOf(kSmallDictionary));
    save("all.bin", packOf(kAllBreaks));
    save("two-levels.bin", packOf("UTF-8\nLEFTHYPHENMIN 2\n.ab1c\nb1c\nNEXTLEVEL\n1-1\n"));
    // Announces one level and ends right after the header, so the fuzzer also starts from a pack
    // whose first level is absent.
    save("header-only.bin", {2, 0, 1, 0});
}

}  // namespace
}  // namespace qz
