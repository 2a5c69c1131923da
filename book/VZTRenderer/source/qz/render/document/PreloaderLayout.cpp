// What the preloader's layout items do: paginate a whole section, or lay out the pages next to
// a page-state set, and leave their results for the renderer.
#include <memory>
#include <stdexcept>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/resources/Preloader.h"
#include "qzsdk/IDigitalBook.h"

namespace qz::Preloader {

void LayoutPreemptivelyCancelAction::cancel() {
    if (state_) state_->cancel();
}

LayoutItem* AsyncLoader::makeLayoutItem(int32_t priority, const LayoutRequest& request) {
    auto* item = new LayoutItem(priority, request.owner);
    item->layoutSettings = request.layoutSettings;
    item->renderProperties = request.renderProperties;
    item->document = request.document;
    item->key = request.key;
    item->prepareFirst = request.prepareFirst;
    item->firstLevel = request.firstLevel;
    item->prepareLast = request.prepareLast;
    item->lastLevel = request.lastLevel;
    item->displayMode = request.displayMode;
    return item;
}

void AsyncLoader::runOrPost(WorkItemPL* item, bool blocking) {
    if (!hasWorker() || (blocking && isWorkerThread())) {
        item->complete(item->run(*this));
        delete item;
        return;
    }
    auto done = item->future();
    post(item);
    if (blocking) done.wait();
}

void AsyncLoader::requestSectionLayout(int32_t priority, uint32_t sectionId,
                                       const LayoutRequest& request, bool blocking) {
    LayoutItem* item = makeLayoutItem(priority, request);
    item->sectionId = sectionId;
    if (!hasWorker() || blocking) {
        item->complete(item->run(*this));
        delete item;
        return;
    }
    item->prepareLast = false;
    post(item);
}

void AsyncLoader::requestAdjacentPages(int32_t priority, const LayoutRequest& request,
                                       std::shared_ptr<PageStateSet> set, bool blocking,
                                       bool followSection) {
    const bool atOnce = !hasWorker() || (blocking && isWorkerThread());
    if (!atOnce && !set) return;
    LayoutItem* item = makeLayoutItem(priority, request);
    item->sectionId = set ? set->getSectionId() : 0;
    item->set = std::move(set);
    item->adjacent = true;
    item->followSection = followSection;
    runOrPost(item, blocking);
}

void AsyncLoader::requestRelayoutSubPage(int32_t priority, std::shared_ptr<qzsdk::Position> start,
                                         DocumentRender* owner, SubPageKey subPageKey,
                                         std::shared_ptr<LayoutSettings> layoutSettings,
                                         PreloadKey key, std::shared_ptr<PageStateSet> set,
                                         bool blocking) {
    const bool atOnce = !hasWorker() || (blocking && isWorkerThread());
    if (!start || (!atOnce && !set)) return;
    auto* item = new LayoutItem(priority, owner);
    item->startPosition = std::move(start);
    item->subPageKey = subPageKey;
    item->layoutSettings = std::move(layoutSettings);
    item->key = key;
    item->sectionId = set ? set->getSectionId() : 0;
    item->set = std::move(set);
    if (!atOnce) {
        item->set->setLayoutPending(subPageKey.first, subPageKey.second, true);
        item->pendingMarked = true;
    }
    runOrPost(item, blocking);
}

void LayoutItem::cancel() {
    if (pendingMarked && set) set->setLayoutPending(subPageKey.first, subPageKey.second, false);
    WorkItemPL::cancel();
}

ResultStatusType LayoutItem::run(AsyncLoader& loader) {
    // Layout failures end the run; nothing reaches the worker loop.
    try {
        if (startPosition) return relayoutSubPage(loader);
        return adjacent ? layoutAdjacentPages(loader) : layoutSection(loader);
    } catch (const std::exception&) {
        return Failed;
    }
}

namespace {

// The image loaders of a page prepared ahead are told first.
constexpr int kPreparingNotification = 1;

// Builds the set's page and readies it for display at the level: the page registers with the
// renderer that asked for it, which keeps it in step with what it shows. A section's pages
// prepared ahead are marked preloaded.
void prepareSetForDisplay(const std::shared_ptr<PageStateSet>& set, DocumentRender* owner,
                          int32_t level, int32_t displayMode, bool markPreloaded) {
    const auto page = set ? set->getPage(true) : nullptr;
    if (!page) return;
    if (markPreloaded) page->setPreloaded(true);
    page->notifyAllViewers(kPreparingNotification);
    page->prepareForDisplay(level, displayMode == 0, true, owner);
}

}  // namespace

ResultStatusType LayoutItem::layoutSection(AsyncLoader& loader) {
    // Owned here until posted, so a layout that throws leaves nothing behind.
    auto result = std::make_unique<LayoutSectionResultItem>();
    result->result.sectionId = sectionId;
    result->result.key = key;
    const auto& book = loader.getBook();
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocSection> docSection;
    if (!book || book->getBookContent(content) != 0 || !content ||
        content->getDocSection(docSection, sectionId) != 0 || !docSection) {
        loader.postResult(result.release());
        return Done;
    }
    auto section = std::make_shared<RenderDocSection>(renderer, book, layoutSettings,
                                                      renderProperties, docSection);
    section->attachRenderer(true, layoutSettings, nullptr);
    auto state = LayoutState::create(section, book);
    auto first = PageStateSet::fromPaginated(state->paginateNextPage(), state);
    if (!first) {
        loader.postResult(result.release());
        return Done;
    }
    first->setLayoutSettings(layoutSettings);
    auto last = first;
    while (auto next = last->nextPage(PageStateSet::NavBuild)) {
        next->setLayoutSettings(layoutSettings);
        last = next;
    }
    result->result.firstSet = first;
    if (prepareFirst) prepareSetForDisplay(first, renderer, firstLevel, displayMode, true);
    if (prepareLast) prepareSetForDisplay(last, renderer, lastLevel, displayMode, true);
    loader.postResult(result.release());
    return Done;
}

ResultStatusType LayoutItem::layoutAdjacentPages(AsyncLoader& loader) {
    auto result = std::make_unique<LayoutPageResultItem>();
    result->result.set = set;
    result->result.key = key;
    if (!set) {
        loader.postResult(result.release());
        return Done;
    }
    auto next = set->nextPage(PageStateSet::NavBuild);
    // Paginates on from the set's own layout state; the section is marked finished when no
    // page follows.
    if (!next) next = set->generateNextPage();
    if (next) {
        next->setLayoutSettings(layoutSettings);
        if (prepareFirst) prepareSetForDisplay(next, renderer, firstLevel, displayMode, false);
    } else if (followSection) {
        layoutFollowingSection(loader);
    }
    result->result.nextSet = next;
    if (prepareLast) {
        prepareSetForDisplay(set->previousPage(27).lock(), renderer, lastLevel, displayMode, false);
    }
    loader.postResult(result.release());
    return Done;
}

void LayoutItem::layoutFollowingSection(AsyncLoader& loader) {
    auto* owner = set->getRenderer();
    const uint32_t following = owner != nullptr ? owner->nextSection(set->getSectionId()) : 0;
    if (following == 0) return;
    // The following section is laid out now, on this thread, with the item's own settings.
    LayoutItem section(priority, renderer);
    section.layoutSettings = layoutSettings;
    section.renderProperties = renderProperties;
    section.document = document;
    section.key = key;
    section.sectionId = following;
    section.prepareFirst = prepareFirst;
    section.firstLevel = firstLevel;
    section.displayMode = displayMode;
    section.complete(section.layoutSection(loader));
}

ResultStatusType LayoutItem::relayoutSubPage(AsyncLoader& loader) {
    if (!set) return Failed;
    auto result = std::make_unique<LayoutPageResultItem>();
    result->result.set = set;
    result->result.key = key;
    result->result.subPageKey = subPageKey;
    const auto page = set->getPage(true);
    const auto shown = page ? page->getSection() : nullptr;
    std::shared_ptr<RenderDocPage> made;
    if (shown) {
        // A private copy: the section on show is not laid out under the renderer's feet.
        const auto copy = shown->share();
        auto state = LayoutState::create(copy, copy->getBook());
        const bool preemptible = !loader.hasWorker() || loader.isWorkerThread();
        if (preemptible) {
            auto action = std::make_shared<LayoutPreemptivelyCancelAction>(state);
            loader.setPreemptiveCancelAction(action);
            if (loader.isPreemptRequested()) action->cancel();
        }
        state->startPaginationAtPosition(*startPosition);
        made = state->layoutPageAt(nullptr, nullptr);
        if (preemptible) loader.setPreemptiveCancelAction(nullptr);
    }
    if (!made) {
        set->setLayoutPending(subPageKey.first, subPageKey.second, false);
        return Done;
    }
    if (page) made->setDisplayState(page->getDisplayState());
    made->setPageState(set, renderer);
    made->buildDecorationMap();
    set->replaceSubPage(subPageKey.first, subPageKey.second, made, false);
    result->result.newPage = made;
    if (renderer != nullptr) renderer->notifyRelayout();
    loader.postResult(result.release());
    return Done;
}

}  // namespace qz::Preloader
