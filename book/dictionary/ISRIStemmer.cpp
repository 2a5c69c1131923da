// The ISRI Arabic stemmer: normalisation, light stemming and root extraction.
#include "ISRIStemmer.h"

#include <array>

// Reduces an Arabic word, edited in place, toward a three-letter root. stem runs three stages in
// order: initialNormalization strips marks and ends the work early for a stop word, lightStemming
// takes off affixes, and rootExtraction applies letter patterns picked by the length that is left.
// This per-thread flag carries one fact from the first stage to the second: a longer prefix is
// already gone, so lightStemming must not take a single-letter one as well.
thread_local bool ISRIStemmer::isPrefixFourThreeTwoRemoved = false;

namespace {

using icu::UnicodeString;

constexpr char16_t kHamza = 0x0621;
constexpr char16_t kAlefMadda = 0x0622;
constexpr char16_t kAlefHamzaAbove = 0x0623;
constexpr char16_t kAlefHamzaBelow = 0x0625;
constexpr char16_t kYehHamza = 0x0626;
constexpr char16_t kAlef = 0x0627;
constexpr char16_t kTehMarbuta = 0x0629;
constexpr char16_t kTeh = 0x062A;
constexpr char16_t kMeem = 0x0645;
constexpr char16_t kNoon = 0x0646;
constexpr char16_t kWaw = 0x0648;
constexpr char16_t kAlefMaksura = 0x0649;
constexpr char16_t kYeh = 0x064A;
constexpr char16_t kAlefWasla = 0x0671;

constexpr std::array<char16_t, 9> kDiacritics = {0x064B, 0x064C, 0x064D, 0x064E, 0x064F,
                                                 0x0650, 0x0651, 0x0652, 0x0670};

// Compared with the whole word before hamza forms are unified, so spellings such as أصبح and اصبح
// each need their own entry.
constexpr const char16_t* kStopWords[] = {
    u"يكون",   u"وليس",  u"وكان",  u"كذلك",  u"التي",  u"وبين",   u"عليها",  u"مساء",   u"الذي",
    u"وكانت",  u"ولكن",  u"والتي", u"تكون",  u"اليوم", u"اللذين", u"عليه",   u"كانت",   u"لذلك",
    u"أمام",   u"هناك",  u"منها",  u"مازال", u"لازال", u"لايزال", u"مايزال", u"اصبح",   u"أصبح",
    u"أمسى",   u"امسى",  u"أضحى",  u"اضحى",  u"مابرح", u"مافتئ",  u"ماانفك", u"لاسيما", u"ولايزال",
    u"الحالي", u"اليها", u"الذين", u"فانه",  u"والذي", u"وهذا",   u"لهذا",   u"فكان",   u"ستكون",
    u"اليه",   u"يمكن",  u"بهذا",  u"الذى",
};
constexpr const char16_t* kDoubledLetters[] = {u"وو", u"فف", u"تت", u"كك",
                                               u"نن", u"اا", u"أأ", u"بب"};
constexpr const char16_t* kPrefixesOfFour[] = {u"ال", u"لل"};
// No entry begins with another, so at most one can match a word and their order does not matter.
constexpr const char16_t* kPrefixesOfFive[] = {u"وكال", u"وبال", u"كال", u"بال", u"ولل",
                                               u"وال",  u"فال",  u"ال",  u"لل"};
constexpr std::array<char16_t, 4> kInitialHamza = {kAlefMadda, kAlefHamzaAbove, kAlefHamzaBelow,
                                                   kAlefWasla};
constexpr std::array<char16_t, 9> kPrefixOne = {0x0644, 0x0628, 0x0641, 0x0633, kWaw,
                                                kYeh,   kTeh,   kNoon,  kAlef};
constexpr std::array<char16_t, 7> kSuffixOne = {kTehMarbuta, 0x0647, kYeh, 0x0643,
                                                kTeh,        kAlef,  kNoon};
constexpr std::array<char16_t, 4> kImperfectPrefixes = {kNoon, kYeh, kTeh, kAlef};
constexpr const char16_t* kLightSuffixes[] = {
    u"ة",  u"ه",  u"ي",   u"ك",   u"ت",   u"ا",   u"ن",   u"ون",  u"ات",  u"ان",  u"ين",
    u"تن", u"كم", u"هن",  u"نا",  u"يا",  u"ها",  u"تم",  u"كن",  u"ني",  u"وا",  u"ما",
    u"هم", u"ته", u"تمل", u"همل", u"تان", u"تين", u"كمل", u"تنا", u"ونه", u"ونا",
};

bool isriIn(char16_t c, std::initializer_list<char16_t> group) {
    for (char16_t g : group) {
        if (g == c) return true;
    }
    return false;
}

template <std::size_t N>
bool isriIn(char16_t c, const std::array<char16_t, N>& group) {
    for (char16_t g : group) {
        if (g == c) return true;
    }
    return false;
}

// The letters of the four-letter pattern groups by position.
bool isriInFourGroup(int position, char16_t c) {
    // The default case stands for position 3, the last letter; callers pass 0 to 3 only.
    switch (position) {
        case 0:
            return c == kMeem;
        case 1:
            return c == kAlef;
        case 2:
            return isriIn(c, {kAlef, kWaw, kYeh});
        default:
            return c == kTehMarbuta;
    }
}

// Letter groups for the five-letter rules below. isriG2 also decides which first letter
// process54Pattern drops.
bool isriG0(char16_t c) {
    return isriIn(c, {kAlef, kTeh});
}
bool isriG1(char16_t c) {
    return isriIn(c, {kAlef, kYeh, kWaw});
}
bool isriG2(char16_t c) {
    return isriIn(c, {kAlef, kTeh, kMeem});
}
bool isriG3(char16_t c) {
    return isriIn(c, {kMeem, kYeh, kTeh});
}
bool isriG4(char16_t c) {
    return isriIn(c, {kMeem, kTeh});
}
bool isriG5(char16_t c) {
    return isriIn(c, {kAlef, kWaw});
}
bool isriG6(char16_t c) {
    return isriIn(c, {kAlef, kMeem});
}

// The positions a five-letter rule keeps, or all -1 when no rule's condition holds.
std::array<int, 3> isriRule53(const UnicodeString& w) {
    // The first rule that holds wins, so order matters: a word with alef first, teh third and teh
    // marbuta last meets both the first and the third rule, and the first keeps positions 1, 3 and
    // 4. For مكتبة the third rule is the first to hold, and positions 1, 2 and 3 give كتب. The
    // word must have five letters.
    auto c = [&w](int i) { return w.charAt(i); };
    if (isriG0(c(2)) && c(0) == kAlef) return {1, 3, 4};
    if (isriG1(c(3)) && c(0) == kMeem) return {1, 2, 4};
    if (isriG2(c(0)) && c(4) == kTehMarbuta) return {1, 2, 3};
    if (isriG3(c(0)) && c(2) == kTeh) return {1, 3, 4};
    if (isriG4(c(0)) && c(2) == kAlef) return {1, 3, 4};
    if (isriG5(c(2)) && c(4) == kTehMarbuta) return {0, 1, 3};
    if ((isriG6(c(0)) && c(1) == kNoon) || (c(0) == kMeem && c(1) == kTeh)) return {2, 3, 4};
    if (c(3) == kAlef && c(0) == kAlef) return {1, 2, 4};
    if (c(4) == kNoon && c(3) == kAlef) return {0, 1, 2};
    if (c(3) == kYeh && c(0) == kTeh) return {1, 2, 4};
    if (c(3) == kWaw && c(1) == kAlef) return {0, 2, 4};
    if (c(2) == kAlef && c(1) == kWaw) return {0, 3, 4};
    if (c(3) == kYehHamza && c(2) == kAlef) return {0, 1, 4};
    if (c(4) == kTehMarbuta && c(1) == kAlef) return {0, 2, 3};
    if (c(4) == kYeh && c(2) == kAlef) return {0, 1, 3};
    if (c(4) == kHamza && c(3) == kAlef) return {0, 1, 2};
    // A real rule never keeps a negative position, so callers test only the first element.
    return {-1, -1, -1};
}

// The positions a six-letter rule keeps, or all -1.
std::array<int, 3> isriRule63(const UnicodeString& w) {
    auto c = [&w](int i) { return w.charAt(i); };
    // The three letters after either prefix are the root: استخرج gives خرج.
    if (w.startsWith(UnicodeString(u"است")) || w.startsWith(UnicodeString(u"مست"))) {
        return {3, 4, 5};
    }
    if (c(0) == kMeem && c(3) == kAlef && c(5) == kTehMarbuta) return {1, 2, 4};
    if (c(0) == kAlef && c(2) == kTeh && c(4) == kAlef) return {1, 3, 5};
    // Here the third letter is repeated after the waw: اعشوشب keeps positions 1, 4 and 5 and gives
    // عشب.
    if (c(0) == kAlef && c(3) == kWaw && c(4) == c(2)) return {1, 4, 5};
    if (c(0) == kTeh && c(2) == kAlef && c(4) == kYeh) return {1, 3, 5};
    return {-1, -1, -1};
}

void isriKeep(UnicodeString& word, std::initializer_list<int> positions) {
    // Built in a second string because the positions refer to the word as it was before any letter
    // was dropped.
    UnicodeString kept;
    for (int p : positions) kept.append(word.charAt(p));
    word = kept;
}

void isriKeep(UnicodeString& word, const std::array<int, 3>& positions) {
    isriKeep(word, {positions[0], positions[1], positions[2]});
}

bool isriEndsWith(const UnicodeString& word, char16_t c) {
    return word.length() > 0 && word.charAt(word.length() - 1) == c;
}

}  // namespace

void ISRIStemmer::removeAllDiacritics(UnicodeString& word) {
    // After a removal the next letter slides into position i, so the index moves on only when
    // nothing was removed.
    for (int32_t i = 0; i < word.length();) {
        if (isriIn(word.charAt(i), kDiacritics)) {
            word.remove(i, 1);
        } else {
            ++i;
        }
    }
}

bool ISRIStemmer::isTokenStopWord(UnicodeString& word) {
    for (const char16_t* stop : kStopWords) {
        if (word == UnicodeString(stop)) return true;
    }
    return false;
}

void ISRIStemmer::removeConnectivePattern(UnicodeString& word) {
    // Words under four letters keep a doubled start, which may belong to the root.
    if (word.length() < 4) return;
    for (const char16_t* doubled : kDoubledLetters) {
        if (word.startsWith(UnicodeString(doubled))) {
            // One letter of the pair goes and the other stays: ووصل becomes وصل.
            word.remove(0, 1);
            return;
        }
    }
}

void ISRIStemmer::removePrefixFourThreeTwo(UnicodeString& word) {
    auto removeFirstOf = [&word](const auto& prefixes) {
        for (const char16_t* prefix : prefixes) {
            UnicodeString p(prefix);
            if (word.startsWith(p)) {
                word.remove(0, p.length());
                // Tells lightStemming, later on this thread, to leave single-letter prefixes
                // alone.
                isPrefixFourThreeTwoRemoved = true;
                return;
            }
        }
    };
    if (word.length() == 4) {
        removeFirstOf(kPrefixesOfFour);
    } else if (word.length() >= 5) {
        removeFirstOf(kPrefixesOfFive);
    }
}

void ISRIStemmer::removeInitialHamza(UnicodeString& word) {
    if (word.length() > 0 && isriIn(word.charAt(0), kInitialHamza)) word.setCharAt(0, kAlef);
}

int ISRIStemmer::initialNormalization(UnicodeString& word) {
    // Cleared first, so that a value left by an earlier word cannot affect this one.
    isPrefixFourThreeTwoRemoved = false;
    // Marks go before the stop-word test, because the list is written without them.
    removeAllDiacritics(word);
    if (isTokenStopWord(word)) return 0;
    // The doubled letter goes first so that a prefix behind it shows: a word starting ووال then
    // starts وال, which the next step removes. The hamza step comes last so that it also reaches a
    // letter the prefix was hiding.
    removeConnectivePattern(word);
    removePrefixFourThreeTwo(word);
    removeInitialHamza(word);
    return 1;
}

void ISRIStemmer::removePrefixOne(UnicodeString& word) {
    // A word this step shortens keeps at least three letters.
    if (word.length() < 4) return;
    if (isriIn(word.charAt(0), kPrefixOne)) {
        word.remove(0, 1);
        removeInitialHamza(word);
    }
}

int ISRIStemmer::removeSuffixOne(UnicodeString& word) {
    if (word.length() < 4) return 0;
    if (!isriIn(word.charAt(word.length() - 1), kSuffixOne)) return 0;
    word.truncate(word.length() - 1);
    return 1;
}

int ISRIStemmer::normalizeFourFivePattern(UnicodeString& word) {
    const int32_t length = word.length();
    if (length != 4 && length != 5) return 0;
    // The teh is sought at index 1 of four letters or index 2 of five: يتفق becomes اتفق and يجتمع
    // becomes اجتمع.
    const int32_t p = length == 4 ? 1 : 2;
    if (!isriIn(word.charAt(0), kImperfectPrefixes) || word.charAt(p) != kTeh) return 0;
    word.setCharAt(0, kAlef);
    // Done only for words that matched above: يشتري becomes اشترى.
    if (isriEndsWith(word, kYeh)) word.setCharAt(word.length() - 1, kAlefMaksura);
    return 1;
}

void ISRIStemmer::normalizeHamzaOnYeh(UnicodeString& word) {
    const int32_t length = word.length();
    if (length < 2 || word.charAt(length - 1) != kYehHamza) return;
    const char16_t before = word.charAt(length - 2);
    // A removed suffix can leave this letter at the end, where its form depends on the letter
    // before: جزائ becomes جزاء.
    word.setCharAt(length - 1, before == kWaw || before == kAlef ? kHamza : kAlefHamzaAbove);
}

bool ISRIStemmer::matchPatternForToken(UnicodeString& word) {
    auto c = [&word](int i) { return word.charAt(i); };
    switch (word.length()) {
        case 4:
            // One fitting letter at its position is enough; process43Pattern later drops the first
            // such letter.
            for (int i = 0; i < 4; ++i) {
                if (isriInFourGroup(i, c(i))) return true;
            }
            return false;
        case 5:
            return isriRule53(word)[0] >= 0;
        case 6:
            // Together these accept exactly the words that isriRule63 or process64Pattern can
            // reduce, so a change to either belongs here too.
            return word.startsWith(UnicodeString(u"است")) ||
                   word.startsWith(UnicodeString(u"مست")) ||
                   word.startsWith(UnicodeString(u"مت")) ||
                   (c(0) == kMeem && c(3) == kAlef && c(5) == kTehMarbuta) ||
                   (c(0) == kAlef && c(4) == kAlef) ||
                   (c(0) == kAlef && c(3) == kWaw && c(4) == c(2)) ||
                   (c(0) == kTeh && c(2) == kAlef && c(4) == kYeh);
        default:
            // Any other length passes untested, three letters included.
            return true;
    }
}

void ISRIStemmer::removeSuffixOneTwoThree(UnicodeString& word) {
    if (word.length() == 4) {
        // The hamza is reshaped only when a letter was really cut from the end.
        if (removeSuffixOne(word)) normalizeHamzaOnYeh(word);
        return;
    }
    if (word.length() < 5) return;
    // The first suffix whose removal leaves an accepted pattern wins, and single letters are tried
    // first. For معلمون, cutting ن leaves معلمو, which fits no five-letter rule; cutting ون leaves
    // معلم, whose first letter fits, so that is kept. With no accepted candidate the word stays as
    // it was.
    for (const char16_t* suffix : kLightSuffixes) {
        UnicodeString s(suffix);
        if (!word.endsWith(s)) continue;
        UnicodeString candidate(word, 0, word.length() - s.length());
        if (matchPatternForToken(candidate)) {
            normalizeHamzaOnYeh(candidate);
            word = candidate;
            return;
        }
    }
}

void ISRIStemmer::lightStemming(UnicodeString& word) {
    int r = normalizeFourFivePattern(word);
    if (r == 0 && !isPrefixFourThreeTwoRemoved) {
        removePrefixOne(word);
        // Dropping a letter can bring the pattern into view: ويجتمع loses its waw, and يجتمع then
        // becomes اجتمع.
        normalizeFourFivePattern(word);
    }
    // Cleared after its one use, whether or not it was set.
    isPrefixFourThreeTwoRemoved = false;
    removeSuffixOneTwoThree(word);
}

void ISRIStemmer::process43Pattern(UnicodeString& word) {
    if (word.length() != 4) return;
    for (int i = 0; i < 4; ++i) {
        if (isriInFourGroup(i, word.charAt(i))) {
            // Only the first fitting letter goes: كاتب loses its alef and gives كتب.
            word.remove(i, 1);
            return;
        }
    }
    removeSuffixOne(word);
    // The length is still four only if no suffix was cut, so one letter goes from one end at most.
    if (word.length() == 4) removePrefixOne(word);
}

void ISRIStemmer::process53Pattern(UnicodeString& word) {
    if (word.length() != 5) return;
    std::array<int, 3> kept = isriRule53(word);
    // A rule brings the word straight to three letters. Otherwise it ends with four or five, which
    // endWord5 takes up.
    if (kept[0] >= 0) {
        isriKeep(word, kept);
        return;
    }
    removeSuffixOne(word);
    if (word.length() == 5) removePrefixOne(word);
}

void ISRIStemmer::process54Pattern(UnicodeString& word) {
    if (word.length() != 5) return;
    // Only the first case that holds applies. The four letters it leaves are final, as endWord5
    // does not go on to process43Pattern.
    if (isriG2(word.charAt(0))) {
        word.remove(0, 1);
    } else if (word.charAt(4) == kTehMarbuta) {
        word.remove(4, 1);
    } else if (word.charAt(2) == kAlef) {
        word.remove(2, 1);
    }
}

void ISRIStemmer::process63Pattern(UnicodeString& word) {
    if (word.length() != 6) return;
    std::array<int, 3> kept = isriRule63(word);
    if (kept[0] >= 0) {
        isriKeep(word, kept);
        return;
    }
    removeSuffixOne(word);
    if (word.length() == 6) removePrefixOne(word);
}

void ISRIStemmer::process64Pattern(UnicodeString& word) {
    if (word.length() != 6) return;
    if (word.charAt(0) == kAlef && word.charAt(4) == kAlef) {
        // The two alefs go and four letters stay: اقشعار gives قشعر.
        isriKeep(word, {1, 2, 3, 5});
    } else if (word.startsWith(UnicodeString(u"مت"))) {
        word.remove(0, 2);
    }
}

void ISRIStemmer::endWord5(UnicodeString& word) {
    // A word already at three letters falls through both tests untouched.
    if (word.length() == 4) {
        process43Pattern(word);
    } else if (word.length() == 5) {
        process54Pattern(word);
    }
}

void ISRIStemmer::endWord6(UnicodeString& word) {
    if (word.length() == 5) {
        // A word cut from six letters to five still gets the whole five-letter treatment.
        process53Pattern(word);
        endWord5(word);
    } else if (word.length() == 6) {
        process64Pattern(word);
    }
}

void ISRIStemmer::rootExtraction(UnicodeString& word) {
    switch (word.length()) {
        case 4:
            process43Pattern(word);
            break;
        case 5:
            process53Pattern(word);
            endWord5(word);
            break;
        case 6:
            process63Pattern(word);
            endWord6(word);
            break;
        case 7:
            removeSuffixOne(word);
            if (word.length() == 7) removePrefixOne(word);
            // One letter has gone from one end; if neither end had a removable one, the word stays
            // at seven.
            if (word.length() == 6) {
                process63Pattern(word);
                endWord6(word);
            }
            break;
        // Words of three letters or fewer, or of eight or more, keep the form light stemming gave
        // them.
        default:
            break;
    }
}

void ISRIStemmer::stem(UnicodeString& word) {
    // A stop word is returned with only its diacritics removed.
    if (initialNormalization(word) == 0) return;
    lightStemming(word);
    rootExtraction(word);
}
