// The drawing surface the whole renderer draws through, and the resources drawn on it:
// graphics contexts, images, composite resources, paths and gradients.
#include "qz/graphics/Canvas.h"

#include <algorithm>
#include <limits>

namespace qz {

bool __AbstractImage::hasAlpha() const {
    switch (format()) {
        case 2: case 3: case 8: case 9: case 10: case 11: return true;
        default: return false;
    }
}

// Splits the packed colour into alpha, red, green and blue from the top byte down, each scaled to
// 0..1: 0x80FF0000 becomes red 1.0 with alpha 128 / 255.
void __AbstractCanvas::clear() {
    uint32_t color = 0;  // transparent black without a theme
    if (auto theme = colorTheme()) color = theme->pageColor();
    fillWithColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                  (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
}

bool __AbstractCanvas::drawGlyphs(fontaccess::FontInstance*, uint32_t,
                                  const fontaccess::GlyphRecord*, int, const TextPaint*) {
    return false;
}

void __AbstractCanvas::setGradientSource(AbstractGradient* gradient, const Rectangle& box,
                                         float opacity) {
    (void)opacity;
    if (gradient == nullptr) {
        setColor(0xFF000000u);
        return;
    }
    setGradient(gradient, box);
}

// Starts a new path, so a path under construction is dropped. The colours and line width are set
// without a save, so they replace the caller's.
void __AbstractCanvas::drawRectangle(float x, float y, float width, float height, uint32_t fill,
                                     uint32_t strokeColor, float lineWidth) {
    newPath();
    setColor(fill);
    setStrokeColor(strokeColor);
    setLineWidth(lineWidth);
    addRectangle(x, y, width, height);
    closePath();
    paintPath(kPaintFillNonZeroStroke);
}

void __AbstractCanvas::drawCircle(const Point& center, float radius, uint32_t fill,
                                  uint32_t strokeColor, float lineWidth) {
    drawEllipse(center, radius, radius, fill, strokeColor, lineWidth);
}

// Radii below 1e-4, negative ones included, draw nothing and leave path and colours alone. Circles
// go through the same check.
void __AbstractCanvas::drawEllipse(const Point& center, float rx, float ry, uint32_t fill,
                                   uint32_t strokeColor, float lineWidth) {
    if (rx < 1e-4f || ry < 1e-4f) return;
    newPath();
    setColor(fill);
    setStrokeColor(strokeColor);
    setLineWidth(lineWidth);
    // The end angle is the largest float below 360, so it stays distinct from the start even if
    // angles are wrapped at 360; closePath joins the tiny gap.
    ellipticalArc(center.x, center.y, rx, ry, 0.0f, std::nextafter(360.0f, 0.0f), false);
    closePath();
    paintPath(kPaintFillNonZeroStroke);
}

// ---- Composite resources ----

CompositeResource::CompositeResource(std::vector<Part>&& parts, unsigned width, unsigned height,
                                     float scale, float offsetX, float offsetY, bool clearFirst)
    : m_parts(std::move(parts)),
      m_width(static_cast<int>(std::floor(width * scale))),
      m_height(static_cast<int>(std::floor(height * scale))),
      m_scale(scale),
      m_offsetX(offsetX),
      m_offsetY(offsetY),
      m_clearFirst(clearFirst) {}

// Takes over the parts. The reported size is scaled and rounded down: width 101 at scale 0.5 gives
// 50.
std::shared_ptr<CompositeResource> CompositeResource::create(std::vector<Part>&& parts,
                                                             unsigned width, unsigned height,
                                                             float scale, float offsetX,
                                                             float offsetY, bool clearFirst) {
    return std::make_shared<CompositeResource>(std::move(parts), width, height, scale, offsetX,
                                               offsetY, clearFirst);
}

// A composite has no single pixel buffer, so both sizes are 0 and the result is false. Either
// pointer may be null.
bool CompositeResource::bufferSize(int* size, int* extra) const {
    if (size != nullptr) *size = 0;
    if (extra != nullptr) *extra = 0;
    return false;
}

namespace {

// Restores the canvas state when it goes out of scope, also when a part throws.
class SavedState {
public:
    // The canvas is not owned and must outlive this object. Copying is disabled because each save
    // needs exactly one restore.
    explicit SavedState(__AbstractCanvas* canvas) : m_canvas(canvas) { m_canvas->save(); }
    ~SavedState() { m_canvas->restore(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    __AbstractCanvas* m_canvas;
};

}  // namespace

// Draws the parts in list order, so later ones land on top. The position argument is ignored; each
// part uses its own.
void CompositeResource::draw(__AbstractCanvas* canvas, const Point*, int option) {
    if (canvas == nullptr) return;
    if (m_clearFirst) canvas->clear();
    SavedState outer(canvas);
    // A non-zero offset clears the canvas even when m_clearFirst is false.
    if (m_offsetX != 0.0f || m_offsetY != 0.0f) {
        canvas->translate(m_offsetX, m_offsetY);
        canvas->clear();
    }
    for (const Part& part : m_parts) {
        if (!part.resource) continue;
        const float r = part.resolutionA * part.resolutionB;
        const Point at{part.rect.x, part.rect.y};
        // Brings a part from its own resolution to the composite's. With m_scale 2 and resolution
        // 1.5 * 2 = 3 the factor is 2/3, which also applies to the position: x = 30 lands at 20.
        // The resolution must not be 0.
        if (std::fabs(m_scale - r) >= 1e-4f) {
            // Restored after each part, so factors do not build up from one part to the next.
            SavedState scaled(canvas);
            canvas->scale(m_scale / r, m_scale / r);
            part.resource->draw(canvas, &at, option);
        } else {
            part.resource->draw(canvas, &at, option);
        }
    }
}

// ---- Helpers ----

void* createImageLoaderHook() { return nullptr; }
void* createPdfImageLoaderHook() { return nullptr; }

void initGraphics(void*) {}
// Destroys the cached gradients now instead of leaving them to static destruction at exit.
void shutdownGraphics() { GradientCache::clear(); }

void drawResource(__AbstractCanvas* canvas, __AbstractImage* image, int x, int y, int option,
                  int filterHint) {
    if (canvas == nullptr || image == nullptr) return;
    // An image made for another type of graphics context is skipped without an error.
    if (image->gcType() != canvas->graphicsContext().type()) return;
    if (image->isBitmap()) {
        canvas->drawImage(image, x, y, option, filterHint);
    } else {
        const Point at{static_cast<float>(x), static_cast<float>(y)};
        image->draw(canvas, &at, option);
    }
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float snapToPixel(bool snap, float value) { return snap ? std::round(value) : value; }

// Position and size are rounded separately, so the right edge can differ from its own rounding: x
// = 0.4 and width 1.4 give 0 and 1, although the edge was at 1.8.
Rectangle snapRectToPixels(const __AbstractCanvas& canvas, const Rectangle& rect) {
    if (!canvas.pixelSnap()) return rect;
    return {std::round(rect.x), std::round(rect.y), std::round(rect.width), std::round(rect.height)};
}

// ---- Gradient cache ----

namespace {

// Owner and key serve only as addresses to compare and are not dereferenced. An owner's entries
// should be removed before it dies, or a new object at the same address could match them.
struct GradientEntry {
    const void* owner;
    std::unique_ptr<AbstractGradient> gradient;
    const void* key;
};

// The mutex guards the list; every cache method holds it while touching the entries.
struct GradientStore {
    std::mutex mutex;
    std::vector<GradientEntry> entries;
};

// Built on first use, which the language makes thread-safe and independent of static
// initialization order.
GradientStore& gradientStore() {
    static GradientStore store;
    return store;
}

}  // namespace

// Searches linearly and returns the first match. The cache still owns the result, which stays
// valid until removeOwner or clear drops its entry; later inserts do not move it. The lock ends on
// return and does not protect the pointer. A null key finds nothing.
AbstractGradient* GradientCache::find(const void* owner, const void* key) {
    if (key == nullptr) return nullptr;
    GradientStore& s = gradientStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const GradientEntry& e : s.entries) {
        if (e.owner == owner && e.key == key) return e.gradient.get();
    }
    return nullptr;
}

// Does not look for an existing entry. After a second insert for the same pair, find still returns
// the first gradient.
void GradientCache::insert(const void* owner, const void* key, AbstractGradient* gradient) {
    GradientStore& s = gradientStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.entries.push_back({owner, std::unique_ptr<AbstractGradient>(gradient), key});
}

// Gradients are destroyed while the lock is held, so their destructors must not call the cache:
// the mutex is not recursive.
void GradientCache::removeOwner(const void* owner) {
    GradientStore& s = gradientStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                   [owner](const GradientEntry& e) { return e.owner == owner; }),
                    s.entries.end());
}

void GradientCache::clear() {
    GradientStore& s = gradientStore();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Swapping with a temporary also releases the capacity, which vector::clear would keep. The
    // temporary dies at the end of this statement, still under the lock.
    std::vector<GradientEntry>().swap(s.entries);
}

}  // namespace qz
