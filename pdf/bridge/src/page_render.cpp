// Page rendering into 8-bit grey images of the content area, the per-document cache of
// rendered page images, white borders of grey images and centring of their content.
#include <cstdlib>
#include <cstring>

#include "bridge_internal.h"

namespace {

const char* const kRenderTag = "renderPageFromLibrary";

void freeEntry(CacheElement* entry) {
    if (entry == nullptr) return;
    std::free(entry->buffer);
    std::free(entry);
}

bool rowIsWhite(const unsigned char* row, int width) {
    for (int x = 0; x < width; ++x) {
        if (row[x] != 255) return false;
    }
    return true;
}

int leadingWhite(const unsigned char* row, int width, int step) {
    int n = 0;
    const unsigned char* at = step > 0 ? row : row + width - 1;
    while (n < width && *at == 255) {
        ++n;
        at += step;
    }
    return n;
}

int sideMargin(const unsigned char* image, int width, int height, int step) {
    if (image == nullptr || width <= 0) return 0;
    int margin = width;
    for (int y = 0; y < height; ++y) {
        const int n = leadingWhite(image + static_cast<size_t>(y) * width, width, step);
        if (n < margin) margin = n;
    }
    return margin;
}

// Draws the page into a white buffer of w x h pixels, the content's corner at the origin.
int drawContent(FOXITDOCUMENT* doc, unsigned char* buffer, int w, int h, float left, float top,
                float width, float height) {
    FPDFEMB_BITMAP bitmap = nullptr;
    int result = FPDFEMB_CreateDIB(w, h, FPDFDIB_8BPP, buffer, w, &bitmap);
    if (result != 0) {
        pdfreader_message(4, kRenderTag, "Create Dib Failed");
        return result;
    }
    FPDFEMB_RECT clip{0, 0, w, h};
    result =
        FPDFEMB_StartRender(bitmap, doc->page.pageHandle, -static_cast<int>(left),
                            -static_cast<int>(top), static_cast<int>(width),
                            static_cast<int>(height), 0, 1, &clip, pdfbridge::pageRenderPause());
    FPDFEMB_DestroyDIB(bitmap);
    return result;
}

}  // namespace

int renderPageFromLibrary(long ref, int page, int displayWidth, int displayHeight, float zoom,
                          bool landscape, PAGE_IMAGE* out) {
    FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(ref);
    if (doc == nullptr || out == nullptr || page < 0 || page >= doc->pageCount) {
        pdfbridge::syslogError("renderPageFromLibrary", "Page number is out of range");
        return -1;
    }
    int result = getCurrentPage(doc, page, false);
    if (result == 0) {
        const PAGE_MARGIN m = computePageMargin(doc, page);
        const float fit = landscape ? getFitRatioLandscape(m, displayWidth, displayHeight, 1.0f)
                                    : getFitRatioPortrait(m, displayWidth, displayHeight, 1.0f);
        const float W = m.width * fit * zoom, H = m.height * fit * zoom;
        const float L = m.left * fit * zoom, R = m.right * fit * zoom;
        const float T = landscape ? 0.0f : m.top * fit * zoom;
        const float B = landscape ? 0.0f : m.bottom * fit * zoom;
        pdfreader_message(4, kRenderTag,
                          "renderPageFromLibrary: pageNumber %d left = %6.2f right = %6.2f top = "
                          "%6.2f bot = %6.2f wFit= %f hFit = %f",
                          page, L, R, T, B, W, H);
        const float cw = W - (L + R);
        const float ch = H - (T + B);
        pdfreader_message(4, kRenderTag, "WContent = %f HContent = %f", cw, ch);
        if (cw > 0 && ch > 0) {
            const int w = static_cast<int>(static_cast<double>(cw) + 0.5);
            const int h = static_cast<int>(static_cast<double>(ch) + 0.5);
            const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
            auto* buffer = static_cast<unsigned char*>(size > 0 ? std::malloc(size) : nullptr);
            if (buffer == nullptr) {
                pdfreader_message(4, kRenderTag, "Render Page allocation error %dx%d bytes", w, h);
                return -1;
            }
            std::memset(buffer, 255, size);
            result = drawContent(doc, buffer, w, h, L, T, W, H);
            *out = PAGE_IMAGE{fit, w, h, static_cast<int32_t>(size), buffer};
        } else {
            pdfreader_message(4, kRenderTag, "RenderPage size error %4.1f,%4.1f fit %4.1f", cw, ch,
                              fit);
            pdfreader_message(4, kRenderTag, "H info %4.1f,%4.1f,%4.1f", H, T, B);
            pdfreader_message(4, kRenderTag, "W info %4.1f,%4.1f,%4.1f", W, R, L);
            out->width = out->height = 0;
            out->buffer = nullptr;
        }
    }
    if (result != 0 && out->buffer != nullptr) {
        std::free(out->buffer);
        out->buffer = nullptr;
    }
    return result;
}

void disposeImageFromLibrary(PAGE_IMAGE* image) {
    if (image == nullptr || image->buffer == nullptr) return;
    std::free(image->buffer);
    image->buffer = nullptr;
}

int renderPage(long ref, int page, int displayWidth, int displayHeight, float zoom, bool landscape,
               PAGE_IMAGE* out) {
    return renderPageFromLibrary(ref, page, displayWidth, displayHeight, zoom, landscape, out);
}

void disposeImage(long, PAGE_IMAGE* image) {
    disposeImageFromLibrary(image);
}

void addToCache(long ref, CacheElement* entry) {
    FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(ref);
    if (doc == nullptr || entry == nullptr || entry->buffer == nullptr) {
        freeEntry(entry);
        return;
    }
    entry->next = doc->cacheHead;
    doc->cacheHead = entry;
    ++doc->cacheCount;
}

unsigned char* getFromCache(long ref, unsigned char* buffer) {
    FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(ref);
    for (CacheElement* e = doc != nullptr ? doc->cacheHead : nullptr; e != nullptr; e = e->next) {
        if (e->buffer == buffer) return buffer;
    }
    return nullptr;
}

int isInCache(long ref, long entry) {
    FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(ref);
    if (doc == nullptr || entry == 0) return 0;
    for (CacheElement* e = doc->cacheHead; e != nullptr; e = e->next) {
        if (reinterpret_cast<long>(e) == entry) return 1;
    }
    return 0;
}

int removeFromCache(long ref, unsigned char* buffer) {
    FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(ref);
    if (doc == nullptr) return 0;
    for (CacheElement** at = &doc->cacheHead; *at != nullptr; at = &(*at)->next) {
        if ((*at)->buffer != buffer) continue;
        CacheElement* found = *at;
        *at = found->next;
        freeEntry(found);
        --doc->cacheCount;
        return 1;
    }
    return 0;
}

int removeImageFromCache(long ref, long entry) {
    // The entry is looked up among the cached ones before anything of it is read.
    if (!isInCache(ref, entry)) return 0;
    return removeFromCache(ref, reinterpret_cast<CacheElement*>(entry)->buffer);
}

void emptyCache(long ref) {
    FOXITDOCUMENT* doc = pdfbridge::openRecordQuiet(ref);
    if (doc == nullptr) return;
    while (doc->cacheHead != nullptr) {
        CacheElement* next = doc->cacheHead->next;
        freeEntry(doc->cacheHead);
        doc->cacheHead = next;
    }
    doc->cacheCount = 0;
}

void addToCacheFromLibrary(long ref, CacheElement* entry) {
    addToCache(ref, entry);
}
int isInCacheFromLibrary(long ref, long entry) {
    return isInCache(ref, entry);
}
void emptyCacheFromLibrary(long ref) {
    emptyCache(ref);
}

void removeFromCacheFromLibrary(long ref, CacheElement* entry) {
    if (entry != nullptr) removeImageFromCache(ref, reinterpret_cast<long>(entry));
}

int get_image_top_margin(unsigned char* image, int width, int height) {
    int rows = 0;
    while (image != nullptr && rows < height &&
           rowIsWhite(image + static_cast<size_t>(rows) * width, width)) {
        ++rows;
    }
    return rows;
}

int get_image_bottom_margin(unsigned char* image, int width, int height) {
    int rows = 0;
    while (image != nullptr && rows < height &&
           rowIsWhite(image + static_cast<size_t>(height - 1 - rows) * width, width)) {
        ++rows;
    }
    return rows;
}

int get_image_left_margin(unsigned char* image, int width, int height) {
    return sideMargin(image, width, height, 1);
}

int get_image_right_margin(unsigned char* image, int width, int height) {
    return sideMargin(image, width, height, -1);
}

unsigned char* centerImage(int width, int height, unsigned char* image, bool centerVertically,
                           bool centerHorizontally) {
    if (width <= 0 || height <= 0) return nullptr;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* centred = new unsigned char[size];
    std::memset(centred, 255, size);
    if (image == nullptr) return centred;
    const int top = get_image_top_margin(image, width, height);
    const int bottom = get_image_bottom_margin(image, width, height);
    const int left = get_image_left_margin(image, width, height);
    const int right = get_image_right_margin(image, width, height);
    const int cw = width - (left + right);
    const int ch = height - (top + bottom);
    if (cw <= 0 || ch <= 0) return centred;
    const int x = centerHorizontally ? (width - cw) / 2 : 0;
    const int y = centerVertically ? (height - ch) / 2 : 0;
    for (int row = 0; row < ch; ++row) {
        std::memcpy(centred + static_cast<size_t>(y + row) * width + x,
                    image + static_cast<size_t>(top + row) * width + left, cw);
    }
    return centred;
}
