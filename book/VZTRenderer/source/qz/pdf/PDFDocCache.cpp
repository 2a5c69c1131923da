// Sharing PDF documents between every request on one resource of one book.
#include "qz/pdf/PDFDocCache.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "model/Resource.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Maps the string id of a resource's location to a weakly held PDF document, so requests that
// overlap share one open document while the map itself keeps none alive. A render request gets the
// document from getDocument(), reads the page index from the resource's properties, takes the page
// and lets it draw. One mutex guards the map and stays held while a document is opened; drawing
// happens outside it.
constexpr qzsdk::PropertyName kPdfPageIndexProperty = qzsdk::qzSymbol("page_index");

// A string id means something only within its own book's table, so the book is kept to tell equal
// ids apart. The pointer is only compared, not followed.
struct PdfCacheEntry {
    std::weak_ptr<PDFDoc> document;
    const qzsdk::IDigitalBook* book = nullptr;
};

using PdfCacheMap = std::unordered_map<qzstl::StringID, PdfCacheEntry>;

std::mutex g_pdfCacheLock;
std::unique_ptr<PdfCacheMap> g_pdfCache;

// Called with the lock held.
void makePdfCacheLocked() {
    if (g_pdfCache) return;
    g_pdfCache = std::make_unique<PdfCacheMap>(10);
    g_pdfCache->max_load_factor(1.0f);
}

void ensurePdfCache() {
    std::lock_guard<std::mutex> lock(g_pdfCacheLock);
    makePdfCacheLocked();
}

// The string id of the resource's location in its book's string table; 0 when absent.
qzstl::StringID pdfResourceKey(const qzsdk::IResource& resource,
                               const qzsdk::__PropertyList& properties) {
    const char* location = resource.getLocation();
    const qzds::IStringTable* table = properties.getStringTable();
    if (!location || !table || !properties.getBook()) return 0;
    return table->findStringIndex(location, static_cast<int>(std::strlen(location)), false);
}

std::shared_ptr<PDFDoc> findOrOpenPdf(qzstl::StringID key, const qzsdk::IDigitalBook* book,
                                      const std::shared_ptr<qzio::__ISimpleIStream>& stream) {
    std::lock_guard<std::mutex> lock(g_pdfCacheLock);
    // Repeated here because clear() may have dropped the map after ensurePdfCache() released the
    // lock.
    makePdfCacheLocked();
    // Key 0 stands for a resource without a usable location, so no lookup is made and each such
    // request opens its own document.
    if (key != 0) {
        auto found = g_pdfCache->find(key);
        if (found != g_pdfCache->end() && found->second.book == book) {
            // lock() fails once the last holder is gone; the dead entry is then removed and the
            // document opened again.
            if (std::shared_ptr<PDFDoc> alive = found->second.document.lock()) return alive;
            g_pdfCache->erase(found);
        }
    }
    // Opening under the lock keeps two requests from opening the same resource twice. If it
    // throws, the map has not been written yet, so a refused document leaves no entry.
    std::shared_ptr<PDFDoc> document = PDFDoc::create(stream);
    (*g_pdfCache)[key] = PdfCacheEntry{document, book};
    return document;
}

// The "page_index" property; a float is truncated, a value outside the int range is -1.
int pdfPageIndex(const qzsdk::__PropertyList& properties) {
    qzsdk::PropertyValue value =
        properties.getPropertyDefault(kPdfPageIndexProperty, qzsdk::PropertyValue::Zero);
    if (!value.isFloat()) return value.asInt();
    float index = value.asFloat();
    // The range check comes before the cast, which is undefined for values an int can't hold. 2.9
    // gives 2, while 1e20 gives -1.
    if (!std::isfinite(index) || index <= -2147483648.0f || index >= 2147483648.0f) return -1;
    return static_cast<int>(index);
}

}  // namespace

std::shared_ptr<PDFDoc> PDFDocCache::getDocument(
    const std::shared_ptr<qzsdk::IResource>& resource) {
    ensurePdfCache();
    if (!resource) return nullptr;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (resource->getResourceStream(stream) != 0 || !stream) return nullptr;
    std::shared_ptr<qzsdk::__PropertyList> properties = resource->getPropertyList();
    if (!properties) return nullptr;
    return findOrOpenPdf(pdfResourceKey(*resource, *properties), properties->getBook(), stream);
}

std::unique_ptr<__AbstractImage> PDFDocCache::renderResourcePage(
    std::shared_ptr<qzsdk::IResource> resource, ImageParams params, int imageType) {
    std::shared_ptr<PDFDoc> document = getDocument(resource);
    if (!document || !document->hasPages()) return nullptr;
    int index = pdfPageIndex(*resource->getPropertyList());
    // An index of -1 turns into 4294967295 here, which getPage() rejects as past the end.
    std::shared_ptr<PDFPage> page = document->getPage(static_cast<unsigned>(index), document);
    if (!page) return nullptr;
    // The page is passed to itself so that the image can hold it, which also keeps the document
    // alive for later requests.
    return page->render(params, page, imageType, nullptr);
}

void PDFDocCache::clear() {
    std::lock_guard<std::mutex> lock(g_pdfCacheLock);
    g_pdfCache.reset();
}

}  // namespace qz
