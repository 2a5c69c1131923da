// The interpreter of inflection-rule texts: a rule turns an inflected word into a base form.
#pragma once

#include <string>
#include <vector>

namespace QZDictionary {

// A rule is steps separated by ";"; a step is a decimal position, an operation character
// ("*" insert from the start, "+" insert from the end, "-" remove the affix ending at the
// position from the end, "/" remove the affix starting at the position) and an affix.
// Positions and lengths count characters of the UTF-8 word; comparisons are byte for byte.
class DisInflection {
  public:
    // Splits at any of `separators`, skipping empty tokens. With keepSeparators each token is
    // followed by the character after it in the text (a NUL after the last). False when that
    // character is white space.
    static bool tokenize(const std::string& text, const std::string& separators,
                         std::vector<std::string>& tokens, bool keepSeparators);
    // True with `baseForm` set; false, leaving it untouched, when a step does not apply or
    // cannot be read.
    static bool disInflect(const std::string& word, const std::string& rule, std::string& baseForm);
};

}  // namespace QZDictionary
