// The content flow iterator: construction with condition filtering, movement, the current
// structure with its alternative content, render paragraphs, container building and
// re-attaching, end positions, clones and child flows.
#include "qz/render/layout/ContentFlowIterator.h"

#include <cstdio>

#include "model/IBookPositionInfo.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/base/RenderLog.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/layout/SDKUtils.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Walks the structures of a story, or of a part of it, and hands out the current structure, render
// paragraph and container on demand. Constructors adopt a structure iterator and wrap it in a
// condition filter where the layout state has a section. The results of a step are cached, and
// movement drops the ones that may no longer fit. The layout state is held weakly, so it is locked
// anew for each use; it supplies the section, the book, containers and child flows. An optional
// end position, kept as a numeric id, can stop the flow before its iterator runs out.
constexpr qzsdk::PropertyName kFlowStorylineMark = qzsdk::qzSymbol("PRIVATE_is_storyline_content");
constexpr qzsdk::PropertyName kFlowAnnotations = qzsdk::qzSymbol("annotations");
constexpr qzsdk::PropertyName kFlowInPage = qzsdk::qzSymbol("qz.in_page");

void markStorylineContent(const std::shared_ptr<qzsdk::__PropertyList>& list) {
    if (list) list->setProperty(kFlowStorylineMark, qzsdk::PropertyValue::True);
}

// Whether the render paragraph was made for that paragraph.
bool madeForParagraph(const std::shared_ptr<RenderParagraph>& rp, const qzsdk::__Paragraph* p) {
    return rp && sameParagraphSpan(&rp->paragraph(), p);
}

// Such a position means that no end is set; setEndPosition turns it into an end id of 0.
bool isEmptyFlowPosition(const qzsdk::Position& p) {
    return p.getElementID() == 0 && p.getElementOffset() == qzsdk::ElementOffset();
}

}  // namespace

// The public constructors and ContentFlowIteratorAt all start here, and the structure iterator is
// still empty afterwards. Position info is fetched only if the state has a section or has no
// section owner; without it no end position can be set or checked.
ContentFlowIterator::ContentFlowIterator(std::weak_ptr<ILayoutState> owner,
                                         StructurePtr containerStructure, qzsdk::SymbolID storyId,
                                         bool hasPendingContent)
    : owner_(std::move(owner)),
      containerStructure_(std::move(containerStructure)),
      storyId_(storyId),
      hasPendingContent_(hasPendingContent) {
    if (auto state = owner_.lock()) {
        if (state->getSection() || !state->hasSectionOwner()) {
            if (const auto& book = state->getBook()) {
                std::shared_ptr<qzsdk::IBookPositionInfo> info;
                if (book->getBookPositionInfo(info) == 0) positionInfo_ = std::move(info);
            }
        }
    }
}

ContentFlowIterator::ContentFlowIterator(std::weak_ptr<ILayoutState> owner, qzsdk::SymbolID storyId)
    : ContentFlowIterator(std::move(owner), nullptr, storyId, false) {
    std::shared_ptr<qzsdk::__StructureIterator> it;
    qzsdk::__StructureIterator::getInstance(it);
    takeStructureIterator(std::move(it));
}

ContentFlowIterator::ContentFlowIterator(std::weak_ptr<ILayoutState> owner,
                                         StructurePtr containerStructure,
                                         const std::vector<StructurePtr>& structures,
                                         qzsdk::SymbolID storyId)
    : ContentFlowIterator(std::move(owner), std::move(containerStructure), storyId, false) {
    std::shared_ptr<qzsdk::__StructureIterator> it;
    // The delegated constructor has already set the owner and story id, which getStoryLine reads,
    // so this call cannot move into the initialiser list.
    qzsdk::__StructureIterator::getInstance(getStoryLine(), structures, it);
    takeStructureIterator(std::move(it));
}

ContentFlowIterator::ContentFlowIterator(
    std::weak_ptr<ILayoutState> owner, StructurePtr containerStructure,
    const std::vector<std::shared_ptr<qzsdk::__Paragraph>>& paragraphs, qzsdk::SymbolID storyId)
    : ContentFlowIterator(std::move(owner), std::move(containerStructure), storyId, false) {
    std::shared_ptr<qzsdk::__StructureIterator> it;
    qzsdk::__StructureIterator::getInstance(nullptr, paragraphs, it);
    takeStructureIterator(std::move(it));
}

std::shared_ptr<ContentFlowIterator> ContentFlowIterator::ContentFlowIteratorAt(
    std::weak_ptr<ILayoutState> owner, StructurePtr containerStructure,
    std::shared_ptr<qzsdk::__StructureIterator> iterator, qzsdk::SymbolID storyId,
    bool hasPendingContent) {
    std::shared_ptr<ContentFlowIterator> flow(new ContentFlowIterator(
        std::move(owner), std::move(containerStructure), storyId, hasPendingContent));
    flow->takeStructureIterator(std::move(iterator));
    return flow;
}

ContentFlowIterator::~ContentFlowIterator() = default;

// Filters whatever it adopts. Code that already holds a filtered iterator must assign the member
// directly, as clone and takePositionFrom do, or the filter would be applied twice.
void ContentFlowIterator::takeStructureIterator(std::shared_ptr<qzsdk::__StructureIterator> it) {
    structureIterator_ = std::move(it);
    filterStructureIterator();
}

void ContentFlowIterator::filterStructureIterator() {
    if (!structureIterator_) return;
    auto state = owner_.lock();
    std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr;
    // The conditions are evaluated against the section's properties, so without a section the
    // iterator stays in use unfiltered.
    if (!section) {
        if (isLogLevelEnabled(2))
            std::printf(
                "QZ-ERROR:   No RenderDocSection availble when creating "
                "FilteredSructureIterater for ContentID: %u\n",
                storyId_);
        return;
    }
    auto context = state->makeConditionContext(section->getPropertyList());
    std::shared_ptr<qzsdk::__StructureIterator> filtered;
    // The result goes into a separate variable, so that a failure leaves the unfiltered iterator
    // in place instead of losing the content.
    if (qzsdk::__StructureIterator::getInstance(structureIterator_, context, filtered) != 0 ||
        !filtered) {
        if (isLogLevelEnabled(2))
            std::printf(
                "QZ-ERROR:   Could not create FilteredStructureIterater for ContentID: "
                "%u\n",
                storyId_);
        return;
    }
    structureIterator_ = std::move(filtered);
}

// Movement.

void ContentFlowIterator::forgetStep() {
    // A container still held here was never taken into the tree: it goes with the step.
    container_.reset();
    paragraph_.reset();
    currentStructure_.reset();
}

void ContentFlowIterator::next() {
    forgetStep();
    if (structureIterator_) structureIterator_->advanceElement();
}

void ContentFlowIterator::previous() {
    forgetStep();
    if (!structureIterator_) return;
    structureIterator_->backup1Element();
    // Once set, this flag is not recomputed by isAtEnd, so a step back has to clear it and measure
    // again. With an end id of 500, stepping back from id 510 to 480 reopens the flow.
    if (pastEnd_) {
        pastEnd_ = false;
        updatePastEnd();
    }
}

// Moves by characters, which may stay inside the same paragraph. The container and render
// paragraph are therefore kept, and getRenderParagraph later checks whether the paragraph still
// fits.
void ContentFlowIterator::advance(unsigned n) {
    currentStructure_.reset();
    if (structureIterator_) structureIterator_->advanceCharacters(n);
}

void ContentFlowIterator::backup(unsigned n) {
    currentStructure_.reset();
    if (structureIterator_) structureIterator_->backupCharacters(n);
}

void ContentFlowIterator::backupIntoPreviousParagraph(
    unsigned n, const std::shared_ptr<RenderParagraph>& holder) {
    if (!structureIterator_) return;
    structureIterator_->backupIntoPreviousParagraph(n);
    if (!holder) return;
    auto current = structureIterator_->getParagraph(nullptr);
    // The holder's render paragraph is reused only if the iterator really landed on the span it
    // was made for; otherwise getRenderParagraph makes a new one.
    if (!sameParagraphSpan(&holder->paragraph(), current.get())) return;
    // The paragraph being left is parked here, so that getRenderParagraph can take it back when
    // the flow moves forward into it again.
    previousParagraph_ = std::move(paragraph_);
    paragraph_ = holder;
}

// With destroy unset, the caller must already own the container, because release gives up the
// pointer without deleting it; the render paragraph stays cached in that case.
void ContentFlowIterator::releaseContainer(bool destroy) {
    if (destroy) {
        container_.reset();
        paragraph_.reset();
    } else {
        // The container is no longer the flow's to keep: the caller holds it elsewhere.
        (void)container_.release();
    }
}

// Leaves the member null, so the next resolveContainer call builds a new container.
std::unique_ptr<Container> ContentFlowIterator::takeContainer() {
    return std::move(container_);
}

void ContentFlowIterator::settle(int) {
    container_.reset();
}

// Queries.

bool sameParagraphSpan(const qzsdk::__Paragraph* a, const qzsdk::__Paragraph* b) {
    if (a == nullptr || b == nullptr) return false;
    // Two different objects can describe the same stretch of text, so element id, start and length
    // decide when the pointers differ. A null matches nothing, not even another null.
    return a == b || (a->getElementId() == b->getElementId() && a->getStart() == b->getStart() &&
                      a->charLength() == b->charLength());
}

bool ContentFlowIterator::isAtEnd(bool checkEnd, bool honourPendingContent) {
    // Pending content comes before all other checks: it keeps the flow open even when the iterator
    // has run out.
    if (honourPendingContent && hasPendingContent_) return false;
    if (!structureIterator_ || structureIterator_->atEnd()) return true;
    if (!checkEnd) return false;
    // The end test is made lazily and only while the flag is unset, since it needs a position
    // lookup.
    if (!pastEnd_ && endId_ != 0 && positionInfo_ && structureIterator_->peekNextStructure())
        updatePastEnd();
    return pastEnd_;
}

// Looking backward depends only on whether the iterator stands in mid stream; pending content and
// the end position play no part.
bool ContentFlowIterator::hasMore(bool forward) {
    if (forward) return !isAtEnd(true, true);
    return structureIterator_ && structureIterator_->startingMidStream();
}

void ContentFlowIterator::updatePastEnd() {
    if (!structureIterator_ || !positionInfo_ || endId_ == 0) return;
    int index = 0;
    structureIterator_->getParagraph(&index);
    const StructurePtr next = structureIterator_->peekNextStructure();
    if (!next) return;
    const qzsdk::Position position(next->getElementID(),
                                   qzsdk::ElementOffset::scalar(static_cast<uint32_t>(index)));
    unsigned pid = 0;
    // The end itself still belongs to the flow: with an end id of 500, id 500 is inside and 501 is
    // past it. If the lookup fails, the flag keeps its earlier value.
    if (positionInfo_->getPIDForPosition(position, pid) == 0) pastEnd_ = pid > endId_;
}

ContentFlowIterator::StructurePtr ContentFlowIterator::getCurrentStructure() {
    if (isAtEnd(true, true)) return nullptr;
    if (!currentStructure_) {
        const StructurePtr next = structureIterator_->peekNextStructure();
        if (!next) return nullptr;
        // Works on a duplicate because the mark below, and the parent properties set in
        // makeChildFlow, are written to its property list. The copy is cached until the flow
        // moves.
        currentStructure_ = next->duplicate();
        if (!currentStructure_) return nullptr;
        if (structureIterator_->hasOwningStoryLine())
            markStorylineContent(currentStructure_->getPropertyList());
        const auto& list = currentStructure_->getPropertyList();
        if (list && list->hasProperty(kFlowAnnotations, false)) tryAlternativeContent();
    }
    return currentStructure_;
}

void ContentFlowIterator::tryAlternativeContent() {
    const auto& list = currentStructure_->getPropertyList();
    const qzsdk::PropertyValue annotations = list->getProperty(kFlowAnnotations);
    if (!SDKUtils::hasAltContent(annotations)) return;
    auto state = owner_.lock();
    auto section = state ? state->getSection() : nullptr;
    if (!section || !section->getPropertyList()) return;
    const std::shared_ptr<RenderPropertyList>& sectionList = section->getPropertyList();
    // Has to be set before the condition context is built from this same list, so that the choice
    // of alternative can depend on it.
    OrientedPropertyList(sectionList, 0).setProperty(kFlowInPage, qzsdk::PropertyValue::True, true);
    auto context = state->makeConditionContext(sectionList);
    StructurePtr alternative;
    // On failure the duplicate of the original structure stays current.
    if (currentStructure_->getAlternateContent(context, alternative) != 0 || !alternative) return;
    currentStructure_ = std::move(alternative);
    // Any mark made earlier went to the copy just replaced, so the alternative needs its own.
    markStorylineContent(currentStructure_->getPropertyList());
}

std::shared_ptr<RenderParagraph> ContentFlowIterator::getRenderParagraph(int* index) {
    if (!structureIterator_) return nullptr;
    auto current = structureIterator_->getParagraph(index);
    // Character movement may have crossed into another paragraph, so the cached one is checked
    // against the iterator on each call. At a place without a paragraph it is dropped and null is
    // returned.
    if (paragraph_ && !madeForParagraph(paragraph_, current.get())) paragraph_.reset();
    if (current && !paragraph_) {
        // Moving forward again after backupIntoPreviousParagraph finds the parked render paragraph
        // here, which saves making it a second time.
        if (madeForParagraph(previousParagraph_, current.get())) {
            paragraph_ = std::move(previousParagraph_);
        } else {
            auto state = owner_.lock();
            paragraph_ =
                std::make_shared<RenderParagraph>(current, state ? state->getSection() : nullptr);
            if (structureIterator_->hasOwningStoryLine() && paragraph_->properties())
                markStorylineContent(paragraph_->properties()->getProperties());
        }
    }
    return paragraph_;
}

// The flow keeps ownership and returns a borrowed pointer, valid until the container is taken,
// settled or dropped by a step. An existing container is reused and only adjusted to a new parent.
Container* ContentFlowIterator::resolveContainer(Container* parent) {
    if (!container_) {
        const StructurePtr structure = getCurrentStructure();
        auto state = owner_.lock();
        if (structure && state) container_ = state->buildContainer(structure, parent);
        return container_.get();
    }
    if (!parent || parent == container_->getParent()) return container_.get();
    const Container* walk = parent;
    for (int depth = 0; walk != nullptr; ++depth, walk = walk->getParent()) {
        // Guards against a cycle. If the container is A and the parent is B, whose own parent is
        // A, the walk goes from B to A, finds the match and gives the container up.
        if (walk == container_.get() || depth >= kMaxParentDepth) {
            // The new parent lies inside the container, or too deep to tell: the container
            // cannot go there.
            container_.reset();
            return nullptr;
        }
    }
    // The container was built for another parent, so its properties are applied again under the
    // new one.
    container_->applyProperties(parent, nullptr);
    return container_.get();
}

qzsdk::SymbolID ContentFlowIterator::getStoryId() {
    // An id of 0 means not yet known. The layout state is asked on first use and the answer is
    // cached; if the state is gone, the id stays 0.
    if (storyId_ == 0) {
        if (auto state = owner_.lock()) storyId_ = state->getStoryIdFor(this);
    }
    return storyId_;
}

std::shared_ptr<qzsdk::IStoryLine> ContentFlowIterator::getStoryLine() {
    auto state = owner_.lock();
    // A state that has a section owner but no section yet gives no story line, the same condition
    // under which the constructor skips the position info.
    if (!state || (state->hasSectionOwner() && !state->getSection())) return nullptr;
    const qzsdk::SymbolID story = getStoryId();
    if (story == 0 || !state->getBook()) return nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    if (state->getBook()->getBookContent(content) != 0 || !content) return nullptr;
    std::shared_ptr<qzsdk::IStoryLine> line;
    if (content->getStoryLine(line, story) != 0) return nullptr;
    return line;
}

uint32_t ContentFlowIterator::getStructureCount() const {
    return structureIterator_
               ? static_cast<uint32_t>(structureIterator_->peekStructureList().size())
               : 0u;
}

uint32_t ContentFlowIterator::countPrecedingStructures(qzsdk::SymbolID type,
                                                       const StructureVisitor& visitor) const {
    if (!structureIterator_) return 0;
    const StructurePtr next = structureIterator_->peekNextStructure();
    uint32_t count = 0;
    for (const StructurePtr& s : structureIterator_->peekStructureList()) {
        // Counting stops at the upcoming structure, which is not included. With three structures
        // before it, of types A, B and A, type 0 gives 3 and type A gives 2, the visitor receiving
        // the running counts 1 and 2.
        if (!s || s == next) break;
        if (type == 0 || s->getType() == type) {
            ++count;
            if (visitor) visitor(s, count);
        }
    }
    return count;
}

bool ContentFlowIterator::startsMidContent(bool shallow) {
    if (!structureIterator_) return false;
    bool answer = false;
    if (structureIterator_->hasOnlyTextContent()) {
        // Text is compared with its own beginning: another paragraph, or an index other than 0,
        // means mid content. Seeking happens on a duplicate so that this flow keeps its position.
        auto start = structureIterator_->duplicate();
        start->seekBegin();
        int index = 0;
        auto current = structureIterator_->getParagraph(&index);
        answer = current != start->getParagraph(nullptr) || index != 0;
    } else {
        answer = structureIterator_->startingMidStream();
    }
    if (shallow || answer) return answer;
    // Walks down the first structures; the walk ends at the depth of the content.
    for (auto it = makeChildFlow(); it && !it->isAtEnd(true, true); it = it->makeChildFlow()) {
        // Passes shallow because this loop already does the descent; a deep call would walk the
        // lower levels again at every step.
        if (it->startsMidContent(true)) return true;
    }
    return false;
}

std::shared_ptr<ContentFlowIterator> ContentFlowIterator::clone() {
    std::shared_ptr<ContentFlowIterator> copy;
    if (structureIterator_) {
        // Passes no iterator, so nothing is filtered here; the duplicate assigned next comes from
        // one that has already been through the filter. Container, container structure and pending
        // content are not carried over.
        copy = ContentFlowIteratorAt(owner_, nullptr, nullptr, getStoryId(), false);
        copy->structureIterator_ = structureIterator_->duplicate();
    } else {
        copy = std::make_shared<ContentFlowIterator>(owner_, getStoryId());
    }
    // Both flows point to the same render paragraph until one of them moves off it.
    copy->paragraph_ = paragraph_;
    copy->positionInfo_ = positionInfo_;
    copy->endId_ = endId_;
    copy->pastEnd_ = pastEnd_;
    return copy;
}

void ContentFlowIterator::takePositionFrom(ContentFlowIterator& other) {
    // Without this check, releasing the container would clear the render paragraph before it could
    // be copied from the same object.
    if (&other == this) return;
    releaseContainer(true);
    structureIterator_ = other.structureIterator_ ? other.structureIterator_->duplicate() : nullptr;
    currentStructure_.reset();
    paragraph_ = other.paragraph_;
    endId_ = other.endId_;
    pastEnd_ = other.pastEnd_;
}

std::shared_ptr<ContentFlowIterator> ContentFlowIterator::makeChildFlow() {
    auto state = owner_.lock();
    // An ended flow yields a flow built from the story id alone rather than null.
    if (!state || isAtEnd(true, true))
        return std::make_shared<ContentFlowIterator>(owner_, getStoryId());
    const StructurePtr structure = getCurrentStructure();
    if (!structure) return std::make_shared<ContentFlowIterator>(owner_, getStoryId());
    // Without a container the structure's own element id is passed on; with one, the container's
    // id takes its place.
    if (!container_)
        return state->createFlowIterator(structure, getStoryId(), structure->getElementID());
    const auto& list = structure->getPropertyList();
    const auto& style = container_->getPropertyList();
    // The container's style is lent as parent properties just while the child flow is created,
    // then cleared, so that the cached structure does not keep pointing to it.
    if (list && style && style->getProperties()) list->setParentProperties(style->getProperties());
    auto flow = state->createFlowIterator(structure, getStoryId(), container_->getElementId());
    if (list) list->setParentProperties(nullptr);
    return flow;
}

void ContentFlowIterator::setEndPosition(const qzsdk::Position& position) {
    if (!positionInfo_) return;
    unsigned pid = 0;
    // An empty position, or one that cannot be resolved, removes the limit, since an end id of 0
    // switches the end test off.
    if (isEmptyFlowPosition(position) || positionInfo_->getPIDForPosition(position, pid) != 0) {
        endId_ = 0;
        return;
    }
    endId_ = pid;
}

void ContentFlowIterator::registerWithLayoutState(qzsdk::ElementID structureId,
                                                  const std::shared_ptr<ContentFlowIterator>& it,
                                                  bool share) {
    if (!it) return;
    // Registers with the state that the given iterator itself belongs to, and does nothing once
    // that state is gone.
    if (auto state = it->owner_.lock()) state->setFlowIterator(structureId, it, share);
}

}  // namespace qz
