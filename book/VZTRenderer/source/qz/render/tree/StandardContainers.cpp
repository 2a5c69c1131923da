// The tree's own container kinds that arrange other containers: component hosts, and the
// creators of the structural element types.
#include <functional>

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

// Maps a layout symbol from a property list to a newly allocated container, and lets a component
// container delegate its layout to one replaceable hook. The creators read the layout property,
// pick a fallback symbol for a missing or non-symbol value, and share a single switch that chooses
// the class. The component path is separate: the hook has to be set before layout runs, otherwise
// the component stays empty and reports the default result.
constexpr qzsdk::SymbolID kKindsTextLayout = qzsdk::qzSymbol("text");
constexpr qzsdk::SymbolID kKindsScaleFit = qzsdk::qzSymbol("scale_fit");
constexpr qzsdk::SymbolID kKindsOverflow = qzsdk::qzSymbol("overflow");
constexpr qzsdk::PropertyName kKindsComponentName = qzsdk::qzSymbol("component_name");

// Returns a reference to a static built on first use, so the setter and doLayout work on the same
// object whatever the initialization order of other globals.
ComponentContent::ComponentLayout& componentLayoutHook() {
    static ComponentContent::ComponentLayout hook;
    return hook;
}

qzsdk::SymbolID kindsSymbolOf(const PropertyValue& v, qzsdk::SymbolID fallback) {
    return v.isSymbol() ? v.asUnsignedInt() : fallback;
}

}  // namespace

// Component content.

void ComponentContent::setComponentLayout(ComponentLayout layout) {
    componentLayoutHook() = std::move(layout);
}

LayoutResult ComponentContent::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

LayoutResult ComponentContent::doLayout(const std::shared_ptr<LayoutContext>&,
                                        const std::shared_ptr<ContentFlowIterator>&) {
    // This untouched result is the answer when the component name is not a symbol or no hook is
    // set.
    LayoutResult result;
    const PropertyValue name =
        OrientedPropertyList(getPropertyList(), getOrientation()).getProperty(kKindsComponentName);
    const auto& hook = componentLayoutHook();
    if (!name.isSymbol() || !hook) return result;
    RenderDocSection* section = getPropertyList() ? getPropertyList()->getRenderContext() : nullptr;
    std::unique_ptr<Container> root;
    // An answer of 1 means the content does not fit, and a root the hook built is destroyed with
    // the local pointer. An answer of 0 places nothing. Another value, such as 2, places the root
    // if there is one.
    const int answer = hook(section, name.asUnsignedInt(), *this, result, root);
    if (answer == 1) {
        result.setStatus(LayoutResult::kDoesNotFit, true);
    } else if (answer != 0 && root) {
        // Ownership moves to the child list here, so only the raw pointer may be used afterwards.
        Container* placed = adoptChild(std::move(root));
        placed->setParent(this);
        setSize(getAvailableWidth(), getAvailableHeight());
    }
    return result;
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
        // The default must be written before the container is created from the same list. A
        // visibility that is already set, even to true, is kept.
        if (view.getProperty(csym::kVisibility).isUnset())
            view.setProperty(csym::kVisibility, PropertyValue::False, true);
    }
    return createLayoutContainer(properties);
}

Container* createKnockoutContainer(const std::shared_ptr<const RenderPropertyList>& properties) {
    const PropertyValue layout =
        properties ? OrientedPropertyList(properties, 0).getProperty(csym::kLayout)
                   : PropertyValue::Unset;
    // The fixed fallback applies only when layout is not a symbol. An unrecognized symbol still
    // reaches the switch's default and becomes a null layout.
    Container* c =
        createContainerForLayout(properties, kindsSymbolOf(layout, StandardContainer::kFixed));
    Container::setKnockoutFlag(c, true);
    return c;
}

// Yields no object at all, so whoever calls a creator must accept a null result.
Container* createNoContainer(const std::shared_ptr<const RenderPropertyList>&) {
    return nullptr;
}

Container* createComponentContent(const std::shared_ptr<const RenderPropertyList>& properties) {
    return new ComponentContent(properties);
}

}  // namespace qz
