// The renderer's small companions: the navigation observer list, the container cache and the
// section render context.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "qz/render/layout/ContainerCache.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/NavHandlers.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/Position.h"

namespace {

using Observer = qz::Callbacks::Navigation::Handler;

// Records its calls and runs an action on the first one.
struct Recorder : Observer {
    Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
    void onNavigationFailed() override {
        log.push_back(id);
        if (action) {
            // Moving the action out first lets it run once even if it sets off another
            // notification, and the local keeps the function alive during its own call. A
            // moved-from std::function has no specified content, hence the explicit null.
            auto once = std::move(action);
            action = nullptr;
            once();
        }
    }
    // Shared by the recorders of a test, so its order is the order of the calls across them.
    std::vector<int>& log;
    int id;
    std::function<void()> action;
};

// A removal counts at once and an addition from the next round. The list is a, b, c, a when a's
// action runs, so the first round logs 1, 2, 1 and the second adds 4.
TEST(NavHandlers, ObserversAreNotifiedInOrderAndMayChangeTheListWhileNotified) {
    qz::NavHandlers list;
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2), c(log, 3), late(log, 4);
    list.addHandler(&a);
    list.addHandler(&b);
    list.addHandler(&c);
    list.addHandler(&a);  // twice added, twice notified
    // a adds an observer and removes c during the first notification.
    a.action = [&] {
        list.addHandler(&late);
        EXPECT_TRUE(list.removeHandler(&c));
    };
    list.onNavigationFailed();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));  // late not yet, c no longer
    log.clear();
    list.onNavigationFailed();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 4}));
    // Each call drops one registration: a, b, a, late shrinks to a, b, late and then to b, late,
    // so the third call finds nothing to remove.
    EXPECT_TRUE(list.removeHandler(&a));  // the latest registration goes
    EXPECT_TRUE(list.removeHandler(&a));
    EXPECT_FALSE(list.removeHandler(&a));
    log.clear();
    list.onNavigationFailed();
    EXPECT_EQ(log, (std::vector<int>{2, 4}));
}

// A container that counts its deletions.
class CountedLine : public qz::Container {
  public:
    // The counter is held by reference and must outlive each line, including those that the cache
    // deletes.
    explicit CountedLine(int& deleted) : qz::Container(nullptr), deleted_(deleted) {}
    ~CountedLine() override { ++deleted_; }

  private:
    int& deleted_;
};

qzsdk::Position at(qzsdk::ElementID element, uint32_t offset) {
    return qzsdk::Position(element, qzsdk::ElementOffset::scalar(offset));
}

// A successful put hands the line to the cache and take hands it back, so the test deletes just
// the refused line and the taken one.
TEST(ContainerCache, KeepsTheFirstLinePerPositionAndDeletesWhatItHolds) {
    int deleted = 0;
    // A made-up address is enough, as the pointer serves as part of the lookup key and is not
    // followed.
    const auto* document = reinterpret_cast<const qz::IDocument*>(0x10);
    {
        auto cache = qz::ContainerCache::getContainerCache(document, 7, true);
        ASSERT_TRUE(cache);
        EXPECT_EQ(qz::ContainerCache::getContainerCache(document, 7, false), cache);
        // With false as last argument an unknown key gives an empty pointer instead of a new
        // cache.
        EXPECT_FALSE(qz::ContainerCache::getContainerCache(document, 8, false));
        auto* first = new CountedLine(deleted);
        auto* second = new CountedLine(deleted);
        EXPECT_TRUE(cache->put(first, at(1, 0)));
        EXPECT_FALSE(cache->put(second, at(1, 0)));  // the caller keeps it
        delete second;
        EXPECT_TRUE(cache->put(new CountedLine(deleted), at(1, 40)));
        EXPECT_TRUE(cache->put(new CountedLine(deleted), at(2, 0)));
        // A null line still takes up an entry, which makes four in the size below.
        EXPECT_TRUE(cache->put(nullptr, at(3, 0)));
        // Lookup needs the exact position: offset 5 lies between the entries at 0 and 40 but
        // matches neither.
        EXPECT_EQ(cache->take(at(1, 5)), nullptr);
        EXPECT_EQ(cache->size(), 4u);
        EXPECT_EQ(cache->take(at(1, 0)), first);
        delete first;
        // The offset does not matter here: no entry stands at 99, yet the line at offset 40 goes.
        // With the refused and the taken line that makes three deletions, and elements 2 and 3
        // remain.
        cache->dropElement(at(1, 99));
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(cache->size(), 2u);
    }
    EXPECT_EQ(deleted, 4);  // the line of element 2 went with the cache
    // The lookup does not keep a cache alive; it went when the block released its last shared
    // pointer.
    EXPECT_FALSE(qz::ContainerCache::getContainerCache(document, 7, false));
}

TEST(RenderDocSection, ExtentsAndSmallPageScale) {
    struct Extent {
        // The expected values are 0.33 times the smaller of column width and height: 300 / 3 = 100
        // gives 33, while a height of 20 gives 6.6.
        float width, height;
        int columns;
        float third;
    } const extents[] = {{300, 900, 1, 99}, {300, 900, 3, 33}, {300, 20, 3, 6.6f}};
    for (const Extent& e : extents) {
        EXPECT_NEAR(qz::oneThirdOfExtent(e.width, e.height, e.columns), e.third, 1e-4)
            << e.width << "x" << e.height << "/" << e.columns;
    }
    struct Scale {
        // Ratios 1.0 and 0.9 both lose 0.45, but the ends leave that line: 0.5 gives 0 instead of
        // 0.05, and 1.3 gives the full 1 instead of 0.85.
        float ratio, scale;
    } const scales[] = {{1.3f, 1.0f}, {2.0f, 1.0f}, {1.0f, 0.55f}, {0.9f, 0.45f}, {0.5f, 0.0f}};
    for (const Scale& s : scales) {
        EXPECT_NEAR(qz::smallPageScaleForRatio(s.ratio), s.scale, 1e-5) << s.ratio;
    }
    qz::RenderDocSection section;
    // Until an extent is set the answer is the largest float, which as an upper bound limits
    // nothing.
    EXPECT_EQ(section.getThirdOfContentExtent(1), std::numeric_limits<float>::max());
    section.setContentExtent(300, 900);
    EXPECT_NEAR(section.getThirdOfContentExtent(1), 99, 1e-4);
}

}  // namespace

namespace {

TEST(DocRenderImpl, AChildSharesItsRootsStateAndObservers) {
    qz::LayoutSettings layout;
    layout.pageWidth.assign(600);
    layout.pageHeight.assign(800);
    const qz::RenderSettings render;
    const qz::ExperienceSettings experience;
    auto root = std::make_unique<qz::DocRenderImpl>(nullptr, layout, render, experience, nullptr,
                                                    false, nullptr, true);
    EXPECT_FALSE(root->isChild());
    EXPECT_EQ(root->getRootPreloadKey().owner, root.get());
    // A child must be given a shared state to join; with a null one the constructor throws.
    EXPECT_THROW(
        qz::DocRenderImpl(nullptr, layout, render, experience, nullptr, true, nullptr, false),
        qz::QZException);
    auto child = std::make_unique<qz::DocRenderImpl>(nullptr, layout, render, experience, nullptr,
                                                     true, root->getSharedState(), false);
    EXPECT_TRUE(child->isChild());
    EXPECT_EQ(child->getSharedState(), root->getSharedState());
    std::vector<int> log;
    Recorder observer(log, 1);
    EXPECT_TRUE(child->addNavigationHandler(&observer));
    // The observer was registered through the child, yet it is still notified and can be removed
    // through the root, since both use the one list in the shared state.
    child.reset();  // the root's list keeps its observers
    root->getSharedState()->navigationHandlers->onNavigationFailed();
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_TRUE(root->removeNavigationHandler(&observer));
    EXPECT_FALSE(root->removeNavigationHandler(&observer));
    // Plain auto makes a copy, so advancing the key cannot change the value compared against.
    const auto before = root->getGenerationKey();
    root->advanceGenerationKey();
    EXPECT_EQ(root->getGenerationKey().generation, before.generation + 1);
}

}  // namespace
