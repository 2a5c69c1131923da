// The selection handle drawn in code: its knob and stem, its turns and the anchor that follows
// them, and the stem that stretches to the selected line.
#include "qz/render/content/SelectionHandleIcon.h"

#include <cmath>

#include "qz/graphics/ZRVObjects.h"
#include "qz/render/content/BoxPainting.h"

namespace qz {

namespace {

// The stem starts just under the knob's centre line and runs the stem length past the knob.
constexpr float kHandleStemX = 9.0f;
constexpr float kHandleStemY = 12.0f;
// The stem's left edge at 9 plus half this width is 11, the knob's radius, which centres the stem
// under the knob. Change the three together.
constexpr float kHandleStemWidth = 4.0f;

std::unique_ptr<ZRVShape> filledHandleShape(std::unique_ptr<ZRVShape> shape) {
    shape->paintMode = kPaintFillNonZero;
    shape->fillColor = SelectionHandleIcon_iOS::kHandleColor;
    return shape;
}

}  // namespace

SelectionHandleIcon_iOS::SelectionHandleIcon_iOS(uint32_t builtinIndex)
    : EditableIcon(nullptr), endHandle_(builtinIndex == 1 || builtinIndex == 21) {
    rebuildPicture();
    // Not a no-op for an end handle: this call is what gives it its half turn.
    setRotation(0.0);
}

// Builds a new image each time and does not edit the current one, so a picture already handed to a
// clone keeps its stem. With a stem of 20 the natural size is 22 by 42.
void SelectionHandleIcon_iOS::rebuildPicture() {
    const float width = 2.0f * kKnobRadius;
    const float height = stemLength_ + 2.0f * kKnobRadius;
    auto picture = std::make_shared<ZRVImage>(width, height);
    std::unique_ptr<ZRVShape> knob = filledHandleShape(makeCircle(kKnobRadius, kKnobRadius, kKnobRadius));
    picture->addChild(knob);
    std::unique_ptr<ZRVShape> stem = filledHandleShape(
        makeRectangle(kHandleStemX, kHandleStemY, kHandleStemWidth, kKnobRadius + stemLength_));
    picture->addChild(stem);
    setPicture(std::move(picture));
    setNaturalSize(width, height);
}

void SelectionHandleIcon_iOS::setRotation(double degrees) {
    flipped_ = false;
    double applied = degrees;
    // Only exactly 270 is replaced; rotation_ still keeps the 270 asked for, because getAnchorX()
    // tests it.
    if (degrees == 270.0) {
        flipped_ = true;
        applied = 90.0;
    }
    rotation_ = static_cast<float>(degrees);
    Icon::setRotation(applied);
    if (!endHandle_) return;
    flipped_ = true;
    // Negating these four entries adds a half turn to whatever the base class has just set, so it
    // must follow Icon::setRotation(). An end handle at 270 is thus set to 90 and turned on to
    // 270.
    GenericMatrix33<double> turned = getTransform();
    turned.m00 = -turned.m00;
    turned.m01 = -turned.m01;
    turned.m10 = -turned.m10;
    turned.m11 = -turned.m11;
    turned.classifyAffine();
    setTransform(turned);
}

// Reads the transform and not rotation_, which holds the requested angle. An added half turn swaps
// 90 and 270, so both count.
bool SelectionHandleIcon_iOS::isQuarterTurned() const {
    const int degrees = rotationDegrees(getTransform());
    return degrees == 90 || degrees == 270;
}

// At scale 1 with a stem of 20, an upright start handle gives 42, the far end of its stem, and an
// upright end handle gives -22. A quarter turn leaves just the knob's radius, 11 or -11.
double SelectionHandleIcon_iOS::getAnchorY() const {
    const double sign = flipped_ ? -1.0 : 1.0;
    if (isQuarterTurned()) return sign * getScale() * kKnobRadius;
    if (endHandle_) return sign * getScale() * 2.0 * kKnobRadius;
    return sign * getScale() * getNaturalHeight();
}

double SelectionHandleIcon_iOS::getAnchorX() const {
    const bool quarter = isQuarterTurned();
    // Turned towards the selection, the knob sits a whole handle length away.
    if (quarter && rotation_ == (endHandle_ ? 270.0f : 90.0f)) return getScale() * getNaturalHeight();
    const double sign = flipped_ ? -1.0 : 1.0;
    // At scale 1, an upright start handle gives 11 and an upright end handle -11; a start handle
    // at 270 gives -22.
    return sign * getScale() * (quarter ? 2.0 * kKnobRadius : kKnobRadius);
}

void SelectionHandleIcon_iOS::setScale(double scale) {
    if (scale == getScale()) return;
    EditableIcon::setScale(scale);
}

void SelectionHandleIcon_iOS::setExtent(double length) {
    const double scale = getScale();
    // Written as a negation so that a scale that is not a number is turned away as well. A length
    // of 40 at scale 2 makes a stem of 20.
    if (!(scale > 0.0)) return;
    const float stem = static_cast<float>(length / scale);
    if (stem == stemLength_) return;
    stemLength_ = stem;
    rebuildPicture();
}

std::shared_ptr<Icon> SelectionHandleIcon_iOS::clone() const {
    auto copy = std::make_shared<SelectionHandleIcon_iOS>(endHandle_ ? 1u : 0u);
    copy->stemLength_ = stemLength_;
    copy->setPicture(getPicture());
    copy->copySettingsFrom(*this);
    // Set after construction because the constructor's setRotation(0.0) has already written both
    // fields for an unturned handle.
    copy->flipped_ = flipped_;
    copy->rotation_ = rotation_;
    return copy;
}

}  // namespace qz
