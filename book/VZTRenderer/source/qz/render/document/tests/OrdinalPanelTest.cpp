// Panel-by-panel stepping on a page with ordered zoom panels: the set made for such a page,
// the order of panels inside and across panel groups, the entering direction, and the
// record's panel mark.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/OrdinalPageStateSet.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Steps an OrdinalPageStateSet through a small page with two groups of ordered panels. panelPage
// builds that page from panelBox and zoomAction, SetUp makes the set from it, and the tests enter
// the page, pick a sub-page with show and compare the keys on either side. The set finds its
// panels in the page's tree on demand, so the order in which it is asked matters to the counts
// seen. A last test has a Preloader prepare states of the same set on the calling thread.
std::shared_ptr<RenderPropertyList> panelStyle() {
    return std::make_shared<RenderPropertyList>(nullptr);
}

std::unique_ptr<Container> panelBox(uint32_t id, uint32_t layout) {
    auto box = std::make_unique<StandardContainer>(panelStyle(), layout);
    // The layout is given to the constructor and also set as an oriented property, the same place
    // where panelPage puts each panel's ordinal.
    box->getOrientedProperties().setProperty(csym::kLayout, PropertyValue::fromSymbol(layout),
                                             true);
    Container::setElementId(box.get(), id);
    return box;
}

// A zoom_in activation of a target and source that the page does not hold.
PropertyValue zoomAction() {
    auto item = qzsdk::createNewPropertyList(nullptr);
    item->setProperty(qzSymbol("action"), PropertyValue::fromSymbol(qzSymbol("zoom_in")));
    // The page's ids are 10, 20, 11, 12, 14 and 21, so 900 and 901 match nothing. That lets the
    // groups be found while getPanels stays empty.
    item->setProperty(qzSymbol("target"), PropertyValue::fromInt(900, PropertyValue::px));
    item->setProperty(qzSymbol("source"), PropertyValue::fromInt(901, PropertyValue::px));
    return PropertyValue::fromList({PropertyValue::fromPropertyList(item)});
}

// Group 10 holds ordinals 1, 2 and 4; group 20 holds ordinal 1.
std::shared_ptr<RenderDocPage> panelPage() {
    auto page = std::make_shared<RenderDocPage>(panelStyle());
    page->setSelf(page);
    const struct {
        uint32_t group;
        std::vector<int> ordinals;
    } groups[] = {{10, {1, 2, 4}}, {20, {1}}};
    for (const auto& g : groups) {
        // The page takes ownership of the box; the raw pointer stays usable below because the page
        // outlives the loop.
        Container* group = page->adoptChild(panelBox(g.group, csym::kLayoutScaleFit));
        for (int ordinal : g.ordinals) {
            // The id is group plus ordinal, giving 11, 12 and 14 in group 10 and 21 in group 20.
            // Ordinals must stay below 10 here or the ids of the two groups would meet.
            auto panel = panelBox(g.group + static_cast<uint32_t>(ordinal), StandardContainer::kVertical);
            panel->getOrientedProperties().setProperty(
                csym::kOrdinal, PropertyValue::fromInt(ordinal, PropertyValue::px), true);
            panel->getOrientedProperties().setProperty(qzSymbol("activate"), zoomAction(), true);
            group->adoptChild(std::move(panel));
        }
    }
    return page;
}

class OrdinalPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // create chooses the kind of set from the page, so a failed cast means that the ordinals
        // were not recognised.
        set_ = std::dynamic_pointer_cast<OrdinalPageStateSet>(PageStateSet::create(panelPage()));
        ASSERT_NE(set_, nullptr);
    }
    // Shows the panel sub-page of the key (a stand-in for the page's zoom).
    void show(SubPageKey key) {
        // The main key stands for the whole page and has no sub-page to store. Any other key must
        // be stored before it can be selected.
        if (!key.isMain()) {
            set_->storeSubPage(key.k0, key.k1, std::make_shared<RenderDocPage>(panelStyle()));
        }
        ASSERT_TRUE(set_->selectSubPage(key.k0, key.k1));
    }

    std::shared_ptr<OrdinalPageStateSet> set_;
};

TEST_F(OrdinalPanelTest, PanelsFollowTheirOrdinalsAcrossGroups) {
    // This count has to be read before the first step, because asking for a neighbour fills the
    // groups.
    EXPECT_EQ(set_->getPanelGroups().size(), 0u) << "discovered on demand";
    set_->enterPage(1, true);
    const struct {
        SubPageKey shown;
        SubPageKey next;
        SubPageKey previous;
    } steps[] = {
        {{10, 1}, {10, 2}, {}},
        {{10, 2}, {10, 4}, {10, 1}},
        {{10, 4}, {20, 1}, {10, 2}},
        {{20, 1}, {}, {10, 4}},
    };
    // The second part of a key is the ordinal, not an index: after {10, 2} comes {10, 4}, since
    // group 10 has no 3, and after {10, 4} comes {20, 1}.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown.k1);
        show(step.shown);
        EXPECT_EQ(set_->getNextPanelKey(false), step.next);
        EXPECT_EQ(set_->getPreviousPanelKey(false), step.previous);
        // Comparing with a filled optional also fails when the set gives no answer, which a plain
        // false would not tell apart.
        EXPECT_EQ(set_->hasNextPanel(false), std::optional<bool>(!step.next.isMain()));
    }
    EXPECT_EQ(set_->getPanelGroups().size(), 2u);
}

TEST_F(OrdinalPanelTest, TheWholePageEndsTheSequenceInTheDirectionItWasEntered) {
    set_->enterPage(1, true);
    show({});
    EXPECT_EQ(set_->getNextPanelKey(false), (SubPageKey{10, 1}));
    EXPECT_TRUE(set_->getPreviousPanelKey(false).isMain()) << "entered forwards";

    // Entering the same page again with false swaps the open end: the sequence is now joined at
    // its last panel, {20, 1}.
    set_->enterPage(1, false);
    show({});
    EXPECT_TRUE(set_->getNextPanelKey(false).isMain()) << "entered backwards";
    EXPECT_EQ(set_->getPreviousPanelKey(false), (SubPageKey{20, 1}));
}

TEST_F(OrdinalPanelTest, TheRecordNamesTheKindAndPanelsAreForgottenOnUnload) {
    set_->setRestorePoint(std::make_unique<PageLayoutSnapshot>());
    EXPECT_EQ(set_->getPageRecord()->ordinalPanel, 1);
    set_->ensurePanels();
    EXPECT_EQ(set_->getPanelGroups().size(), 2u);
    set_->clearPanels();
    EXPECT_TRUE(set_->getPanelGroups().empty());
    // getPanels searches the page again as a side effect, while getPanelGroups just reports what
    // is held. Swapping this line with the next would therefore break the second count.
    EXPECT_TRUE(set_->getPanels().empty()) << "targets the page does not hold give no panel";
    EXPECT_EQ(set_->getPanelGroups().size(), 2u) << "found again from the page";
    EXPECT_TRUE(set_->isContainerShown(12345)) << "no panel active";
}

// A state asked for ahead: the container's state is performed on the page and the sub-page
// that shows it is readied for display, or the result carries no sub-page.
TEST_F(OrdinalPanelTest, APreparedStateLeavesTheSubPageThatShowsIt) {
    const auto page = set_->getPage(false);
    ASSERT_TRUE(page);
    const auto shown = std::make_shared<RenderDocPage>(panelStyle());
    shown->setSelf(shown);
    // Stored beforehand under {10, 2}, so the result can be compared with this very object.
    set_->storeSubPage(10, 2, shown);
    Preloader::AsyncLoader atOnce(nullptr);  // no worker: the work runs on this thread
    const PreloadKey key{nullptr, 5};
    const struct {
        const char* what;
        Preloader::SubPageKey state;
        bool subPage;
    } cases[] = {
        {"a state of a panel group", {10, 2}, true},
        {"a state number past the group's states", {10, 9}, false},
        {"state number 0", {10, 0}, false},
        {"a container the page does not hold", {77, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        atOnce.requestPrepareState(2, page, nullptr, c.state, set_, nullptr, nullptr, key, 0,
                                   false);
        // Results are collected under the key they were requested with. A failed state still
        // yields one result, and taking it empties the list, so each round sees exactly one.
        const auto results = atOnce.takeStateResults(key);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].set, set_);
        EXPECT_EQ(results[0].subPageKey.first, c.state.first);
        EXPECT_EQ(results[0].subPageKey.second, c.state.second);
        EXPECT_EQ(results[0].subPage != nullptr, c.subPage);
        if (c.subPage) {
            EXPECT_EQ(results[0].subPage, shown);
        }
    }
    // Read after the whole table: the three failing cases leave the level of the readied page
    // alone.
    EXPECT_EQ(shown->getDisplayLevel(), 1);
}

}  // namespace
}  // namespace qz
