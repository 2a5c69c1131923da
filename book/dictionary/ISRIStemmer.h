// The ISRI Arabic root-extraction stemmer with this system's lists and order of steps.
// Every operation edits a UTF-16 word in place.
#pragma once

#include <unicode/unistr.h>

class ISRIStemmer {
  public:
    using UnicodeString = icu::UnicodeString;

    // Set when the last normalisation on this thread removed a prefix of two to four
    // letters; read and cleared by the light stemming that follows it. One per thread, so
    // that lookups on different threads cannot see each other's normalisation.
    static thread_local bool isPrefixFourThreeTwoRemoved;

    static void removeAllDiacritics(UnicodeString& word);
    static bool isTokenStopWord(UnicodeString& word);
    static void removeConnectivePattern(UnicodeString& word);
    static void removePrefixFourThreeTwo(UnicodeString& word);
    static void removeInitialHamza(UnicodeString& word);
    // 0 for a stop word (left after diacritic removal), else 1.
    static int initialNormalization(UnicodeString& word);
    static void removePrefixOne(UnicodeString& word);
    // 1 when a letter was removed.
    static int removeSuffixOne(UnicodeString& word);
    // 1 when an imperfect prefix was normalised.
    static int normalizeFourFivePattern(UnicodeString& word);
    static void normalizeHamzaOnYeh(UnicodeString& word);
    static bool matchPatternForToken(UnicodeString& word);
    static void removeSuffixOneTwoThree(UnicodeString& word);
    static void lightStemming(UnicodeString& word);
    static void process43Pattern(UnicodeString& word);
    static void process53Pattern(UnicodeString& word);
    static void process54Pattern(UnicodeString& word);
    static void process63Pattern(UnicodeString& word);
    static void process64Pattern(UnicodeString& word);
    static void endWord5(UnicodeString& word);
    static void endWord6(UnicodeString& word);
    static void rootExtraction(UnicodeString& word);
    static void stem(UnicodeString& word);
};
