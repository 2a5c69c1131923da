// The bookkeeping behind plug-in content that the host draws over a page: one host listener
// per plug-in element, told when its plug-in comes into view, leaves it or goes away and where
// it lies; and the plug-ins of the most recently shown pages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qz {

class DocumentPage;
class PluginContent;
class RenderDocPage;

namespace Plugin {

// One plug-in on a page, as the host receives it.
struct PluginInfo {
    static constexpr int32_t kHidden = 2;
    static constexpr int32_t kShown = 3;

    int32_t kind = kHidden;
    int32_t id = 0;
    qzsdk::Position start;
    qzsdk::Position end;
    std::vector<char> contentId;
    bool hasContentId = false;
    double x = 0.0, y = 0.0;
    double offsetX = 0.0, offsetY = 0.0;
    double width = 0.0, height = 0.0;
    double scale = 1.0;
    Rectangle clip;
    int32_t extra = 0;
    uint32_t elementId = 0;
};

class IPluginListener {
  public:
    static constexpr int kRemoved = 0;

    virtual ~IPluginListener() = default;
    virtual void init(const PluginInfo& info) = 0;
    virtual void setVisibility(int code) = 0;
    virtual void setGeometry(double x, double y, double width, double height, double scale,
                             const Rectangle& clip) = 0;
    virtual void setPageRect(const Rectangle& rect) = 0;
};

class IPluginListenerFactory {
  public:
    virtual ~IPluginListenerFactory() = default;
    virtual void createListener(std::shared_ptr<IPluginListener>& out) = 0;
};

struct PluginCacheEntry {
    std::shared_ptr<IPluginListener> listener;
    uint32_t score = 0;
    int32_t holders = 0;
    bool visible = false;
};

using EntryMap = std::map<uint32_t, PluginCacheEntry>;

// The plug-ins of one shown page.
class PluginPageTracker {
  public:
    explicit PluginPageTracker(EntryMap* entries) : entries_(entries) {}
    ~PluginPageTracker();
    PluginPageTracker(const PluginPageTracker&) = delete;
    PluginPageTracker& operator=(const PluginPageTracker&) = delete;

    void addPlugin(uint32_t elementId, const PluginInfo& info, const Rectangle& pageRect,
                   IPluginListenerFactory& factory);
    // False when the element is not on this page (the caller adds it).
    bool updateVisibility(uint32_t elementId, const PluginInfo& info, bool apply);
    void removePlugin(uint32_t elementId);
    void setGeneration(uint32_t generation);
    uint32_t getGeneration() const { return generation_; }
    const std::set<uint32_t>& getElements() const { return elements_; }

  private:
    uint32_t generation_ = 0;
    EntryMap* entries_;
    std::set<uint32_t> elements_;
};

// A page is known by the ranges of content it shows.
using PageKey = qzsdk::__PositionSet;
bool isPageKeyLess(const PageKey& a, const PageKey& b);

class Manager {
  public:
    static constexpr uint32_t kCapacity = 6;

    Manager();
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Null switches tracking off.
    void setListenerFactory(IPluginListenerFactory* factory);
    void pageShown(const std::shared_ptr<RenderDocPage>& page);
    void visibleAreaChanged(double width, double height, const DocumentPage& page);
    void settingsChanged(const DocumentPage& page);
    void removePage(const std::shared_ptr<RenderDocPage>& page);
    void clearPages();
    void removeElement(uint32_t elementId);
    bool hasPage(const PageKey& key);
    bool hasElement(uint32_t elementId);
    size_t pageCount();
    size_t elementCount();

  private:
    using PageOrder = std::function<bool(const PageKey&, const PageKey&)>;

    void show(const std::shared_ptr<RenderDocPage>& page, double w, double h, bool hide);
    void addPage(const RenderDocPage& page, double w, double h, bool hide);
    void updatePage(const RenderDocPage& page, PluginPageTracker& tracker, double w, double h,
                    bool hide);
    void hidePluginsBasedOnCacheScore(uint32_t generation);
    uint32_t nextGeneration() { return counter_++; }

    IPluginListenerFactory* factory_ = nullptr;
    uint32_t counter_ = 1;
    uint32_t capacity_ = kCapacity;
    PageOrder order_;
    // Entries are declared first, so that they outlive the trackers that point at them.
    EntryMap entries_;
    std::map<PageKey, std::shared_ptr<PluginPageTracker>, PageOrder> pages_;
    std::mutex mutex_;
};

// One record per plug-in of the page, made without a visible area.
void collectPlugins(const DocumentPage& page, std::vector<PluginInfo>& out);

// The plug-in containers of a rendered page, in its container iterator's order.
std::vector<PluginContent*> pluginContainersOf(const RenderDocPage* page);
// The record of one plug-in container; with a visible area w × h its kind says whether the
// plug-in lies in it.
PluginInfo makePluginInfo(const PluginContent& content, double w, double h);
// The plug-in box in page coordinates, at its natural size.
Rectangle pluginPageRect(const PluginContent& content);

}  // namespace Plugin
}  // namespace qz
