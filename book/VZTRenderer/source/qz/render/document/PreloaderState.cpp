// What the preloader's prepare-state item does: it puts an interactive container of a page into
// one of its states and readies the sub-page that shows that state.
#include <memory>
#include <vector>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz::Preloader {

namespace {

// A blocking request is waited for: it runs before everything else.
constexpr int32_t kWaitedPriority = 5;
// Sub-pages prepared from a state are shown in full.
constexpr int32_t kStateDisplayLevel = 1;

// The ordinal property of a state entry: an integer, a float truncated, 0 when unset.
int32_t stateOrdinalOf(const qzsdk::__PropertyList& entry) {
    const qzsdk::PropertyValue value = entry.getProperty(qzsdk::qzSymbol("ordinal"));
    if (value.isInteger()) return value.asInt();
    if (value.isFloat()) return static_cast<int32_t>(value.asFloat());
    return 0;
}

// The container of the page (the page included) whose element id is the key's first word.
Container* stateContainerOf(RenderDocPage& page, uint32_t elementId) {
    if (page.getElementId() == elementId) return &page;
    return ContainerUtils::getDescendantById(&page, elementId);
}

}  // namespace

void AsyncLoader::requestPrepareState(int32_t priority, std::shared_ptr<RenderDocPage> page,
                                      const DocumentRender* owner, SubPageKey subPageKey,
                                      std::shared_ptr<PageStateSet> set,
                                      std::shared_ptr<LayoutSettings> layoutSettings,
                                      std::shared_ptr<RenderPropertyList> renderProperties,
                                      PreloadKey key, int32_t displayMode, bool blocking) {
    auto* item = new PrepareStateItem(blocking ? kWaitedPriority : priority, owner);
    item->page = std::move(page);
    item->subPageKey = subPageKey;
    item->set = std::move(set);
    item->layoutSettings = std::move(layoutSettings);
    item->renderProperties = std::move(renderProperties);
    item->key = key;
    item->displayMode = displayMode;
    runOrPost(item, blocking);
}

ResultStatusType PrepareStateItem::run(AsyncLoader& loader) {
    auto result = std::make_unique<StateResultItem>();
    result->result.set = set;
    result->result.subPageKey = subPageKey;
    result->result.key = key;
    Container* container = page ? stateContainerOf(*page, subPageKey.first) : nullptr;
    std::vector<OrdinalEntry> states;
    if (container != nullptr) container->registerOrdinal(states);
    // State numbers count from 1; a number outside the container's states performs nothing.
    const uint32_t number = subPageKey.second;
    const OrdinalEntry* entry =
        number >= 1 && number <= states.size() ? &states[number - 1] : nullptr;
    bool performed = false;
    if (entry != nullptr && entry->properties) {
        const qzsdk::PropertyValue action =
            entry->properties->getProperty(qzsdk::qzSymbol("activate"));
        performed = page->performAction(action, stateOrdinalOf(*entry->properties)).handled != 0;
    }
    const auto holder = performed ? page->getPageState() : nullptr;
    const auto subPage =
        holder ? holder->getSubPage(subPageKey.first, subPageKey.second) : nullptr;
    if (subPage) {
        result->result.subPage = subPage;
        subPage->notifyAllViewers(1);
        subPage->prepareForDisplay(kStateDisplayLevel, displayMode == 0, true,
                                   page->getDocumentRender());
    }
    loader.postResult(result.release());
    return Done;
}

}  // namespace qz::Preloader
