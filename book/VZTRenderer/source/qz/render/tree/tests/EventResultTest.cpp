// Event results: the merge rule and a reference wide enough for an address.
#include <gtest/gtest.h>

#include <cstdint>

#include "qz/render/resources/ShapeEdgeList.h"
#include "qz/render/layout/EventResult.h"

using qz::EventResult;

// The round trip through uintptr_t must give back the same pointer. The static_assert stops the
// build wherever the field and a pointer differ in size, even if the address used here would
// happen to fit.
TEST(EventResultTest, ReferenceHoldsAWholeAddress) {
    int target = 0;
    EventResult r;
    r.reference = reinterpret_cast<uintptr_t>(&target);
    EXPECT_EQ(reinterpret_cast<int*>(r.reference), &target);
    static_assert(sizeof(EventResult::reference) == sizeof(void*));
}

// Each case changes its left-hand result in place by merging a temporary one into it, then reads
// the left-hand one back.
TEST(EventResultTest, MergeRule) {
    auto make = [](uintptr_t ref, int value, bool handled, bool started, bool target, bool zoom,
                   bool gesture) {
        EventResult r;
        r.reference = ref;
        r.value = value;
        r.handled = handled;
        r.actionStarted = started;
        r.hasTarget = target;
        r.zoomIn = zoom;
        r.panZoomGesture = gesture;
        return r;
    };
    // Reference and value come from the other only when this has none.
    EventResult a = make(0, 0, false, false, false, false, false);
    a.merge(make(9, 3, true, false, false, false, false));
    EXPECT_EQ(a.reference, 9u);
    EXPECT_EQ(a.value, 3);
    EXPECT_TRUE(a.handled);
    EventResult b = make(5, 1, false, false, false, false, false);
    // Both sides carry a reference and a value here, so 5 and 1 must survive the merge with 9 and
    // 3.
    b.merge(make(9, 3, false, false, false, false, false));
    EXPECT_EQ(b.reference, 5u);
    EXPECT_EQ(b.value, 1);
    // The other's zoom direction wins when it names a target.
    EventResult c = make(0, 0, false, false, true, true, false);
    // Both results name a target and differ in zoomIn. True merged with false gives false, so the
    // flag is replaced and not combined with "or".
    c.merge(make(0, 0, false, false, true, false, false));
    EXPECT_FALSE(c.zoomIn);
    EXPECT_TRUE(c.hasTarget);
    // An action started without the gesture clears the gesture flag.
    EventResult d = make(0, 0, true, true, false, false, true);
    d.merge(make(0, 0, true, true, false, false, false));
    EXPECT_FALSE(d.panZoomGesture);
    EXPECT_TRUE(d.actionStarted);
    EventResult e = make(0, 0, true, true, false, false, true);
    // The other result started no action, so its unset gesture flag must not clear the one already
    // held.
    e.merge(make(0, 0, false, false, false, false, false));
    EXPECT_TRUE(e.panZoomGesture);
}

TEST(ShapeEdgeListTest, EdgesGoInOrderOfTopThenLeftANewEdgeBeforeEqualOnes) {
    qz::ShapeEdgeList list;
    const float bands[][2] = {{30, 0}, {10, 5}, {20, 0}, {10, 5}, {10, 1}};
    for (const auto& band : bands) {
        qz::ShapeEdge e;
        e.y = band[0];
        e.leftTop = band[1];
        // The size before the insertion serves as a serial number, 0 to 4, which tells the two
        // equal {10, 5} edges apart afterwards.
        e.extra = static_cast<uint32_t>(list.edges().size());
        list.insertSorted(e);
    }
    std::vector<std::pair<float, uint32_t>> order;
    for (const auto& e : list.edges()) order.emplace_back(e.y, e.extra);
    // Among the edges at 10, number 4 leads because its left of 1 is below 5. Numbers 3 and 1 are
    // equal, and the later one, 3, stands first. Numbers 2 and 0 follow at 20 and 30.
    EXPECT_EQ(order, (std::vector<std::pair<float, uint32_t>>{
                         {10, 4}, {10, 3}, {10, 1}, {20, 2}, {30, 0}}));
}
