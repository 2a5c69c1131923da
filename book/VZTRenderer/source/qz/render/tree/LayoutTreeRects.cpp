// Rectangles of a position set or of a picture region on a laid-out page, and the two range
// operations built on them.
#include "qz/render/tree/LayoutTreeRects.h"

#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/render/resources/DecorationItems.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

using qz::GenericMatrix33;
using qz::Rectangle;

namespace {

// Appends to a list of plain rectangles.
class TreeRectVectorSink : public RectSink {
  public:
    // Keeps a reference, so the list must outlive the sink and the visitor that owns the sink.
    explicit TreeRectVectorSink(std::vector<Rectangle>& list) : list_(list) {}
    void add(const Rectangle& rect, float tolerance) override {
        // Only the last entry is compared, so merging depends on rectangles arriving in reading
        // order. Entries already in the list count too: the first rectangle added may grow the
        // last of them.
        if (!list_.empty()) {
            Rectangle& last = list_.back();
            // A zero width on either side leads to a merge whatever the line or tolerance, so such
            // a rectangle does not stay as a separate entry once it has a neighbour.
            if (last.width == 0.0f || rect.width == 0.0f || sameLine(last, rect, tolerance)) {
                last.unite(rect);
                return;
            }
        }
        list_.push_back(rect);
    }

  private:
    std::vector<Rectangle>& list_;
};

// Appends to a list of rectangles with state; a merged rectangle keeps its state.
class TreeRectInfoVectorSink : public RectSink {
  public:
    explicit TreeRectInfoVectorSink(std::vector<qz::RectInfo>& list) : list_(list) {}
    void add(const Rectangle& rect, float tolerance) override {
        if (!list_.empty()) {
            // The reference reaches into the stored RectInfo, so unite changes its rectangle in
            // place and leaves the rest of the entry alone.
            Rectangle& last = list_.back().rect;
            if (last.width == 0.0f || rect.width == 0.0f || sameLine(last, rect, tolerance)) {
                last.unite(rect);
                return;
            }
        }
        // A new entry is built from the rectangle alone, so its other state starts at whatever the
        // RectInfo constructor gives it.
        list_.emplace_back(rect);
    }

  private:
    std::vector<qz::RectInfo>& list_;
};

// Tells picture regions, whose offsets are points, from text positions. collectRange picks its
// visitor by this test.
bool isCoordinateOffset(const qzsdk::Position& p) {
    return p.getElementOffset().kind() == qzsdk::ElementOffset::Point;
}

// An offset of another kind counts as 0, the start of its element, so callers get a usable number
// without checking the kind.
uint32_t scalarOffsetOf(const qzsdk::Position& p) {
    return p.getElementOffset().kind() == qzsdk::ElementOffset::Scalar
               ? p.getElementOffset().value()
               : 0u;
}

template <typename List>
int collectSetRects(const IContent* root, const std::shared_ptr<qz::LayoutSettings>& settings,
                    const qzsdk::__PositionSet& set, std::unique_ptr<RectSink> sink,
                    const GenericMatrix33<double>& transform) {
    // An empty set is answered with 1005 before a visitor is built, so the tree is not walked and
    // the list stays as it was.
    if (set.size() == 0) return 1005;
    AppendRectsVisitor visitor(settings, set, std::move(sink), transform);
    if (root != nullptr) visitor.walk(*root);
    return visitor.getResult();
}

template <typename List, typename Sink>
int collectRange(const IContent* root, const std::shared_ptr<qz::LayoutSettings>& settings,
                 const qzsdk::Position& first, const qzsdk::Position& second,
                 const qzsdk::__PositionSet& set, List& rects,
                 const GenericMatrix33<double>& transform, int* firstIndex, int* lastIndex) {
    // The indexes are reset before any return path, so a caller does not read old values after a
    // failure.
    if (firstIndex != nullptr) *firstIndex = 0;
    if (lastIndex != nullptr) *lastIndex = 0;
    int result = 1005;
    if (isCoordinateOffset(first) && isCoordinateOffset(second)) {
        // A picture region lies within one element. If the two ends name different elements,
        // nothing is walked and the result stays 1005.
        if (first.getElementID() == second.getElementID()) {
            AppendRectGHLVisitor visitor(settings, std::make_unique<Sink>(rects), transform, first,
                                         second);
            if (root != nullptr) visitor.walk(*root);
            result = visitor.getResult();
        }
    } else {
        // This branch also takes a range with a point offset at one end only. The set alone
        // decides what is collected; first and second are not used further.
        result = collectSetRects<List>(root, settings, set, std::make_unique<Sink>(rects),
                                       transform);
        // The last index is taken from the size of the whole list: three rectangles give 2. The
        // picture branch leaves both indexes at 0.
        if (lastIndex != nullptr && !rects.empty())
            *lastIndex = static_cast<int>(rects.size()) - 1;
    }
    // An empty list means nothing on the page covers the range.
    return rects.empty() ? 1005 : result;
}

}  // namespace

// The comparisons are strict, so a tolerance of 0 makes even two equal rectangles fail. Tops and
// heights must both agree within t before the horizontal position is looked at.
bool RectSink::sameLine(const Rectangle& last, const Rectangle& next, float t) {
    if (!(std::fabs(last.top() - next.top()) < t)) return false;
    if (!(std::fabs(last.height - next.height) < t)) return false;
    if (last.intersects(next)) return true;
    // The differences are signed, so for rectangles side by side the width of the gap does not
    // matter. If last ends at 50 and next starts at 60, then 50 - 60 = -10 is below t and they
    // join, which closes the gap left by a skipped space.
    return next.right() - last.left() < t || last.right() - next.left() < t;
}

bool isNodeSelectable(const IContent& node) {
    const qzsdk::PropertyValue v = node.getProperty(qzsdk::qzSymbol("selection"));
    // Only a symbol other than "enabled" blocks selection. A value of another kind leaves the node
    // selectable.
    return !(v.getKind() == qzsdk::PropertyValue::kSymbol &&
             v.getPayload() != qzsdk::qzSymbol("enabled"));
}

SelectionChildHarvester::SelectionChildHarvester(const IContent& node)
    : BaseChildHarvester([](const IContent& n) { return isNodeSelectable(n); }) {
    // The harvest runs inside the constructor because both walks read children as soon as the
    // object exists.
    run(node);
}

AppendRectsVisitor::AppendRectsVisitor(std::shared_ptr<qz::LayoutSettings> settings,
                                       const qzsdk::__PositionSet& set,
                                       std::unique_ptr<RectSink> sink,
                                       const GenericMatrix33<double>& transform)
    : settings_(std::move(settings)), set_(set), sink_(std::move(sink)), transform_(transform) {}

// Depth-first walk in which transform_ holds the matrix from the current node's parent to the
// output. The node is visited before its own transform is applied here, so a handler that emits
// rectangles must multiply it in first, as visit and wholeNode do.
void AppendRectsVisitor::walk(const IContent& node) {
    const GenericMatrix33<double> saved = transform_;
    node.accept(*this);
    transform_ *= node.getTransform();
    const SelectionChildHarvester harvester(node);
    for (const IContent* child : harvester.children) walk(*child);
    // Restoring the copy undoes the changes made by the handler as well as by this method, so the
    // next sibling starts from the parent's matrix again.
    transform_ = saved;
}

void AppendRectsVisitor::visit(const IRun& run) {
    const qzsdk::Position start = run.getStartPosition();
    const uint32_t runFirst = scalarOffsetOf(start);
    const uint32_t runLast = scalarOffsetOf(run.getEndPosition());
    const Rectangle bounds = run.getBounds();
    std::pair<int, int> span{0, 0};
    // Cuts the run's character range down to the part the set covers. A nonzero result leaves the
    // run without rectangles, and transform_ is still untouched at that point.
    if (set_.intersection(start.getElementID(), static_cast<int>(runFirst),
                          static_cast<int>(runLast), span) != 0) {
        return;
    }
    const auto lo = static_cast<uint32_t>(span.first);
    const auto hi = static_cast<uint32_t>(span.second);
    transform_ *= run.getTransform();
    const std::shared_ptr<qz::fontaccess::FontInstance> font = run.getFontInstance();
    const uint32_t space = font ? font->getSpaceGlyph() : 0u;
    // Half a space's advance is the merge tolerance, so it grows with the font: an advance of 6
    // gives 3. Without a font it is 0, and clusters of nonzero width then stay separate.
    const float tolerance = font ? 0.5f * font->getSpaceAdvance() : 0.0f;

    float top = bounds.top();
    float bottom = bounds.bottom();
    // With the feature on, the box height comes from the font's metrics and not from the run's
    // bounds. For height 20, baseline shift 5, ascent 12, cap height 8 and descent -4, the
    // baseline is 15, half is 10, and the box runs from 5 to 19.
    if (font && settings_ && settings_->isFeatureEnabled()) {
        // A negative cap height is taken as 0, so it cannot pull the mean of the two below half
        // the ascent.
        const float half = (font->getAscent() + std::max(font->getCapHeight(), 0.0f)) * 0.5f;
        const float baseline = bounds.height - font->getBaselineShift();
        top = baseline - half;
        bottom = baseline - font->getDescent();
    }
    const auto clusters = run.getClusters();
    const uint32_t n = clusters ? clusters->size() : 0u;
    for (uint32_t i = 0; i < n; ++i) {
        const std::unique_ptr<const ICluster> c = clusters->at(i);
        // The covered span includes both ends. For 5 to 8, a cluster of characters 3 to 4 is
        // skipped and one of 8 to 9 is taken at its full width, since a cluster is not split.
        if (c->getLastCharIndex() < lo) continue;
        // Ending the loop here relies on clusters coming in rising character order.
        if (c->getFirstCharIndex() > hi) break;
        const GlyphRecord* g = c->glyphBegin();
        // Only the cluster's first glyph is compared. The font test matters because space is 0
        // without a font and would otherwise match glyph 0.
        if (font && g != nullptr && static_cast<uint32_t>(g->glyphId) == space) continue;
        const Rectangle r{c->getLeft(), top, c->getRight() - c->getLeft(), bottom - top};
        sink_->add(Rectangle::transform(r, transform_), tolerance);
    }
}

// Treats a node as one unit: it adds its full bounds or nothing, depending on whether the set
// contains the node's position. The matrix changed here is put back by walk.
void AppendRectsVisitor::wholeNode(const IContent& node) {
    if (!isNodeSelectable(node)) return;
    if (!set_.contains(node.getPosition())) return;
    transform_ *= node.getTransform();
    // There is no font to derive a tolerance from, so a fixed 1.0 is used.
    sink_->add(Rectangle::transform(node.getBounds(), transform_), 1.0f);
}

AppendRectGHLVisitor::AppendRectGHLVisitor(std::shared_ptr<qz::LayoutSettings> settings,
                                           std::unique_ptr<RectSink> sink,
                                           const GenericMatrix33<double>& transform,
                                           const qzsdk::Position& first,
                                           const qzsdk::Position& second)
    : settings_(std::move(settings)),
      sink_(std::move(sink)),
      transform_(transform),
      first_(first),
      second_(second) {}

// Same walk and matrix handling as in AppendRectsVisitor, with a flag that can keep it out of a
// node's children.
void AppendRectGHLVisitor::walk(const IContent& node) {
    const GenericMatrix33<double> saved = transform_;
    const int savedStop = stopDescent_;
    node.accept(*this);
    if (stopDescent_ != 1) {
        transform_ *= node.getTransform();
        const SelectionChildHarvester harvester(node);
        for (const IContent* child : harvester.children) walk(*child);
    }
    // The flag is put back with the matrix, so a stop set while visiting one node does not carry
    // over to its siblings.
    stopDescent_ = savedStop;
    transform_ = saved;
}

void AppendRectGHLVisitor::visit(const IExternalResource& node) {
    // Checking first_ alone is enough because collectRange starts this visitor only when both ends
    // name the same element.
    if (node.getPosition().getElementID() != first_.getElementID()) return;
    const Rectangle bounds = node.getBounds();
    const double w = bounds.width;
    const double h = bounds.height;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    first_.getElementOffset().asPoint(x1, y1);
    second_.getElementOffset().asPoint(x2, y2);
    transform_ *= node.getTransform();
    // The offsets are percentages of the node's size. On a picture 400 wide, x1 = 25 and x2 = 75
    // give edges at 100 and 300, before the node's transform places them on the page.
    const Rectangle r = Rectangle::fromCorners(
        static_cast<float>(w * x1 * 0.01), static_cast<float>(h * y1 * 0.01),
        static_cast<float>(w * x2 * 0.01), static_cast<float>(h * y2 * 0.01));
    // A region without width is dropped here, because the sink would merge it into the previous
    // rectangle wherever that lies.
    if (r.width == 0.0f) return;
    sink_->add(Rectangle::transform(r, transform_), 1.0f);
}

// Rectangles are added to what the list already holds; it is not cleared. The sink made here is
// handed to the visitor and ends with it, while the list stays with the caller.
int LayoutTreeUtils::collectPositionSetRects(const IContent* root,
                                             const std::shared_ptr<qz::LayoutSettings>& settings,
                                             const qzsdk::__PositionSet& set,
                                             std::vector<Rectangle>& rects,
                                             const GenericMatrix33<double>& transform) {
    return collectSetRects<std::vector<Rectangle>>(
        root, settings, set, std::make_unique<TreeRectVectorSink>(rects), transform);
}

// Differs from the overload above only in the sink, so both forms split and merge rectangles by
// the same rules.
int LayoutTreeUtils::collectPositionSetRects(const IContent* root,
                                             const std::shared_ptr<qz::LayoutSettings>& settings,
                                             const qzsdk::__PositionSet& set,
                                             std::vector<qz::RectInfo>& rects,
                                             const GenericMatrix33<double>& transform) {
    return collectSetRects<std::vector<qz::RectInfo>>(
        root, settings, set, std::make_unique<TreeRectInfoVectorSink>(rects), transform);
}

// The offsets of first and second choose the method: two points select a region of a picture, and
// any other pair uses the set. Either index pointer may be null.
int LayoutTreeUtils::collectRangeRects(const IContent* root,
                                       const std::shared_ptr<qz::LayoutSettings>& settings,
                                       const qzsdk::Position& first,
                                       const qzsdk::Position& second,
                                       const qzsdk::__PositionSet& set,
                                       std::vector<Rectangle>& rects,
                                       const GenericMatrix33<double>& transform, int* firstIndex,
                                       int* lastIndex) {
    return collectRange<std::vector<Rectangle>, TreeRectVectorSink>(
        root, settings, first, second, set, rects, transform, firstIndex, lastIndex);
}

// The result follows the same rules as for plain rectangles: 1005 whenever the list ends up empty,
// otherwise the code from the visitor.
int LayoutTreeUtils::collectRangeRects(const IContent* root,
                                       const std::shared_ptr<qz::LayoutSettings>& settings,
                                       const qzsdk::Position& first,
                                       const qzsdk::Position& second,
                                       const qzsdk::__PositionSet& set,
                                       std::vector<qz::RectInfo>& rects,
                                       const GenericMatrix33<double>& transform, int* firstIndex,
                                       int* lastIndex) {
    return collectRange<std::vector<qz::RectInfo>, TreeRectInfoVectorSink>(
        root, settings, first, second, set, rects, transform, firstIndex, lastIndex);
}

}  // namespace qzlayout
