// The container kinds that arrange other containers: standard block containers with the
// layout policy of their layout symbol, flexible containers, component hosts and icon
// buttons, and the creators of the structural element types.
#include <functional>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/tree/LayoutUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::SymbolID kKindsTextLayout = qzsdk::qzSymbol("text");
constexpr qzsdk::SymbolID kKindsScaleFit = qzsdk::qzSymbol("scale_fit");
constexpr qzsdk::SymbolID kKindsOverflow = qzsdk::qzSymbol("overflow");
constexpr qzsdk::PropertyName kKindsComponentName = qzsdk::qzSymbol("component_name");
constexpr qzsdk::PropertyName kKindsMaxAutoGrow = qzsdk::qzSymbol("max_auto_grow");
// The float bits of a page spread: centred horizontally (4) and vertically (64).
constexpr uint32_t kKindsCentredFloat = 68;

ComponentContent::ComponentLayout& componentLayoutHook() {
    static ComponentContent::ComponentLayout hook;
    return hook;
}

qzsdk::SymbolID kindsSymbolOf(const PropertyValue& v, qzsdk::SymbolID fallback) {
    return v.isSymbol() ? v.asUnsignedInt() : fallback;
}

// Whether the book's pages progress from right to left, as the document of the section being
// laid out says: page pairs and spreads then run from the right.
bool kindsPagesRightToLeft(const std::shared_ptr<ContentFlowIterator>& flow) {
    const std::shared_ptr<ILayoutState> state = flow ? flow->getOwner() : nullptr;
    const std::shared_ptr<RenderDocSection> section = state ? state->getSection() : nullptr;
    DocumentRender* renderer = section ? section->getRenderer() : nullptr;
    IDocument* document = renderer ? renderer->getDocument() : nullptr;
    return document != nullptr && document->isRightToLeft();
}

bool isSpreadSymbol(qzsdk::SymbolID s) {
    return s == StandardContainer::kPageSpread || s == StandardContainer::kFacingPage ||
           s == StandardContainer::kConnectedPageSpread;
}

}  // namespace

// Standard container.

StandardContainer::StandardContainer(std::shared_ptr<const RenderPropertyList> propertyList,
                                     qzsdk::SymbolID layoutSymbol)
    : Container(std::move(propertyList)), layoutSymbol_(layoutSymbol) {
    // A plain block paints nothing until its properties or a background ask for it.
    setStateFlag(kPaints, false);
}

void StandardContainer::applyProperties(Container* parent,
                                        const std::shared_ptr<RenderPropertyList>& style) {
    Container::applyProperties(parent, style);
    const OrientedPropertyList& view = getOrientedProperties();
    if (layoutSymbol_ == kNullLayout) {
        const qzsdk::SymbolID mode =
            kindsSymbolOf(view.getProperty(csym::kWritingMode), csym::kHorizontalTb);
        // Blocks stack across the line direction.
        layoutSymbol_ = mode == csym::kHorizontalTb ? kVertical : kHorizontal;
    } else if (isSpreadSymbol(layoutSymbol_)) {
        if (view.getProperty(csym::kFloat).isUnset())
            view.setProperty(csym::kFloat, PropertyValue::fromUnsignedInt(kKindsCentredFloat),
                             true);
        if (view.getProperty(csym::kFitWidth).isUnset())
            view.setProperty(csym::kFitWidth, PropertyValue::True, true);
    }
}

LayoutResult StandardContainer::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

LayoutResult StandardContainer::doLayout(const std::shared_ptr<LayoutContext>& context,
                                         const std::shared_ptr<ContentFlowIterator>& flow) {
    LayoutResult result;
    const OrientedPropertyList& view = getOrientedProperties();
    const bool fitTight = isSetAndNonZero(view.getProperty(csym::kFitTight));
    const bool noWidth = view.getProperty(csym::kWidth).isUnset();
    const bool noHeight = view.getProperty(csym::kHeight).isUnset();
    const float w = getWidth();
    const float h = getHeight();
    switch (layoutSymbol_) {
        case kConnectedPageSpread: {
            const qzsdk::SymbolID story = kindsSymbolOf(view.getProperty(csym::kStoryName), 0);
            auto state = flow ? flow->getOwner() : nullptr;
            auto storyFlow = state ? state->getOrCreateFlow(story) : nullptr;
            const uint32_t pages = storyFlow ? storyFlow->getStructureCount() : 0;
            MultipleSpreadPolicy policy(pages, kindsPagesRightToLeft(flow));
            policy.layout(result, context, *this, storyFlow ? storyFlow : flow, w, h, noWidth);
            break;
        }
        case kFixed:
            LayoutUtils::layoutChildAt(result, context, this, flow, w, h, noWidth || noHeight,
                                       false);
            break;
        case kHorizontal: {
            HorizontalLayoutPolicy policy;
            policy.layout(result, context, *this, flow, w, h, fitTight || noWidth);
            break;
        }
        case kVertical: {
            VerticalLayoutPolicy policy;
            policy.layout(result, context, *this, flow, w, h, fitTight || noHeight);
            break;
        }
        case kPageSpread: {
            PageSpreadLayoutPolicy policy(kindsPagesRightToLeft(flow));
            policy.layout(result, context, *this, flow, w, h, fitTight || noWidth);
            break;
        }
        case kFacingPage: {
            FacingPageLayoutPolicy policy(-1.0f, kindsPagesRightToLeft(flow));
            policy.layout(result, context, *this, flow, w, h, fitTight || noWidth);
            break;
        }
        default: {
            // Not reachable once the properties were applied: a null layout has become an axis.
            VerticalLayoutPolicy policy;
            policy.layout(result, context, *this, flow, w, h, true);
            break;
        }
    }
    return result;
}

void StandardContainer::setSize(float width, float height) {
    Container::setSize(width, height);
    if (layoutSymbol_ == kHorizontal) {
        HorizontalLayoutPolicy policy;
        LinearLayoutPolicy::stretchChildren(policy, *this);
    } else if (layoutSymbol_ == kVertical) {
        VerticalLayoutPolicy policy;
        LinearLayoutPolicy::stretchChildren(policy, *this);
    }
}

bool StandardContainer::isCacheable() const {
    const Container* parent = getParent();
    return !(parent && parent->getContentType() == 11);
}

// Flexible container.

FlexContainer::FlexContainer(std::shared_ptr<const RenderPropertyList> propertyList)
    : Container(std::move(propertyList)) {
    setStateFlag(kPaints, false);
}

// Component content.

void ComponentContent::setComponentLayout(ComponentLayout layout) {
    componentLayoutHook() = std::move(layout);
}

LayoutResult ComponentContent::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

LayoutResult ComponentContent::doLayout(const std::shared_ptr<LayoutContext>&,
                                        const std::shared_ptr<ContentFlowIterator>&) {
    LayoutResult result;
    const PropertyValue name =
        OrientedPropertyList(getPropertyList(), getOrientation()).getProperty(kKindsComponentName);
    const auto& hook = componentLayoutHook();
    if (!name.isSymbol() || !hook) return result;
    RenderDocSection* section = getPropertyList() ? getPropertyList()->getRenderContext() : nullptr;
    std::unique_ptr<Container> root;
    const int answer = hook(section, name.asUnsignedInt(), *this, result, root);
    if (answer == 1) {
        result.setStatus(LayoutResult::kDoesNotFit, true);
    } else if (answer != 0 && root) {
        Container* placed = adoptChild(std::move(root));
        placed->setParent(this);
        setSize(getAvailableWidth(), getAvailableHeight());
    }
    return result;
}

// Button.

ButtonContainer::ButtonContainer(std::shared_ptr<const RenderPropertyList> propertyList,
                                 std::shared_ptr<Icon> icon, bool fitHeight, bool tintIcon)
    : FixedFrameContent(std::move(propertyList)),
      icon_(std::move(icon)),
      fitHeight_(fitHeight),
      tintIcon_(tintIcon) {}

LayoutResult ButtonContainer::layoutContent(const std::shared_ptr<LayoutContext>&) {
    if (!icon_) return {};
    const double iconExtent = fitHeight_ ? icon_->getHeight() : icon_->getWidth();
    const double buttonExtent = fitHeight_ ? getHeight() : getWidth();
    // An icon with no extent cannot be scaled to the button: it keeps its scale.
    if (iconExtent > 0.0) icon_->setScale(buttonExtent * icon_->getScale() / iconExtent);
    setSize(static_cast<float>(icon_->getWidth()), static_cast<float>(icon_->getHeight()));
    if (tintIcon_ && icon_->getTintKind() == 1) {
        const auto theme = getPropertyList() ? getPropertyList()->getColorTheme() : nullptr;
        if (theme) icon_->setColor(theme->getColor0());
    }
    return {};
}

float ButtonContainer::getMaxAutoGrow() const {
    const PropertyValue v = getOrientedProperties().getProperty(kKindsMaxAutoGrow);
    return v.isNumber() ? v.asFloat() : 1.0f;
}

// Creators.

Container* createContainerForLayout(const std::shared_ptr<const RenderPropertyList>& properties,
                                    qzsdk::SymbolID layoutSymbol) {
    switch (layoutSymbol) {
        case kKindsScaleFit:
            return new Scale2FitContainer(properties);
        case kKindsOverflow:
            return new ScrollContainer(properties);
        case kKindsTextLayout:
            return new TextContent(properties);
        case StandardContainer::kHorizontal:
        case StandardContainer::kVertical:
        case StandardContainer::kFixed:
        case StandardContainer::kNullLayout:
        case StandardContainer::kPageSpread:
        case StandardContainer::kFacingPage:
        case StandardContainer::kConnectedPageSpread:
            return new StandardContainer(properties, layoutSymbol);
        default:
            // Any other layout gets a block that chooses its axis by its writing mode.
            return new StandardContainer(properties, StandardContainer::kNullLayout);
    }
}

Container* createLayoutContainer(const std::shared_ptr<const RenderPropertyList>& properties) {
    const PropertyValue layout =
        properties ? OrientedPropertyList(properties, 0).getProperty(csym::kLayout)
                   : PropertyValue::Unset;
    return createContainerForLayout(properties,
                                    kindsSymbolOf(layout, StandardContainer::kNullLayout));
}

Container* createZoomTargetContainer(const std::shared_ptr<const RenderPropertyList>& properties) {
    if (properties) {
        const OrientedPropertyList view(properties, 0);
        if (view.getProperty(csym::kVisibility).isUnset())
            view.setProperty(csym::kVisibility, PropertyValue::False, true);
    }
    return createLayoutContainer(properties);
}

Container* createKnockoutContainer(const std::shared_ptr<const RenderPropertyList>& properties) {
    const PropertyValue layout =
        properties ? OrientedPropertyList(properties, 0).getProperty(csym::kLayout)
                   : PropertyValue::Unset;
    Container* c =
        createContainerForLayout(properties, kindsSymbolOf(layout, StandardContainer::kFixed));
    Container::setKnockoutFlag(c, true);
    return c;
}

Container* createNoContainer(const std::shared_ptr<const RenderPropertyList>&) {
    return nullptr;
}

Container* createComponentContent(const std::shared_ptr<const RenderPropertyList>& properties) {
    return new ComponentContent(properties);
}

}  // namespace qz
