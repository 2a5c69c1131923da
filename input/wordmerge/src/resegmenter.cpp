// Resegmenting Han runs by longest match against the word list, and joining neighbouring
// dependent words and digit tokens.
#include "resegmenter.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <stdexcept>

#include "wordlists.h"

// Cuts runs of Han tokens again by longest match, keeps the new cut only where it beats the old
// one, then joins neighbouring dependent words and neighbouring digit tokens. resegment drives
// this: it gathers a run, prvResegment chooses between the pieces and the original tokens, and
// desegment passes over the whole result twice. The lists are static, shared by all instances and
// filled while the library's static objects are initialised.
MemMapDictionary Resegmenter::WordList;
std::unordered_set<std::string> Resegmenter::DependentWordList;
bool Resegmenter::dictionariesAreLoaded = false;

namespace {

// The word lists are loaded with the library.
struct Loader {
    Loader() { wordmerge::loadWordLists(); }
};
// Must stay below the static lists: objects in one source file are initialised in order, and the
// loader fills WordList and DependentWordList, which have to be constructed by then.
Loader s_loader;

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The pieces of the run text by longest match against the word list.
std::vector<std::string> cutRun(const icu::UnicodeString& run, Resegmenter& self) {
    std::vector<std::string> pieces;
    int32_t at = 0, length = run.length();
    while (at < length) {
        int32_t taken = 0;
        // Tries the longest remainder first and shortens it by one UTF-16 unit. With AB and ABC
        // listed, ABCD gives ABC and then D; an earlier choice is not revisited.
        for (int32_t n = length - at; n >= 1; --n) {
            std::string candidate = toUtf8(run.tempSubString(at, n));
            if (self.isWordInDictionary(candidate)) {
                pieces.push_back(candidate);
                taken = n;
                break;
            }
        }
        if (taken == 0) {
            // An unlisted character becomes a piece of its own, a surrogate pair whole, so the
            // loop always advances.
            taken =
                U16_IS_LEAD(run.charAt(at)) && at + 1 < length && U16_IS_TRAIL(run.charAt(at + 1))
                    ? 2
                    : 1;
            pieces.push_back(toUtf8(run.tempSubString(at, taken)));
        }
        at += taken;
    }
    return pieces;
}

}  // namespace

// result must be a different vector from tokens, since it is cleared before they are read. An
// empty token list returns before that and leaves result as it was.
void Resegmenter::resegment(const std::vector<std::string>& tokens,
                            std::vector<std::string>& result) {
    if (tokens.empty()) return;
    result.clear();
    std::vector<bool> marked(tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        icu::UnicodeString text;
        stringToUnicodeString(tokens[i], text);
        marked[i] = isTokenResegmentable(text);
    }
    int runStart = -1, unlisted = 0;
    icu::UnicodeString run;
    // Does nothing when no run is open, so it can be called at every unmarked token and once more
    // at the end. The run is written out before the token that ended it, which keeps the order.
    auto closeRun = [&](int end) {
        if (runStart < 0) return;
        prvResegment(run, tokens, runStart, end, unlisted, result);
        runStart = -1;
        unlisted = 0;
        run.remove();
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (marked[i]) {
            if (runStart < 0) runStart = static_cast<int>(i);
            icu::UnicodeString text;
            stringToUnicodeString(tokens[i], text);
            run.append(text);
            if (!isWordInDictionary(tokens[i])) ++unlisted;
        } else {
            closeRun(static_cast<int>(i) - 1);
            result.push_back(tokens[i]);
        }
    }
    closeRun(static_cast<int>(tokens.size()) - 1);
    desegment(result, DependentWords);
    desegment(result, Digits);
}

void Resegmenter::prvResegment(const icu::UnicodeString& run,
                               const std::vector<std::string>& tokens, int start, int end,
                               int unlisted, std::vector<std::string>& result) {
    if (end < start)
        throw std::out_of_range("Resegmenter: Internal Error: prvResegment: endIndex < startIndex");
    if (start < 0 || static_cast<size_t>(end) >= tokens.size())
        throw std::out_of_range("Resegmenter: Internal Error: prvResegment: index out of range");
    std::vector<std::string> pieces = cutRun(run, *this);
    int n = static_cast<int>(pieces.size()), k = end - start + 1;
    // The new cut must have fewer pieces than the run had unlisted tokens, or as many but fewer
    // than its tokens. Two pieces replace three tokens of which two are unlisted, but not two
    // unlisted tokens. If every token is listed the originals stay; they also stay when no list is
    // mapped, as each character is then a piece.
    bool takeNew = n < unlisted || (n == unlisted && n < k);
    if (takeNew) {
        result.insert(result.end(), pieces.begin(), pieces.end());
    } else {
        result.insert(result.end(), tokens.begin() + start, tokens.begin() + end + 1);
    }
}

void Resegmenter::desegment(std::vector<std::string>& tokens, DesegmentationTest test) {
    int runStart = -1;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isTokenDesegmentable(tokens[i], test)) {
            if (runStart < 0) runStart = static_cast<int>(i);
            continue;
        }
        if (runStart >= 0) {
            mergeTokens(runStart, static_cast<int>(i), tokens);
            // Merging shortens the vector, so the index is set back. Joining digits in a, 1, 2, b,
            // 3 ends the run at index 3 and leaves a, 12, b, 3; b is now at 2 and the loop goes on
            // with 3.
            i = static_cast<size_t>(runStart) + 1;  // the token that ended the run
            runStart = -1;
        }
    }
    if (runStart >= 0) mergeTokens(runStart, static_cast<int>(tokens.size()), tokens);
}

// Every code point must be Han, so a token mixed with kana, Latin letters or digits is left alone.
// An empty token is refused.
bool Resegmenter::isTokenResegmentable(const icu::UnicodeString& token) {
    if (token.isEmpty()) return false;
    for (int32_t i = 0; i < token.length(); i = token.moveIndex32(i, 1)) {
        UErrorCode status = U_ZERO_ERROR;
        if (uscript_getScript(token.char32At(i), &status) != USCRIPT_HAN || U_FAILURE(status))
            return false;
    }
    return true;
}

bool Resegmenter::isWordInDictionary(const std::string& token) {
    return WordList.isWordInDictionary(token.data(), static_cast<int>(token.size()));
}

// Accepts decimal digits of any script, full-width ones included. An empty token passes as well
// and is absorbed into the digits next to it.
bool Resegmenter::isTokenDigit(const icu::UnicodeString& token) {
    for (int32_t i = 0; i < token.length(); i = token.moveIndex32(i, 1)) {
        if (!u_isdigit(token.char32At(i))) return false;
    }
    return true;
}

bool Resegmenter::isDependentWord(const std::string& token) {
    return DependentWordList.count(token) > 0;
}

bool Resegmenter::isTokenDesegmentable(const std::string& token, DesegmentationTest test) {
    if (test == DependentWords) return isDependentWord(token);
    icu::UnicodeString text;
    stringToUnicodeString(token, text);
    return isTokenDigit(text);
}

// Malformed UTF-8 turns into U+FFFD, which is neither Han nor a digit, so such a token is neither
// cut again nor joined as a number.
void Resegmenter::stringToUnicodeString(const std::string& text, icu::UnicodeString& out) {
    out = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Here end is exclusive, while prvResegment takes an inclusive one; hence the different bound
// checks. Equal start and end would insert an empty token, but desegment passes at least one
// token.
void Resegmenter::mergeTokens(int start, int end, std::vector<std::string>& tokens) {
    if (end < start)
        throw std::out_of_range("Resegmenter: Internal Error: mergeToken: endIndex < startIndex");
    if (start < 0 || static_cast<size_t>(end) > tokens.size())
        throw std::out_of_range("Resegmenter: Internal Error: mergeToken: index out of range");
    std::string joined;
    for (int i = start; i < end; ++i) joined += tokens[i];
    tokens.erase(tokens.begin() + start, tokens.begin() + end);
    tokens.insert(tokens.begin() + start, joined);
}
