// The visitors that turn a text range or a picture region into rectangles on a laid-out
// page, and the harvester that keeps a walk to selectable nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/tree/ContentVisitor.h"

namespace qzlayout {

// Takes the rectangles of a walk, merging each with the last one when both lie on one line.
class RectSink {
  public:
    virtual ~RectSink() = default;
    virtual void add(const qz::Rectangle& rect, float tolerance) = 0;
    // Whether two rectangles lie on one line, within the tolerance.
    static bool sameLine(const qz::Rectangle& last, const qz::Rectangle& next, float tolerance);
};

// The selectable children of a node; none when the node itself is not selectable.
class SelectionChildHarvester : public BaseChildHarvester {
  public:
    explicit SelectionChildHarvester(const IContent& node);
};

// Rectangles of a position set: one per glyph cluster of the runs in the set, and the whole
// bounds of pictures, table affordances and icons whose position is in it.
class AppendRectsVisitor : public ContentVisitor {
  public:
    AppendRectsVisitor(std::shared_ptr<qz::LayoutSettings> settings,
                       const qzsdk::__PositionSet& set, std::unique_ptr<RectSink> sink,
                       const qz::GenericMatrix33<double>& transform);
    void visit(const IRun& run) override;
    void visit(const IExternalResource& node) override { wholeNode(node); }
    void visit(const ITableAffordance& node) override { wholeNode(node); }
    void visit(const IIcon& node) override { wholeNode(node); }
    // Visits the node and walks its selectable children.
    void walk(const IContent& node);
    int getResult() const { return result_; }

  private:
    void wholeNode(const IContent& node);

    std::shared_ptr<qz::LayoutSettings> settings_;
    const qzsdk::__PositionSet& set_;
    std::unique_ptr<RectSink> sink_;
    qz::GenericMatrix33<double> transform_;
    int result_ = 1001;
};

// The region of a picture between two coordinate positions, in percent of its size. Text
// lines end the descent.
class AppendRectGHLVisitor : public ContentVisitor {
  public:
    AppendRectGHLVisitor(std::shared_ptr<qz::LayoutSettings> settings,
                         std::unique_ptr<RectSink> sink,
                         const qz::GenericMatrix33<double>& transform,
                         const qzsdk::Position& first, const qzsdk::Position& second);
    void visit(const ITextLine&) override { stopDescent_ = 1; }
    void visit(const IExternalResource& node) override;
    void walk(const IContent& node);
    int getResult() const { return result_; }

  private:
    std::shared_ptr<qz::LayoutSettings> settings_;
    std::unique_ptr<RectSink> sink_;
    qz::GenericMatrix33<double> transform_;
    qzsdk::Position first_;
    qzsdk::Position second_;
    int stopDescent_ = 0;
    int result_ = 1001;
};

}  // namespace qzlayout
