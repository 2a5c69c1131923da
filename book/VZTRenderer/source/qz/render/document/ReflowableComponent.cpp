// A reflowable component's shared part: lazy building, the common property rule and the
// pagination policy handed to its content's page.
#include "qz/render/document/ReflowableComponent.h"

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/Container.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kReflowPosition = qzsdk::qzSymbol("position");
constexpr qzsdk::SymbolID kReflowFloat = qzsdk::qzSymbol("float");
constexpr qzsdk::SymbolID kReflowGrid = qzsdk::qzSymbol("grid_system");
constexpr qzsdk::SymbolID kReflowInherit = qzsdk::qzSymbol("inherit");
constexpr qzsdk::SymbolID kReflowDefault = qzsdk::qzSymbol("default");

}  // namespace

ReflowableComponent::ReflowableComponent(const std::shared_ptr<RenderDocSection>& section,
                                         Container* context)
    : layoutState_(LayoutState::create(section)), context_(context), positionMode_(kReflowDefault) {}

ReflowableComponent::~ReflowableComponent() = default;

std::unique_ptr<Container> ReflowableComponent::takeContent() { return std::move(content_); }

int ReflowableComponent::layout(float width, float height, LayoutResult& result) {
    if (!content_ && !buildContent(context_)) return kNothingLaidOut;
    return layoutContent(width, height, result);
}

void ReflowableComponent::applyCommonRule() {
    if (!renderProperties_) return;
    const OrientedPropertyList view(renderProperties_);
    const auto inherit = qzsdk::PropertyValue::fromSymbol(kReflowInherit);
    view.setPropertyIfAbsent(kReflowPosition, inherit, true);
    view.setPropertyIfAbsent(kReflowFloat, inherit, true);
    view.setPropertyIfAbsent(kReflowGrid, qzsdk::PropertyValue::fromString("1", 1), true);
    const qzsdk::PropertyValue position = view.getProperty(kReflowPosition);
    positionMode_ = position.isSymbol() && position.getPayload() != 0 ? position.getPayload()
                                                                       : kReflowDefault;
}

void ReflowableComponent::givePolicyToContentPage() {
    if (!content_ || !layoutState_ || content_->getPaginationLayoutPolicy()) return;
    if (auto* page = dynamic_cast<RenderDocPage*>(content_->getRootContainer())) {
        page->setLayoutPolicy(layoutState_->getPolicy());
    }
}

}  // namespace qz
