// The native document interface: open and close, counts, page information, elements, links,
// outline, page names and search as JSON text, the page-image cache and the bridge's settings.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "bridge_internal.h"
#include "drawing_state.h"

// Null until a book is opened and again after nativeCloseBook, which is why the methods below test
// it before use. initedCachedRender is set to 1 and 0 along with it.
FoxitCachedRender* theCachedRender = nullptr;
uint8_t initedCachedRender = 0;

namespace pdfbridge::drawing {

int currentContrast = 0;
int panAndZoomEnabled = 0;
// Must come from new[], since releaseZoomBuffer frees it with delete[]; CacheElement buffers are
// freed with std::free instead, so the two kinds can't be swapped.
unsigned char* zoomBuffer = nullptr;
size_t zoomBufferSize = 0;
CacheElement* zoomImage = nullptr;
bool lowMemory = false;
uint8_t greyToggle = 0;

// Turns the host's double back into a reference, dropping any fraction: 4096.0 gives 4096, while
// -1 and 1.0e16 give 0.
long referenceOf(double doc) {
    // NaN compares false with everything, so it would slip past both range tests; isfinite stops
    // it before the cast, which is undefined for values a long can't hold.
    if (!std::isfinite(doc) || doc < 0 || doc > 9.0e15) return 0;
    return static_cast<long>(doc);
}

// Size and pointer are reset together, so a second call finds null and does nothing harmful.
void releaseZoomBuffer() {
    zoomBufferSize = 0;
    delete[] zoomBuffer;
    zoomBuffer = nullptr;
}

// Frees the pixels as well as the element, so both must come from the malloc family, as the
// element made in nativeAddToCacheNew does.
void freeElement(CacheElement* element) {
    if (element == nullptr) return;
    std::free(element->buffer);
    std::free(element);
}

}  // namespace pdfbridge::drawing

namespace pdfbridge {

// The pointer is borrowed: it dangles once releaseZoomBuffer runs, for instance when a book is
// closed.
unsigned char* zoomBuffer() {
    return drawing::zoomBuffer;
}
size_t zoomBufferSize() {
    return drawing::zoomBufferSize;
}
CacheElement* zoomImage() {
    return drawing::zoomImage;
}
bool lowMemoryMode() {
    return drawing::lowMemory;
}
int currentContrastLevel() {
    return drawing::currentContrast;
}
int panAndZoom() {
    return drawing::panAndZoomEnabled;
}

}  // namespace pdfbridge

namespace {

using pdfbridge::drawing::referenceOf;

// Runs body; an allocation failure (and, given otherFormat, any other standard exception) is
// logged at error level with the operation's tag and the answer becomes fallback.
template <typename T, typename Body>
T guarded(const char* tag, const char* allocFormat, const char* otherFormat, T fallback,
          Body body) {
    try {
        return body();
    } catch (const std::bad_alloc& e) {
        pdfreader_message(1, tag, allocFormat, e.what());
    } catch (const std::exception& e) {
        // Rethrows the same exception, so operations that pass no otherFormat let everything but
        // allocation failures reach their caller.
        if (otherFormat == nullptr) throw;
        pdfreader_message(1, tag, otherFormat, e.what());
    }
    return fallback;
}

}  // namespace

char* FoxitWrapper::nativeOpenBook(const char* path, const char* password, long& reference) {
    cJSON* reply = cJSON_CreateObject();
    if (path == nullptr) {
        // A null path answers with errorCode 1 and returns early, leaving reference, the
        // pan-and-zoom flag and the current renderer as they were.
        addDataToJSONObject(reply, 0, 1, 0, 0);
        return printAndReturnJSON(reply);
    }
    long ref = 0;
    const int error = openPDFFile(path, password != nullptr ? password : "", &ref);
    const int pages = getNumberOfPages(ref);
    const int toc = hasTOC(ref);
    // Each open that gets this far turns pan and zoom off, so a host that wants it has to call
    // nativeSetPanAndZoom afterwards.
    pdfbridge::drawing::panAndZoomEnabled = 0;
    reference = ref;
    addDataToJSONObject(reply, ref, error, pages, toc);
    // One renderer at a time: the one an earlier open left goes.
    delete theCachedRender;
    theCachedRender = new FoxitCachedRender();
    initedCachedRender = 1;
    pdfreader_message(4, "nativeOpenBook", "Using pan delay: %d", 0);
    return printAndReturnJSON(reply);
}

void FoxitWrapper::nativeCloseBook(double doc) {
    if (pdfbridge::drawing::zoomBuffer != nullptr) pdfbridge::drawing::releaseZoomBuffer();
    // The zoom image belongs to the document: the next one must not show its page.
    freeZoomCache();
    guarded<int>("nativeCloseBook", "Bad allocation error occurred while closing book : %s",
                 "Exception occurred while closing book: %s", 0, [&] {
                     // The renderer goes while the document is still open, and its pointer is
                     // nulled so that later calls skip it and a repeated close deletes nothing
                     // twice.
                     delete theCachedRender;
                     theCachedRender = nullptr;
                     initedCachedRender = 0;
                     closePDFFile(referenceOf(doc));
                     return 0;
                 });
}

int FoxitWrapper::nativeGetPageCount(double doc) {
    return guarded<int>("nativeGetPageCount",
                        "Bad allocation error occurred while getting native page count: %s",
                        nullptr, 0, [&] { return getNumberOfPages(referenceOf(doc)); });
}

// A nonzero kind asks for the page's links, the same flag nativeGetLinkElements passes to size its
// block.
int FoxitWrapper::nativeGetElementCount(double doc, int page, int kind) {
    return guarded<int>("nativeGetElementCount",
                        "Bad allocation error occurred while getting element count: %s", nullptr, 0,
                        [&] { return getPageElementCount(referenceOf(doc), page, kind != 0); });
}

// The reply always lists count entries, unless the allocation fails, and filled says how many were
// really fetched. With 5 links found and count 3, room is 5, filled is 3 and entries 3 and 4 are
// freed here. With 2 found and count 4, filled is 2 and the last two objects come from zeroed
// entries, with "dummy" as their URL.
char* FoxitWrapper::nativeGetLinkElements(double doc, int page, int count, int& filled) {
    const long ref = referenceOf(doc);
    if (count < 0) count = 0;
    // The page's links are fetched into room for all of them; the reply holds the caller's count.
    const int found = getPageElementCount(ref, page, true);
    const int room = found > count ? found : count;
    // At least one entry is requested because calloc may return null for zero, which would look
    // like a failure. The zeroing also leaves unfilled entries with null pointers that can be
    // freed.
    auto* links = static_cast<PAGE_LINK*>(
        std::calloc(static_cast<size_t>(room > 0 ? room : 1), sizeof(PAGE_LINK)));
    if (links == nullptr) {
        pdfreader_message(1, "nativeGetLinkElements",
                          "Bad allocation error occurred while allocating elements");
        filled = 0;
        return printAndReturnJSON(cJSON_CreateArray());
    }
    const int got = getLinkElements(ref, page, links);
    filled = got < count ? got : count;
    // The serializer frees only the first count entries' contents, so the tail has to be freed
    // before links is handed over and released.
    for (int i = count; i < room; ++i) {
        std::free(links[i].urlString);
        std::free(links[i].boundsObject);
    }
    return serializePageLinkStructToJSON(links, count);
}

// If the allocation fails inside, out keeps what the caller put there; a page without a name gets
// null and size 0.
void FoxitWrapper::nativeGetPageName(double doc, int page, PageNameStruct& out) {
    guarded<int>("nativeGetPageName", "Bad allocation error occurred while getting page name: %s",
                 nullptr, 0, [&] {
                     int length = 0;
                     unsigned char* name = getPageName(referenceOf(doc), page, &length);
                     out.name = name;
                     out.titleSize = name != nullptr ? length : 0;
                     return 0;
                 });
}

char* FoxitWrapper::nativeGetAllPageNames(double doc, int count,
                                          std::vector<PageNameStruct>& names) {
    for (int page = 0; page < count; ++page) {
        // Starting from null and 0 means a failed lookup still adds an entry, so the list keeps
        // one per page. The reply carries sizes only; the name bytes stay reachable through names.
        PageNameStruct name{nullptr, 0};
        nativeGetPageName(doc, page, name);
        names.push_back(name);
    }
    return serializePageNameStructToJSON(names);
}

void FoxitWrapper::nativeInitCache(int width, int height) {
    guarded<int>("nativeInitCache", "Bad allocation error occurred while initializing cache: %s",
                 nullptr, 0, [&] {
                     if (theCachedRender != nullptr) theCachedRender->initCache(width, height);
                     return 0;
                 });
}

// True also covers an element that is already held, or is the zoom image, and so isn't added
// again. False comes back only after an allocation failure.
bool FoxitWrapper::nativeAddToCache(double doc, long element) {
    return guarded<bool>("nativeAddToCache",
                         "Bad allocation error occurred while adding to cache: %s", nullptr, false,
                         [&] {
                             const long ref = referenceOf(doc);
                             if (isInCache(ref, element)) return true;
                             // The zoom image stays the drawing state's own: one owner only.
                             if (element == reinterpret_cast<long>(pdfbridge::drawing::zoomImage)) {
                                 return true;
                             }
                             addToCache(ref, reinterpret_cast<CacheElement*>(element));
                             return true;
                         });
}

// False means the element wasn't in the document's cache. An allocation failure is logged but
// still answers true.
bool FoxitWrapper::nativeRemoveFromCache(double doc, long element) {
    return guarded<bool>("nativeRemoveFromCache",
                         "Bad allocation error occurred while removing from cache %s", nullptr,
                         true, [&] {
                             const long ref = referenceOf(doc);
                             if (!isInCache(ref, element)) return false;
                             removeImageFromCache(ref, element);
                             return true;
                         });
}

void FoxitWrapper::nativeEmptyCache(double doc) {
    guarded<int>("nativeEmptyCache", "Bad allocation error occurred while emptying to cache: %s",
                 nullptr, 0, [&] {
                     // Two separate caches are emptied: the page images kept for this document and
                     // the ones held by the renderer.
                     emptyCache(referenceOf(doc));
                     if (theCachedRender != nullptr) theCachedRender->emptyCache();
                     return 0;
                 });
}

void FoxitWrapper::nativeSetContrast(int level) {
    guarded<int>("nativeSetContrast", "Bad allocation error occurred while setting contrast: %s",
                 nullptr, 0, [&] {
                     // Setting the current level again keeps the renderer's cached chunks; only a
                     // real change empties them.
                     if (level == pdfbridge::drawing::currentContrast) return 0;
                     pdfbridge::drawing::currentContrast = level;
                     if (theCachedRender != nullptr) theCachedRender->emptyCacheChunk();
                     return 0;
                 });
}

void FoxitWrapper::nativeSetMemoryLimit(int limitBytes, int halftoneLimit) {
    guarded<int>("nativeSetMemoryLimit",
                 "Bad allocation error occurred while setting memory limit: %s", nullptr, 0, [&] {
                     setMemoryLimits(limitBytes, halftoneLimit);
                     return 0;
                 });
}

void FoxitWrapper::nativeStopPDF(bool stop) {
    guarded<int>("nativeStopPDF", "Bad allocation error occurred while stopping pdf: %s", nullptr,
                 0, [&] {
                     // The stop request goes to the renderer only when pan and zoom is on and a
                     // renderer exists; otherwise it goes to the general stopPDF.
                     if (pdfbridge::drawing::panAndZoomEnabled != 0 && theCachedRender != nullptr) {
                         theCachedRender->stopPDFZoomDueToLowMemory(stop);
                     } else {
                         stopPDF(stop);
                     }
                     return 0;
                 });
}

char* FoxitWrapper::nativeGetPageInfo(double doc, int page) {
    // Zeroed first, so fields that the lookup doesn't write are printed as 0.
    SCALED_PAGE_INFO info{};
    getOriginalPageInfo(referenceOf(doc), page, &info);
    return serializeStructToJSON(info);
}

char* FoxitWrapper::nativeGetTextElements(double doc, int page, int count) {
    if (count < 0) count = 0;
    auto* elements = static_cast<PAGE_ELEMENT*>(
        std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(PAGE_ELEMENT)));
    if (elements == nullptr) return printAndReturnJSON(cJSON_CreateArray());
    // The range is inclusive, so a count of 10 asks for elements 0 to 9. A short result is only
    // logged: the reply still has count objects, with zeros wherever calloc's contents were left
    // alone.
    if (count > 0 && getTextElements(referenceOf(doc), page, 0, count - 1, elements) < count) {
        pdfreader_message(1, "nativeGetTextElements",
                          "Number of text elements retrieved is lesser than count");
    }
    char* text = serializePageElementToJSON(elements, count);
    std::free(elements);
    return text;
}

bool FoxitWrapper::nativeHasTOC(double doc) {
    return guarded<bool>("nativeHasTOC", "Error occurred while checking if TOC is present: %s",
                         "Error occurred while checking if TOC is present: %s", false,
                         [&] { return hasTOC(referenceOf(doc)) != 0; });
}

// A null outline prints as an empty array. The titles must be collected before toc is freed,
// because their pointers are read out of its entries.
char* FoxitWrapper::nativeGetTOC(double doc, std::vector<char*>& titles) {
    TOC_PDF* toc = getTableOfContents(referenceOf(doc));
    char* text = serializeTOCStructToJSON(toc, titles);
    std::free(toc);  // the titles now belong to the caller's list
    return text;
}

char* FoxitWrapper::nativeGetScaledPageInfo(double doc, int page, int displayHeight,
                                            int displayWidth, double zoom) {
    SCALED_PAGE_INFO info{};
    // The order changes here: this method takes height before width, while getScaledPageInfo takes
    // width first.
    getScaledPageInfo(referenceOf(doc), page, displayWidth, displayHeight, static_cast<float>(zoom),
                      &info);
    return serializeStructToJSON(info);
}

char* FoxitWrapper::nativeSearchString(double doc, int page, const unsigned short* text, int start,
                                       int length, int direction) {
    const long ref = referenceOf(doc);
    int index = -1;
    int foundPage = 0;
    stopSearch(ref, false);
    if (length < 0 || text == nullptr) length = 0;
    // Two extra zeroed units end the pattern, because the caller's text comes with a length and
    // needs no terminator: a length of 3 allocates 5 units, copies 3 and leaves 2 zeros.
    auto* pattern = static_cast<unsigned short*>(
        std::calloc(static_cast<size_t>(length) + 2, sizeof(unsigned short)));
    bool found = false;
    if (pattern != nullptr) {
        if (length > 0) std::memcpy(pattern, text, static_cast<size_t>(length) * sizeof *pattern);
        found = searchString(ref, page, pattern, start, direction != 0, &foundPage, &index);
    }
    // The reply is built even if the pattern couldn't be allocated; it then reports 0 for found,
    // -1 for the search index and 0 for the page.
    cJSON* reply = cJSON_CreateObject();
    cJSON_AddItemToObject(reply, "stringFoundBool", cJSON_CreateNumber(found ? 1 : 0));
    cJSON_AddItemToObject(reply, "newSearchIndex", cJSON_CreateNumber(index));
    cJSON_AddItemToObject(reply, "newPageIndex", cJSON_CreateNumber(foundPage));
    char* json = printAndReturnJSON(reply);
    std::free(pattern);
    stopSearch(ref, false);
    return json;
}

// Besides being reported by panAndZoom, the value decides which stop call nativeStopPDF makes.
void FoxitWrapper::nativeSetPanAndZoom(int value) {
    pdfbridge::drawing::panAndZoomEnabled = value;
}

// Only wraps the pixels; nothing enters a cache until the returned number is passed to
// nativeAddToCache as its element. The document argument is ignored, and 0 means the element
// couldn't be allocated.
long FoxitWrapper::nativeAddToCacheNew(double, int width, int height, unsigned char* pixels) {
    auto* element = static_cast<CacheElement*>(std::calloc(1, sizeof(CacheElement)));
    if (element == nullptr) return 0;
    // One buffer unit per pixel: 100 by 50 gives a size of 5000.
    element->size = width * height;
    element->width = width;
    element->height = height;
    // The pointer is kept, not copied, so the caller must leave the pixels alive for as long as
    // the element uses them.
    element->buffer = pixels;
    return reinterpret_cast<long>(element);
}
