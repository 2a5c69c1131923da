// Installed host: a program written outside the tree, built against an installed prefix alone
// (its headers and pkg-config files), that opens a book and writes its pages as pictures
// through the renderer's public headers.
#include <cstdio>

#include "book_document.h"

// installed_host BOOK FONT_DIR CACHE_DIR PAGES_DIR
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s BOOK FONT_DIR CACHE_DIR PAGES_DIR\n", argv[0]);
        return 2;
    }
    return example::renderBook(argv[1], argv[2], argv[3], argv[4]);
}
