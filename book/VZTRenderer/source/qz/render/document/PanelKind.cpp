// Finding which kind of page state set a laid-out page needs.
#include <cstdio>
#include <vector>

#include "qz/render/document/PageStateSet.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/tree/Container.h"
#include "qz/render/tree/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::PropertyName kKindActivate = qzsdk::qzSymbol("activate");
constexpr qzsdk::PropertyName kKindAction = qzsdk::qzSymbol("action");
constexpr qzsdk::SymbolID kKindZoomIn = qzsdk::qzSymbol("zoom_in");
// Book trees nest a few levels; the walk stops far below any real depth.
constexpr int kKindMaxDepth = 1000;

// Whether the container's "activate" list holds a zoom_in action.
bool activatesZoomPanel(const Container& c) {
    const qzsdk::PropertyValue value = c.getOrientedProperties().getProperty(kKindActivate);
    const std::vector<qzsdk::PropertyValue>* items = nullptr;
    if (!value.asList(&items) || items == nullptr) return false;
    for (const auto& item : *items) {
        auto list = item.asPropertyList();
        if (!list) continue;
        const qzsdk::PropertyValue action = list->getProperty(kKindAction);
        if (!action.isSymbol()) {
            if (isLogLevelEnabled(2)) {
                std::puts("QZ-ERROR:   action property missing from action specification");
            }
            continue;
        }
        if (action.asUnsignedInt() == kKindZoomIn) return true;
    }
    return false;
}

bool visitForKind(const Container& c, int depth, PanelKind& out) {
    if (depth > kKindMaxDepth) return false;
    if (ContainerUtils::isVirtualPanelEnabled(&c)) {
        out.virtualPanelContainer = c.getElementId();
        return true;
    }
    if (activatesZoomPanel(c)) {
        out.ordinal = true;
        return true;
    }
    for (const Container* child : c.getChildren()) {
        if (child != nullptr && visitForKind(*child, depth + 1, out)) return true;
    }
    return false;
}

}  // namespace

PanelKind findPanelKind(const RenderDocPage& page) {
    PanelKind kind;
    for (const Container* child : page.getChildren()) {
        if (child != nullptr && visitForKind(*child, 1, kind)) break;
    }
    return kind;
}

}  // namespace qz
