// Several threads reading the fragments of one book at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ContainerPacker.h"
#include "storage/BookFactory.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BinaryStorage.h"

namespace {

using namespace storagetest;
using qzsdk::qzSymbol;

// Unsigned, since it is added to symbol ids and used as the modulus that keeps an index inside the
// payload list.
constexpr std::uint32_t kFragments = 40;

// A container of kFragments sections numbered from the first book symbol; `payloads`
// receives their payloads.
ContainerSpec fragments(std::vector<Bytes>& payloads) {
    ContainerSpec spec;
    for (std::uint32_t i = 0; i < kFragments; ++i) {
        // Payload i belongs to symbol kFirstQZSymbol + i. The payloads are appended, so the
        // caller's list must arrive empty for that pairing to hold.
        payloads.push_back(ionPayload("fragment " + std::to_string(i)));
        spec.entities.push_back({qzsdk::kFirstQZSymbol + i, qzSymbol("section"), payloads.back()});
    }
    return spec;
}

// Fetches fragment `index` and reads it whole: true when it is its payload, byte for byte.
bool fetchesItsPayload(qzsdk::IBookStorage& storage, std::uint32_t index,
                       std::vector<Bytes> const& payloads) {
    std::shared_ptr<qzsdk::IObjectStream> object;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (storage.getObjectStream(object, qzsdk::kFirstQZSymbol + index) != 0 ||
        object->getStream(stream) != 0) {
        return false;
    }
    Bytes const& expected = payloads[index];
    // One byte more than expected, so a fragment that is too long shows: for a payload of 12 bytes
    // the buffer has 13, and a 13th byte read makes the sizes differ.
    Bytes read(expected.size() + 1);
    // Cut to the count really read, so a short read fails the comparison too. There is one read
    // call, which must deliver the whole fragment.
    read.resize(stream->readBytes(read.data(), static_cast<unsigned>(read.size())));
    return read == expected;
}

TEST(StorageThreads, FragmentsReadFromManyThreads) {
    qzsdk::BookFactory::initialize();
    std::vector<Bytes> payloads;
    ContainerSpec spec = fragments(payloads);
    // The map lists the first fragment under "container-1"; the threads ask getContainerEntities
    // about that same symbol while they read.
    spec.entities.push_back({qzSymbol("metadata"), qzSymbol("container_entity_map"),
                             entityMapPayload({{"container-1", {qzsdk::kFirstQZSymbol}}}, {})});
    // The process id keeps two runs at the same time from writing each other's file.
    std::string path = "/tmp/storage_threads." + std::to_string(getpid());
    ASSERT_TRUE(writeFile(path, packContainer(spec)));
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(qzsdk::openBinaryStorage(storage, path.c_str()), 0);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Thread t starts t fragments further on, so the threads read neighbours at the same
            // time. 200 rounds pass over the 40 fragments five times; thread 3 wraps at round 37,
            // where (37 + 3) % 40 is 0.
            for (std::uint32_t i = 0; i < 200; ++i) {
                // Every thread must get the whole fragment it asked for.
                if (!fetchesItsPayload(*storage, (i + t) % kFragments, payloads)) ++failures;
                std::vector<qzds::ImmutableString> names;
                if (storage->getContainerEntities(names, qzsdk::kFirstQZSymbol, 2) != 0) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // The storage is let go before its file is removed and before the factory is terminated.
    storage.reset();
    std::remove(path.c_str());
    qzsdk::BookFactory::terminate();
}

TEST(StorageThreads, ContainersJoinWhileFragmentsAreRead) {
    qzsdk::BookFactory::initialize();
    std::vector<Bytes> payloads;
    ContainerSpec spec = fragments(payloads);
    std::string base = "/tmp/storage_join." + std::to_string(getpid());
    std::vector<std::string> paths{base + ".0"};
    ASSERT_TRUE(writeFile(paths[0], packContainer(spec)));
    // Smaller containers, each with its own id and one fragment of its own.
    for (std::uint32_t c = 1; c <= 6; ++c) {
        ContainerSpec more;
        more.containerId = "container-" + std::to_string(c + 1);
        // Symbols 101 to 106 past the first lie outside the 0 to 39 of the first container, so no
        // joined fragment can stand in for one the threads check.
        more.entities.push_back(
            {qzsdk::kFirstQZSymbol + 100 + c, qzSymbol("section"), ionPayload("more")});
        paths.push_back(base + "." + std::to_string(c));
        ASSERT_TRUE(writeFile(paths.back(), packContainer(more)));
    }
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(qzsdk::openBinaryStorage(storage, paths[0].c_str()), 0);

    std::atomic<int> failures{0};
    std::atomic<bool> joined{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // A reader stops only when both hold: all joins are done and it has made 200 rounds.
            // Reading therefore spans every join, however long the joins take.
            for (std::uint32_t i = 0; !joined.load() || i < 200; ++i) {
                // 7 and 40 share no factor, so any 40 rounds in a row visit every fragment, in
                // jumps: thread 0 reads 0, 7, 14, 21, 28, 35, 2 and so on.
                std::uint32_t index = (i * 7 + static_cast<std::uint32_t>(t)) % kFragments;
                if (!fetchesItsPayload(*storage, index, payloads)) ++failures;
            }
        });
    }
    for (std::size_t c = 1; c < paths.size(); ++c) {
        qzds::ImmutableString id;
        // EXPECT, not ASSERT: an early return would destroy threads that are still joinable, which
        // ends the process, and would skip the flag they wait for.
        EXPECT_EQ(storage->addContainer(paths[c].c_str(), id), 0) << paths[c];
    }
    joined.store(true);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Every container joined: each one's own fragment is found.
    for (std::uint32_t c = 1; c <= 6; ++c) {
        std::shared_ptr<qzsdk::IObjectStream> object;
        EXPECT_EQ(storage->getObjectStream(object, qzsdk::kFirstQZSymbol + 100 + c), 0) << c;
    }
    storage.reset();
    for (auto const& path : paths) std::remove(path.c_str());
    qzsdk::BookFactory::terminate();
}

}  // namespace
