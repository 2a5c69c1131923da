// Icons whose vector picture is built in code, and the selection handle drawn that way: a round
// knob on a stem whose length follows the selection's line height.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/content/IconKinds.h"

namespace qz {

// A vector icon whose picture is made and changed by the icon itself.
class EditableIcon : public VectorIcon {
  public:
    using VectorIcon::VectorIcon;
    double getAnchorX() const override = 0;
    double getAnchorY() const override = 0;
    void setExtent(double length) override = 0;
};

// A selection handle: a knob of radius 11 above a stem 4 wide. The end handles (built-in
// indexes 1 and 21) are drawn turned by half a turn, with the knob below the stem.
class SelectionHandleIcon_iOS : public EditableIcon {
  public:
    static constexpr float kKnobRadius = 11.0f;
    static constexpr float kInitialStemLength = 20.0f;
    static constexpr uint32_t kHandleColor = 0xff1470e0u;

    explicit SelectionHandleIcon_iOS(uint32_t builtinIndex);

    // Turns the handle; 270 degrees is drawn as 90 with the handle flipped.
    void setRotation(double degrees) override;
    double getAnchorX() const override;
    double getAnchorY() const override;
    // Nothing when the scale is unchanged.
    void setScale(double scale) override;
    // Makes the stem as long as the length in drawn units; nothing while the scale is not
    // positive or the length is the current one.
    void setExtent(double length) override;
    std::shared_ptr<Icon> clone() const override;

    float getStemLength() const { return stemLength_; }
    bool isFlipped() const { return flipped_; }
    bool isEndHandle() const { return endHandle_; }

  private:
    // The knob and the stem for the current stem length.
    void rebuildPicture();
    bool isQuarterTurned() const;

    float stemLength_ = kInitialStemLength;
    bool flipped_ = false;
    bool endHandle_ = false;
    float rotation_ = 0.0f;
};

}  // namespace qz
