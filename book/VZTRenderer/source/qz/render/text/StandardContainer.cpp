// The standard block container: its layout symbol, settled by the writing mode when none was
// given, picks the policy that lays its flow out and stretches its children.
#include "qz/render/text/StandardContainer.h"

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/text/LayoutUtils.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

// The float bits of a page spread: centred horizontally (4) and vertically (64).
constexpr uint32_t kStandardCentredFloat = 68;

// An unset value is not a symbol either, so it too yields the fallback.
qzsdk::SymbolID standardSymbolOf(const PropertyValue& v, qzsdk::SymbolID fallback) {
    return v.isSymbol() ? v.asUnsignedInt() : fallback;
}

// Whether the book's pages progress from right to left, as the document of the section being
// laid out says: page pairs and spreads then run from the right.
bool standardPagesRightToLeft(const std::shared_ptr<ContentFlowIterator>& flow) {
    // If a link is missing anywhere from the flow to the document, the answer is left to right.
    // That includes layoutContent, which passes a null flow.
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
    // Settled once: afterwards the symbol is no longer null, so applying properties again with
    // another writing mode keeps the first axis. An unset mode counts as horizontal-tb and gives
    // vertical stacking; a mode such as vertical-rl gives horizontal stacking.
    if (layoutSymbol_ == kNullLayout) {
        const qzsdk::SymbolID mode =
            standardSymbolOf(view.getProperty(csym::kWritingMode), csym::kHorizontalTb);
        // Blocks stack across the line direction.
        layoutSymbol_ = mode == csym::kHorizontalTb ? kVertical : kHorizontal;
    } else if (isSpreadSymbol(layoutSymbol_)) {
        // These are defaults: a float or fit width the content already set is left as it is.
        if (view.getProperty(csym::kFloat).isUnset())
            view.setProperty(csym::kFloat, PropertyValue::fromUnsignedInt(kStandardCentredFloat),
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
    // Together with the unset sizes this decides the last argument of the policies. It follows the
    // size along the layout axis: width for horizontal stacking and spreads, height for vertical
    // stacking.
    const bool fitTight = isSetAndNonZero(view.getProperty(csym::kFitTight));
    const bool noWidth = view.getProperty(csym::kWidth).isUnset();
    const bool noHeight = view.getProperty(csym::kHeight).isUnset();
    const float w = getWidth();
    const float h = getHeight();
    switch (layoutSymbol_) {
        case kConnectedPageSpread: {
            // A connected spread takes its pages from a separate flow, looked up by story name in
            // the layout state that owns the current flow. Without a name the lookup uses symbol
            // 0.
            const qzsdk::SymbolID story = standardSymbolOf(view.getProperty(csym::kStoryName), 0);
            auto state = flow ? flow->getOwner() : nullptr;
            auto storyFlow = state ? state->getOrCreateFlow(story) : nullptr;
            const uint32_t pages = storyFlow ? storyFlow->getStructureCount() : 0;
            MultipleSpreadPolicy policy(pages, standardPagesRightToLeft(flow));
            // If no story flow was found, the policy is told of 0 pages and works on the
            // container's own flow. fitTight plays no part here, unlike in the other spread
            // layouts.
            policy.layout(result, context, *this, storyFlow ? storyFlow : flow, w, h, noWidth);
            break;
        }
        case kFixed:
            // With fixed positions neither axis leads, so one missing size is enough to set the
            // flag: a width of 300 with no height still passes true.
            LayoutUtils::layoutChildAt(result, context, this, flow, w, h, noWidth || noHeight,
                                       false);
            break;
        case kHorizontal: {
            HorizontalLayoutPolicy policy;
            // The height plays no part in the flag: a horizontal container with a set width and no
            // height passes false unless fitTight is set.
            policy.layout(result, context, *this, flow, w, h, fitTight || noWidth);
            break;
        }
        case kVertical: {
            VerticalLayoutPolicy policy;
            policy.layout(result, context, *this, flow, w, h, fitTight || noHeight);
            break;
        }
        case kPageSpread: {
            // The page direction is read from the flow on each layout and not stored, so the
            // container itself holds no reading direction.
            PageSpreadLayoutPolicy policy(standardPagesRightToLeft(flow));
            policy.layout(result, context, *this, flow, w, h, fitTight || noWidth);
            break;
        }
        case kFacingPage: {
            FacingPageLayoutPolicy policy(-1.0f, standardPagesRightToLeft(flow));
            policy.layout(result, context, *this, flow, w, h, fitTight || noWidth);
            break;
        }
        // A symbol without a case of its own is stacked vertically as well, with the flag forced
        // to true whatever the height says.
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
    // The new size is handed to the base class before the children are stretched, so the policy
    // works on a container that already has it.
    Container::setSize(width, height);
    // The policy has to match the one doLayout picks for the same symbol, or children would be
    // stretched along the wrong axis. Fixed and spread layouts leave their children as they were
    // laid out.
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
    // The parent alone decides: under a parent of content type 11 the container is not cacheable,
    // and without a parent it is.
    return !(parent && parent->getContentType() == 11);
}

}  // namespace qz
