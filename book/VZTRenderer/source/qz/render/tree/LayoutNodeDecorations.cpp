// The decorations a layout node takes from its container's box properties (fills, gradients,
// background images, box shadows, borders, collapsed borders, outlines, page letterboxes and
// the boxes of inline elements) and from the line properties of its runs (underlines,
// overlines, line-throughs, links and text shadows).
#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/render/resources/BackgroundImageFill.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/InlineDecorations.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/LayoutNodeBuilder.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::SymbolID kDecoNone = qzSymbol("none");
// Default handed to getColor below. The callers then test for a value under 0x1000000, so a colour
// that comes back as 0 draws nothing.
const PropertyValue kDecoZero = PropertyValue::fromUnsignedInt(0);

// A colour read without default: numbers made opaque, none and unset 0, anything else black.
uint32_t colorOrZero(const PropertyValue& v) {
    if (v.isNumber()) {
        // A float has to be converted to an integer, while any other number already holds the
        // colour bits in its payload.
        const uint32_t c = v.isFloat() ? v.asUnsignedInt() : v.getPayload();
        // A value with an empty top byte gets full alpha: 0x00FF0000 becomes 0xFFFF0000, while
        // 0x80FF0000 stays as it is. A numeric 0 therefore turns into opaque black, unlike none or
        // unset, which give 0.
        return c < 0x1000000u ? c | 0xFF000000u : c;
    }
    if (v.isUnset() || (v.isSymbol() && v.getPayload() == kDecoNone)) return 0;
    return 0xFF000000u;
}

// Flushes the pending decoration ahead of whatever the caller adds next, which keeps the paint
// order. The loops over shadows and border segments call it on each pass and rely on the move
// leaving the pointer null, so the decoration goes in once.
void appendPending(qzlayout::LayoutNodeBase& node, LayoutNodeBuilder::Pending& pending) {
    if (pending) node.addDecoration(std::move(pending));
}

// Scales about the coordinate origin, so position and size both change. Factors within 1e-4 of 1
// return the rectangle untouched and avoid rounding from the matrix.
Rectangle scaledBy(const Rectangle& r, float a, float b) {
    if (std::fabs(1.0f - a) < 1e-4f && std::fabs(1.0f - b) < 1e-4f) return r;
    return Rectangle::transform(r, GenericMatrix33<double>::fromLinear(a, 0, 0, b));
}

// Background images are named by a symbol or a parameter whose payload becomes the resource; a
// value of another type means there is no image.
bool isSymbolLike(const PropertyValue& v) {
    return v.isSymbol() || v.isParameter();
}

// Each shadow of the list's own shadow property that resolves against the reference length,
// with the shadow's own properties.
template <typename Fn>
void forEachResolvedShadow(const std::shared_ptr<const RenderPropertyList>& list,
                           qzsdk::PropertyName name, float reference, Fn&& fn) {
    // Neither a missing property list nor a missing shadow property is an error; the callback is
    // simply not called.
    if (!list) return;
    const auto values = list->collectPropertyValues(name, false);
    if (!values) return;
    const RenderPropertyList* raw = list.get();
    for (const PropertyValue& value : *values) {
        const auto shadowList = value.asPropertyList();
        // Entries that are not property lists are skipped without ending the loop, so later
        // shadows in the same property are still drawn.
        if (!shadowList) continue;
        ShadowRecord record;
        // Preset before resolving, so a shadow for which resolveShadow sets no colour is opaque
        // black.
        record.color = 0xFF000000u;
        if (resolveShadow(record, reference, raw, shadowList)) fn(record, *shadowList);
    }
}

// Asks the node itself through a visitor, since the routines below receive just the base class and
// must tell a line from other nodes.
bool isTextLineNode(const qzlayout::IContent& node) {
    qzlayout::LayoutNodeInfoVisitor info;
    node.accept(info);
    return info.isTextLine != 0;
}

}  // namespace

// Grows the rectangle on each side by outline weight plus offset. With weight 2 and offset 3, a
// box at (10, 10) of 100 by 50 becomes (5, 5) of 110 by 60.
Rectangle LayoutNodeBuilder::outlineRect(const Rectangle& r, const OrientedPropertyList& view) {
    const MeasureContext measure(view.getPropertyList(), 100.0f);
    const PropertyValue style = view.getProperty(qzSymbol("outline_style"));
    const bool drawn = style.isSymbol() && style.getPayload() != kDecoNone;
    // Without a visible style the weight counts as 0, but the offset on the next line still moves
    // the rectangle.
    const float w = drawn ? asMeasure(view.getProperty(qzSymbol("outline_weight")), measure) : 0.0f;
    const float f = w + asMeasure(view.getProperty(qzSymbol("outline_offset")), measure);
    return {r.x - f, r.y - f, r.width + 2 * f, r.height + 2 * f};
}

// Gathers what the decoration routines need in one pass, so that they do not go back to the
// container. The rounded boxes come from roundedRectOf, while the background origin is shifted by
// hand at the end.
LayoutNodeBuilder::DecorationBoxBundle LayoutNodeBuilder::makeBundle(const Container& c) {
    DecorationBoxBundle b;
    b.boxModel = c.getBoxModel();
    b.properties = c.getPropertyList();
    b.view = c.getOrientedProperties();
    b.writingMode = c.getWritingTurns();
    b.relativeTurns = c.getRelativeTurns();
    std::tie(b.scaleX, b.scaleY) = scalePair(c);
    b.fillBox = roundedRectOf(c, c.getFillRect(csym::kNull), false);
    b.borderBox = roundedRectOf(c, c.getBorderRect(), false);
    // The outline is measured from the border rectangle, not from the fill rectangle.
    b.outlineBox = roundedRectOf(c, outlineRect(c.getBorderRect(), b.view), false);
    Rectangle origin;
    // The cast is unchecked, so content type 19 must belong to TextLine alone. Lines supply their
    // own background rectangle and do not read the background origin property.
    if (c.getContentType() == 19) {
        origin = static_cast<const TextLine&>(c).getBackgroundRect();
    } else {
        const PropertyValue named = b.view.getProperty(csym::kBackgroundOrigin);
        // An origin that is not a symbol, including an unset one, falls back to the padding
        // bounds.
        origin = c.getFillRect(named.isSymbol() ? named.getPayload() : csym::kPaddingBounds);
    }
    const Rectangle content = c.getContentRect();
    // Makes the origin relative to the content box. With content at (12, 8) and a padding
    // rectangle at (2, 3) the result is (-10, -5), so negative values are normal here.
    origin.x -= content.left();
    origin.y -= content.top();
    b.backgroundOrigin = origin;
    return b;
}

// Makes one box for a gradient or a plain colour. The box is either handed back as pending, so
// that its borders can join it, or appended at once when the fill and border shapes differ.
LayoutNodeBuilder::Pending LayoutNodeBuilder::createAndAddBackgroundFillAndGradient(
    Pending pending, qzlayout::LayoutNodeBase& node, const DecorationBoxBundle& bundle) {
    const PropertyValue gradientValue = bundle.view.getProperty(qzSymbol("fill_gradient"));
    const uint32_t gradient = gradientValue.isUnset() ? 0 : gradientValue.getPayload();
    const PropertyValue fill = bundle.view.getProperty(csym::kFillColor);
    // A fill opacity of 0 discards the fill colour but leaves a gradient in force.
    uint32_t a = bundle.boxModel.getFillOpacity() > 0.0f ? colorOrZero(fill) : 0;
    // A line node without a fill colour of its own takes the text background colour. This replaces
    // the value computed above, so the fill opacity test does not apply to it.
    if (isTextLineNode(node) && fill.isUnset()) {
        const PropertyValue textBackground =
            bundle.view.getProperty(qzSymbol("text_background_color"));
        if (!textBackground.isUnset())
            a = bundle.view.getColor(qzSymbol("text_background_color"), kDecoZero);
    }
    // Values up to 0xFFFFFF have a zero alpha byte. With no gradient either there is nothing to
    // paint, and the earlier pending decoration passes through.
    if (gradient == 0 && a <= 0xFFFFFFu) return pending;

    appendPending(node, pending);
    auto box = std::make_unique<qzlayout::Decoration_Box>();
    box->box.rect = bundle.fillBox.rect;
    box->box.radii = bundle.fillBox.radii;
    // The gradient takes precedence: when one is set, backgroundColor is not assigned.
    if (gradient != 0) {
        box->box.gradientId = gradient;
    } else {
        box->box.backgroundColor = a;
    }
    // Equal shapes let createAndAddBorders put the sides on this same box. That works as long as
    // no background image or shadow comes between, since those append the pending box first.
    if (bundle.fillBox == bundle.borderBox) return box;
    box->box.fillColor = a;
    node.addDecoration(std::move(box));
    // The box now belongs to the node. Null tells the next routine that there is nothing to merge
    // with, so borders get a box of their own.
    return nullptr;
}

// Appends the image at once and returns null, because no later routine adds anything to an image
// decoration. The text flag selects the text background property and is also passed on to the fill
// calculation.
LayoutNodeBuilder::Pending LayoutNodeBuilder::createAndAddBackgroundImage(
    Pending pending, qzlayout::LayoutNodeBase& node, const DecorationBoxBundle& bundle, bool text) {
    const PropertyValue image =
        bundle.view.getProperty(text ? qzSymbol("text_background_image") : csym::kBackgroundImage);
    if (!isSymbolLike(image)) return pending;
    BackgroundImageFill fill;
    // Tile origin, rows and columns are worked out against the unscaled origin rectangle; the box
    // scale is applied to the rectangle further down.
    fill.resolve({bundle.backgroundOrigin.width, bundle.backgroundOrigin.height},
                 bundle.properties.get(), bundle.writingMode, text, csym::kNull);

    appendPending(node, pending);
    auto decoration = std::make_unique<qzlayout::Decoration_BackgroundImage>();
    decoration->rect = bundle.backgroundOrigin;
    decoration->resource = image.getPayload();
    decoration->originX = fill.getOrigin().first;
    decoration->originY = fill.getOrigin().second;
    decoration->rows = fill.getRows();
    decoration->columns = fill.getColumns();
    // Turns the quarter turns into their inverse: 1 becomes 3, 3 becomes 1, and 0 and 2 stay. The
    // mask also brings negative or larger counts into the range 0 to 3.
    const GenericMatrix33<double> writing = ContainerUtils::getWritingMatrix(
        (4 - (bundle.relativeTurns & 3)) & 3, bundle.backgroundOrigin.width,
        bundle.backgroundOrigin.height);
    GenericMatrix33<double> m;
    GenericMatrix33<double>::multiply(m, node.getTransform(), writing);
    // A matrix with a quarter turn has zeros on its diagonal, so the scale is left alone there
    // instead of being divided by zero.
    if (std::fabs(m.m00) >= 1e-4 && std::fabs(m.m11) >= 1e-4) {
        // Cancels the scale of the node's transform for the image: a diagonal of 2 halves the
        // image scale.
        decoration->scaleX /= static_cast<float>(m.m00);
        decoration->scaleY /= static_cast<float>(m.m11);
    }
    // Must come after the rectangle has been used for the writing matrix and the tiling, both of
    // which expect unscaled sizes.
    decoration->rect = scaledBy(decoration->rect, bundle.scaleX, bundle.scaleY);
    node.addDecoration(std::move(decoration));
    return nullptr;
}

LayoutNodeBuilder::Pending LayoutNodeBuilder::createAndAddBoxShadows(Pending pending,
                                                                     qzlayout::LayoutNodeBase& node,
                                                                     const Container& c) {
    // The reference length is 0 for box shadows, whereas text shadows resolve against the font
    // size.
    forEachResolvedShadow(
        c.getPropertyList(), csym::kShadows, 0.0f,
        [&](const ShadowRecord& record, const qzsdk::__PropertyList& own) {
            // Takes effect for the first resolved shadow; on later passes the pointer is already
            // null.
            appendPending(node, pending);
            auto shadow = std::make_unique<qzlayout::Decoration_BoxShadow>();
            shadow->shadow.color = record.color;
            shadow->shadow.offsetX = record.horizontalOffset;
            shadow->shadow.offsetY = record.verticalOffset;
            shadow->shadow.blur = record.blur;
            shadow->shadow.spread = record.spread;
            shadow->shadow.inset = own.getProperty(qzSymbol("inset")).asBool() ? 1 : 0;
            // An inset shadow follows the padding bounds and an outer one the border rectangle.
            const qzlayout::RoundedRect box = roundedRectOf(
                c, shadow->shadow.inset ? c.getFillRect(csym::kPaddingBounds) : c.getBorderRect(),
                false);
            shadow->rect = box.rect;
            shadow->radii = box.radii;
            node.addDecoration(std::move(shadow));
        });
    // Still holds the caller's decoration when no shadow resolved, and is null otherwise.
    return pending;
}

// Puts the four sides on the pending box when there is one, and on a new box over the border
// rectangle otherwise. The result is appended immediately, so nothing later can merge with it.
LayoutNodeBuilder::Pending LayoutNodeBuilder::createAndAddBorders(
    Pending pending, qzlayout::LayoutNodeBase& node, const DecorationBoxBundle& bundle) {
    if (!bundle.boxModel.hasBorders()) return pending;
    std::unique_ptr<qzlayout::Decoration_Box> box;
    // The kind check is what makes the downcast valid. Releasing and resetting moves ownership to
    // the derived pointer, and the box keeps the rectangle, radii and fill it already has.
    if (pending && pending->getKind() == qzlayout::IDecoration::kBox) {
        box.reset(static_cast<qzlayout::Decoration_Box*>(pending.release()));
    } else {
        appendPending(node, pending);
        box = std::make_unique<qzlayout::Decoration_Box>();
        box->box.rect = bundle.borderBox.rect;
        box->box.radii = bundle.borderBox.radii;
        box->box.fillColor = 0xFF000000u;
        box->box.ignoresClip = 1;
        box->visitedColor = 0xFF000000u;
        box->unvisitedColor = 0xFF000000u;
    }
    // The text colour stands in for a side that has no colour of its own.
    const uint32_t sideDefault = bundle.view.getColor(qzSymbol("text_color"), kDecoZero);
    // Link data is present on bundles made for inline elements, and a target of 0 there means no
    // link.
    if (bundle.linkData && bundle.linkData->linkTarget != 0) {
        box->linkTarget = bundle.linkData->linkTarget;
        box->visitedColor = bundle.linkData->visitedColor;
        box->unvisitedColor = bundle.linkData->unvisitedColor;
    }
    const MeasureContext measure(bundle.properties, 100.0f);
    const BoxEdges& widths = bundle.boxModel.border();
    struct SideOfBox {
        int edge;
        int style;
        qzsdk::PropertyName color;
    };
    // Row order matters: index i also selects the entry in box.sides and sideColorExplicit, so
    // top, left, bottom and right must stay at 0 to 3.
    const SideOfBox sides[4] = {
        {BoxEdges::kTop, BoxModel::kStyleTop, qzSymbol("border_color_top")},
        {BoxEdges::kLeft, BoxModel::kStyleLeft, qzSymbol("border_color_left")},
        {BoxEdges::kBottom, BoxModel::kStyleBottom, qzSymbol("border_color_bottom")},
        {BoxEdges::kRight, BoxModel::kStyleRight, qzSymbol("border_color_right")},
    };
    // Border widths are divided by the horizontal scale, so 3 at a scale of 1.5 is stored as 2. A
    // scale close to 0 counts as 1 to avoid the division.
    const float inverseX = std::fabs(bundle.scaleX) < 1e-4f ? 1.0f : 1.0f / bundle.scaleX;
    for (int i = 0; i < 4; ++i) {
        const float width =
            resolveLength(widths.getNumber(sides[i].edge), widths.getUnit(sides[i].edge), measure) *
            inverseX;
        qz::BoxSide& side = box->box.sides[i];
        if (width > 0.0f) {
            side.width = width;
            side.style = borderStyleIndex(bundle.boxModel.getBorderStyle(sides[i].style));
            // Records whether the side's colour was set or came from the text colour default,
            // which the resolved colour alone cannot tell.
            box->sideColorExplicit[i] = bundle.view.hasProperty(sides[i].color, true) ? 1 : 0;
            side.color =
                bundle.view.getColor(sides[i].color, PropertyValue::fromUnsignedInt(sideDefault));
        } else {
            side.width = 0.0f;
            side.style = 0;
        }
    }
    node.addDecoration(std::move(box));
    return nullptr;
}

// Used for cells whose table collapses borders: each segment becomes a separate line instead of a
// side of a box.
LayoutNodeBuilder::Pending LayoutNodeBuilder::createAndAddCollapsedBorders(
    Pending pending, qzlayout::LayoutNodeBase& node, const TableCell& cell) {
    const float cx = cell.getContentOffsetX();
    const float cy = cell.getContentOffsetY();
    for (const CollapsedBorderSegment& s : cell.getCollapsedBorderSegments()) {
        appendPending(node, pending);
        auto line = std::make_unique<qzlayout::Decoration_PrimitiveLine>();
        // Segments are shifted by the content offset. With offset (2, 1), a horizontal segment at
        // (10, 4) of length 30 runs from (8, 3) to (38, 3).
        line->x1 = s.x - cx;
        line->y1 = s.y - cy;
        line->x2 = s.horizontal ? line->x1 + s.length : line->x1;
        line->y2 = s.horizontal ? line->y1 : line->y1 + s.length;
        line->thickness = s.width;
        line->color = s.color;
        line->style = borderStyleIndex(s.style);
        node.addDecoration(std::move(line));
    }
    return pending;
}

LayoutNodeBuilder::Pending LayoutNodeBuilder::createAndAddOutline(
    Pending pending, qzlayout::LayoutNodeBase& node, const DecorationBoxBundle& bundle) {
    const PropertyValue style = bundle.view.getProperty(qzSymbol("outline_style"));
    // A style that is not a symbol is treated as none, which gives width 0, then colour 0, and so
    // the early return below.
    const qzsdk::SymbolID styleId = style.isSymbol() ? style.getPayload() : kDecoNone;
    const float d = styleId != kDecoNone
                        ? asMeasure(bundle.view.getProperty(qzSymbol("outline_weight")),
                                    MeasureContext(bundle.properties, 100.0f))
                        : 0.0f;
    const uint32_t color =
        d > 0.0f ? bundle.view.getColor(qzSymbol("outline_color"), kDecoZero) : 0;
    // Covers a missing style, a zero weight and a fully transparent colour with one test on the
    // alpha byte.
    if (color < 0x1000000u) return pending;
    appendPending(node, pending);
    auto box = std::make_unique<qzlayout::Decoration_Box>();
    box->box.rect = bundle.outlineBox.rect;
    box->box.radii = bundle.outlineBox.radii;
    if (bundle.boxModel.getFillOpacity() > 0.0f) {
        const PropertyValue fill = bundle.view.getProperty(csym::kFillColor);
        // A fill given as a symbol yields 0 here, although colorOrZero alone would make it black.
        box->box.fillColor = Color(fill.isNumber() ? colorOrZero(fill) : 0u);
    } else {
        box->box.fillColor = 0;
    }
    for (qz::BoxSide& side : box->box.sides) {
        side.width = d;
        side.color = color;
        side.style = borderStyleIndex(styleId);
    }
    node.addDecoration(std::move(box));
    return nullptr;
}

// Paints the page's fill area black and then the first child's area in the theme colour on top,
// for a child limited by an aspect ratio. The last box made is returned as pending.
LayoutNodeBuilder::Pending LayoutNodeBuilder::createAndAddPageLetterbox(
    Pending pending, qzlayout::LayoutNodeBase& node, const RenderDocPage& page) {
    // A page without children has nothing to letterbox.
    const Container::ChildList& children = page.getChildren();
    const Container* child = children.empty() ? nullptr : children.front();
    if (child == nullptr) return pending;
    // The child's properties are read in the page's writing orientation, not the child's own.
    const OrientedPropertyList view = child->getOrientedPropertyList(page.getWritingTurns());
    // Either a minimum or a maximum aspect is enough; a child with neither gets no letterbox.
    if (!view.hasProperty(csym::kMinAspect, false) && !view.hasProperty(csym::kMaxAspect, false))
        return pending;
    appendPending(node, pending);
    auto first = std::make_unique<qzlayout::Decoration_Box>();
    const qzlayout::RoundedRect fill = roundedRectOf(page, page.getFillRect(csym::kNull), false);
    first->box.rect = fill.rect;
    first->box.radii = fill.radii;
    first->box.backgroundColor = 0xFF000000u;
    first->box.adjustWithTheme = 0;
    // With a single full image the black box alone is enough, and it stays pending.
    if (ContainerUtils::isSingleFullImage(child)) return first;
    node.addDecoration(std::move(first));

    const Rectangle margin = child->getMarginRect(&page, true);
    const Rectangle content = child->getContentRect();
    // Adds page content offset, child margin and child content position, and rounds the size down.
    // Offset (10, 20), margin (5, 0) and content (2, 3) sized 300.7 by 200.2 give (17, 23) sized
    // 300 by 200.
    const Rectangle area{page.getContentOffsetX() + margin.x + content.x,
                         page.getContentOffsetY() + margin.y + content.y, std::floor(content.width),
                         std::floor(content.height)};
    auto second = std::make_unique<qzlayout::Decoration_Box>();
    const qzlayout::RoundedRect over = roundedRectOf(page, area, false);
    second->box.rect = over.rect;
    second->box.radii = over.radii;
    second->box.backgroundColor = kColorFromTheme;
    second->box.adjustWithTheme = 0;
    return second;
}

// The order of calls is the order in which decorations reach the node: letterbox, fill, image,
// shadows, borders, outline. Each call takes over the pending pointer and returns the next one, so
// a new step has to be threaded through in the same way.
void LayoutNodeBuilder::addBoxDecorations(qzlayout::LayoutNodeBase& node, const Container& c,
                                          Chain chain) {
    const DecorationBoxBundle bundle = makeBundle(c);
    Pending pending;
    // A line takes just its text background image here; the boxes of its inline elements come from
    // addInlineBoxDecorations.
    if (chain == Chain::kLine) {
        pending = createAndAddBackgroundImage(std::move(pending), node, bundle, true);
        appendPending(node, pending);
        return;
    }
    if (chain == Chain::kPage)
        pending = createAndAddPageLetterbox(std::move(pending), node,
                                            static_cast<const RenderDocPage&>(c));
    pending = createAndAddBackgroundFillAndGradient(std::move(pending), node, bundle);
    pending = createAndAddBackgroundImage(std::move(pending), node, bundle, false);
    // Cells and rows get no box shadows.
    if (chain == Chain::kPlain || chain == Chain::kPage)
        pending = createAndAddBoxShadows(std::move(pending), node, c);
    bool collapsed = false;
    if (chain == Chain::kCell || chain == Chain::kRow) {
        const auto& list = c.getPropertyList();
        // A cell or row without a property list counts as collapsed.
        collapsed = !list || list->getProperty(qzSymbol("table_border_collapse")).asBool();
    }
    // A collapsed row draws no borders at all, while a collapsed cell draws its segments.
    if (!collapsed) {
        pending = createAndAddBorders(std::move(pending), node, bundle);
    } else if (chain == Chain::kCell) {
        pending = createAndAddCollapsedBorders(std::move(pending), node,
                                               static_cast<const TableCell&>(c));
    }
    pending = createAndAddOutline(std::move(pending), node, bundle);
    // Whatever is still pending must be appended here, or it would be destroyed with the local
    // pointer.
    appendPending(node, pending);
}

// Builds a bundle by hand for each inline box on the line and sends it through the same routines
// as container boxes.
void LayoutNodeBuilder::addInlineBoxDecorations(qzlayout::LayoutNodeBase& node,
                                                const TextLine& line) {
    InlineStyleNode* root = nullptr;
    // Any run with a style node leads to the root through its parents, so the search stops at the
    // first one. A line whose runs have none gets no inline boxes.
    for (const TextRun& run : line.getRuns()) {
        if (run.inlineStyleNode == nullptr) continue;
        root = run.inlineStyleNode;
        while (root->parent != nullptr) root = root->parent;
        break;
    }
    if (root == nullptr) return;
    const std::vector<InlineBoxDecoration> boxes =
        root->buildLineDecorations(line, line.paragraphRightToLeft == 0);
    for (const InlineBoxDecoration& record : boxes) {
        DecorationBoxBundle b;
        b.boxModel = record.box;
        b.properties = record.box.getPropertyList();
        b.view = OrientedPropertyList(b.properties, line.getWritingTurns());
        b.writingMode = line.getWritingTurns();
        b.relativeTurns = line.getRelativeTurns();
        std::tie(b.scaleX, b.scaleY) = scalePair(line);
        Rectangle rect = record.rect;
        // Brings the box into the line's content coordinates; the fill, border, outline and image
        // rectangles below all derive from it.
        rect.x -= line.getContentOffsetX();
        rect.y -= line.getContentOffsetY();
        b.fillBox.rect = rect;
        resolveBorderRadii(rect, b.properties.get(), b.writingMode, b.fillBox.radii.rx,
                           b.fillBox.radii.ry, nullptr);
        // Identical fill and border shapes let a fill and its borders end up in one box
        // decoration, unless an image is added between them.
        b.borderBox = b.fillBox;
        b.outlineBox.rect = outlineRect(rect, b.view);
        b.backgroundOrigin = rect;
        b.linkData = std::make_shared<DecorationBoxBundleLinkData>();
        // Carries the link to createAndAddBorders, which copies it onto the box. A link id of 0
        // leaves the box unlinked.
        b.linkData->linkTarget = static_cast<uint32_t>(record.linkId);
        b.linkData->visitedColor = record.visitedColor;
        b.linkData->unvisitedColor = record.unvisitedColor;
        // Each record starts with nothing pending and is flushed at the end of the pass, so the
        // borders of one element cannot land on the box of another.
        Pending pending = createAndAddBackgroundFillAndGradient(nullptr, node, b);
        pending = createAndAddBackgroundImage(std::move(pending), node, b, true);
        pending = createAndAddBorders(std::move(pending), node, b);
        pending = createAndAddOutline(std::move(pending), node, b);
        appendPending(node, pending);
    }
}

namespace {

// One row per kind of run line, so that a single routine can serve all three. The member pointer
// selects the matching measurements in a TextRun.
struct RunLineKind {
    qzsdk::PropertyName decoration;
    qzsdk::PropertyName color;
    qzsdk::PropertyName weight;
    RunDecoration TextRun::*data;
    bool under;
};

const RunLineKind kRunLineKinds[3] = {
    {qzSymbol("underline"), qzSymbol("underline_color"), qzSymbol("underline_weight"),
     &TextRun::underline, true},
    {qzSymbol("overline"), qzSymbol("overline_color"), qzSymbol("overline_weight"),
     &TextRun::overline, false},
    {qzSymbol("strikethrough"), qzSymbol("strikethrough_color"), qzSymbol("strikethrough_weight"),
     &TextRun::strikethrough, false},
};

// Needs both the run's measurements and a style symbol other than none. createRunLineDecoration
// also applies it to the previous run, to decide whether two lines join.
bool drawsRunLine(const TextRun& run, const RunLineKind& kind) {
    if (!(run.*kind.data).present) return false;
    const PropertyValue style =
        OrientedPropertyList(run.getPropertyList(), run.quarterTurns).getProperty(kind.decoration);
    return style.isSymbol() && style.getPayload() != kDecoNone;
}

// A missing style list means the theme colour, whereas a list without a text colour gives 0.
uint32_t linkStyleColor(const OrientedPropertyList& view, qzsdk::PropertyName name) {
    const auto list = view.getProperty(name).asPropertyList();
    if (!list) return kColorFromTheme;
    return colorOrZero(list->getProperty(qzSymbol("text_color")));
}

// Returns null when the run has no such line, when its length is practically zero or when its
// colour is transparent.
std::unique_ptr<qzlayout::Decoration_Line> createRunLineDecoration(
    const TextLine& line, const TextRun& run, const TextRun* previous, const RunLineKind& kind,
    uint32_t linkTarget, uint32_t textColor, bool first, bool last) {
    if (!drawsRunLine(run, kind)) return nullptr;
    const OrientedPropertyList view(run.getPropertyList(), run.quarterTurns);
    const PropertyValue style = view.getProperty(kind.decoration);
    // The first and last runs of a line are adjusted for leading and trailing space, so the
    // decoration follows the text at the line's ends.
    float start = run.getLeft(false) + (first ? leadingSpaceWidth(run) : 0.0f);
    // When the previous run draws the same kind at the same baseline, the line starts at that
    // run's right edge, which closes gaps between neighbours.
    if (previous != nullptr && drawsRunLine(*previous, kind) &&
        std::fabs(line.getRunBaselineOffset(*previous) - line.getRunBaselineOffset(run)) < 1e-4f) {
        start = previous->getRight(false);
    }
    const float end = run.getRight(false) + (last ? trailingSpaceWidth(run) : 0.0f);
    if (std::fabs(end - start) < 1e-4f) return nullptr;
    // Inside a link the line takes the text colour, and the colour property of the decoration is
    // ignored.
    const uint32_t color =
        linkTarget == 0 ? view.getColor(kind.color, PropertyValue::fromUnsignedInt(textColor))
                        : textColor;
    if (color < 0x1000000u) return nullptr;
    const RunDecoration& data = run.*kind.data;
    const PropertyValue weight = view.getProperty(kind.weight);
    // A symbolic or unset weight uses the thickness stored with the run; a measured weight is
    // resolved against the line height.
    const float thickness =
        weight.isSymbol() || weight.isUnset()
            ? static_cast<float>(data.thickness)
            : asMeasure(weight, MeasureContext(run.getPropertyList(), line.getHeight()));
    // The run's offset is measured up from the line's top less the run's baseline offset.
    float y = -std::round(line.getRunBaselineOffset(run)) - data.position;
    // An underline is moved down by half its thickness. With baseline offset 3.4, position -2 and
    // thickness 2, y is -3 + 2 = -1 before this step and 0 after it.
    if (kind.under) y += thickness / 2;

    std::unique_ptr<qzlayout::Decoration_Line> out;
    if (linkTarget != 0) {
        auto link = std::make_unique<qzlayout::Decoration_LinkLine>();
        link->linkTarget = linkTarget;
        link->visitedColor = linkStyleColor(view, qzSymbol("link_visited_style"));
        link->unvisitedColor = linkStyleColor(view, qzSymbol("link_unvisited_style"));
        out = std::move(link);
    } else {
        out = std::make_unique<qzlayout::Decoration_Line>();
    }
    out->x1 = start;
    out->x2 = end;
    out->y1 = out->y2 = y;
    out->thickness = thickness;
    out->color = color;
    // The payload is known to be a symbol because drawsRunLine has already checked it.
    out->style = borderStyleIndex(style.getPayload());
    out->contextSetting = static_cast<int32_t>(run.getPropertyList()->getContextSetting());
    return out;
}

}  // namespace

void LayoutNodeBuilder::addRunDecorations(qzlayout::TextRunNode& node, const TextLine& line,
                                          size_t runIndex, uint32_t textColor) {
    const auto& runs = line.getRuns();
    const TextRun& run = runs.at(runIndex);
    // createRunLineDecoration dereferences the property list, so a run without one has to stop
    // here.
    if (!run.getPropertyList()) return;
    // Clearing the target before the loop matters: the lines below are then built as plain ones
    // with their own colours, and the node itself no longer carries the link.
    if (node.linkTarget != 0) {
        // The renderer's link debug switch draws links as plain text.
        if (line.getDocumentRender() != nullptr && isDebugFlagEnabled(256)) node.linkTarget = 0;
    }
    const TextRun* previous = runIndex > 0 ? &runs[runIndex - 1] : nullptr;
    const bool first = runIndex == 0;
    const bool last = runIndex + 1 == runs.size();
    const uint32_t color = Color(textColor);
    for (const RunLineKind& kind : kRunLineKinds) {
        auto decoration =
            createRunLineDecoration(line, run, previous, kind, node.linkTarget, color, first, last);
        if (!decoration) continue;
        // Strikethrough goes into a separate sequence, while underline and overline share the
        // other one.
        auto& target = kind.decoration == qzSymbol("strikethrough") ? node.lineThroughDecorations
                                                                    : node.lineDecorations;
        // Sequences are created on first use, so a null sequence means that the run has no such
        // lines.
        if (!target) target = std::make_unique<qzlayout::DecorationSequence>();
        // The sequence receives a raw pointer, and release gives up ownership here so that the
        // line is not destroyed at the end of the pass.
        target->items().push_back(decoration.release());
    }
}

void LayoutNodeBuilder::addTextShadows(qzlayout::TextRunNode& node, const TextRun& run) {
    const auto font = run.getFontInstance();
    // A run without a font resolves its shadows against size 0.
    const float size = font ? font->getSize() : 0.0f;
    forEachResolvedShadow(
        run.getPropertyList(), qzSymbol("text_shadows"), size,
        [&node](const ShadowRecord& record, const qzsdk::__PropertyList&) {
            // The list of shadows is created with the first one that resolves and stays null for a
            // run without any.
            if (!node.textShadows)
                node.textShadows = std::make_unique<qzlayout::SequenceV<qzlayout::ShadowStyle>>();
            node.textShadows->items().push_back({record.color, record.horizontalOffset,
                                                 record.verticalOffset, record.blur, record.spread,
                                                 0});
        });
}

}  // namespace qz
