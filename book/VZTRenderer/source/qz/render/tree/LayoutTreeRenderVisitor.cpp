// The layout-tree render visitor: one walk per layer over the tree, each node drawn under its
// transform and clip with its decorations and its own content, glyphs batched per paint.
#include "qz/render/tree/LayoutTreeRenderVisitor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "qz/base/SessionResult.h"
#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/Icon.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/resources/Preloader.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/tree/OffsetWords.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qzlayout {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using VisitorMatrix = qz::GenericMatrix33<double>;

// A marker value, not a colour to draw: runTextColor turns it into 0 and initializeTextRun does
// the same for strokes. It has to be compared before the value goes through qz::Color.
constexpr uint32_t kVisitorColorNone = 0x01FFFFFFu;
// Stands for a run without a numeric text_color; runTextColor replaces it with the theme's text
// colour, or opaque black without a theme.
constexpr uint32_t kVisitorColorUnset = 0xFE000000u;

// Both rectangles of the culling test in applyNodeTransform pass through here, so that they are
// built from their corners in the same way before they are compared.
qz::Rectangle normalised(const qz::Rectangle& r) {
    return qz::Rectangle::fromCorners(r.left(), r.top(), r.right(), r.bottom());
}

// The theme colour a picture placeholder is tinted with.
class ThemeColorSource : public qz::IColorSource {
  public:
    explicit ThemeColorSource(const std::shared_ptr<qz::IColorTheme>& theme) : theme_(theme) {}
    uint32_t color() const override { return theme_ ? theme_->textColor() : 0xFF000000u; }

  private:
    std::shared_ptr<qz::IColorTheme> theme_;
};

}  // namespace

// The canvas is held as a reference to the caller's shared pointer, and options and document as
// plain pointers, so all three must outlive the visitor. An empty callback is accepted here and
// refused in prepare.
RenderVisitor::RenderVisitor(std::shared_ptr<qz::__AbstractCanvas>& canvas,
                             const qz::RenderOptions* options, qz::IDocument* document,
                             PreRenderCallback callback)
    : canvas_(canvas), options_(options), document_(document), callback_(std::move(callback)) {
    if (options_ != nullptr) theme_ = options_->colorTheme;
    if (!theme_) theme_ = qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite);
    if (document_ != nullptr) book_ = document_->getDigitalBook();
    // The page colour is the background until a node with a fill_color of its own replaces it for
    // its subtree.
    if (theme_) backgroundColor_ = adjustedBackgroundColor_ = theme_->pageColor();
}

// The first book found is kept: the document's, if it has one, else that of the first node asked
// whose property list names one.
void RenderVisitor::takeBookFrom(const IContent& node) {
    if (book_ != nullptr) return;
    if (const auto list = node.getPropertyList()) book_ = list->getBook();
}

void RenderVisitor::prepare(const IContent* root) {
    // Checked before the canvas is touched, so a call that throws leaves the earlier drawing in
    // place.
    if (!callback_) throw std::bad_function_call();
    // Clearing comes before applyViewport, whose clip rectangle would otherwise be in force while
    // the canvas is cleared.
    if (options_ == nullptr || !options_->getRenderFlag3()) canvas_->clear();
    if (root != nullptr) takeBookFrom(*root);
    applyViewport();
    // By now the book is looked up and the viewport applied, so the callback can query both
    // through the visitor. The overrides it fills stay for all layers drawn afterwards.
    callback_(*this, root, overrides_);
}

void RenderVisitor::applyViewport() {
    if (options_ == nullptr || !options_->isClipEnabled()) return;
    const qz::Rectangle& clip = options_->region.source;
    // The order matters: the region is given in scaled units, so it is moved to the origin and
    // clipped before the scale is set. With x 100, width 200 and scale 2, page positions 50 to 150
    // are visible, and position 60 lands at 60 * 2 - 100 = 20.
    canvas_->translate(-clip.x, -clip.y);
    canvas_->clipRect(clip);
    canvas_->scale(options_->getScale(), options_->getScale());
}

void RenderVisitor::renderNode(const IContent* node) {
    // While a start node is still awaited, nodes are walked for their transforms and backgrounds
    // but not drawn.
    if (startNode_ != nullptr && !suppressed_) suppressed_ = 1;
    // Returning here, before the children are harvested, leaves out the stop node's whole subtree
    // as well.
    if (node == stopNode_) {
        suppressed_ = 1;
        return;
    }
    if (node == nullptr) return;

    // Lives until the function returns, so the children drawn at the end inherit this node's
    // transform, clip and background, while its siblings do not. The early return for a culled
    // node is covered too.
    const NodeState saved(*this);

    if (getNodeOpacity(*node) > 0.0f) {
        applyNodeTransform(*node);
        if (layer_ != kLayerCulled && !suppressed_) {
            // The node's decorations are drawn before its clip is set, because drawDecorations
            // clips each one itself and lets those that ignore the clip reach past it.
            if (layer_ == kLayerUnder || layer_ == 1) {
                drawDecorations(*node, kLayerUnder, node->getDecorations());
            } else if (layer_ == kLayerOver) {
                drawDecorations(*node, kLayerOver, node->getOverlayDecorations());
            }
            // This clip stays on the canvas for the node's content and, through the saved state,
            // for its children.
            applyClip(node->getClip());
            node->accept(*this);
        }
        // Comes after the node's own drawing, so a fill colour counts as background for its
        // children's text, and not yet for the node itself.
        updateBackgroundColor(*node);
    }
    // The flag is lifted after the node's own drawing step, so drawing begins with the start
    // node's children. Clearing startNode_ keeps the top of the function from suppressing the
    // nodes that follow.
    if (node == startNode_) {
        suppressed_ = 0;
        startNode_ = nullptr;
    }
    // A culled node takes its subtree with it, so a child reaching beyond the bounds of its parent
    // is not drawn once the parent is outside the clip.
    if (layer_ == kLayerCulled) return;
    std::vector<const IContent*> children = RenderChildHarvester::harvest(*node);
    if (children.size() >= 2) {
        // The order decides which of two overlapping children is painted on top. std::sort is not
        // stable, so children that the comparison ranks as equal may come out in either order.
        std::sort(children.begin(), children.end(),
                  [](const IContent* a, const IContent* b) { return isChildOrderBefore(*a, *b); });
    }
    if (!children.empty()) takeBookFrom(*children.front());
    for (const IContent* child : children) renderNode(child);
}

RenderVisitor::NodeState::NodeState(RenderVisitor& visitor)
    : visitor_(visitor),
      clipMatrix_(visitor.clipMatrix_),
      layer_(visitor.layer_),
      background_(visitor.backgroundColor_),
      adjustedBackground_(visitor.adjustedBackgroundColor_) {
    // Paired with the restore in the destructor; saves made while the node is drawn must be
    // balanced by then, or the wrong state comes back.
    visitor_.canvas_->save();
}

RenderVisitor::NodeState::~NodeState() {
    visitor_.clipMatrix_ = clipMatrix_;
    // Also undoes the culled mark that applyNodeTransform may have put in layer_, so the next
    // sibling is drawn for the real layer again.
    visitor_.layer_ = layer_;
    visitor_.backgroundColor_ = background_;
    visitor_.adjustedBackgroundColor_ = adjustedBackground_;
    visitor_.canvas_->restore();
}

void RenderVisitor::applyNodeTransform(const IContent& node) {
    const VisitorMatrix m = node.getTransform();
    canvas_->transform(m);
    // Collects the inverses of the transforms down the tree, giving a matrix from page to node
    // coordinates. The clip can then be tested against the bounds of a node without mapping those
    // bounds back to the page.
    VisitorMatrix::multiply(clipMatrix_, m.inverted(), clipMatrix_);
    if (options_ == nullptr || !options_->isClipEnabled()) return;
    const float scale = options_->getScale();
    // A scale of practically zero would make the division blow up, so it counts as 1.
    const float inverse = std::fabs(scale) < 1e-6f ? 1.0f : 1.0f / scale;
    const qz::Rectangle& clip = options_->region.source;
    // Takes the region back from scaled to page units, matching applyViewport. Clip x 100 and
    // width 200 at scale 2 become 50 to 150; for a node moved right by 30, the mapped range is
    // then 20 to 120.
    const qz::Rectangle r{clip.x * inverse, clip.y * inverse, clip.width * inverse,
                          clip.height * inverse};
    const qz::Rectangle mapped = normalised(qz::Rectangle::transform(r, clipMatrix_));
    if (!mapped.intersects(normalised(node.getBounds()))) layer_ = kLayerCulled;
}

// Changes the canvas for good, by a clip and possibly a shift, so callers need a save around it.
// Returns whether a clip was set.
bool RenderVisitor::applyClip(const RoundedRect& clip) {
    // A width of zero means that the node has no clip, not that everything is clipped away.
    if (clip.rect.width == 0.0f) return false;
    // Shifts the clipped part of the content to the node's origin: with a clip starting at x 10,
    // what lies at 10 is drawn at 0. One positive coordinate is enough for the shift to use both.
    if (clip.rect.x > 0.0f || clip.rect.y > 0.0f) canvas_->translate(-clip.rect.x, -clip.rect.y);
    if (!clip.radii.anyRounded()) {
        canvas_->clipRect(clip.rect);
    } else {
        qz::addRoundedRectanglePath(*canvas_, clip.rect, clip.radii.rx, clip.radii.ry);
        canvas_->clipToCurrentPath(0);
    }
    return true;
}

std::vector<const IDecoration*> RenderVisitor::getDecorations(
    const IContent& node, const ISequence<const IDecoration*>* sequence, int32_t layer) const {
    // The base link answers the node's own sequence; the node's filters of the layer, when it
    // has any, come on top of it.
    themeCopies_.clear();
    // Null entries are dropped and the theme is applied first, so the node's filters see lines
    // already themed. The link lives on the stack and captures by reference, so nothing may hold
    // on to it after this call.
    const DecorationFilter base([&node, sequence, this](const DecorationFilter*) {
        std::vector<const IDecoration*> out;
        if (sequence == nullptr) return out;
        for (uint32_t i = 0; i < sequence->size(); ++i) {
            if (const IDecoration* d = sequence->at(i)) out.push_back(d);
        }
        return applyThemeToLines(node, std::move(out));
    });
    // A layer other than these two has no filters and gets the plain sequence.
    const RenderOverrides::PerNode<DecorationFilter>* filters =
        layer == kLayerUnder ? &overrides_.backgroundFilters
                             : (layer == kLayerOver ? &overrides_.foregroundFilters : nullptr);
    const DecorationFilter* head = sequence != nullptr ? &base : nullptr;
    const DecorationFilter* first = nullptr;
    if (filters != nullptr) {
        const auto found = filters->find(&node);
        if (found != filters->end() && !found->second.empty()) {
            first = found->second.front().get();
            // Only the first filter is tied to the base here, and the call enters at the last one;
            // the links between them must already be in place. With filters f0, f1 and f2, the
            // chain runs f2, f1, f0, base.
            first->next = head;
            head = found->second.back().get();
        }
    }
    std::vector<const IDecoration*> out = DecorationFilter::applyLink(head);
    // The base dies with this call, while the filters stay in the overrides; without this reset f0
    // would keep a dangling pointer.
    if (first != nullptr) first->next = nullptr;
    return out;
}

qzsdk::PropertyValue RenderVisitor::getRunProperty(const IRun& run,
                                                   qzsdk::PropertyName name) const {
    // Runs without overrides take the short way and read their own property directly.
    const auto found = overrides_.propertyOverrides.find(&run);
    if (found == overrides_.propertyOverrides.end() || found->second.empty())
        return run.getProperty(name);
    const PropertyFilter base(
        [&run](const PropertyFilter*, qzsdk::PropertyName n) { return run.getProperty(n); });
    // The same chain as in getDecorations: the run's own value sits at the end, and the newest
    // override is asked first. The link is cut again below because the base is a local.
    found->second.front()->next = &base;
    const qzsdk::PropertyValue v = found->second.back()->apply(name);
    found->second.front()->next = nullptr;
    return v;
}

void RenderVisitor::drawDecorations(const IContent& node, int32_t layer,
                                    const ISequence<const IDecoration*>* sequence) {
    const std::vector<const IDecoration*> list = getDecorations(node, sequence, layer);
    if (list.empty()) return;
    DecorationDrawContext context;
    context.canvas = canvas_.get();
    context.opacity = getNodeOpacity(node);
    context.imagesEnabled = options_ == nullptr || options_->renderSwitch3;
    context.book = book_;
    context.createImage = [this](uint32_t resource, const qz::Rectangle& bounds) {
        PictureSource source;
        // Decorations give just one resource id, which serves as both display resource and name.
        // The sizes stay 0 and the scales 1.
        source.displayResource = source.resourceName = resource;
        return createImageLoader(source, bounds);
    };
    context.resourceSize = [this](uint32_t resource) {
        const std::shared_ptr<qz::ImageManager> manager =
            document_ != nullptr ? document_->getPictureManager() : nullptr;
        // Without a document or manager the size is 0 by 0, which the decoration has to cope with.
        return manager ? manager->getResourceSize(resource) : std::pair<float, float>{0, 0};
    };
    for (const IDecoration* decoration : list) {
        // A save for each decoration keeps its clip and transform from reaching the next one.
        canvas_->save();
        // The clip is set before the decoration's own transform and so is measured in the node's
        // coordinates.
        if (!decoration->ignoresClip()) applyClip(node.getClip());
        if (const VisitorMatrix* t = decoration->getTransform()) canvas_->transform(*t);
        decoration->draw(context);
        canvas_->restore();
    }
}

void RenderVisitor::updateBackgroundColor(const IContent& node) {
    if (layer_ == kLayerCulled) return;
    const PropertyValue fill = node.getProperty(qzSymbol("fill_color"));
    // Without a numeric fill the background of the parent stays in force.
    if (!fill.isNumber()) return;
    const uint32_t c = qz::Color(fill.isFloat() ? fill.asUnsignedInt() : fill.getPayload());
    if (c == backgroundColor_) return;
    adjustedBackgroundColor_ = c;
    backgroundColor_ = c;
}

// Resolves the markers first, then the contrast with the background, and the opacity last, so the
// contrast step works on the colour before it is faded.
uint32_t RenderVisitor::runTextColor(const IRun& run, float opacity) const {
    const PropertyValue v = getRunProperty(run, qzSymbol("text_color"));
    uint32_t c =
        v.isNumber() ? (v.isFloat() ? v.asUnsignedInt() : v.getPayload()) : kVisitorColorUnset;
    // The zero alpha makes flushGlyphs fall back to the stroke colour, which leaves text with an
    // outline alone.
    if (c == kVisitorColorNone) return 0;
    if (c == kVisitorColorUnset) c = theme_ ? theme_->textColor() : 0xFF000000u;
    c = qz::Color(c);
    if (theme_ && theme_->getAdjustColors())
        c = theme_->ensureContrast(c, adjustedBackgroundColor_);
    if (opacity < 1.0f) {
        // The colour's own alpha is multiplied in, not replaced: alpha 0x80 is about 0.5, and with
        // an opacity of 0.5 about 0.25 is passed on.
        const float alpha = static_cast<float>(c >> 24) / 255.0f;
        c = qz::TextPaint::applyAlpha(c, alpha * opacity);
    }
    return c;
}

void RenderVisitor::visit(const IRun& run) {
    const ISequence<ShadowStyle>* shadows = run.getTextShadows();
    if (shadows != nullptr) {
        // Set up before the layer is looked at, so the run's line decorations are drawn with the
        // shadows as well as its glyphs.
        for (uint32_t i = 0; i < shadows->size(); ++i) {
            const ShadowStyle s = shadows->at(i);
            qz::ShadowParams params;
            params.offsetX = s.offsetX;
            params.offsetY = s.offsetY;
            params.blurRadius = s.blur;
            params.spreadRadius = s.spread;
            params.color = s.color;
            canvas_->prepareOuterShadow(&params);
        }
    }
    if (layer_ == kLayerContent) {
        const auto list = run.getPropertyList();
        // A run without a property list, or without a visibility entry, counts as visible.
        const bool visible =
            !list || list->getPropertyDefault(qzSymbol("visibility"), PropertyValue::True).asBool();
        if (visible) {
            initializeTextRun(run);
            drawRunGlyphs(run);
            // The glyphs left in the batch must go out now, while this run's shadows, transform
            // and clip are still on the canvas.
            flushGlyphs();
        }
    } else if (layer_ == kLayerOver) {
        drawDecorations(run, kLayerOver, run.getLineThroughDecorations());
    } else if (layer_ == kLayerUnder || layer_ == 1) {
        drawDecorations(run, kLayerUnder, run.getLineDecorations());
    }
    // Takes the shadows off again, since they would otherwise apply to what is drawn next.
    if (shadows != nullptr) canvas_->prepareNoShadow(0);
}

void RenderVisitor::initializeTextRun(const IRun& run) {
    // Glyphs in the batch carry no font or paint of their own; flushGlyphs reads font_ and paint_
    // when it draws. Leftovers must therefore go out before either changes.
    flushGlyphs();
    font_ = run.getFontInstance();
    const float opacity = getNodeOpacity(run);
    paint_.fillColor = runTextColor(run, opacity);
    paint_.mode = static_cast<int32_t>(run.getProperty(qzSymbol("fill_rule")).getPayload());
    const TextStroke stroke = run.getStroke();
    if (stroke.width != 0.0f) {
        paint_.strokeWidth = stroke.width;
        uint32_t c = stroke.color == kVisitorColorNone ? 0u : uint32_t{qz::Color(stroke.color)};
        // A colour of 0 means no stroke colour and is kept out of the contrast step, which might
        // make it visible.
        if (c != 0 && theme_ && theme_->getAdjustColors())
            c = theme_->ensureContrast(c, adjustedBackgroundColor_);
        paint_.strokeColor = c;
    }
    paint_.rotation = run.getGlyphRotation();
}

void RenderVisitor::appendGlyph(const GlyphRecord& record) {
    if (record.glyphId == kNoGlyph) return;
    glyphs_[glyphCount_++] = {static_cast<uint32_t>(record.glyphId), record.x, record.y};
    // Flushing as soon as the array is full keeps glyphCount_ below kGlyphBatch on entry, so the
    // write above stays within bounds.
    if (glyphCount_ == kGlyphBatch) flushGlyphs();
}

void RenderVisitor::flushGlyphs() {
    if (glyphCount_ == 0) return;
    // When the fill is fully transparent the stroke colour is passed instead, so outlined text
    // without a fill still has a colour.
    const uint32_t color = (paint_.fillColor >> 24) != 0 ? paint_.fillColor : paint_.strokeColor;
    qz::drawGlyphRunOutlines(canvas_.get(), font_.get(), color, glyphs_,
                             static_cast<int>(glyphCount_), &paint_);
    glyphCount_ = 0;
}

// Walks the run cluster by cluster and changes the paint where a colour range starts or ends. For
// a range 3 to 5 and one character per cluster, 0 to 2 are flushed in the run's colour, 3 to 5 in
// the range's, and the rest in the run's again.
void RenderVisitor::drawRunGlyphs(const IRun& run) {
    const uint32_t element = run.getPosition().getElementID();
    std::vector<ColorRange> ranges;
    const auto [from, to] = overrides_.colorRanges.equal_range(element);
    for (auto it = from; it != to; ++it) ranges.push_back(it->second);
    // The multimap orders by element id alone; the loop below takes one range after another and
    // needs them by start offset.
    std::sort(ranges.begin(), ranges.end(), [](const ColorRange& a, const ColorRange& b) {
        return a.startOffset < b.startOffset;
    });
    size_t next = 0;
    bool startPending = false;
    bool endSet = false;
    ColorRange current;
    auto load = [&] {
        // Both flags are raised together for a new range and are both false once the ranges run
        // out, which also ends the skipping loop below.
        startPending = endSet = next < ranges.size();
        if (startPending) current = ranges[next++];
    };
    load();
    // Ranges that end before the run's first character belong to earlier runs of the same element
    // and are skipped.
    const uint32_t first = qz::offsetAsUInt32(run.getStartPosition().getElementOffset());
    while ((startPending || endSet) && current.endOffset < first) load();

    const uint32_t keptFill = paint_.fillColor;
    const uint32_t keptStroke = paint_.strokeColor;
    const auto clusters = run.getClusters();
    const uint32_t count = clusters->size();
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<const ICluster> cluster;
        try {
            cluster = clusters->at(i);
        } catch (const std::out_of_range&) {
            break;  // a cluster map that does not fit the glyphs ends the run's drawing
        }
        const GlyphRecord* begin = cluster->glyphBegin();
        const GlyphRecord* end = cluster->glyphEnd();
        const size_t n = end > begin ? static_cast<size_t>(end - begin) : 0;
        // Keeps a cluster in one batch where it fits: with 94 glyphs waiting and a cluster of 3,
        // only 2 places are free, so the 94 are drawn first. A cluster of more than 96 is still
        // split by appendGlyph.
        if (kGlyphBatch - glyphCount_ < n) flushGlyphs();
        bool startFound = false;
        bool endFound = false;
        // Looks for the boundaries before anything of the cluster is added, because a cluster
        // takes one colour as a whole. The end is not looked for until the start has been met.
        for (const GlyphRecord* g = begin; g < end; ++g) {
            if (startPending) {
                if (g->lastCharIndex != current.startOffset) continue;
                startPending = false;
                startFound = true;
            }
            if (endSet && g->lastCharIndex == current.endOffset) endFound = true;
        }
        if (startFound) {
            // What is batched so far belongs to the old colour and must be drawn before the paint
            // changes.
            flushGlyphs();
            paint_.fillColor = paint_.strokeColor = current.color;
        }
        for (const GlyphRecord* g = begin; g < end; ++g) appendGlyph(*g);
        // Handled after the cluster was added, which makes the end offset inclusive: the cluster
        // holding it still gets the range's colour.
        if (endFound) {
            flushGlyphs();
            paint_.fillColor = keptFill;
            paint_.strokeColor = keptStroke;
            load();
        }
    }
}

void RenderVisitor::visit(const IExternalResource& picture) {
    if (options_ != nullptr && !options_->renderSwitch3) return;
    const float opacity = getNodeOpacity(picture);
    const PropertyValue selection = picture.getProperty(qzSymbol("selection"));
    // In an illustrated layout, a picture whose selection is disabled acts as page background and
    // moves to the layer under the content. The symbol check comes first, so that a payload of
    // another type is not taken for that symbol.
    const bool background = document_ != nullptr && document_->isIllustratedLayout() &&
                            selection.isSymbol() && selection.getPayload() == qzSymbol("disabled");
    if (background ? layer_ == kLayerUnder : layer_ == kLayerContent)
        drawPicture(picture, opacity, layer_ == kLayerContent);
}

std::shared_ptr<qz::IRenderableResource> RenderVisitor::createImageLoader(
    const PictureSource& source, const qz::Rectangle& bounds) const {
    const std::shared_ptr<qz::ImageManager> manager =
        document_ != nullptr ? document_->getPictureManager() : nullptr;
    if (!manager || source.displayResource == 0) return nullptr;
    const bool kindFour = canvas_ && canvas_->graphicsContext().type() == qz::AbstractGC::kOpenGL;
    // Stored tiles and PDF pages are drawn at the scale they are shown; any other picture is
    // loaded whole.
    float scaleLimited = source.scaleLimited;
    float limitedScale = source.limitedScale;
    bool tiled = manager->isTiled(source.displayResource);
    if (!tiled) {
        tiled = manager->getResourceFormat(source.displayResource) == qzSymbol("pdf");
        if (!tiled) {
            limitedScale = 1.0f;
            scaleLimited = source.displayScale;
        }
    }
    // Converting a negative, huge or NaN float to an unsigned integer is undefined, so those
    // become 0, as does zero itself. A value such as 12.7 is cut to 12.
    const auto dimension = [](float v) {
        return v > 0.0f && v < 1e9f ? static_cast<uint32_t>(v) : 0u;
    };
    const std::shared_ptr<qz::AbstractImageLoader> loader = qz::AbstractImageLoader::create(
        manager.get(), source.displayResource, source.resourceName,
        manager->getResourceThumbnail(source.displayResource), tiled, scaleLimited,
        dimension(source.naturalWidth), dimension(source.naturalHeight), 1.0f, bounds, true,
        limitedScale);
    if (!loader) return nullptr;
    // A preloader of this drawing alone, never started: the picture is loaded at once.
    qz::Preloader::AsyncLoader preloader(document_->getSharedDigitalBook());
    loader->prepare(&preloader, 1, false);
    return loader->getImage(&preloader, kindFour, true);
}

void RenderVisitor::drawPicture(const IExternalResource& picture, float opacity,
                                bool contentLayer) {
    // Written as a negated comparison so that a NaN opacity is turned away too.
    if (!(opacity > 0.0f) || document_ == nullptr) return;
    const qz::Rectangle bounds = picture.getBounds();
    PictureSource source;
    source.displayResource = picture.getDisplayResource();
    source.resourceName = picture.getResourceName();
    source.displayScale = picture.getDisplayScale();
    source.scaleLimited = picture.isScaleLimited();
    source.limitedScale = picture.getLimitedScale();
    source.naturalWidth = picture.getNaturalWidth();
    source.naturalHeight = picture.getNaturalHeight();
    const std::shared_ptr<qz::IRenderableResource> image = createImageLoader(source, bounds);
    // A missing image counts as 0 by 0 and so takes the same way to the placeholder as an empty
    // one.
    const float iw = image ? static_cast<float>(image->width()) : 0.0f;
    const float ih = image ? static_cast<float>(image->height()) : 0.0f;
    if (iw > 0.0f && ih > 0.0f) {
        canvas_->save();
        // An image that already matches the bounds is drawn without touching the matrix.
        if (std::fabs(iw - bounds.width) >= 1e-4f || std::fabs(ih - bounds.height) >= 1e-4f) {
            // The image's pixels are laid over the picture's natural size.
            // A picture without a natural size of its own takes its bounds.
            const bool natural = source.naturalWidth > 0.0f && source.naturalHeight > 0.0f;
            // An image of 400 by 200 pixels with a natural size of 200 by 100 is drawn at half
            // scale. If either natural side is 0, both are taken from the bounds.
            qz::scaleToDrawnSize(
                {iw, ih},
                natural ? std::pair<float, float>{source.naturalWidth, source.naturalHeight}
                        : std::pair<float, float>{bounds.width, bounds.height},
                *canvas_);
            if (options_ != nullptr && options_->renderSwitch4) {
                qz::snapScaleToPixels({iw, ih}, *canvas_);
            }
        }
        const qz::Point origin{0.0f, 0.0f};
        image->draw(canvas_.get(), &origin, 0);
        canvas_->restore();
        return;
    }
    // A picture drawn as page background gets no placeholder; it is just left out.
    if (!contentLayer) return;
    // The placeholder is drawn at device scale.
    const VisitorMatrix m = canvas_->matrix();
    // The length of a matrix row gives the scale even under rotation: a quarter turn at scale 2
    // has m00 0 and m01 2 or -2, and the result is 2.
    float sx = static_cast<float>(std::hypot(m.m00, m.m01));
    float sy = static_cast<float>(std::hypot(m.m10, m.m11));
    // Guards the divisions below against a collapsed matrix.
    if (sx < 1e-6f) sx = 1.0f;
    if (sy < 1e-6f) sy = 1.0f;
    canvas_->save();
    canvas_->scale(1.0f / sx, 1.0f / sy);
    // The size is multiplied by the scale just taken off the canvas, so the placeholder still
    // covers the picture: width 100 at scale 2 becomes 200, drawn at one half.
    const qz::Rectangle device{bounds.x, bounds.y, bounds.width * sx, bounds.height * sy};
    const ThemeColorSource tint(theme_);
    qz::drawImagePlaceholder(
        *canvas_, device, tint,
        static_cast<float>(options_ ? options_->getTag() : qz::RenderOptions::kDefaultTag));
    canvas_->restore();
}

void RenderVisitor::visit(const IZRVResource& vector) {
    if (options_ != nullptr && !options_->renderSwitch3) return;
    if (layer_ == kLayerContent) drawZRV(vector, getNodeOpacity(vector));
}

void RenderVisitor::visit(const IIcon& icon) {
    if (layer_ != kLayerContent) return;
    drawIcon(icon.getIconIndex(), icon.getBounds().height, 1.0f);
}

void RenderVisitor::drawIcon(int32_t index, float height, float opacity) {
    if (!(opacity > 0.0f) || index < 0) return;
    const std::shared_ptr<qz::Icon> icon =
        qz::Icon::getBuiltinIcon(static_cast<uint32_t>(index), canvas_->graphicsContext().type());
    if (!icon) return;
    // The scale is stored in the icon object itself, so the lock must cover both setting it and
    // drawing; otherwise another thread could change it in between.
    std::lock_guard<std::mutex> lock(icon->mutex());
    // Fits the icon to the wanted height: 24 over a natural height of 48 gives 0.5. A natural
    // height of 0 would divide by zero, so the scale is then left as it is.
    if (icon->getNaturalHeight() > 0.0) icon->setScale(height / icon->getNaturalHeight());
    icon->draw(*canvas_, 0.0f, 0.0f);
}

namespace {

// Keeps the caller's canvas state across one render.
class CanvasStateKeeper {
  public:
    explicit CanvasStateKeeper(qz::__AbstractCanvas& canvas) : canvas_(canvas) { canvas_.save(); }
    ~CanvasStateKeeper() { canvas_.restore(); }
    CanvasStateKeeper(const CanvasStateKeeper&) = delete;
    CanvasStateKeeper& operator=(const CanvasStateKeeper&) = delete;

  private:
    qz::__AbstractCanvas& canvas_;
};

}  // namespace

int renderLayoutTreeLayers(std::shared_ptr<qz::__AbstractCanvas>& canvas,
                           const qz::RenderOptions& options, const IContent* root,
                           qz::IDocument* document,
                           const RenderVisitor::PreRenderCallback& callback,
                           std::pair<uint32_t, uint32_t> layers, const IContent* start,
                           const IContent* stop) {
    if (!canvas) return qz::SessionResult::Failure;
    // Nothing is drawn, and the canvas is left alone, without a callback.
    if (!callback) throw std::bad_function_call();
    RenderVisitor visitor(canvas, &options, document, callback);
    // Placed before prepare so that the viewport's shift, clip and scale are undone on return, and
    // also when the callback or a drawing step throws.
    CanvasStateKeeper keeper(*canvas);
    // Runs once for all layers; a call per layer could clear what the layers before it had drawn.
    visitor.prepare(root);
    // Each layer is a full walk of the tree, so decorations over the content end up above the
    // content of all nodes, not just their own.
    for (const int32_t layer :
         {RenderVisitor::kLayerUnder, RenderVisitor::kLayerContent, RenderVisitor::kLayerOver}) {
        const auto l = static_cast<uint32_t>(layer);
        // The pair holds the highest layer first and the lowest second: {3, 0} draws all three,
        // {2, 2} the content alone.
        if (l < layers.second || l > layers.first) continue;
        // Set again for each layer because renderNode clears the start node when it reaches it.
        visitor.setRange(start, stop);
        visitor.setLayer(layer);
        visitor.renderNode(root);
    }
    return visitor.getResult();
}

int renderLayoutTree(std::shared_ptr<qz::__AbstractCanvas>& canvas,
                     const qz::RenderOptions& options, const IContent* root,
                     qz::IDocument* document, const RenderVisitor::PreRenderCallback& callback) {
    return renderLayoutTreeLayers(canvas, options, root, document, callback,
                                  {RenderVisitor::kLayerOver, RenderVisitor::kLayerUnder}, nullptr,
                                  nullptr);
}

int renderLayoutTree(std::shared_ptr<qz::__AbstractCanvas>& canvas,
                     const qz::RenderOptions& options, const std::shared_ptr<const IContent>& root,
                     qz::IDocument* document, RenderVisitor::PreRenderCallback callback) {
    // The caller's shared pointer keeps the tree alive during the call; nothing here holds on to
    // it afterwards.
    return renderLayoutTree(canvas, options, root.get(), document, callback);
}

}  // namespace qzlayout
