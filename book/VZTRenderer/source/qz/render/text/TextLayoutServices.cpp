// The least of text layout that the box layout of containers needs.
#include "qz/render/text/TextLayoutServices.h"

#include <algorithm>
#include <cmath>

#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LanguageStrategy.h"
#include "qz/render/content/OrientedPropertyList.h"

namespace qz {

namespace {

using qzsdk::qzSymbol;

// Adjusts styles and margins when a box changes writing mode or its side spacing grows too large.
// The free functions work on a style through an oriented view or on a plain size pair.
// MarginLimiter is a two-step object: limit reads the edges, decides and keeps the four shrunken
// lengths, and writeBack later stores them. Both steps share the quarter turns kept by limit, so
// writeBack only makes sense after it.
constexpr qzsdk::SymbolID kVerticalLr = qzSymbol("vertical_lr");
constexpr qzsdk::SymbolID kVerticalRl = qzSymbol("vertical_rl");

bool textLayoutServicesIsVertical(qzsdk::SymbolID mode) {
    return mode == kVerticalLr || mode == kVerticalRl;
}

}  // namespace

// Also clears the two baseline properties that setVerticalParentBaseline sets, so where both apply
// to one view the reset has to come first.
void resetInheritedTextProperties(const OrientedPropertyList& view) {
    static constexpr qzsdk::PropertyName kInherited[] = {
        qzSymbol("baseline_style"),      qzSymbol("baseline_shift"), qzSymbol("text_alignment"),
        qzSymbol("text_alignment_last"), qzSymbol("text_indent"),
    };
    for (qzsdk::PropertyName name : kInherited) view.unsetProperty(name);
}

void setVerticalParentBaseline(const OrientedPropertyList& view) {
    view.setProperty(qzSymbol("baseline_style"),
                     qzsdk::PropertyValue::fromSymbol(qzSymbol("center")), true);
    view.setProperty(qzSymbol("baseline_shift"), qzsdk::PropertyValue::Zero, true);
}

std::pair<float, float> orientSizeForWritingMode(std::pair<float, float> size, qzsdk::SymbolID a,
                                                 qzsdk::SymbolID b) {
    // Any mode other than the two vertical ones, an unset one included, counts as horizontal. From
    // horizontal to vertical (600, 800) becomes (800, 600); between the two vertical modes it
    // stays.
    if (textLayoutServicesIsVertical(a) == textLayoutServicesIsVertical(b)) return size;
    return {size.second, size.first};
}

int MarginLimiter::limit(const BoxEdges& margin, const BoxEdges& padding, float lineWidth,
                         float inlineSize, float fontSize, const BaseLanguageStrategy* strategy,
                         int quarterTurns) {
    quarterTurns_ = quarterTurns;
    // Cleared before the early returns, so a reused limiter does not write back the lengths of an
    // earlier call.
    changed_ = false;
    marginStart_ = margin.getLogicalSide(BoxEdges::kLeft, quarterTurns);
    marginEnd_ = margin.getLogicalSide(BoxEdges::kRight, quarterTurns);
    paddingStart_ = padding.getLogicalSide(BoxEdges::kLeft, quarterTurns);
    paddingEnd_ = padding.getLogicalSide(BoxEdges::kRight, quarterTurns);
    if (!strategy) strategy = BaseLanguageStrategy::forLanguage(0u);
    const MarginLimits limits = strategy->getMarginLimits();
    // The negated comparisons also turn away NaN, and they protect the divisions by fontSize and
    // widthDivisor below.
    if (!(fontSize > 0.0f) || !(inlineSize > 0.0f) || !(limits.widthDivisor > 0.0f)) {
        return kNothing;
    }

    const float start = marginStart_ + paddingStart_;
    const float end = marginEnd_ + paddingEnd_;
    const float pageWidth = lineWidth > 0.0f ? lineWidth : inlineSize;
    const float truncated = std::fabs(std::trunc(start)) + std::fabs(std::trunc(end));
    if (truncated <= limits.maximumFraction * pageWidth) return kNothing;

    const float threshold = limits.sideThreshold * fontSize;
    const bool longStart = std::fabs(start) > threshold;
    const bool longEnd = std::fabs(end) > threshold;
    int answer;
    if (longStart != longEnd) {
        answer = longStart ? kAlignEnd : kAlignStart;
    } else {
        answer = std::fabs(start) > std::fabs(end) ? kAlignEnd : kAlignStart;
    }

    const float total = std::fabs(start) + std::fabs(end);
    const float wanted = std::min(total / fontSize / limits.widthDivisor * inlineSize,
                                  limits.maximumFraction * inlineSize);
    // Whole ems only. With fraction 0.5, divisor 20, font size 12, inline size 200 and total 150,
    // wanted is min(125, 100) = 100, reduced is 96 and factor is 0.64, so a margin of 100 becomes
    // 64. A wanted length below one em brings all four to 0.
    const float reduced = std::floor(wanted / fontSize) * fontSize;
    const float factor = total > 0.0f ? reduced / total : 0.0f;
    marginStart_ *= factor;
    marginEnd_ *= factor;
    paddingStart_ *= factor;
    paddingEnd_ *= factor;
    changed_ = true;
    return answer;
}

void MarginLimiter::writeBack(BoxEdges& margin, BoxEdges& padding) const {
    if (!changed_) return;
    margin.setLogicalSide(BoxEdges::kLeft, quarterTurns_, marginStart_);
    margin.setLogicalSide(BoxEdges::kRight, quarterTurns_, marginEnd_);
    padding.setLogicalSide(BoxEdges::kLeft, quarterTurns_, paddingStart_);
    padding.setLogicalSide(BoxEdges::kRight, quarterTurns_, paddingEnd_);
}

}  // namespace qz
