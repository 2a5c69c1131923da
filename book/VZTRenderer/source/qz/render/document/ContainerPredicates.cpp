// Container predicates and null-safe searches used by page states, panel search and hit
// tests, and the numeric test of property-value kinds.
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

// True for a float or integer kind with a unit.
bool isNumericKind(uint32_t kind) {
    // Either bit is enough and the others are ignored: 0x101 and 0x500 pass, 0x200 does not.
    return (kind & 0x100u) != 0 || (kind & 0x400u) != 0;
}

namespace ContainerUtils {

namespace {

constexpr qzsdk::PropertyName kPredicateVirtualPanel = qzsdk::qzSymbol("virtual_panel");
constexpr qzsdk::PropertyName kPredicateConnectedPanels = qzsdk::qzSymbol("qz.connected_panels");
constexpr qzsdk::PropertyName kPredicateFormat = qzsdk::qzSymbol("format");
constexpr qzsdk::SymbolID kPredicatePdf = qzsdk::qzSymbol("pdf");
// Book trees nest a few levels; the searches stop far below any real depth.
constexpr int kPredicateMaxDepth = 1000;

bool hasLayoutSymbol(const Container* c, qzsdk::SymbolID layout) {
    const qzsdk::PropertyValue v = c->getOrientedProperties().getProperty(csym::kLayout);
    // The kind is tested first, so a number that happens to equal the symbol's id does not match.
    return v.isSymbol() && v.asUnsignedInt() == layout;
}

// Searches depth first, testing each child before its descendants; the starting container itself
// is not tested. If the children are A and B, and B holds B1 and B2, the forward order is A, B,
// B1, B2 and the reverse order is B, B2, B1, A.
Container* searchDown(const Container* c, bool reverse, int depth,
                      bool (*match)(const Container*)) {
    // Bounds the recursion; anything deeper counts as not found.
    if (depth > kPredicateMaxDepth) return nullptr;
    const auto& children = c->getChildren();
    const size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
        // In reverse with three children, i = 0 picks index 2.
        Container* child = children[reverse ? n - 1 - i : i];
        if (!child) continue;
        if (match(child)) return child;
        if (Container* found = searchDown(child, reverse, depth + 1, match)) return found;
    }
    return nullptr;
}

}  // namespace

bool isScaleFitLayout(const Container* c) {
    return c && hasLayoutSymbol(c, csym::kLayoutScaleFit);
}

bool isVirtualPanelEnabled(const Container* c) {
    if (!c) return false;
    const qzsdk::PropertyValue v = c->getOrientedProperties().getProperty(kPredicateVirtualPanel);
    return v.isSymbol() && v.asUnsignedInt() == csym::kEnabled;
}

bool hasConnectedPanels(const Container* c) {
    if (!c) return false;
    const qzsdk::PropertyValue v =
        c->getOrientedProperties().getProperty(kPredicateConnectedPanels);
    // An unset property counts as no connected panels, without being converted to a bool.
    return !v.isUnset() && v.asBool();
}

Container* findFirstImage(const Container* c) {
    return c ? searchDown(c, false, 0, isImageContainer) : nullptr;
}

Container* findLastScaleFitContainer(const Container* c) {
    // Because a parent is tested before its children in reverse too, a matching container wins
    // over matches nested inside it.
    return c ? searchDown(c, true, 0, isScaleFitLayout) : nullptr;
}

bool isImageContainer(const Container* c) {
    return c && c->getContentType() == kContentImage;
}

bool isPdfImage(const Container* c) {
    // Also covers a null container, so the properties below are read only from a real image.
    if (!isImageContainer(c)) return false;
    const qzsdk::PropertyValue v = c->getOrientedProperties().getProperty(kPredicateFormat);
    return v.isSymbol() && v.asUnsignedInt() == kPredicatePdf;
}

bool hasColor(const Container* c) {
    return c && c->usesColor();
}

Container* findScrollAncestor(const Container* c) {
    // Starts with the container itself, so a scroll container finds itself. The depth limit ends
    // the walk after 1001 containers even if the parent chain never ends.
    for (int depth = 0; c && depth <= kPredicateMaxDepth; c = c->getParent(), ++depth) {
        if (c->getContentType() == kContentScroll) return const_cast<Container*>(c);
    }
    return nullptr;
}

}  // namespace ContainerUtils

}  // namespace qz
