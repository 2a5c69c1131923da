// How fixed frames size themselves: the intrinsic size from style or resource, the limits it
// sets on the minimum and maximum sizes, the scale choice of layout (fit, crop, shrink to the
// available area) and the laid-out size.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/content/FrameFit.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutContext.h"
#include "qz/render/text/LayoutUtils.h"
#include "qzds/StringTable.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::PropertyName kFrameFixedWidth = qzsdk::qzSymbol("fixed_width");
constexpr qzsdk::PropertyName kFrameFixedHeight = qzsdk::qzSymbol("fixed_height");
constexpr qzsdk::PropertyName kFrameResourceWidth = qzsdk::qzSymbol("resource_width");
constexpr qzsdk::PropertyName kFrameResourceHeight = qzsdk::qzSymbol("resource_height");
constexpr qzsdk::PropertyName kFrameMinAutoShrink = qzsdk::qzSymbol("min_auto_shrink");
constexpr qzsdk::PropertyName kFrameMaxAutoGrow = qzsdk::qzSymbol("max_auto_grow");
constexpr qzsdk::PropertyName kFrameMaxCrop = qzsdk::qzSymbol("qz.max_crop");
constexpr qzsdk::PropertyName kFrameClip = qzsdk::qzSymbol("clip");
constexpr qzsdk::PropertyName kFrameLeft = qzsdk::qzSymbol("left");
constexpr qzsdk::PropertyName kFrameRight = qzsdk::qzSymbol("right");
constexpr qzsdk::PropertyName kFrameTop = qzsdk::qzSymbol("top");
constexpr qzsdk::PropertyName kFrameBottom = qzsdk::qzSymbol("bottom");
// The share of the intrinsic size a frame may shrink to when min_auto_shrink gives no number: an
// intrinsic width of 500 gives a minimum of 100.
constexpr float kDefaultShrink = 0.2f;
constexpr float kFrameEpsilon = 1e-4f;
constexpr float kFrameSlack = 0.001f;

// The number of a stored size, read from the first of two properties that is set.
std::optional<float> frameLengthOf(const OrientedPropertyList& view, qzsdk::PropertyName first,
                                   qzsdk::PropertyName second) {
    // The second property is tried only when the first is unset. A first value that is set but is
    // not a number gives an empty result.
    PropertyValue v = view.getProperty(first);
    if (v.isUnset()) v = view.getProperty(second);
    if (v.isUnset() || !v.isNumber()) return std::nullopt;
    return v.asFloat();
}

bool isPercentValue(const PropertyValue& v) {
    return v.isNumber() && (v.getKind() == 258 || v.getKind() == 1026);
}

bool isFullPercent(const PropertyValue& v) {
    return isPercentValue(v) && std::fabs(v.asFloat() - 100.0f) < kFrameEpsilon;
}

// A property of the container's own list (inherited values do not count).
PropertyValue ownFrameProperty(const Container& c, qzsdk::PropertyName name) {
    const auto& list = c.getPropertyList();
    if (!list || !list->getProperties()) return PropertyValue::Unset;
    return list->getProperties()->getProperty(name);
}

// The allowance of `qz.max_crop` (looked up with inheritance); empty without it.
std::optional<CropAllowance> cropAllowanceOf(const Container& c) {
    const PropertyValue v = c.getOrientedProperties().getProperty(kFrameMaxCrop);
    if (v.isUnset()) return std::nullopt;
    // A set value that is not a list still gives an allowance, so chooseScales takes its crop
    // branch for it as well.
    CropAllowance allowance;
    if (auto list = v.asPropertyList()) {
        // A side that is missing or not a number allows no crop on that side.
        const auto read = [&list](qzsdk::PropertyName name) {
            const PropertyValue side = list->getProperty(name);
            return side.isNumber() ? side.asFloat() : 0.0f;
        };
        allowance.left = read(kFrameLeft);
        allowance.right = read(kFrameRight);
        allowance.top = read(kFrameTop);
        allowance.bottom = read(kFrameBottom);
    }
    return allowance;
}

bool isSetNonZero(const PropertyValue& v) {
    return !v.isUnset() && v.asBool();
}

}  // namespace

bool FixedFrameContent::resolveIntrinsicSize(float& width, float& height) const {
    const OrientedPropertyList& view = getOrientedProperties();
    // A stored 0 counts as unknown and is read from the style again; when the style has no number
    // either, the stored value becomes empty. A dimension that stays unknown leaves the caller's
    // variable untouched.
    if (!intrinsicWidth_ || *intrinsicWidth_ == 0.0f)
        intrinsicWidth_ = frameLengthOf(view, kFrameFixedWidth, kFrameResourceWidth);
    if (!intrinsicHeight_ || *intrinsicHeight_ == 0.0f)
        intrinsicHeight_ = frameLengthOf(view, kFrameFixedHeight, kFrameResourceHeight);
    if (intrinsicWidth_) width = *intrinsicWidth_;
    if (intrinsicHeight_) height = *intrinsicHeight_;
    return intrinsicWidth_.has_value() && intrinsicHeight_.has_value();
}

// Tries the style, then the resource, then the current content size, and stops at the first that
// yields both dimensions. performLayout dereferences both optionals straight after this call and
// relies on it to fill them.
void FixedFrameContent::ensureIntrinsicSize() const {
    if (intrinsicWidth_ && intrinsicHeight_) return;
    float w = 0.0f, h = 0.0f;
    if (resolveIntrinsicSize(w, h)) return;
    // loadResource stores what it learns in the intrinsic fields, so the second resolve reads it
    // from there. The cast is needed because loading is not const, while the size is a cache
    // filled on demand.
    if (const_cast<FixedFrameContent*>(this)->loadResource() && resolveIntrinsicSize(w, h)) return;
    // Each dimension falls back separately: a width known from the style is kept when only the
    // height is missing.
    if (!intrinsicWidth_) intrinsicWidth_ = getWidth();
    if (!intrinsicHeight_) intrinsicHeight_ = getHeight();
}

std::pair<float, float> FixedFrameContent::getIntrinsicSize() const {
    ensureIntrinsicSize();
    return {intrinsicWidth_.value_or(0.0f), intrinsicHeight_.value_or(0.0f)};
}

float FixedFrameContent::getMaxAutoGrow() const {
    const PropertyValue v = getOrientedProperties().getProperty(kFrameMaxAutoGrow);
    // The getMax methods read a 0 from here as no limit, so 0 and an absent value (1, the
    // intrinsic size) act differently.
    return v.isNumber() ? v.asFloat() : 1.0f;
}

// The content limits the frame only when neither width nor height is specified; one of them is
// enough to switch the limits off. The resolve call also fills the intrinsic fields, which the
// four limit methods dereference after a true result.
bool FixedFrameContent::hasSizeLimitsFromContent() const {
    float w = 0.0f, h = 0.0f;
    return resolveIntrinsicSize(w, h) && getWidthValue().isUnset() && getHeightValue().isUnset();
}

float FixedFrameContent::getMinWidth(int orientation, const MeasureContext* measure) const {
    const float base = Container::getMinWidth(orientation, measure);
    if (!hasSizeLimitsFromContent()) return base;
    const PropertyValue shrink = ownFrameProperty(*this, kFrameMinAutoShrink);
    // The larger of the two minimums wins. An intrinsic width of 300 with the default share gives
    // 60, so a container minimum of 20 is raised to 60 while one of 80 stays.
    return std::max(base, *intrinsicWidth_ * (shrink.isNumber() ? shrink.asFloat() : kDefaultShrink));
}

float FixedFrameContent::getMinHeight(int orientation, const MeasureContext* measure) const {
    const float base = Container::getMinHeight(orientation, measure);
    if (!hasSizeLimitsFromContent()) return base;
    const PropertyValue shrink = ownFrameProperty(*this, kFrameMinAutoShrink);
    // Uses the same min_auto_shrink share as the width, so both minimums keep the content's
    // proportions unless the container's own minimum is larger.
    return std::max(base,
                    *intrinsicHeight_ * (shrink.isNumber() ? shrink.asFloat() : kDefaultShrink));
}

float FixedFrameContent::getMaxWidth(int orientation, const MeasureContext* measure) const {
    const float base = Container::getMaxWidth(orientation, measure);
    if (!hasSizeLimitsFromContent()) return base;
    const float grow = getMaxAutoGrow();
    // With an intrinsic width of 300 and a container maximum of 500, a factor of 1 gives 300 and a
    // factor of 2 gives 500. The factor 0 must be tested apart, since multiplying by it would
    // force the maximum to 0.
    return grow == 0.0f ? base : std::min(base, *intrinsicWidth_ * grow);
}

float FixedFrameContent::getMaxHeight(int orientation, const MeasureContext* measure) const {
    const float base = Container::getMaxHeight(orientation, measure);
    if (!hasSizeLimitsFromContent()) return base;
    const float grow = getMaxAutoGrow();
    return grow == 0.0f ? base : std::min(base, *intrinsicHeight_ * grow);
}

IntrinsicWidths FixedFrameContent::computeIntrinsicWidths(Container* parent,
                                                         const MeasureContext& measure, int mode) {
    float w = 0.0f, h = 0.0f;
    // Without a size of its own the frame measures as any box.
    if (!resolveIntrinsicSize(w, h)) return Container::computeIntrinsicWidths(parent, measure, mode);
    const PropertyValue specified = getWidthValue();
    const float base = specified.isUnset() ? 0.0f : asMeasure(specified, measure);
    // The minimum starts from the larger of the frame's own minimum and its specified width; an
    // unset width counts as 0.
    float minimum = std::max(getMinWidth(getOrientation(), &measure), base);
    float maximum = std::min(intrinsicWidth_.value_or(0.0f), measure.getReferenceLength());
    // A frame not laid out yet has no outer width to limit it.
    if (getOuterWidth() > 0.0f) maximum = std::min(maximum, getOuterWidth());
    // For a percentage the result is the width the surroundings need for the frame to reach its
    // maximum: 200 at 50 percent asks for 400. The test above 0 keeps the division valid.
    if (isPercentValue(specified) && specified.asFloat() > 0.0f)
        maximum /= specified.asFloat() / 100.0f;
    // Capped last, after the percentage has changed the maximum, so the minimum never exceeds it.
    minimum = std::min(minimum, maximum);
    IntrinsicWidths result;
    result.setWidth(0, minimum);
    result.setWidth(1, maximum);
    result.setWidth(4, minimum);
    return result;
}

float FixedFrameContent::getInheritedScale() const {
    // One factor stands for both axes, and the smaller is taken: scales of 0.5 and 0.4 in a
    // container scale of 2 give 0.8. getActiveRegions multiplies its corner points by it.
    return std::min(sizePair_.first, sizePair_.second) * Container::getInheritedScale();
}

std::pair<float, float> FixedFrameContent::shownSize() const {
    // A crop record with an empty rectangle does not count, so the whole intrinsic size is shown.
    if (crop_ && isCropNonEmpty(*crop_)) return {crop_->width, crop_->height};
    return {intrinsicWidth_.value_or(0.0f), intrinsicHeight_.value_or(0.0f)};
}

bool FixedFrameContent::shrinkToAvailable(float availableWidth, float availableHeight) {
    const auto [cw, ch] = shownSize();
    // A content without size cannot be shrunk to anything.
    if (!(cw > 0.0f) || !(ch > 0.0f)) return false;
    // What lies between the content box and the outer box is taken off first, because the scales
    // apply to the content alone.
    const float usableWidth = availableWidth - (getOuterWidth() - getWidth());
    const float usableHeight = availableHeight - (getOuterHeight() - getHeight());
    const std::pair<float, float> old = sizePair_;
    if (getWidthValue().isUnset() || getHeightValue().isUnset()) {
        // With a size left open, both axes get one scale, the tighter of the two: 400 x 300 in a
        // usable 200 x 200 gives min(0.667, 0.5) = 0.5.
        const float s = std::min(usableHeight / ch, usableWidth / cw);
        sizePair_ = {s, s};
    } else {
        const float tw = cw * old.first, th = ch * old.second;
        if (!(tw > 0.0f) || !(th > 0.0f)) return false;
        // With both sizes specified the two scales may differ, so both are multiplied by one
        // factor and their ratio stays. Scales (1, 0.5) on 400 x 300 show 400 x 150; a usable 200
        // x 200 gives the factor 0.5 and the scales (0.5, 0.25).
        const float s = std::min(usableHeight / th, usableWidth / tw);
        sizePair_ = {old.first * s, old.second * s};
    }
    // A result that enlarges an axis is undone, and so is one that is not positive, as happens
    // when the margins and borders alone use up the available space.
    if (sizePair_.first > old.first || sizePair_.second > old.second || !(sizePair_.first > 0.0f) ||
        !(sizePair_.second > 0.0f)) {
        sizePair_ = old;
        return false;
    }
    return true;
}

void FixedFrameContent::chooseScales(BoxLayoutOutcome& outcome, float tw, float th) {
    auto [w, h] = std::make_pair(intrinsicWidth_.value_or(0.0f), intrinsicHeight_.value_or(0.0f));
    const bool widthSet = !getWidthValue().isUnset();
    const bool heightSet = !getHeightValue().isUnset();
    const std::optional<CropAllowance> allowance = cropAllowanceOf(*this);
    // The height handed to the fit already leaves room for a rising border path; the crop below is
    // computed from the unreduced target height.
    FitRequest fit{w, h, tw, borderPathTargetHeight(th), widthSet, heightSet,
                   !allowance.has_value()};
    bool heightOnly = false;
    if (widthSet && heightSet && allowance) {
        const Rectangle crop = computeCropRect(w, h, tw, th, &*allowance);
        if (isCropNonEmpty(crop)) {
            // From here on the crop is what the frame shows, so the scales are fitted to the
            // crop's size instead of the whole content's.
            crop_ = crop;
            fit.naturalWidth = crop.width;
            fit.naturalHeight = crop.height;
        }
        // Cross-checks the proportions of the target and the shown part: 300 x 200 (1.5) and 400 x
        // 300 (1.333) differ, so one of the specified sizes may have to give way. The tests for 0
        // come first because both heights are divisors.
        const bool aspectsDiffer = th > 0.0f && fit.naturalHeight > 0.0f &&
                                   std::fabs(tw / th - fit.naturalWidth / fit.naturalHeight) >=
                                       kFrameEpsilon;
        if (aspectsDiffer) {
            const PropertyValue sw = getWidthValue(), sh = getHeightValue();
            // A height of 100 percent wins over the width. Otherwise, when the width's number is
            // at most 100, the height stays binding only if its own number is above 100: 80 by 120
            // keeps it, 80 by 60 drops it. A width above 100 keeps both.
            if (isFullPercent(sh)) {
                fit.widthGiven = false;
                heightOnly = true;
            } else if (sw.asFloat() - 100.0f < kFrameEpsilon) {
                fit.heightGiven = !(sh.asFloat() - 100.0f < kFrameEpsilon);
            }
        }
    }
    sizePair_ = fitScales(fit, sizePair_);
    // Must follow fitScales, since the rise depends on the vertical scale, and precede the height
    // check below, since it can lower the available height.
    applyBorderPathTop();
    if (!(widthSet && heightSet)) return;
    // Whether the specified sizes fit the available area.
    const Container* parent = getParent();
    // Percentages are measured against the parent's content size, or against the available size
    // when there is no parent.
    const float refWidth = parent ? parent->getWidth() : getAvailableWidth();
    const float refHeight = parent ? parent->getHeight() : getAvailableHeight();
    const float specifiedWidth = asMeasure(getWidthValue(), MeasureContext(getPropertyList(), refWidth));
    const float specifiedHeight =
        asMeasure(getHeightValue(), MeasureContext(getPropertyList(), refHeight));
    // These checks can only raise a flag. A size that gave way above counts as fitting without
    // being compared.
    if (heightOnly || specifiedWidth <= getAvailableWidth()) outcome.widthFits = true;
    if (!fit.heightGiven || specifiedHeight <= getAvailableHeight()) outcome.heightFits = true;
}

void FixedFrameContent::performLayout(BoxLayoutOutcome& outcome, float width, float height,
                                      int mode) {
    // The container's layout runs first; the steps below start from the content size, the
    // available size and the fit flags as it leaves them.
    Container::performLayout(outcome, width, height, mode);
    // Copied before chooseScales, which may lower the available height while it enlarges the top
    // margin; the overflow checks below use these copies.
    const float availableWidth = getAvailableWidth();
    const float availableHeight = getAvailableHeight();
    ensureIntrinsicSize();
    if (const Container* parent = getParent()) setFrameSize(parent->getWidth(), parent->getHeight());
    const TransformRecord& t = getTransform();
    if (!t.isIdentityLinear()) {
        // Both values are copied first, because the new width is stored before the height is
        // computed from the old one. A quarter turn (a = 0, b = 1, c = -1, d = 0) makes 300 x 400
        // of 400 x 300, and fabs drops the sign.
        const float w = *intrinsicWidth_, h = *intrinsicHeight_;
        intrinsicWidth_ = std::fabs(t.a * w + t.b * h);
        intrinsicHeight_ = std::fabs(t.c * w + t.d * h);
    }
    const bool clip = isSetNonZero(getOrientedProperties().getProperty(kFrameClip));
    const bool hasChildren = !getChildren().empty();
    const int turns = getOrientation();
    float tw = *intrinsicWidth_, th = *intrinsicHeight_;
    // The target is the intrinsic size unless something else decides the box: children, a
    // specified size, or a min_auto_shrink in the frame's own list. Then it is the content box the
    // container laid out.
    if (hasChildren || !getWidthValue().isUnset() || !getHeightValue().isUnset() ||
        !ownFrameProperty(*this, kFrameMinAutoShrink).isUnset()) {
        tw = getWidth();
        th = getHeight();
    }
    tw = std::min(tw, getMaxWidth(turns, nullptr));
    th = std::min(th, getMaxHeight(turns, nullptr));
    chooseScales(outcome, tw, th);

    auto [cw, ch] = shownSize();
    float sw = cw * sizePair_.first, sh = ch * sizePair_.second;
    const bool overflow = !outcome.widthFits || sw - availableWidth > kFrameEpsilon ||
                          !outcome.heightFits || sh - availableHeight > kFrameEpsilon;
    // Shrinking is left out for frames with children and for clipped ones. When it succeeds, the
    // frame fits by construction, so both flags are raised and the shown size is computed again;
    // the minimum checks below may still lower them.
    if (!hasChildren && !clip && overflow && shrinkToAvailable(width, height)) {
        outcome.widthFits = outcome.heightFits = true;
        sw = cw * sizePair_.first;
        sh = ch * sizePair_.second;
    }
    const float minWidth = getMinWidth(turns, nullptr);
    // Shrinking may have gone below the minimum: content of width 500 has a minimum of 100, so a
    // frame shrunk to 80 is reported as not fitting.
    if (minWidth - sw > kFrameSlack) outcome.widthFits = false;
    // The parts between the content box and the border box are added to the shown width before the
    // comparison. The slack keeps float rounding from failing a frame that just fits.
    if (!clip && sw + (getBorderBoxWidth() - getWidth()) - availableWidth > kFrameSlack)
        outcome.widthFits = false;
    const float minHeight = getMinHeight(turns, nullptr);
    if (minHeight - sh > kFrameSlack) outcome.heightFits = false;
    if (!clip && sh + (getBorderBoxHeight() - getHeight()) - availableHeight > kFrameSlack)
        outcome.heightFits = false;
}

LayoutResult FixedFrameContent::doLayout(const std::shared_ptr<LayoutContext>& context,
                                         const std::shared_ptr<ContentFlowIterator>& flow) {
    LayoutResult result;
    if (context) {
        // The page size, when the context has one, replaces the parent size recorded by
        // performLayout.
        if (auto page = context->pageSize()) setFrameSize(page->first.first, page->first.second);
    }
    ensureIntrinsicSize();
    const auto [cw, ch] = shownSize();
    // Children are laid out in the unscaled shown size, while the frame itself takes the scaled
    // one: 400 x 300 at scale 0.5 gives children 400 x 300 and a frame of 200 x 150.
    if (flow) LayoutUtils::layoutChildAt(result, context, this, flow, cw, ch, false, false);
    setSize(sizePair_.first * cw, sizePair_.second * ch);
    result.addElementRangeAlways(getElementId(), 1);
    // Needs the final scales and a known intrinsic size; it does not resolve the size itself and
    // would build the outline at 0 x 0.
    rebuildKnockoutEdges();
    addResourceNameText(result);
    return result;
}

void FixedFrameContent::addResourceNameText(LayoutResult& result) const {
    const qzsdk::SymbolID name = getActiveResourceName();
    auto* book = const_cast<qzsdk::IDigitalBook*>(getDigitalBook());
    qzsdk::ISymbolTable* symbols = book != nullptr ? book->getSymbolTable() : nullptr;
    if (name == 0 || symbols == nullptr) return;
    const std::string text = symbols->getSymbolString(name);
    if (!text.empty()) result.addName(qzds::ImmutableString(text.c_str(), text.size()));
}

}  // namespace qz
