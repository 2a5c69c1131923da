// A text content laid out by the container layout: the layout pass walks the content flow
// iterator through the text flow it answers.
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/text/ContentFlowTextAdapter.h"

namespace qz {

LayoutResult TextContent::doLayout(const std::shared_ptr<LayoutContext>& context,
                                   const std::shared_ptr<ContentFlowIterator>& flow) {
    if (!flow) return doLayout(std::shared_ptr<const RenderDocSection>(), nullptr);
    const std::shared_ptr<ILayoutState> state = flow->getOwner();
    ContentFlowTextAdapter text(flow, context);
    LayoutResult result = doLayout(state ? state->getSection() : nullptr, &text);
    text.settle();
    return result;
}

}  // namespace qz
