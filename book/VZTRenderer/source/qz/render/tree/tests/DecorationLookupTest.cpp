// Decorations found under a reader's point: note icons and graphical highlights by their last
// rectangle, grown to the touch size and moved by the page transform.
#include <gtest/gtest.h>

#include <memory>

#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/tree/LayoutTreeQueriesDecorations.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

// A map filled by hand.
class HandMap : public DecorationInfoMap {
  public:
    // Appends straight to the base's itemList_, so the items stand in the order they were pushed
    // and the map shares their ownership.
    void push(std::shared_ptr<Item> item) { itemList_.push_back(std::move(item)); }
};

// Expected results are compared by address: icon and box share ownership with the map, so their
// raw pointers stay valid through the loop.
TEST(DecorationLookup, NotesAndFramesAreFoundByTheirLastRectangle) {
    StyleStorage storage;
    // A span names its decoration's kind through the style id the storage hands out, so the lookup
    // takes the storage as well as the map.
    const uint32_t frame = storage.defineStyle(qzsdk::createNewPropertyList(nullptr),
                                               StyleStorage::kGraphicalHighlightKind);
    const uint32_t highlight =
        storage.defineStyle(qzsdk::createNewPropertyList(nullptr), StyleStorage::kHighlightKind);
    // The items are given the addresses of these spans. Declared before the map, the spans are
    // destroyed after it.
    const PositionSpan note{nullptr, {}, {}, 1};
    const PositionSpan framed{nullptr, {}, {}, frame};
    const PositionSpan marked{nullptr, {}, {}, highlight};
    HandMap map;
    // This rectangle covers x 200 to 250 and y 0 to 20, so the case at (210, 10) lies inside it
    // and its null result comes from the highlight's kind, not from its place.
    map.push(std::make_shared<DecorationMapItem>(std::vector<RectInfo>{RectInfo({200, 0, 50, 20})},
                                                 &marked));
    auto icon = std::make_shared<DecorationNoteItem>(
        std::vector<RectInfo>{RectInfo({100, 100, 10, 10})}, &note, 0, 0);
    map.push(icon);
    auto box = std::make_shared<DecorationMapItem>(
        std::vector<RectInfo>{RectInfo({0, 300, 5, 5}), RectInfo({0, 0, 50, 20})}, &framed);
    map.push(box);

    const GenericMatrix33<double> none = GenericMatrix33<double>::identity();
    const GenericMatrix33<double> moved = GenericMatrix33<double>::translation(5, 5);
    // The one half value is passed for both directions. At (120, 104) a half of 20 reaches left to
    // x 100 and meets the icon, which covers 100 to 110; a half of 1 stops at 119 and misses it.
    const struct {
        const char* name;
        Point point;
        float half;
        const GenericMatrix33<double>* transform;
        const DecorationInfoMap::Item* found;
    } cases[] = {
        {"inside the icon", {104, 104}, 1, &none, icon.get()},
        {"beside the icon", {120, 104}, 1, &none, nullptr},
        {"within a grown touch", {120, 104}, 20, &none, icon.get()},
        {"the frame's last rectangle", {10, 10}, 1, &none, box.get()},
        {"the frame's first rectangle is not tested", {2, 302}, 1, &none, nullptr},
        {"highlights are not found by rectangle", {210, 10}, 1, &none, nullptr},
        {"the page transform moves the point back", {109, 109}, 1, &moved, icon.get()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qzlayout::findDecorationItemAtPoint(map, storage, c.point, *c.transform, c.half,
                                                      c.half, nullptr),
                  c.found)
            << c.name;
    }
}

}  // namespace
}  // namespace qz
