// The text layout's reading position over a content flow iterator: paragraphs with their
// character index, blocks, moves on and back by characters and items, and the flow's end.
#include "qz/render/text/ContentFlowTextAdapter.h"

#include <algorithm>

#include "model/Paragraph.h"
#include "model/StructureIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContentFlowIterator.h"

namespace qz {

namespace {

// Where a structure iterator stands, as far as moving back can change it.
struct AdapterPlace {
    size_t structure = 0;
    size_t paragraph = 0;
    bool operator==(const AdapterPlace&) const = default;
};

AdapterPlace adapterPlaceOf(const qzsdk::__StructureIterator& it) {
    return {it.structureIndex(), it.paragraphIndex()};
}

// How many steps back into a previous paragraph bring the iterator onto the paragraph; -1
// when it lies at no step before the iterator. The iterator moves.
int stepsBackOnto(qzsdk::__StructureIterator& it, const qzsdk::__Paragraph& target) {
    for (int steps = 1;; ++steps) {
        const AdapterPlace before = adapterPlaceOf(it);
        // The offset is of no matter here: any count of at least one steps back.
        it.backupIntoPreviousParagraph(1);
        if (adapterPlaceOf(it) == before) return -1;
        const std::shared_ptr<qzsdk::__Paragraph> at = it.getParagraph(nullptr);
        if (sameParagraphSpan(at.get(), &target)) return steps;
    }
}

}  // namespace

ContentFlowTextAdapter::ContentFlowTextAdapter(std::shared_ptr<ContentFlowIterator> flow,
                                               std::shared_ptr<LayoutContext> context)
    : flow_(std::move(flow)), context_(std::move(context)) {
    floatsPending = flow_ && flow_->hasPendingContent();
}

ContentFlowTextAdapter::~ContentFlowTextAdapter() = default;

std::shared_ptr<ILayoutState> ContentFlowTextAdapter::getLayoutState() const {
    return flow_ ? flow_->getOwner() : nullptr;
}

bool ContentFlowTextAdapter::isExhausted() const {
    return !flow_ || flow_->isAtEnd(true, false);
}

bool ContentFlowTextAdapter::hasPendingLoad() const {
    if (Container::hasPendingLoad(context_)) return true;
    // A cancelled layout places nothing more; its result carries the same status bit.
    const std::shared_ptr<ILayoutState> state = getLayoutState();
    return state && state->isCancelled();
}

std::shared_ptr<qzsdk::__Paragraph> ContentFlowTextAdapter::modelParagraph(uint32_t& offset) const {
    offset = 0;
    if (!flow_ || !flow_->getStructureIterator()) return nullptr;
    int index = 0;
    std::shared_ptr<qzsdk::__Paragraph> paragraph =
        flow_->getStructureIterator()->getParagraph(&index);
    offset = index > 0 ? static_cast<uint32_t>(index) : 0u;
    return paragraph;
}

std::shared_ptr<RenderParagraph> ContentFlowTextAdapter::currentParagraph(uint32_t& charIndex) {
    charIndex = 0;
    if (!flow_) return nullptr;
    int index = 0;
    std::shared_ptr<RenderParagraph> paragraph = flow_->getRenderParagraph(&index);
    charIndex = index > 0 ? static_cast<uint32_t>(index) : 0u;
    if (replaced_) {
        if (paragraph && sameParagraphSpan(&paragraph->paragraph(), replacedFor_.get())) {
            return replaced_;
        }
        replaced_.reset();
        replacedFor_.reset();
    }
    return paragraph;
}

std::shared_ptr<qzsdk::IStructure> ContentFlowTextAdapter::currentStructure() const {
    return flow_ ? flow_->getCurrentStructure() : nullptr;
}

void ContentFlowTextAdapter::advance(uint32_t characters) {
    if (flow_ && characters != 0) flow_->advance(characters);
}

void ContentFlowTextAdapter::skipItem() {
    if (!flow_) return;
    uint32_t offset = 0;
    const std::shared_ptr<qzsdk::__Paragraph> paragraph = modelParagraph(offset);
    if (!paragraph) {
        flow_->next();
        return;
    }
    // Past the paragraph's last character; an empty paragraph is passed by one step.
    const uint32_t length = paragraph->charLength();
    flow_->advance(length > offset ? length - offset : 1u);
}

void ContentFlowTextAdapter::moveBack(uint32_t characters,
                                      const std::shared_ptr<RenderParagraph>& paragraph) {
    if (!flow_ || !paragraph || characters == 0) return;
    const std::shared_ptr<qzsdk::__StructureIterator>& iterator = flow_->getStructureIterator();
    if (!iterator) return;
    uint32_t offset = 0;
    const std::shared_ptr<qzsdk::__Paragraph> current = modelParagraph(offset);
    if (sameParagraphSpan(current.get(), &paragraph->paragraph())) {
        flow_->backup(std::min(characters, offset));
        return;
    }
    // The paragraph lies behind: over empty paragraphs and blocks between, if any. A paragraph
    // that is not behind the flow leaves it where it stands.
    const uint32_t length = paragraph->paragraph().charLength();
    const std::shared_ptr<qzsdk::__StructureIterator> probe = iterator->duplicate();
    const int steps = probe && length != 0 ? stepsBackOnto(*probe, paragraph->paragraph()) : -1;
    if (steps < 0) return;
    for (int i = 1; i < steps; ++i) flow_->backupIntoPreviousParagraph(1, nullptr);
    flow_->backupIntoPreviousParagraph(std::min(characters, length), paragraph);
    replaced_.reset();
    replacedFor_.reset();
}

void ContentFlowTextAdapter::stepBack() {
    if (!flow_) return;
    const std::shared_ptr<qzsdk::__StructureIterator>& iterator = flow_->getStructureIterator();
    if (!iterator) return;
    replaced_.reset();
    replacedFor_.reset();
    const bool byParagraph = iterator->hasOnlyTextContent()
                                 ? iterator->paragraphIndex() > 0
                                 : !iterator->atEnd() && iterator->paragraphIndex() > 0;
    if (!byParagraph) {
        flow_->previous();
        return;
    }
    // The item before is the paragraph before in the same structure: onto its start.
    flow_->backupIntoPreviousParagraph(1, nullptr);
    uint32_t offset = 0;
    modelParagraph(offset);
    flow_->backup(offset);
}

void ContentFlowTextAdapter::replaceParagraph(std::shared_ptr<RenderParagraph> paragraph) {
    uint32_t offset = 0;
    replacedFor_ = modelParagraph(offset);
    replaced_ = replacedFor_ ? std::move(paragraph) : nullptr;
}

bool ContentFlowTextAdapter::isPastStoryStart() const {
    return flow_ && flow_->startsMidContent(true);
}

uint32_t ContentFlowTextAdapter::getSectionId() const {
    const std::shared_ptr<ILayoutState> state = getLayoutState();
    const std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr;
    return section ? section->getSectionName() : 0u;
}

void ContentFlowTextAdapter::recordContinuation(uint32_t elementId) {
    const std::shared_ptr<ILayoutState> state = getLayoutState();
    if (state && flow_) state->setFlowIterator(elementId, flow_, true);
}

void ContentFlowTextAdapter::clearFloatsPending() {
    floatsPending = false;
    if (flow_) flow_->setPendingContent(false);
}

void ContentFlowTextAdapter::settle() {
    if (flow_) flow_->setPendingContent(floatsPending);
}

}  // namespace qz
