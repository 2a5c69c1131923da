// The annotations of a text line and where they are placed above or below it.
#include "qz/render/text/TextLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "qz/base/RenderLog.h"
#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

// Collects a line's annotations in order and places them against the runs they annotate. The list
// is created by the first addition, so the other methods treat a missing list as having no
// annotations. placeAnnotations works out a block offset from the run tops and stores it in the
// shared annotation objects, which is why it has an effect although it is const.
// getAnnotationRects then asks each annotation for its placement, so the offsets have to be set
// before the rectangles are read.
void TextLine::addAnnotation(std::shared_ptr<TextAnnotation> annotation) {
    if (!annotations)
        annotations = std::make_unique<std::vector<std::shared_ptr<TextAnnotation>>>();
    annotations->push_back(std::move(annotation));
}

std::vector<std::vector<Rectangle>> TextLine::getAnnotationRects() const {
    std::vector<std::vector<Rectangle>> out;
    if (!annotations) return out;
    for (const auto& a : *annotations) {
        // A null entry still yields a rectangle, from a default placement, so that index i of the
        // result stays annotation i.
        const TextAnnotation::Placement p = a ? a->getPlacement() : TextAnnotation::Placement{};
        out.push_back({Rectangle{p.inlineOffset, p.blockOffset, p.width, p.height}});
    }
    return out;
}

float TextLine::placeAnnotations(float top) const {
    if (!annotations || annotations->empty()) return top;
    const auto hasFlag = [&](int32_t c, uint32_t flag) {
        const UnicodeEntry* e = getCharacterEntryAt(c);
        return e != nullptr && e->has(flag);
    };
    // The edge of the base runs on the annotation's side: the highest run top above the text,
    // the lowest run top plus its em size below it.
    const auto edgeOf = [&](const TextAnnotation& a) {
        // The start value doubles as the mark for "no run overlaps the base": callers compare the
        // magnitude with FLT_MAX before using the edge. With y growing downwards, runs with tops 4
        // and 7 and font sizes 12 and 8 give 4 above the text, and max(16, 15) = 16 below it.
        float edge = a.isUnder() ? -FLT_MAX : FLT_MAX;
        for (const TextRun& run : runs) {
            // Both ranges are inclusive, so sharing a single character is enough for a run to
            // count.
            if (run.lastChar < a.getBaseStart() || run.firstChar > a.getBaseEnd()) continue;
            const float runTop = getRunTop(run);
            edge =
                a.isUnder() ? std::max(edge, runTop + run.getFontSize()) : std::min(edge, runTop);
        }
        return edge;
    };
    size_t groupStart = 0;
    float groupUnder = -FLT_MAX;
    float groupOver = FLT_MAX;
    for (size_t i = 0; i < annotations->size(); ++i) {
        TextAnnotation* a = (*annotations)[i].get();
        if (a == nullptr) continue;
        const float edge = edgeOf(*a);
        // An annotation whose base does not start on a flagged character belongs to no group and
        // takes its own edge.
        if (!hasFlag(a->getBaseStart(), kAnnotationBase)) {
            if (std::fabs(edge) != FLT_MAX) a->setBlockOffset(edge);
        } else {
            if (hasFlag(a->getBaseStart(), kAnnotationGroupStart)) {
                groupStart = i;
                groupUnder = -FLT_MAX;
                groupOver = FLT_MAX;
            }
            if (a->isUnder()) {
                groupUnder = std::max(groupUnder, edge);
            } else {
                groupOver = std::min(groupOver, edge);
            }
            // The last annotation of the line also closes a group, since the end flag may sit on a
            // character this line does not hold.
            if (hasFlag(a->getBaseEnd(), kAnnotationGroupEnd) || i + 1 == annotations->size()) {
                for (size_t k = groupStart; k <= i; ++k) {
                    TextAnnotation* member = (*annotations)[k].get();
                    // Ungrouped annotations can lie between group members; they keep the edge they
                    // were given on their own.
                    if (member == nullptr || !hasFlag(member->getBaseStart(), kAnnotationBase))
                        continue;
                    // The two sides are levelled separately: members above with edges 4 and 6 both
                    // get 4, and members below take the largest edge.
                    const float shared = member->isUnder() ? groupUnder : groupOver;
                    if (std::fabs(shared) != FLT_MAX) member->setBlockOffset(shared);
                }
                groupStart = i + 1;
                groupUnder = -FLT_MAX;
                groupOver = FLT_MAX;
            }
        }
        top = std::min(top, a->getTop());
    }
    return top;
}

}  // namespace qz
