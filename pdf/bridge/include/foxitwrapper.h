// The bridge's object interface for the reading application's native layer: documents, counts,
// page information, elements, links, outline, page names and search answered as JSON text, and
// the page views (fitted, zoomed, previews and thumbnails) with contrast and dithering.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <vector>

#include "pdfbridge.h"
#include "pdfbridge_zoom.h"

// The host's record of one page view.
struct PageImage {
    // A double holds whole numbers exactly up to 2^53, so an address stored here survives only
    // while it stays below that.
    double nativeImageReference;  // the CacheElement holding the rendered page, 0 when none
    int32_t wDisplay;
    int32_t hDisplay;
    double zoomScaleFactor;
    int32_t pageOffsetx;
    int32_t pageOffsety;
    int32_t fullImageWidth;
    int32_t fullImageHeight;
    int32_t centerOffsetx;
    int32_t centerOffsety;
    double screenFitScaleFactor;
    bool finalZoom;
};

struct PageNameStruct {
    unsigned char* name;  // the label's bytes (released with free), null when none
    int32_t titleSize;
};

extern "C" {
// C linkage leaves the names of these two globals unmangled, and they are shared by the whole
// process, not owned by a FoxitWrapper.
extern FoxitCachedRender* theCachedRender;
extern uint8_t initedCachedRender;
}

char* printAndReturnJSON(cJSON* value);
void addDataToJSONObject(cJSON* object, long docReference, int errorCode, int pageCount,
                         int hasTOC);
// The pointer carries no length, so n must not exceed the number of items behind it.
cJSON* Create_array_of_anything(cJSON** items, int n);
// The record is passed by value and holds plain numbers, so the caller's copy cannot be changed.
char* serializeStructToJSON(SCALED_PAGE_INFO info);
char* serializeBoundsObjectToJSON(Rectangle* rects, int n);
char* serializePageLinkStructToJSON(PAGE_LINK* links, int n);
char* serializePageElementToJSON(PAGE_ELEMENT* elements, int n);
// titles is the caller's vector, taken by reference. Destroying a vector of char* does not release
// the strings it points to.
char* serializeTOCStructToJSON(TOC_PDF* toc, std::vector<char*>& titles);
// As with titles, dropping the vector leaves the name bytes allocated; they need a free of their
// own.
char* serializePageNameStructToJSON(std::vector<PageNameStruct>& names);
char* serializeBufferedChunksToJSON(std::vector<char*>& chunks);

// The class has no data members, so an object keeps nothing between calls and two objects are
// interchangeable. Whatever lasts, such as theCachedRender or the drawing state exposed below,
// lives outside it.
class FoxitWrapper {
  public:
    // ---- documents and their questions ----
    char* nativeOpenBook(const char* path, const char* password, long& reference);
    // Opening yields the reference as a long, while this and the other document calls take a
    // double, so the value must convert both ways without loss.
    void nativeCloseBook(double doc);
    // Does nothing, so it is no substitute for closing open documents.
    void nativeUnloadLibrary() {}
    int nativeGetPageCount(double doc);
    int nativeGetElementCount(double doc, int page, int kind);
    char* nativeGetLinkElements(double doc, int page, int count, int& filled);
    void nativeGetPageName(double doc, int page, PageNameStruct& out);
    char* nativeGetAllPageNames(double doc, int count, std::vector<PageNameStruct>& names);
    void nativeInitCache(int width, int height);
    bool nativeAddToCache(double doc, long element);
    bool nativeRemoveFromCache(double doc, long element);
    void nativeEmptyCache(double doc);
    void nativeSetContrast(int level);
    // No document is passed, so the limits are not tied to one book; the same goes for
    // nativeSetContrast and nativeStopPDF.
    void nativeSetMemoryLimit(int limitBytes, int halftoneLimit);
    void nativeStopPDF(bool stop);
    char* nativeGetPageInfo(double doc, int page);
    char* nativeGetTextElements(double doc, int page, int count);
    bool nativeHasTOC(double doc);
    char* nativeGetTOC(double doc, std::vector<char*>& titles);
    // Height comes before width here, while getScaledPageInfo takes width first. Both are int, so
    // a swap compiles without complaint.
    char* nativeGetScaledPageInfo(double doc, int page, int displayHeight, int displayWidth,
                                  double zoom);
    // The text comes with a start and a length, whereas searchString takes a pattern with no
    // length beside it.
    char* nativeSearchString(double doc, int page, const unsigned short* text, int start,
                             int length, int direction);
    void nativeSetPanAndZoom(int value);
    long nativeAddToCacheNew(double doc, int width, int height, unsigned char* pixels);

    // ---- page drawing, zoom and dithering ----
    char* startRender(double doc, PageImage& view, int page);
    bool startRenderInternal(double doc, int page, int width, int height, float scale,
                             PageImage& view);
    // This overload adds contrast, landscape and frame after view. Neither form has default
    // arguments, so the number of arguments picks the one called.
    bool startRenderInternal(double doc, int page, int width, int height, float scale,
                             PageImage& view, int contrast, bool landscape, bool frame);
    unsigned char* createThumbnail(double doc, PageImage& orientation, int page, int width,
                                   int height);
    bool renderVisiblePage(double doc, int page, PageImage& view);
    bool renderZoomedPage(double doc, int page, PageImage& view);
    bool scaleImage(int page, double doc, PageImage& view, bool landscape);
    void doRescale(float zoom, int x, int y, int width, int height, CacheElement* source);
    void bilinearInterpolate(float zoom, int x, int y, int width, int height, CacheElement* source);
    void checkAndInitZoomData(int width, int height);
    bool isZoomCacheImageValid(int page, float zoom, bool landscape);
    void freeZoomCache();
    char* createJSONfromPageImage(PageImage& view);
    unsigned char* getFullImage(double doc, long element);
    // The unnamed integers must still be passed; drawAndDitherPage has a and b in the same places.
    unsigned char* drawPageToScreen(double doc, PageImage& view, int page, int, int, bool copy);
    unsigned char* drawAndDitherPage(double doc, PageImage& view, int page, int a, int b,
                                     bool dither);
    unsigned char* drawZoomedPage(double doc, PageImage& view, int page, int, int);
    unsigned char* drawAndDitherZoomedPage(double doc, PageImage& view, int page, int a, int b,
                                           bool dither);
    void ditherPage(PageImage& view, unsigned char* pixels);
    void handleLowMemory(long reference);
};

namespace pdfbridge {

// The drawing state that tests look at.
unsigned char* zoomBuffer();
// Goes with zoomBuffer, whose bare pointer says nothing of its length.
size_t zoomBufferSize();
CacheElement* zoomImage();
bool lowMemoryMode();
int currentContrastLevel();
int panAndZoom();

}  // namespace pdfbridge
