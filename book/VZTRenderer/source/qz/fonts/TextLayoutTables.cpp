// The constant tables of the text layout.
#include "qz/fonts/TextLayoutTables.h"

#include <unicode/uchar.h>

#include "qz/fonts/Font.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Builds the constant data of the text layout (style default lists, decoration descriptors, edge
// property sets and character tables) and answers two questions from the character tables. Each
// accessor owns one function-local static, built on its first call and returned by reference from
// then on. The load-time flag calls the style, edge and character accessors during static
// initialization, so later calls only read finished tables. Longer default lists are assembled
// from the same two builders as the shorter ones, which keeps their common entries identical.
PropertyValue sym(qzsdk::SymbolID id) {
    return PropertyValue::fromSymbol(id);
}
PropertyValue integer(int value) {
    return PropertyValue::fromInt(value, PropertyValue::px);
}
PropertyValue ems(float value) {
    return PropertyValue::fromFloat(value, PropertyValue::em);
}

// Every entry uses kIfAbsent, so a value the style already has survives. The list is returned by
// value because it serves both as a table of its own and as the tail of the longer lists.
std::vector<StyleDefault> buildTextDefaults() {
    using R = StyleDefaultRule;
    return {
        {qzSymbol("baseline_style"), sym(qzSymbol("normal")), R::kIfAbsent},
        {qzSymbol("underline"), sym(qzSymbol("none")), R::kIfAbsent},
        {qzSymbol("strikethrough"), sym(qzSymbol("none")), R::kIfAbsent},
        {qzSymbol("overline"), sym(qzSymbol("none")), R::kIfAbsent},
        {qzSymbol("text_emphasis_style"), sym(qzSymbol("none")), R::kIfAbsent},
        {qzSymbol("text_indent"), integer(0), R::kIfAbsent},
        {qzSymbol("text_alignment"), sym(qzSymbol("justify")), R::kIfAbsent},
        {qzSymbol("space_after"), integer(0), R::kIfAbsent},
        {qzSymbol("text_orientation"), sym(qzSymbol("auto")), R::kIfAbsent},
        {qzSymbol("text_background_color"), integer(kNoTextBackgroundColor), R::kIfAbsent},
    };
}

// The rule also replaces the symbol auto: a style with line_height auto ends up with 1 em, while
// one with 1.5 em keeps it.
std::vector<StyleDefault> buildLineHeight() {
    return {{qzSymbol("line_height"), ems(1.0f), StyleDefaultRule::kOverrideUnlessSet}};
}

// A leading set followed by the line height rule and the text defaults.
std::vector<StyleDefault> followedByTextRules(std::vector<StyleDefault> lead) {
    // Order matters to whoever applies the list: the lead entries stay in front, then the line
    // height, then the text defaults. A lead of one entry gives 1 + 1 + 10 = 12 entries.
    for (const auto& d : buildLineHeight()) lead.push_back(d);
    for (const auto& d : buildTextDefaults()) lead.push_back(d);
    return lead;
}

float underlineAt(const IDecoratedRun& run) {
    return run.underlinePosition();
}
float overlineAt(const IDecoratedRun& run) {
    return run.overlinePosition();
}
float lineThroughAt(const IDecoratedRun& run) {
    return run.lineThroughPosition();
}
// A run without a font instance yields thickness 0 rather than a dereferenced null; the other two
// thickness functions follow the same rule.
float underlineThickness(const IDecoratedRun& run) {
    fontaccess::FontInstance* f = run.fontInstance();
    return f != nullptr ? f->getUnderlineThickness() : 0.0f;
}
// Takes the font's general decoration thickness, not its underline thickness, so the two lines can
// differ in weight within one run.
float overlineThickness(const IDecoratedRun& run) {
    fontaccess::FontInstance* f = run.fontInstance();
    return f != nullptr ? f->getDecorationThickness() : 0.0f;
}
float lineThroughThickness(const IDecoratedRun& run) {
    fontaccess::FontInstance* f = run.fontInstance();
    return f != nullptr ? f->getStrikeoutThickness() : 0.0f;
}

bool isDigit(uint32_t c) {
    // The range check comes before the cast because UChar32 is signed: 0xFFFFFFFF would otherwise
    // become -1. u_isdigit accepts decimal digits of any script, so 0x0663 counts as well as
    // 0x0033.
    return c <= 0x10FFFF && u_isdigit(static_cast<UChar32>(c));
}

// Every table is built while the library loads.
[[maybe_unused]] const bool kTextLayoutTablesBuiltAtLoad = [] {
    // The calls are made for their side effect of building the statics, and the results are
    // dropped. A new table needs its accessor added here to be built at load as well.
    textDefaults();
    baselineReset();
    lineHeightDefault();
    fittedTextDefaults();
    annotationTextDefaults();
    leftEdgeProperties();
    rightEdgeProperties();
    infixSeparators();
    postfixCharacters();
    unbreakablePairs();
    return true;
}();

}  // namespace

const std::vector<StyleDefault>& textDefaults() {
    static const std::vector<StyleDefault> table = buildTextDefaults();
    return table;
}

const std::vector<StyleDefault>& baselineReset() {
    // Unlike the text defaults, these entries replace values the style already has: a
    // baseline_shift of 3 px becomes 0.
    static const std::vector<StyleDefault> table = {
        {qzSymbol("baseline_style"), sym(qzSymbol("normal")), StyleDefaultRule::kOverride},
        {qzSymbol("baseline_shift"), integer(0), StyleDefaultRule::kOverride},
    };
    return table;
}

const std::vector<StyleDefault>& lineHeightDefault() {
    static const std::vector<StyleDefault> table = buildLineHeight();
    return table;
}

const std::vector<StyleDefault>& fittedTextDefaults() {
    // fit_width is forced to true whatever the style says, whereas the entries appended after it
    // still respect values already set.
    static const std::vector<StyleDefault> table = followedByTextRules(
        {{qzSymbol("fit_width"), PropertyValue::True, StyleDefaultRule::kOverride}});
    return table;
}

const std::vector<StyleDefault>& annotationTextDefaults() {
    // The half-size font applies only when the style names no font_size, so an explicit size wins.
    static const std::vector<StyleDefault> table =
        followedByTextRules({{qzSymbol("font_size"), ems(0.5f), StyleDefaultRule::kIfAbsent}});
    return table;
}

const TextDecorationDescriptor& underlineDecoration() {
    // The initializers are positional, and the two adjacent flags are joinRuns and then lowSide;
    // swapping them would still compile. With both set, joined runs at -1.5 and -2 share the
    // smaller position, -2.
    static const TextDecorationDescriptor kind{qzSymbol("underline"),
                                         qzSymbol("underline_color"),
                                         qzSymbol("underline_weight"),
                                         true,
                                         true,
                                         underlineAt,
                                         underlineThickness};
    return kind;
}

const TextDecorationDescriptor& overlineDecoration() {
    // Joined like the underline, but with lowSide clear the largest position wins: runs at 8 and
    // 11 share 11, without the half-thickness offset.
    static const TextDecorationDescriptor kind{
        qzSymbol("overline"), qzSymbol("overline_color"), qzSymbol("overline_weight"), true, false,
        overlineAt,           overlineThickness};
    return kind;
}

const TextDecorationDescriptor& lineThroughDecoration() {
    // joinRuns is clear, so a segment with several runs does not get one common line through all
    // of them.
    static const TextDecorationDescriptor kind{qzSymbol("strikethrough"),
                                         qzSymbol("strikethrough_color"),
                                         qzSymbol("strikethrough_weight"),
                                         false,
                                         true,
                                         lineThroughAt,
                                         lineThroughThickness};
    return kind;
}

const std::unordered_set<qzsdk::PropertyName>& leftEdgeProperties() {
    static const std::unordered_set<qzsdk::PropertyName> set = {
        qzSymbol("padding_left"), qzSymbol("margin_left"), qzSymbol("border_weight_left")};
    return set;
}

const std::unordered_set<qzsdk::PropertyName>& rightEdgeProperties() {
    static const std::unordered_set<qzsdk::PropertyName> set = {
        qzSymbol("padding_right"), qzSymbol("margin_right"), qzSymbol("border_weight_right")};
    return set;
}

const std::unordered_set<uint32_t>& infixSeparators() {
    static const std::unordered_set<uint32_t> set = {0x002C, 0x002E, 0x003A, 0x003B, 0x037E,
                                                     0x0589, 0x060C, 0x060D, 0x07F8, 0x2044,
                                                     0xFE10, 0xFE13, 0xFE14, 0x002F};
    return set;
}

const std::unordered_set<uint32_t>& postfixCharacters() {
    static const std::unordered_set<uint32_t> set = {
        0x0025, 0x00A2, 0x00B0, 0x060B, 0x066A, 0x2030, 0x2031, 0x2032, 0x2033, 0x2034,
        0x2035, 0x2036, 0x2037, 0x20A7, 0x2103, 0x2109, 0xFDFC, 0xFE6A, 0xFF05, 0xFFE0};
    return set;
}

const std::map<uint32_t, uint32_t>& unbreakablePairs() {
    // The map is directional and holds one follower for each first character. Both 0x3033 and
    // 0x3034 pair with 0x3035, but 0x3035 followed by 0x3033 is not a pair.
    static const std::map<uint32_t, uint32_t> map = {
        {0x2014, 0x2014}, {0x2025, 0x2025}, {0x2026, 0x2026}, {0x2500, 0x2500},
        {0x3033, 0x3035}, {0x3034, 0x3035}, {0xFE30, 0xFE30}, {0xFE31, 0xFE31}};
    return map;
}

bool isUnbreakablePair(uint32_t first, uint32_t second) {
    const auto& pairs = unbreakablePairs();
    const auto it = pairs.find(first);
    return it != pairs.end() && it->second == second;
}

bool keepsNumberTogether(uint32_t previous, uint32_t next) {
    const auto& infix = infixSeparators();
    // A separator is judged without looking at what came before it: '.' then '5' holds together,
    // and so does ',' then ',', but '.' then '%' does not.
    if (infix.count(previous) != 0) return infix.count(next) != 0 || isDigit(next);
    if (isDigit(previous)) {
        // After a digit a postfix character is accepted too, so '5' then '%' stays together while
        // '5' then 'a' does not.
        return isDigit(next) || infix.count(next) != 0 || postfixCharacters().count(next) != 0;
    }
    // Postfix characters matter only as the second of the two, so '%' then '5' ends here with
    // false.
    return false;
}

}  // namespace qz
