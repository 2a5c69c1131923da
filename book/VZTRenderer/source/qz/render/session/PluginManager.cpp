// Plug-in listeners and page trackers: records of the plug-ins of a page, their page
// rectangles, showing, hiding and forgetting them as pages come and go.
#include "qz/render/layout/PluginManager.h"

#include <algorithm>
#include <cstring>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace Plugin {

namespace {

constexpr int kPluginContentType = 5;

bool rectanglesMeet(const Rectangle& a, const Rectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

}  // namespace

// Trackers.

PluginPageTracker::~PluginPageTracker() {
    const std::set<uint32_t> elements = elements_;
    for (uint32_t id : elements) removePlugin(id);
}

void PluginPageTracker::addPlugin(uint32_t elementId, const PluginInfo& info,
                                  const Rectangle& pageRect, IPluginListenerFactory& factory) {
    if (info.id == 0 && info.start.getElementID() == 0) return;
    auto found = entries_->find(elementId);
    if (found == entries_->end()) {
        PluginCacheEntry entry;
        factory.createListener(entry.listener);
        if (!entry.listener) return;
        entry.listener->init(info);
        entry.visible = info.kind == PluginInfo::kShown;
        found = entries_->emplace(elementId, std::move(entry)).first;
    }
    PluginCacheEntry& entry = found->second;
    if (elements_.insert(elementId).second) ++entry.holders;
    entry.score = generation_;
    entry.listener->setPageRect(pageRect);
}

bool PluginPageTracker::updateVisibility(uint32_t elementId, const PluginInfo& info, bool apply) {
    if (elements_.count(elementId) == 0) return false;
    if (!apply) return true;
    auto found = entries_->find(elementId);
    if (found == entries_->end()) return true;
    PluginCacheEntry& entry = found->second;
    const bool was = entry.visible;
    entry.visible = info.kind == PluginInfo::kShown;
    if (entry.visible) {
        if (!was) entry.listener->setVisibility(PluginInfo::kShown);
        entry.listener->setGeometry(info.x, info.y, info.width, info.height, info.scale, info.clip);
    } else if (was) {
        entry.listener->setVisibility(PluginInfo::kHidden);
    }
    return true;
}

void PluginPageTracker::removePlugin(uint32_t elementId) {
    if (elements_.erase(elementId) == 0) return;
    auto found = entries_->find(elementId);
    if (found == entries_->end()) return;
    if (--found->second.holders > 0) return;
    found->second.listener->setVisibility(IPluginListener::kRemoved);
    entries_->erase(found);
}

void PluginPageTracker::setGeneration(uint32_t generation) {
    generation_ = generation;
    for (uint32_t id : elements_) {
        auto found = entries_->find(id);
        if (found != entries_->end()) found->second.score = generation;
    }
}

// Page keys: the ranges of both sets in order; the first differing element id, then start,
// then end offset decides, and a set that is a prefix of the other comes first.
bool isPageKeyLess(const PageKey& a, const PageKey& b) {
    auto i = a.ranges().begin();
    auto j = b.ranges().begin();
    for (; i != a.ranges().end() && j != b.ranges().end(); ++i, ++j) {
        if (i->first != j->first) return i->first < j->first;
        if (i->second.first != j->second.first) return i->second.first < j->second.first;
        if (i->second.second != j->second.second) return i->second.second < j->second.second;
    }
    return i == a.ranges().end() && j != b.ranges().end();
}

// Records of plug-in containers.

std::vector<PluginContent*> pluginContainersOf(const RenderDocPage* page) {
    std::vector<PluginContent*> found;
    if (page == nullptr) return found;
    const std::shared_ptr<ContainerIterator> walk = page->getContainerIterator(nullptr);
    if (!walk) return found;
    for (auto node = walk->nextOfType(kPluginContentType); node && !node->isNull();
         node = walk->nextOfType(kPluginContentType)) {
        const auto* impl = dynamic_cast<const ContentNodeImpl*>(node.get());
        if (auto* plugin = impl ? dynamic_cast<PluginContent*>(impl->getContainer()) : nullptr) {
            found.push_back(plugin);
        }
    }
    return found;
}

Rectangle pluginPageRect(const PluginContent& content) {
    const Container* root = content.getRootContainer();
    const auto* page = dynamic_cast<const RenderDocPage*>(root);
    const Container* stop = page ? page->getFirstContentContainer() : nullptr;
    GenericMatrix33<double> m;
    for (const Container* c = &content; c != nullptr && c != stop; c = c->getParent()) {
        GenericMatrix33<double>::multiply(m, c->getTransformToParent(false, true), m);
        if (c->getParent() == nullptr) break;
    }
    const double px = -(content.getPaddingLeft() + content.getBorderLeft());
    const double py = -(content.getPaddingTop() + content.getBorderTop());
    const Vector3<double> at = m.transformPoint(px, py, 1.0);
    const Rectangle* natural = content.getPlacement().getPageRect();
    return {static_cast<float>(at.x), static_cast<float>(at.y), natural->width, natural->height};
}

PluginInfo makePluginInfo(const PluginContent& content, double w, double h) {
    const PluginPlacement& placement = content.getPlacement();
    PluginInfo info;
    info.id = static_cast<int32_t>(placement.getPrimaryId() != 0 ? placement.getPrimaryId()
                                                                 : placement.getSecondaryId());
    info.start = content.getStartPosition();
    info.end = content.getEndPosition();
    const Container* root = content.getRootContainer();
    const Rectangle border = content.getBorderRect();
    const Rectangle onPage = ContainerUtils::convertRect(border, &content, root, true, false);
    const Rectangle contentBox =
        ContainerUtils::convertRect(content.getContentRect(), &content, root, true, false);
    info.x = onPage.x;
    info.y = onPage.y;
    info.offsetX = contentBox.x;
    info.offsetY = contentBox.y;
    info.width = placement.getPageRect()->width;
    info.height = placement.getPageRect()->height;
    info.scale = placement.getScale();
    info.clip = placement.getCrop();
    info.extra = placement.getOrdinal();
    info.elementId = static_cast<uint32_t>(content.getElementId());
    // The content's plug-in id (its element's, unless an annotation gave one) and its text.
    if (const std::shared_ptr<PluginId> id = const_cast<PluginContent&>(content).getPluginId()) {
        info.hasContentId = true;
        const auto* dynamic = dynamic_cast<const DynamicPluginId*>(id.get());
        if (const char* text = dynamic != nullptr ? dynamic->getText() : nullptr) {
            info.contentId.assign(text, text + std::strlen(text));
        }
    }
    const Rectangle scaled{static_cast<float>(info.x), static_cast<float>(info.y),
                           static_cast<float>(info.width * info.scale),
                           static_cast<float>(info.height * info.scale)};
    const Rectangle area{0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)};
    const bool inView = w != 0.0 && h != 0.0 && rectanglesMeet(scaled, area);
    info.kind = inView ? PluginInfo::kShown : PluginInfo::kHidden;
    return info;
}

void collectPlugins(const DocumentPage& page, std::vector<PluginInfo>& out) {
    for (const PluginContent* plugin : pluginContainersOf(page.getRenderDocPage().get())) {
        out.push_back(makePluginInfo(*plugin, 0.0, 0.0));
    }
}

// The manager.

Manager::Manager() : order_(isPageKeyLess), pages_(order_) {}

Manager::~Manager() {
    clearPages();
}

void Manager::setListenerFactory(IPluginListenerFactory* factory) {
    std::lock_guard<std::mutex> lock(mutex_);
    factory_ = factory;
}

void Manager::pageShown(const std::shared_ptr<RenderDocPage>& page) {
    std::lock_guard<std::mutex> lock(mutex_);
    show(page, 0.0, 0.0, false);
}

void Manager::visibleAreaChanged(double width, double height, const DocumentPage& page) {
    std::lock_guard<std::mutex> lock(mutex_);
    show(page.getRenderDocPage(), width, height, true);
}

void Manager::show(const std::shared_ptr<RenderDocPage>& page, double w, double h, bool hide) {
    if (factory_ == nullptr || !page || !page->getPositionSet()) return;
    auto found = pages_.find(*page->getPositionSet());
    if (found != pages_.end()) {
        updatePage(*page, *found->second, w, h, hide);
    } else {
        addPage(*page, w, h, hide);
    }
}

void Manager::addPage(const RenderDocPage& page, double w, double h, bool hide) {
    auto tracker = std::make_shared<PluginPageTracker>(&entries_);
    tracker->setGeneration(nextGeneration());
    for (const PluginContent* plugin : pluginContainersOf(&page)) {
        tracker->addPlugin(static_cast<uint32_t>(plugin->getElementId()),
                           makePluginInfo(*plugin, w, h), pluginPageRect(*plugin), *factory_);
    }
    if (hide) hidePluginsBasedOnCacheScore(tracker->getGeneration());
    if (tracker->getElements().empty()) return;
    while (pages_.size() >= capacity_) {
        auto oldest = std::min_element(pages_.begin(), pages_.end(), [](auto& a, auto& b) {
            return a.second->getGeneration() < b.second->getGeneration();
        });
        pages_.erase(oldest);
    }
    pages_.emplace(*page.getPositionSet(), std::move(tracker));
}

void Manager::updatePage(const RenderDocPage& page, PluginPageTracker& tracker, double w, double h,
                         bool hide) {
    tracker.setGeneration(nextGeneration());
    for (const PluginContent* plugin : pluginContainersOf(&page)) {
        const auto id = static_cast<uint32_t>(plugin->getElementId());
        const PluginInfo info = makePluginInfo(*plugin, w, h);
        if (!tracker.updateVisibility(id, info, hide)) {
            tracker.addPlugin(id, info, pluginPageRect(*plugin), *factory_);
        }
    }
    if (hide) hidePluginsBasedOnCacheScore(tracker.getGeneration());
}

void Manager::hidePluginsBasedOnCacheScore(uint32_t generation) {
    for (auto& [id, entry] : entries_) {
        if (!entry.visible || entry.score >= generation) continue;
        entry.visible = false;
        entry.listener->setVisibility(PluginInfo::kHidden);
    }
}

void Manager::settingsChanged(const DocumentPage& page) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const PluginContent* plugin : pluginContainersOf(page.getRenderDocPage().get())) {
        auto found = entries_.find(static_cast<uint32_t>(plugin->getElementId()));
        if (found != entries_.end()) found->second.listener->setPageRect(pluginPageRect(*plugin));
    }
}

void Manager::removePage(const std::shared_ptr<RenderDocPage>& page) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (page && page->getPositionSet()) pages_.erase(*page->getPositionSet());
}

void Manager::clearPages() {
    std::lock_guard<std::mutex> lock(mutex_);
    pages_.clear();
}

void Manager::removeElement(uint32_t elementId) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, tracker] : pages_) tracker->removePlugin(elementId);
}

bool Manager::hasPage(const PageKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return pages_.count(key) != 0;
}

bool Manager::hasElement(uint32_t elementId) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.count(elementId) != 0;
}

size_t Manager::pageCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pages_.size();
}

size_t Manager::elementCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace Plugin
}  // namespace qz
