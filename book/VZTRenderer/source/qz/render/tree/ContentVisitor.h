// Visitors over the layout tree: the visitor interface, the child harvesters, the node-kind
// visitor, the callables that steer a tree walk, and the opacity and child-order helpers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qz/render/tree/LayoutContent.h"

namespace qz {
class IDocument;
class LayoutSettings;
struct RectInfo;
}  // namespace qz

namespace qzsdk {
class __PositionSet;
class IBookPositionInfo;
class IStructure;
}  // namespace qzsdk

namespace qzlayout {

// The property under which a node's list carries its container's index among its siblings.
inline constexpr qzsdk::PropertyName kChildOrderProperty = 14;

class ContentVisitor {
  public:
    virtual ~ContentVisitor() = default;
    virtual void visit(const IContainer&) {}
    virtual void visit(const ITable&) {}
    virtual void visit(const ITableRow&) {}
    virtual void visit(const ITableCell&) {}
    virtual void visit(const IText&) {}
    virtual void visit(const IColumn&) {}
    virtual void visit(const ITextLine&) {}
    virtual void visit(const IRun&) {}
    virtual void visit(const IExternalResource&) {}
    virtual void visit(const IPluginResource&) {}
    virtual void visit(const IZRVResource&) {}
    virtual void visit(const ITableAffordance&) {}
    virtual void visit(const IIcon&) {}
};

template <typename I>
void AcceptsVisitor<I>::accept(ContentVisitor& visitor) const {
    visitor.visit(static_cast<const I&>(*this));
}

// Collects the children of one node that pass the filter.
class BaseChildHarvester : public ContentVisitor {
  public:
    using Filter = std::function<bool(const IContent&)>;

    BaseChildHarvester(const IContent& node, Filter filter);

    void visit(const IContainer& n) override { harvest(n); }
    void visit(const ITable& n) override { harvest(n); }
    void visit(const ITableRow& n) override { harvest(n); }
    void visit(const ITableCell& n) override { harvest(n); }
    void visit(const IText& n) override { harvest(n); }
    void visit(const IColumn& n) override { harvest(n); }
    void visit(const ITextLine& n) override { harvest(n); }
    // A run's children are not walked.
    void visit(const IRun&) override { children.clear(); }
    void visit(const IExternalResource& n) override { harvest(n); }
    void visit(const IPluginResource& n) override { harvest(n); }
    void visit(const ITableAffordance& n) override { harvest(n); }

    std::vector<const IContent*> children;
    Filter filter;

  protected:
    // For subclasses that install their filter before harvesting.
    explicit BaseChildHarvester(Filter f) : filter(std::move(f)) {}
    void run(const IContent& node);

  private:
    void harvest(const IContent& node);
};

class RenderChildHarvester : public BaseChildHarvester {
  public:
    explicit RenderChildHarvester(const IContent& node);
    // The children with positive opacity of a node with positive opacity, in child order.
    static std::vector<const IContent*> harvest(const IContent& node);
};

// A visitor with one optional callable per node interface.
class LambdaVisitor : public ContentVisitor {
  public:
    std::function<void(const IContainer&)> onContainer;
    std::function<void(const ITable&)> onTable;
    std::function<void(const ITableRow&)> onTableRow;
    std::function<void(const ITableCell&)> onTableCell;
    std::function<void(const IText&)> onText;
    std::function<void(const IColumn&)> onColumn;
    std::function<void(const ITextLine&)> onTextLine;
    std::function<void(const IRun&)> onRun;
    std::function<void(const IExternalResource&)> onExternalResource;
    std::function<void(const IPluginResource&)> onPluginResource;
    std::function<void(const IZRVResource&)> onZRVResource;
    std::function<void(const ITableAffordance&)> onTableAffordance;
    std::function<void(const IIcon&)> onIcon;
    // Called after every node's own function (or the fallback).
    std::function<void(const IContent&)> onEveryNode;
    // Called for a node whose interface has no function set.
    std::function<void(const IContent&)> onFallback;

    LambdaVisitor() = default;
    explicit LambdaVisitor(std::function<void(const ITextLine&)> textLine)
        : onTextLine(std::move(textLine)) {}
    explicit LambdaVisitor(std::function<void(const IRun&)> run) : onRun(std::move(run)) {}
    LambdaVisitor(std::function<void(const IRun&)> run,
                  std::function<void(const IZRVResource&)> vectorGraphics)
        : onRun(std::move(run)), onZRVResource(std::move(vectorGraphics)) {}
    LambdaVisitor(std::function<void(const ITextLine&)> textLine,
                  std::function<void(const IRun&)> run)
        : onTextLine(std::move(textLine)), onRun(std::move(run)) {}
    LambdaVisitor(std::function<void(const IRun&)> run,
                  std::function<void(const ITextLine&)> textLine)
        : onTextLine(std::move(textLine)), onRun(std::move(run)) {}
    LambdaVisitor(std::function<void(const IText&)> text,
                  std::function<void(const IContainer&)> container)
        : onContainer(std::move(container)), onText(std::move(text)) {}

    void visit(const IContainer& n) override { call(onContainer, n); }
    void visit(const ITable& n) override { call(onTable, n); }
    void visit(const ITableRow& n) override { call(onTableRow, n); }
    void visit(const ITableCell& n) override { call(onTableCell, n); }
    void visit(const IText& n) override { call(onText, n); }
    void visit(const IColumn& n) override { call(onColumn, n); }
    void visit(const ITextLine& n) override { call(onTextLine, n); }
    void visit(const IRun& n) override { call(onRun, n); }
    void visit(const IExternalResource& n) override { call(onExternalResource, n); }
    void visit(const IPluginResource& n) override { call(onPluginResource, n); }
    void visit(const IZRVResource& n) override { call(onZRVResource, n); }
    void visit(const ITableAffordance& n) override { call(onTableAffordance, n); }
    void visit(const IIcon& n) override { call(onIcon, n); }

  private:
    template <typename F, typename N>
    void call(const F& f, const N& n) const {
        if (f) {
            f(n);
        } else if (onFallback) {
            onFallback(static_cast<const IContent&>(n));
        }
        if (onEveryNode) onEveryNode(static_cast<const IContent&>(n));
    }
};

// Tells, after one accept, whether a node is a run, a text line or vector graphics.
class LayoutNodeInfoVisitor : public LambdaVisitor {
  public:
    LayoutNodeInfoVisitor();
    uint8_t isRun = 0;
    uint8_t isTextLine = 0;
    uint8_t isVectorGraphics = 0;
};

struct TraversalCallbacks {
    std::function<bool(const IContent*)> stop = [](const IContent*) { return false; };
    std::function<bool(const IContent*)> skipChildren = [](const IContent*) { return false; };
    std::function<void(const IContent*)> enter = [](const IContent*) {};
    std::function<void(const IContent*)> leave = [](const IContent*) {};
};

float getNodeOpacity(const IContent& node);
bool isChildOrderBefore(const IContent& a, const IContent& b);

// The three callables of the plain depth-first walk: reached for every node, visit (true
// stops the whole walk) and prune (true keeps the walk out of the node's children).
struct WalkCallbacks {
    std::function<void(const IContent*)> reached = [](const IContent*) {};
    std::function<bool(const IContent*)> visit = [](const IContent*) { return false; };
    std::function<bool(const IContent*)> prune = [](const IContent*) { return false; };
};

struct LayoutTreeUtils {
    // Walks the tree below node; true when a stop callback ended the walk.
    static bool walkTree(const IContent* node, ContentVisitor& visitor, bool sortChildren,
                         bool preOrder, const TraversalCallbacks& callbacks);
    // The plain walk: reached, then (when visiting nodes) visit, then prune, then the children
    // in their order, or by child order with order mode 1. Each child walk gets its own copy
    // of the callables. The context word is handed down unchanged; nodes take no step of
    // their own with it. True when a visit stopped the walk.
    static bool walkTree(const IContent* node, uint32_t context, int orderMode, bool visitNodes,
                         WalkCallbacks callbacks);

    // Rectangles of positions (LayoutTreeRects.cpp). Results are 1001, or 1005 when nothing
    // could be collected.
    static int collectPositionSetRects(const IContent* root,
                                       const std::shared_ptr<qz::LayoutSettings>& settings,
                                       const qzsdk::__PositionSet& set,
                                       std::vector<qz::Rectangle>& rects,
                                       const qz::GenericMatrix33<double>& transform);
    static int collectPositionSetRects(const IContent* root,
                                       const std::shared_ptr<qz::LayoutSettings>& settings,
                                       const qzsdk::__PositionSet& set,
                                       std::vector<qz::RectInfo>& rects,
                                       const qz::GenericMatrix33<double>& transform);
    static int collectRangeRects(const IContent* root,
                                 const std::shared_ptr<qz::LayoutSettings>& settings,
                                 const qzsdk::Position& first, const qzsdk::Position& second,
                                 const qzsdk::__PositionSet& set,
                                 std::vector<qz::Rectangle>& rects,
                                 const qz::GenericMatrix33<double>& transform, int* firstIndex,
                                 int* lastIndex);
    static int collectRangeRects(const IContent* root,
                                 const std::shared_ptr<qz::LayoutSettings>& settings,
                                 const qzsdk::Position& first, const qzsdk::Position& second,
                                 const qzsdk::__PositionSet& set, std::vector<qz::RectInfo>& rects,
                                 const qz::GenericMatrix33<double>& transform, int* firstIndex,
                                 int* lastIndex);

    // Queries over one laid-out page (LayoutTreeQueries.cpp, LayoutTreeHitTest.cpp).
    struct ReadingDirectionInfo;
    struct GetNodeRelativeToBoundsOptions;
    struct NodeRelativeToBounds;
    struct RunRangeExtent;
    struct HitRecord;
    struct SelectedRect;
    class GetRectsFromPositionVisitor;
    using Range = std::pair<qzsdk::Position, qzsdk::Position>;

    static qz::Point transformPointToParent(const IContent* node, const IContent* ancestor,
                                            const qz::Point& point, bool includeNode,
                                            bool includeAncestor);
    static qz::Rectangle transformRectToParent(const IContent* node, const IContent* ancestor,
                                               const qz::Rectangle& rect, bool includeNode,
                                               bool includeAncestor);
    static std::pair<float, float> calculateScaleToParent(const IContent* node,
                                                          const IContent* ancestor,
                                                          bool includeNode, bool includeAncestor,
                                                          bool stopAtDegenerate);
    static qz::GenericMatrix33<double> getTransformToAncestor(const IContent* node,
                                                              const IContent* ancestor);
    static float getSubtreeBottom(const IContent* node, const IContent* ancestor);
    static qz::Rectangle getClippedBounds(const IContent* node, const IContent* stop);
    static bool containsPosition(const IContent* node, const qzsdk::Position& position);
    static uint32_t getLinkFromNode(const IContent* node);
    static qzsdk::Position getGlyphPositionFromNode(const IContent* node, const qz::Point& point);
    static bool getRectForPosition(const qzsdk::Position& position, const IContent* root,
                                   qz::Rectangle& out, ReadingDirectionInfo* info);
    static std::vector<NodeRelativeToBounds> getNodesRelativeToBounds(
        const IContent* root, float lo, float hi, const GetNodeRelativeToBoundsOptions& options);
    static bool containsFullBleedCoverPage(const IContent* root, qz::IDocument* document);
    static std::pair<bool, bool> disablesMarginalRegion(const IContent* root);
    static uint32_t getClosestColumnIndex(const IContent* root, const qz::Point& point);
    static qz::Rectangle getColumnBoundsForIndex(const IContent* root, uint8_t index);
    static void getPageContentInsetFromPage(const IContent* page, float& left, float& top,
                                            float& right, float& bottom);
    static const IContent* getCommonAncestor(const IContent* a, const IContent* b);
    static std::pair<float, float> getIntrinsicSize(
        const std::shared_ptr<qzsdk::IStructure>& structure);
    static std::string getLocation(const std::shared_ptr<qzsdk::IStructure>& structure);
    // Hit records of the node and its subtree, nearest last; tolerance as (x, y).
    static void hitTest(const qz::Point& point, const IContent* node,
                        std::vector<HitRecord>& results, const qz::Point& tolerance);
    static HitRecord hitTestNearest(const qz::Point& point, const IContent* node);
    static bool runOverlapsRange(const qzsdk::Position& first, const qzsdk::Position& second,
                                 const IRun& run, qzsdk::IBookPositionInfo* info);
    static RunRangeExtent getRunRangeExtent(const IRun& run, qzsdk::IBookPositionInfo* info,
                                            uint32_t pidA, uint32_t pidB, bool trim);
    static RunRangeExtent computeRunRangeExtent(const IRun& run, uint32_t runStartPid,
                                                uint32_t runEndPid, uint32_t lo, uint32_t hi,
                                                const qzsdk::Position& first,
                                                const qzsdk::Position& second, bool trim);

    // Rectangles of reading ranges, one per line and range (SelectedRects.cpp).
    static std::vector<SelectedRect> getSelectedRects(
        const IContent* root, const std::shared_ptr<qzsdk::IBookPositionInfo>& info,
        const std::vector<Range>& ranges, bool trimBlanks, bool lineBand,
        bool includeInlineObjects, bool includeUnselectable);
};

// Whether a node takes part in selection: unless its `selection` is a symbol other than
// `enabled`.
bool isNodeSelectable(const IContent& node);

}  // namespace qzlayout
