// The pending back link of a document renderer: after the reader follows a link, the position
// to return to, the target block whose lines are highlighted, and the chevron drawn beside it
// that a tap on brings the reader back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qz {

class __AbstractCanvas;
class BackLinkIcon;
class Container;
class TextRun;

class BackLinkState {
  public:
    // The colour of the target's highlight (opaque).
    static constexpr uint32_t kHighlightColor = 0xff0055aau;

    struct IconPlacement {
        float x = 0.0f;
        float y = 0.0f;
        float halfSize = 0.0f;
        float size = 0.0f;
    };

    bool isActive() const { return active_; }
    const qzsdk::Position& getReturnPosition() const { return returnPosition_; }
    uint32_t getTargetBlock() const { return targetBlock_; }
    void setTargetBlock(uint32_t id) { targetBlock_ = id; }
    const IconPlacement& getIconPlacement() const { return placement_; }
    int getValue() const { return value_; }
    float getMargin() const { return margin_; }
    const std::shared_ptr<BackLinkIcon>& getIcon() const { return icon_; }

    // Records the link to go back to; the icon (made once) is mirrored for right-to-left
    // documents.
    void set(const qzsdk::Position& position, int value, bool mirrored);
    void clear();
    // Fills each rectangle, widened by the margin on both sides, in the highlight colour.
    void drawHighlight(__AbstractCanvas& canvas, const std::vector<Rectangle>& rects,
                       float margin);
    // Draws the chevron beside the target rectangle (page container coordinates) of the run,
    // and records where it went; gives up without room, font or value.
    void drawIcon(__AbstractCanvas& canvas, const Container* pageContainer, const TextRun& run,
                  const Rectangle& target, bool rightToLeft);

  private:
    qzsdk::Position returnPosition_;
    uint32_t targetBlock_ = 0;
    std::shared_ptr<BackLinkIcon> icon_;
    IconPlacement placement_;
    bool active_ = false;
    float margin_ = 0.0f;
    int value_ = 0;
};

}  // namespace qz
