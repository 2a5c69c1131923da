// The decoration layer's page-side records: rectangles with what they were cut from, the items
// of a page's decoration map and the map's reading interface, outline path segments, and the
// three styles a custom decoration is drawn with.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class Container;
class StyleStorage;
struct PositionSpan;

// A rectangle in page coordinates with the content type of the container it came from (0 for
// a bare rectangle) and four flags about that container.
struct RectInfo {
    RectInfo() = default;
    explicit RectInfo(const Rectangle& r) : rect(r) {}
    // The content type and flags of the container (a bare rectangle when it is null).
    static RectInfo fromContainer(const Rectangle& r, const Container* container);

    Rectangle rect;
    int32_t contentType = 0;
    // A picture placed in a text line.
    bool inlineInTextLine = false;
    // A text line whose words count as text.
    bool countsAsText = false;
    // A vector drawing that is not text.
    bool nonTextDrawing = false;
    bool horizontal = true;
};

// One step of an outline path: kind 0 moves to (x, y), kind 1 draws a line by (x, y).
struct PathSegment {
    static constexpr int32_t kMoveTo = 0;
    static constexpr int32_t kLineBy = 1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t kind = kMoveTo;
    bool operator==(const PathSegment&) const = default;
};

// A cursor handed out by the decoration map; valid while the map is unchanged.
template <class T>
class IClientIterator {
  public:
    virtual ~IClientIterator() = default;
    virtual void next() = 0;
    virtual const T* get() const = 0;
    const T* arrow() const { return get(); }
    virtual bool equals(const IClientIterator& other) const = 0;
    bool notEquals(const IClientIterator& other) const { return !equals(other); }
    // Elements from other to this; 0 where the cursor cannot tell.
    virtual long distance(const IClientIterator& other) const { return (void)other, 0; }
};

// One decoration of the custom-highlight kinds as the render overrides read it: its range and
// the style it is drawn with.
struct DecorationRecord {
    qzsdk::Position start;
    qzsdk::Position end;
    uint32_t styleId = 0;
};

// The decorations of one page. Items are kept in the order they were added; the records by id
// are what the text renderers' overrides read.
class DecorationInfoMap {
  public:
    // One decoration placed on the page, with the rectangles it is drawn and hit-tested in.
    class Item {
      public:
        virtual ~Item() = default;
        virtual const PositionSpan* getDecoration() const = 0;
        virtual std::shared_ptr<IClientIterator<Rectangle>> rectsBegin() const = 0;
        virtual std::shared_ptr<IClientIterator<Rectangle>> rectsEnd() const = 0;
        virtual Rectangle getTransformedRect(const IClientIterator<Rectangle>& at,
                                             const GenericMatrix33<double>& transform) const = 0;
        virtual const std::vector<RectInfo>& getRectInfos() const = 0;
        virtual Rectangle transformRect(const Rectangle& rect,
                                        const GenericMatrix33<double>& transform) const = 0;
        virtual int32_t getCollisionPriority() const = 0;
        virtual bool allowsEqualPriorityOverlap() const = 0;
        virtual const std::vector<RectInfo>& getCollisionRects() const = 0;
    };
    using ItemList = std::list<std::shared_ptr<Item>>;
    using Items = std::map<uint32_t, DecorationRecord>;

    virtual ~DecorationInfoMap() = default;
    virtual std::shared_ptr<IClientIterator<Item>> begin() const;
    virtual std::shared_ptr<IClientIterator<Item>> end() const;
    // The number of items, counted by walking them.
    virtual size_t size() const;
    // From page coordinates to the page root; the identity here.
    virtual GenericMatrix33<double> getPageTransform() const;
    const ItemList& getItemList() const { return itemList_; }

    void add(uint32_t id, const DecorationRecord& record) { records_[id] = record; }
    void remove(uint32_t id) { records_.erase(id); }
    const Items& items() const { return records_; }

  protected:
    ItemList itemList_;
    Items records_;
};

// How a highlight looks. Unset colours are transparent.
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

// The frame of a graphical highlight: opaque black and weight 0 unless the style says.
struct FrameStyle {
    explicit FrameStyle(const qzsdk::__PropertyList& list);
    uint32_t color = 0xFF000000u;
    float weight = 0.0f;
    float cornerRadius = 0.0f;
};

// An underline: opaque black, 1 pixel, unless the style says.
struct UnderlineStyle {
    explicit UnderlineStyle(const qzsdk::__PropertyList& list);
    uint32_t color = 0xFF000000u;
    float weight = 1.0f;
};

}  // namespace qz
