// Example host: loads the platform's libraries as the device's processes do and walks
// the main road of the book engine as far as it is built: it opens a book and shows what
// its storage holds, then opens it as a document of the renderer and writes its pages as
// pictures.
#include <cstdint>
#include <cstdio>
#include <string>

#include "library_loader.h"
#ifdef QZ_HOST_HAS_ION
#include "ion_roundtrip.h"
#endif
#ifdef QZ_HOST_HAS_BOOKS
#include "book_listing.h"
#endif
#ifdef QZ_HOST_HAS_RENDER
#include "book_document.h"
#include "pdf_page.h"
#endif

// The process log mask that the platform's libraries read by name: defined by every host
// program, at the info level.
extern "C" {
uint32_t g_vexo33_log_mask = 0xfff0000;
}

// example_host [book]: without a book, the sample book that the build wrote is opened.
// example_host --pdf FILE.pdf OUT.png: draws the PDF's first page into a PNG.
int main(int argc, char** argv) {
#ifdef QZ_HOST_HAS_RENDER
    if (argc == 4 && std::string(argv[1]) == "--pdf") {
        return example::renderPdfFirstPage(argv[2], argv[3]) == 0 ? 0 : 1;
    }
#endif
    const auto deliverables = example::readDeliverableList(QZ_DELIVERABLES_FILE);
    int failures = 0;
    for (const auto& deliverable : deliverables) {
        const std::string& path = deliverable.path;
        if (!deliverable.onlyHost.empty()) {
            std::printf("skipped  %s: only the %s loads it\n", path.c_str(),
                        deliverable.onlyHost.c_str());
            continue;
        }
        std::string error;
        auto lib = example::loadLibrary(path, error);
        if (lib.handle) {
            std::printf("loaded   %s\n", path.c_str());
        } else {
            std::printf("FAILED   %s: %s\n", path.c_str(), error.c_str());
            ++failures;
        }
    }
    std::printf("%zu libraries, %d failed to load\n", deliverables.size(), failures);
#ifdef QZ_HOST_HAS_ION
    if (example::runIonRoundTrip() != 0) ++failures;
#endif
#ifdef QZ_HOST_HAS_BOOKS
    if (example::listBook(argc > 1 ? argv[1] : QZ_SAMPLE_BOOK) != 0) ++failures;
#ifdef QZ_HOST_HAS_RENDER
    if (example::renderBook(argc > 1 ? argv[1] : QZ_SAMPLE_BOOK, QZ_HOST_FONT_DIR,
                            QZ_HOST_CACHE_DIR, QZ_HOST_PAGES_DIR) != 0) {
        ++failures;
    }
#endif
#else
    (void)argc;
    (void)argv;
#endif
    return failures == 0 ? 0 : 1;
}
