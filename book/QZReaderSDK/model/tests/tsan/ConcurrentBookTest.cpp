// One book read from eight threads at once, as the renderer's threads do: every thread
// asks for the content and the same objects and must see the same answers.
#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <thread>

#include "TextBook.h"
#include "model/BookContent.h"
#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "qzsdk/BookFactory.h"
#include "qzsdk/ISymbolTable.h"

namespace {

using namespace qzsdk;

constexpr int kThreads = 8;

std::string const kBook =
    "section::{section_name: c1}\n"
    "external_resource::{resource_name: r1, location: \"a.png\"}\n"
    "external_resource::{resource_name: r2, location: \"B.png\"}\n";

class ConcurrentBookTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }
    modeltest::TextBookDir dir_;
};

TEST_F(ConcurrentBookTest, EightReadersSeeOneBook) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kBook, book), 0);
    book->addResourceLocation(book->getSymbolTable()->registerSymbol("r1", -1), "a.png");
    book->addResourceLocation(book->getSymbolTable()->registerSymbol("r2", -1), "B.png");

    std::barrier start(kThreads);
    std::vector<std::shared_ptr<IBookContent>> contents(kThreads);
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            int& failed = failures[t];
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
                std::shared_ptr<IVZTId> id;
                failed += factory->newId("i", id) != 0;
                std::string text;
                id->toString(text);
                ids[t].push_back(text);
                std::shared_ptr<IStyle> style;
                failed += contents[t]->getStyle(style, 0) != 2;
            }
        });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::string> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        EXPECT_EQ(contents[t], contents[0]);
        all.insert(ids[t].begin(), ids[t].end());
    }
    // Every new id is distinct.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * 50));
}

TEST_F(ConcurrentBookTest, ObjectCacheUnderConcurrentUse) {
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(dir_.open(kBook, book), 0);
    ObjectCache cache;
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 100; ++i) {
                std::string name = "o" + std::to_string((t * 100 + i) % 37);
                auto id = std::make_shared<VZTIdBase>(
                    book->getSymbolTable()->registerSymbol(name.c_str(), -1), book.get());
                cache.put(id, nullptr);
                std::shared_ptr<ICoreObject> out;
                cache.get(id, out);
                if (i % 10 == 0) cache.purge(2);
                auto view = cache.getIterableObjectMap();
                for (auto const& entry : *view) (void)entry;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_LE(cache.size(), 37u);
}

}  // namespace
