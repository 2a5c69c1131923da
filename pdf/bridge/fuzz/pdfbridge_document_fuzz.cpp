// Fuzzes the bridge over outside PDF files: open, page questions, render, text, links, outline
// and search, then close.
#include <FuzzScratch.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdfbridge.h"

// MuPDF, under the engine stand-in, drops the outline entries it had read when a broken outline
// makes it give up; that is the stand-in's library, not the bridge.
// MuPDF is built without frame pointers: the slow unwinder finds the frame to suppress.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:load_outline_sub";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::file("input.pdf");
    if (!fuzzscratch::write(path, data, size)) return 0;
    long ref = 0;
    if (openPDFFile(path.c_str(), "", &ref) == 0) {
        const int pages = getNumberOfPages(ref) < 3 ? getNumberOfPages(ref) : 3;
        for (int page = 0; page < pages; ++page) {
            PAGE_IMAGE image{};
            if (renderPage(ref, page, 60, 80, 1.0f, page % 2 == 1, &image) == 0) {
                disposeImage(ref, &image);
            }
            int length = 0;
            std::free(getPageName(ref, page, &length));
            const int chars = getPageElementCount(ref, page, false);
            if (chars > 0) {
                auto* elements = new PAGE_ELEMENT[static_cast<size_t>(chars)];
                getTextElements(ref, page, 0, chars - 1, elements);
                delete[] elements;
            }
            const int links = getPageElementCount(ref, page, true);
            if (links > 0) {
                auto* list = new PAGE_LINK[static_cast<size_t>(links)]();
                const int got = getLinkElements(ref, page, list);
                for (int i = 0; i < links && got > 0; ++i) {
                    std::free(list[i].urlString);
                    std::free(list[i].boundsObject);
                }
                delete[] list;
            }
            const unsigned short pattern[] = {'a', 0};
            int foundPage = 0, foundIndex = 0;
            searchString(ref, page, pattern, -1, true, &foundPage, &foundIndex);
        }
        if (TOC_PDF* toc = getTableOfContents(ref)) {
            for (int i = 0; i < toc->count; ++i) std::free(toc->entries[i].title);
            std::free(toc);
        }
        closePDFFile(ref);
    }
    fuzzscratch::clearInput();
    return 0;
}
