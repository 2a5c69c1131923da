// PDF resources drawn from several threads at once, as the renderer's thread and the
// preloader's do: one document, shared pages, serialised engine calls.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qz/pdf/PDFDocCache.h"
#include "qz/pdf/tests/PdfResourceFakes.h"
#include "tests/PdfTestSupport.h"

namespace qz {
namespace {

// Four resources name one location in one book and differ only in their page index, so the eight
// threads keep asking for pages of the same document. Thread t starts at resource t % 4 and moves
// on by one each round, so threads t and t + 4 ask for the same page at the same scale in the same
// round. The test passes when each thread got a non-empty image in all six of its rounds.
TEST(PdfThreads, ConcurrentRequestsShareDocumentsAndPages) {
    qzsdk::__PropertyList::initialize();
    pdftest::useEngineStandin();
    pdftesting::StringsOnlyBook book;
    std::vector<pdftest::PageSpec> pages;
    for (int i = 0; i < 4; ++i) pages.push_back({60, 80, pdftest::numberedPage(i)});
    const std::vector<unsigned char> bytes = pdftest::makePdf(pages);
    std::vector<std::shared_ptr<pdftesting::MemoryPdfResource>> resources;
    for (int i = 0; i < 4; ++i) {
        resources.push_back(
            std::make_shared<pdftesting::MemoryPdfResource>(&book, "pdf/shared.pdf", bytes));
        resources.back()->setPageIndex(qzsdk::PropertyValue::fromInt(i, qzsdk::PropertyValue::px));
    }
    std::vector<std::thread> threads;
    // One slot per thread, so the counts need no lock; they are read after the joins.
    std::vector<int> drawn(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                ImageParams params;
                params.scale = 0.5f + 0.25f * static_cast<float>(round % 3);
                auto image = PDFDocCache::renderResourcePage(resources[(t + round) % 4], params);
                if (image && image->width() > 0) ++drawn[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int count : drawn) EXPECT_EQ(count, 6);
    PDFDocCache::clear();
}

}  // namespace
}  // namespace qz
