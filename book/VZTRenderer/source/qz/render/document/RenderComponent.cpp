// A render component: its layout chosen by conditions, its content container built from that
// layout and laid out through the component's own layout state, and the flows of its
// parameters.
#include "qz/render/document/RenderComponent.h"

#include "model/ComponentImpl.h"
#include "model/ComponentLayoutImpl.h"
#include "model/LayoutImpl.h"
#include "model/Structure.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/document/SectionFlow.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/IDocument.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/text/ContentFlowTextAdapter.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Lays out one component of a book inside a container of a page and hands the finished content
// back to that container. layoutNamedComponent looks up the definition, makes a component for the
// container, runs its layout and takes the content out of it. buildContent has to succeed before
// layoutContent has anything to fill: it settles the alternatives, the properties, the chosen
// layout and the content container, in that order, because each one is needed by the next. The
// flows come from createFlow, which looks among the component's parameters before it turns to the
// section's stories.
constexpr qzsdk::SymbolID kComponentLayoutName = qzsdk::qzSymbol("layout");
constexpr qzsdk::SymbolID kComponentName = qzsdk::qzSymbol("component_name");
constexpr qzsdk::SymbolID kComponentFootnote = qzsdk::qzSymbol("footnote");
constexpr qzsdk::SymbolID kComponentStoryName = qzsdk::qzSymbol("story_name");
constexpr int kComponentTextContent = 18;
// The built-in icon that marks content going on beyond its size, and its size in pixels.
constexpr uint32_t kComponentOverflowIcon = 3;
constexpr float kComponentMarkerSize = 32.0f;

// Answers 0 for an unset value or one of another kind, so callers can treat 0 as "no name given".
qzsdk::SymbolID componentSymbolOf(const qzsdk::PropertyValue& v) {
    return v.isSymbol() ? v.getPayload() : 0;
}

IDocument* componentDocumentOf(const RenderDocSection* section) {
    DocumentRender* renderer = section ? section->getRenderer() : nullptr;
    return renderer ? renderer->getDocument() : nullptr;
}

}  // namespace

std::shared_ptr<RenderComponent> RenderComponent::create(
    const std::shared_ptr<RenderDocSection>& section, Container* context,
    std::shared_ptr<qzsdk::IComponent> definition) {
    std::shared_ptr<RenderComponent> component(
        new RenderComponent(section, context, std::move(definition)));
    // The layout state is told of its component here and not in the constructor, because it takes
    // the shared pointer, which exists only once construction is over.
    component->layoutState_->setComponent(component);
    return component;
}

RenderComponent::RenderComponent(const std::shared_ptr<RenderDocSection>& section,
                                 Container* context, std::shared_ptr<qzsdk::IComponent> definition)
    : ReflowableComponent(section, context), definition_(std::move(definition)) {}

RenderComponent::~RenderComponent() = default;

std::shared_ptr<RenderDocSection> RenderComponent::getSection() const {
    return layoutState_ ? layoutState_->getSection() : nullptr;
}

bool RenderComponent::isFinished() {
    // A component without a layout state counts as unfinished.
    return layoutState_ && layoutState_->isFinished(1);
}

qzsdk::SymbolID RenderComponent::findFlowId(const ContentFlowIterator* flow) const {
    return layoutState_ ? layoutState_->getStoryIdFor(flow) : 0;
}

std::shared_ptr<qzsdk::IConditionalLayout> RenderComponent::chooseLayout() {
    // Reads alternatives_ and renderProperties_, so buildContent sets both before it calls this.
    // The test for an empty list keeps back() below from being called on an empty vector.
    std::vector<std::shared_ptr<qzsdk::IConditionalLayout>>& layouts = alternatives_->getLayouts();
    if (layouts.empty()) return nullptr;
    RenderConditionContext conditions(layoutState_, renderProperties_.get());
    // The last layout is never evaluated, since it is the fallback whatever its condition says.
    // With three layouts, 0 and 1 are tested in order and 2 is returned when neither holds.
    // Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < layouts.size(); ++i) {
        if (!layouts[i]) continue;
        // A condition that yields no value counts as not holding, just like one that yields false.
        const qzsdk::PropertyValue holds = layouts[i]->evaluate(&conditions);
        if (!holds.isUnset() && holds.asBool()) return layouts[i];
    }
    return layouts.back();
}

bool RenderComponent::buildContent(Container* context) {
    // The context serves as the key of the built content. Once that content has been dropped or
    // handed over, the same context builds it anew.
    if (content_ && context == context_) return true;
    // The old content goes before anything can fail, so a false answer leaves no container of an
    // earlier context behind for layoutContent to fill.
    content_.reset();
    context_ = context;
    const std::shared_ptr<RenderDocSection> section = getSection();
    const std::shared_ptr<qzsdk::__PropertyList> own =
        definition_ ? definition_->getPropertyList() : nullptr;
    const qzsdk::SymbolID layoutName =
        own ? componentSymbolOf(own->getProperty(kComponentLayoutName)) : 0;
    IDocument* document = componentDocumentOf(section.get());
    alternatives_ = document ? document->getComponentLayout(layoutName) : nullptr;
    // A layout without alternatives has nothing to choose: it counts as missing.
    if (alternatives_ && alternatives_->getLayouts().empty()) alternatives_.reset();
    if (!alternatives_) {
        if (isLogLevelEnabled(2)) logErrorf("can't find layout %d", static_cast<int>(layoutName));
        return false;
    }
    // The list works on a duplicate, so what is set on it later does not reach the definition,
    // which other components of the same name may share. It has to exist before chooseLayout,
    // whose conditions read the view's properties from it.
    renderProperties_ = std::make_shared<RenderPropertyList>(
        section.get(), own ? own->duplicate() : qzsdk::createNewPropertyList(nullptr));
    chosen_ = chooseLayout();
    const std::shared_ptr<qzsdk::IStructure> structure =
        chosen_ ? chosen_->getStructure() : nullptr;
    content_ = layoutState_->buildContainer(structure, context);
    if (!content_) return false;
    const qzsdk::PropertyValue name =
        own ? own->getProperty(kComponentName) : qzsdk::PropertyValue();
    // The component's name is copied onto the content's own list, so that it can be read from the
    // container; a definition without a name leaves that list as it is.
    if (!name.isUnset() && content_->getPropertyList()) {
        std::const_pointer_cast<RenderPropertyList>(content_->getPropertyList())
            ->setProperty(kComponentName, name, true);
    }
    applyCommonRule();
    // The content's list becomes the parent only now, when the container exists. The conditions in
    // chooseLayout were therefore evaluated without anything inherited from it.
    renderProperties_->setParent(std::const_pointer_cast<RenderPropertyList>(
        std::shared_ptr<const RenderPropertyList>(content_->getPropertyList())));
    return true;
}

int RenderComponent::layoutContent(float width, float height, LayoutResult& result) {
    if (!content_) return kNothingLaidOut;
    // Footnotes leave before any box layout. Both ways out answer kFootnoteHandled with content_
    // empty, so a refused footnote is not tried again as an ordinary box.
    if (positionMode_ == kComponentFootnote) {
        // Footnotes go into the text content they belong to; elsewhere they are refused.
        auto* text = context_ != nullptr && context_->getContentType() == kComponentTextContent
                         ? dynamic_cast<TextContent*>(context_)
                         : nullptr;
        if (text == nullptr) {
            if (isLogLevelEnabled(2))
                logErrorf("Footnote in non-text container %d",
                          context_ ? static_cast<int>(context_->getElementId()) : 0);
            content_.reset();
            return kFootnoteHandled;
        }
        placeFootnote(*text, result);
        return kFootnoteHandled;
    }
    // The result is gathered apart and merged into the caller's only at the end, so a component
    // that lays nothing out leaves the caller's result untouched. A width of 0 skips the layout
    // and ends in the same empty case.
    LayoutResult own;
    if (width != 0) {
        givePolicyToContentPage();
        PageLayoutState& page = layoutState_->getPageLayoutState();
        const Container* root = context_ ? context_->getPageRoot() : nullptr;
        // The page size given to the component's state is the content area of the surrounding page
        // when there is one, not the box it is laid into; without a page root the box itself
        // stands in.
        const Rectangle area = root ? root->getContentRect() : Rectangle{0, 0, width, height};
        page.firstContentWidth = area.width;
        page.firstContentHeight = area.height;
        page.hasFirstContentSize = true;
        layoutStory(width, height, own);
    }
    // No positions means nothing was placed. The container is dropped as well, so the next
    // buildContent starts afresh.
    if (!own.getPositions() || own.getPositions()->size() == 0) {
        content_.reset();
        return kNothingLaidOut;
    }
    content_->setPositionOffset(0.0f, 0.0f);
    // This has to be asked before the tables are cleared below, because the answer depends on how
    // far the flows have been read.
    if (!isFinished()) addOverflowMarker();
    // Each layout starts the component's flows from the top.
    layoutState_->clearTables();
    result.merge(own);
    return kContentLaidOut;
}

void RenderComponent::placeFootnote(TextContent& text, LayoutResult& result) {
    // Taking the content into a local empties content_ at once and destroys the container on every
    // way out, while its structure is still at hand for the flow.
    const std::unique_ptr<Container> taken = std::move(content_);
    const std::shared_ptr<qzsdk::IStructure> structure = taken->getStructure();
    // The story name is read from the chosen layout's own properties here, while layoutStory reads
    // it from the content container's.
    const auto own = chosen_ ? chosen_->getPropertyList() : nullptr;
    const qzsdk::SymbolID story = own ? componentSymbolOf(own->getProperty(kComponentStoryName)) : 0;
    // The story's flow (a parameter of the component), else the content's own structures.
    const std::shared_ptr<ContentFlowIterator> flow =
        story != 0 ? layoutState_->getOrCreateFlow(story)
                   : layoutState_->createFlowIterator(structure, 0,
                                                      structure ? structure->getElementID() : 0);
    // Without a flow no lines are placed, yet the caller still reports the footnote as handled.
    if (!flow) return;
    ContentFlowTextAdapter lines(flow, nullptr);
    text.layoutFootnoteLines(&lines, result);
    lines.settle();
}

void RenderComponent::layoutStory(float width, float height, LayoutResult& own) {
    const qzsdk::SymbolID story =
        componentSymbolOf(content_->getOrientedProperties().getProperty(kComponentStoryName));
    const std::shared_ptr<qzsdk::IStructure> structure = content_->getStructure();
    if (story == 0) {
        // With neither a story name nor a structure the result stays empty, which layoutContent
        // turns into kNothingLaidOut.
        if (structure) layoutState_->layoutStory(structure, *content_, width, height, own);
        return;
    }
    const std::shared_ptr<ContentFlowIterator> flow = layoutState_->getOrCreateFlow(story);
    // The steps build on each other: layout works out the available size, setSize takes that size
    // over, doLayout fills the box from the flow, and finishLayout needs both the result and the
    // outcome of the first step.
    const BoxLayoutOutcome outcome =
        content_->layout(width, height, Container::getContentRectSize(context_, width, height),
                         nullptr, 0, Rectangle{}, flow.get());
    content_->setSize(content_->getAvailableWidth(), content_->getAvailableHeight());
    own = content_->doLayout(nullptr, flow);
    content_->finishLayout(own, nullptr, &outcome);
}

void RenderComponent::addOverflowMarker() {
    const std::shared_ptr<RenderDocSection> section = getSection();
    std::shared_ptr<const RenderPropertyList> style =
        section ? section->getPropertyList() : renderProperties_;
    auto marker = std::make_unique<IconContent>(style, kComponentOverflowIcon);
    // The marker carries the content's structure, so it belongs to the same element as the box it
    // is added to.
    marker->setStructure(content_->getStructure());
    marker->layout(kComponentMarkerSize, kComponentMarkerSize,
                   Container::getContentRectSize(nullptr, kComponentMarkerSize, kComponentMarkerSize),
                   nullptr, 0, Rectangle{});
    marker->setSize(kComponentMarkerSize, kComponentMarkerSize);
    marker->doLayout(nullptr, nullptr);
    // The content takes ownership of the marker; the plain pointer that comes back serves only to
    // set the parent.
    Container* added = content_->adoptChild(std::move(marker));
    added->setParent(content_.get());
}

std::shared_ptr<ContentFlowIterator> RenderComponent::createFlow(LayoutState& state,
                                                                 qzsdk::SymbolID id) {
    // The first source that has the id wins: a parameter of the component, then the story named by
    // the component's property of that id, then the story with the id itself. If property 40 holds
    // the symbol 57, structure 57 is tried first and 40 only when the section has no 57.
    if (!definition_) return nullptr;
    if (std::shared_ptr<qzsdk::__StructureIterator> walk = definition_->getParameterIterator(id)) {
        return ContentFlowIterator::ContentFlowIteratorAt(state.weak_from_this(), nullptr, walk, id,
                                                          false);
    }
    const std::shared_ptr<RenderDocSection> section = state.getSection();
    if (!section) return nullptr;
    qzsdk::SymbolID named = 0;
    if (const auto& own = definition_->getPropertyList())
        named = componentSymbolOf(own->getProperty(id));
    std::shared_ptr<ContentFlowIterator> flow;
    if (named != 0) flow = sectionFlowAt(*section, named, state.weak_from_this());
    if (!flow) flow = sectionFlowAt(*section, id, state.weak_from_this());
    return flow;
}

int RenderComponent::layoutNamedComponent(RenderDocSection* section, qzsdk::SymbolID name,
                                          ComponentContent& owner, LayoutResult& result,
                                          std::unique_ptr<Container>& root) {
    IDocument* document = componentDocumentOf(section);
    std::shared_ptr<qzsdk::IComponent> definition =
        document ? document->getComponent(name) : nullptr;
    // A null section yields no document and so no definition, which means this return also guards
    // the use of section below. 0 tells the caller that there is no such component.
    if (!definition) return 0;
    const std::shared_ptr<RenderComponent> component =
        create(section->shared_from_this(), &owner, std::move(definition));
    const int answer =
        component->layout(owner.getAvailableWidth(), owner.getAvailableHeight(), result);
    // The component lives only for this call, so its content has to be moved out before it is
    // destroyed. After a handled footnote there is none left, and root becomes empty.
    if (answer != 0 && answer != kNothingLaidOut) root = component->takeContent();
    return answer;
}

std::shared_ptr<EmbeddedComponent> EmbeddedComponent::createForComponent(
    const std::shared_ptr<RenderDocSection>& section, Container* context,
    std::shared_ptr<qzsdk::IComponent> definition) {
    return RenderComponent::create(section, context, std::move(definition));
}

}  // namespace qz
