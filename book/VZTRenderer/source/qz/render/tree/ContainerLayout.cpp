// The common layout step of every container: taking its properties, resolving its box model
// against an available size, sizing itself, aligning children, giving up and regaining box
// edges at page breaks, intrinsic widths, background preparation and knockout regions.
#include <algorithm>
#include <cmath>
#include <limits>

#include "qz/render/content/RunFontInfo.h"
#include "qz/graphics/Geometry.h"
#include "qz/render/resources/BackgroundImageFill.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/content/LanguageStrategy.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutContext.h"
#include "qz/render/resources/ShapeEdgeList.h"
#include "qz/render/text/TextLayoutServices.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Unit codes in the form unitOf returns them.
constexpr uint32_t kPercentUnit = 2;
constexpr uint32_t kUnitVw = 9;
constexpr uint32_t kUnitVh = 10;

// The unit sits in the low byte of the kind; the higher bits are masked off so that units can be
// compared directly.
uint32_t unitOf(const PropertyValue& v) {
    return v.getKind() & 0xFF;
}

// The number test comes first because the low byte of some other kind of value could also equal
// the percent code.
bool isPercent(const PropertyValue& v) {
    return v.isNumber() && unitOf(v) == kPercentUnit;
}

// Unset values, numbers and other non-symbols all take the fallback. Callers pass 0 where no
// symbol should match.
qzsdk::SymbolID symbolOr(const PropertyValue& v, qzsdk::SymbolID fallback) {
    return v.isSymbol() ? v.asUnsignedInt() : fallback;
}

bool setAndNonZero(const PropertyValue& v) {
    return !v.isUnset() && v.asBool();
}

// An odd number of quarter turns exchanges the two axes: 1 and 3 answer true, 0 and 2 false.
bool isVertical(int turns) {
    return (turns & 1) != 0;
}

}  // namespace

// Properties.

void Container::applyProperties(Container* parent,
                                const std::shared_ptr<RenderPropertyList>& style) {
    if (ContainerUtils::hasOwnWritingMode(this, parent))
        resetInheritedTextProperties(orientedProperties_);
    if (ContainerUtils::isPlainHorizontalBlockIn(this, parent))
        setVerticalParentBaseline(orientedProperties_);
    // A new container that keeps its parent and already has a visible fill leaves here, still in
    // the new state and with nothing below read again.
    if (layoutState_ == kLayoutNew) {
        if (parent == parent_ && boxModel_.getFillOpacity() > 0.0f) return;
        layoutState_ = kLayoutRunning;
    }
    // The parent has to be in place before applyWritingMode, which compares the two writing modes.
    // That call in turn sets orientation_ and writingTurns_, which the box model is read with
    // further down.
    setParentAndStyle(parent, style);
    applyWritingMode();

    const PropertyValue base = orientedProperties_.getProperty(csym::kSpacingPercentBase);
    // Remembered for setAvailableSize, where it decides whether vertical margins and padding take
    // their percentages from the width or from the height.
    setStateFlag(kSpacingFromWidth, symbolOr(base, 0) == csym::kWidth);
    // A container that says nothing about visibility is visible. A value of false or zero hides
    // it, and ContainerIterator then skips its subtree.
    const PropertyValue visibility =
        orientedProperties_.getProperty(csym::kVisibility, PropertyValue::True);
    setStateFlag(kVisible, setAndNonZero(visibility));

    // Starts from empty edges so that no side of an earlier style, nor a side zeroed for relative
    // positioning, is carried over.
    positionOffsets_ = BoxEdges();
    BoxEdges::readFromProperties(positionOffsets_, orientedProperties_, csym::kTop, csym::kLeft,
                                 csym::kBottom, csym::kRight, PropertyValue::Unset);
    boxModel_.readFromProperties(OrientedPropertyList(propertyList_, orientation_), writingTurns_);

    widthValue_ = orientedProperties_.getProperty(csym::kWidth);
    // auto is stored as unset, because the sizing code takes an unset width or height to mean that
    // the available space decides.
    if (symbolOr(widthValue_, 0) == csym::kAuto) widthValue_ = PropertyValue::Unset;
    heightValue_ = orientedProperties_.getProperty(csym::kHeight);
    if (symbolOr(heightValue_, 0) == csym::kAuto) heightValue_ = PropertyValue::Unset;

    // Any one of these makes the container paint. The flag is raised but not cleared here, and
    // prepareBackground raises it later for a background image.
    if (boxModel_.hasBorders() || boxModel_.getFillOpacity() > 0.0f ||
        orientedProperties_.hasProperty(csym::kShadows, true) ||
        orientedProperties_.hasProperty(csym::kOutlineStyle, true)) {
        setStateFlag(kPaints, true);
    }

    // The matrix is read from the property list itself and not through the oriented view, as
    // performLayout does for the transform origin.
    const PropertyValue transform =
        propertyList_ && propertyList_->getProperties()
            ? propertyList_->getProperties()->getProperty(csym::kTransform)
            : PropertyValue::Unset;
    std::vector<PropertyValue> const* items = nullptr;
    if (transform.asList(&items) && items) {
        float v[4] = {0, 0, 0, 0};
        // Missing entries and entries that are not numbers count as 0, so an identity has to be
        // written out as 1, 0, 0, 1.
        for (size_t i = 0; i < 4 && i < items->size(); ++i)
            v[i] = (*items)[i].isNumber() ? (*items)[i].asFloat() : 0.0f;
        TransformRecord& own = getMutableTransform();
        own.a = v[0];
        own.b = v[1];
        own.c = v[2];
        own.d = v[3];
        // The fifth and sixth entries are a translation and go into the relative shift, not the
        // transform record: 1, 0, 0, 1, 30, 10 moves the container by (30, 10). With five entries
        // y is 0.
        if (items->size() > 4) {
            const float x = (*items)[4].isNumber() ? (*items)[4].asFloat() : 0.0f;
            const float y =
                items->size() > 5 && (*items)[5].isNumber() ? (*items)[5].asFloat() : 0.0f;
            addRelativeShift(x, y);
        }
    }

    // A background image gets its loader once the container belongs to a page.
    const PropertyValue background = orientedProperties_.getProperty(csym::kBackgroundImage);
    const Container* page = getPageRoot();
    const DocumentRender* renderer = page ? page->getDocumentRender() : nullptr;
    if ((background.isSymbol() || background.isParameter()) && renderer) {
        if (auto manager = renderer->getImageManager()) {
            const qzsdk::SymbolID resource = background.asUnsignedInt();
            // The format has to be asked for before manager is moved into the loader below.
            const qzsdk::SymbolID format = manager->getResourceFormat(resource);
            imageLoader_ = std::make_shared<VariableQualityImage>(
                std::move(manager), resource, format, isAccessibleToSelection(), 1.0);
        }
    }
}

void Container::applyWritingMode() {
    const qzsdk::SymbolID parentMode = ContainerUtils::getWritingMode(parent_);
    const qzsdk::SymbolID ownMode =
        symbolOr(orientedProperties_.getProperty(csym::kWritingMode), csym::kHorizontalTb);
    // A vertical container in a horizontal parent defaults to the right-hand side, which
    // alignChild then reads as its box alignment. A box alignment of its own is kept.
    if (parentMode == csym::kHorizontalTb && ownMode != csym::kHorizontalTb &&
        !orientedProperties_.hasProperty(csym::kBoxAlign, true)) {
        orientedProperties_.setProperty(csym::kBoxAlign, PropertyValue::fromSymbol(csym::kRight),
                                        true);
    }
    // The own mode read above decides the orientation; a container without a parent counts as
    // horizontal. An unknown mode takes the full check, which reports it.
    const qzsdk::SymbolID mode = parent_ ? ownMode : csym::kHorizontalTb;
    bool vertical = false;
    // A vertical mode alone is not enough: the container must also take part in vertical writing,
    // otherwise its orientation stays horizontal.
    if (mode != csym::kHorizontalTb && ContainerUtils::takesPartInVerticalWriting(this)) {
        vertical = mode == csym::kVerticalLr || mode == csym::kVerticalRl ||
                   ContainerUtils::isVerticalWritingMode(this);
    }
    orientation_ = vertical ? 1 : 0;
    // Keeps the part of the mode's turn that the orientation does not already cover. With
    // orientation 0 nothing is taken off and the mode's turns stay whole.
    writingTurns_ =
        QuarterTurns::fromWritingMode(ownMode, 0).difference(QuarterTurns(orientation_));
    boxModel_.clearUserMargins();
    boxModel_.setQuarterTurns(writingTurns_);
    setOrientation(orientation_);
}

int Container::getRelativeTurns() const {
    // A root compares itself with baseOrientation_ instead of a parent. Equal orientations give no
    // turn; vertical against horizontal gives an odd number, and layout then exchanges width and
    // height.
    const int from = parent_ ? parent_->orientation_ : baseOrientation_;
    return QuarterTurns(orientation_).difference(QuarterTurns(from));
}

// Layout.

BoxLayoutOutcome Container::layout(float width, float height, const AvailableSize& available,
                                   const std::shared_ptr<LayoutContext>& context, int mode,
                                   const Rectangle& placement, const ContentFlowIterator* flow) {
    layoutState_ = kLayoutRunning;
    // Resolves margins, padding and borders to numbers, which the limiter and performLayout below
    // depend on. It turns the size itself, so it is given the size in the parent's axes.
    setAvailableSize(available, context ? context->availableSizeHint() : 0.0f);
    if (parent_) parent_->onChildLayoutStarted(this);
    // Follows setAvailableSize because it writes zeros over edges that have just been resolved.
    if (context) applyBoxSplit(context, flow);

    const bool vertical = isVertical(getRelativeTurns());
    // The sizes arrive in the parent's axes. From here to the end of the method they are in the
    // container's own.
    if (vertical) std::swap(width, height);
    // Text runs along the height when the writing turns are odd: for 400 by 600 the inline size is
    // then 600, otherwise 400.
    const float inlineSize = isVertical(writingTurns_) ? height : width;
    float lineWidth = inlineSize;
    if (context) {
        // A known page size replaces the inline size as line width, turned to the container's own
        // writing mode first. The limiter gets both figures.
        if (auto page = context->pageSize()) {
            const qzsdk::SymbolID ownMode =
                symbolOr(orientedProperties_.getProperty(csym::kWritingMode), csym::kHorizontalTb);
            const auto oriented = orientSizeForWritingMode(page->first, page->second, ownMode);
            lineWidth = isVertical(writingTurns_) ? oriented.second : oriented.first;
        }
    }

    MarginLimiter limiter;
    // The style's own font size: the limiter needs no resolved font.
    const float fontSize =
        propertyList_ ? RunFontInfo::computeFontSize(*propertyList_) : MeasureContext().getEmSize();
    const int answer = limiter.limit(
        boxModel_.margin(), boxModel_.padding(), lineWidth, inlineSize, fontSize,
        BaseLanguageStrategy::forLanguage(propertyList_ ? propertyList_->getLanguage() : nullptr),
        writingTurns_);
    // The limiter can also ask for an alignment. Box and text alignment are changed together so
    // that the box and the lines inside it go to the same end.
    if (answer == MarginLimiter::kAlignStart) {
        orientedProperties_.setProperty(csym::kBoxAlign, PropertyValue::fromSymbol(csym::kLeft),
                                        true);
        orientedProperties_.setProperty(csym::kTextAlignment,
                                        PropertyValue::fromSymbol(csym::kStart), true);
    } else if (answer == MarginLimiter::kAlignEnd) {
        orientedProperties_.setProperty(csym::kBoxAlign, PropertyValue::fromSymbol(csym::kRight),
                                        true);
        orientedProperties_.setProperty(csym::kTextAlignment, PropertyValue::fromSymbol(csym::kEnd),
                                        true);
    }
    // performLayout subtracts the margins from the available size, so the limited values must be
    // stored before it runs.
    limiter.writeBack(boxModel_.margin(), boxModel_.padding());

    BoxLayoutOutcome outcome;
    performLayout(outcome, width, height, mode);
    // Needs the fit flags that performLayout has just worked out.
    applyFitTight(outcome, context);
    // Set after performLayout, which starts by resetting outcome. dropFromLayoutCache later
    // compares the finished outer size with these two.
    outcome.width = width;
    outcome.height = height;
    layoutState_ = kLayoutDone;
    // The fit flags are turned back to the parent's axes for the caller, while the stored width
    // and height stay in the container's own.
    if (vertical) std::swap(outcome.widthFits, outcome.heightFits);
    updatePositionRect(placement, width, height);
    return outcome;
}

void Container::setAvailableSize(const AvailableSize& size, float) {
    float width = size.width;
    float height = size.height;
    // The size is given in the parent's axes, so a turned container exchanges the two before it
    // builds its measures.
    const bool swap = isVertical(getRelativeTurns());
    if (swap) std::swap(width, height);
    horizontalMeasure_ = MeasureContext(propertyList_, width);
    verticalMeasure_ = MeasureContext(propertyList_, height);
    float hScale = size.noHorizontalScaling ? 0.0f : size.spacingScale;
    float vScale = size.noVerticalScaling ? 0.0f : size.spacingScale;
    // The scaling switches are named for the parent's axes, so the scales are picked first and
    // exchanged afterwards.
    if (swap) std::swap(hScale, vScale);
    // Chooses the reference for vertical percentages. In a space of 400 by 600, a top margin of
    // 10% is 40 when spacing follows the width and 60 otherwise.
    const MeasureContext& across =
        (stateFlags_ & kSpacingFromWidth) ? horizontalMeasure_ : verticalMeasure_;
    boxModel_.margin().resolveScaled(horizontalMeasure_, across, hScale, vScale);
    boxModel_.padding().resolveScaled(horizontalMeasure_, across, hScale, vScale);

    const PropertyValue position = orientedProperties_.getProperty(csym::kPosition);
    // Relative positioning moves the container by its left and top without taking up room. The two
    // offsets become a shift and are then zeroed, or performLayout would subtract them from the
    // available size as well.
    if (symbolOr(position, csym::kDefault) == csym::kRelative) {
        const float left = asMeasure(
            orientedProperties_.getProperty(csym::kLeft, PropertyValue::Zero), horizontalMeasure_);
        const float top = asMeasure(
            orientedProperties_.getProperty(csym::kTop, PropertyValue::Zero), verticalMeasure_);
        positionOffsets_.setSide(BoxEdges::kLeft, 0.0f, BoxEdges::kSet);
        positionOffsets_.setSide(BoxEdges::kTop, 0.0f, BoxEdges::kSet);
        addRelativeShift(left, top);
    }
    // Offsets and borders get a fixed scale of 1; the spacing scale is for margins and padding.
    // This comes after the relative case so that the zeroed sides are what is resolved.
    positionOffsets_.resolveUniformScaled(horizontalMeasure_, verticalMeasure_, 1.0f);
    boxModel_.border().resolveUniformScaled(horizontalMeasure_, verticalMeasure_, 1.0f);
}

float Container::pageBreakPadding() const {
    return ContainerUtils::getFillSplitPadding(this, nullptr);
}

// Takes the user margins and, at a possible page break, the trailing edges out of the box, sizes
// what is left, places the transform origin, and finally adds the user margins to the stored ones.
void Container::performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) {
    outcome = BoxLayoutOutcome();
    outcome.widthFits = true;
    outcome.heightFits = true;
    // width and height are this method's own copies, so the caller's values keep the user margins.
    applyUserMargins(width, height);
    availableWidth_ = width;
    availableHeight_ = height;

    // The content may run on to another page, so the trailing edges are taken off and kept in
    // outcome. restoreBlockEnd returns them once the content turns out to end here. A definite
    // height settles the end beforehand and needs none of this.
    if (mode == 1 && ContainerUtils::isPaginatedContent(this) &&
        !ContainerUtils::hasDefiniteHeight(this)) {
        BoxEdges& margin = boxModel_.margin();
        outcome.removedMarginAfter = margin.getLogicalAfter(writingTurns_);
        margin.setLogicalAfter(writingTurns_, 0.0f);
        // Borders drawn across the break stay in place together with their padding, and then only
        // the margin is removed.
        if (!orientedProperties_.getProperty(csym::kDrawSpanningBorders).asBool()) {
            BoxEdges& border = boxModel_.border();
            // The border's room is held back although the border is gone: of 600 available, a
            // border of 2 leaves 598. restoreBlockEnd adds the 2 again when it restores the
            // border.
            const float after = border.getLogicalAfter(writingTurns_);
            (isVertical(writingTurns_) ? availableWidth_ : availableHeight_) -= after;
            outcome.removedBorderAfter = after;
            border.setLogicalAfter(writingTurns_, 0.0f);
            BoxEdges& padding = boxModel_.padding();
            outcome.removedPaddingAfter = padding.getLogicalAfter(writingTurns_);
            padding.setLogicalAfter(writingTurns_, pageBreakPadding());
        }
    }

    // What remains is the room for the border box, which is what fitsAvailableSize compares it
    // with.
    availableWidth_ -=
        positionOffsets_.getHorizontalSides() + boxModel_.margin().getHorizontalSides();
    availableHeight_ -= positionOffsets_.getVerticalSides() + boxModel_.margin().getVerticalSides();

    computeBoxSize(outcome.widthFits, outcome.heightFits);

    // Follows computeBoxSize because the origin is measured against the finished border box: 50%
    // of a width of 112 is 56. A value that is not a property list gives (0, 0).
    const PropertyValue origin =
        propertyList_ && propertyList_->getProperties()
            ? propertyList_->getProperties()->getProperty(csym::kTransformOrigin)
            : PropertyValue::Unset;
    if (!origin.isUnset()) {
        float x = 0.0f;
        float y = 0.0f;
        if (auto list = origin.asPropertyList()) {
            x = asMeasure(list->getPropertyDefault(csym::kLeft, PropertyValue::Zero),
                          MeasureContext(propertyList_, getBorderBoxWidth()));
            y = asMeasure(list->getPropertyDefault(csym::kTop, PropertyValue::Zero),
                          MeasureContext(propertyList_, getBorderBoxHeight()));
        }
        // The origin is kept only beside a transform of the container's own; without one it is
        // dropped.
        if (hasOwnTransform()) {
            transform_->originX = x;
            transform_->originY = y;
        }
    }

    // Done last because applyUserMargins has already taken these off the width and height. Added
    // earlier, they would be subtracted a second time with the margins. A margin of 5 and a user
    // margin of 3 end as 8, and a side set in neither stays unset.
    const BoxEdges& user = boxModel_.getUserMargins();
    BoxEdges& margin = boxModel_.margin();
    for (int side = 0; side < 4; ++side) {
        const float stored = margin.isSet(side) ? margin.getNumber(side) : 0.0f;
        const float extra = user.isSet(side) ? user.getNumber(side) : 0.0f;
        if (margin.isSet(side) || user.isSet(side))
            margin.setSide(side, stored + extra, BoxEdges::kSet);
    }
}

void Container::applyUserMargins(float& width, float& height) const {
    if (!boxModel_.hasUserMargins()) return;
    const BoxEdges& u = boxModel_.getUserMargins();
    width -= u.getLeft() + u.getRight();
    height -= u.getTop() + u.getBottom();
}

// The order matters: the size from the style or the available space, then the minimum and maximum,
// then the aspect ratio, and last the fit test on the result.
void Container::computeBoxSize(bool& widthFits, bool& heightFits) {
    const qzsdk::SymbolID bounds =
        symbolOr(orientedProperties_.getProperty(csym::kSizingBounds), csym::kBorderBounds);
    if (computeSizeFromProperty(bounds, horizontalMeasure_, true) < 0.0f) widthFits = false;
    if (computeSizeFromProperty(bounds, verticalMeasure_, false) < 0.0f) heightFits = false;
    // The deciders name the limit that fixed each size, or are 0 when none did, so that the fit
    // test can look at the value that really applied.
    const qzsdk::PropertyName widthDecider = applyMinMaxSize(bounds, horizontalMeasure_, true);
    const qzsdk::PropertyName heightDecider = applyMinMaxSize(bounds, verticalMeasure_, false);

    float hInset = 0.0f;
    float vInset = 0.0f;
    const bool aspect = getAspectRatioInsets(width_, height_, hInset, vInset);
    // The inset moves space from content to padding and leaves the border box as it was: a content
    // width of 200 with an inset of 50 becomes 100, with 50 more padding on either side.
    if (hInset > 0.0f) {
        const PropertyValue inset = PropertyValue::fromFloat(hInset, PropertyValue::px);
        orientedProperties_.setProperty(csym::kPaddingLeft, inset, true);
        orientedProperties_.setProperty(csym::kPaddingRight, inset, true);
        width_ -= 2.0f * hInset;
        BoxEdges& p = boxModel_.padding();
        p.setSide(BoxEdges::kLeft, p.getLeft() + hInset, BoxEdges::kSet);
        p.setSide(BoxEdges::kRight, p.getRight() + hInset, BoxEdges::kSet);
        orientedProperties_.setProperty(csym::kViewWidth,
                                        PropertyValue::fromFloat(width_, PropertyValue::px), true);
    }
    if (vInset > 0.0f) {
        const PropertyValue inset = PropertyValue::fromFloat(vInset, PropertyValue::px);
        orientedProperties_.setProperty(csym::kPaddingTop, inset, true);
        orientedProperties_.setProperty(csym::kPaddingBottom, inset, true);
        height_ -= 2.0f * vInset;
        BoxEdges& p = boxModel_.padding();
        p.setSide(BoxEdges::kTop, p.getTop() + vInset, BoxEdges::kSet);
        p.setSide(BoxEdges::kBottom, p.getBottom() + vInset, BoxEdges::kSet);
        orientedProperties_.setProperty(csym::kViewHeight,
                                        PropertyValue::fromFloat(height_, PropertyValue::px), true);
    }
    // Once aspect limits have been applied, an open width or height is pinned in pixels along with
    // the other, so later checks for an unset size, such as in isFitTight, see a definite one.
    if (aspect && (widthValue_.isUnset() || heightValue_.isUnset())) {
        widthValue_ = PropertyValue::fromFloat(width_, PropertyValue::px);
        heightValue_ = PropertyValue::fromFloat(height_, PropertyValue::px);
    }
    const PropertyValue wd =
        widthDecider ? orientedProperties_.getProperty(widthDecider) : widthValue_;
    const PropertyValue hd =
        heightDecider ? orientedProperties_.getProperty(heightDecider) : heightValue_;
    // Skipped for an axis that has already failed. The call may also shrink the size, so it has to
    // come after everything that changes it.
    if (widthFits) widthFits = fitsAvailableSize(wd, true);
    if (heightFits) heightFits = fitsAvailableSize(hd, false);
}

// Stores and returns the content size along one axis, never below 0. An unset value fills the
// available space; a set one is resolved and reduced by the edges that bounds includes.
float Container::computeSizeFromProperty(qzsdk::SymbolID bounds, const MeasureContext& measure,
                                         bool horizontal) {
    const BoxEdges& user = boxModel_.getUserMargins();
    // Negative or zero for ordinary margins: user margins of 5 and 5 give -10.
    const float adjustment =
        -(horizontal ? user.getLeft() + user.getRight() : user.getTop() + user.getBottom());
    const PropertyValue& value = horizontal ? widthValue_ : heightValue_;
    float size = 0.0f;
    if (value.isUnset()) {
        const int a = horizontal ? BoxEdges::kLeft : BoxEdges::kTop;
        const int b = horizontal ? BoxEdges::kRight : BoxEdges::kBottom;
        float outer;
        // Offsets on both sides stretch the box between them: a reference of 500 with left 20 and
        // right 30 gives an outer size of 450.
        if (positionOffsets_.isSet(a) && positionOffsets_.isSet(b)) {
            outer = measure.getReferenceLength() -
                    (horizontal ? positionOffsets_.resolveLeft(measure) +
                                      positionOffsets_.resolveRight(measure)
                                : positionOffsets_.resolveTop(measure) +
                                      positionOffsets_.resolveBottom(measure));
        } else {
            // The user margins were already taken off the available size, so they are put back
            // here and come off again below, which lets both branches share that last step. With
            // 390 available and an adjustment of -10, outer is 400.
            outer = (horizontal ? availableWidth_ : availableHeight_) - adjustment;
            // An outer size of 0 or less becomes 1 before the edges are subtracted; the max below
            // still holds the content at 0.
            if (outer <= 0.0f) outer = 1.0f;
        }
        const float content = horizontal ? contentWidthFromBounds(outer, csym::kBorderBounds)
                                         : contentHeightFromBounds(outer, csym::kBorderBounds);
        size = std::max(content + adjustment, 0.0f);
    } else {
        MeasureContext used = measure;
        const uint32_t viewportUnit = horizontal ? kUnitVw : kUnitVh;
        // Relative lengths refer to the space inside the user margins: 50% of 400 with an
        // adjustment of -10 is 195. This axis's viewport unit keeps the full reference.
        if (adjustment != 0.0f && unitOf(value) != viewportUnit) {
            used = MeasureContext(measure.getPropertyList(),
                                  measure.getReferenceLength() + adjustment);
        }
        const float resolved = asMeasure(value, used);
        size = std::max(horizontal ? contentWidthFromBounds(resolved, bounds)
                                   : contentHeightFromBounds(resolved, bounds),
                        0.0f);
    }
    (horizontal ? width_ : height_) = size;
    return size;
}

// Strips the edges that lie inside the named bounds. With padding 10 and border 2 in total, a
// border-box width of 112 gives 100, and a padding-box width of 110 does too. Other symbols mean
// the width is already content. The result can be negative, so callers guard against that.
float Container::contentWidthFromBounds(float width, qzsdk::SymbolID bounds) const {
    const float padding = boxModel_.padding().getHorizontalSides();
    const float border = boxModel_.border().getHorizontalSides();
    if (bounds == csym::kMarginBounds)
        return width - boxModel_.margin().getHorizontalSides() - border - padding;
    if (bounds == csym::kBorderBounds || bounds == csym::kNull) return width - border - padding;
    if (bounds == csym::kPaddingBounds) return width - padding;
    return width;
}

float Container::contentHeightFromBounds(float height, qzsdk::SymbolID bounds) const {
    const float padding = boxModel_.padding().getVerticalSides();
    const float border = boxModel_.border().getVerticalSides();
    if (bounds == csym::kMarginBounds)
        return height - boxModel_.margin().getVerticalSides() - border - padding;
    if (bounds == csym::kBorderBounds || bounds == csym::kNull) return height - border - padding;
    if (bounds == csym::kPaddingBounds) return height - padding;
    return height;
}

// Limits are given for the same bounds as the size and are turned into content sizes before
// comparing. An unset minimum falls to 0 or less and an unset maximum stays infinite, so neither
// has an effect.
qzsdk::PropertyName Container::applyMinMaxSize(qzsdk::SymbolID bounds,
                                               const MeasureContext& measure, bool horizontal) {
    float& size = horizontal ? width_ : height_;
    const float min = horizontal
                          ? contentWidthFromBounds(getMinWidth(orientation_, &measure), bounds)
                          : contentHeightFromBounds(getMinHeight(orientation_, &measure), bounds);
    const float max = horizontal
                          ? contentWidthFromBounds(getMaxWidth(orientation_, &measure), bounds)
                          : contentHeightFromBounds(getMaxHeight(orientation_, &measure), bounds);
    qzsdk::PropertyName decider = 0;
    if (max < size) {
        size = max;
        decider = horizontal ? csym::kMaxWidth : csym::kMaxHeight;
    }
    // Tested after the maximum so that the minimum wins: size 200 with maximum 100 and minimum 150
    // goes to 100 and then 150, and the minimum is reported as the decider.
    if (min > size) {
        size = min;
        decider = horizontal ? csym::kMinWidth : csym::kMinHeight;
    }
    return decider;
}

namespace {

float readLimit(const Container& c, int orientation, const MeasureContext* measure,
                qzsdk::PropertyName name, bool maximum, bool horizontal) {
    const OrientedPropertyList view = c.getOrientedPropertyList(orientation);
    const PropertyValue v = view.getProperty(name);
    // A missing limit, or one that is not a number, must not restrict anything: infinity for a
    // maximum, 0 for a minimum.
    if (v.isUnset() || !v.isNumber())
        return maximum ? std::numeric_limits<float>::infinity() : 0.0f;
    if (measure) return asMeasure(v, *measure);
    // Without a measure, relative limits refer to the parent's content size, or to the container's
    // own when it has no parent.
    const Container* ref = c.getParent() ? c.getParent() : &c;
    return asMeasure(
        v, MeasureContext(c.getPropertyList(), horizontal ? ref->getWidth() : ref->getHeight()));
}

}  // namespace

float Container::getMinWidth(int orientation, const MeasureContext* measure) const {
    return readLimit(*this, orientation, measure, csym::kMinWidth, false, true);
}
float Container::getMinHeight(int orientation, const MeasureContext* measure) const {
    return readLimit(*this, orientation, measure, csym::kMinHeight, false, false);
}
float Container::getMaxWidth(int orientation, const MeasureContext* measure) const {
    return readLimit(*this, orientation, measure, csym::kMaxWidth, true, true);
}
float Container::getMaxHeight(int orientation, const MeasureContext* measure) const {
    return readLimit(*this, orientation, measure, csym::kMaxHeight, true, false);
}

// True means that limits exist and both sizes are positive, even when the ratio is already within
// them and both insets stay 0. Otherwise one inset is half the surplus, to be added on both sides.
bool Container::getAspectRatioInsets(float width, float height, float& horizontalInset,
                                     float& verticalInset) const {
    horizontalInset = 0.0f;
    verticalInset = 0.0f;
    const PropertyValue minV = orientedProperties_.getProperty(csym::kMinAspect);
    const PropertyValue maxV = orientedProperties_.getProperty(csym::kMaxAspect);
    if ((minV.isUnset() && maxV.isUnset()) || width <= 0.0f || height <= 0.0f) return false;
    const float min = minV.isNumber() ? minV.asFloat() : 0.0f;
    const float max = maxV.isNumber() ? maxV.asFloat() : std::numeric_limits<float>::max();
    const float ratio = width / height;
    // Too narrow: 100 by 200 with a minimum of 1 has ratio 0.5, so the height should be 100 and
    // the inset is 50 above and below. The small tolerance ignores rounding.
    if (min - ratio > 1e-4f && min > 0.0f) {
        verticalInset = (height - width / min) * 0.5f;
    } else if (ratio - max > 1e-4f) {
        // Too wide: 300 by 100 with a maximum of 2 allows a width of 200, leaving an inset of 50
        // on the left and right.
        horizontalInset = (width - height * max) * 0.5f;
    }
    return true;
}

bool Container::fitsAvailableSize(const PropertyValue& value, bool horizontal) {
    float& size = horizontal ? width_ : height_;
    if (size < 0.0f) return false;
    const float available = horizontal ? availableWidth_ : availableHeight_;
    const float borderBox = horizontal ? getBorderBoxWidth() : getBorderBoxHeight();
    // The tolerance keeps a rounding difference from counting as overflow.
    if (borderBox - available < 0.001f) return true;
    // A parent that clips cuts off the overflow, so the child is accepted at its full size.
    if (parent_ && setAndNonZero(parent_->orientedProperties_.getProperty(csym::kClip)))
        return true;
    // A fixed length is not negotiable. A percentage that overflows by no more than the margins
    // can still be cut down below.
    if (!isPercent(value)) return false;
    const float margins = horizontal ? boxModel_.margin().getHorizontalSides()
                                     : boxModel_.margin().getVerticalSides();
    // Covers a width of 100% beside margins: with a reference of 400 and margins of 10 + 10, 380
    // is available and size is 400, which is within 380 + 20. The border box is then cut to 380.
    if (size <= available + margins + 0.001f) {
        size = horizontal ? contentWidthFromBounds(available, csym::kBorderBounds)
                          : contentHeightFromBounds(available, csym::kBorderBounds);
        return true;
    }
    return false;
}

void Container::applyFitTight(BoxLayoutOutcome& outcome,
                              const std::shared_ptr<LayoutContext>& context) const {
    if (!context) return;
    if (!setAndNonZero(orientedProperties_.getProperty(csym::kFitTight))) return;
    if (outcome.widthFits && outcome.heightFits) return;
    // An overflowing fit-tight container is reported as fitting and marked. The real decision
    // waits for dropFromLayoutCache, when the finished outer size is known.
    outcome.widthFits = true;
    outcome.heightFits = true;
    outcome.fitTight = true;
}

bool Container::isFitTight() const {
    if (setAndNonZero(orientedProperties_.getProperty(csym::kFitTight))) return true;
    // Fitting to the width counts only while no width is set; fitting tight counts regardless.
    return setAndNonZero(orientedProperties_.getProperty(csym::kFitWidth)) && widthValue_.isUnset();
}

bool Container::isFitTightHeight() const {
    // A height left open follows the content and so counts as tight.
    return setAndNonZero(orientedProperties_.getProperty(csym::kFitTight)) ||
           heightValue_.isUnset();
}

int Container::getFloatMode() const {
    if (!propertyList_) return 0;
    const PropertyValue v = orientedProperties_.getProperty(csym::kFloat);
    return v.isNumber() ? v.asInt() : 0;
}

// Places the child either by its float mode or by its vertical and box alignment. It answers false
// for a null child or a float mode with no placement bit. dx and dy are written only when a shift
// was worked out, so callers should initialise them.
bool Container::alignChild(Container* child, float availableWidth, float availableHeight,
                           qzsdk::SymbolID axis, float* dx, float* dy) {
    if (!child) return false;
    const Rectangle box = child->getMarginRect(this, true);
    const float w = box.width;
    const float h = box.height;
    if (const int f = child->getFloatMode()) {
        // The bits give the share of free space put before the child. Mode 0x42 means 1.0 across
        // and 0.5 down: with 300 available and a child 100 wide, sx is 200.
        const float hf = (f & 0x2) ? 1.0f : (f & 0x4) ? 0.5f : 0.0f;
        const float vf = (f & 0x20) ? 1.0f : (f & 0x40) ? 0.5f : 0.0f;
        if ((f & (0x2 | 0x4 | 0x20 | 0x40)) == 0) return false;
        // The free space is not held at 0 here, so a child 340 wide centred in 300 moves by -20
        // and overhangs both sides equally. The alignment path below does hold it at 0.
        const float sx = hf * (availableWidth - w);
        const float sy = vf * (availableHeight - h);
        child->offsetPosition(sx, sy);
        if (dx) *dx = sx;
        if (dy) *dy = sy;
        return true;
    }
    const OrientedPropertyList view = child->getOrientedPropertyList(orientation_);
    const qzsdk::SymbolID valign = symbolOr(view.getProperty(csym::kVerticalAlign), csym::kTop);
    const qzsdk::SymbolID direction =
        symbolOr(orientedProperties_.getProperty(csym::kBidiDirection), csym::kLtr);
    // Without a box alignment the child goes to the side where text starts: left for
    // left-to-right, right otherwise.
    const qzsdk::SymbolID halign = symbolOr(view.getProperty(csym::kBoxAlign),
                                            direction == csym::kLtr ? csym::kLeft : csym::kRight);
    // An axis that is neither symbol is taken from this container's writing mode: horizontal text
    // gives the vertical axis. Box alignment then acts across that axis.
    if (axis != csym::kHorizontal && axis != csym::kVertical) {
        const qzsdk::SymbolID mode =
            symbolOr(orientedProperties_.getProperty(csym::kWritingMode), csym::kHorizontalTb);
        axis = mode == csym::kHorizontalTb ? csym::kVertical : csym::kHorizontal;
    }
    if (valign != csym::kTop) {
        const float factor = valign == csym::kCenter ? 0.5f : valign == csym::kBottom ? 1.0f : 0.0f;
        const float shift = factor * std::max(availableHeight - h, 0.0f);
        child->offsetPosition(0.0f, shift);
        if (dy) *dy = shift;
    }
    if (halign == csym::kLeft) return true;
    // An alignment other than centre or right gives a factor of 0, so the child stays where it is.
    const float factor = halign == csym::kCenter ? 0.5f : halign == csym::kRight ? 1.0f : 0.0f;
    if (axis == csym::kVertical) {
        const float shift = factor * std::max(availableWidth - w, 0.0f);
        child->offsetPosition(shift, 0.0f);
        if (dx) *dx = shift;
    } else {
        const float shift = factor * std::max(availableHeight - h, 0.0f);
        child->offsetPosition(0.0f, shift);
        if (dy) *dy = shift;
    }
    return true;
}

// Page breaks.

void Container::applyBoxSplit(const std::shared_ptr<LayoutContext>& context,
                              const ContentFlowIterator* flow) {
    if (!context) return;
    // Logical side 0 is the block start and 2 the block end. Adding the writing turns modulo 4
    // gives the physical side in the order top, right, bottom, left, so with one turn the start is
    // side 1.
    if (ContainerUtils::hasMoreFlowContent(this, flow, context.get()))
        setSideSplit((0 + writingTurns_) & 3);
    const bool spanning = orientedProperties_.getProperty(csym::kDrawSpanningBorders).asBool();
    if (isBlockStartSideSplit()) {
        // A box continued from an earlier page starts flush, whether or not its borders span the
        // break.
        boxModel_.margin().setLogicalSide(0, writingTurns_, 0.0f);
        if (!spanning || context->spanningBordersSwitch()) {
            static constexpr qzsdk::PropertyName kWeights[4] = {
                qzsdk::qzSymbol("border_weight_top"), qzsdk::qzSymbol("border_weight_right"),
                qzsdk::qzSymbol("border_weight_bottom"), qzsdk::qzSymbol("border_weight_left")};
            // The array follows the physical side order, so the same index formula finds the
            // weight. The property goes together with the resolved edge so that the two agree.
            orientedProperties_.unsetProperty(kWeights[(0 + writingTurns_) & 3]);
            boxModel_.border().setLogicalSide(0, writingTurns_, 0.0f);
            boxModel_.padding().setLogicalSide(
                0, writingTurns_, ContainerUtils::getFillSplitPadding(this, context.get()));
        }
    }
    // Turning the property off here makes performLayout, restoreBlockEnd and finishLayout treat
    // the borders as not spanning, in line with the switch.
    if (ContainerUtils::isPaginatedContent(this, context.get()) &&
        context->spanningBordersSwitch()) {
        orientedProperties_.setProperty(csym::kDrawSpanningBorders, PropertyValue::False, true);
    }
}

// Undoes performLayout's removal of the trailing edges once the content is known to end here. The
// border returns in full, while margin and padding have to share the room that is left.
void Container::restoreBlockEnd(LayoutResult&, const BoxLayoutOutcome& outcome) {
    const bool spanning = orientedProperties_.getProperty(csym::kDrawSpanningBorders).asBool();
    float& availableBlock = isVertical(writingTurns_) ? availableWidth_ : availableHeight_;
    const float laidOut = isVertical(writingTurns_) ? width_ : height_;
    BoxEdges& border = boxModel_.border();
    if (!spanning) {
        border.setLogicalAfter(writingTurns_, outcome.removedBorderAfter);
        availableBlock += outcome.removedBorderAfter;
    }
    // The room left after the content, both borders and the block-start padding. The trailing
    // border must already be back in place, since it is read here.
    const float room = availableBlock - laidOut - border.getLogicalAfter(writingTurns_) -
                       border.getLogicalSide(0, writingTurns_) -
                       boxModel_.padding().getLogicalSide(0, writingTurns_);
    float margin = outcome.removedMarginAfter;
    float padding = outcome.removedPaddingAfter;
    const float wanted = margin + padding;
    // Margin and padding shrink in proportion: 20 and 10 in a room of 15 are scaled by 0.5 to 10
    // and 5. A negative room scales them to 0, and the test that wanted is positive prevents a
    // division by zero.
    if (wanted > room && wanted > 0.0f) {
        const float scale = std::max(room, 0.0f) / wanted;
        margin *= scale;
        padding *= scale;
    }
    // The available size is the room for the border box, so a restored margin has to come off it
    // again.
    availableBlock -= margin;
    boxModel_.margin().setLogicalAfter(writingTurns_, margin);
    // Spanning borders kept their padding in performLayout, so there is none to put back.
    if (!spanning) boxModel_.padding().setLogicalAfter(writingTurns_, padding);
}

// Closes the layout after the content has been placed: settles the edges at page breaks first,
// then the orientation, the bounding box and the fit-tight check, which all work on the settled
// box.
void Container::finishLayout(LayoutResult& result, const std::shared_ptr<LayoutContext>& context,
                             const BoxLayoutOutcome* outcome) {
    layoutState_ = kLayoutFinished;
    const bool splittable = ContainerUtils::isPaginatedContent(this, context.get());
    // The trailing edges return only when the content really ended here: something was laid out,
    // nothing is left over and no retry is pending. Content left over marks the block end as split
    // instead.
    if (splittable && !result.isEmpty() && !result.hasFlag(LayoutResult::kRetry) &&
        !result.isIncomplete() && outcome && !ContainerUtils::hasDefiniteHeight(this)) {
        restoreBlockEnd(result, *outcome);
    } else if (splittable && result.isIncomplete()) {
        setSideSplit((2 + writingTurns_) & 3);
    }
    const bool filled =
        hasOpaqueFill() && !orientedProperties_.getProperty(csym::kDrawSpanningBorders).asBool();
    const bool after = result.hasFlag(LayoutResult::kPaddingSplitAfter);
    const bool before = result.hasFlag(LayoutResult::kPaddingSplitBefore);
    // Under an opaque fill without spanning borders, padding that result reports as split is
    // dropped on that side.
    if ((after || before) && filled) {
        if (after) boxModel_.padding().setLogicalAfter(writingTurns_, 0.0f);
        if (before) boxModel_.padding().setLogicalSide(0, writingTurns_, 0.0f);
    }
    // Padding that remains at a split side raises the matching flag on result.
    if (filled) {
        if (isSideSplit((2 + writingTurns_) & 3) && getPaddingBottom() > 0.0f) {
            result.setFlag(LayoutResult::kPaddingSplitAfter, true);
        }
        if (isBlockStartSideSplit() && getPaddingTop() > 0.0f)
            result.setFlag(LayoutResult::kPaddingSplitBefore, true);
    }
    // bakeOrientation turns the box by its outer size, so margins and borders must have their
    // final values by now.
    bakeOrientation();
    updateBoundingBox();
    dropFromLayoutCache(result, context, outcome);
}

// Makes the decision that applyFitTight put off. A marked container whose finished outer size
// exceeds what it was given is emptied and laid out again, unless the context can grow in that
// direction.
void Container::dropFromLayoutCache(LayoutResult& result,
                                    const std::shared_ptr<LayoutContext>& context,
                                    const BoxLayoutOutcome* outcome) {
    if (!context || !outcome || !outcome->fitTight) return;
    if (!setAndNonZero(orientedProperties_.getProperty(csym::kFitTight))) return;
    // Outer width 210 against a given 200 is over only when the context cannot grow its width.
    // Both figures are in the container's own axes.
    const bool widthOver = getOuterWidth() - outcome->width > 1e-4f && !context->canGrowWidth();
    const bool heightOver = getOuterHeight() - outcome->height > 1e-4f && !context->canGrowHeight();
    if (!widthOver && !heightOver) return;
    result.clear();
    // Set after clear so that the flag is not at risk of being wiped with the rest. It also tells
    // finishLayout not to restore the trailing edges.
    result.setFlag(LayoutResult::kRetry, true);
    context->removeElement(elementId_);
    context->requestRelayout();
}

// Measuring, backgrounds and knockouts.

IntrinsicWidths Container::computeIntrinsicWidths(Container*, const MeasureContext& measure,
                                                  int mode) {
    IntrinsicWidths result;
    const float own = widthValue_.isUnset() ? 0.0f : asMeasure(widthValue_, measure);
    // Starts from the larger of the minimum width and the container's own width, which counts as 0
    // when unset.
    result.setWidth(4, std::max(getMinWidth(orientation_, &measure), own));
    result.setEmptyStructure(isStructureEmpty(this));
    if (!children_.empty()) {
        // Children resolve relative widths against this container's content width, not against the
        // measure passed in.
        const MeasureContext childMeasure(propertyList_, getContentRect().width);
        for (Container* child : children_) {
            if (child) result.merge(child->computeIntrinsicWidths(this, childMeasure, mode));
        }
    } else {
        result.setWidth(0, result.getWidth(4));
        // A stretchable leaf drops its own width again and keeps just the minimum, since it can
        // take whatever width it is given.
        if (ContainerUtils::isStretchable(this, 0)) {
            result.setWidth(4, getMinWidth(orientation_, &measure));
            result.setWidth(1, 0.0f);
        } else {
            const int type = getContentType();
            // Leaves of content type 0 or 1 use the width found above. Others use their outer
            // width, capped at the reference length: 500 against a reference of 400 gives 400.
            result.setWidth(1, (type == 0 || type == 1)
                                   ? result.getWidth(4)
                                   : std::min(getOuterWidth(), measure.getReferenceLength()));
        }
    }
    // Added after the children are merged, so their widths gain this container's edges once per
    // level.
    result.setWidth(2, result.getWidth(2) + getHorizontalInsetAt(mode));
    return result;
}

void Container::prepareBackground() {
    const float w = getBorderBoxWidth();
    const float h = getBorderBoxHeight();
    // Written as a negated test so that a size that is not a number leaves here too.
    if (!(w > 0.0f && h > 0.0f)) return;
    const qzsdk::SymbolID origin =
        symbolOr(orientedProperties_.getProperty(csym::kBackgroundOrigin), csym::kPaddingBounds);
    std::pair<float, float> size{w, h};
    if (origin == csym::kContentBounds) {
        size = {width_, height_};
    } else if (origin != csym::kBorderBounds) {
        // Any origin besides content and border means the padding box: a border box of 112 by 52
        // with 1-wide borders gives 110 by 50.
        size = {w - boxModel_.border().getHorizontalSides(),
                h - boxModel_.border().getVerticalSides()};
    }
    auto fill = std::make_unique<BackgroundImageFill>();
    // The new fill replaces the old one only if it resolves; otherwise the earlier fill and the
    // paint flag stay as they were.
    if (fill->resolve(size, propertyList_.get(), orientation_, false, origin)) {
        backgroundFill_ = std::move(fill);
        setStateFlag(kPaints, true);
    }
}

// Null removes the fill, after which the two getters below answer an empty rectangle and a zero
// origin.
void Container::setBackgroundFill(std::unique_ptr<BackgroundImageFill> fill) {
    backgroundFill_ = std::move(fill);
}

Rectangle Container::getBackgroundRect() const {
    return backgroundFill_ ? backgroundFill_->getRect() : Rectangle{};
}

std::pair<float, float> Container::getBackgroundOrigin() const {
    return backgroundFill_ ? backgroundFill_->getOrigin() : std::pair<float, float>{0.0f, 0.0f};
}

// Adds the container's margin box as one band, in the parent's frame and without pan and zoom,
// unless it has a knockout region property. The answer says whether the container is a knockout,
// not whether a band was added.
bool Container::addKnockoutRegion(ShapeEdgeList& edges) {
    if (!orientedProperties_.hasProperty(csym::kKnockoutRegion, true)) {
        Rectangle r =
            ContainerUtils::transformRect(getMarginRect(), getTransformToParent(false, true));
        r = Rectangle::fromCorners(r.left(), r.top(), r.right(), r.bottom());
        ShapeEdge edge;
        edge.y = r.y;
        // A band of zero height would cover no line, so it is given a height of 1.
        edge.height = r.height == 0.0f ? 1.0f : r.height;
        edge.leftTop = edge.leftBottom = r.x;
        edge.rightTop = edge.rightBottom = r.x + r.width;
        edges.insertSorted(edge);
    }
    return isKnockout();
}

bool Container::hasPlainBorders() const {
    if (!boxModel_.hasContinuousBorders()) return false;
    static constexpr qzsdk::PropertyName kRadii[4] = {
        qzsdk::qzSymbol("border_radius_top_left"), qzsdk::qzSymbol("border_radius_top_right"),
        qzsdk::qzSymbol("border_radius_bottom_left"),
        qzsdk::qzSymbol("border_radius_bottom_right")};
    for (qzsdk::PropertyName name : kRadii) {
        const PropertyValue v = orientedProperties_.getProperty(name);
        // An unset radius, or one that is not a number, counts as a square corner.
        if (v.isNumber() && v.asFloat() != 0.0f) return false;
    }
    return true;
}

std::pair<float, float> Container::getNonContentExtent() const {
    // Works on a fresh box model, so the live edges, which may be resolved or altered at a page
    // break, are left alone.
    BoxModel fresh;
    fresh.readFromProperties(OrientedPropertyList(propertyList_, orientation_), writingTurns_);
    // With a reference length of 0, percentages add nothing and fixed lengths remain: margins of
    // 10 + 10 with padding of 5% give 20.
    const MeasureContext zero(propertyList_, 0.0f);
    fresh.margin().resolveUniformScaled(zero, zero, 1.0f);
    fresh.padding().resolveUniformScaled(zero, zero, 1.0f);
    fresh.border().resolveUniformScaled(zero, zero, 1.0f);
    BoxEdges user = fresh.getUserMargins();
    user.resolveUniformScaled(zero, zero, 1.0f);
    const float w = fresh.padding().getHorizontalSides() + fresh.margin().getHorizontalSides() +
                    user.getHorizontalSides() + fresh.border().getHorizontalSides();
    const float h = fresh.padding().getVerticalSides() + fresh.margin().getVerticalSides() +
                    user.getVerticalSides() + fresh.border().getVerticalSides();
    return {w, h};
}

// A side counts as anchored only while the opposite one is free. With both set the box is
// stretched between them, and computeSizeFromProperty handles that.
std::pair<bool, bool> Container::isRightOrBottomAnchored() const {
    return {positionOffsets_.isSet(BoxEdges::kRight) && !positionOffsets_.isSet(BoxEdges::kLeft),
            positionOffsets_.isSet(BoxEdges::kBottom) && !positionOffsets_.isSet(BoxEdges::kTop)};
}

// Turns an end offset into a start offset, so the parent's size and this container's outer size
// must be final. In a parent 500 wide, right 20 and outer width 132 give left 348.
void Container::anchorToParentEnd(bool horizontal, bool vertical) {
    if (!parent_) return;
    if (horizontal) {
        positionOffsets_.setSide(
            BoxEdges::kLeft, parent_->getWidth() - positionOffsets_.getRight() - getOuterWidth(),
            BoxEdges::kSet);
    }
    if (vertical) {
        positionOffsets_.setSide(
            BoxEdges::kTop, parent_->getHeight() - positionOffsets_.getBottom() - getOuterHeight(),
            BoxEdges::kSet);
    }
}

// No context, or a context without layout state, means that nothing is pending.
bool Container::hasPendingLoad(const std::shared_ptr<LayoutContext>& context) {
    return context && context->hasLayoutState() && context->isPending();
}

}  // namespace qz

namespace qz {

AvailableSize Container::getContentRectSize() const {
    return getContentRectSize(this, 0.0f, 0.0f);
}

// width and height serve as fallback for a null container; otherwise its content size replaces
// both and its inherited factor becomes the spacing scale. The overload above passes this, so its
// zeros never reach the result.
AvailableSize Container::getContentRectSize(const Container* container, float width,
                                            float height) {
    AvailableSize size;
    size.width = width;
    size.height = height;
    if (!container) return size;
    const Rectangle content = container->getContentRect();
    size.width = content.width;
    size.height = content.height;
    size.spacingScale = container->getInheritedFactor();
    return size;
}

}  // namespace qz
