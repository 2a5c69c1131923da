// Vector content: building its scene from the element's style, the surface's size and scale
// after layout, the answers it gives as a container, and drawing the surface.
#include "qz/render/kinds/VectorContent.h"

#include <cmath>
#include <map>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/ContentLog.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

// These names are looked up as properties of the element's style, except kVecContentEnabled, which
// is a value: isSelectionEnabled compares the selection property with it.
constexpr qzsdk::PropertyName kVecContentSource = qzsdk::qzSymbol("source");
constexpr qzsdk::PropertyName kVecContentMaxAutoGrow = qzsdk::qzSymbol("max_auto_grow");
constexpr qzsdk::PropertyName kVecContentSelection = qzsdk::qzSymbol("selection");
constexpr qzsdk::SymbolID kVecContentEnabled = qzsdk::qzSymbol("enabled");
constexpr qzsdk::PropertyName kVecContentBaselineShift = qzsdk::qzSymbol("baseline_shift");
constexpr qzsdk::PropertyName kVecContentTop = qzsdk::qzSymbol("top");
constexpr qzsdk::PropertyName kVecContentLeft = qzsdk::qzSymbol("left");
// The content type a child must report before ShapeContainer::place casts it to TextLine.
constexpr int kVecContentTextLine = 19;

// One cache of bundle paths per book content, alive while the content is.
struct BookPathCaches {
    std::mutex lock;
    // The key is only an address; the weak pointer beside it tells whether the content it stood
    // for still lives.
    std::map<const void*, std::pair<std::weak_ptr<qzsdk::IBookContent>, std::shared_ptr<ZRVPathCache>>>
        caches;
};

BookPathCaches& bookPathCaches() {
    static BookPathCaches registry;
    return registry;
}

// Finds or makes the path cache of a book content. The lock is held throughout and is not
// recursive, so nothing called from here may come back into this function.
std::shared_ptr<ZRVPathCache> pathCacheFor(const std::shared_ptr<qzsdk::IBookContent>& content) {
    BookPathCaches& registry = bookPathCaches();
    std::lock_guard<std::mutex> lock(registry.lock);
    // Dead entries must go before the lookup: a new content can be allocated at the address of a
    // destroyed one and would otherwise be handed that one's paths.
    std::erase_if(registry.caches, [](const auto& entry) { return entry.second.first.expired(); });
    auto& slot = registry.caches[content.get()];
    // An empty cache pointer means operator[] has just inserted the slot, so the drawing paths are
    // registered once per cache.
    if (!slot.second) {
        slot = {content, std::make_shared<ZRVPathCache>()};
        registerDrawingPaths(slot.second);
    }
    // The caller shares ownership, so a cache in use outlives the removal of its entry.
    return slot.second;
}

// Alpha is ignored: 0xff808080 is grey, while 0x00ff0000 counts as a colour although it is fully
// transparent.
bool isGreyColor(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    return r == g && g == b;
}

}  // namespace

ZRVContent::~ZRVContent() = default;

Container* ZRVContent::create(const std::shared_ptr<const RenderPropertyList>& properties) {
    return new ZRVContent(properties);
}

// The old surface is destroyed with its shapes and transform, so references obtained from
// getSurface do not survive this call.
void ZRVContent::setSurfaceSize(uint32_t width, uint32_t height) {
    surface_ = std::make_unique<ZRVSurface>(static_cast<float>(width), static_cast<float>(height));
}

std::shared_ptr<AbstractPath> ZRVContent::getClipPath(size_t index) const {
    return index < clipPaths_.size() ? clipPaths_[index] : nullptr;
}

// The source property holds the element ID of a direct child, and the first child with that ID is
// taken. The shape keeps plain pointers to the child and to this content, so it must not outlive
// either. A source that is no number or matches no child is logged and gives null.
std::unique_ptr<ZRVShape> ZRVContent::makeContainerShape(const qzsdk::__PropertyList& element) {
    const PropertyValue source = element.getProperty(kVecContentSource);
    if (source.isNumber()) {
        const auto id = static_cast<qzsdk::ElementID>(source.asInt());
        for (const Container* child : getChildren()) {
            if (child != nullptr && child->getElementId() == id)
                return std::make_unique<ShapeContainer>(child, this);
        }
    }
    logContentError("ZRV container can't find source\n");
    return nullptr;
}

// The handler captures this and reads the children when it is called, not when it is made.
ZRVGlyphHandler ZRVContent::glyphHandler() const {
    return [this](AbstractPath& path, const qzsdk::__PropertyList& element) {
        return addContainerGlyphsToPath(path, element, getChildren());
    };
}

bool ZRVContent::loadZRVFrom(const qzsdk::__PropertyList& list, qzsdk::IBookContent* content,
                             ZRVPathCache* cache) {
    // Clip paths need no book content, so they are built before the check; the shapes are then
    // built against them through the context.
    clipPaths_ = createZRVClipPaths(list, glyphHandler());
    if (content == nullptr) return false;
    // Remembers the theme the shapes are built under; drawSurface compares it with the one in
    // effect to decide on a reload.
    theme_ = getPropertyList() ? getPropertyList()->getColorTheme() : nullptr;
    ZRVBuildContext context;
    context.containerHandler = [this](const qzsdk::__PropertyList& element) {
        return makeContainerShape(element);
    };
    context.bookContent = content;
    context.referenceSize = {getBorderBoxWidth(), getBorderBoxHeight()};
    context.clipPaths = &clipPaths_;
    context.theme = theme_;
    context.backgroundColor = getPropertyList() ? getPropertyList()->getContextSetting() : 0xffffffffu;
    context.themeColors = true;
    context.pathCache = cache;
    std::vector<std::unique_ptr<ZRVShape>> shapes;
    createZRVShapes(shapes, list, context);
    // A reload replaces the scene: the shapes of an earlier load do not stay beneath it.
    const float w = surface_->width(), h = surface_->height();
    auto fresh = std::make_unique<ZRVSurface>(w, h);
    // Layout puts its scale on the surface, so a transform of its own has to be carried over to
    // the replacement.
    if (surface_->ownsTransform()) fresh->setTransform(surface_->transform());
    for (auto& shape : shapes) fresh->addChild(shape);
    surface_ = std::move(fresh);
    return true;
}

bool ZRVContent::loadZRV() {
    const auto& list = getPropertyList();
    if (!list || !list->getProperties()) return false;
    auto* book = const_cast<qzsdk::IDigitalBook*>(getDigitalBook());
    std::shared_ptr<qzsdk::IBookContent> content;
    if (book == nullptr || book->getBookContent(content) != 0 || !content) {
        clipPaths_ = createZRVClipPaths(*list->getProperties(), glyphHandler());
        return false;
    }
    // The local shared pointers keep the content and the cache alive while loadZRVFrom works with
    // plain pointers to them.
    const std::shared_ptr<ZRVPathCache> cache = pathCacheFor(content);
    return loadZRVFrom(*list->getProperties(), content.get(), cache.get());
}

// A limit of 1 or less counts only when the element's own list sets the property. With nothing set
// the value falls back to 1 and the answer is 1000; an own value of 1 stays 1, and a value of 3 is
// returned wherever it comes from.
float ZRVContent::getMaxAutoGrow() const {
    const auto& list = getPropertyList();
    const PropertyValue v = getOrientedProperties().getProperty(kVecContentMaxAutoGrow);
    const float grow = v.isNumber() ? v.asFloat() : 1.0f;
    const bool own = list && list->getProperties() &&
                     !list->getProperties()->getProperty(kVecContentMaxAutoGrow).isUnset();
    return grow <= 1.0f && !own ? 1000.0f : grow;
}

// Selection is on by default: only a symbol other than enabled turns it off.
bool ZRVContent::isSelectionEnabled() const {
    const PropertyValue v = getOrientedProperties().getProperty(kVecContentSelection);
    return !v.isSymbol() || v.asUnsignedInt() == kVecContentEnabled;
}

bool ZRVContent::usesColor() const {
    if (!isVisible()) return false;
    if (Container::usesColor()) return true;
    for (int i = 0; i < surface_->childCount(); ++i) {
        const ZRVShape* shape = surface_->childAt(static_cast<unsigned>(i));
        if (shape && (!isGreyColor(shape->fillColor) || !isGreyColor(shape->strokeColor)))
            return true;
    }
    return false;
}

// Every shape of the scene must be a rectangle. An empty surface may mean a deferred scene, so it
// is loaded first; if it still has no shapes, the answer is true.
bool ZRVContent::hasPlainBorders() const {
    if (!Container::hasPlainBorders()) return false;
    if (surface_->childCount() == 0) const_cast<ZRVContent*>(this)->loadZRV();
    for (int i = 0; i < surface_->childCount(); ++i) {
        const ZRVShape* shape = surface_->childAt(static_cast<unsigned>(i));
        if (!shape || shape->shapeType() != ZRVShape::kRectangle) return false;
    }
    return true;
}

bool ZRVContent::onChildLayoutStarted(Container* child) {
    if (child && child->getPropertyList()) {
        OrientedPropertyList(child->getPropertyList(), 0)
            .setProperty(kVecContentBaselineShift, PropertyValue::Zero, true);
    }
    return true;
}

LayoutResult ZRVContent::doLayout(const std::shared_ptr<LayoutContext>& context,
                                  const std::shared_ptr<ContentFlowIterator>& flow) {
    LayoutResult result = FixedFrameContent::doLayout(context, flow);
    const TransformRecord& t = getTransform();
    const float s = getInheritedScale();
    // The length of each matrix row gives the scale without the rotation: a = 0, b = 2, c = -2, d
    // = 0 with an inherited scale of 1.5 gives 3 on both axes.
    const float sx = s * std::sqrt(t.a * t.a + t.b * t.b);
    const float sy = s * std::sqrt(t.c * t.c + t.d * t.d);
    const auto [iw, ih] = getIntrinsicSize();
    // Each axis falls back on its own: an intrinsic size of 0 x 50 in a 200 x 100 frame makes a
    // 200 x 50 surface.
    const float w = iw > 0.0f ? iw : getWidth();
    const float h = ih > 0.0f ? ih : getHeight();
    surface_ = std::make_unique<ZRVSurface>(w, h);
    GenericMatrix33<double> scale = GenericMatrix33<double>::fromLinear(sx, 0.0, 0.0, sy);
    scale.classify();
    surface_->setTransform(scale);
    // A section whose settings defer the scene leaves it to the first draw or query.
    const RenderDocSection* section =
        getPropertyList() ? getPropertyList()->getRenderContext() : nullptr;
    const std::shared_ptr<LayoutSettings> settings =
        section ? section->getLayoutSettings() : nullptr;
    // Loading comes after the transform is set, so that loadZRVFrom can carry it over. When
    // deferred, the surface stays without shapes, which is the sign drawSurface and
    // hasPlainBorders load on.
    if (!settings || !settings->deferredLoading) loadZRV();
    return result;
}

void ZRVContent::drawSurface(__AbstractCanvas& canvas, const RenderOptions& options) const {
    // The mutex is recursive because ShapeContainer::draw takes it again on the same thread while
    // the surface is drawn.
    std::lock_guard<std::recursive_mutex> lock(drawMutex_);
    auto* self = const_cast<ZRVContent*>(this);
    self->renderOptions_ = &options;
    // A scene built under another colour theme is built again under the one in effect.
    const std::shared_ptr<IColorTheme> current =
        getPropertyList() ? getPropertyList()->getColorTheme() : nullptr;
    if (surface_->childCount() == 0 || !sameColorTheme(current, theme_)) {
        self->loadZRV();
    }
    surface_->draw(canvas, ZRVDrawContext{});
    // The options belong to the caller and are published only for this draw; a container shape
    // drawn without them does nothing.
    self->renderOptions_ = nullptr;
}

// The shift is added to the transform the shape already has, so a second call would move it again.
// A source with top or left set, or with anything but a single text line inside, keeps its place.
void ShapeContainer::place() {
    if (source_ == nullptr) return;
    // A source placed by nothing but its one line of text stands on that line's baseline.
    const OrientedPropertyList view(source_->getPropertyList(), source_->getOrientation());
    if (!view.getProperty(kVecContentTop).isUnset() || !view.getProperty(kVecContentLeft).isUnset())
        return;
    if (source_->getChildren().size() != 1) return;
    const Container* only = source_->getFirstChild();
    if (only == nullptr || only->getContentType() != kVecContentTextLine) return;
    const auto& line = static_cast<const TextLine&>(*only);
    // With a baseline at 12 and a margin box 15 high, dy is -3.
    const float dy = line.getBaseline() - line.getMarginRect(source_, true).height;
    GenericMatrix33<double> moved = transform();
    moved *= GenericMatrix33<double>::translation(0.0, dy);
    setTransform(moved);
}

void ShapeContainer::draw(__AbstractCanvas& canvas, const ZRVDrawContext&) {
    if (source_ == nullptr || owner_ == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(owner_->drawMutex());
    const RenderOptions* options = owner_->getRenderOptions();
    if (options == nullptr) return;
    source_->renderLayer(canvas, *options, 0);
}

}  // namespace qz
