// The container of an object embedded in a text content's lines: the one the layout state
// builds for it, or, when it builds none, a box that scales the object's content to fit,
// laid out while the pagination policy lets content overflow.
#include <functional>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/Scale2FitContainer.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// A copy of the structure whose descendants are copies too, none of them with a width or a
// height: the book's own structures are left as they are.
std::shared_ptr<qzsdk::IStructure> copyWithoutSizes(const qzsdk::IStructure& structure,
                                                    bool strip) {
    std::shared_ptr<qzsdk::IStructure> copy = structure.duplicate();
    if (!copy) return nullptr;
    if (strip && copy->getPropertyList()) {
        copy->getPropertyList()->unsetProperty(qzsdk::qzSymbol("width"), false);
        copy->getPropertyList()->unsetProperty(qzsdk::qzSymbol("height"), false);
    }
    std::vector<std::shared_ptr<qzsdk::IStructure>>& children = copy->getChildList();
    for (std::shared_ptr<qzsdk::IStructure>& child : children) {
        if (!child) continue;
        std::shared_ptr<qzsdk::IStructure> own = copyWithoutSizes(*child, true);
        if (!own) continue;
        own->setParent(copy.get());
        child = std::move(own);
    }
    return copy;
}

// While an embedded object's box is laid out, the state's pagination policy lets content
// overflow both ways; the policy gets its own level back when the box is done. A policy that
// already lets content overflow is left alone (a box nested in the box finds it so).
class OverflowWhileInline {
  public:
    explicit OverflowWhileInline(const std::shared_ptr<PaginationLayoutPolicy>& policy) {
        if (!policy || (policy->isRelaxed() && policy->allowsVerticalOverflow())) return;
        policy_ = policy;
        policy_->saveRelaxation();
        if (!policy_->isRelaxed()) policy_->PaginationLayoutPolicy::relax();
        if (!policy_->allowsVerticalOverflow()) policy_->PaginationLayoutPolicy::relax();
    }
    ~OverflowWhileInline() {
        if (policy_) policy_->restoreRelaxation();
    }
    OverflowWhileInline(const OverflowWhileInline&) = delete;
    OverflowWhileInline& operator=(const OverflowWhileInline&) = delete;

  private:
    std::shared_ptr<PaginationLayoutPolicy> policy_;
};

}  // namespace

Container* TextContent::createInlineObjectContainer(
    ILayoutState* layoutState, const std::shared_ptr<qzsdk::IStructure>& structure,
    InlineObjectRecord* inlineObject, const text::SizeLimits& sizeLimits, uint32_t,
    LayoutResult& result) {
    if (!structure) return nullptr;
    std::shared_ptr<ILayoutState> made;
    if (layoutState == nullptr) {
        made = ILayoutState::create(nullptr);
        layoutState = made.get();
    }
    std::shared_ptr<RenderPropertyList> style =
        std::const_pointer_cast<RenderPropertyList>(getPropertyList());
    if (auto built = layoutState->buildInlineObjectContainer(structure, style, sizeLimits, 0,
                                                             inlineObject)) {
        return built.release();
    }
    return createScaleToFitContainer(*layoutState, *structure, sizeLimits[0], result);
}

Container* TextContent::createScaleToFitContainer(ILayoutState& layoutState,
                                                  const qzsdk::IStructure& structure,
                                                  const text::SizeLimit& limit,
                                                  LayoutResult& result) {
    result.clear();
    const OverflowWhileInline overflow(layoutState.getPolicy());
    std::shared_ptr<qzsdk::IStructure> story = copyWithoutSizes(structure, false);
    if (!story) return nullptr;
    auto boxStyle = std::make_shared<RenderPropertyList>(getDigitalBook());
    auto box = std::make_unique<Scale2FitContainer>(boxStyle);
    box->applyProperties(this, nullptr);
    std::shared_ptr<ContentFlowIterator> flow =
        layoutState.createFlowIterator(story, 0, story->getElementID());
    const BoxLayoutOutcome outcome = box->layout(
        limit.width, limit.height, Container::getContentRectSize(this, limit.width, limit.height),
        nullptr, 0, Rectangle{}, flow.get());
    // The box keeps the size it was laid out at along the text.
    const qzsdk::PropertyValue mode =
        getPropertyList() ? getPropertyList()->getProperty(qzsdk::qzSymbol("writing_mode"))
                          : qzsdk::PropertyValue();
    const bool horizontal =
        !mode.isSymbol() || mode.getPayload() == qzsdk::qzSymbol("horizontal_tb");
    boxStyle->setProperty(
        horizontal ? qzsdk::qzSymbol("fixed_width") : qzsdk::qzSymbol("fixed_height"),
        qzsdk::PropertyValue::fromFloat(horizontal ? box->getWidth() : box->getHeight(),
                                        qzsdk::PropertyValue::px),
        false);
    box->setSize(box->getAvailableWidth(), box->getAvailableHeight());
    // Laid out inline: its design size is fixed along the text.
    box->setRefitLocked(true);
    LayoutResult own = box->doLayout(nullptr, flow);
    box->finishLayout(own, nullptr, &outcome);
    result.merge(own);
    return box.release();
}

}  // namespace qz
