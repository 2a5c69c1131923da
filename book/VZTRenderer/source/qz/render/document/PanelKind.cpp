// Finding which kind of page state set a laid-out page needs.
#include <cstdio>
#include <vector>

#include "qz/render/document/PageStateSet.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Book trees nest a few levels; the walk stops far below any real depth.
constexpr int kKindMaxDepth = 1000;

bool visitForKind(const Container& c, int depth, PanelKind& out) {
    if (depth > kKindMaxDepth) return false;
    if (ContainerUtils::isVirtualPanelEnabled(&c)) {
        out.virtualPanelContainer = c.getElementId();
        return true;
    }
    if (ContainerUtils::hasZoomInAction(c)) {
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
