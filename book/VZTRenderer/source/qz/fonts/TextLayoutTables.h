// Constant tables of the text layout: style defaults applied to text, the justification
// threshold, the three text-decoration descriptors, the inline edge property sets and the line
// breaker's character tables. Built once when the library loads; read without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace fontaccess {
class FontInstance;
}

// How a default reaches a style.
enum class StyleDefaultRule {
    kIfAbsent,           // set only where the style does not have the property
    kOverride,           // always set
    kOverrideUnlessSet,  // set when the property is absent or is the symbol auto
};

struct StyleDefault {
    qzsdk::PropertyName name;
    qzsdk::PropertyValue value;
    StyleDefaultRule rule;
};

// The sets, in the order the text layout applies them.
const std::vector<StyleDefault>& textDefaults();
const std::vector<StyleDefault>& baselineReset();
const std::vector<StyleDefault>& lineHeightDefault();
// fit_width true, then the line height rule, then the text defaults.
const std::vector<StyleDefault>& fittedTextDefaults();
// font_size 0.5 em if absent, then the line height rule, then the text defaults.
const std::vector<StyleDefault>& annotationTextDefaults();

// text_background_color value meaning "no background colour" (two to the 25th minus one).
constexpr int32_t kNoTextBackgroundColor = 33554431;

// Lines of a justified paragraph compare their ratio with this value.
constexpr float kJustificationThreshold = 1.321f;

// What the text layout needs of a run to place its decorations.
class IDecoratedRun {
  public:
    virtual ~IDecoratedRun() = default;
    virtual float underlinePosition() const = 0;
    virtual float overlinePosition() const = 0;
    virtual float lineThroughPosition() const = 0;
    virtual fontaccess::FontInstance* fontInstance() const = 0;
};

// The constant data of one kind of text decoration, measured through a decorated run; the text
// layout's own decoration kinds (render/text) carry the same properties and sides.
struct TextDecorationDescriptor {
    qzsdk::PropertyName styleProperty;
    qzsdk::PropertyName colorProperty;
    qzsdk::PropertyName weightProperty;
    // Set: one line across all runs of a decorated segment, at a common position.
    bool joinRuns;
    // Set: the common position is the smallest of the runs' and the line is offset by half its
    // thickness; clear: the largest, without that offset.
    bool lowSide;
    float (*position)(const IDecoratedRun& run);
    float (*thickness)(const IDecoratedRun& run);
};

const TextDecorationDescriptor& underlineDecoration();
const TextDecorationDescriptor& overlineDecoration();
const TextDecorationDescriptor& lineThroughDecoration();

// Properties of an inline element that count only at its left or right edge.
const std::unordered_set<qzsdk::PropertyName>& leftEdgeProperties();
const std::unordered_set<qzsdk::PropertyName>& rightEdgeProperties();

// Line-break tables, keyed by code point.
const std::unordered_set<uint32_t>& infixSeparators();
const std::unordered_set<uint32_t>& postfixCharacters();
const std::map<uint32_t, uint32_t>& unbreakablePairs();

// True when `first` is a key of the unbreakable pairs and `second` its value.
bool isUnbreakablePair(uint32_t first, uint32_t second);
// The number rule: separators and postfix signs stay with the digits around them.
bool keepsNumberTogether(uint32_t previous, uint32_t next);

}  // namespace qz
