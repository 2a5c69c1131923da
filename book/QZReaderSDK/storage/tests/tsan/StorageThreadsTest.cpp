// Several threads reading the fragments of one book at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ContainerPacker.h"
#include "qzsdk/BookFactory.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BinaryStorage.h"

namespace {

using namespace storagetest;
using qzsdk::qzSymbol;

TEST(StorageThreads, FragmentsReadFromManyThreads) {
    qzsdk::BookFactory::initialize();
    ContainerSpec spec;
    for (std::uint32_t i = 0; i < 40; ++i) {
        spec.entities.push_back({qzsdk::kFirstQZSymbol + i, qzSymbol("section"),
                                 ionPayload("fragment " + std::to_string(i))});
    }
    spec.entities.push_back({qzSymbol("metadata"), qzSymbol("container_entity_map"),
                             entityMapPayload({{"container-1", {qzsdk::kFirstQZSymbol}}}, {})});
    std::string path = "/tmp/storage_threads." + std::to_string(getpid());
    ASSERT_TRUE(writeFile(path, packContainer(spec)));
    std::shared_ptr<qzsdk::IBookStorage> storage;
    ASSERT_EQ(qzsdk::openBinaryStorage(storage, path.c_str()), 0);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint32_t i = 0; i < 200; ++i) {
                std::shared_ptr<qzsdk::IObjectStream> object;
                qzsdk::SymbolID id = qzsdk::kFirstQZSymbol + (i + t) % 40;
                std::shared_ptr<qzio::__ISimpleIStream> stream;
                if (storage->getObjectStream(object, id) != 0 || object->getStream(stream) != 0) {
                    ++failures;
                    continue;
                }
                unsigned char buffer[64];
                if (stream->readBytes(buffer, sizeof buffer) == 0) ++failures;
                std::vector<qzds::ImmutableString> names;
                if (storage->getContainerEntities(names, qzsdk::kFirstQZSymbol, 2) != 0) {
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    storage.reset();
    std::remove(path.c_str());
    qzsdk::BookFactory::terminate();
}

}  // namespace
