// Fuzzes reading a book's PDF bytes: the page cache with reads at offsets taken from the input,
// then opening the bytes as a document and drawing its first page small.
#include <FuzzScratch.h>
#include <stdlib.h>

#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "PdfDataSource.h"
#include "PdfDocument.h"
#include "PdfEngine.h"
#include "PdfLog.h"
#include "RenderablePage.h"
#include "RenderedImage.h"
#include "tests/PdfTestSupport.h"

#ifndef QZ_PDF_STANDIN
#error "QZ_PDF_STANDIN must name the engine stand-in library"
#endif

namespace {

// Reads at offsets and lengths made of the input's first bytes, through a small cache.
void fuzzCachedReads(const uint8_t* data, size_t size) {
    auto source =
        boost::make_shared<pdftest::MemorySource>(std::vector<unsigned char>(data, data + size));
    PruvetPDF::BufferedDataSource cache(source, 64, 4);
    std::vector<unsigned char> out(4096);
    for (size_t i = 0; i + 4 <= std::min<size_t>(size, 64); i += 4) {
        int offset = static_cast<int>((data[i] << 8 | data[i + 1]) % (size + 128));
        int length = static_cast<int>((data[i + 2] << 8 | data[i + 3]) % out.size());
        cache.read(offset, out.data(), length);
    }
}

void fuzzOpenAndDraw(const uint8_t* data, size_t size) {
    try {
        PruvetPDF::Document document(
            "NULL", PruvetPDF::DataSourcePtr(boost::make_shared<PruvetPDF::BufferedDataSource>(
                        boost::make_shared<pdftest::MemorySource>(
                            std::vector<unsigned char>(data, data + size)),
                        8192, 128)));
        if (document.getPageCount() <= 0) return;
        auto page = boost::make_shared<PruvetPDF::RenderablePage>(document, 0);
        page->parse();
        const PruvetPDF::Rect& box = page->getBoundingBox();
        if (box.width <= 0 || box.height <= 0) return;
        PruvetPDF::RenderedImage image(32, 32, 5, 0, nullptr, 0);
        image.render(page, PruvetPDF::Rect(0, 0, 32, 32));
    } catch (const std::exception&) {
        // Refused documents and failing pages are expected here.
    }
}

class SilentLog : public PruvetPDF::Log {
  public:
    void write(int, const std::string&) override {}
};

// Binds the engine from a test root that holds only a link to the stand-in, then removes the
// root at once: the bound library no longer needs its path, so a run that ends in a crash or a
// time-out leaves nothing behind.
void bindEngineStandin() {
    const std::string root = fuzzscratch::file("root");
    std::error_code error;
    std::filesystem::create_directories(root + "/usr/lib", error);
    std::filesystem::create_symlink(QZ_PDF_STANDIN, root + "/usr/lib/libfpdfemb.so", error);
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    PruvetPDF::initialize();
    std::filesystem::remove_all(fuzzscratch::folder(), error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PruvetPDF::setLogger(new SilentLog);
    bindEngineStandin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzCachedReads(data, size);
    fuzzOpenAndDraw(data, size);
    return 0;
}
