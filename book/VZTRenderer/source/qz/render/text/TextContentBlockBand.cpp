// The band a block between paragraphs takes in its column.
#include <memory>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/layout/ContentFlowIterator.h"

namespace qz {

bool TextContent::findBlockBand(ILayoutState& state, const qzsdk::IStructure& structure,
                                text::LineSlot& slot,
                                const std::shared_ptr<RenderPropertyList>& style, float neededWidth,
                                float available, bool widthGiven, bool heightGiven,
                                float neededHeight, Container* block) {
    // A block whose own flow stopped part way on the page before goes on beside the floats
    // that go on with it.
    bool continuation = false;
    if (const std::shared_ptr<ContentFlowIterator> kept =
            state.findFlowIterator(const_cast<qzsdk::IStructure&>(structure).getElementID())) {
        continuation = !kept->isAtEnd(true, true) &&
                       (kept->startsMidContent(true) || kept->hasPendingContent());
    }
    flowRegions.findLineSpace(slot, style, neededWidth, neededHeight, available, widthGiven,
                              heightGiven, continuation);
    if (slot.width > 0 && slot.columnIndex >= flowRegions.markedColumnCount() &&
        FloatLayout::hasPendingFloats(*this, state)) {
        // The first band in a fresh column: the floats left from the page before go there
        // first.
        const int32_t column = slot.columnIndex;
        if (continuePendingFloats(state.shared_from_this())) {
            slot = text::LineSlot();
            slot.columnIndex = column;
            return false;
        }
    }
    // The container sets itself up for the band again: its user margins are read afresh.
    if (slot.width > 0 && block != nullptr) block->mutableBoxModel().clearUserMargins();
    return slot.narrowed != 0;
}

}  // namespace qz
