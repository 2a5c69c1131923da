// The language strategies and the choice of one by language code.
#include "qz/render/content/LanguageStrategy.h"

#include <cmath>

#include "qz/tables/Language.h"

namespace qz {

void fillLineSpacingRange(LineSpacingRange& range) {
    range.largest = 2.0f;
    range.smallest = 0.8f;
}

int BaseLanguageStrategy::estimateLineCount(int perLine, int remaining) const {
    if (perLine <= 0 || remaining <= 0) return 0;
    const float lines = static_cast<float>(remaining) / static_cast<float>(perLine);
    // The tolerance covers a single line: 12 characters at 10 a line count as one line and 13 as
    // two, but 22 count as three, since longer texts are rounded up.
    if (lines <= 1.2f) return 1;
    return static_cast<int>(std::ceil(lines));
}

int JPLanguageStrategy::estimateLineCount(int perLine, int remaining) const {
    if (perLine <= 0 || remaining <= 0) return 0;
    // Integer division rounded up, without the tolerance of the base strategy: 11 characters at 10
    // a line give (11 + 9) / 10 = 2, where the base gives 1.
    return (remaining + perLine - 1) / perLine;
}

namespace {

const BaseLanguageStrategy* baseStrategy() {
    // A local static is built on the first call and lives until the process ends, so the pointer
    // handed out stays valid and callers can share it.
    static const BaseLanguageStrategy strategy;
    return &strategy;
}
const BaseLanguageStrategy* arabicStrategy() {
    static const ArabicLanguageStrategy strategy;
    return &strategy;
}
const BaseLanguageStrategy* indicStrategy() {
    static const IndicLanguageStrategy strategy;
    return &strategy;
}
const BaseLanguageStrategy* japaneseStrategy() {
    static const JPLanguageStrategy strategy;
    return &strategy;
}
const BaseLanguageStrategy* traditionalChineseStrategy() {
    static const TraditionalChineseLanguageStrategy strategy;
    return &strategy;
}

}  // namespace

const BaseLanguageStrategy* BaseLanguageStrategy::forLanguage(unsigned code) {
    switch (code) {
        case 7:
            return arabicStrategy();
        case 31:
        case 32:
        case 34:
            return traditionalChineseStrategy();
        case 62:
        case 67:
        case 108:
        case 111:
        case 157:
            return indicStrategy();
        case 80:
            return japaneseStrategy();
        default:
            return baseStrategy();
    }
}

const BaseLanguageStrategy* BaseLanguageStrategy::forLanguage(const Language* language) {
    // A missing record becomes code 0, which has no case in the switch and so ends at the base
    // strategy.
    return forLanguage(language ? static_cast<unsigned>(language->getCode()) : 0u);
}

}  // namespace qz
