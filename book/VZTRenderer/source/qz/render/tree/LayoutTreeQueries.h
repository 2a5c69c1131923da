// The records of the layout-tree queries: reading direction, band query options and results,
// the part of a run a range covers, hit records, selected rectangles, and the visitor that
// collects the rectangles of a range run by run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/tree/ContentVisitor.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

struct LayoutTreeUtils::ReadingDirectionInfo {
    bool rightToLeft = false;
    qzsdk::SymbolID writingMode = qzsdk::qzSymbol("horizontal_tb");
};

struct LayoutTreeUtils::GetNodeRelativeToBoundsOptions {
    static constexpr uint32_t kLeavesOnly = 2;
    static constexpr uint32_t kRunsOnly = 4;
    static constexpr uint32_t kEveryNode = 8;
    static constexpr uint32_t kStartAtZero = 16;
    bool vertical = false;
    uint32_t flags = 0;
};

struct LayoutTreeUtils::NodeRelativeToBounds {
    const IContent* node = nullptr;
    float startOffset = 0.0f;
    float endOffset = 0.0f;
    float visibleFraction = 0.0f;
    uint32_t insideFloat = 0;
    const IContent* root = nullptr;
    qz::Rectangle rect;
};

// Start and end follow the reading direction: a right-to-left run starts at a right edge.
struct LayoutTreeUtils::RunRangeExtent {
    int32_t lastCharIndex = 0;
    float endX = 0.0f;
    int32_t firstCharIndex = 0;
    float startX = 0.0f;
    bool valid = false;
};

struct LayoutTreeUtils::HitRecord {
    const IContent* node = nullptr;
    qz::Point point;
    float distance = 0.0f;
};

// A rectangle of one range in the coordinates of the node it names.
struct LayoutTreeUtils::SelectedRect {
    int32_t rangeIndex = 0;
    const IContent* node = nullptr;
    qz::Rectangle rect;
};

// Collects, for every run it visits, the run's part of a range as one rectangle in root
// coordinates.
class LayoutTreeUtils::GetRectsFromPositionVisitor : public LambdaVisitor {
  public:
    GetRectsFromPositionVisitor(const IContent* root,
                                std::shared_ptr<qzsdk::IBookPositionInfo> info,
                                const qzsdk::Position& first, const qzsdk::Position& second);
    const std::vector<qz::Rectangle>& getRects() const { return rects_; }

  private:
    void addRun(const IRun& run);

    const IContent* root_;
    std::shared_ptr<qzsdk::IBookPositionInfo> info_;
    qzsdk::Position first_;
    qzsdk::Position second_;
    std::vector<qz::Rectangle> rects_;
};

}  // namespace qzlayout
