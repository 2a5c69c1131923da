// The least of text layout that the box layout of containers needs.
#include "qz/render/text/TextLayoutServices.h"

#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/OrientedPropertyList.h"

namespace qz {

namespace {

using qzsdk::qzSymbol;

constexpr qzsdk::SymbolID kVerticalLr = qzSymbol("vertical_lr");
constexpr qzsdk::SymbolID kVerticalRl = qzSymbol("vertical_rl");

bool isVertical(qzsdk::SymbolID mode) {
    return mode == kVerticalLr || mode == kVerticalRl;
}

}  // namespace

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
    if (isVertical(a) == isVertical(b)) return size;
    return {size.second, size.first};
}

int MarginLimiter::limit(const BoxEdges&, const BoxEdges&, float lineWidth, float inlineSize, float,
                         const Language*) {
    // Margins are only limited when the line is narrower than the box's inline size; the
    // rules that then choose an alignment belong to text layout. Nothing is limited here.
    (void)lineWidth;
    (void)inlineSize;
    return kNothing;
}

void MarginLimiter::writeBack(BoxEdges&, BoxEdges&) const {}

}  // namespace qz
