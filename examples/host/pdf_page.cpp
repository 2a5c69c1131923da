// Draws a PDF's first page through the renderer's PDF pages and writes it as a PNG.
#include "pdf_page.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>

#include "qz/pdf/PDFDoc.h"
#include "qzio/InputStreams.h"

namespace example {

namespace {

// Grey pixels widened to RGB24 for the PNG.
bool writeGrayPng(qz::__AbstractImage& image, char const* pngPath) {
    // The source is read as one byte per pixel and the target as one 32-bit word per pixel.
    const int w = image.width(), h = image.height();
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    unsigned char* out = cairo_image_surface_get_data(rgb);
    const int outStride = cairo_image_surface_get_stride(rgb);
    for (int y = 0; y < h; ++y) {
        // Rows are found by stride in bytes, since either image may pad its rows beyond the pixel
        // width.
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
        const uint8_t* gray = image.data() + static_cast<size_t>(y) * image.stride();
        // The multiplication copies the grey byte into red, green and blue: 0x80 becomes 0x808080.
        // The top byte stays zero, and RGB24 ignores it.
        for (int x = 0; x < w; ++x) row[x] = gray[x] * 0x010101u;
    }
    // Cairo must be told that the pixels were changed behind its back before it reads the surface
    // again.
    cairo_surface_mark_dirty(rgb);
    const bool written = cairo_surface_write_to_png(rgb, pngPath) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(rgb);
    return written;
}

}  // namespace

int renderPdfFirstPage(char const* pdfPath, char const* pngPath) {
    // Exceptions thrown while opening or drawing end here as a printed message and result 1, so
    // callers see only a return code.
    try {
        auto stream = std::make_shared<qzio::__SimpleIStream_File>(pdfPath);
        if (!stream->isValid()) {
            std::printf("FAILED   pdf %s: cannot be read\n", pdfPath);
            return 1;
        }
        std::shared_ptr<qz::PDFDoc> document = qz::PDFDoc::create(stream);
        std::shared_ptr<qz::PDFPage> page = document->getPage(0, document);
        if (!page) {
            std::printf("FAILED   pdf %s: no first page\n", pdfPath);
            return 1;
        }
        qz::ImageParams params;
        // PDF units are 1/72 inch, so this scale gives 150 dpi: a page 612 units wide comes to
        // 1275 pixels.
        params.scale = 150.0f / 72.0f;
        std::unique_ptr<qz::__AbstractImage> image = page->render(params, page, 3, nullptr);
        // The null check must come first, because the image is dereferenced for the second test.
        if (!image || !writeGrayPng(*image, pngPath)) {
            std::printf("FAILED   pdf %s: page not drawn\n", pdfPath);
            return 1;
        }
        std::printf("pdf      %s: %d pages, first page %d x %d pixels written to %s\n", pdfPath,
                    document->getPageCount(), image->width(), image->height(), pngPath);
        return 0;
    } catch (const std::exception& e) {
        std::printf("FAILED   pdf %s: %s\n", pdfPath, e.what());
        return 1;
    }
}

}  // namespace example
