// Filling the metadata of a page from its page state set.
#include "qz/render/document/PageMetadata.h"

#include <algorithm>

#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// Book trees nest a few levels; the search stops far below any real depth.
constexpr int kSpreadMaxDepth = 1000;

bool isSpreadContainer(const Container& c) {
    const qzsdk::PropertyValue layout = c.getOrientedProperties().getProperty(csym::kLayout);
    if (!layout.isSymbol()) return false;
    const uint32_t symbol = layout.asUnsignedInt();
    return symbol == StandardContainer::kPageSpread || symbol == StandardContainer::kFacingPage ||
           symbol == StandardContainer::kConnectedPageSpread;
}

const Container* findSpread(const Container& c, int depth) {
    if (depth > kSpreadMaxDepth) return nullptr;
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        if (isSpreadContainer(*child)) return child;
        if (const Container* found = findSpread(*child, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

uint8_t spreadPageCount(const Container& root) {
    const Container* spread = findSpread(root, 0);
    if (spread == nullptr) return 1;
    // A spread of more pages than the count holds reports the most it can.
    return static_cast<uint8_t>(std::min<size_t>(spread->getChildren().size(), 255));
}

std::shared_ptr<PageMetadata> buildPageMetadata(const std::shared_ptr<PageStateSet>& set) {
    auto metadata = std::make_shared<PageMetadata>();
    if (!set) return metadata;
    const bool wasBusy = set->isBusy();
    if (!wasBusy) set->setBusy(true);
    set->restore();
    const auto shown = set->getCurrentSubPage();
    if (shown.second) {
        metadata->setPageStates(buildStepviewPanelStates(set));
        metadata->setSpreadPageCount(spreadPageCount(*shown.second));
        metadata->setFirstPageFlag(shown.second->getFirstPageFlag());
        metadata->setSecondPageFlag(shown.second->getSecondPageFlag());
    }
    if (!wasBusy) set->setBusy(false);
    return metadata;
}

}  // namespace qz
