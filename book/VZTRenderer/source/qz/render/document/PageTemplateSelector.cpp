// Page-template filtering, position sets, the choice of each page's template, queueing, the
// no-progress retry and the cover page.
#include "qz/render/document/PageTemplateSelector.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>

#include "model/BookLandmarks.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/IBookPositionInfo.h"
#include "model/LayoutImpl.h"
#include "model/NavigationUnit.h"
#include "model/ObjectFactory.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qz/render/document/ConditionSolver.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/resources/BookImageManager.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/base/RenderLog.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using StructurePtr = std::shared_ptr<qzsdk::IStructure>;

// Decides which page template each page of a section is built from, and builds that page's
// structure. Construction loads the section's templates and filters them once; the queue, the
// position sets and the previous and pending fields then hold indexes into that filtered list. A
// PageTemplateChoice lives across the attempts at one page: buildPageStructure takes the queued
// index, then the chosen one, then asks the section, and notes in the status what it used. After
// layout, onPageLaidOut or onNoProgress may alter the choice for another attempt, and
// queueOverlappingTemplates prepares later pages.
constexpr qzsdk::SymbolID kTemplateCondition = qzSymbol("condition");
constexpr qzsdk::SymbolID kTemplateCollision = qzSymbol("qz.collision");
constexpr qzsdk::SymbolID kTemplateStoryName = qzSymbol("story_name");
constexpr qzsdk::SymbolID kTemplateType = qzSymbol("type");
constexpr qzsdk::SymbolID kMinAspectRatio = qzSymbol("qz.min_aspect_ratio");
constexpr qzsdk::SymbolID kMaxAspectRatio = qzSymbol("qz.max_aspect_ratio");
// Structures nested deeper than this are not searched.
constexpr unsigned kTemplateSearchDepth = 200;

// One lock for all selectors in the process, held while templates are fetched and filtered and
// while the section picks a default. It is not recursive, so nothing called under it may take it
// again.
std::mutex& pageTemplateMutex() {
    static std::mutex mutex;
    return mutex;
}

// The first structure at or below the root (depth first) that the test accepts; a structure
// met again on the way (a cycle in the book's data) is not entered twice.
template <typename Test>
StructurePtr findStructureDepthFirst(const StructurePtr& root, Test test) {
    // Holds addresses, so a child shared by two parents is also tested just once.
    std::set<const qzsdk::IStructure*> seen;
    std::vector<std::pair<StructurePtr, unsigned>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [structure, depth] = stack.back();
        stack.pop_back();
        if (!structure || !seen.insert(structure.get()).second) continue;
        if (test(structure)) return structure;
        // A structure at depth 200 is still tested itself; only its children are left out. The
        // root has depth 0.
        if (depth >= kTemplateSearchDepth) continue;
        const auto& children = structure->getChildList();
        // Pushed in reverse because the stack hands back the last entry first: with children A and
        // B, A and everything below it is visited before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.emplace_back(*it, depth + 1);
        }
    }
    return nullptr;
}

// Asks the raw property list, the same one the page builders below write to. A null structure
// gives false, so a failed search result can be passed straight in.
bool hasOwnProperty(const StructurePtr& structure, qzsdk::SymbolID name) {
    return structure && !structure->getRawPropertyList()->getProperty(name).isUnset();
}

// A null root gives null, since the search skips null entries.
StructurePtr findStoryStructure(const StructurePtr& root) {
    return findStructureDepthFirst(
        root, [](const StructurePtr& s) { return hasOwnProperty(s, kTemplateStoryName); });
}

std::shared_ptr<qzds::ValueSet> fullPositionSet(uint32_t last) {
    return std::make_shared<qzds::ValueSet>(0, last);
}

// The positions a template's "condition" claims; empty when it gives no candidate.
std::shared_ptr<qzds::ValueSet> templateCandidate(const PropertyValue& condition, uint32_t last,
                                                  const RenderConditionContext* context) {
    // No condition means the template is willing to take every position from 0 to last, both
    // included.
    if (condition.isUnset()) return fullPositionSet(last);
    const qzsdk::ICondition* expression = condition.asCondition();
    if (expression == nullptr) return nullptr;
    try {
        // The solver gives a set that can differ by position. When it returns null the condition
        // is evaluated once for the whole book instead; when it throws, the template gets no
        // candidate at all.
        if (auto solved = solveCondition(expression, last, context)) return solved;
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
    const PropertyValue value = expression->evaluate(context);
    if (value == PropertyValue::True) return fullPositionSet(last);
    // False yields an empty set rather than null, so the template still gets an entry among the
    // position sets, one that matches no page.
    if (value == PropertyValue::False) return std::make_shared<qzds::ValueSet>();
    return nullptr;
}

}  // namespace

// The front index is copied, not removed. It stays in the queue until onPageLaidOut accepts the
// page, so repeated attempts at the page work with the same queued template.
PageTemplateChoice::PageTemplateChoice(const PageTemplateSelector& selector) {
    if (!selector.getQueue().empty()) queuedIndex = selector.getQueue().front();
}

// A. Construction and snapshots.

PageTemplateSelector::PageTemplateSelector(std::weak_ptr<RenderDocSection> section,
                                           const std::shared_ptr<RenderConditionContext>& context,
                                           const PageTemplateSnapshot* snapshot)
    : section_(std::move(section)) {
    // With an expired section the template list stays empty. The lock covers both the fetch and
    // the filtering.
    if (auto locked = section_.lock()) {
        std::lock_guard<std::mutex> lock(pageTemplateMutex());
        templates_ = sectionTemplates(*locked);
        filterTemplates(context);
    }
    // In a snapshot -1 stands for "no index". The restored numbers refer to the filtered list, so
    // they point at the same templates only if filtering keeps the same ones again.
    if (snapshot != nullptr) {
        if (snapshot->previousIndex != -1) previousIndex_ = uint32_t(snapshot->previousIndex);
        if (snapshot->pendingIndex != -1) pendingIndex_ = uint32_t(snapshot->pendingIndex);
        queue_ = snapshot->queue;
    }
}

// The section's own templates, or without any those of the layout its "layout" names.
std::vector<PageTemplateSelector::Template> PageTemplateSelector::sectionTemplates(
    const RenderDocSection& section) {
    const auto& docSection = section.getDocSection();
    if (!docSection) return {};
    // The section's own list wins outright; the named layout is looked up only when that list is
    // empty, and the two are never merged.
    if (!docSection->getPageTemplates().empty()) return docSection->getPageTemplates();
    const PropertyValue layoutName = docSection->getProperty(qzSymbol("layout"));
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::ComponentLayoutImpl> layout;
    // The order of the tests matters: the payload is read only once the value is known to be a
    // symbol, and the content is used only after it was fetched. A non-zero result code counts as
    // failure.
    if (!layoutName.isSymbol() || !section.getBook() ||
        section.getBook()->getBookContent(content) != 0 || !content ||
        content->getComponentLayout(layout, layoutName.getPayload()) != 0 || !layout) {
        return {};
    }
    return layout->getLayouts();
}

// Writes the form the constructor reads back, with -1 for an empty index. The PageTemplateChoice
// of a page in progress is not part of it.
void PageTemplateSelector::saveState(PageTemplateSnapshot& snapshot) const {
    snapshot.queue = queue_;
    snapshot.previousIndex = previousIndex_ ? int32_t(*previousIndex_) : -1;
    snapshot.pendingIndex = pendingIndex_ ? int32_t(*pendingIndex_) : -1;
}

// B. Filtering by "include" and "exclude".

void PageTemplateSelector::filterTemplates(const std::shared_ptr<RenderConditionContext>& context) {
    // Without a context nothing can be judged, so all templates are kept.
    if (!context || templates_.empty()) return;
    const auto section = section_.lock();
    if (!section) {
        logError("Attempted to filter page templates without a valid section.");
        return;
    }
    // Runs parallel to templates_: a null is pushed for a template without a structure, so
    // duplicates[i] always belongs to templates_[i].
    qzsdk::__StructureIterator::StructureList duplicates;
    for (const Template& t : templates_) {
        StructurePtr structure = t ? t->getStructure() : nullptr;
        StructurePtr copy = structure ? structure->duplicate() : nullptr;
        if (copy && t->getPropertyList()) {
            copy->getPropertyList() = t->getPropertyList()->duplicate();
            // The condition is removed from the copy so that it plays no part in this one-time
            // filtering. The template itself keeps it, because computePositionSets needs it later
            // to work out positions.
            copy->getPropertyList()->unsetProperty(kTemplateCondition, false);
        }
        duplicates.push_back(copy);
    }
    std::shared_ptr<qzsdk::__StructureIterator> all;
    // This failure and the next one return before templates_ is touched, which leaves the
    // unfiltered list in use.
    if (qzsdk::__StructureIterator::getInstance(nullptr, duplicates, all) != 0 || !all) {
        logErrorf("Unable to get a StructureIterator when filtering page templates for section %u",
                  section->getSectionName());
        return;
    }
    // The iterator gets its own copy of the context, so it does not share the caller's object.
    auto contextCopy = std::make_shared<RenderConditionContext>(*context);
    std::shared_ptr<qzsdk::__StructureIterator> filtered;
    if (qzsdk::__StructureIterator::getInstance(all, contextCopy, filtered) != 0 || !filtered) {
        logErrorf(
            "Unable to get a FilteredStructureIterator when filtering page templates for "
            "section %u",
            section->getSectionName());
        return;
    }
    std::vector<Template> kept;
    for (size_t i = 0; i < templates_.size(); ++i) {
        // Walks both sequences in step, relying on the filter to keep the order. If B is dropped
        // from A, B, C, the iterator gives A, which matches at 0; then C, which fails against B
        // and is not advanced past; then C matches at 2. The kept list is A, C. A template with a
        // null duplicate is dropped.
        const StructurePtr current = filtered->atEnd() ? nullptr : filtered->peekNextStructure();
        if (current && duplicates[i] && current->getElementID() == duplicates[i]->getElementID()) {
            kept.push_back(templates_[i]);
            filtered->advanceElement();
        }
    }
    // Indexes are renumbered here: in the example C moves from 2 to 1. That is why filtering has
    // to come before any index is stored or restored.
    templates_ = std::move(kept);
}

// C. Position sets.

void PageTemplateSelector::computePositionSets(PageTemplateChoice& choice,
                                               const RenderConditionContext* context) {
    // Set before anything can fail, so a failed computation is not repeated at each attempt. The
    // sets then stay empty and no template is chosen by position.
    choice.positionSetsComputed = true;
    if (templates_.empty() || !templates_.front() || !templates_.front()->getPropertyList()) return;
    // The book is reached through the first template's property list; without it no sets are made
    // for any template.
    auto* book = const_cast<qzsdk::IDigitalBook*>(templates_.front()->getPropertyList()->getBook());
    std::shared_ptr<qzsdk::IBookPositionInfo> positions;
    unsigned last = 0;
    if (book == nullptr || book->getBookPositionInfo(positions) != 0 || !positions ||
        positions->getMaxPID(last) != 0) {
        return;
    }
    // Starts as all positions of the book and shrinks as templates claim theirs.
    qzds::ValueSet unclaimed(0, last);
    for (uint32_t i = 0; i < templates_.size(); ++i) {
        const auto& list = templates_[i] ? templates_[i]->getPropertyList() : nullptr;
        if (!list) continue;
        auto candidate = templateCandidate(list->getProperty(kTemplateCondition), last, context);
        if (!candidate) continue;
        // Cutting the candidate down to what is left keeps the sets disjoint, with earlier
        // templates first. With last = 99, if template 0 claims 0 to 9 and template 1 has no
        // condition, template 1 gets 10 to 99 and a later template gets an empty set.
        candidate->intersect(unclaimed);
        // The index is stored with the set because templates without a candidate are skipped, so a
        // place in this vector is not a template index.
        choice.positionSets.emplace_back(i, candidate);
        unclaimed.subtract(*candidate);
    }
}

// D. Building a page.

std::shared_ptr<qzsdk::IStructure> PageTemplateSelector::buildPageStructure(
    PageTemplateChoice& choice, PageTemplateStatus& status, const RenderConditionContext* context) {
    // With fewer than two templates there is nothing to choose between, so the sets are not
    // computed.
    if (!choice.positionSetsComputed && templates_.size() >= 2) {
        computePositionSets(choice, context);
    }
    Template chosen;
    // The queued index goes before the chosen one. An index that is empty or out of range resolves
    // to null and falls through to the next source.
    if (const Template* queued = templateAt(choice.queuedIndex)) {
        chosen = *queued;
        status.fromQueue = true;
    } else if (const Template* byPosition = templateAt(choice.chosenIndex)) {
        chosen = *byPosition;
    } else {
        std::lock_guard<std::mutex> lock(pageTemplateMutex());
        const auto section = section_.lock();
        if (section && section->getDocSection()) {
            section->getDocSection()->getPageTemplate(chosen, context);
        }
    }
    if (!chosen) return nullptr;
    StructurePtr page = makeTemplateStructure(chosen, choice, status);
    // The cover changes are made on the page's duplicate, so the template in the book is not
    // altered.
    if (page) makeCoverPage(page);
    return page;
}

// E. The page structure of a template.

std::shared_ptr<qzsdk::IStructure> PageTemplateSelector::makeTemplateStructure(
    const Template& chosen, PageTemplateChoice& choice, PageTemplateStatus& status) {
    // Finds the template by pointer. One that is not in the filtered list ends with index equal to
    // templates_.size(), which templateAt later turns into null.
    uint32_t index = 0;
    while (index < templates_.size() && templates_[index] != chosen) ++index;
    status.templateIndex = index;
    Template source = chosen;
    // The pending template has failed again and onNoProgress has set retry, so its layout is given
    // up for a plain text page.
    if (choice.retry && pendingIndex_ && index == *pendingIndex_) {
        return makePlainTextPage(chosen);
    }
    // Gives a template that was set aside its turn on the next page. If template 2 made no
    // progress, pendingIndex_ is 2 and that page's firstAttempt is false, so its further attempts
    // skip this. The next page has a fresh choice, and if it would use another template, it takes
    // 2 instead and the pending index is cleared.
    if (pendingIndex_ && choice.firstAttempt && index != *pendingIndex_) {
        if (const Template* pending = templateAt(pendingIndex_)) source = *pending;
        status.fromPending = true;
        status.templateIndex = *pendingIndex_;
        pendingIndex_.reset();
    }
    StructurePtr structure = source ? source->getStructure() : nullptr;
    StructurePtr page = structure ? structure->duplicate() : nullptr;
    if (!page) return nullptr;
    std::vector<StructurePtr> all{page};
    page->collectDescendants(all);
    for (const StructurePtr& s : all) {
        if (s) status.structureIds.push_back(s->getElementID());
    }
    return page;
}

// Builds a bare structure of type "text" that carries little more than a story name, so the story
// can go on without the template's layout. Returns null if the section, book or factory cannot be
// had.
std::shared_ptr<qzsdk::IStructure> PageTemplateSelector::makePlainTextPage(
    const Template& pending) const {
    const auto section = section_.lock();
    std::shared_ptr<qzsdk::ObjectFactory> factory;
    if (!section || !section->getBook() || section->getBook()->getObjectFactory(factory) != 0 ||
        !factory) {
        return nullptr;
    }
    StructurePtr page = factory->createStructure();
    if (!page) return nullptr;
    page->getRawPropertyList()->setProperty(kTemplateType,
                                            PropertyValue::fromSymbol(qzSymbol("text")));
    StructurePtr story = findStoryStructure(pending ? pending->getStructure() : nullptr);
    // Used only when the pending template has no story. The other templates are visited in order
    // up to the first with a story, and each one visited puts its aspect-ratio limits on the page,
    // a later value replacing an earlier one.
    for (size_t i = 0; !story && i < templates_.size(); ++i) {
        if (!templates_[i] || templates_[i] == pending) continue;
        if (const auto& list = templates_[i]->getPropertyList()) {
            for (qzsdk::SymbolID ratio : {kMinAspectRatio, kMaxAspectRatio}) {
                const PropertyValue value = list->getProperty(ratio);
                if (!value.isUnset()) page->getRawPropertyList()->setProperty(ratio, value);
            }
        }
        story = findStoryStructure(templates_[i]->getStructure());
    }
    // If no template has a story, the name is still set, from symbol 0.
    const qzsdk::SymbolID name =
        story ? story->getRawPropertyList()->getProperty(kTemplateStoryName).getPayload() : 0;
    page->getRawPropertyList()->setProperty(kTemplateStoryName,
                                            PropertyValue::fromBookSymbol(name));
    return page;
}

// F. The cover page.

void PageTemplateSelector::makeCoverPage(const std::shared_ptr<qzsdk::IStructure>& page) const {
    // Turns the page that the cover landmark points to into a plain vertical container around its
    // story. All checks come before the first change, so a page that fails one of them stays
    // exactly as it was built.
    const auto section = section_.lock();
    DocumentRender* renderer = section ? section->getRenderer() : nullptr;
    IDocument* document = renderer ? renderer->getDocument() : nullptr;
    if (document == nullptr || document->hasPublisherPanels() || document->isPlainFixedLayout() ||
        document->hasGraphicalHighlights() || document->isPeriodical() ||
        document->isFixedLayout() || document->hasContinuousPopupProgression() ||
        document->isIllustratedLayout()) {
        return;
    }
    const auto landmarks = document->getNavigationObject();
    std::shared_ptr<qzsdk::INavigationUnit> cover;
    qzsdk::Position coverPosition;
    // The page counts as the cover only if the landmark's target has the same element id as the
    // page.
    if (!landmarks || landmarks->getLandmark(cover, qzSymbol("cover_page")) != 0 || !cover ||
        cover->getTargetPosition(coverPosition) != 0 ||
        coverPosition.getElementID() != page->getElementID()) {
        return;
    }
    // Read before the properties are cleared below, since it has to be put back afterwards.
    const PropertyValue story = page->getRawPropertyList()->getProperty(kTemplateStoryName);
    std::shared_ptr<qzsdk::IStoryLine> storyLine;
    qzsdk::IBookContent* content = document->getBookContent();
    if (story.isUnset() || content == nullptr ||
        content->getStoryLine(storyLine, story.getPayload()) != 0 || !storyLine) {
        return;
    }
    // Takes the first image in reading order; if that one has no resource name, no later image is
    // tried.
    const StructurePtr image = findStructureDepthFirst(
        storyLine->getStructure(),
        [](const StructurePtr& s) { return s->getType() == qzSymbol("image"); });
    if (!hasOwnProperty(image, qzSymbol("resource_name"))) return;
    const qzsdk::SymbolID resource =
        image->getRawPropertyList()->getProperty(qzSymbol("resource_name")).getPayload();
    qzsdk::__PropertyList* list = page->getRawPropertyList();
    // The names are gathered first and unset afterwards, so the list is not changed while it is
    // being walked.
    std::vector<std::pair<qzsdk::PropertyName, PropertyValue>> local;
    list->getLocalProperties(local);
    for (const auto& [name, value] : local) list->unsetProperty(name, false);
    list->setProperty(kTemplateStoryName, story);
    list->setProperty(kTemplateType, PropertyValue::fromSymbol(qzSymbol("container")));
    list->setProperty(qzSymbol("layout"), PropertyValue::fromSymbol(qzSymbol("vertical")));
    list->setProperty(qzSymbol("qz.header_overlay"),
                      PropertyValue::fromSymbol(qzSymbol("disabled")));
    list->setProperty(qzSymbol("qz.footer_overlay"),
                      PropertyValue::fromSymbol(qzSymbol("disabled")));
    // A symbol of 0 cannot name a property here, so the mark is left out in that case.
    if (RendererProperty::isCoverPage != 0) {
        list->setProperty(RendererProperty::isCoverPage, PropertyValue::True);
    }
    for (qzsdk::SymbolID margin :
         {qzSymbol("qz.user_margin_top_percentage"), qzSymbol("qz.user_margin_right_percentage"),
          qzSymbol("qz.user_margin_bottom_percentage"),
          qzSymbol("qz.user_margin_left_percentage")}) {
        list->setProperty(margin, PropertyValue::fromFloat(-100.0f, PropertyValue::px));
    }
    // An image without a height has no aspect ratio: the page keeps none.
    const auto manager = document->getImageManager();
    // Without an image manager the size is 0 by 0, which also leaves the ratio unset.
    const auto [width, height] =
        manager ? manager->getResourceSize(resource) : std::pair<float, float>{0.0f, 0.0f};
    if (height > 0.0f) {
        // Setting both limits to one value pins the page to the image's shape: 600 by 800 gives
        // 0.75 for the minimum and the maximum.
        const PropertyValue ratio = PropertyValue::fromFloat(width / height, PropertyValue::px);
        list->setProperty(kMinAspectRatio, ratio);
        list->setProperty(kMaxAspectRatio, ratio);
    }
}

// G to K. After a page.

const PageTemplateSelector::Template* PageTemplateSelector::templateAt(TemplateIndex index) const {
    // The result points into templates_, which does not change after construction. It may point at
    // a null template, so callers test *t as well as t.
    if (!index || *index >= templates_.size()) return nullptr;
    return &templates_[*index];
}

// Only symbols inside a list count; a missing value or one that is not a list gives false.
bool PageTemplateSelector::collisionIncludes(uint32_t index, qzsdk::SymbolID symbol) const {
    const Template* t = templateAt(index);
    if (t == nullptr || !*t || !(*t)->getPropertyList()) return false;
    const PropertyValue collision = (*t)->getPropertyList()->getProperty(kTemplateCollision);
    const std::vector<PropertyValue>* values = nullptr;
    if (!collision.asList(&values) || values == nullptr) return false;
    for (const PropertyValue& v : *values) {
        if (v.isSymbol() && v.getPayload() == symbol) return true;
    }
    return false;
}

bool PageTemplateSelector::onPageLaidOut(PageTemplateChoice& choice,
                                         const PageTemplateStatus& status, const PageSpan& span) {
    // A page from the queue is final: its index leaves the queue now and its positions are not
    // compared.
    if (status.fromQueue) {
        if (!queue_.empty()) queue_.pop_front();
        return false;
    }
    // Once an index has been chosen the page is accepted as it is, which keeps two templates from
    // replacing each other without end.
    if (status.fromPending || choice.chosenIndex) return false;
    const TemplateIndex best = chooseByPositions(choice, status, span);
    if (!best) return false;
    choice.chosenIndex = best;
    return true;
}

// Finds the template whose set covers most of the page. If template 0 claims 0 to 9, template 1
// claims 10 to 99 and the page built with 0 covers 5 to 24, the counts are 5 and 15, so template 1
// is returned. An empty result means the current template stays.
TemplateIndex PageTemplateSelector::chooseByPositions(const PageTemplateChoice& choice,
                                                      const PageTemplateStatus& status,
                                                      const PageSpan& span) const {
    if (!status.templateIndex || !span.valid) return std::nullopt;
    uint32_t best = *status.templateIndex;
    uint64_t bestCount = 0;
    for (const auto& [index, set] : choice.positionSets) {
        // A copy, because intersect changes its object and the stored set is needed for later
        // attempts.
        qzds::ValueSet overlap = *set;
        overlap.intersect(span.positions);
        const uint64_t n = overlap.getCardinality();
        // The strict comparison lets the earlier entry win a tie, and leaves the current template
        // in place when nothing overlaps.
        if (n > bestCount) {
            best = index;
            bestCount = n;
        }
        if (n > 0 && collisionIncludes(index, qzSymbol("always"))) {
            // "always" wins with a single shared position, unless the previous page already used
            // this template and its whole set lies within this page. With the set {40}, a page
            // covering 35 to 50 and the same template just before, it is not forced again, though
            // it can still win by count.
            const bool wholeOnPreviousPage =
                previousIndex_ && *previousIndex_ == index && set->getCardinality() == n;
            if (!wholeOnPreviousPage) return index;
        }
    }
    if (best == *status.templateIndex) return std::nullopt;
    return best;
}

void PageTemplateSelector::queueOverlappingTemplates(const PageTemplateChoice& choice,
                                                     const PageTemplateStatus& status,
                                                     const PageSpan& span) {
    if (span.valid && !queueClosed_) {
        for (const auto& [index, set] : choice.positionSets) {
            if (!collisionIncludes(index, qzSymbol("qz.queue"))) continue;
            // Leaves out templates that have just had a page or are already waiting for one. An
            // empty index compares unequal to any number.
            if (index == status.templateIndex || index == previousIndex_ ||
                index == pendingIndex_) {
                continue;
            }
            qzds::ValueSet overlap = *set;
            overlap.intersect(span.positions);
            if (overlap.getCardinality() == 0) continue;
            // A set can overlap several pages in a row, so an index already waiting is not added
            // twice.
            if (std::find(queue_.begin(), queue_.end(), index) == queue_.end()) {
                queue_.push_back(index);
            }
        }
    }
    // Must come last, as the test above needs the index of the page before this one. It is also
    // updated when the span is invalid or the queue closed.
    previousIndex_ = status.templateIndex;
}

// Steps through the fallbacks for a page that took in no content: first the template is set aside,
// then it is replaced by a plain text page, and then false ends the attempts.
bool PageTemplateSelector::onNoProgress(PageTemplateChoice& choice,
                                        const PageTemplateStatus& status) {
    if (templates_.size() == 1 || !status.templateIndex) return false;
    const uint32_t current = *status.templateIndex;
    // The template set aside has failed once more. The first time this asks for the plain text
    // page, the second time it gives up.
    if (pendingIndex_ && *pendingIndex_ == current) {
        if (choice.retry) return false;
        choice.retry = true;
        return true;
    }
    // Only a template that claims exactly one position is stepped over. If it claims just 40, d
    // becomes 40 and the template whose set holds 41 is chosen. Otherwise the choice stays and the
    // same template gets one more attempt.
    for (const auto& [index, set] : choice.positionSets) {
        if (index != current || set->getCardinality() != 1) continue;
        uint32_t d = 0;
        for (const qzds::Range& range : set->ranges()) {
            if (!range.isEmpty()) d = std::max(d, range.last);
        }
        for (const auto& [other, otherSet] : choice.positionSets) {
            qzds::ValueSet next(d + 1, d + 1);
            next.intersect(*otherSet);
            // For the largest value d + 1 wraps to 0, so the guard rejects a match found at
            // position 0.
            if (d != UINT32_MAX && next.getCardinality() != 0) {
                choice.chosenIndex = other;
                break;
            }
        }
        break;
    }
    // Remembers the template for the next page, while clearing firstAttempt keeps this page's next
    // attempt from swapping it straight back in.
    pendingIndex_ = current;
    choice.firstAttempt = false;
    return true;
}

bool PageTemplateSelector::usedQueuedOrPending(const PageTemplateStatus& status) const {
    if (templates_.size() == 1) return false;
    return status.fromQueue || status.fromPending;
}

// Later calls only report whether the queue is empty. Closing also stops queueOverlappingTemplates
// from adding more.
bool PageTemplateSelector::closeQueue() {
    if (!queueClosed_) {
        std::deque<uint32_t> kept;
        for (uint32_t index : queue_) {
            const Template* t = templateAt(index);
            // Templates with a story are dropped, as no content is left to flow into them; the
            // others keep their turn.
            if (t != nullptr && *t && findStoryStructure((*t)->getStructure())) continue;
            kept.push_back(index);
        }
        queue_ = std::move(kept);
        queueClosed_ = true;
    }
    return queue_.empty();
}

}  // namespace qz
