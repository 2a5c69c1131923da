// A text line's share of the document renderer's back link: the link run that holds the
// position to return to is lit up, and the back link's icon is drawn beside it.
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/BackLinkState.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/tree/TextLineRenderer.h"

namespace qz {

namespace {

constexpr qzsdk::PropertyName kBackLinkLinkTo = qzsdk::qzSymbol("link_to");
// The glyphs of a link back are drawn in white over its highlight.
constexpr uint32_t kBackLinkGlyphColor = 0xffffffffu;
constexpr int kBackLinkListItem = 7;

qzsdk::PropertyValue linkOfRun(const TextRun& run) {
    return run.style ? run.style->getProperty(kBackLinkLinkTo) : qzsdk::PropertyValue();
}

}  // namespace

void TextLineRenderer::addBackLinkRange(__AbstractCanvas& canvas, size_t runIndex,
                                        std::vector<ColorRange>& ranges) {
    DocumentRender* renderer = line_.getDocumentRender();
    BackLinkState* back = renderer != nullptr ? renderer->getBackLinkState() : nullptr;
    if (back == nullptr) return;
    BackLinkState& link = *back;
    const TextRun& run = line_.runs[runIndex];
    if (!link.isActive() || !line_.isPositionInRun(link.getReturnPosition(), run)) return;
    const qzsdk::PropertyValue target = linkOfRun(run);
    size_t last = runIndex;
    while (last + 1 < line_.runs.size() && linkOfRun(line_.runs[last + 1]) == target) ++last;
    const qzsdk::Position first = line_.positionOf(run.firstChar);
    const qzsdk::Position end = line_.positionOf(line_.runs[last].lastChar);
    ranges.push_back({first, end, kBackLinkGlyphColor});
    std::vector<Rectangle> rects;
    line_.collectRectsInRange(first, end, rects);
    if (rects.empty()) return;
    link.setTargetBlock(static_cast<uint32_t>(target.asUnsignedInt()));
    link.drawHighlight(canvas, rects, 0.0f);
    const Container* parent = line_.getParent();
    if (link.getValue() == 0 || (parent != nullptr && parent->getContentType() == kBackLinkListItem))
        return;
    const bool rightToLeft = line_.paragraphRightToLeft != 0;
    const Rectangle* beside = &rects.front();
    for (const Rectangle& r : rects) {
        if (rightToLeft ? r.right() > beside->right() : r.left() < beside->left()) beside = &r;
    }
    link.drawIcon(canvas, &line_, run, *beside, rightToLeft);
}

}  // namespace qz
