// Shared by the PDF checks: a test root in which the engine stand-in sits where a device keeps
// the engine, and small PDF files drawn with cairo's PDF surface.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <cstring>

#include "PdfDataSource.h"
#include "PdfLog.h"

namespace pdftest {

// Makes (once per process) a test root holding usr/lib/libfpdfemb.so, a link to the stand-in,
// and points QZ_TEST_ROOT at it. The folder is removed at exit.
inline void useEngineStandin() {
    static std::string root = [] {
        char pattern[] = "/tmp/qz-pdf-root-XXXXXX";
        std::string dir = mkdtemp(pattern);
        std::filesystem::create_directories(dir + "/usr/lib");
        std::filesystem::create_symlink(QZ_PDF_STANDIN, dir + "/usr/lib/libfpdfemb.so");
        static std::string removeAtExit = dir;
        atexit([] { std::filesystem::remove_all(removeAtExit); });
        return dir;
    }();
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
}

// A data source over bytes held in memory.
class MemorySource : public PruvetPDF::IDataSource {
  public:
    explicit MemorySource(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
    int getSize() override { return static_cast<int>(bytes_.size()); }
    int read(int offset, unsigned char* buffer, int length) override {
        if (offset < 0 || length <= 0 || offset >= getSize()) return 0;
        int n = std::min(length, getSize() - offset);
        std::memcpy(buffer, bytes_.data() + offset, static_cast<size_t>(n));
        return n;
    }

  private:
    std::vector<unsigned char> bytes_;
};

inline PruvetPDF::DataSourcePtr memorySource(std::vector<unsigned char> bytes) {
    return PruvetPDF::DataSourcePtr(boost::make_shared<MemorySource>(std::move(bytes)));
}

// One of the stand-in's counters ("fpdfemb_standin_init_count", …); -1 while it is not loaded.
inline int standinCounter(const char* name) {
    void* handle = dlopen(QZ_PDF_STANDIN, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return -1;
    auto counter = reinterpret_cast<int (*)()>(dlsym(handle, name));
    int result = counter ? counter() : -1;
    dlclose(handle);
    return result;
}

// Draws one page of the given size in points.
using PageDrawer = std::function<void(cairo_t*, double width, double height)>;

struct PageSpec {
    double width;
    double height;
    PageDrawer draw;
};

inline cairo_status_t appendPdfBytes(void* closure, const unsigned char* data, unsigned length) {
    static_cast<std::vector<unsigned char>*>(closure)->insert(
        static_cast<std::vector<unsigned char>*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A PDF with the given pages, as bytes.
inline std::vector<unsigned char> makePdf(const std::vector<PageSpec>& pages) {
    std::vector<unsigned char> bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        appendPdfBytes, &bytes, pages.front().width, pages.front().height);
    cairo_t* cr = cairo_create(surface);
    for (const PageSpec& page : pages) {
        cairo_pdf_surface_set_size(surface, page.width, page.height);
        if (page.draw) page.draw(cr, page.width, page.height);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// A page with a black frame 36 points in, a grey band and a line of text.
inline void drawTextPage(cairo_t* cr, double width, double height) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 4);
    cairo_rectangle(cr, 36, 36, width - 72, height - 72);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_rectangle(cr, 72, 100, width - 144, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 28);
    cairo_move_to(cr, 72, 200);
    cairo_show_text(cr, "Pages of a book");
    for (int line = 0; line < 20; ++line) {
        cairo_set_font_size(cr, 12);
        cairo_move_to(cr, 72, 240 + line * 18);
        cairo_show_text(cr, "The quick brown fox jumps over the lazy dog, again and again.");
    }
}

// A page filled with one grey level, with the page number as so many black squares.
inline PageDrawer numberedPage(int number) {
    return [number](cairo_t* cr, double, double) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i <= number; ++i) {
            cairo_rectangle(cr, 10 + 12 * (i % 40), 10 + 12 * (i / 40), 8, 8);
        }
        cairo_fill(cr);
    };
}

// Collects the lines logged while it is installed as the process-wide logger (which owns it).
class CapturingLog : public PruvetPDF::Log {
  public:
    struct Line {
        int level;
        std::string message;
    };
    static std::vector<Line>& lines() {
        static std::vector<Line> captured;
        return captured;
    }
    // Installs a new capturing logger and forgets earlier lines.
    static void install() {
        lines().clear();
        PruvetPDF::setLogger(new CapturingLog);
    }
    void write(int level, const std::string& message) override {
        lines().push_back({level, message});
    }
};

}  // namespace pdftest
