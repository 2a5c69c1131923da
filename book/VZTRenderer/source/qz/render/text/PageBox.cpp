// Page boxes: the layout state's queue of boxes waiting for a page, and the box of a
// component.
#include "qz/render/text/PageBox.h"

#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/EmbeddedComponent.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/layout/Container.h"

namespace qz {

void PageBox::queue(ILayoutState& state, std::shared_ptr<PageBox> box) {
    // The state's pending items are the boxes waiting for a page.
    state.pushPendingBack(std::static_pointer_cast<const void>(std::move(box)));
}

std::shared_ptr<PageBox> PageBox::takeNext(ILayoutState& state) {
    const std::shared_ptr<const void> item = state.popPending();
    return std::const_pointer_cast<PageBox>(std::static_pointer_cast<const PageBox>(item));
}

void ComponentPageBox::prepare(TextContent& content) {
    placed_.reset();
    if (component_) component_->buildContent(&content);
}

const RenderPropertyList* ComponentPageBox::getStyle() const {
    return component_ ? component_->getRenderProperties().get() : nullptr;
}

int ComponentPageBox::place(const Rectangle& area, LayoutResult& result) {
    if (!component_) return kNotPlaced;
    const int answer = component_->layout(area.width, area.height, result);
    if (answer == kNotPlaced || answer == kNoRoom || answer == kNoRoomHere) return answer;
    placed_ = component_->takeContent();
    if (!placed_) return kNotPlaced;
    placed_->setPositionOffset(area.x, area.y);
    return answer;
}

std::unique_ptr<Container> ComponentPageBox::takeContainer() {
    return std::move(placed_);
}

}  // namespace qz
