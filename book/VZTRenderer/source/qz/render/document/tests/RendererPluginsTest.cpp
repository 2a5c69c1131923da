// The renderer's plug-in manager and installed page states: pages reported shown are tracked
// once the host installs its listener factory and leave the manager when the page cache drops
// their section; a second renderer takes over a page state drawn by the first.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/layout/PluginManager.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;

class SilentPluginView : public Plugin::IPluginListener {
  public:
    void init(const Plugin::PluginInfo&) override {}
    void setVisibility(int) override {}
    void setGeometry(double, double, double, double, double, const Rectangle&) override {}
    void setPageRect(const Rectangle&) override {}
};

class SilentPluginViews : public Plugin::IPluginListenerFactory {
  public:
    void createListener(std::shared_ptr<Plugin::IPluginListener>& out) override {
        out = std::make_shared<SilentPluginView>();
    }
};

// Puts a plug-in of the element id on the page.
void addPluginTo(RenderDocPage& page, int elementId) {
    auto* plugin = page.adoptChild(
        std::make_unique<PluginContent>(std::make_shared<RenderPropertyList>(nullptr)));
    plugin->setParent(&page);
    plugin->setSize(100, 50);
    Container::setElementId(plugin, elementId);
    static_cast<PluginContent*>(plugin)->getPlacement().setPageRect({0, 0, 100, 50});
}

class RendererPluginsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        book_.open(200, 150);
        sets_ = book_.handChain(1, 1);
        ASSERT_EQ(sets_.size(), 3u);
        for (size_t i = 0; i < sets_.size(); ++i) {
            addPluginTo(*sets_[i]->getPage(true), 500 + static_cast<int>(i));
        }
        ASSERT_TRUE(book_.renderer().goToPosition(PagedBook::position(1, 0, 0)));
    }
    void TearDown() override {
        sets_.clear();
        book_.close();
    }

    PagedBook book_{{ChapterSize{3}, ChapterSize{1}}};
    std::vector<std::shared_ptr<PageStateSet>> sets_;
};

TEST_F(RendererPluginsTest, ShownPagesAreTrackedUntilTheirSectionIsDropped) {
    DocRenderImpl& renderer = book_.renderer();
    Plugin::Manager* manager = renderer.getPluginManager();
    ASSERT_NE(manager, nullptr);
    renderer.pluginPageShown(sets_[0]->getPage(true));
    EXPECT_EQ(manager->pageCount(), 0u) << "nothing is tracked without a factory";

    SilentPluginViews factory;
    EXPECT_EQ(renderer.setTrackedFactory(true, &factory).second, &factory);
    for (const auto& set : sets_) renderer.pluginPageShown(set->getPage(true));
    EXPECT_EQ(manager->pageCount(), 3u);

    // The pages from the second on leave; dropping the section takes the rest.
    renderer.untrackPages(sets_[1]);
    EXPECT_EQ(manager->pageCount(), 1u);
    renderer.pluginPageShown(sets_[2]->getPage(true));
    renderer.onSectionDropped(book_.section(1));
    EXPECT_EQ(manager->pageCount(), 0u);
    EXPECT_EQ(renderer.setTrackedFactory(false, &factory).second, nullptr);
}

TEST_F(RendererPluginsTest, ASecondRendererAdoptsThePageStateOfAPosition) {
    DocRenderImpl& first = book_.renderer();
    DocumentRender* made = nullptr;
    LayoutSettings layout;
    layout.pageWidth.assign(200);
    layout.pageHeight.assign(150);
    layout.dpi = 167;
    ASSERT_EQ(book_.document().createDocumentRender(layout, RenderSettings(), ExperienceSettings(),
                                                    &made),
              SessionResult::Success);
    auto* second = dynamic_cast<DocRenderImpl*>(made);
    ASSERT_NE(second, nullptr);
    sets_[1]->setRendered(false);
    EXPECT_TRUE(second->adoptPageState(first, PagedBook::position(1, 1, 3)));
    EXPECT_EQ(second->getCurrentPage().getPageStateSet(), sets_[1]);
    EXPECT_TRUE(sets_[1]->isRendered());
    EXPECT_FALSE(
        second->adoptPageState(first, qzsdk::Position(99999, qzsdk::ElementOffset::scalar(0))));
    EXPECT_EQ(second->getCurrentPage().getPageStateSet(), sets_[1]) << "a miss changes nothing";
    EXPECT_EQ(book_.document().destroyDocumentRender(second), SessionResult::Success);
}

}  // namespace
}  // namespace qz
