// Documents of the bridge: the ring of sixteen document records, open and close over the
// engine, the one loaded page per document, page labels, sizes, content margins, fit ratios
// and the page geometry scaled for a display.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge_internal.h"

namespace {

const char* const kOpenSignature =
    "int openPDFDocumentFromLibrary(const char*, const char*, long int*)";

// References handed to callers are the addresses of these records, so the array must not move or
// be reallocated while references are in use.
FOXITDOCUMENT g_ring[pdfbridge::kDocumentRing];
int g_ringCounter = 0;
volatile uint8_t g_stopRender = 0;

int pauseNow(FPDFEMB_PAUSE_HANDLER*) {
    // The request is cleared as it is reported, so it ends one render and does not block the next.
    return pdfbridge::takeStopRequest(g_stopRender);
}

FPDFEMB_PAUSE_HANDLER g_renderPause = {pauseNow, nullptr};

// An empty file and a failed seek both report 0. The file position is left at the end, which does
// no harm because readBlock seeks before it reads.
unsigned int fileSize(FPDFEMB_FILE_ACCESS* access) {
    auto* file = static_cast<FILE*>(access->user);
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long position = std::ftell(file);
    return position < 1 ? 0 : static_cast<unsigned int>(position);
}

FS_RESULT readBlock(FPDFEMB_FILE_ACCESS* access, void* buffer, unsigned int offset,
                    unsigned int size) {
    auto* file = static_cast<FILE*>(access->user);
    if (file == nullptr || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 5;
    // A short read counts as failure, so the caller does not take a partly filled buffer for a
    // full one.
    return std::fread(buffer, 1, size, file) == size ? 0 : 5;
}

// The engine runs while any document is open and stops with the last one.
void shutDownWhenIdle() {
    // A record counts until its isOpen is cleared, so closing code has to clear the flag before it
    // calls this.
    for (const FOXITDOCUMENT& doc : g_ring) {
        if (doc.isOpen == 1) return;
    }
    FPDFEMB_Exit();
}

// The next record that holds no open document, from the ring counter on.
FOXITDOCUMENT* takeRecord() {
    // Searching on from the counter leaves a just closed record unused for as long as possible.
    // With the counter at 3 and record 3 open, record 4 is taken and the counter becomes 5.
    for (int i = 0; i < pdfbridge::kDocumentRing; ++i) {
        const int at = (g_ringCounter + i) % pdfbridge::kDocumentRing;
        if (g_ring[at].isOpen != 1) {
            g_ringCounter = (at + 1) % pdfbridge::kDocumentRing;
            // The record is not marked as open here; the open call does that at its end, so a
            // failed open leaves it free.
            return &g_ring[at];
        }
    }
    return nullptr;
}

void resetPage(FOXITDOCUMENT* doc, int page) {
    doc->page.loaded = 0;
    doc->page.parsed = 0;
    doc->page.pageNumber = page;
    // -1 stands for not counted yet, as distinct from a page with 0 links or characters.
    doc->page.textCount = doc->page.linkCount = doc->page.webLinkCount = -1;
    // Handles are dropped here without being closed, so a loaded page must go through
    // releaseCurrentPage first.
    doc->page.pageHandle = nullptr;
    doc->page.webLinks = nullptr;
    doc->page.textPage = nullptr;
    doc->currentPage = page;
}

void releaseCurrentPage(FOXITDOCUMENT* doc) {
    if (doc->currentPage != -1 && doc->page.pageHandle != nullptr) {
        // Web links and the text page are derived from the page, so they are given back before it
        // is closed.
        if (doc->page.webLinks != nullptr) FPDFEMB_PageLink_DiscardWebLinks(doc->page.webLinks);
        if (doc->page.textPage != nullptr) FPDFEMB_Text_CloseTextPage(doc->page.textPage);
        FPDFEMB_ClosePage(doc->page.pageHandle);
        FPDFEMB_FreeCaches();
    }
    resetPage(doc, -1);
}

void closeFile(FOXITDOCUMENT* doc) {
    if (doc->fileAccess.user != nullptr) std::fclose(static_cast<FILE*>(doc->fileAccess.user));
    doc->fileAccess.user = nullptr;
}

int loadDocument(FOXITDOCUMENT* doc, const char* path, const char* password) {
    static const char* const kTag = "openPDFDocumentFromLibrary";
    doc->isOpen = 0;
    doc->docHandle = nullptr;
    doc->cacheCount = 0;
    doc->cacheHead = nullptr;
    // Kept in the record rather than on the stack, because the engine goes on reading through it
    // while the document is open.
    doc->fileAccess = FPDFEMB_FILE_ACCESS{fileSize, readBlock, nullptr};
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        pdfreader_message(4, kTag, "unable to open %s Error: %d", path, errno);
        return 5;
    }
    doc->fileAccess.user = file;
    pdfreader_message(4, kTag, "Opening file complete");
    // A trial seek: both file callbacks depend on seeking, so a stream that cannot do it is
    // refused before the engine sees it.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        closeFile(doc);
        pdfreader_message(4, kTag, "unable to seek %s", path);
        return 5;
    }
    pdfreader_message(4, kTag, "Seek file completed");
    FPDFEMB_SetFileBufferSize(4096);
    const int result =
        FPDFEMB_StartLoadDocument(&doc->fileAccess, password, &doc->docHandle, nullptr);
    if (result != 0) {
        pdfreader_message(4, kTag, "Problem loading the file from Foxit");
        // The engine may have set the handle before it failed. It is closed before the file, and
        // afterwards the record holds neither.
        if (doc->docHandle != nullptr) FPDFEMB_CloseDocument(doc->docHandle);
        doc->docHandle = nullptr;
        closeFile(doc);
    }
    return result;
}

int roundHalfAway(int64_t difference) {
    // Halves go away from zero on both sides: 36 gives 1 and -36 gives -1.
    return static_cast<int>(std::round(static_cast<double>(difference) / 72.0));
}

float fitAxis(int display, int content) {
    // Content without a positive size has no ratio; 1 keeps the scale neutral.
    return content > 0 ? static_cast<float>(display) / static_cast<float>(content) : 1.0f;
}

}  // namespace

namespace pdfbridge {

FOXITDOCUMENT* recordOf(long ref) {
    for (FOXITDOCUMENT& doc : g_ring) {
        // The reference is compared and not followed, so a number that is no record's address
        // gives null without being read as memory.
        if (reinterpret_cast<long>(&doc) == ref) return &doc;
    }
    return nullptr;
}

FOXITDOCUMENT* openRecordQuiet(long ref) {
    FOXITDOCUMENT* doc = recordOf(ref);
    // Checks the flag as well as the address, because a closed document's record stays at its
    // place in the ring.
    return doc != nullptr && doc->isOpen == 1 ? doc : nullptr;
}

FOXITDOCUMENT* openRecord(long ref) {
    FOXITDOCUMENT* doc = openRecordQuiet(ref);
    if (doc == nullptr) pdfreader_message(4, "isDocOpen", "Attempt to open a closed file");
    return doc;
}

FPDFEMB_PAUSE_HANDLER* pageRenderPause() {
    return &g_renderPause;
}

}  // namespace pdfbridge

using pdfbridge::openRecord;

int openPDFDocumentFromLibrary(const char* path, const char* password, long* ref) {
    static const char* const kTag = "openPDFDocumentFromLibrary";
    pdfreader_message(4, kTag, "Opening file: %s", path != nullptr ? path : "(null)");
    if (path == nullptr || ref == nullptr) {
        pdfreader_message(4, kTag, "%s lacking the right parameters %p %p", kOpenSignature,
                          static_cast<const void*>(path), static_cast<void*>(ref));
        return 6;
    }
    // Comes before the first engine call in this function. From here on a failed load has to let
    // shutDownWhenIdle stop an engine that no document needs.
    if (initializeMemoryHandler() != 0) return 6;
    FPDFEMB_LoadJbig2Decoder();
    FPDFEMB_LoadJpeg2000Decoder();
    *ref = 0;
    FOXITDOCUMENT* doc = takeRecord();
    if (doc == nullptr) {
        pdfreader_message(4, kTag, "All %d document records are open", pdfbridge::kDocumentRing);
        return 6;
    }
    const int result = loadDocument(doc, path, password);
    if (result != 0) {
        shutDownWhenIdle();
        return result;
    }
    doc->pageCount = FPDFEMB_GetPageCount(doc->docHandle);
    FPDFEMB_BOOKMARK first = nullptr;
    // The table of contents is judged by whether a first top-level bookmark exists.
    doc->hasTOC =
        FPDFEMB_Bookmark_GetFirstChild(doc->docHandle, nullptr, &first) == 0 && first != nullptr;
    doc->searchStop = 0;
    resetPage(doc, -1);
    *ref = reinterpret_cast<long>(doc);
    // Set last, when pages and flags are in place, because openRecord accepts the record from this
    // moment.
    doc->isOpen = 1;
    return 0;
}

void closePDFFileFromLibrary(long ref) {
    FOXITDOCUMENT* doc = openRecord(ref);
    if (doc == nullptr) return;
    // The page goes before its document, and the document before the file it reads from.
    releaseCurrentPage(doc);
    FPDFEMB_CloseDocument(doc->docHandle);
    doc->docHandle = nullptr;
    closeFile(doc);
    emptyCache(ref);
    // Cleared before the idle check below; otherwise this document would still count as open and
    // the engine would keep running.
    doc->isOpen = 0;
    shutDownWhenIdle();
}

uint8_t hasTOCFromLibrary(long ref) {
    FOXITDOCUMENT* doc = openRecord(ref);
    return doc != nullptr ? doc->hasTOC : 0;
}

int getNumberOfPagesFromLibrary(long ref) {
    FOXITDOCUMENT* doc = openRecord(ref);
    return doc != nullptr ? doc->pageCount : 0;
}

int getCurrentPage(FOXITDOCUMENT* doc, int page, bool parse) {
    // The page index starts at 0, so the last valid page is pageCount - 1.
    if (page < 0 || page >= doc->pageCount) {
        pdfbridge::syslogError("getPage", "Page number is out of range");
        pdfreader_message(4, "getCurrentPage", "Page number out of range page=%d;count=%d", page,
                          doc->pageCount);
        return -1;
    }
    if (doc->currentPage == -1 || doc->currentPage == page) {
        // With parse set, a loaded page falls through to the parse test below. A newly loaded page
        // is parsed in the same call whatever the flag says.
        if (doc->page.loaded && !parse) return 0;
    } else {
        releaseCurrentPage(doc);
        FPDFEMB_FreeCaches();
    }
    if (!doc->page.loaded) {
        // Clears the record before loading, so after a failed load the page still counts as not
        // loaded and the next call tries again.
        resetPage(doc, page);
        const int result = FPDFEMB_LoadPage(doc->docHandle, page, &doc->page.pageHandle);
        if (result != 0) {
            pdfreader_message(4, "getCurrentPage", "Load Page failed %d", result);
            return result;
        }
        doc->page.loaded = 1;
    }
    if (!doc->page.parsed) {
        const int result = FPDFEMB_StartParse(doc->page.pageHandle, 0, nullptr);
        // Result 7 is accepted like success and the page is marked as parsed.
        if (result != 0 && result != 7) {
            pdfreader_message(4, "getCurrentPage", "Parse Page failed %d", result);
            return result;
        }
        doc->page.parsed = 1;
    }
    return 0;
}

unsigned char* getPageNameFromLibrary(long ref, int page, int* length) {
    FOXITDOCUMENT* doc = openRecord(ref);
    if (doc == nullptr || length == nullptr) return nullptr;
    *length = 0;
    unsigned int size = 0;
    // Asks for the size alone first. Failure, an empty label and anything above 65536 bytes give
    // null with a length of 0.
    if (FPDFEMB_GetPageLabel(doc->docHandle, page, nullptr, &size) != 0 || size == 0 ||
        size > 65536) {
        return nullptr;
    }
    // Zeroed memory from calloc, handed to the caller, who must release it.
    auto* label = static_cast<unsigned char*>(std::calloc(size, 1));
    if (label == nullptr) return nullptr;
    *length = static_cast<int>(size);
    FPDFEMB_GetPageLabel(doc->docHandle, page, label, &size);
    return label;
}

int getPageSizeFromLibrary(void* pageHandle, int* width, int* height) {
    return FPDFEMB_GetPageSize(pageHandle, width, height);
}

int getPageHeightFromLibrary(long ref, int page) {
    FOXITDOCUMENT* doc = openRecord(ref);
    // A closed document, a bad page number and a failed load all give -1.
    if (doc == nullptr || getCurrentPage(doc, page, false) != 0) return -1;
    int width = 0;
    int height = 0;
    if (FPDFEMB_GetPageSize(doc->page.pageHandle, &width, &height) != 0) {
        pdfbridge::syslogError("getPageHeightFromLibrary", "Unable to get page size");
        return -1;
    }
    return height;
}

int getOriginalPageSizeFromLibrary(long ref, int page, int* width, int* height) {
    FOXITDOCUMENT* doc = openRecord(ref);
    if (doc == nullptr || width == nullptr || height == nullptr) return -1;
    int result = getCurrentPage(doc, page, false);
    if (result != 0) return result;
    // The engine's values are divided by 72 below in whole numbers: 44000 becomes 611.
    // getPageHeightFromLibrary returns the height without this division.
    result = FPDFEMB_GetPageSize(doc->page.pageHandle, width, height);
    if (result != 0) return result;
    *width /= 72;
    *height /= 72;
    return 0;
}

PAGE_MARGIN computePageMargin(FOXITDOCUMENT* doc, int page) {
    // Starts zeroed, so each early return gives zero margins, and the size as well where it is
    // already known.
    PAGE_MARGIN m{};
    if (doc == nullptr || doc->isOpen != 1) return m;
    const int loaded = getCurrentPage(doc, page, false);
    if (loaded != 0) {
        pdfbridge::syslogError("computePageMargin", "StartParse failed with FPDFEMB_RESULT = %d",
                               loaded);
        return m;
    }
    int w = 0;
    int h = 0;
    FPDFEMB_GetPageSize(doc->page.pageHandle, &w, &h);
    m.width = w / 72;
    m.height = h / 72;
    // The limit equals 2048 x 2048, and the product is taken in 64 bits so that large sizes cannot
    // overflow. Beyond it the size is kept and the margins stay 0.
    if (int64_t{m.width} * m.height > 0x400000 || m.width <= 0 || m.height <= 0) return m;
    int cl = 0, ct = 0, cr = 0, cb = 0;
    FPDFEMB_RECT box{};
    if (FPDFEMB_GetPageBBox(doc->page.pageHandle, &box) != 0) box = FPDFEMB_RECT{};
    if (FPDFEMB_GetContentMargin(doc->page.pageHandle, &cl, &ct, &cr, &cb, 0x0FFFFFFF) != 0) {
        return m;
    }
    const int64_t bl = box.left, bt = box.top, br = box.right, bb = box.bottom;
    (void)bt;
    if (w <= h) {
        m.left = roundHalfAway(cl - bl);
        // Vertical positions count up from the bottom of the box: on a page 792 high, content
        // whose top lies 720 above it leaves a top margin of 72.
        m.top = m.height - roundHalfAway(ct - bb);
        m.right = m.width - roundHalfAway(cr - bl);
        m.bottom = roundHalfAway(cb - bb);
    } else {
        m.left = roundHalfAway(ct - bb);
        m.top = m.height - roundHalfAway(cl - br);
        m.right = m.width - roundHalfAway(cb - bb);
        m.bottom = roundHalfAway(cr - br);
    }
    // A negative margin, or a pair that exceeds the page, discredits the whole measurement, so all
    // four fall back to 0 and the full page is used.
    if (m.left < 0 || m.right < 0 || m.top < 0 || m.bottom < 0 ||
        int64_t{m.left} + m.right > m.width || int64_t{m.top} + m.bottom > m.height) {
        m.left = m.right = m.top = m.bottom = 0;
    }
    return m;
}

int getPageMarginfromLibrary(long ref, int page, PAGE_MARGIN* out) {
    FOXITDOCUMENT* doc = openRecord(ref);
    if (doc == nullptr || page < 0 || page >= doc->pageCount) {
        pdfbridge::syslogError("getPageMarginfromLibrary", "Page number is out of range");
        return -1;
    }
    const int result = getCurrentPage(doc, page, false);
    if (result != 0) return result;
    // The page was loaded just above, so computePageMargin finds it ready. A null out makes the
    // call a mere check that the page loads.
    if (out != nullptr) *out = computePageMargin(doc, page);
    return 0;
}

float getAdjustedScaleFactor(float scale, int width, int height, float dpiScale) {
    // The negated test also turns NaN into 5, the highest scale given out.
    if (!(scale < 5.0f)) scale = 5.0f;
    const float pixels = static_cast<float>(static_cast<double>(scale * width * dpiScale) *
                                            static_cast<double>(scale * height * dpiScale));
    if (pixels > 40000000.0f) {
        const float quotient = 40000000.0f / pixels;
        // The root is taken because the scale acts on both sides. At scale 5 a 2000 x 2000 page
        // has 100 million pixels; the quotient 0.4 gives a factor of 0.632 and a scale of about
        // 3.16, which is 40 million.
        scale = static_cast<float>(static_cast<double>(scale) *
                                   std::sqrt(static_cast<double>(quotient)));
    }
    return scale;
}

float getFitRatioPortrait(const PAGE_MARGIN& m, int displayWidth, int displayHeight,
                          float dpiScale) {
    const int contentWidth = m.width - (m.left + m.right);
    const int contentHeight = m.height - (m.top + m.bottom);
    const float fx = fitAxis(displayWidth, contentWidth);
    const float fy = fitAxis(displayHeight, contentHeight);
    // The smaller ratio lets both sides fit: content of 500 x 700 on 600 x 800 gives 1.2 and
    // 1.143, and 1.143 is used.
    return getAdjustedScaleFactor(fx < fy ? fx : fy, contentWidth, contentHeight, dpiScale);
}

float getFitRatioLandscape(const PAGE_MARGIN& m, int displayWidth, int displayHeight,
                           float dpiScale) {
    const int contentWidth = m.width - (m.left + m.right);
    const float fx = fitAxis(displayWidth, contentWidth);
    const float fy =
        m.height > 0
            ? static_cast<float>((static_cast<double>(3.0f * displayHeight - 60.0f) * 0.95) /
                                 static_cast<double>(static_cast<float>(m.height)))
            : 1.0f;
    return getAdjustedScaleFactor(fx < fy ? fx : fy, contentWidth, m.height, dpiScale);
}

int getScaledPageInfoFromLibrary(long ref, int orientation, int page, int displayWidth,
                                 int displayHeight, float zoom, SCALED_PAGE_INFO* out) {
    FOXITDOCUMENT* doc = openRecord(ref);
    if (doc == nullptr || out == nullptr) return -1;
    const int result = getCurrentPage(doc, page, false);
    if (result != 0) return result;
    const PAGE_MARGIN m = computePageMargin(doc, page);
    // Orientation 1 is portrait; other values are treated as landscape.
    const float fit = orientation == 1 ? getFitRatioPortrait(m, displayWidth, displayHeight, 1.0f)
                                       : getFitRatioLandscape(m, displayWidth, displayHeight, 1.0f);
    const float scaled = zoom * fit;
    out->actualWidth = m.width;
    out->actualHeight = m.height;
    out->scaleFactor = zoom;
    // Sizes and margins use the same zoom and fit and are cut to whole pixels. With zoom 2 and fit
    // 1.5, a width of 612 becomes 1836 and a margin of 36 becomes 108.
    out->pageHeight = static_cast<int32_t>(zoom * (static_cast<float>(m.height) * fit));
    out->pageWidth = static_cast<int32_t>(zoom * (static_cast<float>(m.width) * fit));
    out->leftMargin = static_cast<int32_t>(static_cast<float>(m.left) * scaled);
    out->rightMargin = static_cast<int32_t>(static_cast<float>(m.right) * scaled);
    out->topMargin = static_cast<int32_t>(static_cast<float>(m.top) * scaled);
    out->bottomMargin = static_cast<int32_t>(static_cast<float>(m.bottom) * scaled);
    return 0;
}

int testUptoPages(FOXITDOCUMENT*, int page) {
    return page;
}

void stopPDFFromLibrary(bool stop) {
    g_stopRender = stop ? 1 : 0;
}

int openPDFFile(const char* path, const char* password, long* ref) {
    return openPDFDocumentFromLibrary(path, password, ref);
}

void closePDFFile(long ref) {
    closePDFFileFromLibrary(ref);
}

uint8_t hasTOC(long ref) {
    return hasTOCFromLibrary(ref);
}

int getNumberOfPages(long ref) {
    return getNumberOfPagesFromLibrary(ref);
}

int getPageMargin(long ref, int page, PAGE_MARGIN* out) {
    PAGE_MARGIN m{};
    const int result = getPageMarginfromLibrary(ref, page, &m);
    // The caller's structure is written on success and keeps its old content on failure.
    if (result == 0 && out != nullptr) *out = m;
    return result;
}

int getScaledPageInfo(long ref, int page, int displayWidth, int displayHeight, float zoom,
                      SCALED_PAGE_INFO* out) {
    SCALED_PAGE_INFO info{};
    // Orientation follows the shape of the display, not of the page; a square display counts as
    // landscape.
    const int orientation = displayWidth < displayHeight ? 1 : 2;
    const int result = getScaledPageInfoFromLibrary(ref, orientation, page, displayWidth,
                                                    displayHeight, zoom, &info);
    if (result == 0 && out != nullptr) *out = info;
    return result;
}

int getOriginalPageInfo(long ref, int page, SCALED_PAGE_INFO* out) {
    int width = 0;
    int height = 0;
    const int result = getOriginalPageSizeFromLibrary(ref, page, &width, &height);
    if (result != 0 || out == nullptr) return result;
    // If the margins cannot be read this stays zero, the ratios below become 0, and the margins
    // are reported as 0 while the call still succeeds.
    PAGE_MARGIN m{};
    getPageMarginfromLibrary(ref, page, &m);
    out->actualWidth = width;
    out->actualHeight = height;
    // Both widths are the engine's width over 72, so the ratio is 1 when the margin record is
    // filled. The test avoids a division by zero.
    const float sx = m.width > 0 ? static_cast<float>(width) / static_cast<float>(m.width) : 0.0f;
    const float sy =
        m.height > 0 ? static_cast<float>(height) / static_cast<float>(m.height) : 0.0f;
    out->leftMargin = static_cast<int32_t>(sx * static_cast<float>(m.left));
    out->rightMargin = static_cast<int32_t>(sx * static_cast<float>(m.right));
    out->topMargin = static_cast<int32_t>(sy * static_cast<float>(m.top));
    out->bottomMargin = static_cast<int32_t>(sy * static_cast<float>(m.bottom));
    return 0;
}

unsigned char* getPageName(long ref, int page, int* length) {
    return getPageNameFromLibrary(ref, page, length);
}

int getPageHeight(long ref, int page) {
    return getPageHeightFromLibrary(ref, page);
}

void stopPDF(bool stop) {
    stopPDFFromLibrary(stop);
}
