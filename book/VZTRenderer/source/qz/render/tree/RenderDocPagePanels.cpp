// Panel pages of a page: the zoomed copies of the page that a zoom into a panel lays out (the
// fit-to-screen row or column of panels, or the page with the panel lit over a backdrop), the
// colours of their backdrops, and the content views a page opens for its containers.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "model/ObjectFactory.h"
#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/PageStates.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/SDKUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using PanelNode = std::shared_ptr<qzsdk::IStructure>;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::PropertyName kPanelsType = qzSymbol("type");
constexpr qzsdk::PropertyName kPanelsLayout = qzSymbol("layout");
constexpr qzsdk::PropertyName kPanelsBoxAlign = qzSymbol("box_align");
constexpr qzsdk::PropertyName kPanelsWidth = qzSymbol("width");
constexpr qzsdk::PropertyName kPanelsHeight = qzSymbol("height");
constexpr qzsdk::PropertyName kPanelsFixedWidth = qzSymbol("fixed_width");
constexpr qzsdk::PropertyName kPanelsFixedHeight = qzSymbol("fixed_height");
constexpr qzsdk::PropertyName kPanelsLeft = qzSymbol("left");
constexpr qzsdk::PropertyName kPanelsTop = qzSymbol("top");
constexpr qzsdk::PropertyName kPanelsBorderStyle = qzSymbol("border_style");
constexpr qzsdk::PropertyName kPanelsFillColor = qzSymbol("fill_color");
constexpr qzsdk::PropertyName kPanelsFillOpacity = qzSymbol("fill_opacity");
constexpr qzsdk::PropertyName kPanelsVisibility = qzSymbol("visibility");
constexpr qzsdk::PropertyName kPanelsActivate = qzSymbol("activate");
constexpr qzsdk::PropertyName kPanelsBackdropStyle = qzSymbol("backdrop_style");
constexpr qzsdk::PropertyName kPanelsVirtualPanel = qzSymbol("virtual_panel");
constexpr qzsdk::SymbolID kPanelsOverflow = qzSymbol("overflow");
constexpr qzsdk::SymbolID kPanelsScaleFit = qzSymbol("scale_fit");
constexpr qzsdk::SymbolID kPanelsEnabled = qzSymbol("enabled");
// Both backdrops carry alpha in the top byte: the first is opaque black, the second a dark grey
// with alpha 0xCC, which is 204 of 255 or 80 percent.
constexpr uint32_t kFitToScreenBackdrop = 0xFF000000u;
constexpr uint32_t kOverlayBackdrop = 0xCC333333u;
constexpr qzsdk::PropertyName kPanelsStoryName = qzSymbol("story_name");
constexpr int kPanelsImageType = 2;
constexpr int kPanelsMaxDepth = 1000;
constexpr float kPanelsPixels = 0.0f;

PropertyValue panelPixels(float value) {
    return RenderDocPage::makeLengthPropertyValue(value, static_cast<int>(kPanelsPixels));
}

PropertyValue panelPercent(float value) {
    return RenderDocPage::makeLengthPropertyValue(value, PropertyValue::percent);
}

qzsdk::__PropertyList* panelProperties(const PanelNode& node) {
    return node ? node->getRawPropertyList() : nullptr;
}

void setPanelProperty(const PanelNode& node, qzsdk::PropertyName name, const PropertyValue& v) {
    // A null node or one without a property list is skipped silently, so callers can pass the
    // result of a failed lookup straight in.
    if (qzsdk::__PropertyList* list = panelProperties(node)) list->setProperty(name, v);
}

void unsetPanelProperty(const PanelNode& node, qzsdk::PropertyName name) {
    if (qzsdk::__PropertyList* list = panelProperties(node)) list->unsetProperty(name, false);
}

PropertyValue panelProperty(const PanelNode& node, qzsdk::PropertyName name) {
    qzsdk::__PropertyList* list = panelProperties(node);
    // A missing node or list reads as Unset, which is neither a number nor a symbol, so callers
    // fall through to their defaults.
    return list != nullptr ? list->getProperty(name) : PropertyValue::Unset;
}

bool panelNodeHasLayout(const PanelNode& node, qzsdk::SymbolID layout) {
    const PropertyValue v = panelProperty(node, kPanelsLayout);
    return v.isSymbol() && v.getPayload() == layout;
}

PanelNode panelFirstChild(const PanelNode& node) {
    return node ? SDKUtils::getFirstChildStructure(*node) : nullptr;
}

// The tree's root for style lookups: its first child when the root only overflows.
PanelNode panelStyleRoot(const PanelNode& root) {
    // An overflow root without a first child is returned as it stands, so the result is null only
    // for a null root.
    if (panelNodeHasLayout(root, kPanelsOverflow)) {
        if (PanelNode first = panelFirstChild(root)) return first;
    }
    return root;
}

// The action that leaves the panel page again.
PropertyValue zoomOutAction(const std::pair<uint32_t, uint32_t>& pair) {
    // The pair holds the panel to show first and the element it was opened from second. A pair of
    // 7 and 12 gives an action with source 12 and target 7, wrapped in a list of one.
    auto item = qzsdk::createNewPropertyList(nullptr);
    item->setProperty(qzSymbol("action"), PropertyValue::fromSymbol(qzSymbol("zoom_out")));
    item->setProperty(qzSymbol("source"),
                      PropertyValue::fromInt(static_cast<int32_t>(pair.second), PropertyValue::px));
    item->setProperty(qzSymbol("target"),
                      PropertyValue::fromInt(static_cast<int32_t>(pair.first), PropertyValue::px));
    return PropertyValue::fromList({PropertyValue::fromPropertyList(item)});
}

std::shared_ptr<qzsdk::ObjectFactory> panelObjectFactory(const qzsdk::IDigitalBook* book) {
    std::shared_ptr<qzsdk::ObjectFactory> factory;
    // The factory is fetched through a non-const call, hence the cast. A null book or a non-zero
    // result code gives null, which the callers test before they build nodes.
    auto* mutableBook = const_cast<qzsdk::IDigitalBook*>(book);
    if (mutableBook == nullptr || mutableBook->getObjectFactory(factory) != 0) return nullptr;
    return factory;
}

// The colour with its alpha scaled by the opacity; a colour below the alpha byte counts as
// opaque.
uint32_t withPanelOpacity(uint32_t colour, double opacity) {
    // For 0x00112233 at opacity 0.5 the alpha counts as 255, the product is 0.5, and 127.5 is cut
    // to 127, giving 0x7F112233. A product of 1 or more, or a negative one, gives a full alpha
    // byte of 255.
    const double alpha = colour < 0x1000000u ? 255.0 : static_cast<double>(colour >> 24);
    const double p = alpha / 255.0 * opacity;
    const uint32_t byte = (p >= 1.0 || p < 0.0) ? 255u : static_cast<uint32_t>(p * 255.0);
    return (colour & 0x00FFFFFFu) | (byte << 24);
}

uint32_t panelColourFrom(const PropertyValue& fill, const PropertyValue& opacity) {
    const auto colour = static_cast<uint32_t>(fill.asUnsignedInt());
    // Without a numeric opacity the colour passes through untouched, so a colour with a zero top
    // byte keeps it here.
    return opacity.isNumber() ? withPanelOpacity(colour, opacity.asFloat()) : colour;
}

// The containers below the container that match, depth first, children in order.
Container* lastPanelMatch(Container* c, bool forward, const ContainerUtils::Predicate& match) {
    // Forward stops at the first match in depth-first order, so a container wins over those inside
    // it. Backward walks the whole tree and lets later matches replace earlier ones, so a match
    // inside a container wins over the container itself. Null children simply yield no match.
    Container* found = nullptr;
    if (c == nullptr) return nullptr;
    if (match(c)) {
        if (forward) return c;
        found = c;
    }
    for (Container* child : c->getChildren()) {
        if (Container* below = lastPanelMatch(child, forward, match)) {
            if (forward) return below;
            found = below;
        }
    }
    return found;
}

bool opensVirtualPanels(const Container* c) {
    const PropertyValue v = c->getOrientedProperties().getProperty(kPanelsVirtualPanel);
    return v.isSymbol() && v.getPayload() == kPanelsEnabled;
}

// The spread that holds the container: the nearest ancestor laid out as pages side by side.
Container* panelSpreadOf(const Container* c) {
    // Any of the three spread layouts ends the search. A container whose layout is unset or not a
    // symbol is passed over, and the search goes on upwards.
    return ContainerUtils::getAncestor(c, [](const Container* a) {
        const PropertyValue v = a->getOrientedProperties().getProperty(kPanelsLayout);
        if (!v.isSymbol()) return false;
        const qzsdk::SymbolID layout = v.getPayload();
        return layout == StandardContainer::kConnectedPageSpread ||
               layout == StandardContainer::kPageSpread || layout == StandardContainer::kFacingPage;
    });
}

// A name of the book's own vocabulary; 0 when the book does not know it.
qzsdk::SymbolID panelBookSymbol(const qzsdk::IDigitalBook* book, std::string_view name) {
    auto* mutableBook = const_cast<qzsdk::IDigitalBook*>(book);
    qzsdk::ISymbolTable* symbols = mutableBook != nullptr ? mutableBook->getSymbolTable() : nullptr;
    if (symbols == nullptr) return 0;
    return symbols->stringToSymbol(name.data(), static_cast<int>(name.size()));
}

// The copy holds the page's content itself: its nodes are laid out as they stand rather than
// from the stories they were first flowed from.
void dropPanelStoryNames(const PanelNode& node, int depth) {
    // The depth limit bounds the recursion; nodes more than 1000 levels below the start keep their
    // story names.
    if (!node || depth > kPanelsMaxDepth) return;
    unsetPanelProperty(node, kPanelsStoryName);
    for (const PanelNode& child : node->getChildList()) dropPanelStoryNames(child, depth + 1);
}

}  // namespace

bool RenderDocPage::isStepViewPanelMode() const {
    const qzsdk::IDigitalBook* book = getDigitalBook();
    // These two names are looked up in the book's own symbol table at run time, unlike the
    // constants above. If the book knows only one of them, or neither, the mode is off.
    const qzsdk::SymbolID mode = panelBookSymbol(book, "qz.comic_panel_view_mode");
    const qzsdk::SymbolID stepView = panelBookSymbol(book, "qz.step_view");
    if (mode == 0 || stepView == 0) return false;
    const PropertyValue v = getOrientedProperties().getProperty(mode);
    return v.isSymbol() && v.getPayload() == stepView;
}

// Searches depth first and returns the node with its parent and its index in the parent's child
// list. The root itself comes back with a null parent and index -1, and no match gives an empty
// path whose node is null. If an id occurs twice, the first in document order wins.
RenderDocPage::ElementPath RenderDocPage::findElementPath(const PanelNode& root, uint32_t id) {
    if (!root) return {};
    if (root->getElementID() == id) return {root, nullptr, -1};
    std::vector<PanelNode>& children = root->getChildList();
    for (size_t i = 0; i < children.size(); ++i) {
        const PanelNode& child = children[i];
        if (!child) continue;
        if (child->getElementID() == id) return {child, root, static_cast<int>(i)};
        ElementPath below = findElementPath(child, id);
        if (below.node) return below;
    }
    return {};
}

uint32_t RenderDocPage::getPanelColor(const PanelNode& root, const PanelNode& source,
                                      bool fitToScreen) const {
    // The colour comes from the first source that has a numeric fill: the panel's own fill, then
    // the root's backdrop style, then this fallback. A fill is combined with the opacity from the
    // same place, never with that of another level.
    const uint32_t fallback = fitToScreen ? kFitToScreenBackdrop : kOverlayBackdrop;
    const PropertyValue fill = panelProperty(source, kPanelsFillColor);
    if (fill.isNumber()) return panelColourFrom(fill, panelProperty(source, kPanelsFillOpacity));
    qzsdk::__PropertyList* rootList = panelProperties(root);
    if (rootList == nullptr) return fallback;
    const std::shared_ptr<RenderPropertyList> style =
        resolveStyleProperty(*rootList, kPanelsBackdropStyle);
    if (!style) return fallback;
    const PropertyValue styleFill = style->getProperty(kPanelsFillColor);
    if (!styleFill.isNumber()) return fallback;
    return panelColourFrom(styleFill, style->getProperty(kPanelsFillOpacity));
}

std::shared_ptr<RenderDocPage> RenderDocPage::layOutPanelPage(
    const std::shared_ptr<PageStates>& set, const PanelNode& root, uint32_t elementId,
    int32_t context) {
    // The set, the tree and the section must all be present. On success the new page is stored in
    // the set under the element id and context; on failure null is returned and nothing is stored.
    if (!set || !root || !section_) return nullptr;
    // This edits the given tree in place and must come before the layout, which would otherwise
    // still find the story names on the nodes.
    dropPanelStoryNames(root, 0);
    const std::shared_ptr<RenderDocSection> copy = section_->share();
    const std::shared_ptr<ILayoutState> state = ILayoutState::create(copy, copy->getBook());
    std::shared_ptr<RenderDocPage> page = state->layoutPageAt(root, nullptr);
    if (!page) return nullptr;
    // The new page takes over this page's flag before it is stored, so whoever finds it in the set
    // sees the flag already in place.
    page->panelFlag_ = panelFlag_;
    set->storeSubPage(elementId, static_cast<uint32_t>(context), page);
    return page;
}

bool RenderDocPage::generateFitToScreenPanels(const std::shared_ptr<PageStates>& set,
                                              uint32_t elementId, int32_t context,
                                              const PanelTargets& targets) {
    set->setHasPanelPages(true);
    const PanelNode root = createInteractiveElement();
    const std::shared_ptr<qzsdk::ObjectFactory> factory = panelObjectFactory(getDigitalBook());
    if (!factory) {
        if (isLogLevelEnabled(2))
            std::printf(
                "QZ-ERROR:   Generation of fit-to-screen panel failed due to Object "
                "Factory failure to initialize.\n");
        return false;
    }
    if (!root) return false;
    // This node holds the panels side by side. It fills its parent at 100 percent in both
    // directions, while its fixed size is added after the loop, once the extent of the panels is
    // known.
    const PanelNode fit = factory->createStructure();
    setPanelProperty(fit, kPanelsType, PropertyValue::fromSymbol(qzSymbol("container")));
    setPanelProperty(fit, kPanelsLayout, PropertyValue::fromSymbol(kPanelsScaleFit));
    setPanelProperty(fit, kPanelsBoxAlign, PropertyValue::fromSymbol(qzSymbol("center")));
    setPanelProperty(fit, kPanelsWidth, panelPercent(100));
    setPanelProperty(fit, kPanelsHeight, panelPercent(100));
    float x = 0;
    float tallest = 0;
    bool colourKnown = false;
    uint32_t backdrop = kFitToScreenBackdrop;
    for (const auto& pair : targets) {
        const PanelNode target = findElementPath(root, pair.first).node;
        // A target that is missing from the tree or has no children is skipped and adds nothing to
        // the extent, so the remaining panels close up without a gap.
        if (!target || !SDKUtils::hasChildStructures(*target)) continue;
        const PanelNode last = SDKUtils::getLastChildStructure(*target);
        if (!last) continue;
        // The first usable target decides the backdrop for the whole page; the fills of later
        // targets are not consulted.
        if (!colourKnown) {
            backdrop = getPanelColor(panelStyleRoot(root), panelFirstChild(target), true);
            colourKnown = true;
        }
        const OrdinalPanel panel = set->getPanel(pair.first);
        setPanelProperty(last, kPanelsBorderStyle, PropertyValue::fromSymbol(qzSymbol("none")));
        // The old top offset is removed and left is set to the running x, so the panel takes its
        // place in the strip instead of its position on the page. Two frames 300 and 200 wide get
        // left 0 and 300, and x ends at 500.
        unsetPanelProperty(last, kPanelsTop);
        setPanelProperty(last, kPanelsLeft, panelPixels(x));
        setPanelProperty(last, kPanelsWidth, panelPixels(panel.frameWidth));
        setPanelProperty(last, kPanelsHeight, panelPixels(panel.frameHeight));
        fit->appendChild(last);
        setPanelProperty(target, kPanelsActivate, zoomOutAction(pair));
        tallest = std::max(tallest, panel.frameHeight);
        x += panel.frameWidth;
    }
    const std::shared_ptr<LayoutSettings> settings =
        section_ ? section_->getLayoutSettings() : nullptr;
    const double pageWidth = settings && settings->pageWidth.set ? settings->pageWidth.value : 0;
    const double pageHeight = settings && settings->pageHeight.set ? settings->pageHeight.value : 0;
    // Asks whether the strip, scaled to the page width, still fits the page height. With x 1000,
    // tallest 400 and a page of 600 by 800, the scaled height is 240, so the layout is horizontal;
    // with x 200 it is 1200, so it is vertical. Testing x first avoids a division by zero when no
    // panel was usable.
    const bool row = x > 0 && tallest * pageWidth / x - pageHeight < 0.001;
    const PanelNode backdropNode = factory->createStructure();
    setPanelProperty(backdropNode, kPanelsType, PropertyValue::fromSymbol(qzSymbol("container")));
    setPanelProperty(backdropNode, kPanelsLayout,
                     PropertyValue::fromSymbol(row ? StandardContainer::kHorizontal
                                                   : StandardContainer::kVertical));
    setPanelProperty(backdropNode, kPanelsFillColor, PropertyValue::fromUnsignedInt(backdrop));
    unsetPanelProperty(backdropNode, kPanelsFillOpacity);
    setPanelProperty(backdropNode, kPanelsWidth, panelPercent(100));
    setPanelProperty(backdropNode, kPanelsHeight, panelPercent(100));
    backdropNode->appendChild(fit);
    // The fixed size is the sum of the frame widths by the greatest frame height. It can be set
    // after the node was appended but must be in place before the layout below.
    setPanelProperty(fit, kPanelsFixedWidth, panelPixels(x));
    setPanelProperty(fit, kPanelsFixedHeight, panelPixels(tallest));
    return layOutPanelPage(set, backdropNode, elementId, context) != nullptr;
}

void RenderDocPage::applyPanelOverlay(const PanelNode& page, const PanelNode& root,
                                      const PanelNode& source, bool dim, uint32_t colour) const {
    // The colour already has its opacity folded into the alpha byte, so the separate opacity is
    // removed. The next getPanelColor call for the same node then reads the finished colour
    // instead of scaling it a second time.
    setPanelProperty(root, kPanelsFillColor, PropertyValue::fromUnsignedInt(colour));
    unsetPanelProperty(root, kPanelsFillOpacity);
    // Without dimming, the panel's own node takes the backdrop colour and the work ends here. With
    // dimming, the panel's fill is left alone and a covering node is added to the page instead.
    if (!dim) {
        setPanelProperty(source, kPanelsFillColor, PropertyValue::fromUnsignedInt(colour));
        unsetPanelProperty(source, kPanelsFillOpacity);
        return;
    }
    const std::shared_ptr<qzsdk::ObjectFactory> factory = panelObjectFactory(getDigitalBook());
    if (!factory) {
        if (isLogLevelEnabled(2))
            std::printf(
                "QZ-ERROR:   Generation of panel backdrop overlay failed due to Object "
                "Factory failure to initialize.\n");
        return;
    }
    const PanelNode cover = factory->createStructure();
    const PanelNode holder = panelFirstChild(page);
    if (!cover || !holder) return;
    setPanelProperty(cover, kPanelsFillColor, PropertyValue::fromUnsignedInt(colour));
    setPanelProperty(cover, kPanelsType, PropertyValue::fromSymbol(qzSymbol("container")));
    // The cover copies only those dimensions the panel's node has set; an unset side stays unset
    // on the cover too.
    for (const qzsdk::PropertyName side : {kPanelsWidth, kPanelsHeight}) {
        const PropertyValue size = panelProperty(source, side);
        if (!size.isUnset()) setPanelProperty(cover, side, size);
    }
    // The cover goes into the page's first child, not the page itself, and becomes the last node
    // there, after the existing content.
    holder->appendChild(cover);
}

// The count is the number of pages in the spread, and single says whether one panel is targeted.
// Shift and extent are both input and output: the caller passes the same two variables for each
// target, and an early return leaves them as they were.
void RenderDocPage::calculatePanelBackgroundShift(uint32_t target, size_t count, bool single,
                                                  float& shift, float& extent) const {
    const Container* panel = ContainerUtils::getDescendantById(this, target);
    if (panel == nullptr) return;
    const Container* spread =
        ContainerUtils::getAncestorByLayoutType(panel, StandardContainer::kConnectedPageSpread);
    const float spreadLeft = spread != nullptr ? spread->getMarginRect().x : 0.0f;
    // One panel in a spread of several pages: the shift is the left edge of the scale-to-fit
    // container around it, moved by the spread's own left only when that edge is positive. The
    // extent is not touched.
    if (count > 1 && single) {
        const Container* fit = ContainerUtils::getAncestorByLayoutType(panel, kPanelsScaleFit);
        shift = fit != nullptr ? fit->getMarginRect().x : 0.0f;
        if (shift > 0) shift += spreadLeft;
        return;
    }
    // Looks below the panel for a picture, known by its content type or its image loader. The
    // panel itself is excluded, but it may still be the parent that serves as the frame.
    const Container* picture = ContainerUtils::getDescendant(
        panel,
        [panel](const Container* c) {
            return c != panel && (c->getContentType() == kPanelsImageType || c->getImageLoader());
        },
        true);
    const Container* frame = picture != nullptr ? picture->getParent() : nullptr;
    if (frame == nullptr) return;
    const Rectangle box = frame->getMarginRect();
    const GenericMatrix33<double> toPage = Container::getTransformToAncestor(panel, this, false);
    // The length of the matrix's first row is the scale from panel to page, and it holds under
    // rotation too: a quarter turn at double size has m00 0 and m01 2, which gives 2.
    const auto s = static_cast<float>(std::hypot(toPage.m00, toPage.m01));
    if (count == 1) {
        const std::shared_ptr<LayoutSettings> settings =
            section_ ? section_->getLayoutSettings() : nullptr;
        const float width =
            settings && settings->pageWidth.set ? static_cast<float>(settings->pageWidth.value) : 0;
        // Centres the frame in the page width. With box.x 100, box width 200, scale 2, page width
        // 600 and no spread offset, this is 200 - (600 - 400) / 2 = 100.
        shift = box.x * s - (width - box.width * s) * 0.5f + spreadLeft;
    } else if (count > 1) {
        // FLT_MAX means that no target has set the shift yet. The first one measured sets it, and
        // later ones only add their scaled width to the extent, so the order of the targets
        // decides where the row starts.
        if (std::fabs(shift - FLT_MAX) <= 0.0001f)
            shift = panel->getMarginRect().width * s - box.width * s + spreadLeft;
        extent += box.width * s;
    }
}

bool RenderDocPage::generateBackdropOverlayPanels(const std::shared_ptr<PageStates>& set,
                                                  uint32_t elementId, int32_t context,
                                                  const PanelTargets& targets,
                                                  const Container* zoom) {
    const PanelNode root = createInteractiveElement();
    if (!root || !section_) return false;
    const bool single = targets.size() == 1;
    // Must start at FLT_MAX, because calculatePanelBackgroundShift recognises the first of several
    // targets by this value.
    float shift = FLT_MAX;
    float extent = 0;
    std::vector<Container*> spreadPages;
    // Without a zoomed container or a spread around it the list stays empty, so no page gets an
    // overlay in the loop below.
    if (const Container* spread = zoom != nullptr ? panelSpreadOf(zoom) : nullptr)
        spreadPages = spread->getChildren();
    // Nodes are looked up from the full root, but the colours and the final layout use this node,
    // which may be the root's first child.
    const PanelNode styleRoot = panelStyleRoot(root);
    for (const auto& pair : targets) {
        // The source is hidden before the target is shown, so a node that is both ends up visible.
        // Hiding does not depend on the target being found.
        if (const PanelNode source = findElementPath(root, pair.second).node)
            setPanelProperty(source, kPanelsVisibility, PropertyValue::False);
        const PanelNode target = findElementPath(root, pair.first).node;
        if (!target) continue;
        setPanelProperty(target, kPanelsVisibility, PropertyValue::True);
        const PanelNode panelSource = panelFirstChild(target);
        for (const Container* pageContainer : spreadPages) {
            if (pageContainer == nullptr) continue;
            // The spread's pages are laid-out containers, while the edits belong in the new tree,
            // so each page is matched to its node there by element id.
            const PanelNode pageNode = findElementPath(root, pageContainer->getElementId()).node;
            if (!pageNode) continue;
            unsetPanelProperty(pageNode, kPanelsFillColor);
            unsetPanelProperty(pageNode, kPanelsFillOpacity);
            const uint32_t colour = getPanelColor(styleRoot, panelSource, false);
            // A page is dimmed only when a single panel is targeted and the page neither is the
            // zoomed container nor contains it. With several targets no page is dimmed.
            const bool dim =
                single && pageContainer != zoom &&
                ContainerUtils::getDescendantById(
                    pageContainer, zoom != nullptr ? zoom->getElementId() : 0) == nullptr;
            applyPanelOverlay(pageNode, styleRoot, panelSource, dim, colour);
        }
        // The action goes on the target while the pair is at hand, so each shown panel leads back
        // to the element it was opened from.
        setPanelProperty(target, kPanelsActivate, zoomOutAction(pair));
        calculatePanelBackgroundShift(pair.first, spreadPages.size(), single, shift, extent);
    }
    const std::shared_ptr<RenderDocPage> page = layOutPanelPage(set, styleRoot, elementId, context);
    if (!page) return false;
    Container* holder = page->findFirstWithComponent();
    // The scroll position is set only if the new page has a navigator and a container with a
    // pan-and-zoom handler. Otherwise the page stays as laid out and the call still succeeds.
    if (page->getNavigationHandler() && holder != nullptr && holder->getPanZoomHandler()) {
        const float viewWidth = section_->computeViewWidth();
        // Several panels are centred as a group: with shift 300, a view 1000 wide and an extent of
        // 800, the spare 200 is split and the offset is 200. A single panel's shift is already
        // final.
        const float offset = single ? shift : shift - (viewWidth - extent) * 0.5f;
        holder->getPanZoomHandler()->scrollTo(Point{offset, 0}, 0, true);
    }
    return true;
}

std::shared_ptr<ContentView> RenderDocPage::makeContentView(
    const std::shared_ptr<PageStateSet>& set, const std::shared_ptr<RenderDocSection>& context,
    const Container& container, bool panels) {
    if (!context || !container.getStructure()) return nullptr;
    std::shared_ptr<ContentView> view =
        panels ? std::make_shared<VirtualPanelContentView>(
                     std::make_shared<RenderPropertyList>(nullptr))
               : std::make_shared<ContentView>(std::make_shared<RenderPropertyList>(nullptr));
    view->setSelf(view);
    view->setDocumentRender(getDocumentRender());
    view->setSize(getWidth(), getHeight());
    // The content is a new container tree built from the same structure, so the container on the
    // page is not moved into the view. Ownership of the new tree passes to the view when it is
    // attached.
    std::unique_ptr<Container> content =
        ILayoutState::create(context)->buildContainer(container.getStructure(), nullptr);
    // If the tree cannot be built or the view refuses it, null is returned and the half-made view
    // goes with its last reference.
    if (!content || !view->attachContent(set, std::move(content), &container)) return nullptr;
    return view;
}

std::shared_ptr<ContentView> RenderDocPage::openContentView(const Container& container,
                                                            const LocationEvent* event,
                                                            const Point& point) {
    const std::shared_ptr<PageStateSet> set = getPageState();
    const std::shared_ptr<PageStates> states = getPageStates();
    if (!set || !states) return nullptr;
    const std::shared_ptr<ContentView> view = makeContentView(
        set, states->getSectionContext(), container, opensVirtualPanels(&container));
    if (!view) return nullptr;
    // The event is handed on before the view is stored, so the set never receives a view that has
    // yet to see its opening event. A null event opens the view without this step.
    if (event != nullptr) view->begin(*event, point);
    states->storeSubPage(container.getElementId(), 0, view);
    return view;
}

std::shared_ptr<ContentView> RenderDocPage::openVirtualPanelView(bool forward) {
    const std::shared_ptr<PageStateSet> set = getPageState();
    const std::shared_ptr<PageStates> states = getPageStates();
    if (!set || !states) return nullptr;
    // Going forward takes the first container with virtual panels; going back takes the last one,
    // and the innermost if they are nested.
    const Container* container = lastPanelMatch(this, forward, opensVirtualPanels);
    if (container == nullptr) return nullptr;
    const std::shared_ptr<ContentView> view =
        makeContentView(set, states->getSectionContext(), *container, true);
    // The cast also covers a view that could not be made, since casting a null pointer gives null.
    auto* panels = dynamic_cast<VirtualPanelContentView*>(view.get());
    if (panels == nullptr) return nullptr;
    // The view is placed at its edge for the direction of travel before it is stored. It is kept
    // under the container's id with context 0, the same key that openContentView uses.
    panels->enterAtEdge(forward);
    states->storeSubPage(container->getElementId(), 0, view);
    return view;
}

}  // namespace qz
