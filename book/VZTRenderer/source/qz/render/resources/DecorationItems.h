// The decoration layer's page-side records: the items of a page's decoration map, the style a
// custom decoration is drawn with, and rectangles with their per-rectangle state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class StyleStorage;

// A rectangle with eight bytes of state; made from a rectangle, the last byte is 1.
struct RectInfo {
    RectInfo() = default;
    explicit RectInfo(const Rectangle& r) : rect(r) { state[7] = 1; }
    Rectangle rect;
    uint8_t state[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// One decoration of a page: the range it covers and the style it is drawn with.
struct DecorationRecord {
    qzsdk::Position start;
    qzsdk::Position end;
    uint32_t styleId = 0;
};

// The decorations that fall on one page, in the order of their ids.
class DecorationInfoMap {
  public:
    using Items = std::map<uint32_t, DecorationRecord>;

    void add(uint32_t id, const DecorationRecord& record) { items_[id] = record; }
    void remove(uint32_t id) { items_.erase(id); }
    size_t size() const { return items_.size(); }
    const Items& items() const { return items_; }

  private:
    Items items_;
};

// How a custom decoration looks. Colours with alpha 0 mean unset.
struct DecorationStyle {
    uint32_t textColor = 0;
    uint32_t backgroundColor = 0;
    uint32_t borderColor = 0;
    float borderWidth = 0.0f;
    float cornerRadius = 0.0f;

    // The style stored under the id, read from its property list; all unset without one.
    static DecorationStyle read(const StyleStorage& storage, uint32_t styleId);
    static DecorationStyle fromProperties(const qzsdk::__PropertyList& list);
};

}  // namespace qz
