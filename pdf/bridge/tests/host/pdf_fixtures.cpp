// PDF writers for the bridge's tests.
#include "pdf_fixtures.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace pdftest {

// Builds throwaway inputs on disk: a temporary folder, a zoneinfo text file and several PDFs. The
// cairo writers create a surface and a context, draw page by page, then release both, which
// completes the file before its path is returned. The hand writer instead collects object bodies
// in a vector whose order fixes their numbers, joins them while noting byte offsets, and ends with
// a cross-reference table built from those offsets. The PDF writers hand back the path they wrote,
// and folders must exist beforehand.
std::string tempDir() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/pdfbridge-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

void writeZoneinfo(const std::string& root, const std::string& text) {
    const std::string dir = root + "/proc";
    // Creates one level, so root must exist. The result is ignored, which lets a second call reuse
    // the folder and overwrite the text.
    mkdir(dir.c_str(), 0755);
    // The temporary stream closes at the end of the statement, so the text is on disk when the
    // function returns.
    std::ofstream(dir + "/zoneinfo") << text;
}

namespace {

void showLine(cairo_t* cr, double x, double y, const char* text) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text);
}

}  // namespace

std::string writeTextPdf(const std::string& dir) {
    const std::string path = dir + "/text.pdf";
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 300, 400);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    // A label applies to the surface's current page, so it has to be set before that page's
    // cairo_show_page.
    cairo_pdf_surface_set_page_label(surface, "Cover");
    // The returned id is the parent for the nested section below; passing the root there would
    // flatten the outline.
    const int chapter = cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT, "Chapter 1",
                                                      "page=1", CAIRO_PDF_OUTLINE_FLAG_OPEN);
    cairo_pdf_surface_add_outline(surface, chapter, "Section 1.1", "page=2",
                                  static_cast<cairo_pdf_outline_flags_t>(0));
    cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT, "Chapter 2", "page=2",
                                  static_cast<cairo_pdf_outline_flags_t>(0));
    showLine(cr, 40, 60, "Hello World");
    showLine(cr, 40, 90, "Second line");
    showLine(cr, 40, 120, "see http://example.com/a");
    // The tag encloses no drawing, so the rect alone gives the clickable area. The destination is
    // matched by name and may be defined later, as here on page 2.
    cairo_tag_begin(cr, CAIRO_TAG_LINK, "rect=[40 200 80 20] dest='second'");
    cairo_tag_end(cr, CAIRO_TAG_LINK);
    cairo_tag_begin(cr, CAIRO_TAG_LINK, "rect=[40 250 100 20] uri='http://qz.example/'");
    cairo_tag_end(cr, CAIRO_TAG_LINK);
    cairo_show_page(cr);
    cairo_pdf_surface_set_page_label(surface, "p2");
    cairo_tag_begin(cr, CAIRO_TAG_DEST, "name='second'");
    showLine(cr, 40, 60, "Hello again hello");
    cairo_tag_end(cr, CAIRO_TAG_DEST);
    cairo_show_page(cr);
    // The context holds its own reference to the surface. The PDF is finished when the last
    // reference goes, so both must be released before the path is read.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

namespace {

// One page of 600 x 800 points drawn by `draw`.
template <typename Draw>
std::string writeOnePage(const std::string& path, Draw draw) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 600, 800);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

}  // namespace

std::string writeManyCharsPdf(const std::string& dir, int count) {
    return writeOnePage(dir + "/chars" + std::to_string(count) + ".pdf", [&](cairo_t* cr) {
        cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 5);
        for (int line = 0; line * 100 < count; ++line) {
            const int n = count - line * 100 < 100 ? count - line * 100 : 100;
            showLine(cr, 10, 10 + line * 6, std::string(static_cast<size_t>(n), 'a').c_str());
        }
    });
}

std::string writeManyLinksPdf(const std::string& dir, int count) {
    return writeOnePage(dir + "/links" + std::to_string(count) + ".pdf", [&](cairo_t* cr) {
        cairo_rectangle(cr, 0, 0, 10, 10);
        cairo_fill(cr);
        for (int i = 0; i < count; ++i) {
            char attributes[128];
            // Links form a grid of 100 columns, 6 points apart and 5 wide, so neighbours do not
            // touch. Link 250 lands in column 50, row 2, giving rect=[300 12 5 5].
            std::snprintf(attributes, sizeof attributes, "rect=[%d %d 5 5] uri='http://l/%d'",
                          (i % 100) * 6, (i / 100) * 6, i);
            cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes);
            cairo_tag_end(cr, CAIRO_TAG_LINK);
        }
    });
}

std::string writeHandPdf(const std::string& path, const std::vector<HandPage>& pages,
                         const std::string& catalogExtra,
                         const std::vector<std::string>& extraObjects) {
    std::vector<std::string> objects;
    std::string kids;
    // Objects 1 and 2 are the catalog and the page tree. Page i is object 3+2i and its contents
    // 4+2i, so with two pages the extra objects start at 7. References in catalogExtra must use
    // these numbers.
    const int firstPage = 3;
    for (size_t i = 0; i < pages.size(); ++i) {
        kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const HandPage& p = pages[i];
        std::ostringstream page;
        page << "<< /Type /Page /Parent 2 0 R /MediaBox [" << p.mediaBox[0] << ' ' << p.mediaBox[1]
             << ' ' << p.mediaBox[2] << ' ' << p.mediaBox[3] << "] /Rotate " << p.rotate
             << " /Contents " << firstPage + 2 * i + 1 << " 0 R >>";
        objects.push_back(page.str());
        // The length counts the content bytes alone; the line break before endstream is not part
        // of the stream.
        objects.push_back("<< /Length " + std::to_string(p.contents.size()) + " >>\nstream\n" +
                          p.contents + "\nendstream");
    }
    for (const std::string& extra : extraObjects) objects.push_back(extra);
    std::string file = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number. The header is
        // 9 bytes long, so object 1 starts at offset 9.
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = file.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list.
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Entries must be exactly 20 bytes, including the space before the line break, as readers
        // locate them by multiplication. Offset 9 becomes 0000000009.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        file += line;
    }
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
            " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Binary mode prevents line break translation, which would shift the recorded offsets.
    std::ofstream(path, std::ios::binary) << file;
    return path;
}

}  // namespace pdftest
