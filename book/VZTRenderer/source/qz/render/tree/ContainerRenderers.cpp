// The container renderers: the base drawing of a box and its children, and the kinds that
// draw differently.
#include "qz/render/tree/ContainerRenderers.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/resources/BackgroundImageFill.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/ContentLog.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableCell.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/DecorationDrawing.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/tree/FontDebugOverlay.h"
#include "qz/graphics/BorderDrawing.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlowRegions.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::PropertyName kInset = qzsdk::qzSymbol("inset");
constexpr qzsdk::PropertyName kTableBorderCollapse = qzsdk::qzSymbol("table_border_collapse");
constexpr uint32_t kNoteFrameColor = 0xff0000ffu;
constexpr qzsdk::PropertyName kTextColor = qzsdk::qzSymbol("text_color");
constexpr uint32_t kPlaceholderColor = 0xffaaaaaau;

// Saves the canvas state and restores it on every way out.
class CanvasStateGuard {
  public:
    // The save in the constructor is matched by exactly one restore in the destructor. Copying is
    // disabled because a copy would restore a second time and unbalance the canvas's stack.
    explicit CanvasStateGuard(__AbstractCanvas& canvas) : canvas_(canvas) { canvas_.save(); }
    ~CanvasStateGuard() { canvas_.restore(); }
    CanvasStateGuard(const CanvasStateGuard&) = delete;
    CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

  private:
    __AbstractCanvas& canvas_;
};

// Splits a packed colour with alpha in the top byte into the four fractions the canvas takes. For
// example, 0x80ff0000 becomes red 1.0, green and blue 0 and an alpha of about 0.5.
void clearTo(__AbstractCanvas& canvas, uint32_t argb) {
    canvas.fillWithColor(static_cast<float>((argb >> 16) & 0xff) / 255.0f,
                         static_cast<float>((argb >> 8) & 0xff) / 255.0f,
                         static_cast<float>(argb & 0xff) / 255.0f,
                         static_cast<float>(argb >> 24) / 255.0f);
}

// A scale this small draws nothing visible and cannot be undone by the canvas.
bool isVanishing(double scale) {
    return std::fabs(scale) < 1e-9;
}

// An unset property counts as false, so callers need no separate test for its presence.
bool containerRenderersSetAndNonZero(const PropertyValue& v) {
    return !v.isUnset() && v.asBool();
}

bool isSet(const Container& c, qzsdk::PropertyName name) {
    return containerRenderersSetAndNonZero(c.getOrientedProperties().getProperty(name));
}

// A corner next to a side split by a page break (the side's companion split bit) gets no
// radius; with draw_spanning_borders no corner is squared.
std::optional<CornerMask> splitCorners(const Container& c) {
    // No value here means the mask does not apply at all, whereas a mask with no corner marked is
    // returned for a container that simply is not split.
    if (isSet(c, csym::kDrawSpanningBorders)) return std::nullopt;
    const uint32_t split = c.getSplitSides();
    const bool top = (split & 0x40) != 0, right = (split & 0x20) != 0, bottom = (split & 0x80) != 0,
               left = (split & 0x10) != 0;
    CornerMask mask;
    // The corners run top left, bottom left, bottom right, top right. A container split at the
    // bottom (0x80) therefore squares entries 1 and 2 and keeps the radii at the top.
    mask.square[0] = top || left;
    mask.square[1] = bottom || left;
    mask.square[2] = bottom || right;
    mask.square[3] = top || right;
    return mask;
}

struct ShadowItem {
    std::shared_ptr<qzsdk::__PropertyList> properties;
    bool inset = false;
};

// Accepts either one shadow or a list of them and keeps their order within each group. Any other
// value leaves both groups empty.
void sortShadowItems(const PropertyValue& value, std::vector<ShadowItem>& outer,
                     std::vector<ShadowItem>& inset) {
    const auto add = [&](std::shared_ptr<qzsdk::__PropertyList> list) {
        // The flag is read into a variable first because the next line moves the list away and
        // also needs the flag to pick the group.
        const bool isInset = containerRenderersSetAndNonZero(list->getProperty(kInset));
        (isInset ? inset : outer).push_back({std::move(list), isInset});
    };
    if (auto list = value.asPropertyList()) {
        add(std::move(list));
        return;
    }
    std::vector<PropertyValue> const* items = nullptr;
    if (!value.asList(&items) || !items) return;
    for (const PropertyValue& item : *items) {
        if (auto list = item.asPropertyList()) {
            // A list entry that is not a property list is logged and skipped, and the remaining
            // shadows are still used.
            add(std::move(list));
        } else {
            logContentError("item in Text or Box Shadow is not a property list\n");
        }
    }
}

// Draws one group at the fill rectangle's origin; true when any shadow was drawn.
bool drawShadowGroup(__AbstractCanvas& canvas, const std::vector<ShadowItem>& items,
                     float referenceLength, const RenderPropertyList* list, const Rectangle& fill) {
    bool drawn = false;
    canvas.translate(fill.x, fill.y);
    for (const ShadowItem& item : items) {
        ShadowRecord record;
        // A shadow that cannot be resolved is left out and does not count as drawn, so it alone
        // does not make the caller reset the canvas's shadow.
        if (!resolveShadow(record, referenceLength, list, item.properties)) continue;
        ShadowParams params;
        params.offsetX = record.horizontalOffset;
        params.offsetY = record.verticalOffset;
        params.blurRadius = record.blur;
        params.spreadRadius = record.spread;
        params.width = fill.width;
        params.height = fill.height;
        params.color = record.color;
        if (item.inset) {
            canvas.drawInsetShadow(&params);
        } else {
            canvas.prepareOuterShadow(&params);
        }
        drawn = true;
    }
    // The shift to the fill's corner is undone by hand, since this function does not save the
    // canvas. An early return added above would leave the canvas displaced.
    canvas.translate(-fill.x, -fill.y);
    return drawn;
}

constexpr qzsdk::PropertyName kTileFillOpacity = qzsdk::qzSymbol("fill_opacity");
constexpr float kTileScaleTolerance = 0.0001f;

// A missing list or a value that is not a number means fully opaque, and values above 1 are
// capped. Negative values pass through, and drawBackgroundImage rejects them together with zero.
float tileOpacityOf(const RenderPropertyList* list) {
    if (list == nullptr) return 1.0f;
    const PropertyValue v = list->getProperty(kTileFillOpacity);
    return v.isNumber() ? std::min(v.asFloat(), 1.0f) : 1.0f;
}

}  // namespace

// Draws one container from the outside in: shadows and background, borders, then the content. The
// kinds below mostly replace one of these steps and keep the rest. A container that shows nothing
// still answers kRenderDone, so its siblings are drawn as usual.
int ContainerRenderer::render(__AbstractCanvas& canvas, const RenderOptions& options,
                              const RenderPassContext& context) {
    const Container& c = container_;
    if (!c.isVisible()) return kRenderDone;
    if (options.isClipEnabled()) {
        // The subtree's bounds, not just the box, are tested, so overflowing children keep the
        // container alive. They are scaled first to compare with the region: at scale 2, bounds at
        // 10, 10 sized 50 by 20 become 20, 20 sized 100 by 40.
        Rectangle bounds = c.getSubtreeBounds();
        const float s = options.getScale();
        bounds = {bounds.x * s, bounds.y * s, bounds.width * s, bounds.height * s};
        if (!bounds.intersects(options.region.source)) return kRenderDone;
    }
    const GenericMatrix33<double> toParent =
        ContainerUtils::getConversionMatrix(&c, c.getParent(), false, false);
    // A transform that collapses an axis shows nothing, and has no inverse for the canvas.
    if (isVanishing(toParent.m00 * toParent.m11 - toParent.m01 * toParent.m10)) return kRenderDone;
    // From here on, transforms and clips need no undoing of their own. The guard also covers what
    // drawContent leaves behind, which several content renderers rely on.
    CanvasStateGuard guard(canvas);
    canvas.transform(toParent);
    const bool imageFlag = options.renderSwitch2;
    // This flag covers only the container's own box. The content below is drawn without it.
    if ((c.getStateFlags() & Container::kPaints) != 0) {
        drawShadowsAndBackground(canvas, imageFlag);
        drawBorders(canvas, imageFlag);
    }
    // The box is drawn relative to the container's own corner, the content relative to the content
    // corner. That is why the shift sits between the two and why the clip rectangle starts at 0,
    // 0.
    canvas.translate(c.getContentOffsetX(), c.getContentOffsetY());
    if (isSet(c, csym::kClip)) {
        const Rectangle content = c.getContentRect();
        canvas.clipRect({0.0f, 0.0f, content.width, content.height});
    }
    return drawContent(canvas, options, context);
}

bool ContainerRenderer::drawOuterShadows(__AbstractCanvas& canvas, const PropertyValue& shadows,
                                         float referenceLength, const RenderPropertyList* list,
                                         const Rectangle& fill) {
    std::vector<ShadowItem> outer;
    std::vector<ShadowItem> inset;
    sortShadowItems(shadows, outer, inset);
    outer.insert(outer.end(), inset.begin(), inset.end());
    // All shadows are treated as outer ones here, those marked as inset following the others.
    // Clearing the flag makes drawShadowGroup take the outer branch for each.
    for (ShadowItem& item : outer) item.inset = false;
    return drawShadowGroup(canvas, outer, referenceLength, list, fill);
}

// The order matters: outer shadows are prepared before the background is filled, and inset shadows
// are drawn on top of the fill. Without the shadow property the background is drawn directly and
// no extra canvas state is saved.
void ContainerRenderer::drawShadowsAndBackground(__AbstractCanvas& canvas, bool imageFlag) {
    const Container& c = container_;
    const PropertyValue shadows = c.getOrientedProperties().getProperty(csym::kShadows);
    if (shadows.isUnset()) {
        drawBackground(canvas, imageFlag);
        return;
    }
    CanvasStateGuard guard(canvas);
    std::vector<ShadowItem> outer;
    std::vector<ShadowItem> inset;
    sortShadowItems(shadows, outer, inset);
    const Rectangle fill = c.getFillRect(csym::kNull);
    const RenderPropertyList* list = c.getPropertyList().get();
    bool drawn = drawShadowGroup(canvas, outer, c.getBorderBoxWidth(), list, fill);
    drawBackground(canvas, imageFlag);
    if (!inset.empty()) {
        float rx[4], ry[4];
        const bool rounded = resolveBorderRadii(fill, c.getPropertyList().get(), c.getOrientation(),
                                                rx, ry, nullptr);
        // With rounded corners the inset shadows are clipped to the rounded outline, so they do
        // not show in the cut-off corners. The separate guard ends that clip before the shadow is
        // reset.
        CanvasStateGuard insetGuard(canvas);
        if (rounded) {
            addBoxPath(canvas, fill, rx, ry);
            canvas.clipToCurrentPath(0);
        }
        // The drawing call stands to the left of the operator on purpose. The other way round, an
        // outer shadow already drawn would short-circuit the expression and the inset ones would
        // be skipped.
        drawn = drawShadowGroup(canvas, inset, c.getBorderBoxWidth(), list, fill) || drawn;
    }
    // Clears the prepared shadow so that it does not carry over to the borders and content drawn
    // next.
    if (drawn) canvas.prepareNoShadow(0);
}

void ContainerRenderer::drawBackground(__AbstractCanvas& canvas, bool imageFlag) {
    const Container& c = container_;
    // Written as a negated comparison so that a size that is not a number is rejected along with
    // zero and negative ones.
    if (!(c.getBorderBoxWidth() > 0.0f) || !(c.getBorderBoxHeight() > 0.0f)) return;
    const float opacity = c.getBoxModel().getFillOpacity();
    const bool hasShadows = c.getOrientedProperties().hasProperty(csym::kShadows, true);
    // A container with shadows goes through drawFill even when its fill is fully transparent. The
    // colour is then 0, and the shadow flag is passed along.
    if (opacity > 0.0f || hasShadows) {
        uint32_t color = 0;
        if (opacity > 0.0f) {
            color = c.getFillColor(false);
            // Colours of this list and the lists below it are mapped against this background.
            if (c.getPropertyList()) {
                // A drawing call changes the property list here. It has to happen before the
                // content is drawn, and only a background that is actually visible sets it, so a
                // transparent container leaves the setting alone.
                const_cast<RenderPropertyList&>(*c.getPropertyList()).setContextSetting(color);
            }
        }
        drawFill(canvas, c.getPropertyList().get(), c.getOrientation(), c.getFillRect(csym::kNull),
                 color, splitCorners(c), hasShadows);
    }
    // The image goes over the fill colour and needs both the fill's geometry and a loader. Without
    // either, only the colour is drawn.
    const BackgroundImageFill* fill = c.getBackgroundFill();
    const std::shared_ptr<AbstractImageLoader> loader = c.getImageLoader();
    if (fill == nullptr || !loader) return;
    const PropertyValue image = c.getOrientedProperties().getProperty(csym::kBackgroundImage);
    // A value that is not a symbol becomes resource 0, for which resourceSizeOf answers zero.
    // drawBackgroundImage then falls back to the size of the picture itself.
    const qzsdk::SymbolID resource = image.isSymbol() ? image.asUnsignedInt() : 0;
    drawBackgroundImage(canvas, c.getPropertyList().get(), *fill,
                        c.getBoundsRect(fill->getOriginBox(), false), resourceSizeOf(resource),
                        loader, imageFlag);
}

void ContainerRenderer::drawBorders(__AbstractCanvas& canvas, bool) {
    const Container& c = container_;
    // A box model that never read a style has neither border nor outline.
    if (!c.getBoxModel().getPropertyList()) return;
    // The border box begins inside the margins, so the rectangle is moved in by the left and top
    // margin. The outline is drawn second and lies over the border where they meet.
    const Rectangle rect{c.getMarginLeft(), c.getMarginTop(), c.getBorderBoxWidth(),
                         c.getBorderBoxHeight()};
    BoxModel::drawBorders(c.getBoxModel(), canvas, rect, c.getSplitSides(), 0xff000000u, false);
    BoxModel::drawOutline(c.getBoxModel(), canvas, rect, c.getHorizontalMeasure(),
                          c.getVerticalMeasure(), c.getSplitSides());
}

// The view transform has to be on the canvas before any child is drawn. It is not undone here; the
// guard in render takes it off.
int ContainerRenderer::drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                                   const RenderPassContext& context) {
    const_cast<Container&>(container_).applyViewTransform(canvas, options);
    return drawChildren(canvas, options, context);
}

// A size of zero stands for unknown: there is no renderer, no image manager or no resource.
std::pair<float, float> ContainerRenderer::resourceSizeOf(qzsdk::SymbolID resource) const {
    const DocumentRender* renderer = container_.getDocumentRender();
    std::shared_ptr<ImageManager> manager = renderer ? renderer->getImageManager() : nullptr;
    if (!manager || resource == 0) return {0.0f, 0.0f};
    return manager->getResourceSize(resource);
}

void ContainerRenderer::drawBackgroundImage(__AbstractCanvas& canvas, const RenderPropertyList* list,
                                            const BackgroundImageFill& fill, const Rectangle& rect,
                                            std::pair<float, float> resourceSize,
                                            const std::shared_ptr<AbstractImageLoader>& loader,
                                            bool imageFlag) const {
    (void)imageFlag;
    // Tiles are drawn only below a document page that has its page state; under any other root the
    // image is left out.
    const auto* page = dynamic_cast<const RenderDocPage*>(container_.getRootContainer());
    if (page == nullptr || !page->getPageState() || !loader) return;
    const float opacity = tileOpacityOf(list);
    if (!(opacity > 0.0f)) return;
    CanvasStateGuard state(canvas);
    const std::shared_ptr<IRenderableResource> picture = loader->getImage(nullptr, false, false);
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
    const float pw = static_cast<float>(picture->width());
    const float ph = static_cast<float>(picture->height());
    // One unknown side is enough to use the decoded size for both, so the proportions stay
    // consistent.
    if (!(resourceSize.first > 0.0f) || !(resourceSize.second > 0.0f)) resourceSize = {pw, ph};
    // The fill's scale is that of the resource; a picture decoded at another size is brought
    // to the resource's first.
    const auto [fx, fy] = fill.getScale();
    // A resource 200 wide, decoded at 100 and shown at a fill scale of 0.5, gives 0.5 * 200 / 100
    // = 1. Such a picture is drawn without scaling, as is one within the small tolerance of 1.
    const float sx = fx * resourceSize.first / pw;
    const float sy = fy * resourceSize.second / ph;
    const bool scaled =
        std::fabs(sx - 1.0f) >= kTileScaleTolerance || std::fabs(sy - 1.0f) >= kTileScaleTolerance;
    // Tiles may begin before the rectangle or run past it, so everything is clipped to it first.
    canvas.clipRect(rect);
    const auto [stepX, stepY] = fill.getSize();
    const auto [originX, originY] = fill.getOrigin();
    // The first tile is moved to a whole coordinate: a rectangle at 10.3 with an origin of 0.4
    // starts at 11. The steps are added unrounded, so later tiles can fall on fractions.
    const float startX = std::round(rect.x + originX);
    float y = std::round(rect.y + originY);
    const Rectangle crop = fill.getCropRect();
    for (unsigned row = 0; row < fill.getRows(); ++row) {
        float x = startX;
        for (unsigned column = 0; column < fill.getColumns(); ++column) {
            // Each tile starts from the same canvas state, which is why x and y are measured from
            // the common origin and not from the previous tile.
            CanvasStateGuard tile(canvas);
            // Only part of the picture fills a cell. The cell is clipped first, then the picture
            // is moved back by the crop's corner so that this corner meets the corner of the cell.
            if (fill.hasCrop()) {
                canvas.clipRect({x, y, stepX, stepY});
                canvas.translate(-crop.x, -crop.y);
            }
            canvas.translate(x, y);
            if (scaled) canvas.scale(sx, sy);
            const Point at{0.0f, 0.0f};
            picture->draw(&canvas, &at, 0);
            x += stepX;
        }
        y += stepY;
    }
}

// Children are drawn in list order, so later ones lie over earlier ones. kRenderMissing stops the
// loop at once and is passed up; otherwise the answer is that of the last child drawn, and
// kRenderDone if there is none.
int ContainerRenderer::drawChildren(__AbstractCanvas& canvas, const RenderOptions& options,
                                    const RenderPassContext& context) {
    int result = kRenderDone;
    for (const Container* child : container_.getChildren()) {
        if (!child) continue;
        result = renderContainer(*child, canvas, options, context);
        if (result == kRenderMissing) break;
    }
    return result;
}

// Applies the inherited scale to the content only, as the box has been drawn by then. A vanishing
// scale draws no content, and a scale of exactly 1 leaves the canvas's scaled mode untouched.
int FixedFrameContentRenderer::drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                                           const RenderPassContext& context) {
    const float scale = container().getInheritedScale();
    if (isVanishing(scale)) return kRenderDone;
    CanvasStateGuard guard(canvas);
    if (scale != 1.0f) {
        canvas.setScaledDrawing(true);
        canvas.scale(scale, scale);
    }
    return ContainerRenderer::drawContent(canvas, options, context);
}

ButtonContainerRenderer::ButtonContainerRenderer(const ButtonContainer& button)
    : ContainerRenderer(button), button_(button) {}

// Replaces the whole of render, so none of the base steps run: no transform, clip test, background
// or children. The position is therefore asked for relative to the parent, whose coordinates the
// canvas is still in.
int ButtonContainerRenderer::render(__AbstractCanvas& canvas, const RenderOptions&,
                                    const RenderPassContext&) {
    const std::shared_ptr<Icon> icon = button_.getIcon();
    if (!icon) return kRenderDone;
    const Rectangle m = button_.getMarginRect(button_.getParent(), true);
    const Rectangle r = Rectangle::fromCorners(m.x, m.y, m.x + m.width, m.y + m.height);
    // The icon's lock is held for the whole drawing, not just while the pointer is fetched.
    std::lock_guard<std::mutex> lock(icon->mutex());
    icon->draw(canvas, r.x, r.y);
    return kRenderDone;
}

int ImageContentRenderer::drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                                      const RenderPassContext& context) {
    CanvasStateGuard guard(canvas);
    const auto& image = static_cast<const ImageContent&>(container());
    // Only a picture whose loader is ready to draw is asked to. A picture that is not there
    // (yet) shows its placeholder and the siblings are drawn all the same: the page is not
    // drawn again for it, so its answer stays here.
    int result = kRenderDone;
    if ((image.getStateFlags() & Container::kPaints) != 0) {
        result = drawImage(canvas, options, context);
        if (result == kRenderMissing) result = kRenderDone;
    }
    // Both cases leave the children undrawn. In special mode the result is passed up unchanged,
    // which lets the callers see it.
    if (options.getRenderFlag3() || result == kRenderSpecialMode) return result;
    // The children are laid out at the picture's unscaled size and are scaled by this pair. A zero
    // on either axis would collapse them, so they are skipped and the picture alone counts as
    // done.
    const auto [sx, sy] = image.getSizePair();
    if (sx == 0.0f || sy == 0.0f) return kRenderDone;
    if (sx != 1.0f || sy != 1.0f) canvas.scale(sx, sy);
    return ContainerRenderer::drawContent(canvas, options, context);
}

int ImageContentRenderer::drawImage(__AbstractCanvas& canvas, const RenderOptions& options,
                                    const RenderPassContext& context) const {
    const auto& image = static_cast<const ImageContent&>(container());
    int renderMode = context.renderMode;
    // The queue and the render mode always come from the same source: from the context if it
    // brings a queue, otherwise from the page at the root. Without such a page the mode stays that
    // of the context and there is no queue.
    AtomicWorkHead* queue = context.hasQueue ? context.missingQueue : nullptr;
    if (!context.hasQueue) {
        if (auto* page = dynamic_cast<RenderDocPage*>(image.getRootContainer())) {
            renderMode = page->getRenderMode();
            queue = &page->getMissingQueue();
        }
    }
    // Names are gathered in a set, so a resource missed several times in one drawing is reported
    // once. The set is handed over only when there is a queue, so the loop below never
    // dereferences a null one.
    std::set<std::string> missing;
    const int result =
        image.draw(canvas, options, queue != nullptr ? &missing : nullptr, renderMode);
    for (const std::string& name : missing) RenderDocPage::reportMissingResource(*queue, name);
    return result;
}

int ZRVContentRenderer::drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                                    const RenderPassContext&) {
    // The shapes that show child containers draw them; the children are part of the surface.
    CanvasStateGuard guard(canvas);
    // The page's highlights over the drawing go under it.
    std::vector<HighlightTextColor> unusedColors;
    renderHighlights(canvas, container(), unusedColors);
    // The surface takes the place of the base drawContent, so the view transform and the loop over
    // the children are not used for this kind.
    static_cast<const ZRVContent&>(container()).drawSurface(canvas, options);
    return kRenderDone;
}

int IconContentRenderer::drawContent(__AbstractCanvas& canvas, const RenderOptions&,
                                     const RenderPassContext&) {
    const auto& content = static_cast<const IconContent&>(container());
    const std::shared_ptr<Icon> icon = Icon::getBuiltinIcon(content.getIconIndex(), 0);
    if (!icon) return kRenderDone;
    // A collapsed axis would draw nothing and cannot be undone by the canvas, so it is dropped
    // before the state is saved. The children of this kind are not drawn in any case.
    const auto [sx, sy] = content.getSizePair();
    if (isVanishing(sx) || isVanishing(sy)) return kRenderDone;
    CanvasStateGuard guard(canvas);
    canvas.scale(sx, sy);
    // The icon is this renderer's own copy over the shared picture.
    icon->draw(canvas, 0.0f, 0.0f);
    return kRenderDone;
}

int PluginContentRenderer::drawContent(__AbstractCanvas& canvas, const RenderOptions& options,
                                       const RenderPassContext& context) {
    const Container& c = container();
    const DocumentRender* renderer = c.getDocumentRender();
    const RenderSettings* settings = renderer ? renderer->getCurrentRenderSettings() : nullptr;
    // The placeholder is a frame with both diagonals, drawn before the scale below so that its
    // line width stays 2 whatever the content's size.
    if (c.getViewportContext() && settings && settings->renderSwitch6) {
        const float w = c.getBorderBoxWidth(), h = c.getBorderBoxHeight();
        canvas.save();
        canvas.setColorWithOpacity(kPlaceholderColor, 1.0f);
        canvas.setLineWidth(2.0f);
        canvas.newPath();
        canvas.addRectangle(0.0f, 0.0f, w, h);
        // The minimum and maximum keep the diagonals in the box when a side is negative. For 100
        // by 50 they run from 0, 0 to 100, 50 and from 100, 0 to 0, 50; with a width of -100 the
        // first starts at -100, 0.
        canvas.moveTo(std::min(0.0f, w), std::min(0.0f, h));
        canvas.lineTo(std::max(0.0f, w), std::max(0.0f, h));
        canvas.moveTo(std::max(0.0f, w), std::min(0.0f, h));
        canvas.lineTo(std::min(0.0f, w), std::max(0.0f, h));
        canvas.stroke();
        canvas.restore();
    }
    // The switch decides only about the children; the placeholder above appears without it.
    if (!options.renderSwitch1) return kRenderDone;
    const auto [sx, sy] = static_cast<const FixedFrameContent&>(c).getSizePair();
    if (isVanishing(sx) || isVanishing(sy)) return kRenderDone;
    canvas.scale(sx, sy);
    return ContainerRenderer::drawContent(canvas, options, context);
}

// Adds the lines between columns to the usual borders. Their ends are measured from inside the
// padding, hence the shift. It is taken back at the end because render goes on to move the canvas
// to the content itself.
void TextContentRenderer::drawBorders(__AbstractCanvas& canvas, bool imageFlag) {
    ContainerRenderer::drawBorders(canvas, imageFlag);
    const auto& content = static_cast<const TextContent&>(container());
    const std::vector<SeparatorLine>& rules = content.getColumnLayoutRegions().separatorLines();
    if (rules.empty()) return;
    const float dx = content.getPaddingLeft(), dy = content.getPaddingTop();
    canvas.translate(dx, dy);
    for (const SeparatorLine& rule : rules) {
        drawStyledLine(canvas, static_cast<int>(rule.style), rule.weight, rule.color, 1.0f,
                       rule.start, rule.end);
    }
    canvas.translate(-dx, -dy);
}

void TableContentRenderer::drawBorders(__AbstractCanvas& canvas, bool imageFlag) {
    // With collapsed borders the table draws neither border nor outline of its own; its cells draw
    // them from the shared grid.
    if (isSet(container(), kTableBorderCollapse)) return;
    ContainerRenderer::drawBorders(canvas, imageFlag);
}

void TableCellRenderer::drawBorders(__AbstractCanvas& canvas, bool imageFlag) {
    // A cell without a property list takes the collapsed route too, although nothing says its
    // table collapses borders.
    if (container().getPropertyList() && !isSet(container(), kTableBorderCollapse)) {
        ContainerRenderer::drawBorders(canvas, imageFlag);
        return;
    }
    // Collapsed borders are drawn from the table's collapsed-border grid.
    if (container().getContentType() == 11) {
        static_cast<const TableCell&>(container()).drawCollapsedBorders(canvas);
    }
}

NoteComponentContainerRenderer::NoteComponentContainerRenderer(const NoteComponentContainer& note)
    : ContainerRenderer(note), note_(note) {}

int NoteComponentContainerRenderer::drawContent(__AbstractCanvas& canvas,
                                                const RenderOptions& options,
                                                const RenderPassContext& context) {
    // The children come first, so the note's text lies over them. The text does not affect the
    // result, which is that of the children.
    const int result = ContainerRenderer::drawContent(canvas, options, context);
    const std::shared_ptr<__TextWrapper>& wrapper = note_.getTextWrapper();
    if (!wrapper) return result;
    const std::shared_ptr<IColorTheme> theme = canvas.colorTheme();
    // Theme and colour are set before layout, and layout runs before the drawing that uses it. All
    // three are repeated on each drawing, so a change of theme takes effect the next time.
    wrapper->setColorTheme(theme);
    const uint32_t foreground = theme ? theme->getColor0() : 0xff000000u;
    // The mask removes the alpha byte, so 0xff112233 is stored as 0x00112233.
    wrapper->setProperty(kTextColor, PropertyValue::fromUnsignedInt(foreground & 0x00ffffffu));
    wrapper->layout();
    wrapper->drawAt(canvas, 0.0f, 0.0f, false, false);
    return result;
}

// Replaces the styled border and outline with a fixed frame one unit wide. The saved state keeps
// its colour and line width away from what is drawn next.
void NoteComponentContainerRenderer::drawBorders(__AbstractCanvas& canvas, bool) {
    const Rectangle r = container().getBorderRect();
    canvas.save();
    canvas.setColorWithOpacity(kNoteFrameColor, 1.0f);
    canvas.setLineWidth(1.0f);
    canvas.newPath();
    canvas.addRectangle(r.x, r.y, r.width, r.height);
    canvas.stroke();
    canvas.restore();
}

// Surrounds the base drawing with the page's extras: the backdrop before it, decorations and
// overlay after it. The extras are drawn whatever the base drawing answers.
int RenderDocPageRenderer::render(__AbstractCanvas& canvas, const RenderOptions& options,
                                  const RenderPassContext& context) {
    const auto& page = static_cast<const RenderDocPage&>(container());
    CanvasStateGuard guard(canvas);
    if (page.getPaintFirstChild()) paintBehindFirstChild(canvas, options);
    // A page whose animations run is drawn in the canvas's plain mode.
    if (page.isAnimating() && canvas.getMode() == 1) canvas.setMode(0, nullptr);
    // With clipping on, the page moves up and left by its padding. The shift is made outside the
    // base drawing, so the decorations drawn afterwards share it.
    if (options.isClipEnabled()) {
        canvas.translate(-page.getPaddingLeft(), -page.getPaddingTop());
    }
    const int result = ContainerRenderer::render(canvas, options, context);
    drawPageDecorationsOver(page, canvas, options);
    // The page's overlay goes over everything, when its viewport asks for it.
    const std::shared_ptr<ViewportContext> viewport = page.getViewportContext();
    if (viewport && viewport->overlay) FontDebugOverlay(page).draw(canvas);
    return result;
}

VirtualPanelContentViewRenderer::VirtualPanelContentViewRenderer(
    const VirtualPanelContentView& view)
    : RenderDocPageRenderer(view), view_(view) {}

int VirtualPanelContentViewRenderer::drawContent(__AbstractCanvas& canvas,
                                                 const RenderOptions& options,
                                                 const RenderPassContext& context) {
    const int result = ContainerRenderer::drawContent(canvas, options, context);
    // Records two separate facts about the pass. A result of kRenderMissing sets neither, so it is
    // neither special nor complete.
    view_.recordLayerResults(result == kRenderSpecialMode, result == kRenderDone);
    return result;
}

void drawPageDecorationsOver(const RenderDocPage& page, __AbstractCanvas& canvas,
                             const RenderOptions& options) {
    // The map is drawn as the page has it; whoever shows the page builds it first.
    const std::shared_ptr<DecorationInfoMapImpl> map = page.getDecorationMap();
    const DocumentRender* renderer = page.getDocumentRender();
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    if (!map || document == nullptr) return;
    // The canvas's theme takes precedence over the one in the options. If both are missing, the
    // page decorations receive a null theme while the text decorations fall back to the white one.
    std::shared_ptr<IColorTheme> theme = canvas.colorTheme();
    if (!theme) theme = options.colorTheme;
    // The canvas is the caller's: the drawing only borrows it.
    const std::shared_ptr<__AbstractCanvas> borrowed(std::shared_ptr<void>(), &canvas);
    drawPageDecorations(borrowed, map.get(), document, theme,
                        GenericMatrix33<double>::identity(), 1.0f);
    // Glosses and shared-highlight marks go over the page's text.
    drawTextDecorations(canvas, map.get(),
                        theme ? theme : ColorThemeFactory::getColorTheme(eColorThemeWhite),
                        GenericMatrix33<double>::identity());
}

// Paints what lies behind the page's content. Normally the whole canvas takes the theme's
// background, white if there is no theme. A first child with a minimum or maximum aspect gets a
// black surround with the background only in its content area.
void RenderDocPageRenderer::paintBehindFirstChild(__AbstractCanvas& canvas,
                                                  const RenderOptions& options) {
    const Container& page = container();
    std::shared_ptr<IColorTheme> theme = canvas.colorTheme();
    if (!theme) theme = options.colorTheme;
    const uint32_t background = theme ? theme->getColor1() : 0xffffffffu;
    const auto& children = page.getChildren();
    const Container* first = children.empty() ? nullptr : children.front();
    if (!first || !(first->getOrientedProperties().hasProperty(csym::kMinAspect, true) ||
                    first->getOrientedProperties().hasProperty(csym::kMaxAspect, true))) {
        clearTo(canvas, background);
        return;
    }
    canvas.fillWithColor(0.0f, 0.0f, 0.0f, 1.0f);
    const PropertyValue fullSize = PropertyValue::fromFloat(100.0f, PropertyValue::percent);
    // An only child of this type at 100 percent in both directions keeps the black behind all of
    // it, and the background is not painted.
    const bool singleFullSize =
        children.size() == 1 && first->getContentType() == 2 &&
        first->getOrientedProperties().getProperty(csym::kWidth) == fullSize &&
        first->getOrientedProperties().getProperty(csym::kHeight) == fullSize;
    if (singleFullSize) return;
    // The area outside the child's content stays black.
    const Rectangle margin = first->getMarginRect();
    // The child's rectangle is brought into the page's coordinates here. The area below then adds
    // the page's content offset and the child's content corner, because drawFill works on the
    // canvas before the page has been transformed.
    const Rectangle placed = ContainerUtils::convertRect(margin, first, &page, false, false);
    const Rectangle origin = Rectangle::fromCorners(placed.x, placed.y, placed.x + placed.width,
                                                    placed.y + placed.height);
    const Rectangle content = first->getContentRect();
    // Width and height are rounded down so that the background does not reach a partial unit past
    // the content: 599.7 becomes 599.
    const Rectangle area{page.getContentOffsetX() + origin.x + content.x,
                         page.getContentOffsetY() + origin.y + content.y, std::floor(content.width),
                         std::floor(content.height)};
    drawFill(canvas, first->getPropertyList().get(), first->getOrientation(), area, background,
             std::nullopt, false);
}

}  // namespace qz
