// Starting pagination at a position: the section's flow is walked forward to the structure
// that holds the position and moved into it by the position's offset, and the position's index
// becomes the start of pagination.
#include <algorithm>
#include <optional>

#include "model/DocSection.h"
#include "model/EventsData.h"
#include "model/IBookPositionInfo.h"
#include "model/LayoutImpl.h"
#include "model/Paragraph.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kStartStoryName = qzsdk::qzSymbol("story_name");
constexpr qzsdk::SymbolID kStartTextType = qzsdk::qzSymbol("text");

bool namesStoryOf(qzsdk::IStructure& structure) {
    const auto& list = structure.getPropertyList();
    if (!list) return false;
    const qzsdk::PropertyValue story = list->getProperty(kStartStoryName);
    return story.isSymbol() && story.getPayload() != 0;
}

// Where the target lies in the paragraph, counted from the start of the paragraph's structure:
// a position of the paragraph's own element, or the character of an object embedded in it.
std::optional<uint32_t> entryOffsetIn(const qzsdk::__Paragraph& paragraph,
                                      const qzsdk::Position& target) {
    if (paragraph.getElementId() == target.getElementID()) return target.getElementOffset().value();
    for (const qzsdk::EventsData& event : paragraph.getEvents()) {
        const std::shared_ptr<qzsdk::IStructure>& embedded = event.getTarget();
        if (embedded && embedded->getElementID() == target.getElementID())
            return paragraph.getStart() + event.getOffset().value();
    }
    return std::nullopt;
}

}  // namespace

LayoutState::StructurePtr LayoutState::makeTemplateOwner(
    const StructurePtr& structure, const std::shared_ptr<qzsdk::__PropertyList>& parent) {
    StructurePtr owner = structure ? structure->duplicate() : nullptr;
    if (!owner) return structure;
    if (const auto& list = owner->getPropertyList(); list && parent)
        list->setParentProperties(parent);
    return owner;
}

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
    const StructurePtr owner = makeTemplateOwner(
        pageTemplate,
        section->getPropertyList() ? section->getPropertyList()->getProperties() : nullptr);
    const auto& properties = owner->getPropertyList();
    const qzsdk::PropertyValue story =
        properties ? properties->getProperty(kStartStoryName) : qzsdk::PropertyValue();
    const bool namesStory = story.isSymbol() && story.getPayload() != 0;
    const FlowPtr flow = namesStory ? getOrCreateFlow(story.getPayload())
                                    : createFlowIterator(owner, 0, owner->getElementID());
    if (!flow || !seekFlow(position, owner, flow, 0)) {
        logErrorf("Failed to start pagination at position %d:%d",
                  static_cast<int>(position.getElementID()),
                  static_cast<int>(position.getElementOffset().value()));
        return false;
    }
    if (!namesStory) activeFlows_[owner->getElementID()] = flow;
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
    for (;;) {
        const StructurePtr structure = flow->getCurrentStructure();
        if (!structure) return false;
        const qzsdk::ElementID id = structure->getElementID();
        if (id == target.getElementID()) {
            enterStructure(target, owner, structure, flow);
            return true;
        }
        const bool holdsText = !structure->getParagraphs().empty();
        if (!holdsText && !structure->getChildList().empty() &&
            depth < ContentFlowIterator::kMaxParentDepth) {
            // A block: the target is looked for inside it, with a flow of its own that the
            // block's container takes up when the page lays it out.
            const StructurePtr nestedOwner =
                makeTemplateOwner(structure, owner ? owner->getPropertyList() : nullptr);
            const auto nested = std::make_shared<ContentFlowIterator>(
                weak_from_this(), nestedOwner, nestedOwner->getChildList(), 0);
            if (seekFlow(target, nestedOwner, nested, depth + 1)) {
                activeFlows_[id] = nested;
                return true;
            }
            finishedFlows_[id] = nested;
        } else if (holdsText && advanceToEntry(target, owner, structure, flow)) {
            return true;
        }
        flow->next();
    }
}

bool LayoutState::advanceToEntry(const qzsdk::Position& target, const StructurePtr& owner,
                                 const StructurePtr& structure, const FlowPtr& flow) {
    for (const auto& paragraph : structure->getParagraphs()) {
        if (!paragraph) continue;
        if (const std::optional<uint32_t> offset = entryOffsetIn(*paragraph, target)) {
            const qzsdk::Position inStructure(structure->getElementID(),
                                              qzsdk::ElementOffset::scalar(*offset));
            enterStructure(inStructure, owner, structure, flow);
            return true;
        }
    }
    return false;
}

void LayoutState::enterStructure(const qzsdk::Position& target, const StructurePtr& owner,
                                 const StructurePtr& structure, const FlowPtr& flow) {
    // A text content walks the text of its flow's text structures itself; any other structure
    // (or text under a container) is laid out by a container of its own over a flow of its
    // own, recorded under its id for that container to take up.
    const bool textOfFlow =
        owner && owner->getType() == kStartTextType && structure->getType() == kStartTextType;
    FlowPtr walk = flow;
    if (!textOfFlow && !namesStoryOf(*structure)) {
        const StructurePtr entered =
            makeTemplateOwner(structure, owner ? owner->getPropertyList() : nullptr);
        const qzsdk::ParagraphList paragraphs = entered->getParagraphs();
        walk = paragraphs.empty() ? std::make_shared<ContentFlowIterator>(
                                        weak_from_this(), entered, entered->getChildList(), 0)
                                  : std::make_shared<ContentFlowIterator>(weak_from_this(), entered,
                                                                          paragraphs, 0);
        activeFlows_[structure->getElementID()] = walk;
    }
    consumeOffset(*walk, structure->getElementID(), target.getElementOffset().value());
}

void LayoutState::consumeOffset(ContentFlowIterator& flow, qzsdk::ElementID element,
                                uint32_t remaining) {
    while (remaining > 0) {
        const auto& model = flow.getStructureIterator();
        int offset = 0;
        const std::shared_ptr<qzsdk::__Paragraph> text =
            model ? model->getParagraph(&offset) : nullptr;
        // The offset runs over the element's text only: it stops where that ends.
        if (!text || text->getElementId() != element) break;
        const uint32_t length = text->charLength();
        if (offset < 0 || static_cast<uint32_t>(offset) >= length) break;
        const uint32_t step = std::min(length - static_cast<uint32_t>(offset), remaining);
        flow.advance(step);
        remaining -= step;
    }
}

}  // namespace qz
