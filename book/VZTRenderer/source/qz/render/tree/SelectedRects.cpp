// Rectangles of reading ranges on a laid-out page: the pieces of a range on one text line are
// merged into one rectangle as high as the line's band; tall runs, pictures and vector
// graphics get rectangles of their own.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "model/IBookPositionInfo.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/tree/LayoutTreeQueries.h"

namespace qzlayout {

using qz::Rectangle;
using qzsdk::Position;

namespace {

// Widths under this count as empty, and the band tests in lineBandOf treat edges this close as
// touching.
constexpr float kSelectedEpsilon = 1e-4f;

// Filled by position in run, so the order of the fields matters: last index before first, endX
// before startX.
struct LineSegment {
    bool rightToLeft = false;
    int32_t lastCharIndex = 0;
    int32_t firstCharIndex = 0;
    float endX = 0.0f;
    float startX = 0.0f;
};

struct LineBand {
    float top = 0.0f;
    float height = 0.0f;
};

bool isTextCombineContent(const IContent& node) {
    const auto list = node.getPropertyList();
    return list && qz::isTextCombineAll(*list);
}

// A line without its fifth metric is never tall: the band would have no height.
bool isTallLine(const ITextLine& line) {
    const float m5 = line.getLineMetrics().values[4];
    return m5 > 0.0f && line.getBounds().height > m5 * 1.66f;
}

LineBand lineBandOf(const ITextLine& line, bool bandFlag) {
    const Rectangle b = line.getBounds();
    const LineMetrics lm = line.getLineMetrics();
    const float m1 = lm.values[0], m2 = lm.values[1], m3 = lm.values[2], m4 = lm.values[3],
                m5 = lm.values[4];
    const float h = b.height;
    if (bandFlag) {
        // Moves the top down by k while the bottom stays at m3 - m2. With m1 = 30, m2 = 10, m3 =
        // 100 and m4 = 16, k is 7, so the band starts at 77, is 13 high and ends at 90.
        const float k = m4 > 0.0f ? (m1 - m4) * 0.5f : 0.0f;
        return {(m3 - m1) + k, (m1 - m2) - k};
    }
    if (!isTallLine(line)) return {b.y, h};
    const float bottom = b.bottom();
    // A tall line gets a band only m5 high. It sits at the top of the box when m3 - m2 lies within
    // m5 and the room below it exceeds m3 - m1.
    if (bottom - (m3 - m2) > m3 - m1 && (m3 - m2) - m5 < kSelectedEpsilon) return {b.y, m5};
    // When no more than m5 is left between m3 - m1 and the bottom, the band is set against the
    // bottom edge.
    if (bottom - (m3 - m1) - m5 < kSelectedEpsilon) return {bottom - m5, m5};
    // Otherwise the band is centred between m3 - m1 and m3 - m2. With those at 70 and 90 and m5 =
    // 24, it runs from 68 to 92.
    return {((m3 - m1) + (m3 - m2) - m5) * 0.5f, m5};
}


bool isTextLineNode(const IContent* node) {
    if (node == nullptr) return false;
    LayoutNodeInfoVisitor info;
    node->accept(info);
    return info.isTextLine != 0;
}

// The state of one getSelectedRects call.
class SelectedRectsCollector {
  public:
    using Out = std::vector<LayoutTreeUtils::SelectedRect>;

    // The position info and the ranges are kept by reference, so both must outlive the collector.
    SelectedRectsCollector(qzsdk::IBookPositionInfo& info,
                           const std::vector<LayoutTreeUtils::Range>& ranges, bool trim,
                           bool band, bool inlineObjects, bool unselectable)
        : info_(info),
          ranges_(ranges),
          trim_(trim),
          band_(band),
          inlineObjects_(inlineObjects),
          unselectable_(unselectable) {}

    // Pieces wait in segments_ until line emits them, so a line's runs have to be visited before
    // the line itself.
    void run(const IRun& run);
    void line(const ITextLine& line);
    void object(const IContent& node);
    Out take() { return std::move(out_); }

  private:
    // True only when both ends of the range resolve. The two ids may come in either order, so
    // callers sort them.
    bool pids(size_t index, unsigned& a, unsigned& b) {
        return info_.getPIDForPosition(ranges_[index].first, a) == 0 &&
               info_.getPIDForPosition(ranges_[index].second, b) == 0;
    }
    void accumulate(size_t index, const LineSegment& s);
    void emitRun(size_t index, const IRun& run, const LayoutTreeUtils::RunRangeExtent& e,
                 float y, float height);

    qzsdk::IBookPositionInfo& info_;
    const std::vector<LayoutTreeUtils::Range>& ranges_;
    bool trim_;
    bool band_;
    bool inlineObjects_;
    bool unselectable_;
    // Pieces of the current line, by range index. A stored vector is never empty, which lets
    // accumulate call back() on it.
    std::unordered_map<size_t, std::vector<LineSegment>> segments_;
    // Range indices in the order they were first met on the line, because the map's own order is
    // unspecified.
    std::vector<size_t> order_;
    Out out_;
};

void SelectedRectsCollector::run(const IRun& r) {
    unsigned rs = 0, re = 0;
    if (info_.getPIDForPosition(r.getStartPosition(), rs) != 0 ||
        info_.getPIDForPosition(r.getEndPosition(), re) != 0) {
        return;
    }
    // A placeholder whose start and end lie in different elements gives no rectangle, unless it is
    // combined text.
    if (r.isObjectPlaceholder() &&
        r.getStartPosition().getElementID() != r.getEndPosition().getElementID() &&
        !isTextCombineContent(r)) {
        return;
    }
    const Rectangle runBox = r.getBounds();
    const float mappedHeight = std::fabs(Rectangle::transform(runBox, r.getTransform()).height);
    const IContent* parent = r.getParent();
    const float parentHeight = parent != nullptr ? std::fabs(parent->getBounds().height) : 0.0f;
    const auto* lineNode = dynamic_cast<const ITextLine*>(parent);
    for (size_t i = 0; i < ranges_.size(); ++i) {
        unsigned a = 0, b = 0;
        if (!pids(i, a, b)) continue;
        if (!LayoutTreeUtils::runOverlapsRange(ranges_[i].first, ranges_[i].second, r, &info_))
            continue;
        // The ids and their positions are swapped together, so a range given backwards is measured
        // like a forward one.
        LayoutTreeUtils::RunRangeExtent e = LayoutTreeUtils::computeRunRangeExtent(
            r, rs, re, std::min(a, b), std::max(a, b), a <= b ? ranges_[i].first : ranges_[i].second,
            a <= b ? ranges_[i].second : ranges_[i].first, trim_);
        if (!e.valid) continue;
        // After the swap startX is the left edge for both directions, as the merging and the width
        // calculations expect.
        if (r.isRightToLeft()) std::swap(e.startX, e.endX);
        float y = runBox.y;
        float height = runBox.height;
        // A run that is over one unit taller than its parent once transformed gets its own
        // rectangle. In a parent 20 high, 21.5 qualifies and 20.5 does not.
        bool direct = mappedHeight - parentHeight > 1.0f;
        if (lineNode != nullptr) {
            const LineBand lb = lineBandOf(*lineNode, band_);
            // The line's band is brought into the run's own coordinates, since a direct rectangle
            // is measured there. Only its y and height are used.
            const Rectangle mapped = Rectangle::transform({0.0f, lb.top, 0.0f, lb.height},
                                                          r.getTransform().inverted());
            if (direct || (isTallLine(*lineNode) && mapped.height < runBox.height)) {
                y = std::min(mapped.y, runBox.y);
                if (mapped.y + mapped.height > runBox.y + runBox.height)
                    height = mapped.y + mapped.height - y;
                direct = true;
            }
        }
        if (direct) {
            emitRun(i, r, e, y, height);
        } else {
            accumulate(i, {r.isRightToLeft(), e.lastCharIndex, e.firstCharIndex, e.endX, e.startX});
        }
    }
}

void SelectedRectsCollector::emitRun(size_t index, const IRun& r,
                                     const LayoutTreeUtils::RunRangeExtent& e, float y,
                                     float height) {
    float startX = e.startX;
    float endX = e.endX;
    const auto clusters = r.getClusters();
    if (clusters && clusters->size() != 0) {
        const auto last = clusters->at(clusters->size() - 1);
        // When the range reaches the run's last character, the rectangle extends to the edge of
        // the run's box: the left edge for right-to-left text, the right edge otherwise.
        if (static_cast<uint32_t>(e.lastCharIndex) == last->getLastCharIndex()) {
            const Rectangle box = r.getBounds();
            if (r.isRightToLeft()) {
                startX = box.left();
            } else {
                endX = box.right();
            }
        }
    }
    if (std::fabs(endX - startX) < kSelectedEpsilon) return;
    out_.push_back({static_cast<int32_t>(index), &r, {startX, y, endX - startX, height}});
}

void SelectedRectsCollector::accumulate(size_t index, const LineSegment& s) {
    auto found = segments_.find(index);
    if (found == segments_.end()) {
        segments_[index].push_back(s);
        order_.push_back(index);
        return;
    }
    LineSegment& last = found->second.back();
    // Pieces merge when they share a direction and leave no gap in character indices. After 0 to
    // 4, a piece starting at 5 joins it, while one starting at 6 starts a new segment.
    if (last.rightToLeft == s.rightToLeft && s.firstCharIndex <= last.lastCharIndex + 1) {
        last.startX = std::min(last.startX, s.startX);
        last.endX = std::max(last.endX, s.endX);
        last.firstCharIndex = std::min(last.firstCharIndex, s.firstCharIndex);
        last.lastCharIndex = std::max(last.lastCharIndex, s.lastCharIndex);
    } else {
        found->second.push_back(s);
    }
}

void SelectedRectsCollector::line(const ITextLine& l) {
    if (!l.isPrimaryContent()) return;
    if (!isTextCombineContent(l)) {
        const LineBand lb = lineBandOf(l, band_);
        for (const size_t index : order_) {
            for (const LineSegment& s : segments_[index]) {
                if (s.endX - s.startX < kSelectedEpsilon) continue;
                out_.push_back({static_cast<int32_t>(index), &l,
                                {s.startX, lb.top, s.endX - s.startX, lb.height}});
            }
        }
    }
    // Cleared for combined text too, although it emits nothing; otherwise its pieces would show up
    // on the next line.
    segments_.clear();
    order_.clear();
}

void SelectedRectsCollector::object(const IContent& node) {
    // Only the direct parent is tested, so an object nested deeper inside a line is not taken as
    // inline here.
    if (!inlineObjects_ && isTextLineNode(node.getParent())) return;
    unsigned pid = 0;
    if (info_.getPIDForPosition(node.getPosition(), pid) != 0) return;
    const Rectangle bounds = node.getBounds();
    for (size_t i = 0; i < ranges_.size(); ++i) {
        const Position& first = ranges_[i].first;
        const Position& second = ranges_[i].second;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // When both ends carry points, these are percentages of the object's size. For a width of
        // 200, x from 10 to 60 gives a rectangle at 20, 100 wide. This case skips the
        // selectability and width checks below.
        if (first.getElementOffset().asPoint(x1, y1) && second.getElementOffset().asPoint(x2, y2)) {
            if (node.getPosition().getElementID() != first.getElementID()) continue;
            const double w = bounds.width;
            const double h = bounds.height;
            out_.push_back({static_cast<int32_t>(i), &node,
                            {static_cast<float>(x1 * w * 0.01), static_cast<float>(y1 * h * 0.01),
                             static_cast<float>((x2 - x1) * w * 0.01),
                             static_cast<float>((y2 - y1) * h * 0.01)}});
            continue;
        }
        unsigned a = 0, b = 0;
        if (!pids(i, a, b)) continue;
        // Both ends of the range are inclusive.
        if (pid < std::min(a, b) || pid > std::max(a, b)) continue;
        if (!isNodeSelectable(node) && !unselectable_) continue;
        if (std::fabs(bounds.width) < kSelectedEpsilon) continue;
        out_.push_back({static_cast<int32_t>(i), &node, bounds});
    }
}

}  // namespace

// Results come in the order of the walk, not grouped by range; each one carries the index of its
// range in the input. A null root or missing position info gives an empty list.
std::vector<LayoutTreeUtils::SelectedRect> LayoutTreeUtils::getSelectedRects(
    const IContent* root, const std::shared_ptr<qzsdk::IBookPositionInfo>& info,
    const std::vector<Range>& ranges, bool trimBlanks, bool lineBand, bool includeInlineObjects,
    bool includeUnselectable) {
    if (root == nullptr || !info) return {};
    SelectedRectsCollector collector(*info, ranges, trimBlanks, lineBand, includeInlineObjects,
                                     includeUnselectable);
    LambdaVisitor v;
    v.onRun = [&](const IRun& r) { collector.run(r); };
    v.onTextLine = [&](const ITextLine& l) { collector.line(l); };
    v.onExternalResource = [&](const IExternalResource& n) { collector.object(n); };
    v.onZRVResource = [&](const IZRVResource& n) { collector.object(n); };
    TraversalCallbacks steer;
    // Matches the early return in line: content that is not primary should add no pieces of its
    // own.
    steer.skipChildren = [](const IContent* n) { return !n->isPrimaryContent(); };
    walkTree(root, v, false, false, steer);
    return collector.take();
}

}  // namespace qzlayout
