// The plug-in manager: listeners made once per plug-in element, six pages kept with the least
// recently shown evicted first, plug-ins shown and hidden as the visible area moves, and the
// records a page reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/PluginManager.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace {

using qz::Plugin::IPluginListener;
using qz::Plugin::Manager;
using qz::Plugin::PluginInfo;

// Writes each call as one line, the element id and then the event, into a log shared by all
// listeners of a factory. That lets a test compare the order of calls across several plug-ins. The
// log is borrowed and must outlive the listener.
class LoggingListener : public IPluginListener {
  public:
    explicit LoggingListener(std::vector<std::string>* log) : log_(log) {}
    void init(const PluginInfo& info) override {
        // The id is stored first because say() puts it in front of the text; otherwise the line
        // for element 50 would begin with 0.
        id_ = info.elementId;
        say("init kind " + std::to_string(info.kind));
    }
    void setVisibility(int code) override { say("visibility " + std::to_string(code)); }
    // The values are dropped, so the tests prove that a geometry call came, and when, but not what
    // it carried.
    void setGeometry(double, double, double, double, double, const qz::Rectangle&) override {
        say("geometry");
    }
    void setPageRect(const qz::Rectangle&) override { say("rect"); }

  private:
    void say(const std::string& what) { log_->push_back(std::to_string(id_) + " " + what); }
    std::vector<std::string>* log_;
    uint32_t id_ = 0;
};

class LoggingFactory : public qz::Plugin::IPluginListenerFactory {
  public:
    // Each listener gets the factory's own log, and made counts the requests. Pages with plug-ins
    // {1, 50} and {2, 50} raise it to 3, not 4, when the manager reuses the listener of 50.
    void createListener(std::shared_ptr<IPluginListener>& out) override {
        out = std::make_shared<LoggingListener>(&log);
        ++made;
    }
    std::vector<std::string> log;
    int made = 0;
};

class PluginPages : public testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override {
        // The pages hold property lists, so they are let go before the property system is
        // terminated.
        pages_.clear();
        qzsdk::__PropertyList::terminate();
    }

    static std::shared_ptr<qz::RenderPropertyList> noProperties() {
        return std::make_shared<qz::RenderPropertyList>(nullptr);
    }

    // A 600 × 800 page showing element `key`, with a 100 × 50 plug-in per element id given,
    // stacked 100 units apart.
    std::shared_ptr<qz::RenderDocPage> page(qzsdk::ElementID key, std::vector<int> plugins) {
        auto shown = std::make_shared<qz::RenderDocPage>(noProperties());
        shown->setSelf(shown);
        shown->setSize(600, 800);
        float y = 0;
        for (int id : plugins) {
            auto* plugin = shown->adoptChild(std::make_unique<qz::PluginContent>(noProperties()));
            // The cast relies on adoptChild() returning the very child it was handed, which was
            // made as a PluginContent.
            auto* content = static_cast<qz::PluginContent*>(plugin);
            plugin->setParent(shown.get());
            plugin->setSize(100, 50);
            plugin->setPositionOffset(0, y);
            qz::Container::setElementId(plugin, id);
            // The placement id differs from the element id so that a test can tell which one a
            // record carries: element 20 gives 1020.
            content->getPlacement().setIds(1000 + id, 0);
            content->getPlacement().setPageRect({0, 0, 100, 50});
            y += 100;
        }
        // The page's layout results hold a single position made from key; tests give pages with
        // different plug-ins different keys.
        qzsdk::__PositionSet positions;
        positions.add({qzsdk::Position(key, {}), {}});
        qz::LayoutResult result;
        result.addPositions(&positions);
        shown->setLayoutResults(result);
        // Keeps the page alive until TearDown, even where a test passes the result straight to the
        // manager.
        pages_.push_back(shown);
        return shown;
    }

    std::vector<std::shared_ptr<qz::RenderDocPage>> pages_;
};

TEST_F(PluginPages, SevenPagesKeepSixAndSharedPluginsLiveOn) {
    Manager manager;
    manager.pageShown(page(1, {1}));  // no factory: nothing is tracked
    EXPECT_EQ(manager.pageCount(), 0u);

    LoggingFactory factory;
    manager.setListenerFactory(&factory);
    manager.pageShown(page(1, {1, 50}));
    EXPECT_EQ(factory.log,
              (std::vector<std::string>{"1 init kind 2", "1 rect", "50 init kind 2", "50 rect"}));
    manager.pageShown(page(2, {2, 50}));
    EXPECT_EQ(factory.made, 3);      // plug-in 50 keeps its listener
    manager.pageShown(page(3, {}));  // a page without plug-ins is not stored
    EXPECT_EQ(manager.pageCount(), 2u);
    // Pages 1 and 2 are stored and 3 is not, so pages 4 to 8 bring the total to seven. Storing
    // page 8 therefore evicts page 1, the one shown longest ago.
    for (qzsdk::ElementID k = 4; k <= 8; ++k) manager.pageShown(page(k, {static_cast<int>(k)}));
    EXPECT_EQ(manager.pageCount(), Manager::kCapacity);
    EXPECT_FALSE(manager.hasElement(1));  // only the evicted first page held it
    // This is the last entry, so the evicted plug-in is told only after the listener of page 8 has
    // been set up.
    EXPECT_EQ(factory.log.back(), "1 visibility 0");
    EXPECT_TRUE(manager.hasElement(50));  // page 2 still holds it

    // Removal by id works even while a stored page, here page 2, still has the plug-in.
    manager.removeElement(50);
    EXPECT_FALSE(manager.hasElement(50));
    manager.clearPages();
    EXPECT_EQ(manager.pageCount(), 0u);
    EXPECT_EQ(manager.elementCount(), 0u);
}

TEST_F(PluginPages, AMovingVisibleAreaShowsAndHidesPlugins) {
    LoggingFactory factory;
    Manager manager;
    manager.setListenerFactory(&factory);
    auto a = page(1, {10});
    auto b = page(2, {20, 21});
    manager.pageShown(a);
    manager.pageShown(b);
    // Drops the init and rect lines written when the pages were shown, so that the comparisons
    // below see only what the area changes cause.
    factory.log.clear();

    const qz::DocumentPage onA(qz::PageStateSet::create(a));
    const qz::DocumentPage onB(qz::PageStateSet::create(b));
    manager.visibleAreaChanged(600, 800, onA);
    EXPECT_EQ(factory.log, (std::vector<std::string>{"10 visibility 3", "10 geometry"}));
    factory.log.clear();
    // Plug-in 20 spans y 0 to 50 and meets the 80-high area; 21 starts at 100 and gets no call at
    // all. Plug-in 10, visible until now, is hidden after 20 has been shown.
    manager.visibleAreaChanged(600, 80, onB);  // 21 lies below the area
    EXPECT_EQ(factory.log,
              (std::vector<std::string>{"20 visibility 3", "20 geometry", "10 visibility 2"}));

    std::vector<PluginInfo> records;
    // Collecting needs only the page, not the manager, so the states set above do not show in the
    // records. They come in the order the plug-ins were added: 20, then 21 with its offset of 100.
    qz::Plugin::collectPlugins(onB, records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, PluginInfo::kHidden);  // collected without a visible area
    EXPECT_EQ(records[0].id, 1020);
    EXPECT_DOUBLE_EQ(records[1].y, 100);
    // Each has its element's plug-in id, which carries no text.
    for (const PluginInfo& record : records) {
        EXPECT_TRUE(record.hasContentId);
        EXPECT_TRUE(record.contentId.empty());
    }
}

}  // namespace
