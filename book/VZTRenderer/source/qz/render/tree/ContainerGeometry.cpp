// Container geometry: box sizes and rectangles, transforms to the parent, to ancestors and to
// the page, cached frame rectangle, bounding box and subtree bounds, and the viewport test.
#include <cmath>

#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"

namespace qz {

namespace {

using M = GenericMatrix33<double>;

// a * b: applies b first, then a.
M product(const M& a, const M& b) {
    M r;
    M::multiply(r, a, b);
    return r;
}

// The third coordinate of 1.0 lets the translation in m20 and m21 take part. The sum is done in
// double and narrowed to float only here.
Point apply(const M& m, const Point& p) {
    const auto v = m.transformPoint(p.x, p.y, 1.0);
    return {static_cast<float>(v.x), static_cast<float>(v.y)};
}

// Maps two opposite corners, which gives the exact box while the edges stay parallel to the axes.
// The min and max put the corners back in order after a mirroring or a quarter turn.
Rectangle applyToCorners(const M& m, const Rectangle& r) {
    const Point a = apply(m, {r.x, r.y});
    const Point b = apply(m, {r.x + r.width, r.y + r.height});
    return Rectangle::fromCorners(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                  std::max(a.y, b.y));
}

}  // namespace

// width_ is the content width alone. With width_ 100, padding 5 + 5 and border 1 + 1 this gives
// 112, and margins of 10 + 10 make getOuterWidth 132.
float Container::getBorderBoxWidth() const {
    return width_ + boxModel_.padding().getHorizontalSides() +
           boxModel_.border().getHorizontalSides();
}

float Container::getBorderBoxHeight() const {
    return height_ + boxModel_.padding().getVerticalSides() + boxModel_.border().getVerticalSides();
}

float Container::getOuterWidth() const {
    return getBorderBoxWidth() + boxModel_.margin().getHorizontalSides();
}

float Container::getOuterHeight() const {
    return getBorderBoxHeight() + boxModel_.margin().getVerticalSides();
}

// Distance from the margin box's left edge to the content, which getTransformToParent uses to
// place the content.
float Container::getContentOffsetX() const {
    return boxModel_.margin().getLeft() + boxModel_.border().getLeft() +
           boxModel_.padding().getLeft();
}

float Container::getContentOffsetY() const {
    return boxModel_.margin().getTop() + boxModel_.border().getTop() + boxModel_.padding().getTop();
}

// Measured from the margin box's left edge, so the left margin is counted and the right one is
// not.
float Container::getBorderBoxRight() const {
    return boxModel_.margin().getLeft() + getBorderBoxWidth();
}

float Container::getBorderBoxBottom() const {
    return boxModel_.margin().getTop() + getBorderBoxHeight();
}

// Mode 0 takes the resolved edges as outer width less content width. Other modes have
// getHorizontalExtras work the sum out from the properties, reading values and lengths through the
// two callbacks.
float Container::getHorizontalInsetAt(int mode) const {
    if (mode == 0) return getOuterWidth() - width_;
    const OrientedPropertyList& view = orientedProperties_;
    return ContainerUtils::getHorizontalExtras(
        [&view](qzsdk::PropertyName name) { return view.getProperty(name); },
        [this](qzsdk::PropertyName name, uint32_t) { return getBoxLengthByProperty(name); },
        width_);
}

// Without convert the rectangle is in the container's own frame, whose origin is the margin box
// corner. The border and content rectangles below share that frame.
Rectangle Container::getMarginRect(const Container* target, bool convert) const {
    const Rectangle r{0.0f, 0.0f, getOuterWidth(), getOuterHeight()};
    return convert ? ContainerUtils::convertRect(r, this, target, true, true) : r;
}

Rectangle Container::getBorderRect(const Container* target, bool convert) const {
    const Rectangle r{boxModel_.margin().getLeft(), boxModel_.margin().getTop(),
                      getBorderBoxWidth(), getBorderBoxHeight()};
    return convert ? ContainerUtils::convertRect(r, this, target, true, true) : r;
}

Rectangle Container::getContentRect(const Container* target, bool convert) const {
    const Rectangle r{getContentOffsetX(), getContentOffsetY(), width_, height_};
    return convert ? ContainerUtils::convertRect(r, this, target, true, true) : r;
}

Rectangle Container::getFillRect(qzsdk::SymbolID bounds) const {
    // kNull means the style decides; a missing or non-symbol fill bounds value falls back to the
    // border box. A symbol that matches none of the tests below gives an empty rectangle.
    if (bounds == csym::kNull) {
        const qzsdk::PropertyValue v = orientedProperties_.getProperty(csym::kFillBounds);
        bounds = v.isSymbol() ? v.asUnsignedInt() : csym::kBorderBounds;
    }
    if (bounds == csym::kBorderBounds) return getBorderRect();
    if (bounds == csym::kContentBounds) return getContentRect();
    if (bounds == csym::kMarginBounds) return getMarginRect();
    if (bounds == csym::kPaddingBounds) {
        // Shrinks the border rectangle by the border widths: 112 by 52 at (10, 10) with 1-wide
        // borders becomes 110 by 50 at (11, 11).
        Rectangle r = getBorderRect();
        const float l = getBorderLeft(), rt = getBorderRight(), t = getBorderTop(),
                    b = getBorderBottom();
        r.x += l;
        r.y += t;
        r.width -= l + rt;
        r.height -= t + b;
        return r;
    }
    return {};
}

Rectangle Container::getLocalBoundsRect(qzsdk::SymbolID bounds) const {
    // kNull is replaced before the call, so the style's fill bounds property is not consulted
    // here.
    return getFillRect(bounds == csym::kNull ? csym::kBorderBounds : bounds);
}

Rectangle Container::getBoundsRect(qzsdk::SymbolID bounds, bool flag) const {
    Rectangle r;
    if (bounds == csym::kContentBounds) {
        r = getContentRect();
    } else if (bounds == csym::kPaddingBounds) {
        r = getFillRect(csym::kPaddingBounds);
    } else if (bounds == csym::kMarginBounds) {
        r = getMarginRect();
    } else {
        // Any other symbol, kNull included, means the border box.
        r = getBorderRect();
    }
    return ContainerUtils::convertRect(r, this, nullptr, true, flag);
}

GenericMatrix33<double> Container::getLocalTransform(bool withPanZoom) const {
    M m = M::translation(relativeShift_.first, relativeShift_.second);
    const TransformRecord& t = *transform_;
    if (hasOwnTransform() && !t.isIdentityLinear()) {
        // product applies its right-hand side first: the origin moves to zero, the linear part
        // acts, the origin moves back and then the shift is added. With origin (50, 20) and a
        // scale of 2, the point (50, 20) stays put apart from the shift.
        M linear = M::fromLinear(t.a, t.b, t.c, t.d);
        m = product(product(product(m, M::translation(t.originX, t.originY)), linear),
                    M::translation(-t.originX, -t.originY));
    }
    if (withPanZoom && panZoomHandler_) {
        M h = panZoomHandler_->getTransform();
        // With no real linear part the shift is added to the pan-zoom translation as it is, so a
        // shift of 10 under a zoom of 2 stays 10. The product below would scale it to 20.
        if (m.isNearIdentityLinear()) {
            h.setTranslation(h.m20 + m.m20, h.m21 + m.m21);
            h.classify();
            return h;
        }
        m = product(h, m);
    }
    return m;
}

GenericMatrix33<double> Container::getTransformToParent(bool withPanZoom, bool) const {
    M m = getLocalTransform(withPanZoom);
    const auto [dx, dy] = getRelativeOffset();
    if (dx != 0.0f) m.setTranslateX(dx + m.m20);
    if (dy != 0.0f) m.setTranslateY(dy + m.m21);
    m.classify();
    // The content offset is applied first, so the matrix takes points measured from the content
    // corner, while the transform origin is measured from the margin box corner.
    return product(m, M::translation(getContentOffsetX(), getContentOffsetY()));
}

// Stops before ancestor, so that container's own transform is left out; a null ancestor runs up to
// the root. For c in parent p, reversed gives p * c, which applies c first, and otherwise the
// result is c * p.
GenericMatrix33<double> Container::computeTransformChain(const Container* c, bool reversed,
                                                         const Container* ancestor,
                                                         bool withPanZoom) {
    M r;
    for (; c != nullptr && c != ancestor; c = c->parent_) {
        const M t = c->getTransformToParent(withPanZoom, true);
        r = reversed ? product(t, r) : product(r, t);
    }
    return r;
}

GenericMatrix33<double> Container::getTransformToAncestor(const Container* c, const Container* a,
                                                          bool withPanZoom) {
    return computeTransformChain(c, false, a, withPanZoom);
}

GenericMatrix33<double> Container::getTransformChainReversed(const Container* c, const Container* a,
                                                             bool withPanZoom) {
    return computeTransformChain(c, true, a, withPanZoom);
}

// The test for a comes after its transform is applied, so a is included here, unlike in
// computeTransformChain. If a is not on the parent chain the walk ends at the root.
Point Container::transformPointToAncestor(const Container* c, const Container* a, Point p) {
    for (; c != nullptr; c = c->parent_) {
        p = apply(c->getTransformToParent(true, true), p);
        if (c == a) break;
    }
    return p;
}

Rectangle Container::transformRectToAncestor(const Container* c, const Container* a, Rectangle r) {
    for (; c != nullptr; c = c->parent_) {
        // The result is made into an upright box again at each level before the next transform.
        r = applyToCorners(c->getTransformToParent(true, true), r);
        if (c == a) break;
    }
    return r;
}

// Recurses up to a first and then applies the inverses from the outside in, a's included, which
// undoes transformPointToAncestor.
Point Container::transformPointFromAncestor(const Container* c, const Container* a, Point p) {
    if (c == nullptr) return p;
    if (c->parent_ != nullptr && c != a) p = transformPointFromAncestor(c->parent_, a, p);
    return apply(c->getTransformToParent(true, true).inverted(), p);
}

Rectangle Container::transformRectFromAncestor(const Container* c, const Container* a,
                                               Rectangle r) {
    if (c == nullptr) return r;
    if (c->parent_ != nullptr && c != a) r = transformRectFromAncestor(c->parent_, a, r);
    return applyToCorners(c->getTransformToParent(true, true).inverted(), r);
}

// The translation part of the matrix is where the container's point (0, 0) lands.
Point Container::getPageOrigin(const Container* c) {
    const M m = ContainerUtils::getConversionMatrix(c, nullptr, true, true);
    return {static_cast<float>(m.m20), static_cast<float>(m.m21)};
}

Rectangle Container::getBoundingBox(const Container* target) const {
    if (target == nullptr) return boundingBox_;
    return ContainerUtils::convertRect(boundingBox_, this, target, true, true);
}

// Reads the children's stored boxes without recomputing them, so children have to be updated
// before their parent.
void Container::updateBoundingBox() {
    boundingBox_ = ContainerUtils::getFrameRect(this, false);
    for (const Container* child : getChildren()) {
        if (!child) continue;
        boundingBox_.unite(
            ContainerUtils::convertRect(child->getBoundingBox(nullptr), child, this, true, true));
    }
}

void Container::updatePositionRect(const Rectangle& placement, float width, float height) {
    if (placement.width != 0.0f) {
        positionRect_ = Rectangle::transform(
            placement, ContainerUtils::getWritingMatrix(getRelativeTurns(), width, height));
    } else {
        positionRect_ = getMarginRect();
    }
    // A frame with a width overrides whichever rectangle was chosen above.
    const Rectangle frame = ContainerUtils::getFrameRect(this, false);
    if (frame.width != 0.0f) positionRect_ = frame;
}

// Folds the quarter turn into the container's own transform: the turn is applied first, then the
// existing linear part, and the leftover translation goes into the relative shift. A second call
// would add the turn again.
void Container::bakeOrientation() {
    const TransformRecord& t = *transform_;
    const M linear = M::fromLinear(t.a, t.b, t.c, t.d);
    const M q =
        ContainerUtils::getWritingMatrix(getRelativeTurns(), getOuterWidth(), getOuterHeight());
    const M x = product(linear, q);
    setLinearTransform(static_cast<float>(x.m00), static_cast<float>(x.m10),
                       static_cast<float>(x.m01), static_cast<float>(x.m11));
    addRelativeShift(static_cast<float>(x.m20), static_cast<float>(x.m21));
}

Rectangle Container::getSubtreeBounds() const {
    // The stored bounds are returned unchecked, so whatever moves a container in this subtree must
    // clear subtreeBoundsValid_ on it and on its ancestors.
    if (subtreeBoundsValid_) return subtreeBounds_;
    Rectangle bounds = getBoundsRect(csym::kMarginBounds, true);
    for (const Container* child : getChildren()) {
        if (child) bounds.unite(child->getSubtreeBounds());
    }
    subtreeBounds_ = bounds;
    subtreeBoundsValid_ = 1;
    return bounds;
}

// The rectangle is mapped through the root's own transform too. Without a viewport, or with a
// missing width or height, the answer is false.
bool Container::intersectsViewport(const Rectangle& rect) const {
    const Rectangle mapped = transformRectToAncestor(this, getRootContainer(), rect);
    const std::shared_ptr<ViewportContext> viewport = getViewportContext();
    if (!viewport || !viewport->width || !viewport->height) return false;
    return Rectangle{0.0f, 0.0f, *viewport->width, *viewport->height}.intersects(mapped);
}

}  // namespace qz
