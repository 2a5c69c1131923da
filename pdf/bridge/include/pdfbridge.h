// The PDF reader bridge's function interface: log and grey-image helpers, the engine's memory
// budget, documents and pages, page rendering with the page-image cache, and page text, links,
// outline and search. Document references are the addresses of the bridge's document records.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "fpdfemb.h"

// ---- log and image helpers ----

typedef int MSG_T;  // 0 banner, 1 error, 2 warning, 3 information, 4 debug

extern "C" {
// The bit is 1 << 25, so test it with & and not by comparing the whole mask.
extern int32_t g_pdf_log_mask;  // bit 0x2000000 lets the bridge's own error lines reach syslog
}

// The attribute makes the compiler check the arguments from the fourth on against the format in
// the third.
void pdfreader_message(MSG_T level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// There is no format attribute here, so mismatched arguments are not diagnosed. After the call the
// caller should do no more with args than va_end.
void pdfreader_message_v(MSG_T level, const char* tag, const char* format, va_list args);
void pdfreader_message_set_level(MSG_T level);
void pdfreader_message_2_log(int on);

unsigned char* extractImageFromBuffer(int srcWidth, int srcHeight, unsigned char* src,
                                      unsigned char* dst, int dstWidth, int dstHeight, int x,
                                      int y);
// The source window is x0, y0, width, height inside a larger image, and the strides let rows be
// longer than their visible pixels. Scaling a whole 1072 x 1448 image to 1608 x 2172 passes 0, 0,
// the full size twice, and stride 1072.
void bilinearRescale(unsigned char* src, int x0, int y0, int width, int height, int srcWidth,
                     int srcHeight, int srcStride, unsigned char* dst, int dstWidth, int dstHeight,
                     int dstStride);
unsigned char* drawx_createPreviewImage(unsigned char* image, int width, int height, int* fileSize);
void draw_preview(unsigned char* image, int width, int height, const char* path);
// The size goes through a long*, while drawx_createPreviewImage uses an int*, so one variable
// cannot serve both.
unsigned char* Bitmap2BMP(unsigned char* pixels, int width, int height, long* fileSize);

// ---- memory budget ----

extern "C" {
extern FPDFEMB_MEMMGR Manager;  // the allocator record handed to the engine
}

// The fuzzer aborts on a negative result, so even malformed zone text must give zero or more. An
// int of kilobytes reaches just under 2 TiB.
int getSystemFreeMemoryInKBytes();
int initializeMemoryHandler();
void setMemoryLimitsFromLibrary(int limitBytes, int halftoneLimit);
void setMemoryLimits(int limitBytes, int halftoneLimit);
int resetErrorId();
int getAndResetErrorId();

// ---- documents ----

struct PAGE_MARGIN {
    // Height precedes width here and in the page fields of SCALED_PAGE_INFO, but not in its actual
    // size. The types match, so a positional initializer in the wrong order compiles.
    int32_t height;
    int32_t width;
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

struct SCALED_PAGE_INFO {
    int32_t actualWidth;
    int32_t actualHeight;
    float scaleFactor;
    int32_t pageHeight;
    int32_t pageWidth;
    int32_t leftMargin;
    int32_t rightMargin;
    int32_t topMargin;
    int32_t bottomMargin;
};

// Declared early because FOXITDOCUMENT holds a pointer to it before the full definition appears.
struct CacheElement;

// The one page a document keeps loaded.
struct PDF_PAGE_STATE {
    // Loaded and parsed are separate states; getCurrentPage has a parse argument for asking for
    // the second.
    uint8_t loaded;
    uint8_t parsed;
    int32_t pageNumber;
    int32_t textCount;
    int32_t linkCount;
    int32_t webLinkCount;
    FPDFEMB_PAGE pageHandle;
    FPDFEMB_WEBLINKS webLinks;
    FPDFEMB_TEXTPAGE textPage;
};

// A document reference is this record's address, so the record must stay in place from open to
// close, and a copy would not answer to the same reference.
struct FOXITDOCUMENT {
    int32_t pageCount;
    int32_t currentPage;
    uint8_t hasTOC;
    // This flag is per document, in line with stopSearch taking a reference; stopPDF takes none.
    uint8_t searchStop;
    uint8_t isOpen;
    PDF_PAGE_STATE page;
    FPDFEMB_DOCUMENT docHandle;
    int32_t cacheCount;
    // Entries are chained through CacheElement::next, so a change to the chain has to keep
    // cacheCount in step.
    CacheElement* cacheHead;
    FPDFEMB_FILE_ACCESS fileAccess;
};

int openPDFDocumentFromLibrary(const char* path, const char* password, long* ref);
void closePDFFileFromLibrary(long ref);
uint8_t hasTOCFromLibrary(long ref);
int getNumberOfPagesFromLibrary(long ref);
int getCurrentPage(FOXITDOCUMENT* doc, int page, bool parse);
unsigned char* getPageNameFromLibrary(long ref, int page, int* length);
int getPageSizeFromLibrary(void* pageHandle, int* width, int* height);
int getPageHeightFromLibrary(long ref, int page);
int getOriginalPageSizeFromLibrary(long ref, int page, int* width, int* height);
PAGE_MARGIN computePageMargin(FOXITDOCUMENT* doc, int page);
int getPageMarginfromLibrary(long ref, int page, PAGE_MARGIN* out);
float getFitRatioPortrait(const PAGE_MARGIN& m, int displayWidth, int displayHeight,
                          float dpiScale);
float getFitRatioLandscape(const PAGE_MARGIN& m, int displayWidth, int displayHeight,
                           float dpiScale);
float getAdjustedScaleFactor(float scale, int width, int height, float dpiScale);
// orientation sits between ref and page here but is absent from getScaledPageInfo, so arguments
// copied from one call to the other shift by one place.
int getScaledPageInfoFromLibrary(long ref, int orientation, int page, int displayWidth,
                                 int displayHeight, float zoom, SCALED_PAGE_INFO* out);
int testUptoPages(FOXITDOCUMENT* doc, int page);
void stopPDFFromLibrary(bool stop);

// Returns 0 on success and writes the reference through ref. A successful open is paired with
// closePDFFile.
int openPDFFile(const char* path, const char* password, long* ref);
void closePDFFile(long ref);
uint8_t hasTOC(long ref);
int getNumberOfPages(long ref);
int getPageMargin(long ref, int page, PAGE_MARGIN* out);
int getScaledPageInfo(long ref, int page, int displayWidth, int displayHeight, float zoom,
                      SCALED_PAGE_INFO* out);
int getOriginalPageInfo(long ref, int page, SCALED_PAGE_INFO* out);
// The fuzzer hands the result straight to free, so it must be null or a malloc-style allocation
// that the caller owns.
unsigned char* getPageName(long ref, int page, int* length);
int getPageHeight(long ref, int page);
void stopPDF(bool stop);

// ---- page rendering and the page-image cache ----

struct PAGE_IMAGE {
    float fitRatio;
    int32_t width;
    int32_t height;
    int32_t size;
    // Released through disposeImage, which also takes the document reference, and not by a direct
    // free.
    unsigned char* buffer;
};

// A rendered page image as the native interface hands it to the host.
struct CacheElement {
    int32_t size;
    int32_t width;
    int32_t height;
    unsigned char* buffer;
    int32_t pageNumber;
    float zoom;
    int32_t centerOffsetx;
    int32_t centerOffsety;
    float fitRatio;
    // With a single link field, an entry can belong to one chain at a time. Read it before
    // releasing the entry when walking the list.
    CacheElement* next;
    bool landscape;
};

int renderPageFromLibrary(long ref, int page, int displayWidth, int displayHeight, float zoom,
                          bool landscape, PAGE_IMAGE* out);
void disposeImageFromLibrary(PAGE_IMAGE* image);
// Returns 0 on success. Pages count from 0, and callers here zero the PAGE_IMAGE before passing
// it.
int renderPage(long ref, int page, int displayWidth, int displayHeight, float zoom, bool landscape,
               PAGE_IMAGE* out);
void disposeImage(long ref, PAGE_IMAGE* image);

void addToCache(long ref, CacheElement* entry);
// Cache calls identify an image in different ways: this one and removeFromCache take the pixel
// buffer, while isInCache and removeImageFromCache take the entry as a long. The compiler cannot
// tell a wrong long from a right one.
unsigned char* getFromCache(long ref, unsigned char* buffer);
int isInCache(long ref, long entry);
int removeFromCache(long ref, unsigned char* buffer);
int removeImageFromCache(long ref, long entry);
void emptyCache(long ref);
void addToCacheFromLibrary(long ref, CacheElement* entry);
int isInCacheFromLibrary(long ref, long entry);
void emptyCacheFromLibrary(long ref);
void removeFromCacheFromLibrary(long ref, CacheElement* entry);

int get_image_top_margin(unsigned char* image, int width, int height);
int get_image_bottom_margin(unsigned char* image, int width, int height);
int get_image_left_margin(unsigned char* image, int width, int height);
int get_image_right_margin(unsigned char* image, int width, int height);
// The vertical flag comes first; swapping the two bools compiles silently.
unsigned char* centerImage(int width, int height, unsigned char* image, bool centerVertically,
                           bool centerHorizontally);

// ---- page text, links, outline and search ----

struct PAGE_GLYPH_ELEMENT {
    // After the index, the fields follow PAGE_CHAR_RECORD in order and type, its 28 bytes matching
    // offsets 4 to 31 here. Change the two structs together.
    int32_t index;
    int32_t code;
    int32_t originX;
    int32_t originY;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The seven fields of a character after its index.
struct PAGE_CHAR_RECORD {
    int32_t code;
    int32_t originX;
    int32_t originY;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PAGE_GLYPH_LIST {
    int32_t count;
    PAGE_GLYPH_ELEMENT* elements;
};

struct PAGE_ELEMENT {
    // Sixteen bits, while glyph codes are 32-bit: a code such as 0x1F600 would be cut to 0xF600 on
    // assignment.
    uint16_t ucharText;
    // The line position is stored y first, unlike the rectangle below, which is x first.
    int32_t lineY;
    int32_t lineX;
    int32_t rectX;
    int32_t rectY;
    int32_t rectW;
    int32_t rectH;
};

struct PAGE_LINK_ELEMENT {
    int32_t type;  // -1 unknown, 1 inside the document, 2 web address
    int32_t destPage;
    char* url;
    int32_t areaCount;
    FPDFEMB_RECT* areas;
};

struct PAGE_LINK_LIST {
    int32_t count;
    PAGE_LINK_ELEMENT* elements;
};

struct Rectangle {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct PAGE_LINK {
    int32_t pageLinkIndex;
    int32_t pageLinkType;
    int32_t destPageNumber;
    // The fuzzer releases this and boundsObject separately with free. It zeroes the array first,
    // so links left unfilled hold null, which free accepts.
    char* urlString;
    int32_t numberOfRectangles;
    Rectangle* boundsObject;
};

struct BOOKMARK_TOC {
    int32_t pageNumber;
    int32_t titleSize;
    char* title;
};

struct TOC_PDF {
    int32_t count;
    // The entries sit in the same allocation as the count. With 8-byte pointers that is 8 + count
    // * 16 bytes, so three entries take 56. Copying a TOC_PDF by value would lose them.
    BOOKMARK_TOC entries[];
};

constexpr int kMaxPageCharacters = 7500;
constexpr int kMaxPageLinks = 5000;
// The outline walk stops at this many entries and this depth.
constexpr int kMaxOutlineEntries = 100000;
constexpr int kMaxOutlineDepth = 256;

int getPageElementCountFromLibrary(long ref, int page, int kind);
// links selects what is counted: true for links, false for characters. The counts size the arrays
// given to getLinkElements and getTextElements.
int getPageElementCount(long ref, int page, bool links);
int getTextElementsFromLibrary(long ref, int page, int first, int last, PAGE_GLYPH_LIST* list);
// first and last are both included, so ten characters are asked for as 0 to 9 and out needs last -
// first + 1 elements. Skip the call when the count is zero, as last would be -1.
int getTextElements(long ref, int page, int first, int last, PAGE_ELEMENT* out);
int getFixedCharInfo(void* pageHandle, int index, FPDFEMB_RECT pageBox, int rotation,
                     PAGE_CHAR_RECORD* out);
int turnCharUpright(PAGE_CHAR_RECORD* c, const FPDFEMB_RECT& box, int rotation);
int countCharacters(long ref, int page, int last, int code);
int getLinkElementsFromLibrary(long ref, int page, PAGE_LINK_LIST* list);
// No capacity is passed, so out must have room for the full count from getPageElementCount with
// links true.
int getLinkElements(long ref, int page, PAGE_LINK* out);
TOC_PDF* getTOCFromLibrary(long ref);
// May return null. Otherwise the caller frees each entry's title first and then the block, since
// the titles are reached through it.
TOC_PDF* getTableOfContents(long ref);
int getBookmarkInfo(void* docHandle, void* entry, BOOKMARK_TOC* out);
bool findNextPreviousString(long ref, int page, const unsigned short* pattern, int start, bool next,
                            int* foundPage, int* foundIndex);
// The pattern has no length argument; the fuzzer ends it with a zero unit and passes -1 as start
// when searching forward.
bool searchString(long ref, int page, const unsigned short* pattern, int start, bool next,
                  int* foundPage, int* foundIndex);
void stopPDFSearchFromLibrary(long ref, bool stop);
void stopSearch(long ref, bool stop);

// PDF page space measures y upward from the bottom edge, so turning it into a distance from the
// top needs the page height.
int translateFoxitYCoordinate(int y, int pageHeight);
// Turns four edges into a corner plus a width and height, the form Rectangle stores.
Rectangle translateFoxitRectangle(const FPDFEMB_RECT& r, int pageHeight);
void translateFoxitElement(const PAGE_GLYPH_ELEMENT& g, PAGE_ELEMENT* out, int pageHeight);
void translateFoxitLink(const PAGE_LINK_ELEMENT& e, PAGE_LINK* out, int pageHeight);
void translateAreaPointsToRect(FPDFEMB_RECT* out, FPDFEMB_POINT* corners, int dx, int dy);
