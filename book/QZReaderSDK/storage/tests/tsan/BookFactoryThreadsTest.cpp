// Books opened through the factory on several threads while another thread changes the
// supported SDL names and starts and ends the library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ContainerPacker.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using namespace storagetest;
using qzsdk::BookFactory;
using qzsdk::qzSymbol;

// Opens one packed book 90 times from three threads while a fourth keeps replacing the supported
// SDL names and starting and ending the library. The book requires "sdl.a", so an open may succeed
// or be refused depending on the moment; the test checks that no other outcome appears. The
// container is written before any thread starts, and the changer runs until all readers are done.
TEST(BookFactoryThreads, BooksOpenWhileSDLNamesChange) {
    BookFactory::initialize();
    ContainerSpec spec;
    PackedEntity section;
    section.id = qzSymbol("language");
    section.type = qzSymbol("section");
    section.payload = ionPayload("s1");
    PackedEntity sdl;
    sdl.id = qzSymbol("metadata");
    sdl.type = qzSymbol("qz.sdl_version");
    sdl.payload = sdlVersionPayload({{"sdl.a", 1}});
    spec.entities = {section, sdl};
    std::string path = "/tmp/factory_threads." + std::to_string(getpid());
    // Asserted before the threads exist: returning early with a joinable std::thread would end the
    // process.
    ASSERT_TRUE(writeFile(path, packContainer(spec)));

    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::thread changer([&] {
        for (int i = 0; !stop; ++i) {
            // Either name set is one the book passes or one it fails.
            BookFactory::setSupportedSDLVersions(i % 2
                                                     ? std::map<std::string, unsigned>{{"sdl.a", 1}}
                                                     : std::map<std::string, unsigned>{{"x", 1}});
            BookFactory::initialize();
            BookFactory::terminate();
        }
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 30; ++i) {
                std::shared_ptr<qzsdk::IDigitalBook> book;
                int result = BookFactory::getBook(path.c_str(), book);
                // Allows 0 with a book or 18 without one; a code and pointer that disagree also
                // count as unexpected.
                if ((result != 0 && result != 18) || (result == 0) != (book != nullptr)) {
                    ++unexpected;
                }
            }
        });
    }
    for (auto& reader : readers) reader.join();
    // Set only after the readers have joined, so the changes go on through every open.
    stop = true;
    changer.join();
    EXPECT_EQ(unexpected.load(), 0);
    std::remove(path.c_str());
    BookFactory::terminate();
}

}  // namespace
