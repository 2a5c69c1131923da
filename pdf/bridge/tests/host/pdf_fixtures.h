// PDF files for the bridge's tests: cairo's PDF surface for text, links, outlines and labels,
// and a small hand writer for page boxes, rotations and odd outlines.
#pragma once

#include <string>
#include <vector>

namespace pdftest {

// A fresh folder below the system's temporary folder.
std::string tempDir();
// Writes <root>/proc/zoneinfo.
void writeZoneinfo(const std::string& root, const std::string& text);

// Two pages of 300 x 400 points: text lines, a go-to link to page 2 at [40 200 80 20], a web
// link at [40 250 100 20], page labels "Cover" and "p2", and the outline
// "Chapter 1" (page 1) > "Section 1.1" (page 2), then "Chapter 2" (page 2).
std::string writeTextPdf(const std::string& dir);
// One page holding `count` characters "a" in lines of 100.
std::string writeManyCharsPdf(const std::string& dir, int count);
// One page with `count` URI link annotations.
std::string writeManyLinksPdf(const std::string& dir, int count);

struct HandPage {
    double mediaBox[4];    // x0 y0 x1 y1
    int rotate;            // /Rotate
    std::string contents;  // page content stream
};
// A PDF written by hand; extra objects (numbered after the pages' objects) may be appended to
// the catalog through catalogExtra.
std::string writeHandPdf(const std::string& path, const std::vector<HandPage>& pages,
                         const std::string& catalogExtra = "",
                         const std::vector<std::string>& extraObjects = {});

}  // namespace pdftest
