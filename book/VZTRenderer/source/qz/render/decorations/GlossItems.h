// The decoration items that carry laid-out text of their own: a word gloss above its word with
// the connector lines that tie them together, and the marks of a passage many readers
// highlighted with the caption under its first line.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "qz/render/resources/DecorationInfoMap.h"

namespace qz {

class __TextWrapper;

// An item whose text wrapper is laid out with the item's own text; drawing holds the wrapper's
// lock while it sets colours, lays out and draws.
class DecorationMapTextWrapperItem : public DecorationMapItem {
  public:
    DecorationMapTextWrapperItem(std::vector<RectInfo> rects, const PositionSpan* span,
                                 std::shared_ptr<__TextWrapper> wrapper)
        : DecorationMapItem(std::move(rects), span), wrapper_(std::move(wrapper)) {}
    std::pair<std::shared_ptr<__TextWrapper>, std::unique_lock<std::mutex>> lockedTextWrapper()
        const {
        return {wrapper_, std::unique_lock<std::mutex>(wrapperLock_)};
    }

  private:
    mutable std::mutex wrapperLock_;
    std::shared_ptr<__TextWrapper> wrapper_;
};

// The marks under the lines of a shared highlight; the first may be the caption's anchor.
class DecorationMapCrowdMarkItem : public DecorationMapTextWrapperItem {
  public:
    DecorationMapCrowdMarkItem(std::vector<RectInfo> rects, const PositionSpan* span,
                               std::vector<RectInfo> labelRects,
                               std::shared_ptr<__TextWrapper> wrapper)
        : DecorationMapTextWrapperItem(std::move(rects), span, std::move(wrapper)),
          labelRects_(std::move(labelRects)) {}
    int32_t getCollisionPriority() const override { return 20; }
    const std::vector<RectInfo>& getCollisionRects() const override { return labelRects_; }
    const std::vector<RectInfo>& getLabelRects() const { return labelRects_; }

  private:
    std::vector<RectInfo> labelRects_;
};

// Where a gloss went: its connectors, the anchor band on its own line and what its item needs.
struct GlossPlacement {
    std::vector<Rectangle> connectors;
    Rectangle glossBox;
    size_t glossIndex = 0;
    size_t iconIndex = 0;
    bool lowConfidence = false;
    bool split = false;
    double connectorLineWidth = 2.0;
};

// A gloss over a word. The word's rectangles come first in the item's rectangles, then the
// gloss text's and, for a low-confidence gloss, its icon's.
class DecorationMapTalvenItem : public DecorationMapTextWrapperItem {
  public:
    DecorationMapTalvenItem(std::vector<RectInfo> rects, const PositionSpan* span,
                            std::shared_ptr<__TextWrapper> wrapper, GlossPlacement placement);
    int32_t getCollisionPriority() const override { return 10; }
    bool allowsEqualPriorityOverlap() const override { return false; }
    const std::vector<RectInfo>& getCollisionRects() const override { return collisionRects_; }

    const Rectangle& getGlossRect() const { return rects_[placement_.glossIndex].rect; }
    const Rectangle& getIconRect() const { return rects_[placement_.iconIndex].rect; }
    const std::vector<Rectangle>& getConnectors() const { return placement_.connectors; }
    const Rectangle& getGlossBox() const { return placement_.glossBox; }
    bool isLowConfidence() const { return placement_.lowConfidence; }
    bool isSplit() const { return placement_.split; }
    double getConnectorLineWidth() const { return placement_.connectorLineWidth; }

  private:
    GlossPlacement placement_;
    std::vector<RectInfo> collisionRects_;
};

}  // namespace qz
