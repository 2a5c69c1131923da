// The layout-node visitor and the builders of the container, page, button, picture, vector,
// plug-in and table nodes, with the initialisation every node built from a container shares.
#include "qz/render/tree/LayoutNodeBuilder.h"

#include <algorithm>
#include <cmath>

#include "qz/render/content/BoxPainting.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using Matrix = GenericMatrix33<double>;

// Scales below this leave rectangles and radii as they are instead of dividing by them.
constexpr float kBuilderMinScale = 1e-4f;
// Icon indexes that BuildIconNode gives to button kinds 1 and 2. Both lie below kNoIcon, which is
// 29.
constexpr int32_t kTableViewerIcon = 25;
constexpr int32_t kTablePageIcon = 26;

// a × b: maps by b first, then by a.
Matrix builderProduct(const Matrix& a, const Matrix& b) {
    Matrix r;
    Matrix::multiply(r, a, b);
    return r;
}

// Scales about the origin, so the position changes along with the size: {10, 20, 30, 40} by 2 and
// 2 becomes {20, 40, 60, 80}. Factors within 1e-4 of 1 return the rectangle unchanged, which
// avoids rounding noise.
Rectangle scaledRect(const Rectangle& r, float a, float b) {
    if (std::fabs(1.0f - a) < 1e-4f && std::fabs(1.0f - b) < 1e-4f) return r;
    return Rectangle::transform(r, Matrix::fromLinear(a, 0, 0, b));
}

// Gives 0.5 for 2 and -0.25 for -4, but 1 for a value such as 0.00005, so a collapsed scale leaves
// lengths alone instead of blowing them up.
float inverseOrOne(float v) {
    return std::fabs(v) < kBuilderMinScale ? 1.0f : 1.0f / v;
}

Rectangle movedBy(Rectangle r, float dx, float dy) {
    r.x += dx;
    r.y += dy;
    return r;
}

// The top-left corner of the content box, normalised.
std::pair<float, float> contentOrigin(const Container& c) {
    const Rectangle content = c.getContentRect();
    return {content.left(), content.top()};
}

// Gives the builders write access to a node they see through its read-only interface. The
// dynamic_cast is needed because IContent is a virtual base, and it throws std::bad_cast for a
// node that is not a LayoutNodeBase. The nodes must have been created non-const.
qzlayout::LayoutNodeBase& baseOf(const qzlayout::IContent& node) {
    return const_cast<qzlayout::LayoutNodeBase&>(
        dynamic_cast<const qzlayout::LayoutNodeBase&>(node));
}

}  // namespace

// matrix_ is the left factor, so it acts after the node's own transform and moves the node within
// its parent's space.
void LayoutNodeBuilder::BuildFixer_Matrix::fix(const qzlayout::IContent& n) {
    baseOf(n).setTransform(builderProduct(matrix_, n.getTransform()));
}

// For a run the node's own transform is the left operand, the reverse of fix. Matrix products
// depend on order, so the two methods cannot be merged.
void LayoutNodeBuilder::BuildFixer_Matrix::visit(const qzlayout::IRun& n) {
    Matrix t = n.getTransform();
    t *= matrix_;
    baseOf(n).setTransform(t);
}

// The scale of a container relative to its parent: total scales of 3 and 2 give 1.5 on both axes.
// A container without a parent uses its own total scale. A fixed frame multiplies in its size
// pair, which can differ between the axes.
std::pair<float, float> LayoutNodeBuilder::scalePair(const Container& c) {
    const Container* parent = c.getParent();
    const double parentScale = parent ? parent->getTotalScale() : 1.0;
    // A parent scaled to almost nothing gives a ratio of 1 instead of a division by a value near
    // zero.
    const double ratio =
        std::fabs(parentScale) < kBuilderMinScale ? 1.0 : c.getTotalScale() / parentScale;
    float sx = static_cast<float>(ratio);
    float sy = sx;
    if (const auto* frame = dynamic_cast<const FixedFrameContent*>(&c)) {
        sx *= frame->getSizePair().first;
        sy *= frame->getSizePair().second;
    }
    return {sx, sy};
}

// Returns r relative to the content box, with its corner radii. By default the rectangle is scaled
// by scalePair. With inverse set it keeps its size, and the rectangle used to resolve the radii is
// divided by the scale instead.
qzlayout::RoundedRect LayoutNodeBuilder::roundedRectOf(const Container& c, const Rectangle& r,
                                                       bool inverse) {
    CornerMask mask;
    const PropertyValue spanning =
        c.getOrientedProperties().getProperty(csym::kDrawSpanningBorders);
    // Unless the property is present and true, the box counts as cut where it is split, and the
    // corners on a split side are drawn square. An unset value therefore behaves like false.
    if (!(spanning.isNumber() || spanning.isSymbol()) || !spanning.asBool()) {
        const uint32_t split = c.getSplitSides();
        // Corners are numbered as in the radii: 0 top-left, 1 bottom-left, 2 bottom-right, 3
        // top-right. A box split at the top (0x40) loses corners 0 and 3, and one split at top and
        // bottom (0xC0) loses all four.
        if (split & 0x10) mask.square[0] = mask.square[1] = true;  // left
        if (split & 0x20) mask.square[2] = mask.square[3] = true;  // right
        if (split & 0x40) mask.square[0] = mask.square[3] = true;  // top
        if (split & 0x80) mask.square[1] = mask.square[2] = true;  // bottom
    }
    const auto [sx, sy] = scalePair(c);
    const auto [ox, oy] = contentOrigin(c);
    qzlayout::RoundedRect out;
    out.rect = movedBy(r, -ox, -oy);
    Rectangle radiiRect = r;
    if (!inverse) {
        out.rect = scaledRect(out.rect, sx, sy);
    } else {
        radiiRect = scaledRect(r, inverseOrOne(sx), inverseOrOne(sy));
    }
    resolveBorderRadii(radiiRect, c.getPropertyList().get(), c.getWritingTurns(), out.radii.rx,
                       out.radii.ry, &mask);
    for (int i = 0; i < 4; ++i) {
        // Masked corners are cleared here as well, so they end up square whatever radii were
        // resolved. Both axes are zeroed together, which makes anyRounded ignore the corner.
        if (mask.square[i]) out.radii.rx[i] = out.radii.ry[i] = 0.0f;
        out.radii.rx[i] *= inverseOrOne(sx);
        out.radii.ry[i] *= inverseOrOne(sy);
    }
    return out;
}

// Sets transform, bounds, visual bounds, content size and clip, then the shared properties. The
// parent node is not set here, so callers do that themselves. Builders that need other bounds or
// transforms must change them after this call, which overwrites both.
void LayoutNodeBuilder::initFromContainer(qzlayout::LayoutNodeBase& node, const Container& c) {
    const Container* parent = c.getParent();
    const auto [sx, sy] = scalePair(c);
    const auto [ox, oy] = contentOrigin(c);
    // A root with a pan-zoom handler takes its bounds from the viewport, not from the size of its
    // content, and its visual bounds are the same rectangle.
    if (parent == nullptr && c.getPanZoomHandler()) {
        node.setTransform(c.getTransformToParent(true, true));
        const auto [vw, vh] = c.getPanZoomHandler()->getViewportSize();
        const Rectangle bounds{-ox, -oy, static_cast<float>(vw), static_cast<float>(vh)};
        node.setBounds(bounds);
        node.setVisualBounds(bounds);
        node.setContentSize(bounds.width, bounds.height);
    } else {
        node.setTransform(Container::getTransformToAncestor(&c, parent, true));
        // The move to the content origin comes before scaling, because the origin is in unscaled
        // units. A border box at 0 with its content at 10 and a scale of 2 gives -20; scaling
        // first would give -10.
        node.setBounds(scaledRect(movedBy(c.getBorderRect(), -ox, -oy), sx, sy));
        node.setVisualBounds(scaledRect(movedBy(c.getBoundingBox(nullptr), -ox, -oy), sx, sy));
        node.setContentSize(c.getWidth() * sx, c.getHeight() * sy);
    }

    const OrientedPropertyList& view = c.getOrientedProperties();
    // Without the property there is no clip. The clip starts at 0, 0 because node coordinates
    // begin at the content box, so border and padding lie outside it.
    if (view.getProperty(csym::kClip, PropertyValue::False).asBool()) {
        qzlayout::RoundedRect clip;
        clip.rect = scaledRect({0, 0, c.getWidth(), c.getHeight()}, sx, sy);
        node.setClip(clip);
    }
    initCommonProperties(node, c, view);
}

// Gives the node its own property list, its position, and the two computed properties: opacity and
// child order.
void LayoutNodeBuilder::initCommonProperties(qzlayout::LayoutNodeBase& node, const Container& c,
                                             const OrientedPropertyList& view) {
    const Container* parent = c.getParent();
    const auto& own = c.getPropertyList();
    // Duplicated because opacity and order are written into it below, and those values must not
    // reach the container's own list. A container without properties gets a new empty list, so the
    // node has one in either case.
    auto list = own && own->getProperties() ? own->getProperties()->duplicate()
                                            : qzsdk::createNewPropertyList(nullptr);
    node.setPropertyList(list);
    // A root has no start position within a parent, so it is placed at offset 0 of its own
    // element.
    node.setPosition(parent ? c.getStartPosition()
                            : qzsdk::Position(c.getElementId(), qzsdk::ElementOffset::scalar(0)));

    // A hidden container is expressed as opacity 0, whatever its fill opacity says. A missing or
    // non-numeric opacity counts as 1.
    float opacity = 0.0f;
    if (view.getProperty(csym::kVisibility, PropertyValue::True).asBool()) {
        const PropertyValue v = view.getProperty(csym::kFillOpacity, PropertyValue::One);
        opacity = v.isNumber() ? v.asFloat() : 1.0f;
        // Limits the value to 0 to 1: 1.7 becomes 1 and -0.5 becomes 0. The negated comparison
        // also catches a NaN, for which every comparison is false, and turns it into 1.
        if (!(opacity < 1.0f)) opacity = 1.0f;
        if (!(opacity > 0.0f)) opacity = 0.0f;
    }
    list->setProperty(csym::kFillOpacity, PropertyValue::fromFloat(opacity, PropertyValue::px),
                      true);

    // The index among the parent's children, so a first child gets 0. The default of 1 stays for a
    // root, and for a container its parent does not list.
    int order = 1;
    if (parent) {
        // Kept in one local list so that begin, end and the found iterator belong to the same
        // object. The search is linear for each child, so a parent with many children costs
        // quadratic time.
        const Container::ChildList siblings = parent->getChildren();
        const auto at = std::find(siblings.begin(), siblings.end(), &c);
        if (at != siblings.end()) order = static_cast<int>(at - siblings.begin());
    }
    list->setProperty(qzlayout::kChildOrderProperty,
                      PropertyValue::fromInt(order, PropertyValue::px), true);
}

// Makes the node's units those of the unscaled resource: the size pair moves into the transform,
// and the bounds are rebuilt around the resource size. Visual bounds and content size stay as
// initFromContainer set them.
void LayoutNodeBuilder::initFromFixedFrame(qzlayout::LayoutNodeBase& node,
                                           const FixedFrameContent& c) {
    initFromContainer(node, c);
    const auto [a, b] = c.getSizePair();
    Matrix t = node.getTransform();
    t *= Matrix::fromLinear(a, 0, 0, b);
    node.setTransform(t);
    const OrientedPropertyList& view = c.getOrientedProperties();
    const PropertyValue w = view.getProperty(csym::kResourceWidth);
    const PropertyValue h = view.getProperty(csym::kResourceHeight);
    // Without a numeric resource size the natural size is 0, and the bounds shrink to border and
    // padding.
    const float nw = w.isNumber() ? w.asFloat() : 0.0f;
    const float nh = h.isNumber() ? h.asFloat() : 0.0f;
    // Border and padding are divided by the size pair because the transform multiplies by it
    // again. With a = 0.5, 10 on each side and a resource 200 wide, the bounds start at -20 and
    // are 240 wide, which shows as 120.
    const float ia = inverseOrOne(a);
    const float ib = inverseOrOne(b);
    const float l = c.getBorderLeft() + c.getPaddingLeft();
    const float r = c.getBorderRight() + c.getPaddingRight();
    const float top = c.getBorderTop() + c.getPaddingTop();
    const float bottom = c.getBorderBottom() + c.getPaddingBottom();
    node.setBounds({-l * ia, -top * ib, l * ia + nw + r * ia, top * ib + nh + bottom * ib});
}

// Needs the node's property list to be in place, since every child's list is linked to it; the
// fill methods therefore initialise the node first.
void LayoutNodeBuilder::buildChildren(qzlayout::LayoutNodeBase& node, const Container& c) {
    const Container::ChildList& children = c.getChildren();
    if (children.empty()) return;
    node.ensureChildren();
    for (const Container* child : children) {
        NodePtr built = ContainerUtils::buildLayoutNode(child, &node);
        // Some containers yield no node, for example a button of an unknown kind. They are left
        // out, so node indexes can differ from container indexes; the order property still holds
        // the container's index.
        if (!built) continue;
        // Linked before the move below, after which built is empty.
        if (auto list = built->getPropertyList()) list->setParentProperties(node.getPropertyList());
        node.appendChild(std::move(built));
    }
}

// The common sequence for box-like nodes. The parent is set first, then geometry and properties,
// which the decorations and the children build on.
void LayoutNodeBuilder::fillBoxNode(qzlayout::LayoutNodeBase& node, const Container& c,
                                    const qzlayout::IContent* parent, Chain chain) {
    node.setParentNode(parent);
    initFromContainer(node, c);
    addBoxDecorations(node, c, chain);
    buildChildren(node, c);
}

// Like fillBoxNode, but with the fixed-frame geometry, so decorations are added to a node that
// already uses resource units.
void LayoutNodeBuilder::fillFrameNode(qzlayout::LayoutNodeBase& node, const FixedFrameContent& c,
                                      const qzlayout::IContent* parent) {
    node.setParentNode(parent);
    initFromFixedFrame(node, c);
    addBoxDecorations(node, c, Chain::kPlain);
    buildChildren(node, c);
}

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildContainerNode(const Container& c,
                                                                 const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::ContainerContentNode>();
    fillBoxNode(*node, c, parent, Chain::kPlain);
    return node;
}

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildPageNode(const RenderDocPage& c,
                                                            const qzlayout::IContent* parent) {
    // A page becomes the same node type as a plain container; the difference lies in the chain
    // passed for its decorations.
    auto node = std::make_unique<qzlayout::ContainerContentNode>();
    fillBoxNode(*node, c, parent, Chain::kPage);
    return node;
}

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildIconNode(const ButtonContainer& c,
                                                            const qzlayout::IContent* parent) {
    int32_t icon = 0;
    switch (c.getButtonKind()) {
        case 1:
            icon = kTableViewerIcon;
            break;
        case 2:
            icon = kTablePageIcon;
            break;
        default:
            // Other button kinds have no icon and produce no node, so callers must accept null, as
            // buildChildren does.
            return nullptr;
    }
    auto node = std::make_unique<qzlayout::IconNode>();
    node->iconIndex = icon;
    fillBoxNode(*node, c, parent, Chain::kPlain);
    return node;
}

namespace {

// Whether a picture's crop is left out: only below a plug-in whose largest crop is absent or
// equal to the picture's on all four sides.
class ShouldIgnoreCropRectVisitor : public qzlayout::ContentVisitor {
  public:
    explicit ShouldIgnoreCropRectVisitor(std::shared_ptr<qzsdk::__PropertyList> maxCrop)
        : maxCrop_(std::move(maxCrop)) {}
    void visit(const qzlayout::IPluginResource& plugin) override {
        // Starts from "ignore" and is taken back at the first side that differs. If the parent is
        // no plug-in, this method does not run and result keeps its initial 0, so the crop stays.
        result = 1;
        const PropertyValue own = plugin.getProperty(qzsdk::qzSymbol("qz.max_crop"));
        const auto list = own.asPropertyList();
        if (!list) return;
        for (const qzsdk::PropertyName name : {qzsdk::qzSymbol("left"), qzsdk::qzSymbol("right"),
                                               qzsdk::qzSymbol("top"), qzsdk::qzSymbol("bottom")}) {
            const PropertyValue a = list->getProperty(name);
            // A picture without a largest crop compares as unset on every side, so it matches only
            // a plug-in list whose sides are unset too.
            const PropertyValue b = maxCrop_ ? maxCrop_->getProperty(name) : PropertyValue::Unset;
            if (!(a == b)) {
                result = 0;
                return;
            }
        }
    }
    uint8_t result = 0;

  private:
    std::shared_ptr<qzsdk::__PropertyList> maxCrop_;
};

}  // namespace

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildImageNode(const ImageContent& c,
                                                             const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::ImageContentNode>();
    // Must come first: the crop below is worked out from the bounds and the property list that
    // this call sets.
    fillFrameNode(*node, c, parent);

    node->displayResource = c.getActiveResourceName();
    node->resourceName = c.getResourceName();
    node->resolvedResource = c.getResolvedResource().get();
    node->elementId = c.getElementId();

    const Rectangle cropRecord = c.getEdgeOffsets();
    const Rectangle bounds = node->getBounds();
    // A width of 0 marks a missing crop. The full size of the bounds then takes its place, so that
    // rounded corners still have a rectangle to clip to.
    const Rectangle crop =
        cropRecord.width == 0.0f ? Rectangle{0, 0, bounds.width, bounds.height} : cropRecord;
    const qzlayout::RoundedRect rounded = roundedRectOf(c, crop, true);
    // Rounded corners take precedence: their clip is set even under a plug-in that would have the
    // crop ignored. The plug-in test applies to square crops alone.
    if (rounded.radii.anyRounded()) {
        node->setClip(rounded);
    } else if (cropRecord.width != 0.0f) {
        const auto maxCrop = node->getProperty(qzsdk::qzSymbol("qz.max_crop")).asPropertyList();
        ShouldIgnoreCropRectVisitor ignore(maxCrop);
        // Only the direct parent is asked. A picture at the root has none and keeps its crop.
        if (parent) parent->accept(ignore);
        if (!ignore.result) node->setClip(qzlayout::RoundedRect{crop, {}});
    }

    const OrientedPropertyList& view = c.getOrientedProperties();
    const PropertyValue w = view.getProperty(csym::kResourceWidth);
    const PropertyValue h = view.getProperty(csym::kResourceHeight);
    node->naturalWidth = w.isNumber() ? w.asFloat() : 0.0f;
    node->naturalHeight = h.isNumber() ? h.asFloat() : 0.0f;
    node->displayScale = c.getDisplayScale();
    // Starts at 1, so the node holds a neutral factor if the call leaves the variable alone.
    float limited = 1.0f;
    node->scaleLimited = c.getLimitedScale(limited);
    node->limitedScale = limited;
    return node;
}

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildZRVNode(const ZRVContent& c,
                                                           const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::ZRVContentNode>();
    fillFrameNode(*node, c, parent);
    // Capped before the cast: 3000000000 becomes 2147483647, where a plain cast would give a
    // negative width.
    node->naturalWidth = static_cast<int32_t>(std::min<uint32_t>(c.getSurfaceWidth(), INT32_MAX));
    node->naturalHeight = static_cast<int32_t>(std::min<uint32_t>(c.getSurfaceHeight(), INT32_MAX));
    return node;
}

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildPluginNode(const PluginContent& c,
                                                              const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::PluginContentNode>();
    fillFrameNode(*node, c, parent);

    const PluginPlacement& placement = c.getPlacement();
    // The texts are dereferenced to test for emptiness, so the placement must supply non-null
    // strings. An empty text leaves the node's field as constructed.
    if (*placement.getMimeText() != '\0') node->pluginName += placement.getMimeText();
    if (*placement.getTargetText() != '\0') node->pluginData += placement.getTargetText();
    node->pluginId = placement.getSecondaryId();
    node->scale = placement.getScale();
    const Rectangle* page = placement.getPageRect();
    // Replaces the bounds that fillFrameNode worked out, so it has to come after that call. A
    // missing page rectangle, or one of zero width, keeps the earlier bounds.
    if (page != nullptr && page->width != 0.0f) {
        const auto [a, b] = c.getSizePair();
        node->setBounds(scaledRect(*page, a, b));
    }
    const Rectangle crop = c.getEdgeOffsets();
    if (crop.width != 0.0f) node->setClip(qzlayout::RoundedRect{crop, {}});
    return node;
}

// Folds a table container and its content into one node. The content's node is built first and
// takes the place of the container: the other children are moved into its coordinates, then its
// transform and bounds are widened to cover the container. Without a content child, a bare table
// node is made from the container itself.
LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTableNode(const TableContainer& c,
                                                             const qzlayout::IContent* parent) {
    const TableContent* content = nullptr;
    for (const Container* child : c.getChildren()) {
        // The type number is checked before the dynamic_cast, and the first child that passes both
        // tests becomes the content.
        if (child && child->getContentType() == 10) {
            content = dynamic_cast<const TableContent*>(child);
            if (content) break;
        }
    }
    NodePtr table;
    if (content) {
        // Receives the container's parent rather than a node for the container, because no
        // separate container node is created.
        table = BuildTableContentNode(*content, parent);
    } else {
        auto bare = std::make_unique<qzlayout::TableContentNode>();
        bare->setParentNode(parent);
        initFromContainer(*bare, c);
        bare->ensureChildren();
        table = std::move(bare);
    }
    qzlayout::LayoutNodeBase& tableNode = baseOf(*table);
    // Taken while the node's transform still leads from content to container. Children are placed
    // in the container, so the inverse cancels the content's offset: with content at y 30, a
    // caption at y 0 gets -30 and ends up at 0 again. The transform change further down must stay
    // after this line.
    const Matrix inverse = tableNode.getTransform().inverted();

    for (const Container* child : c.getChildren()) {
        if (child == nullptr || child == content) continue;
        const int type = child->getContentType();
        if (type == 13 || type == 14) {
            // Built directly, because the layout-node visitor refuses affordances and leaves its
            // result unset.
            NodePtr affordance = BuildTableAffordanceNode(*child, &tableNode);
            baseOf(*affordance).setTransform(builderProduct(inverse, affordance->getTransform()));
            tableNode.appendChild(std::move(affordance));
            continue;
        }
        NodePtr built = ContainerUtils::buildLayoutNode(child, &tableNode);
        if (!built) continue;
        // Besides affordances, text and container nodes are kept under the table; a child that
        // builds into another kind of node is dropped.
        bool keep = false;
        qzlayout::LambdaVisitor kind;
        kind.onText = [&keep](const qzlayout::IText&) { keep = true; };
        kind.onContainer = [&keep](const qzlayout::IContainer&) { keep = true; };
        built->accept(kind);
        if (!keep) continue;
        if (content) baseOf(*built).setTransform(builderProduct(inverse, built->getTransform()));
        tableNode.appendChild(std::move(built));
    }

    if (content) {
        // The node now stands for the container as well, so the container's step to its parent is
        // put in front of the content's step to the container.
        tableNode.setTransform(
            builderProduct(c.getTransformToParent(true, true), tableNode.getTransform()));
        // The container's border box seen from the content's origin. With the content at (0, 30)
        // in a container of 300 by 200, the bounds are {0, -30, 300, 200} before scaling.
        const Rectangle origin = content->getContentRect(&c, true);
        const Rectangle border = c.getBorderRect();
        const auto [sx, sy] = scalePair(*content);
        tableNode.setBounds(
            scaledRect({-origin.left(), -origin.top(), border.width, border.height}, sx, sy));
        // BuildTableContentNode adds no decorations of its own, so they are added here, once the
        // final bounds are set.
        addBoxDecorations(tableNode, *content, Chain::kRow);
    }
    return table;
}

// Builds the rows in child order and passes other children to the general path. It adds no
// decorations, which BuildTableNode does afterwards.
LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTableContentNode(
    const TableContent& c, const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::TableContentNode>();
    node->setParentNode(parent);
    initFromContainer(*node, c);
    node->ensureChildren();
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        NodePtr built;
        // Rows need this direct call because the visitor refuses them. A child of type 12 that is
        // not a TableRow gives no node and is skipped.
        if (child->getContentType() == 12) {
            if (const auto* row = dynamic_cast<const TableRow*>(child)) {
                built = BuildTableRowNode(*row, node.get());
            }
        } else {
            built = ContainerUtils::buildLayoutNode(child, node.get());
            if (built && built->getPropertyList())
                built->getPropertyList()->setParentProperties(node->getPropertyList());
        }
        if (built) node->appendChild(std::move(built));
    }
    return node;
}

// Builds the cells and stretches the row to the lowest one. The decorations are added before the
// cells are built, so they precede that growth.
LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTableRowNode(const TableRow& c,
                                                                const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::TableRowContentNode>();
    node->setParentNode(parent);
    initFromContainer(*node, c);
    addBoxDecorations(*node, c, Chain::kRow);
    float lowest = node->getBounds().height;
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        NodePtr built;
        const auto* cell =
            child->getContentType() == 11 ? dynamic_cast<const TableCell*>(child) : nullptr;
        built = cell ? BuildTableCellNode(*cell, node.get())
                     : ContainerUtils::buildLayoutNode(child, node.get());
        if (!built) continue;
        const Rectangle b = built->getBounds();
        // A rectangle with negative height extends upwards from y, so its bottom edge is y itself:
        // y 40 with height -10 ends at 40, not 30.
        const float bottom = b.height < 0.0f ? b.y : b.y + b.height;
        lowest = std::max(lowest, bottom);
        if (built->getPropertyList())
            built->getPropertyList()->setParentProperties(node->getPropertyList());
        node->appendChild(std::move(built));
    }
    Rectangle bounds = node->getBounds();
    // A cell can reach below its row, for instance when it spans several. A row 20 high with a
    // cell from 0 to 50 becomes 50 high. It cannot shrink, because lowest starts at the row's own
    // height.
    if (lowest > bounds.height) {
        bounds.height = lowest;
        node->setBounds(bounds);
    }
    return node;
}

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTableCellNode(const TableCell& c,
                                                                 const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::TableCellContentNode>();
    fillBoxNode(*node, c, parent, Chain::kCell);
    return node;
}

LayoutNodeBuilder::NodePtr LayoutNodeBuilder::BuildTableAffordanceNode(
    const Container& c, const qzlayout::IContent* parent) {
    auto node = std::make_unique<qzlayout::TableAffordanceContentNode>();
    fillBoxNode(*node, c, parent, Chain::kPlain);
    return node;
}

namespace {

// Lines and table parts are built by their parents' builders.
void refuseLayoutNode(const char* className) {
    // Logs and builds nothing. The visit methods that call this leave result_ as it was, so a
    // direct request for such a part yields no new node.
    logErrorf("don't call buildLayoutNode for %s directly", className);
}

}  // namespace

// Each overload that builds hands over parent_, so the new node knows its parent before the caller
// appends it.
void ContainerVisitorBuildLayoutNode::visit(const Container& c) {
    result_ = LayoutNodeBuilder::BuildContainerNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const TableAffordanceBottom&) {
    refuseLayoutNode("TableAffordanceBottom");
}
void ContainerVisitorBuildLayoutNode::visit(const TableAffordanceTop&) {
    refuseLayoutNode("TableAffordanceTop");
}
// BuildTableRowNode calls BuildTableCellNode for cells itself, so reaching this method means a
// cell was requested outside its row.
void ContainerVisitorBuildLayoutNode::visit(const TableCell&) {
    refuseLayoutNode("TableCell");
}
// Rows come from BuildTableContentNode, which recognises them by their type number.
void ContainerVisitorBuildLayoutNode::visit(const TableRow&) {
    refuseLayoutNode("TableRow");
}
void ContainerVisitorBuildLayoutNode::visit(const TextLine&) {
    refuseLayoutNode("TextLine");
}
void ContainerVisitorBuildLayoutNode::visit(const TableContainer& c) {
    result_ = LayoutNodeBuilder::BuildTableNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const TextContent& c) {
    result_ = LayoutNodeBuilder::BuildTextNode(c, parent_);
}
// The result can be null here, since BuildIconNode returns no node for button kinds other than 1
// and 2.
void ContainerVisitorBuildLayoutNode::visit(const ButtonContainer& c) {
    result_ = LayoutNodeBuilder::BuildIconNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const ImageContent& c) {
    result_ = LayoutNodeBuilder::BuildImageNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const ZRVContent& c) {
    result_ = LayoutNodeBuilder::BuildZRVNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const PluginContent& c) {
    result_ = LayoutNodeBuilder::BuildPluginNode(c, parent_);
}
void ContainerVisitorBuildLayoutNode::visit(const RenderDocPage& c) {
    result_ = LayoutNodeBuilder::BuildPageNode(c, parent_);
}

}  // namespace qz
