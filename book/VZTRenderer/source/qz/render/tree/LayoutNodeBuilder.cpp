// The layout-node visitor and the builders of the node kinds: each node takes the container's
// position, book properties, bounds, transform into the parent and content size, and the nodes
// of the container's children in order.
#include "qz/render/tree/LayoutNodeBuilder.h"

#include "qz/render/content/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerUtils.h"
#include "qz/render/tree/LayoutNodes.h"

namespace qz {

namespace {

template <typename Node>
std::unique_ptr<qzlayout::IContent> buildNode(const Container& c, const qzlayout::IContent*) {
    auto node = std::make_unique<Node>();
    node->setPosition(c.getStartPosition());
    if (const auto& list = c.getPropertyList()) node->setPropertyList(list->getProperties());
    node->setTransform(c.getTransformToParent(true, false));
    const Rectangle bounds = c.getBorderRect();
    node->setBounds(bounds);
    node->setVisualBounds(bounds);
    node->setContentSize(c.getWidth(), c.getHeight());
    for (const Container* child : c.getChildren()) {
        if (!child) continue;
        if (auto built = ContainerUtils::buildLayoutNode(child, node.get())) {
            auto* base = dynamic_cast<qzlayout::LayoutNodeBase*>(built.get());
            if (base) {
                built.release();
                node->addChild(std::unique_ptr<qzlayout::LayoutNodeBase>(base));
            }
        }
    }
    return node;
}

}  // namespace

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildContainerNode(
    const Container& c, const qzlayout::IContent* parent) {
    return buildNode<qzlayout::ContainerContentNode>(c, parent);
}

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildTableNode(
    const Container& c, const qzlayout::IContent* parent) {
    return buildNode<qzlayout::TableContentNode>(c, parent);
}

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildTextNode(
    const Container& c, const qzlayout::IContent* parent) {
    return buildNode<qzlayout::TextContentNode>(c, parent);
}

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildIconNode(
    const Container& c, const qzlayout::IContent* parent) {
    return buildNode<qzlayout::IconNode>(c, parent);
}

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildImageNode(
    const Container& c, const qzlayout::IContent* parent) {
    auto node = buildNode<qzlayout::ImageContentNode>(c, parent);
    dynamic_cast<qzlayout::ImageContentNode&>(*node).elementId = c.getElementId();
    return node;
}

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildZRVNode(
    const Container& c, const qzlayout::IContent* parent) {
    return buildNode<qzlayout::ZRVContentNode>(c, parent);
}

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildPluginNode(
    const Container& c, const qzlayout::IContent* parent) {
    return buildNode<qzlayout::PluginContentNode>(c, parent);
}

std::unique_ptr<qzlayout::IContent> LayoutNodeBuilder::BuildPageNode(
    const Container& c, const qzlayout::IContent* parent) {
    return buildNode<qzlayout::ContainerContentNode>(c, parent);
}

namespace {

// Lines and table parts are built by their parents' builders.
void refuse(const char* className) {
    logErrorf("don't call buildLayoutNode for %s directly", className);
}

}  // namespace

void ContainerVisitorBuildLayoutNode::visit(const Container& c) {
    result_ = LayoutNodeBuilder::BuildContainerNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const TableAffordanceBottom&) {
    refuse("TableAffordanceBottom");
}
void ContainerVisitorBuildLayoutNode::visit(const TableAffordanceTop&) {
    refuse("TableAffordanceTop");
}
void ContainerVisitorBuildLayoutNode::visit(const TableCell&) {
    refuse("TableCell");
}
void ContainerVisitorBuildLayoutNode::visit(const TableRow&) {
    refuse("TableRow");
}
void ContainerVisitorBuildLayoutNode::visit(const TextLine&) {
    refuse("TextLine");
}
void ContainerVisitorBuildLayoutNode::visit(const TableContainer& c) {
    result_ = LayoutNodeBuilder::BuildTableNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const TextContent& c) {
    result_ = LayoutNodeBuilder::BuildTextNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const ButtonContainer& c) {
    result_ = LayoutNodeBuilder::BuildIconNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const ImageContent& c) {
    result_ = LayoutNodeBuilder::BuildImageNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const ZRVContent& c) {
    result_ = LayoutNodeBuilder::BuildZRVNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const PluginContent& c) {
    result_ = LayoutNodeBuilder::BuildPluginNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const RenderDocPage& c) {
    result_ = LayoutNodeBuilder::BuildPageNode(c, parent_);
}

}  // namespace qz
