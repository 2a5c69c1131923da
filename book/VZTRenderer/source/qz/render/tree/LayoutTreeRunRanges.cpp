// The part of a text run that a range of position ids covers, and whether a run meets a range.
#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/tree/LayoutTreeQueries.h"
#include "qz/render/tree/PageQueries.h"
#include "qzsdk/PropertyList.h"

namespace qzlayout {

using qzsdk::Position;

namespace {

// Answers two questions about a text run and a range: whether they meet, and which stretch of the
// run the range covers, as two x edges and two character indexes. Both turn positions into
// position ids so that places in different elements can be compared. getRunRangeExtent looks up
// the ids and hands them to computeRunRangeExtent, which starts from the whole run and narrows an
// end only where the range stops inside it. Offsets within the element then pick the cluster at
// that end; an offset that is not scalar reads as 0.
uint32_t rangeScalarOffset(const Position& p) {
    return p.getElementOffset().kind() == qzsdk::ElementOffset::Scalar
               ? p.getElementOffset().value()
               : 0u;
}

float leadingEdge(const ICluster& c, bool rtl) { return rtl ? c.getRight() : c.getLeft(); }
float trailingEdge(const ICluster& c, bool rtl) { return rtl ? c.getLeft() : c.getRight(); }

// A node without a parent counts as last. The comparison is by address, not by content.
bool isLastChildOfParent(const IContent& node) {
    const IContent* parent = node.getParent();
    if (parent == nullptr) return true;
    const auto& children = parent->getChildren();
    return children.size() != 0 && children.at(children.size() - 1) == &node;
}

bool isTextCombineRun(const IRun& run) {
    const auto list = run.getPropertyList();
    return list && qz::isTextCombineAll(*list);
}

using ClusterList = std::vector<std::unique_ptr<const ICluster>>;

// The returned list owns the clusters, so references into it are good only while it lives. A run
// without a cluster sequence gives an empty list.
ClusterList clustersOf(const IRun& run) {
    ClusterList out;
    const auto seq = run.getClusters();
    const uint32_t n = seq ? seq->size() : 0u;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) out.push_back(seq->at(i));
    return out;
}

// Index of the first cluster holding the offset; -1 when none.
int clusterIndexOf(const ClusterList& clusters, uint32_t offset) {
    for (size_t i = 0; i < clusters.size(); ++i) {
        if (clusters[i]->getFirstCharIndex() <= offset && offset <= clusters[i]->getLastCharIndex())
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// Expects first at or before second, since the two are not sorted here: a run with ids 15 to 20
// asked about 30 and 10 gives false. A null info, an unselectable run or a failed id lookup also
// gives false.
bool LayoutTreeUtils::runOverlapsRange(const Position& first, const Position& second,
                                       const IRun& run, qzsdk::IBookPositionInfo* info) {
    if (info == nullptr || !isNodeSelectable(run)) return false;
    const Position runStart = run.getStartPosition();
    unsigned rs = 0, re = 0, f = 0, s = 0;
    if (info->getPIDForPosition(runStart, rs) != 0 ||
        info->getPIDForPosition(run.getEndPosition(), re) != 0 ||
        info->getPIDForPosition(first, f) != 0 || info->getPIDForPosition(second, s) != 0) {
        return false;
    }
    if (s < rs || f > re) return false;
    Position scratch;
    const qzsdk::ElementID element = runStart.getElementID();
    // An id inside the run is not enough when the position belongs to another element. It then
    // counts only if the start of that element shares its id with the map entry just before it,
    // which findAliasPosition checks.
    if (f >= rs && first.getElementID() != element &&
        !qz::ContainerUtils::findAliasPosition(info, first.getElementID(), scratch)) {
        return false;
    }
    if (rs <= s && s <= re && second.getElementID() != element)
        return qz::ContainerUtils::findAliasPosition(info, second.getElementID(), scratch);
    return true;
}

// Accepts the two ids in either order. A failed lookup returns a default extent, as a range that
// misses the run does.
LayoutTreeUtils::RunRangeExtent LayoutTreeUtils::getRunRangeExtent(const IRun& run,
                                                                   qzsdk::IBookPositionInfo* info,
                                                                   uint32_t pidA, uint32_t pidB,
                                                                   bool trim) {
    if (info == nullptr) return {};
    unsigned rs = 0, re = 0;
    if (info->getPIDForPosition(run.getStartPosition(), rs) != 0 ||
        info->getPIDForPosition(run.getEndPosition(), re) != 0) {
        return {};
    }
    const uint32_t lo = std::min(pidA, pidB);
    const uint32_t hi = std::max(pidA, pidB);
    Position first;
    Position second;
    if (info->getPositionForPID(lo, first) != 0 || info->getPositionForPID(hi, second) != 0)
        return {};
    return computeRunRangeExtent(run, rs, re, lo, hi, first, second, trim);
}

LayoutTreeUtils::RunRangeExtent LayoutTreeUtils::computeRunRangeExtent(
    const IRun& run, uint32_t runStartPid, uint32_t runEndPid, uint32_t lo, uint32_t hi,
    const Position& first, const Position& second, bool trim) {
    if (runEndPid < lo || hi < runStartPid) return {};
    const ClusterList clusters = clustersOf(run);
    if (clusters.empty()) return {};
    const bool rtl = run.isRightToLeft();
    RunRangeExtent e;
    // In a right-to-left run the leading edge is the right one, so startX can be greater than
    // endX.
    e.startX = leadingEdge(*clusters.front(), rtl);
    e.endX = trailingEdge(*clusters.back(), rtl);
    const bool trimEnd = trim && isLastChildOfParent(run);
    // Trailing whitespace is dropped from the whole-run edge only at the end of the parent's
    // children. Only endX moves: lastCharIndex still comes from the run's end position. A run of
    // nothing but whitespace has no extent.
    if (trimEnd) {
        int last = static_cast<int>(clusters.size()) - 1;
        while (last >= 0 && clusters[static_cast<size_t>(last)]->isWhitespace()) --last;
        if (last < 0) return {};
        e.endX = trailingEdge(*clusters[static_cast<size_t>(last)], rtl);
    }
    const Position runStart = run.getStartPosition();
    const Position runEnd = run.getEndPosition();
    const bool startCovered = lo <= runStartPid;
    // A combined run is not split at its end: once the range reaches its first id, the end is
    // covered. With run ids 100 to 102 and hi 100, a combined run is covered to its end, while an
    // ordinary one needs hi to be at least 102.
    const bool endCovered = (isTextCombineRun(run) ? runStartPid : runEndPid) <= hi;
    e.firstCharIndex = static_cast<int32_t>(rangeScalarOffset(runStart));
    e.lastCharIndex = static_cast<int32_t>(rangeScalarOffset(runEnd));
    if (startCovered && endCovered) {
        e.valid = true;
        return e;
    }
    // The offset of an uncovered end is looked up among this run's clusters, which means something
    // only within the same element.
    if (!startCovered && first.getElementID() != runStart.getElementID()) return {};
    if (!endCovered && second.getElementID() != runEnd.getElementID()) return {};
    const int from = startCovered ? -1 : clusterIndexOf(clusters, rangeScalarOffset(first));
    int to = endCovered ? -1 : clusterIndexOf(clusters, rangeScalarOffset(second));
    // One end found is enough; the other keeps the run's own edge set above.
    if (from < 0 && to < 0) return {};
    if (from >= 0) {
        e.startX = leadingEdge(*clusters[static_cast<size_t>(from)], rtl);
        e.firstCharIndex = static_cast<int32_t>(clusters[static_cast<size_t>(from)]->getFirstCharIndex());
    }
    if (to >= 0) {
        // Steps back over whitespace but stops at the cluster where the extent starts, so a range
        // of spaces alone keeps one. With one-character clusters for "ab cd" and a range of
        // offsets 0 to 2, to goes from 2 to 1 and the extent ends after "b".
        while (trim && to > 0 && clusters[static_cast<size_t>(to)]->isWhitespace() &&
               static_cast<int32_t>(clusters[static_cast<size_t>(to)]->getFirstCharIndex()) !=
                   e.firstCharIndex) {
            --to;
        }
        e.endX = trailingEdge(*clusters[static_cast<size_t>(to)], rtl);
        e.lastCharIndex = static_cast<int32_t>(clusters[static_cast<size_t>(to)]->getLastCharIndex());
    }
    e.valid = true;
    return e;
}

}  // namespace qzlayout
