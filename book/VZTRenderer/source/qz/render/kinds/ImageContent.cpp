// Image content: its size from the picture, its loader, drawing what the loader has at the
// laid-out size, and reporting resources that are not available yet; and the size of an icon
// content.
#include "qz/render/kinds/ImageContent.h"

#include <algorithm>
#include <cmath>

#include "model/IBookPositionInfo.h"
#include "model/Resource.h"
#include "qz/graphics/CairoResources.h"
#include "qz/pdf/PDFDocCache.h"
#include "qz/render/resources/AbstractImageLoader.h"
#include "qz/render/content/BoxPainting.h"
#include "qz/render/content/Icon.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/SessionResult.h"
#include "qz/render/layout/PageSelection.h"
#include "qz/render/layout/IPageRoot.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/RenderOptions.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::PropertyName kImageFormat = qzsdk::qzSymbol("format");
constexpr qzsdk::SymbolID kImagePdf = qzsdk::qzSymbol("pdf");
constexpr qzsdk::PropertyName kImageSelection = qzsdk::qzSymbol("selection");
constexpr qzsdk::SymbolID kImageEnabled = qzsdk::qzSymbol("enabled");
constexpr qzsdk::PropertyName kImageFillOpacity = qzsdk::qzSymbol("fill_opacity");

qzsdk::SymbolID formatOf(const OrientedPropertyList& view) {
    // A missing format, or one that is not a symbol, reads as the symbol null, so it is not taken
    // for a PDF.
    const PropertyValue v = view.getProperty(kImageFormat);
    return v.isSymbol() ? v.asUnsignedInt() : qzsdk::qzSymbol("null");
}

// Restores the canvas state on every way out.
class ImageCanvasState {
  public:
    // Saves here and restores in the destructor. Copies are ruled out because each copy would
    // restore once more than was saved.
    explicit ImageCanvasState(__AbstractCanvas& canvas) : canvas_(canvas) { canvas_.save(); }
    ~ImageCanvasState() { canvas_.restore(); }
    ImageCanvasState(const ImageCanvasState&) = delete;
    ImageCanvasState& operator=(const ImageCanvasState&) = delete;

  private:
    __AbstractCanvas& canvas_;
};

// The stand-in of a picture that is not there: a grey frame with its diagonals.
void drawImagePlaceholder(__AbstractCanvas& canvas, float w, float h) {
    // Written as negated comparisons so that a NaN size is turned away along with zero and
    // negative ones.
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    canvas.setColorWithOpacity(0xffaaaaaau, 1.0f);
    canvas.setLineWidth(2.0f);
    canvas.newPath();
    canvas.addRectangle(0.0f, 0.0f, w, h);
    canvas.moveTo(0.0f, 0.0f);
    canvas.lineTo(w, h);
    canvas.moveTo(w, 0.0f);
    canvas.lineTo(0.0f, h);
    canvas.stroke();
}

}  // namespace

bool IconContent::resolveIntrinsicSize(float& width, float& height) const {
    // The incoming values are kept because the base call writes into the same variables. The size
    // queries in FixedFrameContent pass zeros, so for them the built-in icon's own size is used.
    const auto [w, h] = std::make_pair(width, height);
    if (w > 0.0f && h > 0.0f && FixedFrameContent::resolveIntrinsicSize(width, height) &&
        width > 0.0f && height > 0.0f) {
        return true;
    }
    const std::shared_ptr<Icon> icon = Icon::getBuiltinIcon(iconIndex_, 0);
    if (!icon) return false;
    // Held while both dimensions are read, so that width and height belong to the same state of
    // the icon.
    std::lock_guard<std::mutex> lock(icon->mutex());
    width = static_cast<float>(icon->getWidth());
    height = static_cast<float>(icon->getHeight());
    // Stored as the intrinsic size, so that later reads such as getIntrinsicSize find it without
    // asking the icon again.
    setIntrinsicSize(width, height);
    return true;
}

ImageContent::~ImageContent() = default;

Container* ImageContent::create(const std::shared_ptr<const RenderPropertyList>& properties) {
    return new ImageContent(properties);
}

std::optional<float> ImageContent::largerAxisScale() const {
    const auto [naturalWidth, naturalHeight] = getIntrinsicSize();
    if (!(naturalWidth > 0.0f) || !(naturalHeight > 0.0f)) return std::nullopt;
    const GenericMatrix33<double> m =
        ContainerUtils::getConversionMatrix(this, nullptr, true, false);
    // The laid-out width and height as vectors on the page.
    const auto across = m.transformPoint(getWidth(), 0.0, 0.0);
    const auto down = m.transformPoint(0.0, getHeight(), 0.0);
    // hypot takes the length of the transformed side, so a rotation on the page does not change
    // the scale. A picture of 1000 x 500 shown at 500 x 300 has the scales 0.5 and 0.6; the larger
    // is returned, so that neither axis gets too little detail.
    const double sx = std::hypot(across.x, across.y) / naturalWidth;
    const double sy = std::hypot(down.x, down.y) / naturalHeight;
    return static_cast<float>(std::max(sx, sy));
}

float ImageContent::getDisplayScale() const {
    return largerAxisScale().value_or(1.0f);
}

float ImageContent::getLimitedScale(float& scale) const {
    const std::optional<float> s = largerAxisScale();
    // Without a natural size the caller's scale is left untouched and 1 is returned; 0 comes back
    // only for a measured scale of exactly 0.
    if (!s) return 1.0f;
    scale = *s;
    return *s == 0.0f ? 0.0f : 1.0f;
}

bool ImageContent::isPdf() const {
    return formatOf(getOrientedProperties()) == kImagePdf;
}

// Renders or decodes the resource to learn its size, then drops the picture; the one that is drawn
// comes from the loader. ensureIntrinsicSize calls this when the style gives no size, so a false
// result sends it to the current content size.
bool ImageContent::loadResource() {
    const qzsdk::SymbolID format = formatOf(getOrientedProperties());
    const std::shared_ptr<qzsdk::IResource> resource = getResolvedResource();
    if (!resource) return false;
    std::unique_ptr<__AbstractImage> picture;
    if (format == kImagePdf) {
        picture = PDFDocCache::renderResourcePage(resource, ImageParams());
    } else {
        picture = createImageFrom(static_cast<qzsdk::eImageFileFormat>(format), *resource, nullptr,
                                  0, nullptr, false, 0, 0, AbstractGC::defaultType());
    }
    if (!picture) return false;
    // The size is in the picture's pixels, which makes them the content units that the scale pair
    // works on.
    setIntrinsicSize(static_cast<float>(picture->width()), static_cast<float>(picture->height()));
    return true;
}

bool ImageContent::isSelectionEnabled() const {
    const RenderDocSection* context = getPropertyList() ? getPropertyList()->getRenderContext() : nullptr;
    // A refusal by the section comes before the picture's own property.
    if (context != nullptr && context->refusesSelection()) return false;
    const PropertyValue v = getOrientedProperties().getProperty(kImageSelection);
    // Selection is on by default: only a symbol other than enabled turns it off, and a missing
    // value or one of another type leaves it on.
    return !v.isSymbol() || v.asUnsignedInt() == kImageEnabled;
}

bool ImageContent::usesColor() const {
    // Asks for the loader already there and makes none, so a picture without a loader reports no
    // color.
    const std::shared_ptr<AbstractImageLoader> loader = getImageLoader();
    return isVisible() && loader && !loader->isGray();
}

std::shared_ptr<AbstractImageLoader> ImageContent::getLoader() const {
    // Held from the check to the store, so two threads asking at once share one loader instead of
    // each making its own.
    std::lock_guard<std::recursive_mutex> lock(loaderLock_);
    if (auto loader = getImageLoader()) return loader;
    const qzsdk::SymbolID name = getActiveResourceName();
    const DocumentRender* renderer = getDocumentRender();
    const std::shared_ptr<ImageManager> manager = renderer ? renderer->getImageManager() : nullptr;
    // Without a resource name or an image manager there is nothing to load from; draw answers the
    // null with the placeholder.
    if (name == 0 || !manager) return nullptr;
    const auto [iw, ih] = getIntrinsicSize();
    const auto [w, h] = orientedSize(iw, ih);
    const bool tiled = manager->isTiled(name) || isPdf();
    // Tiled pictures and PDF pages are loaded at the scale they are shown at; others are loaded at
    // their full size.
    const float scale = tiled ? getDisplayScale() : 1.0f;
    // A PDF page is never asked for more detail than the page shows.
    float maxScale = fitScale();
    if (isPdf() && scale < maxScale) maxScale = scale;
    // The sizes are held at 0 or above before the cast, because converting a negative float to an
    // unsigned integer is undefined. The visible rectangle passed along is in picture pixels.
    auto loader = AbstractImageLoader::create(
        manager.get(), name, name, manager->getResourceThumbnail(name), tiled, scale,
        static_cast<uint32_t>(std::max(0.0f, w)), static_cast<uint32_t>(std::max(0.0f, h)),
        maxScale, visibleRect(), isAccessibleToSelection(), getDisplayScale());
    const_cast<ImageContent*>(this)->setImageLoader(loader);
    return loader;
}

void ImageContent::setLoader(std::shared_ptr<AbstractImageLoader> loader) {
    // Passing null drops the loader, and the next getLoader makes one from the geometry of that
    // moment. The same lock as in getLoader keeps a swap from falling between its check and its
    // store.
    std::lock_guard<std::recursive_mutex> lock(loaderLock_);
    setImageLoader(std::move(loader));
}

void ImageContent::reportMissingResource(qzsdk::SymbolID name, std::set<std::string>& names) const {
    auto* book = const_cast<qzsdk::IDigitalBook*>(getDigitalBook());
    if (name == 0 || book == nullptr) return;
    qzsdk::ISymbolTable* symbols = book->getSymbolTable();
    if (symbols == nullptr) return;
    const std::string text = symbols->getSymbolString(name);
    // The set keeps one entry per name, so a resource met by several pictures is reported once. A
    // symbol without text is left out.
    if (!text.empty()) names.insert(text);
}

bool ImageContent::isOutsideViewport(float width, float height) const {
    const std::shared_ptr<ViewportContext> viewport = getViewportContext();
    // Without a viewport nothing is known to be outside it.
    if (!viewport || !viewport->width || !viewport->height) return false;
    // The picture's box is turned the way it lies on the page before it is tested against the
    // viewport.
    const auto [w, h] = orientedSize(width, height);
    return !intersectsViewport(Rectangle{0.0f, 0.0f, w, h});
}

std::shared_ptr<IRenderableResource> ImageContent::takePicture(AbstractImageLoader& loader,
                                                               int renderMode) const {
    const auto* page = IPageRoot::of(getRootContainer());
    // Set before either request below, so the loader knows the page's render generation when it is
    // asked for a picture; 0 stands in when there is no page.
    loader.setRenderState(page ? page->getRenderGeneration() : 0u);
    // A quick pass takes what is there now; otherwise the exact picture, loaded now if need
    // be, and what is there when it cannot be had.
    if (renderMode != 1) {
        if (auto exact = loader.getImageWaiting(nullptr, false)) return exact;
    }
    return loader.getImage(nullptr, false, false);
}

bool ImageContent::drawPicture(__AbstractCanvas& canvas, AbstractImageLoader& loader,
                               int renderMode, float drawnWidth, float drawnHeight) const {
    float opacity = 1.0f;
    const PropertyValue o = getOrientedProperties().getProperty(kImageFillOpacity);
    if (o.isNumber()) opacity = std::min(o.asFloat(), 1.0f);
    // A fully transparent picture counts as drawn, since false would make draw put the placeholder
    // in its place.
    if (!(opacity > 0.0f)) return true;
    // Undoes the clip, shift and scale below on return, so a placeholder drawn after a failure
    // starts from the caller's coordinates.
    ImageCanvasState state(canvas);
    const auto [sx, sy] = getSizePair();
    if (hasCrop()) {
        const Rectangle crop = getEdgeOffsets();
        // The clip comes before the shift because it is given in the frame's coordinates. A crop
        // at x = 50 with width 200 and scale 0.5 clips to 100 and moves the picture 25 to the
        // left, which brings the crop's corner to the origin.
        canvas.clipRect({0.0f, 0.0f, crop.width * sx, crop.height * sy});
        canvas.translate(-crop.x * sx, -crop.y * sy);
    } else {
        float rx[4], ry[4];
        const Rectangle box{0.0f, 0.0f, drawnWidth, drawnHeight};
        // Rounded corners are clipped in this branch alone; a cropped picture keeps its
        // rectangular clip.
        if (resolveBorderRadii(box, getPropertyList().get(), getOrientation(), rx, ry, nullptr)) {
            addBoxPath(canvas, box, rx, ry);
            canvas.clipToCurrentPath(0);
        }
    }
    const std::shared_ptr<IRenderableResource> picture = takePicture(loader, renderMode);
    // Also guards the divisions below, which need a picture width and height above 0.
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return false;
    const float pw = static_cast<float>(picture->width());
    const float ph = static_cast<float>(picture->height());
    // The loader may hand over another size than the one drawn, such as a coarser picture: 800
    // pixels for a drawn width of 400 are scaled by 0.5. A size that matches within the tolerance
    // is drawn without scaling.
    if (std::fabs(pw - drawnWidth) >= 1e-4f || std::fabs(ph - drawnHeight) >= 1e-4f)
        canvas.scale(drawnWidth / pw, drawnHeight / ph);
    const Point origin{0.0f, 0.0f};
    picture->draw(&canvas, &origin, 0);
    return true;
}

// Returns 1001 when the picture was drawn or none was due, 1002 when it was not drawn, and 1004
// when the resource is still awaited and its name was added to the missing set.
int ImageContent::draw(__AbstractCanvas& canvas, const RenderOptions& options,
                       std::set<std::string>* missing, int renderMode) const {
    // A canvas that only measures, and options that switch pictures off, draw nothing.
    if (canvas.isMeasuringOnly() || !options.renderSwitch3) return 1001;
    const auto [drawnWidth, drawnHeight] = drawnSize();
    // The viewport test is skipped when the options enable clipping, so such a pass draws pictures
    // outside the viewport too.
    if (!options.isClipEnabled() && isOutsideViewport(drawnWidth, drawnHeight)) return 1001;
    const std::shared_ptr<AbstractImageLoader> loader = getLoader();
    if (!loader) {
        drawImagePlaceholder(canvas, drawnWidth, drawnHeight);
        return 1002;
    }
    const Container* root = getRootContainer();
    if (root != nullptr && root->hasLostSelectionOwner()) return 1002;
    bool drawn = false;
    // A null canvas draws neither picture nor placeholder, yet the loader has been made, so a pass
    // over it can still collect missing resources.
    if (!canvas.isNull()) drawn = drawPicture(canvas, *loader, renderMode, drawnWidth, drawnHeight);
    // A one-off pass keeps no loader: the next use makes a new one.
    if (options.getRenderFlag3()) const_cast<ImageContent*>(this)->setLoader(nullptr);
    if (!drawn && !canvas.isNull()) drawImagePlaceholder(canvas, drawnWidth, drawnHeight);
    if (!loader->hasFailed() && !loader->isWaitingForResource()) return drawn ? 1001 : 1002;
    // Without a set to report into, a waiting picture is answered like a failed one, by whether
    // something was drawn.
    if (loader->isWaitingForResource() && missing != nullptr) {
        reportMissingResource(getActiveResourceName(), *missing);
        return 1004;
    }
    return drawn ? 1001 : 1002;
}

std::pair<qzsdk::Position, qzsdk::Position> ImageContent::getPositionRange() const {
    const qzsdk::Position start = getStartPosition();
    return {start, qzsdk::Position(start.getElementID(), qzsdk::ElementOffset(0.0, 0.0))};
}

std::shared_ptr<ViewportContext> ImageContent::getViewportContext() const {
    std::shared_ptr<ViewportContext> context = FixedFrameContent::getViewportContext();
    // The inherited context is used when it has both dimensions. Otherwise the page size of the
    // section's settings stands in, and when that is incomplete too, the inherited context is
    // returned as it is, possibly null, so callers must check it.
    if (context && context->width && context->height) return context;
    const auto* page = IPageRoot::of(getRootContainer());
    const std::shared_ptr<RenderDocSection> section = page ? page->getSection() : nullptr;
    const std::shared_ptr<LayoutSettings> settings =
        section ? section->getLayoutSettings() : nullptr;
    if (!settings || !settings->pageWidth.set || !settings->pageHeight.set) return context;
    // A new object is filled, so the shared inherited context keeps its own values.
    auto fromSettings = std::make_shared<ViewportContext>();
    fromSettings->width = static_cast<float>(settings->pageWidth.value);
    fromSettings->height = static_cast<float>(settings->pageHeight.value);
    fromSettings->layoutSettings = settings;
    return fromSettings;
}

std::pair<float, float> ImageContent::orientedSize(float w, float h) const {
    const TransformRecord& t = getTransform();
    // The quarter turns as a 2x2 matrix; two turns only change signs.
    static constexpr float kTurns[4][4] = {
        {1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
    // The mask keeps the index within the four rows, whatever number of turns is stored.
    const float* q = kTurns[getOrientation() & 3];
    // Multiplies the transform by the turn. One turn with an identity transform gives a = 0, b =
    // 1, c = -1, d = 0, so 400 x 300 becomes 300 x 400; fabs below removes the signs that turns
    // and mirroring leave.
    const float a = t.a * q[0] + t.b * q[2], b = t.a * q[1] + t.b * q[3];
    const float c = t.c * q[0] + t.d * q[2], d = t.c * q[1] + t.d * q[3];
    if (a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f) return {w, h};
    return {std::fabs(h * b + w * a), std::fabs(h * d + w * c)};
}

std::pair<float, float> ImageContent::drawnSize() const {
    const auto [iw, ih] = getIntrinsicSize();
    const auto [sx, sy] = getSizePair();
    // Rounded up to whole units, so an intrinsic width of 333 at scale 0.5 is drawn 167 wide. This
    // is the size of the whole picture even with a crop; drawPicture cuts it down by its clip.
    return {std::ceil(iw * sx), std::ceil(ih * sy)};
}

std::pair<float, float> ImageContent::frameOrOwnSize() const {
    // The frame size is the one recorded by layout; before any is recorded, the content's own size
    // takes its place.
    return getFrameSize().value_or(std::make_pair(getWidth(), getHeight()));
}

float ImageContent::fitScale() const {
    const auto [w, h] = getIntrinsicSize();
    auto [fa, fb] = frameOrOwnSize();
    if (!(w > 0.0f) || !(h > 0.0f) || !(fa > 0.0f) || !(fb > 0.0f)) return 1.0f;
    const float aspect = w / h;
    // The frame's sides are swapped when it lies the other way than the picture, so a wide picture
    // in a tall frame is measured against the turned frame.
    if ((aspect > 1.0f && fa < fb) || (aspect <= 1.0f && fa > fb)) std::swap(fa, fb);
    // The scale at which the picture just fits. For 2000 x 1000 in 600 x 800 the frame becomes 800
    // x 600, the width limits, and the scale is 800 / 2000 = 0.4. For 1200 x 1000 in 800 x 600 the
    // height limits: 1.2 * 600 / 1200 = 0.6.
    return (aspect < fa / fb ? aspect * fb : fa) / w;
}

Rectangle ImageContent::visibleRect() const {
    const Container* parent = getParent();
    Rectangle shown;
    if (parent != nullptr) {
        // With a parent, the visible part is its margin rectangle converted into this content's
        // coordinates.
        shown = ContainerUtils::convertRectFromAncestor(parent->getMarginRect(), this, parent, true);
    } else {
        const auto [frameWidth, frameHeight] = frameOrOwnSize();
        shown = Rectangle{0.0f, 0.0f, frameWidth, frameHeight};
    }
    // Content units to picture pixels.
    const auto [sx, sy] = getSizePair();
    // Dividing by the scale turns laid-out units into pixels: at scale 0.5 the span from 100 to
    // 300 covers the pixels 200 to 600. A scale that is not positive counts as 1, which avoids a
    // division by zero.
    const float kx = sx > 0.0f ? 1.0f / sx : 1.0f, ky = sy > 0.0f ? 1.0f / sy : 1.0f;
    float left = shown.x * kx, right = (shown.x + shown.width) * kx;
    float top = shown.y * ky, bottom = (shown.y + shown.height) * ky;
    // A converted rectangle can come out with its edges reversed; swapping them keeps the width
    // and height from being negative.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return Rectangle{left, top, right - left, bottom - top};
}

void ImageContent::refreshLoader(bool withSelection) {
    std::lock_guard<std::recursive_mutex> lock(loaderLock_);
    const std::shared_ptr<AbstractImageLoader> loader = getImageLoader();
    // Brings an existing loader up to date and makes none; a loader made later by getLoader starts
    // from the current geometry anyway.
    if (!loader) return;
    // The scale it already has changes nothing; telling it again would load the picture anew.
    const float quality = getDisplayScale();
    if (std::fabs(loader->getEffectiveScale() - quality) > 1e-6f) loader->setQuality(quality);
    loader->setViewRect(visibleRect());
    if (!isPdf() && std::fabs(loader->getScale() - 1.0f) > 1e-4f) {
        Container* zoomed = ContainerUtils::findFirstWithComponentOrSelf(getRootContainer());
        const auto& handler = zoomed ? zoomed->getPanZoomHandler() : nullptr;
        // Puts the loader back to full scale once the reader has zoomed in beyond 1. PDF pages are
        // left out, as is a loader that is already at 1.
        if (handler && handler->getScale() - 1.0 > 1e-4) loader->setScale(1.0f);
    }
    if (withSelection) {
        passSelectionState(*loader);
    } else {
        // Cleared when no selection is passed, so that the state of an earlier selection does not
        // stay with the loader.
        loader->clearSelectionState();
    }
}

void ImageContent::passSelectionState(AbstractImageLoader& loader) const {
    const auto* page = IPageRoot::of(getRootContainer());
    const int mode = page ? page->getSelectionMode() : 0;
    if (mode == 0) return;
    // Outside when the picture's position is not inside the renderer's current selection.
    bool outside = true;
    DocumentRender* renderer = getDocumentRender();
    const std::shared_ptr<IPageSelection> handler = renderer ? renderer->getSelectionHandler() : nullptr;
    qzsdk::Position first, last;
    auto* book = const_cast<qzsdk::IDigitalBook*>(getDigitalBook());
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    // Each lookup must succeed to change the answer; if the selection, the book, its position info
    // or one of the three positions is missing, the picture stays outside.
    if (handler && handler->getSelectionRange(first, last) == SessionResult::Success && book &&
        book->getBookPositionInfo(info) == 0 && info) {
        unsigned own = 0, from = 0, to = 0;
        if (info->getPIDForPosition(getStartPosition(), own) == 0 &&
            info->getPIDForPosition(first, from) == 0 && info->getPIDForPosition(last, to) == 0)
            outside = own < std::min(from, to) || own > std::max(from, to);
    }
    loader.setRenderState(mode, outside);
}

void ImageContent::setActive(bool active) {
    // An existing loader hears of the change before the base does; none is made just to be told.
    if (const std::shared_ptr<AbstractImageLoader> loader = getImageLoader()) loader->setActive(active);
    FixedFrameContent::setActive(active);
}

void ImageContent::updateBackgrounds() {
    // Uses getLoader, so this call may create the loader, unlike setActive and refreshLoader.
    const std::shared_ptr<AbstractImageLoader> loader = getLoader();
    // The flag is set before the base update runs, so the base finds it current.
    setStateFlag(kPaints, loader && loader->getScale() != 0.0f);
    FixedFrameContent::updateBackgrounds();
}

void ImageContent::updateImageLoaders(int a, int b, int c) {
    // A picture on a page brings its loader up to date before the loader hears of the pass.
    if (isVisible() && IPageRoot::of(getRootContainer()) != nullptr)
        refreshLoader(c != 0);
    // The base is called in any case, so hidden pictures and those off a page hear of the pass
    // without a refresh.
    FixedFrameContent::updateImageLoaders(a, b, c);
}

bool ImageContent::onLocationEvent(const LocationEvent& event, const Point& point) {
    const std::shared_ptr<AbstractImageLoader> loader = getImageLoader();
    // A picture without a loader, or one outside the viewport, answers true at once and does not
    // pass the event to the container.
    if (!loader) return true;
    const auto [drawnWidth, drawnHeight] = drawnSize();
    const auto [w, h] = orientedSize(drawnWidth, drawnHeight);
    if (!intersectsViewport(Rectangle{0.0f, 0.0f, w, h})) return true;
    // The dispatch says whether it runs while the reader selects.
    const auto* page = IPageRoot::of(getRootContainer());
    const IPageRoot::EventContext* dispatch = page ? page->getEventContext() : nullptr;
    // The loader gets its new scale, view rectangle and selection state before the container
    // handles the event.
    refreshLoader(dispatch != nullptr && dispatch->selecting);
    if (page != nullptr) loader->setRenderGeneration(page->getRenderGeneration());
    const bool handled = Container::onLocationEvent(event, point);
    // Checked after the refresh and the event, since either may have set off a load. A resource
    // still awaited is noted on the page by name.
    if (loader->isWaitingForResource()) {
        if (IPageRoot* page = IPageRoot::of(getRootContainer())) {
            std::set<std::string> names;
            reportMissingResource(getActiveResourceName(), names);
            for (const std::string& name : names)
                page->noteMissingResource(name);
        }
    }
    return handled;
}

bool ImageContent::takeLoaderState(bool& pending) const {
    const std::shared_ptr<AbstractImageLoader> loader = getImageLoader();
    // Without a loader there is nothing to wait for: the answer is true and pending keeps the
    // caller's value.
    if (!loader) return true;
    pending = loader->isWaitingForResource();
    return loader->isReady();
}

bool ImageContent::matchesLoaderState(int state) const {
    if (!isVisible()) return true;
    const std::shared_ptr<AbstractImageLoader> loader = getImageLoader();
    if (!loader) return false;
    // State 2 accepts a loader in whatever state it is; other values must match exactly. A hidden
    // picture matches each state, while a visible one without a loader matches none.
    return state == 2 || loader->getLoadState() == state;
}

}  // namespace qz
