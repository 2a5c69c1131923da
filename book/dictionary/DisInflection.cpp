// Applying inflection rules to words, step by step.
#include "DisInflection.h"

#include <cctype>
#include <sstream>

namespace QZDictionary {

namespace {

bool inflectionIsLeadByte(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

long long inflectionCharLength(const std::string& text) {
    long long count = 0;
    for (unsigned char byte : text) count += inflectionIsLeadByte(byte) ? 1 : 0;
    return count;
}

// The byte offset of character `index`; the text's size for the index past the last.
std::size_t inflectionByteOffset(const std::string& text, long long index) {
    long long seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!inflectionIsLeadByte(static_cast<unsigned char>(text[i]))) continue;
        if (seen == index) return i;
        ++seen;
    }
    return text.size();
}

bool inflectionMatchesAt(const std::string& word, long long charIndex, const std::string& affix) {
    const std::size_t at = inflectionByteOffset(word, charIndex);
    return word.size() - at >= affix.size() && word.compare(at, affix.size(), affix) == 0;
}

void inflectionErase(std::string& word, long long charIndex, long long count) {
    const std::size_t from = inflectionByteOffset(word, charIndex);
    const std::size_t to = inflectionByteOffset(word, charIndex + count);
    word.erase(from, to - from);
}

// Applies one step to `word`; false when it does not apply.
bool inflectionApplyStep(std::string& word, long long position, char operation,
                         const std::string& affix) {
    const long long length = inflectionCharLength(word);
    const long long affixLength = inflectionCharLength(affix);
    switch (operation) {
        case '*':
            if (position < 0 || position > length) return false;
            word.insert(inflectionByteOffset(word, position), affix);
            return true;
        case '+':
            if (position < 0 || position > length) return false;
            word.insert(inflectionByteOffset(word, length - position), affix);
            return true;
        case '-': {
            const long long start = length - position - affixLength;
            if (position < 0 || start < 0 || (position == 0 && start == 0)) return false;
            if (!inflectionMatchesAt(word, start, affix)) return false;
            inflectionErase(word, start, affixLength);
            return true;
        }
        case '/':
            if (position < 0 || (position == 0 && affixLength == length)) return false;
            if (position > length || position + affixLength > length) return false;
            if (!inflectionMatchesAt(word, position, affix)) return false;
            inflectionErase(word, position, affixLength);
            return true;
        default:
            return true;
    }
}

}  // namespace

bool DisInflection::tokenize(const std::string& text, const std::string& separators,
                             std::vector<std::string>& tokens, bool keepSeparators) {
    std::size_t at = text.find_first_not_of(separators);
    while (at != std::string::npos) {
        std::size_t end = text.find_first_of(separators, at);
        if (end == std::string::npos) end = text.size();
        tokens.push_back(text.substr(at, end - at));
        if (keepSeparators) {
            const char next = end < text.size() ? text[end] : '\0';
            if (next != '\0' && std::isspace(static_cast<unsigned char>(next))) return false;
            tokens.push_back(std::string(1, next));
        }
        at = end < text.size() ? text.find_first_not_of(separators, end) : std::string::npos;
    }
    return true;
}

bool DisInflection::disInflect(const std::string& word, const std::string& rule,
                               std::string& baseForm) {
    std::vector<std::string> items;
    tokenize(rule, ";+*-/", items, true);
    std::string text = word;
    // Each step is position, operation, affix and the step's separator.
    for (std::size_t group = 0; group < items.size(); group += 4) {
        if (group + 2 >= items.size()) return false;
        std::istringstream positionText(items[group]);
        long long position = 0;
        if (!(positionText >> position)) return false;
        std::istringstream operationText(items[group + 1]);
        char operation = 0;
        if (!(operationText >> operation)) return false;
        if (!inflectionApplyStep(text, position, operation, items[group + 2])) return false;
    }
    baseForm = text;
    return true;
}

}  // namespace QZDictionary
