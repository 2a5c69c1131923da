// Turning laid-out containers into nodes of the read-only layout tree: the visitor that picks
// the builder for each container class, the builders of the node kinds, and the decorations
// each node takes from its container's box and text properties.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "qz/render/content/BoxModel.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qz/render/tree/ContentVisitor.h"
#include "qz/render/tree/LayoutNodes.h"

namespace qz {

class Container;
class TextRun;

class LayoutNodeBuilder {
  public:
    // The link a box of an inline element carries.
    struct DecorationBoxBundleLinkData {
        uint32_t linkTarget = 0;
        uint32_t visitedColor = 0xFF000000u;
        uint32_t unvisitedColor = 0xFF000000u;
    };

    // What the decoration routines read of one box: its box model, properties, orientation,
    // scale and the rounded boxes its decorations are drawn on.
    struct DecorationBoxBundle {
        BoxModel boxModel;
        std::shared_ptr<const RenderPropertyList> properties;
        OrientedPropertyList view{std::shared_ptr<const RenderPropertyList>()};
        int32_t writingMode = 0;
        int32_t relativeTurns = 0;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        qzlayout::RoundedRect fillBox;
        qzlayout::RoundedRect borderBox;
        qzlayout::RoundedRect outlineBox;
        Rectangle backgroundOrigin;
        std::shared_ptr<DecorationBoxBundleLinkData> linkData;
    };

    // Moves a node's transform by a column's origin; run transforms take it on the other side.
    class BuildFixer_Matrix : public qzlayout::ContentVisitor {
      public:
        explicit BuildFixer_Matrix(const GenericMatrix33<double>& m) : matrix_(m) {}
        void visit(const qzlayout::IContainer& n) override { fix(n); }
        void visit(const qzlayout::ITable& n) override { fix(n); }
        void visit(const qzlayout::ITableRow& n) override { fix(n); }
        void visit(const qzlayout::ITableCell& n) override { fix(n); }
        void visit(const qzlayout::IText& n) override { fix(n); }
        void visit(const qzlayout::IColumn& n) override { fix(n); }
        void visit(const qzlayout::ITextLine& n) override { fix(n); }
        void visit(const qzlayout::IExternalResource& n) override { fix(n); }
        void visit(const qzlayout::IPluginResource& n) override { fix(n); }
        void visit(const qzlayout::IRun& n) override;

      private:
        void fix(const qzlayout::IContent& n);
        GenericMatrix33<double> matrix_;
    };

    using NodePtr = std::unique_ptr<qzlayout::IContent>;
    using PlacedSet = std::set<const Container*>;

    // Containers and the kinds whose visit falls back to them.
    static NodePtr BuildContainerNode(const Container& c, const qzlayout::IContent* parent);
    static NodePtr BuildPageNode(const RenderDocPage& c, const qzlayout::IContent* parent);
    static NodePtr BuildTextNode(const TextContent& c, const qzlayout::IContent* parent);
    // Null for a button that is neither a table viewer nor a table page button.
    static NodePtr BuildIconNode(const ButtonContainer& c, const qzlayout::IContent* parent);
    static NodePtr BuildImageNode(const ImageContent& c, const qzlayout::IContent* parent);
    static NodePtr BuildZRVNode(const ZRVContent& c, const qzlayout::IContent* parent);
    static NodePtr BuildPluginNode(const PluginContent& c, const qzlayout::IContent* parent);
    static NodePtr BuildTableNode(const TableContainer& c, const qzlayout::IContent* parent);
    static NodePtr BuildTableContentNode(const TableContent& c, const qzlayout::IContent* parent);
    static NodePtr BuildTableRowNode(const TableRow& c, const qzlayout::IContent* parent);
    static NodePtr BuildTableCellNode(const TableCell& c, const qzlayout::IContent* parent);
    static NodePtr BuildTableAffordanceNode(const Container& c, const qzlayout::IContent* parent);
    // The column of one region of the text content; null when no child lands in it.
    static NodePtr BuildTextColumnNode(const TextContent& c, const qzlayout::IContent* parent,
                                       const Rectangle& region, PlacedSet* placed,
                                       uint32_t columnIndex);
    // The parent is a column, or a line for an annotation's line.
    static NodePtr BuildTextLineNode(const TextLine& line, const qzlayout::IContent* parent);
    // Throws std::out_of_range for a run index outside the line's runs.
    static NodePtr BuildTextRunNode(const TextLine& line, const qzlayout::IContent* parent,
                                    size_t runIndex);

    // Decoration routines: each appends the pending decoration it is given before it makes
    // its own, and returns its own last decoration as the new pending one (or the pending one
    // unchanged when it makes nothing).
    using Pending = std::unique_ptr<qzlayout::IDecoration>;
    static Pending createAndAddBackgroundFillAndGradient(Pending pending,
                                                         qzlayout::LayoutNodeBase& node,
                                                         const DecorationBoxBundle& bundle);
    static Pending createAndAddBackgroundImage(Pending pending, qzlayout::LayoutNodeBase& node,
                                               const DecorationBoxBundle& bundle, bool text);
    static Pending createAndAddBoxShadows(Pending pending, qzlayout::LayoutNodeBase& node,
                                          const Container& c);
    static Pending createAndAddBorders(Pending pending, qzlayout::LayoutNodeBase& node,
                                       const DecorationBoxBundle& bundle);
    static Pending createAndAddCollapsedBorders(Pending pending, qzlayout::LayoutNodeBase& node,
                                                const TableCell& cell);
    static Pending createAndAddOutline(Pending pending, qzlayout::LayoutNodeBase& node,
                                       const DecorationBoxBundle& bundle);
    static Pending createAndAddPageLetterbox(Pending pending, qzlayout::LayoutNodeBase& node,
                                             const RenderDocPage& page);

    // The bundle of a container's own box.
    static DecorationBoxBundle makeBundle(const Container& c);
    // The outline rectangle around r for the outline properties of the view.
    static Rectangle outlineRect(const Rectangle& r, const OrientedPropertyList& view);
    // The scale of the container relative to its parent container, per axis.
    static std::pair<float, float> scalePair(const Container& c);
    // The rounded rectangle of the container's box r, in the container's node coordinates.
    static qzlayout::RoundedRect roundedRectOf(const Container& c, const Rectangle& r,
                                               bool inverse);

  private:
    enum class Chain { kPlain, kPage, kLine, kCell, kRow };
    static void addBoxDecorations(qzlayout::LayoutNodeBase& node, const Container& c, Chain chain);
    static void addInlineBoxDecorations(qzlayout::LayoutNodeBase& node, const TextLine& line);
    static void addRunDecorations(qzlayout::TextRunNode& node, const TextLine& line,
                                  size_t runIndex, uint32_t textColor);
    static void addTextShadows(qzlayout::TextRunNode& node, const TextRun& run);
    // Parent, geometry, properties, decorations and children of a node made from a box, or
    // from a fixed frame.
    static void fillBoxNode(qzlayout::LayoutNodeBase& node, const Container& c,
                            const qzlayout::IContent* parent, Chain chain);
    static void fillFrameNode(qzlayout::LayoutNodeBase& node, const FixedFrameContent& c,
                              const qzlayout::IContent* parent);
    static void initFromContainer(qzlayout::LayoutNodeBase& node, const Container& c);
    // Property list, position, opacity and child order, read through the view.
    static void initCommonProperties(qzlayout::LayoutNodeBase& node, const Container& c,
                                     const OrientedPropertyList& view);
    static void initFromFixedFrame(qzlayout::LayoutNodeBase& node, const FixedFrameContent& c);
    static void initFromTextLine(qzlayout::LayoutNodeBase& node, const TextLine& line);
    static void buildChildren(qzlayout::LayoutNodeBase& node, const Container& c);
    static void raiseToSubtreeBottom(qzlayout::LayoutNodeBase& node);
};

class ContainerVisitorBuildLayoutNode : public ContainerVisitorRedirectToSuper {
  public:
    explicit ContainerVisitorBuildLayoutNode(const qzlayout::IContent* parent) : parent_(parent) {}

    // The node built by the last visit (null when none); the caller owns it.
    std::unique_ptr<qzlayout::IContent> takeResult() { return std::move(result_); }

    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& c) override;
    void visit(const DropcapContainer&) override {}
    void visit(const TableAffordanceBottom&) override;
    void visit(const TableAffordanceTop&) override;
    void visit(const TableCell&) override;
    void visit(const TableRow&) override;
    void visit(const TextLine&) override;
    void visit(const TableContainer& c) override;
    void visit(const TextContent& c) override;
    void visit(const ButtonContainer& c) override;
    void visit(const ImageContent& c) override;
    void visit(const ZRVContent& c) override;
    void visit(const PluginContent& c) override;
    void visit(const RenderDocPage& c) override;

  private:
    const qzlayout::IContent* parent_;
    std::unique_ptr<qzlayout::IContent> result_;
};

}  // namespace qz
