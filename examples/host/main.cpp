// Example host: loads the platform's libraries as the device's processes do and walks
// the main road of the book engine as far as it is built: it opens a book and shows what
// its storage holds, then opens it as a document of the renderer and creates its renderer.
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
#endif

// example_host [book]: without a book, the sample book that the build wrote is opened.
int main(int argc, char** argv) {
    const auto paths = example::readDeliverableList(QZ_DELIVERABLES_FILE);
    int failures = 0;
    for (const auto& path : paths) {
        std::string error;
        auto lib = example::loadLibrary(path, error);
        if (lib.handle) {
            std::printf("loaded   %s\n", path.c_str());
        } else {
            std::printf("FAILED   %s: %s\n", path.c_str(), error.c_str());
            ++failures;
        }
    }
    std::printf("%zu libraries, %d failed to load\n", paths.size(), failures);
#ifdef QZ_HOST_HAS_ION
    if (example::runIonRoundTrip() != 0) ++failures;
#endif
#ifdef QZ_HOST_HAS_BOOKS
    if (example::listBook(argc > 1 ? argv[1] : QZ_SAMPLE_BOOK) != 0) ++failures;
#ifdef QZ_HOST_HAS_RENDER
    if (example::renderBook(argc > 1 ? argv[1] : QZ_SAMPLE_BOOK, QZ_HOST_FONT_DIR,
                            QZ_HOST_CACHE_DIR) != 0) {
        ++failures;
    }
#endif
#else
    (void)argc;
    (void)argv;
#endif
    return failures == 0 ? 0 : 1;
}
