// The pagination driver of a layout state: a page at a time, a template chosen for it, the
// template's story laid into a new page, the attempt checked for progress and retried with
// another template or a relaxed policy, the accepted page finished and handed out with the
// record of where it began.
#include <chrono>
#include <stdexcept>

#include "model/DocSection.h"
#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/APDCalculator.h"
#include "qz/render/layout/AdaptiveLayoutState.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/LayoutStateContext.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Produces a section's pages one at a time and keeps the state that lets the next page go on where
// the last one stopped. paginateNextPage saves a record, then layoutPage loops over attempts: it
// retires used-up flows, copies the tables, gets a template, lays it out and judges the result. A
// rejected attempt puts the copies back and goes round again, while an accepted one gives its
// container to the page. The flow tables, the template selector and the layout policy are shared
// between these steps, so a step that changes one of them affects the next attempt. Once the flows
// run out, finish empties the tables and further calls return null.
constexpr qzsdk::SymbolID kDriverStoryName = qzsdk::qzSymbol("story_name");
constexpr qzsdk::SymbolID kDriverTextOverflow = qzsdk::qzSymbol("text_overflow");
constexpr qzsdk::SymbolID kDriverEllipsis = qzsdk::qzSymbol("ellipsis");
constexpr qzsdk::SymbolID kDriverStorylineContent = qzsdk::qzSymbol("PRIVATE_is_storyline_content");
// Every retry of a page has a cause that runs out (templates tried, levels raised, adaptive
// attempts); this bound stops a page whose causes never run out: its last attempt is kept
// when it placed something, else the page cannot advance.
constexpr int kMaxPageAttempts = 64;

// A deep copy clones the iterators, so an attempt can advance the live ones while the copy still
// stands where the page began. A shallow copy lists the same iterators in a second table: it
// brings back which entries were present, not how far they had been read. Null entries stay null.
std::unordered_map<qzsdk::ElementID, LayoutState::FlowPtr> copyFlowTable(
    const std::unordered_map<qzsdk::ElementID, LayoutState::FlowPtr>& table, bool deep) {
    if (!deep) return table;
    std::unordered_map<qzsdk::ElementID, LayoutState::FlowPtr> out;
    for (const auto& [id, flow] : table) out[id] = flow ? flow->clone() : nullptr;
    return out;
}

// The position index of a position; false when the book cannot tell.
bool driverPid(const std::shared_ptr<qzsdk::IDigitalBook>& book, const qzsdk::Position& p,
               unsigned& out) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    if (!book || book->getBookPositionInfo(info) != 0 || !info) return false;
    return info->getPIDForPosition(p, out) == 0;
}

}  // namespace

// What one attempt keeps so that a retry starts from the same place.
struct LayoutState::PageAttempt {
    // The two flow tables, the pairs and the table records go back into the state when the attempt
    // is rejected. The status and the result describe this attempt alone and are discarded with
    // it.
    std::unordered_map<qzsdk::ElementID, FlowPtr> flows;
    std::unordered_map<qzsdk::ElementID, FlowPtr> active;
    std::multimap<uint32_t, uint32_t> pairs;
    TableRecords tables;
    PageTemplateStatus status;
    LayoutResult result;
};

// layoutPage also calls this when no selector exists yet, which happens if layoutPageAt is used
// first. That path leaves the status at not started, so the first paginateNextPage afterwards
// builds the selector anew and resets both indexes.
void LayoutState::initPagination() {
    lastParagraphMark = 0;
    pageStartIndex = 0;
    const std::shared_ptr<RenderDocSection> section = getSection();
    auto context = std::make_shared<RenderConditionContext>(
        weak_from_this(),
        section ? std::shared_ptr<const RenderPropertyList>(section->getPropertyList()) : nullptr);
    templateFilter_ = std::make_unique<PageTemplateSelector>(section_, context, nullptr);
}

std::shared_ptr<PaginatedPage> LayoutState::paginateNextPage() {
    if (status == kStatusFinished) return nullptr;
    if (status == kStatusNotStarted) {
        initPagination();
        status = kStatusPaginating;
    }
    const auto started = std::chrono::steady_clock::now();
    // The record has to be taken before layoutPage runs, because the layout advances the flows and
    // the page's starting point could no longer be read from them.
    std::unique_ptr<PageLayoutSnapshot> record = saveRecord();
    bool finished = false;
    std::shared_ptr<RenderDocPage> page = layoutPage(nullptr, nullptr, finished);
    std::shared_ptr<PaginatedPage> out;
    if (page) {
        out = std::make_shared<PaginatedPage>();
        out->page = page;
        if (record) completeRecord(*record);
        out->record = std::move(record);
        out->startPositionIndex = startPositionIndex;
        out->lastPage = finished;
        // The time runs from before the record was saved and includes the rejected attempts, so a
        // page that needed several tries gives a slower sample.
        samplePageTime(*page, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            started)
                                  .count());
    }
    // A missing page ends the pagination just as the last page does, so a cancelled layout is not
    // resumed by calling again.
    if (finished || !page) finish();
    return out;
}

// Turns the page's time into seconds per book position, counting both ends: 0.5 seconds for
// positions 100 to 149 is 0.5 / 50 = 0.01. The sum is done in double so that adding 1 to the
// largest unsigned value cannot wrap to zero. A page whose ends have no index, or whose ends are
// reversed, gives no sample.
void LayoutState::samplePageTime(const RenderDocPage& page, double seconds) {
    const std::shared_ptr<RenderDocSection> section = getSection();
    DocumentRender* renderer = section ? section->getRenderer() : nullptr;
    const IDocument* document = renderer ? renderer->getDocument() : nullptr;
    unsigned first = 0;
    unsigned last = 0;
    if (document == nullptr || !driverPid(book_, page.getFirstPosition(), first) ||
        !driverPid(book_, page.getLastPosition(), last) || last < first) {
        return;
    }
    recordLayoutTime(document, static_cast<float>(seconds / (double(last) + 1 - first)));
}

void LayoutState::recordLayoutTime(const IDocument* document, float secondsPerPosition) {
    if (document == nullptr) return;
    // Without a calculator for this document the sample is dropped, which costs the layout
    // nothing.
    if (const std::shared_ptr<APDCalculator> calculator =
            APDCalculatorCache::getSharedValueFromWeakCache(document, false, document)) {
        calculator->addSample(secondsPerPosition);
    }
}

// Lays out one page with the template and page handed in. The end-of-section flag that layoutPage
// reports is dropped here, so the caller has to go by the returned page.
std::shared_ptr<RenderDocPage> LayoutState::layoutPageAt(const StructurePtr& pageTemplate,
                                                         std::shared_ptr<RenderDocPage> page) {
    bool finished = false;
    return layoutPage(pageTemplate, std::move(page), finished);
}

std::shared_ptr<RenderDocPage> LayoutState::layoutPage(const StructurePtr& pageTemplate,
                                                       std::shared_ptr<RenderDocPage> given,
                                                       bool& finished) {
    const std::shared_ptr<RenderDocSection> section = getSection();
    if (!section) return nullptr;
    if (!templateFilter_) initPagination();
    // The choice lives across all attempts at this page, so the selector can tell on a retry what
    // was tried before.
    PageTemplateChoice choice(*templateFilter_);
    const std::shared_ptr<LayoutSettings> settings = section->getLayoutSettings();
    // A retry with another template must read the same content again, which needs cloned
    // iterators. With a single template and no adaptive layout the cost of cloning is saved.
    const bool deep =
        templateFilter_->templateCount() >= 2 || (settings && settings->adaptiveLayout);
    for (int attempt = 0;; ++attempt) {
        // Attempts count from 0, so the one numbered 63 is the last. It may no longer ask for a
        // retry: it is either kept or ends in the exception from checkProgress.
        const bool lastAttempt = attempt + 1 >= kMaxPageAttempts;
        std::shared_ptr<RenderDocPage> page = given ? given : RenderDocPage::make(section);
        // This comes before the copies are taken, so flows retired here stay retired when the
        // attempt is rolled back.
        prepareAttempt();
        PageAttempt a;
        a.flows = copyFlowTable(storyFlows_, deep);
        a.active = copyFlowTable(activeFlows_, deep);
        a.pairs = elementPairs_;
        a.tables = copyTableRecords();
        a.status.clear();
        // The caller's template wins over the state's fixed one, and the selector is asked when
        // neither is set. If the selector has nothing to offer, the page is null.
        StructurePtr chosen = pageTemplate ? pageTemplate : fixedTemplate_;
        if (!chosen) {
            auto context = std::make_shared<RenderConditionContext>(
                weak_from_this(),
                std::shared_ptr<const RenderPropertyList>(section->getPropertyList()));
            chosen = templateFilter_->buildPageStructure(choice, a.status, context.get());
        }
        if (!chosen) return nullptr;
        // In the reading view the template is adjusted for this page alone: a copy is laid out.
        if (settings && settings->readingViewMode != 0) chosen = duplicateTemplate(chosen);
        // This runs in reading view mode 0 too, because connected spreads are rewritten in that
        // mode as well. The template then is the selector's own object and not a copy.
        adjustTemplateForReadingView(chosen);
        pageLayoutState_.resetForPage();
        if (const auto& props = section->getPropertyList()) {
            const qzsdk::PropertyValue overflow = props->getProperty(kDriverTextOverflow);
            pageLayoutState_.ellipsisOverflow =
                overflow.isSymbol() && overflow.getPayload() == kDriverEllipsis;
        }
        // The template inherits the section's own properties while it is laid out.
        const auto& templateProperties = chosen->getPropertyList();
        const auto& docSection = section->getDocSection();
        // The parent link is in place only for the layout below and is taken off again after it,
        // so that the template does not go on inheriting from this section.
        if (templateProperties && docSection)
            templateProperties->setParentProperties(docSection->getPropertyList());
        std::unique_ptr<Container> container = layoutTemplate(chosen, *page, a.result);
        if (a.result.hasStatus(LayoutResult::kCancelled)) return nullptr;
        if (templateProperties && docSection) templateProperties->setParentProperties(nullptr);
        dropIterators(std::vector<qzsdk::ElementID>(a.status.structureIds.begin(),
                                                    a.status.structureIds.end()));
        bool pageFinished = false;
        // False asks for another attempt, so everything the attempt moved is put back first. The
        // selector or the policy has changed by then, which is what makes the next attempt differ.
        if (!checkProgress(a, pageFinished, choice, lastAttempt)) {
            storyFlows_ = std::move(a.flows);
            activeFlows_ = std::move(a.active);
            elementPairs_ = std::move(a.pairs);
            restoreTableRecords(std::move(a.tables));
            continue;
        }
        if (container) page->adoptChild(std::move(container));
        // The span is judged on the positions; finishPage sets the rest once the page stays.
        page->setLayoutPositions(a.result);
        PageSpan span = pageSpanOf(*page);
        // Now that the span of positions is known, the selector may still turn the page down in
        // favour of another template. It is not asked when the caller gave the template or when no
        // attempt is left.
        if (!pageTemplate && !lastAttempt &&
            templateFilter_->onPageLaidOut(choice, a.status, span)) {
            storyFlows_ = std::move(a.flows);
            activeFlows_ = std::move(a.active);
            elementPairs_ = std::move(a.pairs);
            restoreTableRecords(std::move(a.tables));
            continue;
        }
        if (!span.valid) {
            // A page that shows no position of the book holds content of its own story only.
            page->getOrientedProperties().setProperty(kDriverStorylineContent,
                                                      qzsdk::PropertyValue::True, true);
            span = pageSpanOf(*page);
        }
        finishPage(*page, a.result);
        templateFilter_->queueOverlappingTemplates(choice, a.status, span);
        bool lastPage = false;
        // Used-up flows alone do not end the section: closeQueue must agree, since templates may
        // still be waiting for a page of their own.
        if (pageFinished) {
            finished = templateFilter_->closeQueue();
            // With the two-way check the page is the last only when nothing is left before it.
            lastPage = finished && settings && settings->twoWayEndCheck ? isFinished(0) : finished;
        }
        // A page that reached the layout's stop position ends its section's pages.
        if (a.result.hasStatus(LayoutResult::kStatus7)) {
            // This empties the tables and sets the finished status, so the next paginateNextPage
            // returns null whatever the flows still held.
            finish();
            lastPage = true;
        }
        page->setLastPage(lastPage);
        return page;
    }
}

// The span is valid only if both ends of the page have an index in the book. Otherwise it stays at
// its default, and layoutPage marks the page as showing content of its own story.
PageSpan LayoutState::pageSpanOf(const RenderDocPage& page) const {
    PageSpan span;
    unsigned first = 0;
    unsigned last = 0;
    if (driverPid(book_, page.getFirstPosition(), first) &&
        driverPid(book_, page.getLastPosition(), last)) {
        span.positions = qzds::ValueSet(first, last);
        span.valid = true;
    }
    return span;
}

LayoutState::StructurePtr LayoutState::duplicateTemplate(const StructurePtr& pageTemplate) {
    // The copy shares the template's children and holds a copy of its properties.
    StructurePtr copy = pageTemplate->duplicate();
    return copy ? copy : pageTemplate;
}

// Moves active flows with nothing left ahead, and null entries, out of the active table. A flow
// goes to the finished table unless its id is already there, in which case the earlier entry
// stays. The pairs that point at the removed ids go after the loop, so no pair leads to a flow
// that is no longer active.
void LayoutState::prepareAttempt() {
    std::vector<qzsdk::ElementID> removed;
    for (auto it = activeFlows_.begin(); it != activeFlows_.end();) {
        if (it->second && it->second->hasMore(true)) {
            ++it;
            continue;
        }
        if (it->second) finishedFlows_.emplace(it->first, it->second);
        removed.push_back(it->first);
        it = activeFlows_.erase(it);
    }
    for (qzsdk::ElementID id : removed) removePairsWithValue(id);
}

// True accepts the attempt and false asks for a retry, after the selector or the policy has found
// something new to try. If neither has, the tables are emptied and an exception ends the
// pagination. An attempt that used up the content is accepted without a look at its progress.
bool LayoutState::checkProgress(PageAttempt& a, bool& finished, PageTemplateChoice& choice,
                                bool lastAttempt) {
    // The last attempt a page gets gives adaptive placement up.
    if (lastAttempt && adaptive_) adaptive_->clearAll();
    finished = isFinished(1);
    // When the status carries a template index, an empty story table does not count as finished:
    // no story has been started, so the attempt must prove its progress below.
    if (finished && a.status.templateIndex) finished = !storyFlows_.empty();
    if (finished) return true;
    // Positions of element 0 (a page structure made for the page alone, such as the plain
    // text page of a retry, reports them) are no book positions: they are never progress.
    std::vector<qzsdk::ElementID> own(a.status.structureIds.begin(), a.status.structureIds.end());
    own.push_back(0);
    // What the template's own structures laid out is left out of the sum, or a page of pure
    // decoration would pass as progress and could repeat without end. A page made from a queued or
    // pending template counts even though it moves no story forward.
    const bool progress =
        a.result.laidOutLengthExcluding(own) > 0 || templateFilter_->usedQueuedOrPending(a.status);
    if (progress) {
        // Progress is not enough while adaptive placement still holds content: the attempt then
        // goes on to the policy check below. On acceptance the relaxation is reset, so the next
        // page starts under the strict rules again.
        if (!adaptive_ || adaptive_->isDrained()) {
            if (policy_) policy_->resetRelaxation();
            return true;
        }
    } else if (!lastAttempt && templateFilter_->onNoProgress(choice, a.status)) {
        return false;
    }
    if (!lastAttempt && relaxPolicy()) return false;
    clearTables();
    throw std::logic_error("Pagination not advancing");
}

bool LayoutState::relaxPolicy() {
    return policy_ && policy_->relax();
}

// Direction 1 looks ahead and other values look back. Undrained adaptive content or a pending
// entry means unfinished in both directions, before a flow is asked. Empty tables count as
// finished.
bool LayoutState::isFinished(int direction) {
    if (adaptive_ && !adaptive_->isDrained()) return false;
    if (!pending_.empty()) return false;
    const bool forward = direction == 1;
    for (const auto& [id, flow] : storyFlows_) {
        if (flow && flow->hasMore(forward)) return false;
    }
    for (const auto& [id, flow] : activeFlows_) {
        if (flow && flow->hasMore(forward)) return false;
    }
    return true;
}

void LayoutState::clearTables() {
    storyFlows_.clear();
    activeFlows_.clear();
    finishedFlows_.clear();
    pending_.clear();
    elementPairs_.clear();
    elementOrder_.clear();
    tableRecords_.clear();
}

// The tables are released here, so a record of the last page must be completed before this is
// called, as paginateNextPage does.
void LayoutState::finish() {
    clearTables();
    lastParagraphMark = -1;
    status = kStatusFinished;
}

std::unique_ptr<Container> LayoutState::layoutTemplate(const StructurePtr& pageTemplate,
                                                       RenderDocPage& page, LayoutResult& result) {
    const float width = page.getWidth();
    const float height = page.getHeight();
    // The first page laid out sets this size and later pages leave it alone, even if their own
    // size differs.
    if (!pageLayoutState_.hasFirstContentSize) {
        pageLayoutState_.firstContentWidth = width;
        pageLayoutState_.firstContentHeight = height;
        pageLayoutState_.hasFirstContentSize = true;
    }
    if (!knowsContentSize()) setContentSize(width, height);
    // The policy is lent to the page for the time of the layout, so that containers built under it
    // can find it, and is taken back below.
    page.setLayoutPolicy(policy_);
    if (adaptive_) page.setLayoutKind(adaptive_->getMode());
    std::unique_ptr<Container> container;
    // A page of zero width gets no container and an untouched result.
    if (width != 0) {
        container = buildContainer(pageTemplate, &page);
        if (container) layoutPageStory(*container, width, height, result);
    }
    page.setLayoutPolicy(nullptr);
    if (result.hasStatus(LayoutResult::kSkippedChild)) page.setSkippedChild(true);
    return container;
}

void LayoutState::layoutPageStory(Container& container, float width, float height,
                                  LayoutResult& result) {
    const qzsdk::PropertyValue story =
        container.getOrientedProperties().getProperty(kDriverStoryName);
    const StructurePtr structure = container.getStructure();
    FlowPtr flow;
    // A named story uses the flow kept in the state, so its text continues from page to page. A
    // template without a name gets a new iterator over its own structure, which starts from the
    // beginning on each page.
    if (story.isSymbol() && story.getPayload() != 0) {
        flow = getOrCreateFlow(story.getPayload());
    } else if (structure) {
        flow = createFlowIterator(structure, 0, structure->getElementID());
    }
    if (!flow) return;
    const std::shared_ptr<PaginationLayoutPolicy> policy = container.getPaginationLayoutPolicy();
    // The page's containers ask this state through the context while they lay out.
    const auto context = std::make_shared<LayoutStateContext>(weak_from_this());
    // The first pass finds out whether the content fits. The second, doLayout, runs only after
    // that has been accepted, and its result replaces the one passed in.
    const BoxLayoutOutcome outcome =
        container.layout(width, height, Container::getContentRectSize(nullptr, width, height),
                         context, 0, Rectangle{}, flow.get());
    const bool relaxed = policy && policy->isRelaxed();
    const bool fully = policy && policy->isFullyRelaxed();
    // Width may overflow as soon as the policy is relaxed, height only when it is fully relaxed.
    // With a half-relaxed policy, content that is too wide passes and content that is too high is
    // refused. Without a policy both must fit.
    if ((!outcome.heightFits && !fully) || (!outcome.widthFits && !relaxed)) {
        // Refused: the widths the container would need go up with the refusal.
        result.setStatus(LayoutResult::kDoesNotFit, true);
        result.mergeIntrinsicWidths(container.computeIntrinsicWidths(
            nullptr, MeasureContext(container.getPropertyList(), width), 0));
        return;
    }
    container.setPositionOffset(0.0f, 0.0f);
    container.setSize(container.getAvailableWidth(), container.getAvailableHeight());
    LayoutResult own = container.doLayout(context, flow);
    container.finishLayout(own, context, &outcome);
    container.setPositionOffset(0.0f, 0.0f);
    result = own;
}

void LayoutState::finishPage(RenderDocPage& page, const LayoutResult& result) {
    page.setLayoutResults(result);
    if (adaptive_) adaptive_->reset();
    unsigned last = 0;
    // The index of the page's last position is kept for the next page. If the book cannot tell it,
    // the earlier value stays.
    if (driverPid(book_, page.getLastPosition(), last)) pageStartIndex = static_cast<int32_t>(last);
}

}  // namespace qz
