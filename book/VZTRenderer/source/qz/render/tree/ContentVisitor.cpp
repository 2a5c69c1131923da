// Child harvesters, the node-kind visitor, the opacity and child-order helpers and the tree walk.
#include "qz/render/tree/ContentVisitor.h"

#include <algorithm>

#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

// Gathers the direct children of a layout node and walks layout trees. A harvester first puts the
// node itself to its filter; an accepted node calls back the visit for its interface, which
// refills children with the entries that pass the same filter. The two walks recurse depth-first
// over a null-free copy of each child list, sorted by the child-order property on request, and
// hand a true stop result up through all levels.
BaseChildHarvester::BaseChildHarvester(const IContent& node, Filter f) : filter(std::move(f)) {
    run(node);
}

void BaseChildHarvester::run(const IContent& node) {
    if (filter && !filter(node)) return;
    // Vector resources and icons have no harvesting visit here, so children stays empty for them.
    node.accept(*this);
}

void BaseChildHarvester::harvest(const IContent& node) {
    children.clear();
    const ISequence<const IContent*>& seq = node.getChildren();
    const uint32_t n = seq.size();
    for (uint32_t i = 0; i < n; ++i) {
        const IContent* child = seq.at(i);
        if (child == nullptr) continue;
        if (filter && !filter(*child)) continue;
        children.push_back(child);
    }
}

// The base constructor used here only stores the filter, so run must follow. A node with opacity 0
// yields no children, however opaque they are.
RenderChildHarvester::RenderChildHarvester(const IContent& node)
    : BaseChildHarvester([](const IContent& n) { return getNodeOpacity(n) > 0.0f; }) {
    run(node);
}

std::vector<const IContent*> RenderChildHarvester::harvest(const IContent& node) {
    RenderChildHarvester h(node);
    return h.children;
}

// The flags are set but never cleared, so each node needs a new visitor. The callables capture
// this, so a copy would still write to the original.
LayoutNodeInfoVisitor::LayoutNodeInfoVisitor() {
    onRun = [this](const IRun&) { isRun = 1; };
    onTextLine = [this](const ITextLine&) { isTextLine = 1; };
    onZRVResource = [this](const IZRVResource&) { isVectorGraphics = 1; };
}

// Clamps to 0 to 1: 1.7 gives 1, -0.2 gives 0, and a value that is not a number counts as opaque.
float getNodeOpacity(const IContent& node) {
    const qzsdk::PropertyValue v = node.getProperty(qzsdk::qzSymbol("fill_opacity"));
    if (!v.isNumber()) return 1.0f;
    const float o = v.asFloat();
    if (o >= 1.0f) return 1.0f;
    if (o <= 0.0f) return 0.0f;
    return o;
}

namespace {

// Without a number the order is 0, so orders 2, none, 1 sort as none, 1, 2; the stable sorts below
// keep ties in sequence order.
int32_t childOrder(const IContent& node) {
    const qzsdk::PropertyValue v = node.getProperty(kChildOrderProperty);
    return v.isNumber() ? v.asInt() : 0;
}

}  // namespace

bool isChildOrderBefore(const IContent& a, const IContent& b) {
    return childOrder(a) < childOrder(b);
}

// A stop returns at once, so leave runs neither for that node nor for its ancestors. Skipping
// children still lets a post-order visit and leave run.
bool LayoutTreeUtils::walkTree(const IContent* node, ContentVisitor& visitor, bool sortChildren,
                               bool preOrder, const TraversalCallbacks& callbacks) {
    if (node == nullptr) return false;
    if (callbacks.enter) callbacks.enter(node);
    if (preOrder) {
        node->accept(visitor);
        if (callbacks.stop && callbacks.stop(node)) return true;
    }
    if (!(callbacks.skipChildren && callbacks.skipChildren(node))) {
        std::vector<const IContent*> children;
        const ISequence<const IContent*>& seq = node->getChildren();
        for (uint32_t i = 0; i < seq.size(); ++i) {
            if (seq.at(i) != nullptr) children.push_back(seq.at(i));
        }
        if (sortChildren) {
            std::stable_sort(
                children.begin(), children.end(),
                [](const IContent* a, const IContent* b) { return isChildOrderBefore(*a, *b); });
        }
        for (const IContent* child : children) {
            if (walkTree(child, visitor, sortChildren, preOrder, callbacks)) return true;
        }
    }
    if (!preOrder) {
        node->accept(visitor);
        if (callbacks.stop && callbacks.stop(node)) return true;
    }
    if (callbacks.leave) callbacks.leave(node);
    return false;
}

bool LayoutTreeUtils::walkTree(const IContent* node, uint32_t context, int orderMode,
                               bool visitNodes, WalkCallbacks callbacks) {
    if (node == nullptr) return false;
    if (callbacks.reached) callbacks.reached(node);
    // With visitNodes false, visit is never asked, so the walk cannot stop early and returns
    // false.
    if (visitNodes && callbacks.visit && callbacks.visit(node)) return true;
    // Pruning returns false, so the walk goes on with the siblings.
    if (callbacks.prune && callbacks.prune(node)) return false;
    std::vector<const IContent*> children;
    const ISequence<const IContent*>& seq = node->getChildren();
    for (uint32_t i = 0; i < seq.size(); ++i) {
        if (seq.at(i) != nullptr) children.push_back(seq.at(i));
    }
    if (orderMode == 1) {
        std::stable_sort(
            children.begin(), children.end(),
            [](const IContent* a, const IContent* b) { return isChildOrderBefore(*a, *b); });
    }
    for (const IContent* child : children) {
        if (walkTree(child, context, orderMode, visitNodes, callbacks)) return true;
    }
    return false;
}

}  // namespace qzlayout
