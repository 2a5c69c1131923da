// One book read from eight threads at once, as the renderer's threads do: every thread
// asks for the content and the same objects and must see the same answers.
#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>

#include "TextBook.h"
#include "model/AuxiliaryData.h"
#include "model/BookContent.h"
#include "model/DocSection.h"
#include "model/ReadingOrderWrapper.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/TextBlock.h"
#include "qzsdk/PropertyList.h"
#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"

namespace {

using namespace qzsdk;

// Drives a book, its id factory and an object cache from several threads that a barrier releases
// together. The main thread opens the book before any worker starts. In the first two tests the
// workers make no test assertions: each records into its own slot of a vector sized beforehand,
// and the main thread checks the slots after joining. The cache test checks only the final size.
constexpr int kThreads = 8;

// The values here are the ones the checks below expect, so change both together. "B.png" has a
// capital so that a search for "b.png" has to ignore case, and style `child` sets no font size of
// its own so that the 3 has to come from `base`.
std::string const kBook =
    "section::{section_name: c1}\n"
    "external_resource::{resource_name: r1, location: \"a.png\"}\n"
    "external_resource::{resource_name: r2, location: \"B.png\"}\n"
    "storyline::{story_name: main, content_list: [\"text\", {content: \"child\"}, s7]}\n"
    "storyline::{story_name: side, content_list: [{content: \"aside\"}]}\n"
    "structure::{vzt_id: s7, content: \"seven\", font_size: 3}\n"
    "ruby_content::{ruby_name: rA, content_list: [{ruby_id: 1, content: \"a\"}]}\n"
    "ruby_content::{ruby_name: rB, content_list: [{ruby_id: 1, content: \"b\"}]}\n"
    "ruby_content::{ruby_name: rC, content_list: [{ruby_id: 1, content: \"c\"}]}\n"
    "ruby_content::{ruby_name: rD, content_list: [{ruby_id: 1, content: \"d\"}]}\n"
    "content::{name: tA, content_list: [\"one\", \"two\"]}\n"
    "content::{name: tB, content_list: [\"three\"]}\n"
    "content::{name: tC, content_list: [\"four\"]}\n"
    "auxiliary_data::{vzt_id: 'main-ad', metadata: [{key: \"k\", value: 7}]}\n"
    "anchor::{anchor_name: base}\n"
    "anchor::{anchor_name: child}\n"
    "document_data::{max_id: 10, reading_orders: [{reading_order_name: ro, sections: [c1]}]}\n"
    "style_group::[{style_name: base, font_size: 3}, {style_name: child, parent_style: base}]\n"
    "style::{style_name: single, color: 7}\n";

SymbolID idOf(IDigitalBook& book, char const* text) {
    return book.getSymbolTable()->stringToSymbol(text, -1);
}

// Reads every kind of object the book holds and checks what it finds.
bool readObjects(IDigitalBook& book, IBookContent& content, int round) {
    // `round` picks which objects are read. Round 5, for example, takes story main with 2
    // children, ruby rB, block tC with one text, and style single with color 7. The choices repeat
    // after 12 rounds, so the 50 rounds of a thread cover all of them.
    std::shared_ptr<IStoryLine> story;
    if (content.getStoryLine(story, idOf(book, round % 2 ? "main" : "side")) != 0) return false;
    // The content list of `main` has three entries, but the plain "text" is not counted as a
    // child: only the inline structure and s7 are.
    if (story->getStructure()->getChildList().size() != (round % 2 ? 2u : 1u)) return false;
    std::shared_ptr<IStructure> structure;
    if (content.getStructure(structure, idOf(book, "s7")) != 0) return false;
    if (structure->getPropertyList()->getProperty(qzSymbol("font_size")).asInt() != 3) return false;
    static char const* const rubies[] = {"rA", "rB", "rC", "rD"};
    std::shared_ptr<IRubyContent> ruby;
    bool fromCache = false;
    // `fromCache` is not checked, since threads compete to load the same ruby content and the
    // answer can depend on which came first.
    if (content.getRubyContent(ruby, idOf(book, rubies[round % 4]), &fromCache) != 0) return false;
    if (ruby->countRubyElements() != 1) return false;
    static char const* const blocks[] = {"tA", "tB", "tC"};
    std::shared_ptr<__TextBlock> block;
    if (content.getTextBlock(block, idOf(book, blocks[round % 3])) != 0) return false;
    if (block->getTextCount() != (round % 3 == 0 ? 2u : 1u)) return false;
    static char const* const styles[] = {"child", "single"};
    std::shared_ptr<IStyle> style;
    if (content.getStyle(style, idOf(book, styles[round % 2])) != 0) return false;
    std::shared_ptr<__PropertyList> list = style->getPropertyList();
    // Even rounds read font_size from `child`, which shows inheritance through parent_style; odd
    // rounds read a color that `single` sets itself.
    PropertyName checked = round % 2 ? qzSymbol("color") : qzSymbol("font_size");
    if (list->getProperty(checked).asInt() != (round % 2 ? 7 : 3)) {
        return false;
    }
    std::shared_ptr<IDocSection> section;
    if (content.getDocSection(section, idOf(book, "c1")) != 0) return false;
    std::shared_ptr<IReadingOrder> order;
    if (content.getReadingOrder(idOf(book, "ro"), order) != 0 || order->getSectionCount() != 1) {
        return false;
    }
    std::shared_ptr<IAuxiliaryData> data;
    PropertyValue value;
    // Asked for with the storyline's name, although the fragment's own id is 'main-ad'.
    if (content.getAuxiliaryDataFor(idOf(book, "main"), data) != 0) return false;
    return data->getValue("k", value) == 0 && value.asInt() == 7;
}

class ConcurrentBookTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    // Each test holds its book in a local variable, so the book is released before the library is
    // terminated here, and dir_ is removed after that.
    void TearDown() override { BookFactory::terminate(); }
    modeltest::TextBookDir dir_;
};

TEST_F(ConcurrentBookTest, EightReadersSeeOneBook) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kBook, book), 0);
    // The locations are added before any thread starts, so the workers only look them up.
    book->addResourceLocation(book->getSymbolTable()->registerSymbol("r1", -1), "a.png");
    book->addResourceLocation(book->getSymbolTable()->registerSymbol("r2", -1), "B.png");

    // Holds every thread until all eight have arrived, so that their first requests for the
    // content overlap instead of finding it already loaded.
    std::barrier start(kThreads);
    std::vector<std::shared_ptr<IBookContent>> contents(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it. The rest is captured by
        // reference, which holds because the threads are joined before these locals go away.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            int& failed = failures[t];
            // Each comparison adds 0 or 1, so the final number tells how many checks failed in
            // this thread.
            failed += book->getBookContent(contents[t]) != 0;
            std::shared_ptr<ObjectFactory> factory;
            failed += book->getObjectFactory(factory) != 0;
            for (int i = 0; i < 50; ++i) {
                std::vector<SymbolID> resources;
                failed += contents[t]->getResourceIds(resources) != 0 || resources.size() != 2;
                SymbolID found = 0;
                failed += contents[t]->findResourceByLocation(found, "b.png") != 0;
                failed += book->getSymbolTable()->getSymbolString(found) != "r2";
                failed += contents[t]->lookupSymbol(found, "c1") != 0;
                std::shared_ptr<IStyle> style;
                // Style id 0 must be refused with 2 each time, also while other threads are
                // loading real styles.
                failed += contents[t]->getStyle(style, 0) != 2;
                // Adding `t` shifts the rounds, so at the same `i` neighbouring threads ask for
                // different objects while still sharing them over the whole run.
                failed += !readObjects(*book, *contents[t], i + t);
            }
        });
    }
    // Joining also makes the workers' writes to `failures` and `contents` visible here, so the
    // vectors need no lock.
    for (auto& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        // Compares pointers: all threads must hold the very same content object, not equal copies.
        EXPECT_EQ(contents[t], contents[0]);
    }
}

// New ids from eight threads at once: each is distinct and named in the symbol table.
TEST_F(ConcurrentBookTest, NewIdsFromEightThreads) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kBook, book), 0);
    std::shared_ptr<ObjectFactory> factory;
    ASSERT_EQ(book->getObjectFactory(factory), 0);
    std::barrier start(kThreads);
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 50; ++i) {
                std::shared_ptr<IVZTId> id;
                // A failed call adds nothing to the list, so it shows up below as a total under
                // 400.
                if (factory->newId("i", id) != 0) continue;
                std::string text;
                id->toString(text);
                ids[t].push_back(text);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<std::string> all;
    for (auto const& list : ids) all.insert(list.begin(), list.end());
    // The set drops duplicates, so 8 threads with 50 ids each give 400 only if every call
    // succeeded and no text came twice.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * 50));
    // Needed besides the size check, because a single id without a name would still count as one
    // distinct text.
    EXPECT_EQ(all.count(""), 0u);
}

TEST_F(ConcurrentBookTest, ObjectCacheUnderConcurrentUse) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kBook, book), 0);
    // Separate from any cache the book keeps; the book only supplies the symbols for the ids.
    ObjectCache cache;
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 100; ++i) {
                // Only 37 names, so that threads keep meeting on the same ids: thread 0 starts at
                // o0, and thread 1 starts at o26, since 100 % 37 is 26.
                std::string name = "o" + std::to_string((t * 100 + i) % 37);
                auto id = std::make_shared<VZTIdBase>(
                    book->getSymbolTable()->registerSymbol(name.c_str(), -1), book.get());
                // A null object is enough here, as the test is about the cache's own bookkeeping
                // under load.
                cache.put(id, nullptr);
                std::shared_ptr<ICoreObject> out;
                // The result is not checked, because another thread may purge between the put and
                // this get.
                cache.get(id, out);
                if (i % 10 == 0) cache.purge(2);
                // Walks the whole view while other threads go on putting and purging, which must
                // not disturb the iteration.
                auto view = cache.getIterableObjectMap();
                for (auto const& entry : *view) (void)entry;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // How many entries remain depends on the timing of the purges, so only the upper bound is
    // certain: one entry for each of the 37 names.
    EXPECT_LE(cache.size(), 37u);
}

}  // namespace
