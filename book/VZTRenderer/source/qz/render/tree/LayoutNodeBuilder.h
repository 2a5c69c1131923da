// Turning laid-out containers into nodes of the read-only layout tree: the visitor that picks
// the builder for each container class, and the builders of the node kinds.
#pragma once

#include <memory>

#include "qz/render/tree/ContainerVisitor.h"
#include "qz/render/tree/ContentVisitor.h"

namespace qz {

class Container;

class LayoutNodeBuilder {
  public:
    // Each builds the node of its kind for the container below the parent node, with the
    // container's position, book properties, bounds, transform and content size, and the nodes of
    // its children.
    static std::unique_ptr<qzlayout::IContent> BuildContainerNode(const Container& c,
                                                                  const qzlayout::IContent* parent);
    static std::unique_ptr<qzlayout::IContent> BuildTableNode(const Container& c,
                                                              const qzlayout::IContent* parent);
    static std::unique_ptr<qzlayout::IContent> BuildTextNode(const Container& c,
                                                             const qzlayout::IContent* parent);
    static std::unique_ptr<qzlayout::IContent> BuildIconNode(const Container& c,
                                                             const qzlayout::IContent* parent);
    static std::unique_ptr<qzlayout::IContent> BuildImageNode(const Container& c,
                                                              const qzlayout::IContent* parent);
    static std::unique_ptr<qzlayout::IContent> BuildZRVNode(const Container& c,
                                                            const qzlayout::IContent* parent);
    static std::unique_ptr<qzlayout::IContent> BuildPluginNode(const Container& c,
                                                               const qzlayout::IContent* parent);
    static std::unique_ptr<qzlayout::IContent> BuildPageNode(const Container& c,
                                                             const qzlayout::IContent* parent);
};

class ContainerVisitorBuildLayoutNode : public ContainerVisitorRedirectToSuper {
  public:
    explicit ContainerVisitorBuildLayoutNode(const qzlayout::IContent* parent) : parent_(parent) {}

    // The node built by the last visit (null when none); the caller owns it.
    std::unique_ptr<qzlayout::IContent> takeResult() { return std::move(result_); }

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
