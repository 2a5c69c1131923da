// A reflowable plug-in component: its box (the container of a reader's note) built over the
// component's properties and laid out into a size through the component's own layout state.
#include "qz/render/document/ReflowablePluginComponent.h"

#include "model/Structure.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/kinds/PluginContent.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kPluginStoryName = qzsdk::qzSymbol("story_name");

qzsdk::SymbolID pluginStoryOf(const std::shared_ptr<qzsdk::IStructure>& structure) {
    const auto properties = structure ? structure->getPropertyList() : nullptr;
    const qzsdk::PropertyValue story =
        properties ? properties->getProperty(kPluginStoryName) : qzsdk::PropertyValue();
    return story.isSymbol() ? story.getPayload() : 0;
}

}  // namespace

std::shared_ptr<__ReflowablePluginComponent> __ReflowablePluginComponent::create(
    const std::shared_ptr<RenderDocSection>& section, Container* context,
    const RenderPropertyList& properties) {
    return std::shared_ptr<__ReflowablePluginComponent>(
        new __ReflowablePluginComponent(section, context, properties));
}

__ReflowablePluginComponent::__ReflowablePluginComponent(
    const std::shared_ptr<RenderDocSection>& section, Container* context,
    const RenderPropertyList& properties)
    : ReflowableComponent(section, context) {
    renderProperties_ = properties.clone(true);
}

__ReflowablePluginComponent::~__ReflowablePluginComponent() = default;

bool __ReflowablePluginComponent::buildContent(Container* context) {
    if (content_ && context == context_) return true;
    content_.reset();
    context_ = context;
    if (!renderProperties_) return false;
    // The note's box is styled from the reading settings of the section it is laid out in.
    const std::shared_ptr<RenderDocSection> section =
        layoutState_ ? layoutState_->getSection() : nullptr;
    auto box = std::make_unique<NoteComponentContainer>(
        renderProperties_, section ? section->getLayoutSettings() : nullptr);
    if (context != nullptr) box->setStructure(context->getStructure());
    content_ = std::move(box);
    applyCommonRule();
    return true;
}

int __ReflowablePluginComponent::layoutContent(float width, float height, LayoutResult& result) {
    if (!content_) return kNothingLaidOut;
    LayoutResult own;
    if (width != 0) {
        givePolicyToContentPage();
        const std::shared_ptr<qzsdk::IStructure> structure = content_->getStructure();
        const std::shared_ptr<ContentFlowIterator> flow = layoutState_->createFlowIterator(
            structure, pluginStoryOf(structure), structure ? structure->getElementID() : 0);
        const BoxLayoutOutcome outcome =
            content_->layout(width, height, Container::getContentRectSize(context_, width, height),
                             nullptr, 0, Rectangle{}, flow.get());
        const std::shared_ptr<PaginationLayoutPolicy> policy =
            content_->getPaginationLayoutPolicy();
        const bool relaxed = policy && policy->isRelaxed();
        const bool fully = policy && policy->isFullyRelaxed();
        if ((!outcome.heightFits && !fully) || (!outcome.widthFits && !relaxed)) {
            own.setStatus(LayoutResult::kDoesNotFit, true);
        } else {
            content_->setSize(content_->getAvailableWidth(), content_->getAvailableHeight());
            own = content_->doLayout(nullptr, flow);
            content_->finishLayout(own, nullptr, &outcome);
        }
    }
    if (own.hasStatus(LayoutResult::kDoesNotFit)) {
        content_.reset();
        return kPluginDoesNotFit;
    }
    content_->setPositionOffset(0.0f, 0.0f);
    layoutState_->clearTables();
    result.merge(own);
    return kPluginLaidOut;
}

void __ReflowablePluginComponent::markDecoration(const PositionSpan& decoration, int32_t kind) {
    auto* plugin = dynamic_cast<PluginContent*>(content_.get());
    if (plugin == nullptr) return;
    qzsdk::Position first = decoration.first;
    qzsdk::Position last = decoration.last;
    plugin->setPositionRange(first, last);
    plugin->attachPayload(decoration, kind);
}

std::shared_ptr<EmbeddedComponent> EmbeddedComponent::createPlugin(
    const std::shared_ptr<RenderDocSection>& section, Container* context,
    const RenderPropertyList& properties) {
    return __ReflowablePluginComponent::create(section, context, properties);
}

}  // namespace qz
