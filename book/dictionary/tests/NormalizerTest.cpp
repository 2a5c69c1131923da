// The shared text steps, the factory and the normalisers of every language against their
// worked examples.
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ArabicNormalizer.h"
#include "DevanagiriNormalizer.h"
#include "EnglishNormalizer.h"
#include "ISRIStemmer.h"
#include "IndicNormalizers.h"
#include "NormalizerFactory.h"
#include "Utf16Text.h"
#include "WordStemmer.h"

namespace {

using QZDictionary::INormalizer;
using QZDictionary::NormalizerFactory;
using Candidates = std::vector<std::string>;

std::string normalizeWith(QZDictionary::eLanguage language, const std::string& word) {
    return NormalizerFactory::getNormalizer(language)->normalize(word.c_str());
}

Candidates stemWith(QZDictionary::eLanguage language, const std::string& word) {
    Candidates out;
    NormalizerFactory::getNormalizer(language)->stem(word.c_str(), out);
    return out;
}

TEST(SharedStepsTest, LowerOnlyAsciiAndDropOnlyHyphenMinus) {
    QZDictionary::EnglishNormalizer n;
    EXPECT_EQ(n.normalizeToLower("\xC3\x89"
                                 "COLE"),
              "\xC3\x89"
              "cole");
    EXPECT_EQ(n.normalizeToLower("Co-Operate"), "co-operate");
    EXPECT_EQ(n.normalizeSpecialChars("co-operate"), "cooperate");
    EXPECT_EQ(n.normalizeSpecialChars("a\xE2\x80\x93"
                                      "b"),
              "a\xE2\x80\x93"
              "b");
    EXPECT_EQ(n.normalizeToLower(""), "");
    EXPECT_EQ(n.normalizeSpecialChars(""), "");
    EXPECT_EQ(n.normalizeSpecialChars("a\xFF"
                                      "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(n.normalize("Co-Operate"), "cooperate");
}

// Plain ASCII words skip the trip through UTF-16; every word comes out as the trip gives it.
TEST(SharedStepsTest, HyphensDropAsTheTripThroughUtf16DropsThem) {
    auto throughUtf16 = [](const std::string& word) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(word);
        text.findAndReplace(icu::UnicodeString(char16_t(0x2D)), icu::UnicodeString());
        std::string out;
        return text.toUTF8String(out);
    };
    QZDictionary::EnglishNormalizer n;
    const char* const words[] = {"",
                                 "-",
                                 "--a--",
                                 "co-operate",
                                 "plain",
                                 "a\x7F-b",
                                 "\x01-\x1F",
                                 "\xC3\xA9-t\xC3\xA9",
                                 "a-\xFF-b",
                                 "\xE2\x80\x93-",
                                 "x-\xF0\x9F\x98\x80"};
    for (const char* word : words) EXPECT_EQ(n.normalizeSpecialChars(word), throughUtf16(word));
    std::mt19937 random(5);
    for (int round = 0; round < 500; ++round) {
        std::string word(random() % 12, 'a');
        for (char& c : word) c = static_cast<char>(1 + random() % (round % 2 == 0 ? 127 : 255));
        EXPECT_EQ(n.normalizeSpecialChars(word.c_str()), throughUtf16(word)) << round;
    }
}

TEST(NormalizerFactoryTest, CodesMapExactlyAndEachRequestGetsItsOwnObject) {
    struct Case {
        const char* code;
        QZDictionary::eLanguage value;
    } const cases[] = {{"hi", QZDictionary::Hindi},           {"ta", QZDictionary::Tamil},
                       {"gu", QZDictionary::Gujarati},        {"mr", QZDictionary::Marathi},
                       {"ml", QZDictionary::Malayalam},       {"en", QZDictionary::English},
                       {"ar", QZDictionary::Arabic},          {"EN", QZDictionary::NoNormalizer},
                       {"en-US", QZDictionary::NoNormalizer}, {"eng", QZDictionary::NoNormalizer},
                       {" hi", QZDictionary::NoNormalizer},   {"", QZDictionary::NoNormalizer}};
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizerFactory::getLanguageEnum(c.code), c.value) << c.code;
    }
    EXPECT_FALSE(NormalizerFactory::getNormalizer(QZDictionary::NoNormalizer));
    EXPECT_FALSE(NormalizerFactory::getNormalizer(static_cast<QZDictionary::eLanguage>(-1)));
    auto a = NormalizerFactory::getNormalizer(QZDictionary::Marathi);
    auto b = NormalizerFactory::getNormalizer(QZDictionary::Marathi);
    EXPECT_NE(a, b);
    EXPECT_TRUE(dynamic_cast<QZDictionary::MarathiNormalizer*>(a.get()));
    EXPECT_TRUE(dynamic_cast<QZDictionary::HindiNormalizer*>(
        NormalizerFactory::getNormalizer(QZDictionary::Hindi).get()));
}

TEST(NormalizerFactoryTest, RuleTablesHaveTheirSizes) {
    struct Case {
        QZDictionary::eLanguage language;
        int suffixes;
        int prefixes;
    } const cases[] = {{QZDictionary::Hindi, 26, 0},     {QZDictionary::Tamil, 29, 12},
                       {QZDictionary::Gujarati, 26, 0},  {QZDictionary::Marathi, 55, 0},
                       {QZDictionary::Malayalam, 36, 0}, {QZDictionary::English, 7, 0},
                       {QZDictionary::Arabic, 0, 0}};
    for (const Case& c : cases) {
        auto n = NormalizerFactory::getNormalizer(c.language);
        int count = -1;
        n->getStemmingSuffixRules(count);
        EXPECT_EQ(count, c.suffixes) << c.language;
        n->getStemmingPrefixRules(count);
        EXPECT_EQ(count, c.prefixes) << c.language;
    }
    int count = -1;
    EXPECT_EQ(QZDictionary::ArabicNormalizer().getStemmingSuffixRules(count), nullptr);
}

TEST(EnglishStemTest, CandidatesFollowTheTableOrder) {
    struct Case {
        const char* word;
        Candidates stems;
    } const cases[] = {
        {"classes", {"class", "classe"}},
        {"class", {"class", "clas"}},
        {"flies", {"fly", "flie"}},
        {"boxes", {"box", "boxe"}},
        {"is", {}},
        {"as", {}},
        {"s", {}},
        {"yes", {"ye"}},
        {"run", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stemWith(QZDictionary::English, c.word), c.stems) << c.word;
}

TEST(WordStemmerTest, PrefixRulesApplyToTheWordAndEachSuffixCandidate) {
    const std::string suffixes[] = {"x delete", "y delete", "broken"};
    const std::string prefixes[] = {"p delete", "q Q"};
    Candidates out;
    QZDictionary::WordStemmer::stem("pqabxy", out, suffixes, 3, prefixes, 2);
    // Only "y delete" matches as a suffix; "p delete" matches the word and its candidate.
    EXPECT_EQ(out, (Candidates{"pqabx", "qabxy", "qabx"}));
    const std::string twice[] = {"ab delete", "ab delete", "ab zz"};
    out.clear();
    QZDictionary::WordStemmer::stem("ab", out, twice, 3, nullptr, 0);
    EXPECT_EQ(out, (Candidates{"zz"}));
    out.clear();
    QZDictionary::WordStemmer::stem("cab", out, twice, 2, nullptr, 0);
    EXPECT_EQ(out, Candidates{});  // "c" is one unit long
    out.clear();
    QZDictionary::WordStemmer::stem("ccab", out, twice, 2, nullptr, 0);
    EXPECT_EQ(out, (Candidates{"cc", "cc"}));
}

TEST(DevanagariTest, PassFoldsLettersAndConjuncts) {
    struct Case {
        const char* word;
        const char* normalized;
    } const cases[] = {
        {"हिन्दी", "हिंदी"},  // NA VIRAMA DA
        {"अम्बा", "अंबा"},    // MA VIRAMA BA
        {"क्ष", "कष"},       // the virama is removed
        {"प्र", "प्र"},       // kept before RA
        {"कन्", "कन"},       // a final virama goes, also after NA
        {"आम", "आम"},
        {"काआ", "काअ"},  // AA kept only at the start
        {"औरऔ", "औरओ"},  // AU likewise
        {"अॅ", "अ"},
        {"ॲ", "अ"},                              // A + CANDRA E, and CANDRA A
        {"क:ः़\u200C\u200D\u2019ख", "कख"},        // removals in a row
        {"\u0928\u094D\u0958", "\u0902\u0958"},  // QA after the new anusvara is passed over
        {"\u0915\u0958", "\u0915\u0915"},
        {"Ab-c", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeWith(QZDictionary::Hindi, c.word), c.normalized) << c.word;
        EXPECT_EQ(normalizeWith(QZDictionary::Marathi, c.word), c.normalized) << c.word;
    }
}

TEST(DevanagariTest, SuffixRulesOfEachLanguage) {
    // Hindi: TA AA gives rule 6, rule 7, then rule 25.
    EXPECT_EQ(stemWith(QZDictionary::Hindi, "करता"), (Candidates{"करना", "कर", "करत"}));
    // Marathi rule 30: the suffix becomes GA II.
    EXPECT_EQ(stemWith(QZDictionary::Marathi, "घरीसारखी")[0], "घरगी");
    EXPECT_EQ(stemWith(QZDictionary::Marathi, "घरा"), (Candidates{"घर"}));
    // A two-unit word whose rule would leave one unit yields nothing from that rule.
    EXPECT_EQ(stemWith(QZDictionary::Hindi, "का"), Candidates{});
}

TEST(IndicTest, GujaratiPass) {
    struct Case {
        const char* word;
        const char* normalized;
    } const cases[] = {
        {"ન્દ", "ંદ"},   // NA VIRAMA DA
        {"ર્ય", "રય"},  // RA VIRAMA YA
        {"પી", "પિ"},
        {"પૂ", "પુ"},
        {"નુઁ", "નું"},      // candrabindu after the vowel sign U stays as anusvara
        {"ઘરનું", "ઘરનુ"},  // NA U ANUSVARA loses it
        {"ઘરતું", "ઘરતું"},  // TA U ANUSVARA keeps it
        {"ં", "ં"},
        {"ું", "ું"},
        {"\u0A88\u0A8A\u2019\u0A8D\u0A91", "\u0A87\u0A89\u0A8F\u0A93"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeWith(QZDictionary::Gujarati, c.word), c.normalized) << c.word;
    }
    Candidates stems = stemWith(QZDictionary::Gujarati, "ઘરનુ");
    ASSERT_FALSE(stems.empty());
    EXPECT_NE(std::find(stems.begin(), stems.end(), "ઘર"), stems.end());
}

TEST(IndicTest, TamilPassAndPrefixOrder) {
    EXPECT_EQ(normalizeWith(QZDictionary::Tamil, "ஶரி"), "ஷரி");
    // அப் prefix and கள் suffix: suffix candidates first, then the prefix on the word and
    // on each suffix candidate.
    Candidates stems = stemWith(QZDictionary::Tamil, "அப்பைகள்");
    EXPECT_EQ(stems, (Candidates{"அப்பை", "பைகள்", "பை"}));
}

TEST(IndicTest, MalayalamPass) {
    EXPECT_EQ(normalizeWith(QZDictionary::Malayalam, "\u0D7F"), "\u0D15");
    EXPECT_EQ(normalizeWith(QZDictionary::Malayalam, "\u0D29\u0D3A\u0D4C"), "\u0D28\u0D1F\u0D57");
    Candidates stems = stemWith(QZDictionary::Malayalam, "\u0D2E\u0D30\u0D15\u0D7E");
    EXPECT_EQ(stems, (Candidates{"\u0D2E\u0D30", "\u0D2E\u0D30"}));
    EXPECT_EQ(normalizeWith(QZDictionary::Malayalam, "Abc-D"), "abcd");
}

TEST(ArabicTest, NormaliseAndStemWorkedExamples) {
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "الكتاب"), "كتاب");
    EXPECT_EQ(stemWith(QZDictionary::Arabic, "كتاب"), (Candidates{"كتب"}));
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "يتقي"), "يتقي");
    EXPECT_EQ(stemWith(QZDictionary::Arabic, "يتقي"), (Candidates{"اتقى", "تقى"}));
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "التي"), "التي");
    EXPECT_EQ(stemWith(QZDictionary::Arabic, "التي"), (Candidates{"لتي"}));
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "الكـتـا-ب"), "كتاب");
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "والد"), "والد");  // four letters keep وال
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "الدب"), "دب");
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "ووعد"), "وعد");
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "AB"), "AB");
    EXPECT_EQ(normalizeWith(QZDictionary::Arabic, "كَتَبَ"), "كتب");
    EXPECT_EQ(stemWith(QZDictionary::Arabic, ""), Candidates{});
}

TEST(ArabicTest, HamzaOnYehAfterASuffixIsRemoved) {
    icu::UnicodeString word = QZDictionary::utf16FromUtf8("شاطئه");
    ISRIStemmer::isPrefixFourThreeTwoRemoved = true;
    ISRIStemmer::lightStemming(word);
    EXPECT_EQ(QZDictionary::utf8FromUtf16(word), "شاطأ");
    icu::UnicodeString after = QZDictionary::utf16FromUtf8("بوئ");
    ISRIStemmer::normalizeHamzaOnYeh(after);
    EXPECT_EQ(QZDictionary::utf8FromUtf16(after), "بوء");
}

// The flag that carries a normalisation into the following stem is kept per thread: a
// normalisation on another thread between the two does not change the result.
TEST(ArabicTest, PrefixFlagIsPerThread) {
    auto n = NormalizerFactory::getNormalizer(QZDictionary::Arabic);
    std::string normalized = n->normalize("التجارة");  // sets the flag on this thread
    std::thread other([] {
        auto m = NormalizerFactory::getNormalizer(QZDictionary::Arabic);
        m->normalize("كتاب");  // clears the flag, but only on its own thread
    });
    other.join();
    Candidates out;
    n->stem(normalized.c_str(), out);
    // With the flag cleared the one-letter prefix would go and give only جار.
    EXPECT_EQ(out, (Candidates{"تجار", "تجر"}));
}

}  // namespace
