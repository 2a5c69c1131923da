// The pagination cache file: a paginated book saved and reopened shows the same pages without
// laying them out; damaged, truncated and foreign files are misses; page records and their
// restore points come back equal. And a page's steps into the neighbouring sections.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/PageRecord.h"
#include "qz/render/document/PageRecordCodec.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/document/PaginationCacheFile_generated.h"
#include "qz/render/document/PersistentCache.h"
#include "qz/render/document/PersistentPageCache.h"
#include "qz/render/document/SectionPageCache.h"
#include "qz/render/document/tests/PagedBook.h"
#include "qz/render/document/tests/PaginationStory.h"
#include "qz/render/layout/DocumentPage.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {
namespace {

using testing::ChapterSize;
using testing::PagedBook;
using Range = std::pair<uint32_t, uint32_t>;

// Counts the calls to makeCountedText. A test sets it to 0 just before the stretch it measures and
// reads it just after, so the value has no meaning across tests. It is atomic so that containers
// made on another thread are counted without a data race.
std::atomic<int> textContainersMade{0};

Container* makeCountedText(const std::shared_ptr<const RenderPropertyList>& properties) {
    ++textContainersMade;
    return pagetest::makeFlowText(properties);
}

// Follows the cached links from the first page until one is null, so a null start gives an empty
// list. AReopenedBookShowsItsPagesWithoutLayout relies on this walk making no text container: it
// calls this before expecting the count to be 0.
std::vector<Range> chainRanges(const std::shared_ptr<PageStateSet>& first) {
    std::vector<Range> ranges;
    for (auto set = first; set; set = set->getNextPage(PageStateSet::NavCachedLink)) {
        ranges.emplace_back(set->getFirstPid(), set->getLastPid());
    }
    return ranges;
}

// Gives each test a fresh folder and a three-chapter book that writes its cache there. Tests that
// reopen the book close book_ first and build a second PagedBook with the same chapter sizes,
// because section ids and page ranges are compared between the two.
class PaginationCacheFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array, and cacheDir_ may
        // be taken from it after the call succeeds. A failed ASSERT leaves SetUp before the book
        // is opened, and the test body is then skipped.
        char pattern[] = "/tmp/pgncacheXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        cacheDir_ = pattern;
        open(book_);
    }
    // The book is closed before its folder is deleted. Tests that reopen the book have already
    // closed book_ themselves, so close() is called a second time here and must allow that.
    void TearDown() override {
        pagetest::useFlowTextStandIn(false);
        book_.close();
        std::filesystem::remove_all(cacheDir_);
    }

    // Opens the book with small pages, so that chapters take several, its text laid out by the
    // pagination checks' stand-in, and its cache files in the test's folder.
    void open(PagedBook& book) {
        book.open(200, 150);
        pagetest::useFlowTextStandIn(false);
        ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeCountedText);
        book.document().setPaginationCacheDirectory(cacheDir_);
    }

    std::string folder() const { return cacheDir_ + "/.pagination.cache"; }
    std::vector<std::filesystem::path> cacheFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        // With the error code, a folder that does not exist yields an empty list instead of an
        // exception. The order of the entries is unspecified, which does not matter to callers
        // that expect exactly one file.
        for (const auto& item : std::filesystem::directory_iterator(folder(), error)) {
            files.push_back(item.path());
        }
        return files;
    }

    // Pages the whole book and saves it; answers each chapter's chain of page ranges.
    std::vector<std::vector<Range>> paginateAndSave() {
        DocRenderImpl& renderer = book_.renderer();
        // EXPECT rather than ASSERT, here and in savedBytes, because a fatal gtest assertion can
        // be used only in a function returning void.
        EXPECT_TRUE(renderer.goToFirstPage());
        // Turning until there is no next page takes the reader through the whole book, so the
        // chains read below reach the end of each chapter and the save has every chapter's pages.
        while (renderer.goToNextPage(true, false)) {
        }
        std::vector<std::vector<Range>> chapters;
        for (int c = 1; c <= 3; ++c) {
            auto entry = renderer.getSectionCache(book_.section(c), false);
            // A chapter without a cache entry still adds an empty list, so chapter c stays at
            // index c - 1 and a caller's check on the size fails instead of reading another
            // chapter's ranges.
            chapters.push_back(entry ? chainRanges(entry->firstPage) : std::vector<Range>{});
        }
        EXPECT_TRUE(renderer.getPageCache()->save());
        return chapters;
    }

    // The plain bytes of the one cache file.
    std::vector<uint8_t> savedBytes() {
        const auto files = cacheFiles();
        EXPECT_EQ(files.size(), 1u);
        std::unique_ptr<uint8_t[]> data;
        uint32_t length = 0;
        // No file, or one that cannot be read, gives an empty vector. A caller that depends on the
        // content has to check the size itself, as the damaged-files test does before it cuts and
        // flips bytes.
        if (files.empty() || !persist::readFile(files.front().string(), data, length)) return {};
        return std::vector<uint8_t>(data.get(), data.get() + length);
    }

    // Takes the bytes by value and moves them on, so one saved file can be loaded many times from
    // the caller's copy. The result is a cache object even for bad input: a miss shows as
    // hasBuffer() being false, and mismatch tells whether the asset id was the reason.
    std::shared_ptr<PersistentPageCache> load(std::vector<uint8_t> bytes,
                                              const std::optional<std::string>& assetId,
                                              bool& mismatch) {
        return PersistentPageCache::fromBytes(std::move(bytes), assetId, &book_.renderer(),
                                              makeIdTranslator(&book_.renderer()), mismatch);
    }

    std::string cacheDir_;
    // Sections are numbered from 1 through book_.section(n). The first chapter is the longest
    // because tests read its second and third page ranges, chapters[0][1] and chapters[0][2].
    PagedBook book_{{ChapterSize{14}, ChapterSize{6}, ChapterSize{9}}};
};

TEST_F(PaginationCacheFileTest, AReopenedBookShowsItsPagesWithoutLayout) {
    const auto chapters = paginateAndSave();
    // Guards the later read of chapters[0][2] and makes sure the chapter has pages beyond the
    // third, so the page examined there is neither the first nor the last.
    ASSERT_GT(chapters[0].size(), 3u) << "the stand-in lays out no text of this book";
    const auto files = cacheFiles();
    ASSERT_EQ(files.size(), 1u);
    char name[16];
    // The file is named after the hash of the layout settings, in lowercase hex without padding. A
    // 32-bit value needs at most 8 digits and the terminator, which fits the 16 bytes.
    std::snprintf(name, sizeof name, "%x", book_.renderer().getLayoutSettings()->hash(true));
    EXPECT_EQ(files.front().filename().string(), name);

    PagedBook reopened({ChapterSize{14}, ChapterSize{6}, ChapterSize{9}});
    book_.close();
    open(reopened);
    // Reset after the book is open, so that only containers made while the sections are restored
    // are counted.
    textContainersMade = 0;
    for (int c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        auto entry = reopened.renderer().getSectionCache(reopened.section(c), false);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(chainRanges(entry->firstPage), chapters[static_cast<size_t>(c - 1)]);
    }
    EXPECT_EQ(textContainersMade, 0) << "restored pages are not laid out";

    // A restored page is built from its record alone and shows what it showed before.
    auto entry = reopened.renderer().getSectionCache(reopened.section(1), false);
    // Two steps from the first page lead to the third, which is index 2 in the saved ranges of
    // chapter 1.
    auto middle = entry->firstPage->getNextPage(PageStateSet::NavCachedLink)
                      ->getNextPage(PageStateSet::NavCachedLink);
    // Asking for the page itself is what builds its containers, so the count must now rise. The
    // range is compared afterwards to show that building the page did not move its bounds.
    ASSERT_NE(middle->getPage(true), nullptr);
    EXPECT_GT(textContainersMade, 0);
    EXPECT_TRUE(middle->hasValidRange());
    EXPECT_EQ(Range(middle->getFirstPid(), middle->getLastPid()), chapters[0][2]);
}

TEST_F(PaginationCacheFileTest, ChangedPagesForgetTheRecordsAndTheNextPageIsFoundAgain) {
    const auto chapters = paginateAndSave();
    ASSERT_GT(chapters[0].size(), 3u) << "the stand-in lays out no text of this book";
    PagedBook reopened({ChapterSize{14}, ChapterSize{6}, ChapterSize{9}});
    book_.close();
    open(reopened);
    DocRenderImpl& renderer = reopened.renderer();
    SectionPageCache& cache = *renderer.getPageCache();
    ASSERT_TRUE(renderer.goToFirstPage());
    const auto records = cache.getPersistentCache();
    // Shows that section 3 had records beforehand; without this, the null result after the change
    // could simply mean that they were never loaded.
    ASSERT_NE(records->findSection(reopened.section(3)), nullptr);

    // Reported twice, as a layout thread may: the records of every section go at once.
    renderer.onSectionPagesChanged(reopened.section(1));
    renderer.onSectionPagesChanged(reopened.section(1));
    EXPECT_NE(cache.getPersistentCache(), records);
    EXPECT_EQ(cache.getPersistentCache()->findSection(reopened.section(3)), nullptr);
    EXPECT_EQ(cache.getPersistentCache()->findSection(reopened.section(1)), nullptr);

    // The next page shown drops the cached pages and lays the reading position's page out anew.
    const auto first = renderer.getCurrentPage().getPageStateSet();
    textContainersMade = 0;
    ASSERT_TRUE(renderer.goToNextPage(true, false));
    const auto shown = renderer.getCurrentPage().getPageStateSet();
    ASSERT_NE(shown, nullptr);
    // The reader was on the first page, so the turn must land on the second range saved before the
    // change, even though the page now comes from fresh layout.
    EXPECT_EQ(Range(shown->getFirstPid(), shown->getLastPid()), chapters[0][1]);
    EXPECT_EQ(shown->getPreviousPage(PageStateSet::NavCachedLink).lock() == first, false)
        << "the chain it hangs from was laid out again";
    EXPECT_GT(textContainersMade, 0);
    // Only the section that was laid out again has an entry; those of the other sections went with
    // the dropped cache.
    EXPECT_EQ(cache.entryCount(), 1u);

    // The refresh is done: the next turn is an ordinary one.
    const auto before = renderer.getCurrentPage().getPageStateSet();
    ASSERT_TRUE(renderer.goToNextPage(true, false));
    EXPECT_EQ(renderer.getCurrentPage().getPageStateSet(),
              before->getNextPage(PageStateSet::NavCachedLink));
}

TEST_F(PaginationCacheFileTest, DamagedFilesAreMissesNeverCrashes) {
    paginateAndSave();
    const std::vector<uint8_t> good = savedBytes();
    // Keeps the cuts at 4 and 8 bytes and the flips at bytes 2, 3 and 5 well inside the file, and
    // makes half of it longer than the header.
    ASSERT_GT(good.size(), 64u);
    auto flipped = [&good](size_t at) {
        std::vector<uint8_t> bytes = good;
        // Inverting all eight bits guarantees a different byte whatever was there: 0x00 becomes
        // 0xff, and 0x41 becomes 0xbe.
        bytes[at] ^= 0xff;
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // A FlatBuffers file opens with a four-byte little-endian root offset, followed by a four-byte
    // identifier. Byte 5 therefore lies in the identifier, while bytes 2 and 3 are the high bytes
    // of the offset: turning byte 2 from 0x00 to 0xff adds 16,711,680 and points far past the end
    // of a small file.
    const Case cases[] = {
        {"empty", {}},
        {"root offset only", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"another identifier", flipped(5)},
        {"root offset out of range", flipped(2)},
        {"root offset out of range", flipped(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true so that the check below proves the load cleared it: damage is reported as
        // a plain miss, not as a file of another book.
        bool mismatch = true;
        auto cache = load(c.bytes, std::nullopt, mismatch);
        ASSERT_NE(cache, nullptr);
        EXPECT_FALSE(cache->hasBuffer());
        EXPECT_TRUE(cache->getSectionIds().empty());
        EXPECT_FALSE(mismatch);
    }
    // A byte changed anywhere may pass the checks, but its sections read back whole or not at
    // all.
    for (size_t at = 8; at < good.size(); at += 7) {
        bool mismatch = false;
        auto cache = load(flipped(at), std::nullopt, mismatch);
        for (uint32_t id : cache->getSectionIds()) {
            for (const auto& record : cache->findSection(id)->getRecords()) {
                // Damaged values may still come through, so nothing is compared with the original
                // here. What must hold is that a listed section can be found and that each of its
                // records has a snapshot and refers to that section.
                ASSERT_NE(record->snapshot, nullptr);
                EXPECT_EQ(record->sectionRef, id);
            }
        }
    }
}

// Tables the writer never makes: a page without its restore point, a flow without its story,
// an iterator whose story is no symbol of the book. Each empties its section only.
TEST_F(PaginationCacheFileTest, PagesMissingStoredPartsEmptyTheirSection) {
    namespace fb = flatbuffers;
    auto ids = makeIdTranslator(&book_.renderer());
    const std::string story = ids->symbolText(book_.section(1));
    ASSERT_FALSE(story.empty());
    struct Case {
        const char* what;
        std::function<fb::Offset<pgnc::RestorePointEntry>(fb::FlatBufferBuilder&)> point;
        bool kept;
    };
    // Wraps one flow in a restore point. makeFlow is captured by value because the returned
    // function outlives this call. The flow and the vector are finished before the restore point
    // is created, since FlatBuffers does not allow a table or vector to be started inside an open
    // table.
    auto withFlow = [](auto makeFlow) {
        return [makeFlow](fb::FlatBufferBuilder& b) {
            std::vector<fb::Offset<pgnc::StoryEntry>> stories{makeFlow(b)};
            return pgnc::CreateRestorePointEntry(b, 0, b.CreateVector(stories));
        };
    };
    // A null function leaves the restore point out of the page, which is not the same as an empty
    // one: a table with no flows is valid and keeps the section. In the flow cases an offset of 0
    // likewise means that the field is absent.
    const Case cases[] = {
        {"no restore point", nullptr, false},
        {"an empty restore point",
         [](fb::FlatBufferBuilder& b) { return pgnc::CreateRestorePointEntry(b); }, true},
        {"a flow without its iterator", withFlow([&](fb::FlatBufferBuilder& b) {
             return pgnc::CreateStoryEntry(b, 0, b.CreateString(story), 7);
         }),
         false},
        {"an iterator without its story", withFlow([&](fb::FlatBufferBuilder& b) {
             auto iterator = pgnc::CreateIteratorEntry(b);
             return pgnc::CreateStoryEntry(b, iterator, b.CreateString(story), 7);
         }),
         false},
        {"a story the book lacks", withFlow([&](fb::FlatBufferBuilder& b) {
             auto iterator = pgnc::CreateIteratorEntry(b, b.CreateString("no-such-story"));
             return pgnc::CreateStoryEntry(b, iterator, b.CreateString(story), 7);
         }),
         false},
        {"a whole flow", withFlow([&](fb::FlatBufferBuilder& b) {
             auto iterator = pgnc::CreateIteratorEntry(b, b.CreateString(story), 101, 3);
             return pgnc::CreateStoryEntry(b, iterator, b.CreateString(story), 7);
         }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fb::FlatBufferBuilder builder;
        fb::Offset<pgnc::RestorePointEntry> point;
        if (c.point) point = c.point(builder);
        // The second page is sound in every case, so a page count of 0 shows that one bad page
        // empties the whole section rather than being skipped alone.
        std::vector<fb::Offset<pgnc::PageEntry>> pages{
            pgnc::CreatePageEntry(builder, point, 0, 1, 9, 0),
            pgnc::CreatePageEntry(builder, pgnc::CreateRestorePointEntry(builder), 0, 10, 19, 0)};
        std::vector<fb::Offset<pgnc::SectionEntry>> sections{
            pgnc::CreateSectionEntry(builder, 0, builder.CreateVector(pages))};
        pgnc::FinishPaginationCacheFileBuffer(
            builder, pgnc::CreatePaginationCacheFile(builder, builder.CreateVector(sections)));
        bool mismatch = false;
        auto cache = load(std::vector<uint8_t>(builder.GetBufferPointer(),
                                               builder.GetBufferPointer() + builder.GetSize()),
                          std::nullopt, mismatch);
        auto section = cache->findSection(book_.section(1));
        // A section that was emptied is still found, with zero pages, so the two outcomes differ
        // in pageCount() and not in the pointer.
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->pageCount(), c.kept ? 2u : 0u);
        // This asks the book's own page cache, not the one just loaded. Nothing was paginated or
        // saved in this test, so there is nothing to restore.
        EXPECT_FALSE(book_.renderer().getPageCache()->restoreFromPersistent(book_.section(2)));
    }
}

TEST_F(PaginationCacheFileTest, AFileOfAnotherBookIsRefused) {
    paginateAndSave();
    const std::vector<uint8_t> unnamed = savedBytes();
    auto persistent = book_.renderer().getPageCache()->getPersistentCache();
    PersistentPageCache::WriteContext context;
    context.assetId = "B0001";
    // Builds file bytes from the same pages but with an asset id written in, so the two inputs
    // differ in what they say about the book and not in how they were made.
    const std::vector<uint8_t> named = persistent->buildSectionEntries(context);
    ASSERT_FALSE(named.empty());
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        std::optional<std::string> book;
        bool accepted;
    };
    // A file is accepted when the ids are equal or absent on both sides. "B000" against "B0001"
    // makes sure that whole ids are compared and not just a common beginning.
    const Case cases[] = {
        {"a book without an asset id takes a file without one", unnamed, std::nullopt, true},
        {"a book without an asset id refuses a file that names one", named, std::nullopt, false},
        {"the same asset id", named, "B0001", true},
        {"another asset id", named, "B0002", false},
        {"an asset id that only begins the same", named, "B000", false},
        {"a file without an asset id", unnamed, "B0001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool mismatch = false;
        auto cache = load(c.bytes, c.book, mismatch);
        EXPECT_EQ(cache->hasBuffer(), c.accepted);
        // A refusal for the asset id sets mismatch, unlike the damaged files above, which leave it
        // false. Both kinds come back without a buffer or sections.
        EXPECT_EQ(mismatch, !c.accepted);
        EXPECT_EQ(cache->getSectionIds().empty(), !c.accepted);
    }
}

TEST_F(PaginationCacheFileTest, PageRecordsComeBackEqual) {
    namespace fb = flatbuffers;
    auto ids = makeIdTranslator(&book_.renderer());
    const qzsdk::SymbolID story = book_.section(2);
    // The numbers differ from one another, so two fields swapped between encoding and decoding
    // would show up in the comparison below.
    auto iterator = std::make_shared<DeserializedIteratorData>(story, 205, 17, true, 3, 4, false);
    PageRecord full;
    full.snapshot = std::make_unique<PageLayoutSnapshot>();
    PageLayoutSnapshot& point = *full.snapshot;
    point.elementStreams = {ElementStreamRecord{iterator, story, 205, true}};
    point.symbolStreams = {ElementStreamRecord{iterator, story, 301, false}};
    // The second entry has an empty list, to check that its key survives even with nothing under
    // it.
    point.elementLists = {{5, {6, 7}}, {8, {}}};
    point.flowBlocks = {CachedFlowBlock{44,
                                        nullptr,
                                        {ElementStreamRecord{iterator, story, 9, false}},
                                        {{120.5f, 3, 1, 4.25f, 0.5f}, {80.0f, 0, 0, 0.0f, -1.5f}}}};
    point.pendingIds = {3, 1, 2};
    point.valueA = 4;
    point.valueC = 0;
    point.valueB = 12;
    point.position = PagedBook::position(2, 1, 30);
    point.entryMap = {{7, {1.5f, 1}}, {9, {-2.0f, 0}}};
    full.startPositionId = 100;
    full.endPositionId = 180;
    full.recordKey = 3;
    full.sectionRef = story;
    full.setFlag(PageRecord::kBlankPage, true);

    // The opposite extreme: an empty snapshot, and an end position (40) before the start (50),
    // which must come back unchanged but marked as not valid.
    PageRecord plain;
    plain.snapshot = std::make_unique<PageLayoutSnapshot>();
    plain.startPositionId = 50;
    plain.endPositionId = 40;
    plain.sectionRef = book_.section(3);
    plain.setFlag(PageRecord::kLastPageOfSection, true);

    for (const PageRecord* original : {&full, &plain}) {
        fb::FlatBufferBuilder builder;
        // The page is made the root of its own buffer with no file identifier, which is why the
        // verifier below is given nullptr for it.
        builder.Finish(fb::Offset<pgnc::PageEntry>(encodePageRecord(*original, builder, *ids)));
        fb::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        // Must come before GetRoot, which follows the offsets in the buffer without checking them.
        ASSERT_TRUE(verifier.VerifyBuffer<pgnc::PageEntry>(nullptr));
        PageRecord back;
        ASSERT_TRUE(decodePageRecord(*fb::GetRoot<pgnc::PageEntry>(builder.GetBufferPointer()),
                                     *ids, back));
        EXPECT_EQ(back.startPositionId, original->startPositionId);
        EXPECT_EQ(back.endPositionId, original->endPositionId);
        // Validity is worked out from the positions: 100 to 180 gives 1, while 50 to 40 gives 0.
        EXPECT_EQ(back.positionIdsValid,
                  original->endPositionId >= original->startPositionId ? 1 : 0);
        EXPECT_EQ(back.recordKey, original->recordKey);
        EXPECT_EQ(back.sectionRef, original->sectionRef);
        EXPECT_EQ(back.isBlank(), original->isBlank());
        EXPECT_EQ(back.isLastPageOfSection(), original->isLastPageOfSection());
        EXPECT_EQ(back.restoredFromCache, 1);
        const PageLayoutSnapshot& a = *original->snapshot;
        const PageLayoutSnapshot& b = *back.snapshot;
        auto sameFlows = [](const std::vector<ElementStreamRecord>& x,
                            const std::vector<ElementStreamRecord>& y) {
            // Protects the indexing of y below. A fatal failure leaves only this lambda, so the
            // remaining comparisons of the record still run.
            ASSERT_EQ(x.size(), y.size());
            for (size_t i = 0; i < x.size(); ++i) {
                EXPECT_EQ(x[i].storyId, y[i].storyId);
                EXPECT_EQ(x[i].key, y[i].key);
                EXPECT_EQ(x[i].hasPendingContent, y[i].hasPendingContent);
                EXPECT_EQ(x[i].iteratorData->getStoryName(), y[i].iteratorData->getStoryName());
                EXPECT_EQ(x[i].iteratorData->getElementId(), y[i].iteratorData->getElementId());
                EXPECT_EQ(x[i].iteratorData->getCharacterOffset(),
                          y[i].iteratorData->getCharacterOffset());
                EXPECT_EQ(x[i].iteratorData->hasOnlyTextContent(),
                          y[i].iteratorData->hasOnlyTextContent());
                EXPECT_EQ(x[i].iteratorData->getStructureIndex(),
                          y[i].iteratorData->getStructureIndex());
                EXPECT_EQ(x[i].iteratorData->getParagraphIndex(),
                          y[i].iteratorData->getParagraphIndex());
                EXPECT_EQ(x[i].iteratorData->isAtEnd(), y[i].iteratorData->isAtEnd());
            }
        };
        sameFlows(a.elementStreams, b.elementStreams);
        sameFlows(a.symbolStreams, b.symbolStreams);
        EXPECT_EQ(a.elementLists, b.elementLists);
        ASSERT_EQ(a.flowBlocks.size(), b.flowBlocks.size());
        for (size_t i = 0; i < a.flowBlocks.size(); ++i) {
            EXPECT_EQ(a.flowBlocks[i].blockKey, b.flowBlocks[i].blockKey);
            sameFlows(a.flowBlocks[i].pairs, b.flowBlocks[i].pairs);
            // The table's columns travel as its bands.
            const auto& bandsA = a.flowBlocks[i].bands;
            const auto& bandsB = b.flowBlocks[i].bands;
            ASSERT_EQ(bandsA.size(), bandsB.size());
            for (size_t k = 0; k < bandsA.size(); ++k) {
                // Exact comparison is right for these floats: values such as 120.5, 4.25 and -1.5
                // have exact binary forms and should come back without rounding.
                EXPECT_EQ(bandsA[k].width, bandsB[k].width);
                EXPECT_EQ(bandsA[k].extra, bandsB[k].extra);
                EXPECT_EQ(bandsA[k].empty, bandsB[k].empty);
                EXPECT_EQ(bandsA[k].storedBoxExtra, bandsB[k].storedBoxExtra);
                EXPECT_EQ(bandsA[k].storedMinOffset, bandsB[k].storedMinOffset);
            }
        }
        EXPECT_EQ(a.pendingIds, b.pendingIds);
        EXPECT_EQ(a.valueA, b.valueA);
        EXPECT_EQ(a.valueC, b.valueC);
        EXPECT_EQ(a.valueB, b.valueB);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.entryMap, b.entryMap);
    }
}

// A page's way into the neighbouring sections: the first page of the next section, and the
// last page of the previous one found from the positions before the page.
Range setRange(const std::shared_ptr<PageStateSet>& set) {
    // A missing page becomes {0, 0}, so a failed step shows up as a wrong range instead of a null
    // dereference. Two missing pages would compare equal, so the expected side has to be known to
    // exist.
    return set ? Range{set->getFirstPid(), set->getLastPid()} : Range{0, 0};
}

TEST(AdjacentSectionTest, PagesStepIntoTheNeighbouringSections) {
    PagedBook book({ChapterSize{8}, ChapterSize{6}, ChapterSize{4}});
    book.open(200, 150);
    const pagetest::FlowTextStandInScope standIn;
    DocRenderImpl& renderer = book.renderer();
    ASSERT_TRUE(renderer.goToFirstPage());
    // Turning gives the pages on either side of the first section boundary.
    std::shared_ptr<PageStateSet> lastOfFirst = renderer.getCurrentPage().getPageStateSet();
    // lastOfFirst is updated only while the new page is still in section 1, so when the loop stops
    // it is one page behind the reader, who is on the first page of section 2. If the book ended
    // early instead, the section check below would fail.
    while (renderer.goToNextPage(true, false) &&
           renderer.getCurrentPage().getSectionID() == book.section(1)) {
        lastOfFirst = renderer.getCurrentPage().getPageStateSet();
    }
    const std::shared_ptr<PageStateSet> firstOfSecond = renderer.getCurrentPage().getPageStateSet();
    ASSERT_EQ(firstOfSecond->getSectionId(), book.section(2));
    ASSERT_NE(lastOfFirst, nullptr);

    auto secondPage = firstOfSecond->getPage(true);
    ASSERT_NE(secondPage, nullptr);
    // The first argument chooses the direction: false for the previous section, true for the next.
    // Going back is tried with both values of the second argument, and each must give the last
    // page of section 1.
    EXPECT_EQ(setRange(secondPage->getPageInAdjacentSection(false, true, 0)),
              setRange(lastOfFirst));
    EXPECT_EQ(setRange(secondPage->getPageInAdjacentSection(false, false, 0)),
              setRange(lastOfFirst));
    auto firstPage = lastOfFirst->getPage(true);
    EXPECT_EQ(setRange(firstPage->getPageInAdjacentSection(true, true, 0)),
              setRange(firstOfSecond));
    // firstPage is the last page of section 1, so pages of its own section may well precede it.
    // The answer is still null, because the step goes to a neighbouring section and not to the
    // page before.
    EXPECT_EQ(firstPage->getPageInAdjacentSection(false, true, 0), nullptr) << "no section before";
}

}  // namespace
}  // namespace qz
