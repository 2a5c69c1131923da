// PDF documents and pages of the renderer over the PDF engine: opening, page sharing, load
// counting and rendering pages into grey images.
#include "qz/pdf/PruvetPDFDoc.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "PdfDataSource.h"
#include "PdfDocument.h"
#include "PdfEngine.h"
#include "RenderablePage.h"
#include "RenderedImage.h"
#include "qz/graphics/CairoResources.h"
#include "qz/pdf/PDFStreamSource.h"

namespace qz {

namespace {

// Opens a stream as an engine document behind a buffered source, hands out pages by index and
// renders them into 8-bit grey buffers that become Cairo images. An image holds its page and the
// page holds its document, while the document knows its pages only weakly. The document's lock
// covers the page slots and load count; each page has its own lock for rendering.
constexpr unsigned kPdfCachePageSize = 8192;
constexpr unsigned kPdfCachePages = 128;
constexpr int kPdfGrayFormat = 5;

struct MallocFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<unsigned char, MallocFree>;

// roundf of the value as an image side; -1 when it is not a usable one.
int pdfImageSide(float value) {
    // NaN would pass both comparisons below, so it is refused first. 0.4 rounds to 0 and gives -1;
    // 0.5 rounds to 1 and is usable.
    if (!std::isfinite(value)) return -1;
    float rounded = std::roundf(value);
    if (rounded < 1.0f || rounded > static_cast<float>(PruvetPDFPage::kMaxImageSide)) return -1;
    return static_cast<int>(rounded);
}

// The value truncated to an int; false when it lies outside the int range.
bool pdfTruncatedInt(float value, int& out) {
    if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f) return false;
    out = static_cast<int>(value);
    return true;
}

// Handed to the image as its release function; it must match the malloc that made the pixels.
void freePdfPixels(void* pixels) {
    std::free(pixels);
}

}  // namespace

std::unique_ptr<PDFDoc> PDFDoc::create(std::shared_ptr<qzio::__ISimpleIStream> stream) {
    return std::make_unique<PruvetPDFDoc>(std::move(stream));
}

PruvetPDFDoc::PruvetPDFDoc(std::shared_ptr<qzio::__ISimpleIStream> stream) {
    boost::shared_ptr<PruvetPDF::IDataSource> source(new PruvetPDF::BufferedDataSource(
        boost::make_shared<PDFStreamSource>(stream), kPdfCachePageSize, kPdfCachePages));
    document_ = std::make_unique<PruvetPDF::Document>("NULL", PruvetPDF::DataSourcePtr(source));
    // An empty stream leaves pageCount_ at 0 and no slots, so getPage() returns null for every
    // index.
    if (stream->dataLength() != 0) {
        pageCount_ = document_->getPageCount();
        pages_.resize(static_cast<size_t>(std::max(pageCount_, 0)));
    }
}

PruvetPDFDoc::~PruvetPDFDoc() = default;

int PruvetPDFDoc::getPageCount() {
    return document_->getPageCount();
}

bool PruvetPDFDoc::hasPages() {
    return document_->getPageCount() > 0;
}

void PruvetPDFDoc::countLoad() {
    // Loads 1 to 20 bring the count to 20; the 21st makes it 21, frees the caches and starts again
    // from 0, so the next release comes at the 42nd.
    if (++loadsSinceRelease_ > kLoadsBetweenCacheReleases) {
        PruvetPDF::freeCaches();
        loadsSinceRelease_ = 0;
    }
}

std::shared_ptr<PDFPage> PruvetPDFDoc::getPage(unsigned index, std::shared_ptr<PDFDoc> self) {
    std::lock_guard<std::mutex> lock(pagesLock_);
    if (index >= static_cast<unsigned>(std::max(pageCount_, 0))) return nullptr;
    // A live page is returned without counting a load.
    if (std::shared_ptr<PDFPage> alive = pages_[index].lock()) return alive;
    countLoad();
    auto page = boost::make_shared<PruvetPDF::RenderablePage>(*document_, static_cast<int>(index));
    auto result = std::make_shared<PruvetPDFPage>(page, std::move(self));
    // The slot is weak because the page holds the document; a strong pointer here would form a
    // cycle that keeps both alive for good. It is set last, so a page whose parsing throws is not
    // stored.
    pages_[index] = result;
    return result;
}

PruvetPDFPage::PruvetPDFPage(boost::shared_ptr<PruvetPDF::RenderablePage> page,
                             std::shared_ptr<PDFDoc> document)
    : PDFPage(std::move(document)), page_(std::move(page)) {
    page_->parse();
    const PruvetPDF::Rect& box = page_->getBoundingBox();
    // The engine's box is in hundredths of a point: 61200 becomes 612.
    width_ = static_cast<float>(box.width / 100.0);
    height_ = static_cast<float>(box.height / 100.0);
}

void PruvetPDFPage::getSize(float& width, float& height) {
    width = width_;
    height = height_;
}

std::unique_ptr<__AbstractImage> PruvetPDFPage::render(ImageParams params,
                                                       std::shared_ptr<PDFPage> self, int imageType,
                                                       unsigned char* buffer) {
    // Ownership is taken before anything can return or throw, so a buffer handed in is freed on
    // each path that draws nothing.
    MallocBuffer pixels(buffer);
    std::lock_guard<std::mutex> lock(renderLock_);
    const float scale = params.scale;
    // A clip width of 0 means the whole page; the other clip fields are then ignored.
    const bool clipped = params.clip.width != 0.0f;
    const int fullWidth = pdfImageSide(scale * width_);
    const int fullHeight = pdfImageSide(scale * height_);
    int w = fullWidth, h = fullHeight, x = 0, y = 0;
    if (clipped) {
        w = pdfImageSide(params.clip.width);
        h = pdfImageSide(params.clip.height);
        // The page is shifted by the negated clip corner: for a clip at (100, 200) it is placed at
        // (-100, -200), which brings that corner to pixel (0, 0).
        if (!pdfTruncatedInt(-params.clip.x, x) || !pdfTruncatedInt(-params.clip.y, y)) return {};
    }
    // Sizes that are not finite, not positive or beyond an image's limits draw nothing.
    if (imageType != AbstractGC::kCairo || fullWidth < 0 || fullHeight < 0 || w < 0 || h < 0) {
        return {};
    }
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (!pixels) pixels.reset(static_cast<unsigned char*>(std::malloc(bytes)));
    if (!pixels) throw std::bad_alloc();
    PruvetPDF::RenderedImage image(w, h, kPdfGrayFormat, 0, pixels.get(), w);
    // White background, since malloc leaves the bytes undefined and the page need not paint every
    // pixel.
    std::memset(pixels.get(), 255, bytes);
    const PruvetPDF::Rect box(x, y, fullWidth, fullHeight);
    if (clipped && scale > 1.0f) {
        image.render(page_, box,
                     PruvetPDF::Rect(0, 0, static_cast<int>(params.clip.width),
                                     static_cast<int>(params.clip.height)));
    } else {
        image.render(page_, box);
    }
    // Rows start on 4-byte boundaries, as the image surface needs.
    const int stride = (w + 3) & ~3;
    // A width of 301 gives a stride of 304, so the rows are copied into a wider buffer; 1224 is
    // already a multiple of 4 and keeps the buffer it was drawn in.
    if (stride != w) {
        MallocBuffer aligned(
            static_cast<unsigned char*>(std::malloc(static_cast<size_t>(stride) * h)));
        if (!aligned) throw std::bad_alloc();
        for (int row = 0; row < h; ++row) {
            std::memcpy(aligned.get() + static_cast<size_t>(row) * stride,
                        pixels.get() + static_cast<size_t>(row) * w, static_cast<size_t>(w));
        }
        pixels = std::move(aligned);
    }
    std::unique_ptr<__CairoImage> result =
        createCairoImageFromBuffer(pixels.get(), kBufferGray8, w, h, stride, freePdfPixels);
    if (!result) return {};
    // Given up only once the image exists. If its creation fails, the smart pointer still frees
    // the pixels; afterwards freePdfPixels() does.
    pixels.release();
    // Keeps the page, and through it the document, alive as long as the image.
    result->setAttachment(std::static_pointer_cast<CSourceResource>(self));
    return result;
}

}  // namespace qz
