// The engine binding, the engine's start and callbacks, and documents, against the engine
// stand-in placed in a test root (and once without any engine library).
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "PdfDocument.h"
#include "PdfEngine.h"
#include "PdfTestSupport.h"
#include "RenderablePage.h"
#include "SdkBinding.h"

namespace {

// One blank US Letter page of 612 × 792 points: the null drawer makes makePdf emit the page
// without drawing on it.
std::vector<unsigned char> onePagePdf() {
    return pdftest::makePdf({{612, 792, nullptr}});
}

TEST(PdfEngineDeathTest, WithoutTheLibraryEveryCallFailsCleanly) {
    // The threadsafe style runs the test binary afresh for the child process, so the child does
    // not inherit an engine library that an earlier test has already loaded here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This runs in the child, where a failed EXPECT would not reach the parent's results. Each
    // check is therefore folded into ok, and the exit status carries the verdict.
    auto run = [] {
        char pattern[] = "/tmp/qz-pdf-empty-XXXXXX";
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array. The root
        // must be set before the first call below that looks for the library.
        setenv("QZ_TEST_ROOT", mkdtemp(pattern), 1);
        bool ok = !PruvetPDF::sdkAvailable() && !PruvetPDF::sdkBindingState().loaded;
        try {
            PruvetPDF::Document document("NULL", pdftest::memorySource(onePagePdf()));
            ok = false;
        } catch (const std::runtime_error& e) {
            // The message names the path as it is on a device, without the test root in front.
            ok =
                ok && std::string(e.what()) == "PDF engine library missing: /usr/lib/libfpdfemb.so";
        }
        PruvetPDF::freeCaches();  // null entry points answer a status, never crash
        // Building over nullptr must succeed and count no pages, which leaves the page load below
        // as the step that reports the failure.
        PruvetPDF::Document adopted("adopted", nullptr);
        ok = ok && adopted.getPageCount() == 0;
        try {
            PruvetPDF::RenderablePage page(adopted, 0);
            ok = false;
        } catch (const std::runtime_error& e) {
            ok = ok && std::string(e.what()) == "FPDFEMB_LoadPage failed: 2";
        }
        std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// Counts the shutdowns made by these tests, so that the start count can be checked whatever order
// the tests run in. If the start test runs alone it expects 1 + 0 starts; after the shutdown test
// it expects 1 + 1.
int& shutdownsSoFar() {
    static int count = 0;
    return count;
}

TEST(PdfEngine, ShutdownEndsTheEngineUntilTheNextDocument) {
    pdftest::useEngineStandin();
    { PruvetPDF::Document before("before", pdftest::memorySource(onePagePdf())); }
    // An earlier test may already have started the engine, so the check compares with this reading
    // and not with a fixed number. It is taken after a document was opened, when the engine is
    // surely running, and that document is closed again before the shutdown.
    const int started = pdftest::standinCounter("fpdfemb_standin_init_count");
    PruvetPDF::shutdown();
    // Must go with each call of shutdown(), or the count expected by
    // StartsOnceAndBindsWhatTheLibraryExports comes out too low.
    ++shutdownsSoFar();
    PruvetPDF::Document after("after", pdftest::memorySource(onePagePdf()));
    EXPECT_EQ(after.getPageCount(), 1);
    EXPECT_EQ(pdftest::standinCounter("fpdfemb_standin_init_count"), started + 1);
}

TEST(PdfEngine, StartsOnceAndBindsWhatTheLibraryExports) {
    pdftest::useEngineStandin();
    PruvetPDF::Document first("first", pdftest::memorySource(onePagePdf()));
    PruvetPDF::Document second("second", pdftest::memorySource(onePagePdf()));
    // The engine already runs for the two documents, so this explicit start must not raise the
    // counter.
    PruvetPDF::initialize();
    EXPECT_EQ(pdftest::standinCounter("fpdfemb_standin_init_count"), 1 + shutdownsSoFar());
    PruvetPDF::SdkBindingState state = PruvetPDF::sdkBindingState();
    EXPECT_TRUE(state.loaded);
    EXPECT_EQ(state.resolved, 30) << "the stand-in lacks the two entry points nobody calls";
    EXPECT_EQ(first.getPageCount(), 1);
    EXPECT_EQ(PruvetPDF::getExtraMemoryUsed(), 0);
}

TEST(PdfEngine, DocumentsRefuseWhatIsNotAPdfAndCopiesNeverClose) {
    pdftest::useEngineStandin();
    pdftest::CapturingLog::install();
    try {
        PruvetPDF::Document junk(
            "junk", pdftest::memorySource({'n', 'o', 't', ' ', 'a', ' ', 'P', 'D', 'F'}));
        // ADD_FAILURE records the failure without throwing an invalid_argument, so the handler
        // below cannot swallow it.
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot load PDF document junk");
    }
    try {
        // A null source is refused with the same exception type and wording as bytes that are not
        // a PDF.
        PruvetPDF::Document empty("NULL", PruvetPDF::DataSourcePtr());
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Cannot load PDF document NULL");
    }
    auto original = std::make_unique<PruvetPDF::Document>(
        "three", pdftest::memorySource(pdftest::makePdf(
                     {{100, 100, nullptr}, {100, 100, nullptr}, {100, 100, nullptr}})));
    {
        // The copy shares the original's handle and is destroyed at the end of this block. If its
        // destructor closed the handle, the page count below would be asked of a closed document.
        PruvetPDF::Document copy(*original);
        EXPECT_EQ(copy.getHandle(), original->getHandle());
    }
    EXPECT_EQ(original->getPageCount(), 3) << "still open after the copy went";
    PruvetPDF::Document shared("shared access",
                               PruvetPDF::FoxitFileAccess(pdftest::memorySource(onePagePdf())));
    EXPECT_EQ(shared.getPageCount(), 1);
}

TEST(PdfEngine, DocumentsOpenFromFiles) {
    pdftest::useEngineStandin();
    char path[] = "/tmp/qz-pdf-doc-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> bytes = onePagePdf();
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    {
        // Braces are needed here: with parentheses the line would declare a function taking a
        // parameter named path, not open a document.
        PruvetPDF::Document document{std::string(path)};
        EXPECT_EQ(document.getPageCount(), 1);
        EXPECT_EQ(document.getName(), path);
    }
    std::remove(path);
    // A file that cannot be opened gives runtime_error, whereas content that is not a PDF gives
    // invalid_argument.
    EXPECT_THROW(PruvetPDF::Document{std::string(path)}, std::runtime_error);
}

// A font provider that answers one path and remembers what it was asked.
class OnePathProvider : public PruvetPDF::IExternalFontProvider {
  public:
    explicit OnePathProvider(std::string path) : path_(std::move(path)) {}
    std::string getFontFile(int charset, bool fixedPitch, bool sansSerif, bool italic,
                            std::string fontName) override {
        asked = {charset, fixedPitch, sansSerif, italic, fontName};
        return path_;
    }
    struct Question {
        int charset;
        bool fixedPitch, sansSerif, italic;
        std::string name;
    };
    // Static because the test hands the provider over as a bare new pointer and keeps none itself.
    // The last question stays readable after that provider has been replaced.
    static inline Question asked;

  private:
    std::string path_;
};

// Walks the length limit from both sides. A path of 511 characters takes 512 bytes with its
// terminator and is copied; one of 512 would need 513, so the mapper answers 0 and copies nothing.
TEST(PdfEngine, FontMapperCopiesOnlyPathsThatFit) {
    struct Case {
        size_t pathLength;  // 0: no provider
        int expectedResult;
    };
    const Case cases[] = {{0, 0}, {20, 1}, {511, 1}, {512, 0}, {4000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        std::string path(c.pathLength, 'f');
        PruvetPDF::setExternalFontProvider(c.pathLength ? new OnePathProvider(path) : nullptr);
        // The 16 extra bytes are a guard zone: a write beyond the size promised to the engine
        // would replace a '#' there.
        std::vector<char> buffer(FPDFEMB_FONT_PATH_SIZE + 16, '#');
        int face = 77;
        int result = PruvetPDF::mapEngineFont(nullptr, "Courier-Oblique", 3, 1 | 64, 400,
                                              buffer.data(), &face);
        EXPECT_EQ(result, c.expectedResult);
        // Success fills the buffer and sets face to 0. Otherwise both must keep their starting
        // values, so a refused path leaves no truncated text behind.
        if (result == 1) {
            EXPECT_EQ(std::string(buffer.data()), path);
            EXPECT_EQ(face, 0);
        } else {
            EXPECT_EQ(buffer[0], '#');
            EXPECT_EQ(face, 77);
        }
        EXPECT_EQ(buffer[FPDFEMB_FONT_PATH_SIZE], '#') << "nothing past the engine's buffer";
    }
    // These answers come from the last provider asked, the one with the 4000-character path: it is
    // consulted even though its path is then refused.
    EXPECT_EQ(OnePathProvider::asked.charset, 3);
    EXPECT_TRUE(OnePathProvider::asked.fixedPitch);
    EXPECT_TRUE(OnePathProvider::asked.sansSerif);
    EXPECT_TRUE(OnePathProvider::asked.italic);
    EXPECT_EQ(OnePathProvider::asked.name, "Courier-Oblique");
    // The provider is process-wide, so it is taken out again before other tests run.
    PruvetPDF::setExternalFontProvider(nullptr);
}

TEST(PdfEngine, OutOfMemoryLogsAndFreesCaches) {
    pdftest::useEngineStandin();
    PruvetPDF::initialize();
    // Installed after the start, because install() forgets earlier lines; the single line expected
    // below can then come only from the callback.
    pdftest::CapturingLog::install();
    EXPECT_EQ(PruvetPDF::onEngineOutOfMemory(nullptr), FPDFERR_SUCCESS);
    ASSERT_EQ(pdftest::CapturingLog::lines().size(), 1u);
    EXPECT_EQ(pdftest::CapturingLog::lines()[0].message,
              "* * Out of memory in PDF engine; freeing caches");
}

}  // namespace
