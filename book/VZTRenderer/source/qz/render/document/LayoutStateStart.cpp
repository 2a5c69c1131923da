// Starting pagination at a position: the section's flow is walked forward to the structure
// that holds the position and moved into it by the position's offset, and the position's index
// becomes the start of pagination.
#include <algorithm>

#include "model/DocSection.h"
#include "model/IBookPositionInfo.h"
#include "model/LayoutImpl.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/document/RenderDocSection.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/tree/ContentFlowIterator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kStartStoryName = qzsdk::qzSymbol("story_name");

// Whether the element lies in the structure's subtree (a few levels deep at most).
bool subtreeHolds(qzsdk::IStructure& structure, qzsdk::ElementID element, int depth) {
    if (structure.getElementID() == element) return true;
    if (depth >= ContentFlowIterator::kMaxParentDepth) return false;
    for (const auto& child : structure.getChildList()) {
        if (child && subtreeHolds(*child, element, depth + 1)) return true;
    }
    return false;
}

}  // namespace

bool LayoutState::startPaginationAtPosition(const qzsdk::Position& position) {
    status = kStatusPaginating;
    initPagination();
    const std::shared_ptr<RenderDocSection> section = getSection();
    if (!section || !section->getDocSection()) return false;
    RenderConditionContext context(weak_from_this(), section->getPropertyList().get());
    std::shared_ptr<qzsdk::IConditionalLayout> layout;
    section->getDocSection()->getPageTemplate(layout, &context);
    const StructurePtr pageTemplate = layout ? layout->getStructure() : nullptr;
    if (!pageTemplate) return false;
    const auto& properties = pageTemplate->getPropertyList();
    const qzsdk::PropertyValue story =
        properties ? properties->getProperty(kStartStoryName) : qzsdk::PropertyValue();
    const FlowPtr flow = story.isSymbol() && story.getPayload() != 0
                             ? getOrCreateFlow(story.getPayload())
                             : createFlowIterator(pageTemplate, 0, pageTemplate->getElementID());
    if (!flow || !seekFlow(position, pageTemplate, flow, 0)) {
        logErrorf("Failed to start pagination at position %d:%d",
                  static_cast<int>(position.getElementID()),
                  static_cast<int>(position.getElementOffset().value()));
        return false;
    }
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    const int rc = book_ ? book_->getBookPositionInfo(info) : 1;
    throwIfError(rc != 0 || !info ? (rc != 0 ? rc : 1) : 0, "startPaginationAtPosition", 1057);
    unsigned pid = 0;
    throwIfError(info->getPIDForPosition(position, pid), "startPaginationAtPosition", 1058);
    startPositionIndex = static_cast<int32_t>(pid);
    pageStartIndex = startPositionIndex;
    return true;
}

bool LayoutState::seekFlow(const qzsdk::Position& target, const StructurePtr& owner,
                           const FlowPtr& flow, int depth) {
    (void)owner;
    (void)depth;
    for (;;) {
        const StructurePtr structure = flow->getCurrentStructure();
        if (!structure) return false;
        if (structure->getElementID() == target.getElementID()) {
            enterStructure(target, structure, flow);
            return true;
        }
        // A target inside a block that holds other structures: the page begins with the block.
        if (subtreeHolds(*structure, target.getElementID(), 0)) return true;
        for (const auto& paragraph : structure->getParagraphs()) {
            if (paragraph && paragraph->getElementId() == target.getElementID()) {
                enterStructure(target, structure, flow);
                return true;
            }
        }
        flow->next();
    }
}

void LayoutState::enterStructure(const qzsdk::Position& target, const StructurePtr& structure,
                                 const FlowPtr& flow) {
    uint32_t remaining = target.getElementOffset().value();
    while (remaining > 0 && flow->getCurrentStructure() == structure) {
        int index = 0;
        const std::shared_ptr<RenderParagraph> paragraph = flow->getRenderParagraph(&index);
        const auto& model = flow->getStructureIterator();
        int offset = 0;
        const std::shared_ptr<qzsdk::__Paragraph> text =
            model ? model->getParagraph(&offset) : nullptr;
        if (!paragraph || !text) break;
        const uint32_t length = text->charLength();
        if (offset < 0 || static_cast<uint32_t>(offset) >= length) break;
        const uint32_t step = std::min(length - static_cast<uint32_t>(offset), remaining);
        flow->advance(step);
        remaining -= step;
    }
}

}  // namespace qz
