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

TEST(StorageThreads, FragmentsReadFromManyThreads) {
    qzsdk::BookFactory::initialize();
    ContainerSpec spec;
    std::vector<Bytes> payloads;
    for (std::uint32_t i = 0; i < 40; ++i) {
        payloads.push_back(ionPayload("fragment " + std::to_string(i)));
        spec.entities.push_back({qzsdk::kFirstQZSymbol + i, qzSymbol("section"), payloads.back()});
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
                std::uint32_t index = (i + t) % 40;
                qzsdk::SymbolID id = qzsdk::kFirstQZSymbol + index;
                std::shared_ptr<qzio::__ISimpleIStream> stream;
                if (storage->getObjectStream(object, id) != 0 || object->getStream(stream) != 0) {
                    ++failures;
                    continue;
                }
                // Every thread must get the whole fragment it asked for, byte for byte.
                Bytes const& expected = payloads[index];
                Bytes read(expected.size() + 1);
                unsigned count = stream->readBytes(read.data(), static_cast<unsigned>(read.size()));
                read.resize(count);
                if (read != expected) ++failures;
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
