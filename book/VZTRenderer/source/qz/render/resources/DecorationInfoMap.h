// The decorations (highlights, notes, marks) that fall on one page, collected from the
// renderer's decoration sources for the page's range of positions.
#pragma once

#include <memory>
#include <vector>

#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/DecorationItems.h"
#include "qzsdk/Position.h"

namespace qz {

class RenderDocPage;

// One decoration of the map: its range, style id and what it carries.
class DecorationMapItem {
  public:
    explicit DecorationMapItem(PositionSpan span) : span_(std::move(span)) {}
    const qzsdk::Position& getFirst() const { return span_.first; }
    const qzsdk::Position& getLast() const { return span_.last; }
    uint32_t getStyleId() const { return span_.styleId; }
    // The decoration's extra content (a note's text, …); empty for plain highlights.
    const std::shared_ptr<BasePayload>& getExtra() const { return span_.payload; }

  private:
    PositionSpan span_;
};

// A page's map: the items as the source gave them, and the same decorations by id for the
// drawing code that reads the map as a DecorationInfoMap.
class DecorationInfoMapImpl : public DecorationInfoMap {
  public:
    explicit DecorationInfoMapImpl(std::weak_ptr<const RenderDocPage> page)
        : page_(std::move(page)) {}
    // Adds the source's decorations between first and last (all styles); the source's array
    // is given back before this returns.
    void addDecorations(IContentDecorationDataProvider& source, const qzsdk::Position& first,
                        const qzsdk::Position& last);
    const std::vector<DecorationMapItem>& getItems() const { return items_; }
    std::shared_ptr<const RenderDocPage> getPage() const { return page_.lock(); }

  private:
    std::weak_ptr<const RenderDocPage> page_;
    std::vector<DecorationMapItem> items_;
};

}  // namespace qz
