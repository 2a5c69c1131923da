// Writing a document's pages as pictures, through the renderer's public interface as an
// outside process does.
#pragma once

#include <string>

namespace qz {
class IDocument;
}

namespace example {

struct PageSize {
    int width = 0;
    int height = 0;
    int dpi = 0;
};

// Creates a renderer for pages of the size, turns through every page from the first, draws
// each into a canvas of that size and writes it as folder/page-NNN.png, printing each page's
// first position. The number of pages written (0 when the pagination lays out none), or -1
// when the renderer could not be made or a page could not be drawn or written.
int writePageImages(qz::IDocument& document, const PageSize& size, const std::string& folder);

}  // namespace example
