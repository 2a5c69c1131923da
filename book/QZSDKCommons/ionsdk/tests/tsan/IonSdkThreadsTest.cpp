// Several threads sharing one reader pool and one symbol table.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "IonBytes.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/SymbolTable.h"

namespace {

using namespace iontest;

// Drives parsers, a reader pool and a symbol table from several threads at once, so that
// interference shows up as a failed call, a wrong sum or differing ids. CountInts is the handler
// the parsers call; every loop pass makes its own, so sum needs no lock. The worker threads make
// no test assertions: they count failures in an atomic or fill their own vector, and the main
// thread checks the result after joining them.
class CountInts : public ionsdk::ParserHandler {
  public:
    int handle(ionsdk::IonParser*, ionsdk::SymbolID, long long v) override {
        sum += v;
        return 0;
    }
    // Descends with the same handler, so the integers inside the list reach handle and are added
    // to sum. The status of the nested parse is passed on.
    int handleList(ionsdk::IonParser* p, ionsdk::SymbolID) override {
        return p->parseNestedContent(this);
    }
    long long sum = 0;
};

TEST(IonSdkThreads, ParsersShareOnePool) {
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::SymbolTable> table;
    ASSERT_EQ(ionsdk::SymbolTable::createLocalSymbolTable(&chain, table), 0);
    // The Ion system table is built on first use; that use comes before the threads.
    ASSERT_EQ(table->stringToSymbol("name", 0), 4u);
    // Three pooled readers for four threads, so more parsers can be alive than the pool may keep.
    ionsdk::IonReaderPool pool(3, table->accessIonSymbolTable(),
                               ionsdk::IonParser::defaultReaderOptions(), false);
    Bytes input = cat({kMarker, list({integer(1), integer(2), integer(3)})});
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                std::shared_ptr<ionsdk::IonParser> parser;
                CountInts counter;
                // The order matters: parser is used only after getInstance has returned 0. The sum
                // must be 1 + 2 + 3 = 6.
                if (ionsdk::IonParser::getInstance(parser, streamOf(input), &pool) != 0 ||
                    parser->parseIonSequence(&counter) != 0 || counter.sum != 6) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_LE(pool.pooledCount(), 3u);
}

TEST(IonSdkThreads, TextReadersCopyTheTableWhileSymbolsAreRegistered) {
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::SymbolTable> table;
    ASSERT_EQ(ionsdk::SymbolTable::createLocalSymbolTable(&chain, table), 0);
    ASSERT_EQ(table->stringToSymbol("name", 0), 4u);
    // No pooled readers: every parser opens a text reader and copies the shared table.
    ionsdk::IonReaderPool pool(0, table->accessIonSymbolTable(),
                               ionsdk::IonParser::defaultReaderOptions(), false,
                               &table->accessMutex());
    // Without the binary marker the bytes are read as Ion text.
    std::string text = "[1, 2, 3]";
    Bytes input(text.begin(), text.end());
    std::atomic<bool> done{false};
    std::thread registrar([&] {
        for (int i = 0; i < 2000; ++i) table->registerSymbol(("s" + std::to_string(i)).c_str(), 0);
        done = true;
    });
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            // At least 40 passes, and more until the registrar is done, so parsing overlaps the
            // registrations to their end.
            for (int i = 0; i < 40 || !done; ++i) {
                std::shared_ptr<ionsdk::IonParser> parser;
                CountInts counter;
                if (ionsdk::IonParser::getInstance(parser, streamOf(input), &pool) != 0 ||
                    parser->parseIonSequence(&counter) != 0 || counter.sum != 6) {
                    ++failures;
                }
            }
        });
    }
    registrar.join();
    for (auto& thread : readers) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(IonSdkThreads, RegistrationsGiveOneIdPerText) {
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::SymbolTable> table;
    ASSERT_EQ(ionsdk::SymbolTable::createLocalSymbolTable(&chain, table), 0);
    // Sized before the threads start and never resized; each thread appends only to its own inner
    // vector, so no lock is needed.
    std::vector<std::vector<ionsdk::SymbolID>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                std::string name = "name" + std::to_string(i);
                seen[t].push_back(table->registerSymbol(name.c_str(), 0));
                unsigned int length = 0;
                // The result is ignored; the call makes lookups run alongside registrations from
                // other threads.
                table->symbolToString(seen[t].back(), &length);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Equal vectors mean that every thread got the same id for the same text, whichever registered
    // it first.
    for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[t], seen[0]);
}

}  // namespace
