// Page views of the native interface: the full-page render into a display-sized element,
// thumbnails, zoomed previews rescaled from rendered images, final zoomed views from a zoom
// image or the chunk renderer, display windows of fitted pages, and dithering to black and white.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "bridge_internal.h"
#include "drawing_state.h"
#include "imaging.h"

namespace zs = pdfbridge::drawing;

namespace {

// A window of a grey image: its first byte and how many rows of the view's width it holds.
struct Window {
    // Points into the element's buffer and owns nothing; null with 0 rows means there is nothing
    // to show.
    unsigned char* pixels = nullptr;
    int rows = 0;
};

// Places the source on a white canvas of the destination size, which the caller must free.
// Negative offsets crop the source instead of shifting it: a source 100 wide at dstX -10 on a
// canvas 80 wide skips 10 columns and copies min(90, 80) = 80.
unsigned char* copyImageToImage(int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                                int dstHeight, int dstX, int dstY) {
    if (dstWidth <= 0 || dstHeight <= 0) return nullptr;
    const size_t size = static_cast<size_t>(dstWidth) * static_cast<size_t>(dstHeight);
    auto* dst = static_cast<unsigned char*>(std::malloc(size));
    if (dst == nullptr) {
        pdfreader_message(1, "copyImageToImage",
                          "Bad allocation error occurred for destination image");
        return nullptr;
    }
    std::memset(dst, 255, size);
    // Without a source the blank white canvas is the result, which startRenderInternal uses for an
    // empty page image.
    if (src == nullptr) return dst;
    const int fromX = dstX < 0 ? -dstX : 0, fromY = dstY < 0 ? -dstY : 0;
    const int columns = std::min(srcWidth - fromX, dstWidth - std::max(dstX, 0));
    // row counts source rows, so dstY + row is the canvas row; the columns test skips a source
    // that lies wholly beside the canvas.
    for (int row = fromY; row < srcHeight && dstY + row < dstHeight && columns > 0; ++row) {
        std::memcpy(dst + static_cast<size_t>(dstY + row) * dstWidth + std::max(dstX, 0),
                    src + static_cast<size_t>(row) * srcWidth + fromX,
                    static_cast<size_t>(columns));
    }
    return dst;
}

// Draws a black border two pixels thick with a grey strip of four rows under it. For a height of
// 100 the sides cover rows 0 to 93, the black lines are rows 0, 1, 94 and 95, and rows 96 to 99
// are grey.
void drawPageFrame(int width, int height, unsigned char* pixels) {
    // Below these sizes the row and column offsets used here would fall outside the image.
    if (pixels == nullptr || height < 6 || width < 4) return;
    auto row = [&](int y) { return pixels + static_cast<size_t>(y) * width; };
    for (int y = 0; y <= height - 7; ++y) {
        row(y)[0] = row(y)[1] = row(y)[width - 2] = row(y)[width - 1] = 0;
    }
    for (int y : {0, 1, height - 6, height - 5}) std::memset(row(y), 0, static_cast<size_t>(width));
    for (int y = height - 4; y < height; ++y) std::memset(row(y), 143, static_cast<size_t>(width));
}

// Start and end of the part of the source to show, in source pixels, with the shift that was
// applied to keep it inside.
struct SourceWindow {
    int sx, sy, ex, ey, dx, dy;
};

// Here f is twice the zoom, as quickZoomFactor returns it, so 2 * x / f takes a view position back
// to the source. With f 4, x 300 and width 600 the window is 150 to 450; in a source 400 wide it
// moves back by 50 to 100 to 400.
SourceWindow sourceWindow(int f, int x, int y, int width, int height, int srcWidth, int srcHeight) {
    SourceWindow w{(2 * x) / f, (2 * y) / f, 0, 0, 0, 0};
    w.ex = w.sx + (2 * width) / f;
    w.ey = w.sy + (2 * height) / f;
    if (w.ex > srcWidth) {
        // The shift is limited to sx so that the window does not start before the source; a window
        // wider than the source therefore still ends beyond it.
        w.dx = std::min(w.ex - srcWidth, w.sx);
        w.ex -= w.dx;
        w.sx -= w.dx;
    }
    if (w.ey > srcHeight) {
        w.dy = std::min(w.ey - srcHeight, w.sy);
        w.ey -= w.dy;
        w.sy -= w.dy;
    }
    return w;
}

// The element a view's number names when it is in the document's page-image cache.
CacheElement* cachedElement(long ref, double number) {
    // The number carries an address, so it is looked up in the cache before the pointer is handed
    // out; an outdated number gives null.
    const long element = zs::referenceOf(number);
    return isInCache(ref, element) ? reinterpret_cast<CacheElement*>(element) : nullptr;
}

// Rows of a view's width that fit in the element from row `start` on.
Window windowOf(CacheElement* element, int start, int width, int height) {
    // Counts rows of the view's width, which may differ from the element's. An element of 600 by
    // 800 holds 480000 bytes, so a view 800 wide finds 600 full rows, and a view 600 wide starting
    // at row 700 finds 100.
    if (element == nullptr || element->buffer == nullptr || width <= 0) return {};
    const int64_t bytes = int64_t{element->width} * element->height;
    const int64_t rowsInBuffer = bytes / width;
    if (start < 0) start = 0;
    // Both limits are needed: the element's height and the number of view-width rows its bytes can
    // fill. A start past either one gives an empty window.
    const int64_t rows = std::min<int64_t>({height, element->height - start, rowsInBuffer - start});
    if (rows <= 0) return {};
    return {element->buffer + static_cast<size_t>(start) * width, static_cast<int>(rows)};
}

// Works in place on rows packed without padding, and ignores a null buffer or an empty size, so
// callers can pass on an empty window.
void ditherRows(unsigned char* pixels, int width, int rows) {
    if (pixels == nullptr || width <= 0 || rows <= 0) return;
    VG_DitherRAW(pixels, width, rows, width, 1, 0, 0, 0, width, rows);
}

// Turns a grey value into black or white. Values from 129 to 219 alternate between the two through
// the shared toggle, so three pixels of 200 after a toggle of 0 become 255, 0, 255. The pattern
// thus depends on the order of the calls.
unsigned char thresholdValue(int v) {
    v &= 255;
    if (v >= 220) return 255;
    if (v <= 128) return 0;
    zs::greyToggle = zs::greyToggle != 0 ? 0 : 255;
    return zs::greyToggle;
}

}  // namespace

// Renders the page, applies the contrast, copies the result onto a display-sized canvas and wraps
// that in a new CacheElement whose address goes into the view. The element is not put in the cache
// here: the caller has to cache it, keep it or free it. On failure the view is left as it was.
bool FoxitWrapper::startRenderInternal(double doc, int page, int width, int height, float scale,
                                       PageImage& view, int contrast, bool landscape, bool frame) {
    static const char* const kTag = "startRenderInternal";
    const double started = pdfbridge::elapsedSeconds();
    const long ref = zs::referenceOf(doc);
    PAGE_IMAGE image{};
    // A landscape page is rendered at 95 percent of the width, so a width of 1000 asks for 950 and
    // leaves a margin.
    const int w = landscape ? static_cast<int>(width * 0.95) : width;
    // Written as a negation so that NaN is caught along with zero and negative scales.
    if (!(scale > 0)) {
        pdfreader_message(1, kTag, "Invalid scaleFactor, using the default");
        scale = 1.0f;
    }
    if (renderPage(ref, page, w, height, scale, landscape, &image) != 0) return false;
    translateContrast(&image, contrast);
    const int wD = static_cast<int>(static_cast<float>(width) * scale);
    const int hD = static_cast<int>(static_cast<float>(height) * scale);
    // An empty result keeps its fit ratio but loses its buffer, so the copy below produces a blank
    // white page instead of an error.
    if (image.width <= 0 || image.height <= 0) {
        disposeImage(ref, &image);
        image = PAGE_IMAGE{image.fitRatio, 0, 0, 0, nullptr};
    }
    auto* element = static_cast<CacheElement*>(std::calloc(1, sizeof(CacheElement)));
    if (element == nullptr) {
        disposeImage(ref, &image);
        return false;
    }
    int x = 0, y = 0;
    if (!landscape) {
        // Either offset is negative when the image is larger than the display, and the copy then
        // crops it evenly on both sides.
        x = (wD - image.width) / 2;
        y = (hD - image.height) / 2;
        element->buffer = copyImageToImage(image.width, image.height, image.buffer, wD, hD, x, y);
        element->width = wD;
        element->height = hD;
        // The canvas needed scaled pixels, while the view gets the offsets with the scale taken
        // out: 100 at scale 2 is reported as 50.
        x = static_cast<int>(x / scale);
        y = static_cast<int>(y / scale);
    } else {
        x = std::max((wD - image.width) / 2, 0);
        // A landscape page starts at the top and may be taller than the display. An image 950 high
        // on a display of 600 gets a canvas of about 1000, while one shorter than the display gets
        // the display height.
        const int H = image.height < hD ? hD : static_cast<int>(image.height / 0.95);
        element->buffer = copyImageToImage(image.width, image.height, image.buffer, wD, H, x, 0);
        x = static_cast<int>(x / scale);
        // Must follow the copy, as the frame is painted over the page's pixels.
        if (frame) drawPageFrame(wD, H, element->buffer);
        element->width = wD;
        element->height = H;
    }
    element->size = element->width * element->height;
    view.fullImageWidth = element->width;
    view.fullImageHeight = element->height;
    element->centerOffsetx = x;
    element->centerOffsety = y;
    element->landscape = landscape;
    element->fitRatio = image.fitRatio;
    pdfreader_message(
        4, kTag, "Drawing image: imageWidth %d imageHeight %d wDisplay %d hDisplay %d Screenfit %f",
        image.width, image.height, wD, hD, static_cast<double>(image.fitRatio));
    // The element has its own copy of the pixels, so the engine's image can go once its sizes have
    // been logged.
    disposeImage(ref, &image);
    pdfreader_message(4, kTag, "Image reference: %ld", reinterpret_cast<long>(element));
    view.centerOffsetx = x;
    view.centerOffsety = y;
    view.screenFitScaleFactor = element->fitRatio;
    // A double holds whole numbers exactly up to 2 to the power of 53, so an address below that
    // survives the trip through the view and its JSON.
    view.nativeImageReference = static_cast<double>(reinterpret_cast<long>(element));
    view.zoomScaleFactor = scale;
    pdfreader_message(4, kTag, "Profile- %f", pdfbridge::elapsedSeconds() - started);
    return true;
}

// Uses the current contrast, and takes a display wider than it is high as landscape with a frame.
bool FoxitWrapper::startRenderInternal(double doc, int page, int width, int height, float scale,
                                       PageImage& view) {
    return startRenderInternal(doc, page, width, height, scale, view, zs::currentContrast,
                               width > height, width > height);
}

// Landscape is decided by the orientation view, not by the thumbnail's own size. The pixels
// returned belong to the caller, who must free them.
unsigned char* FoxitWrapper::createThumbnail(double doc, PageImage& orientation, int page,
                                             int width, int height) {
    PageImage local{};
    local.wDisplay = width;
    local.hDisplay = height;
    const bool landscape = orientation.wDisplay > orientation.hDisplay;
    if (!startRenderInternal(doc, page, width, height, 1.0f, local, -2, landscape, false)) {
        pdfreader_message(1, "createThumbnail", "Error in render internal");
        return nullptr;
    }
    auto* element = reinterpret_cast<CacheElement*>(zs::referenceOf(local.nativeImageReference));
    unsigned char* pixels = element->buffer;
    // A landscape canvas can be higher than the thumbnail asked for, so dithering stops at the
    // requested height.
    const int rows = std::min(height, element->height);
    // Just the record is freed; its buffer was taken out above and lives on as the result.
    std::free(element);
    ditherRows(pixels, width, rows);
    return pixels;
}

// The buffer must hold wDisplay times hDisplay bytes, since the row count comes from the view
// alone.
void FoxitWrapper::ditherPage(PageImage& view, unsigned char* pixels) {
    ditherRows(pixels, view.wDisplay, view.hDisplay);
}

// Chooses how a view is prepared and answers with the view as JSON. A zoom of 1 or less, or
// disabled zooming, renders the full page. A higher zoom gives a quick preview while finalZoom is
// unset, and otherwise a sharp image. A failed zoom step is logged and still answered with JSON;
// null comes back after an exception.
char* FoxitWrapper::startRender(double doc, PageImage& view, int page) {
    try {
        const float zoom = static_cast<float>(view.zoomScaleFactor);
        if (theCachedRender == nullptr) {
            pdfreader_message(1, "startRender", "CachedRenderer is not initialized");
            return createJSONfromPageImage(view);
        }
        bool ok = true;
        if (zs::panAndZoomEnabled != 0 && zoom > 1.0f) {
            const bool landscape = view.wDisplay > view.hDisplay;
            if (!view.finalZoom) {
                if (isZoomCacheImageValid(page, zoom, landscape)) {
                    // The buffer must have the view's size before the visible part of the zoom
                    // image is copied into it.
                    checkAndInitZoomData(view.wDisplay, view.hDisplay);
                    extractImageFromBuffer(zs::zoomImage->width, zs::zoomImage->height,
                                           zs::zoomImage->buffer, zs::zoomBuffer, view.wDisplay,
                                           view.hDisplay, view.pageOffsetx, view.pageOffsety);
                } else {
                    ok = scaleImage(page, doc, view, landscape);
                }
                // A preview reports the middle of the display and a fixed fit factor of 2: for 600
                // by 800 the centre is 300, 400.
                view.centerOffsetx = view.wDisplay / 2;
                view.centerOffsety = view.hDisplay / 2;
                view.screenFitScaleFactor = 2.0;
            } else {
                // With low memory no whole zoomed page is kept; just the visible area goes through
                // the cached renderer.
                ok = zs::lowMemory ? renderVisiblePage(doc, page, view)
                                   : renderZoomedPage(doc, page, view);
            }
        } else {
            startRenderInternal(doc, page, view.wDisplay, view.hDisplay, zoom, view);
        }
        if (!ok) pdfreader_message(1, "startRender", "Error while rendering the page");
        return createJSONfromPageImage(view);
    } catch (const std::exception&) {
        pdfreader_message(1, "startRender", "Error while rendering the page");
        return nullptr;
    }
}

// Passes no pixel buffer and takes the centring and fit ratio from the renderer for the reply. The
// pixels are produced later, when drawZoomedPage makes the same call with zoomBuffer. The display
// size has to be set on the renderer before the frame is requested.
bool FoxitWrapper::renderVisiblePage(double doc, int page, PageImage& view) {
    if (theCachedRender == nullptr) return false;
    KeyLoadFit key(view.wDisplay, view.hDisplay, zs::referenceOf(doc), page);
    theCachedRender->setX11Params(view.wDisplay, view.hDisplay);
    const float zoom = static_cast<float>(view.zoomScaleFactor);
    if (theCachedRender->ZoomPanFrame(key, zoom, nullptr, view.pageOffsetx, view.pageOffsety,
                                      zs::currentContrast, 0, 0, true, true, false, 1.0f) != 0) {
        return false;
    }
    view.centerOffsetx = static_cast<int>(theCachedRender->get_xCentering());
    view.centerOffsety = static_cast<int>(theCachedRender->get_yCentering());
    view.screenFitScaleFactor = theCachedRender->get_fitRatio();
    view.zoomScaleFactor = zoom;
    return true;
}

// Makes sure zoomImage holds this page at this zoom, so that drawZoomedPage can cut the visible
// part out of it. A matching image is reused and just its figures are copied into the view.
bool FoxitWrapper::renderZoomedPage(double doc, int page, PageImage& view) {
    const float zoom = static_cast<float>(view.zoomScaleFactor);
    const bool landscape = view.wDisplay > view.hDisplay;
    if (isZoomCacheImageValid(page, zoom, landscape)) {
        view.centerOffsetx = zs::zoomImage->centerOffsetx;
        view.centerOffsety = zs::zoomImage->centerOffsety;
        view.screenFitScaleFactor = zs::zoomImage->fitRatio;
        view.zoomScaleFactor = zs::zoomImage->zoom;
        return true;
    }
    // Rendering goes into a copy so that a failure leaves the caller's view and the present zoom
    // image unchanged.
    PageImage rendered = view;
    if (startRenderInternal(doc, page, view.wDisplay, view.hDisplay, zoom, rendered)) {
        view = rendered;
        // The old zoom image is released before the pointer is replaced, or its memory would be
        // lost.
        freeZoomCache();
        zs::zoomImage = reinterpret_cast<CacheElement*>(zs::referenceOf(view.nativeImageReference));
        // The page and zoom must be filled in here, because the new element starts zeroed and
        // isZoomCacheImageValid compares both.
        zs::zoomImage->pageNumber = page;
        zs::zoomImage->zoom = zoom;
    }
    return true;
}

// Picks the image a preview is stretched from. The zoom image serves if page and orientation
// match, whatever its zoom; next comes the cached page image the view names; failing that the page
// is rendered and cached.
bool FoxitWrapper::scaleImage(int page, double doc, PageImage& view, bool landscape) {
    const long ref = zs::referenceOf(doc);
    CacheElement* source = nullptr;
    if (zs::zoomImage != nullptr && zs::zoomImage->pageNumber == page &&
        zs::zoomImage->landscape == landscape) {
        pdfreader_message(4, "scaleImage", "Using zoomed image for scaling");
        source = zs::zoomImage;
    } else {
        pdfreader_message(4, "scaleImage", "Using unzoomed image for scaling");
        source = cachedElement(ref, view.nativeImageReference);
        if (source == nullptr) {
            if (!startRenderInternal(doc, page, view.wDisplay, view.hDisplay,
                                     static_cast<float>(view.zoomScaleFactor), view)) {
                return false;
            }
            addToCache(ref,
                       reinterpret_cast<CacheElement*>(zs::referenceOf(view.nativeImageReference)));
            // Looked up again because the cache may not have taken the element; the pointer is
            // used just when the cache confirms it.
            source = cachedElement(ref, view.nativeImageReference);
            if (source == nullptr) return false;
        }
    }
    doRescale(static_cast<float>(view.zoomScaleFactor), view.pageOffsetx, view.pageOffsety,
              view.wDisplay, view.hDisplay, source);
    return true;
}

// Stretches the visible part of the source over the whole zoomBuffer, replacing what it held.
// Without a source image or with an empty display it returns and leaves the buffer alone.
void FoxitWrapper::doRescale(float zoom, int x, int y, int width, int height,
                             CacheElement* source) {
    if (source == nullptr || source->buffer == nullptr || width < 1 || height < 1) return;
    const int f = pdfbridge::quickZoomFactor(zoom);
    SourceWindow w = sourceWindow(f, x, y, width, height, source->width, source->height);
    checkAndInitZoomData(width, height);
    int rw = w.ex - w.sx, rh = w.ey - w.sy;
    // The window is counted in unzoomed page pixels, but a zoom image stores the page enlarged, so
    // start and size are multiplied: at zoom 2 a start of 150 and a width of 300 become 300 and
    // 600. A page image whose zoom was left at 0 skips this.
    if (source->zoom > 1) {
        w.sx = static_cast<int>(w.sx * source->zoom);
        w.sy = static_cast<int>(w.sy * source->zoom);
        rw = static_cast<int>(rw * source->zoom);
        rh = static_cast<int>(rh * source->zoom);
    }
    bilinearRescale(source->buffer, w.sx, w.sy, rw, rh, source->width, source->height,
                    source->width, zs::zoomBuffer, width, height, width);
    pdfreader_message(4, "doRescale",
                      "doRescale: PageOffsetx %d PageOffsety %d startX %d startY %d RecWidth %d "
                      "RecHeight %d Width %d Height %d Stride %d DestW %d DestH %d DestStride %d "
                      "scaleFactor %f imageScale %f",
                      x - 2 * f * w.dx, y - 2 * f * w.dy, w.sx, w.sy, rw, rh, source->width,
                      source->height, source->width, width, height, width,
                      static_cast<double>(zoom), static_cast<double>(source->zoom));
}

// Enlarges and reduces to black and white in one pass. Each source pixel lands at X, Y in the
// display, and the gap back to the previous column and row is filled by stepping its value towards
// the left and upper neighbours.
void FoxitWrapper::bilinearInterpolate(float zoom, int x, int y, int width, int height,
                                       CacheElement* source) {
    if (source == nullptr || source->buffer == nullptr || width < 1 || height < 1) return;
    const int f = pdfbridge::quickZoomFactor(zoom);
    const SourceWindow w = sourceWindow(f, x, y, width, height, source->width, source->height);
    checkAndInitZoomData(width, height);
    // Display pixels that the source does not reach stay white.
    std::memset(zs::zoomBuffer, 255, zs::zoomBufferSize);
    // Column and row steps alternate between half + odd and half, so two source pixels cover f
    // display pixels: for f 5 the steps are 3, 2, 3, 2. As f is at least 3, a step is at least 1
    // and the divisions below cannot be by zero.
    const int half = f / 2, odd = f % 2;
    auto at = [&](int c, int r) {
        return static_cast<int>(source->buffer[static_cast<size_t>(r) * source->width + c]);
    };
    int Y = 0, Yp = -1;
    bool longStepY = true;
    // Ends when the source window runs out or the rows filled so far have passed the bottom of the
    // display.
    for (int r = std::max(w.sy, 0); r < std::min(w.ey, source->height) && Yp < height; ++r) {
        int X = 0, Xp = -1, L = 0, LA = 0, A = 0;
        bool longStepX = true;
        for (int c = std::max(w.sx, 0); c < std::min(w.ex, source->width) && Xp < width; ++c) {
            const int P = at(c, r);
            // A is the pixel above, L the one to the left and LA the one above that. The first
            // display row has nothing above it to blend with, so A keeps its 0.
            if (Y > 0 && r > 0) A = at(c, r - 1);
            int R = P, Lv = L;
            for (int by = Y; by > Yp; --by) {
                int v = R;
                for (int bx = X; bx > Xp; --bx) {
                    // The last step can reach past the right or bottom edge, and those pixels are
                    // computed but not stored.
                    if (by < height && bx < width) {
                        zs::zoomBuffer[static_cast<size_t>(by) * width + bx] = thresholdValue(v);
                    }
                    // Moves from the pixel's value towards its left neighbour: from 200 to 100
                    // over two columns gives 200, then 150.
                    v = (v - (R - Lv) / (X - Xp)) & 255;
                }
                // One display row further up, both ends of the line shift towards the values above
                // them.
                R = (R - (P - A) / (Y - Yp)) & 255;
                Lv = (Lv - (L - LA) / (Y - Yp)) & 255;
            }
            L = P;
            LA = A;
            Xp = X;
            X += longStepX ? half + odd : half;
            longStepX = !longStepX;
        }
        Yp = Y;
        Y += longStepY ? half + odd : half;
        longStepY = !longStepY;
    }
    pdfreader_message(
        4, "bilinearInterpolate",
        "scaleImage: startX %d startY %d EndX %d EndY %d Width %d Height %d Stride %d "
        "DestW %d DestH %d DestStride %d",
        w.sx, w.sy, w.ex, w.ey, source->width, source->height, source->width, width, height, width);
}

// Gives zoomBuffer exactly width times height bytes, with negative sizes taken as 0. The contents
// are not cleared, so callers fill or overwrite them. A change of size replaces the buffer, and a
// pointer returned earlier must not be used after that.
void FoxitWrapper::checkAndInitZoomData(int width, int height) {
    const size_t size =
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    // Compares just the byte count, so 600 by 800 and 800 by 600 share one buffer.
    if (size == zs::zoomBufferSize && zs::zoomBuffer != nullptr) return;
    zs::releaseZoomBuffer();
    zs::zoomBuffer = new unsigned char[size > 0 ? size : 1];
    zs::zoomBufferSize = size;
}

// Accepts a zoom within 0.1 either way: an image at 2.0 serves a request for 2.05 but not one for
// 2.2. A true result also promises that zoomImage is not null, which the callers rely on.
bool FoxitWrapper::isZoomCacheImageValid(int page, float zoom, bool landscape) {
    return zs::zoomImage != nullptr && zs::zoomImage->pageNumber == page &&
           zs::zoomImage->landscape == landscape &&
           static_cast<double>(zs::zoomImage->zoom) >= static_cast<double>(zoom) - 0.1 &&
           static_cast<double>(zs::zoomImage->zoom) <= static_cast<double>(zoom) + 0.1;
}

void FoxitWrapper::freeZoomCache() {
    zs::freeElement(zs::zoomImage);
    // Cleared so that isZoomCacheImageValid and scaleImage do not read the released element.
    zs::zoomImage = nullptr;
}

// The reply carries the image reference as a plain number, which later calls check against the
// cache. The display size and the finalZoom flag are not part of it.
char* FoxitWrapper::createJSONfromPageImage(PageImage& view) {
    cJSON* reply = cJSON_CreateObject();
    cJSON_AddItemToObject(reply, "centerOffsetx", cJSON_CreateNumber(view.centerOffsetx));
    cJSON_AddItemToObject(reply, "centerOffsety", cJSON_CreateNumber(view.centerOffsety));
    cJSON_AddItemToObject(reply, "fullImageWidth", cJSON_CreateNumber(view.fullImageWidth));
    cJSON_AddItemToObject(reply, "fullImageHeight", cJSON_CreateNumber(view.fullImageHeight));
    cJSON_AddItemToObject(reply, "screenFitScaleFactor",
                          cJSON_CreateNumber(view.screenFitScaleFactor));
    cJSON_AddItemToObject(reply, "nativeImageReference",
                          cJSON_CreateNumber(view.nativeImageReference));
    cJSON_AddItemToObject(reply, "pageOffsetx", cJSON_CreateNumber(view.pageOffsetx));
    cJSON_AddItemToObject(reply, "pageOffsety", cJSON_CreateNumber(view.pageOffsety));
    cJSON_AddItemToObject(reply, "zoomScaleFactor", cJSON_CreateNumber(view.zoomScaleFactor));
    return printAndReturnJSON(reply);
}

// The pixels stay owned by the cached element, so the caller must not free them. The reference is
// checked against the cache before it is read.
unsigned char* FoxitWrapper::getFullImage(double doc, long element) {
    if (!isInCache(zs::referenceOf(doc), element)) {
        pdfreader_message(1, "getFullImage", "Native image reference is not found in cache");
        return nullptr;
    }
    auto* cached = reinterpret_cast<CacheElement*>(element);
    if (cached->buffer == nullptr) {
        pdfreader_message(1, "getFullImage", "Image could not be de-referenced from cache");
    }
    return cached->buffer;
}

// Returns the rows visible at the view's vertical offset, rendering and caching the page first if
// the view's reference is not in the cache. With copy set the result is a malloc block for the
// caller to free; otherwise it points into the cached image and lasts as long as that element.
unsigned char* FoxitWrapper::drawPageToScreen(double doc, PageImage& view, int page, int, int,
                                              bool copy) {
    static const char* const kTag = "drawPageToScreen";
    const long ref = zs::referenceOf(doc);
    if (cachedElement(ref, view.nativeImageReference) == nullptr) {
        const bool rendered = startRenderInternal(doc, page, view.wDisplay, view.hDisplay,
                                                  static_cast<float>(view.zoomScaleFactor), view);
        if (rendered && view.nativeImageReference != 0) {
            addToCache(ref,
                       reinterpret_cast<CacheElement*>(zs::referenceOf(view.nativeImageReference)));
        }
        // An element the cache did not take is gone: the view must not keep naming it.
        if (!rendered || cachedElement(ref, view.nativeImageReference) == nullptr) {
            view.nativeImageReference = 0;
            pdfreader_message(1, kTag,
                              "NativeImageReference could not be retrieved from PageImage while "
                              "adding to cache");
            return nullptr;
        }
    }
    try {
        CacheElement* element = cachedElement(ref, view.nativeImageReference);
        if (element == nullptr) {
            pdfreader_message(1, kTag,
                              "NativeImageReference could not be retrieved from PageImage");
            return nullptr;
        }
        if (element->buffer == nullptr) {
            pdfreader_message(1, kTag, "Image could not be de-referenced from cache");
            return nullptr;
        }
        const Window window = windowOf(element, view.pageOffsety > 0 ? view.pageOffsety : 0,
                                       view.wDisplay, view.hDisplay);
        // An offset past the end of the image gives an empty window, and so null, with or without
        // copy.
        if (!copy || window.pixels == nullptr) return window.pixels;
        // Sized by the rows available, not by the display: with 100 rows left at a width of 600
        // the copy is 60000 bytes, even if the display is 800 high.
        const size_t bytes = static_cast<size_t>(view.wDisplay) * static_cast<size_t>(window.rows);
        auto* out = static_cast<unsigned char*>(std::malloc(bytes));
        // Thrown to reach the handler below, which logs it and returns null.
        if (out == nullptr) throw std::bad_alloc();
        std::memcpy(out, window.pixels, bytes);
        return out;
    } catch (const std::exception& e) {
        pdfreader_message(1, kTag, "drawPageToScreen: %s", e.what());
        return nullptr;
    }
}

unsigned char* FoxitWrapper::drawAndDitherPage(double doc, PageImage& view, int page, int a, int b,
                                               bool dither) {
    try {
        // dither is passed as the copy flag, so dithering alters a private copy and the cached
        // image stays grey. The caller therefore frees the result when dither is set and must not
        // when it is unset.
        unsigned char* pixels = drawPageToScreen(doc, view, page, a, b, dither);
        if (dither && pixels != nullptr) {
            // The copy holds only the rows the page image had below the offset.
            CacheElement* element = cachedElement(zs::referenceOf(doc), view.nativeImageReference);
            const Window window = windowOf(element, view.pageOffsety > 0 ? view.pageOffsety : 0,
                                           view.wDisplay, view.hDisplay);
            ditherRows(pixels, view.wDisplay, window.rows);
        }
        return pixels;
    } catch (const std::exception&) {
        pdfreader_message(1, "drawAndDitherPage", "drawAndDitherPage: ");
        return nullptr;
    }
}

// Delivers the pixels that startRender prepared. A preview is already in zoomBuffer, a zoom of 1
// or less shows the page image itself, and a final zoom comes from the renderer or from zoomImage.
// None of these results is the caller's to free.
unsigned char* FoxitWrapper::drawZoomedPage(double doc, PageImage& view, int page, int a, int b) {
    if (!view.finalZoom) return zs::zoomBuffer;
    const float zoom = static_cast<float>(view.zoomScaleFactor);
    if (!(zoom > 1.0f)) return drawPageToScreen(doc, view, page, a, b, false);
    if (zs::lowMemory) {
        if (theCachedRender == nullptr) return nullptr;
        KeyLoadFit key(view.wDisplay, view.hDisplay, zs::referenceOf(doc), page);
        checkAndInitZoomData(view.wDisplay, view.hDisplay);
        // Cleared to white so that the parts the renderer leaves untouched do not show the
        // previous view.
        std::memset(zs::zoomBuffer, 255, zs::zoomBufferSize);
        theCachedRender->setX11Params(view.wDisplay, view.hDisplay);
        theCachedRender->ZoomPanFrame(key, zoom, zs::zoomBuffer, view.pageOffsetx, view.pageOffsety,
                                      zs::currentContrast, 0, 0, false, false, true, 1.0f);
        return zs::zoomBuffer;
    }
    // Relies on renderZoomedPage having stored this page and zoom; without a match the request
    // fails instead of rendering here.
    if (isZoomCacheImageValid(page, zoom, view.wDisplay > view.hDisplay)) {
        checkAndInitZoomData(view.wDisplay, view.hDisplay);
        extractImageFromBuffer(zs::zoomImage->width, zs::zoomImage->height, zs::zoomImage->buffer,
                               zs::zoomBuffer, view.wDisplay, view.hDisplay, view.pageOffsetx,
                               view.pageOffsety);
        return zs::zoomBuffer;
    }
    pdfreader_message(1, "drawZoomedPage", "Problem finding the zoomed image");
    return nullptr;
}

unsigned char* FoxitWrapper::drawAndDitherZoomedPage(double doc, PageImage& view, int page, int a,
                                                     int b, bool dither) {
    static const char* const kTag = "drawAndDitherZoomedPage";
    try {
        unsigned char* pixels = drawZoomedPage(doc, view, page, a, b);
        if (!dither || pixels == nullptr) return pixels;
        if (pixels == zs::zoomBuffer) {
            // The row count comes from the buffer's real size, which keeps dithering inside it:
            // 480000 bytes at a width of 600 are 800 rows. A width of 0 is caught before the
            // division.
            ditherRows(pixels, view.wDisplay,
                       view.wDisplay > 0 ? static_cast<int>(zs::zoomBufferSize /
                                                            static_cast<size_t>(view.wDisplay))
                                         : 0);
        } else {
            CacheElement* element = cachedElement(zs::referenceOf(doc), view.nativeImageReference);
            const Window window = windowOf(element, view.pageOffsety > 0 ? view.pageOffsety : 0,
                                           view.wDisplay, view.hDisplay);
            ditherRows(pixels, view.wDisplay, window.rows);
        }
        return pixels;
    } catch (const std::bad_alloc& e) {
        // Can come from checkAndInitZoomData, which allocates with new; it must be caught ahead of
        // std::exception, its base class.
        pdfreader_message(
            1, kTag, "Bad allocation error occurred while drawing and dithering zoomedPage: %s",
            e.what());
    } catch (const std::exception& e) {
        pdfreader_message(1, kTag, "Exception occured while drawing and dithering zoomedPage: %s",
                          e.what());
    }
    return nullptr;
}

// Gives the zoom in halves, so 1.5 becomes 3 and 2.5 becomes 5. The added 0.1 keeps a float just
// under a step from being cut down to the one below, while 2.2 gives 4.5 and so 4.
int pdfbridge::quickZoomFactor(float zoom) {
    const int f = static_cast<int>(2.0f * zoom + 0.1f);
    // At least 3, so a zoom of 1 is treated as 1.5; bilinearInterpolate needs this to keep its
    // steps above zero.
    return f > 3 ? f : 3;
}

// Gives up the document's cached images and the zoom image, then switches final zooms in
// startRender and drawZoomedPage to the cached renderer. Previews still go through scaleImage and
// can fill the cache again.
void FoxitWrapper::handleLowMemory(long reference) {
    pdfreader_message(4, "handleLowMemory",
                      "Low memory: Switching to rendering only visible screen area");
    nativeEmptyCache(static_cast<double>(reference));
    freeZoomCache();
    zs::lowMemory = true;
}
