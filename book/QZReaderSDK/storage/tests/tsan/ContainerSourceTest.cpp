// Byte ranges of container files: every read, cached or direct, returns the file's bytes,
// across block edges, at the file's end and after the cache has turned over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ContainerPacker.h"
#include "storage/ContainerSource.h"
#include "storage/ReadMostlyMutex.h"

namespace {

using qzsdk::ContainerFile;
using qzsdk::ContainerSource;

// A file of `size` bytes where every byte depends on its offset, removed afterwards.
class PatternFile {
  public:
    explicit PatternFile(std::size_t size) {
        char pattern[] = "/tmp/containersourceXXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0) std::abort();
        close(fd);
        path_ = pattern;
        bytes_.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes_[i] = static_cast<unsigned char>((i * 131 + i / 4096 * 7) & 0xff);
        }
        if (!storagetest::writeFile(path_, bytes_)) std::abort();
    }
    ~PatternFile() { unlink(path_.c_str()); }
    std::string const& path() const { return path_; }
    std::vector<unsigned char> slice(std::uint64_t offset, std::uint64_t length) const {
        return {bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes_.begin() + static_cast<std::ptrdiff_t>(offset + length)};
    }

  private:
    std::string path_;
    storagetest::Bytes bytes_;
};

// Reads [offset, offset + length) through the source in pieces of `piece` bytes.
std::vector<unsigned char> readRange(ContainerSource& source, unsigned short index,
                                     std::uint64_t offset, std::uint64_t length, unsigned piece) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    EXPECT_EQ(source.readRange(stream, index, offset, length), 0);
    std::vector<unsigned char> out(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < out.size()) {
        unsigned got = stream->readBytes(out.data() + done, piece);
        if (got == 0) break;
        done += got;
    }
    out.resize(done);
    // Nothing is read past the window.
    unsigned char extra = 0;
    EXPECT_EQ(stream->readBytes(&extra, 1), 0u);
    return out;
}

TEST(ContainerSource, RangesReadTheFilesBytes) {
    constexpr std::size_t B = ContainerFile::kBlockSize;
    // The file does not end on a block edge, so its last block is a short one.
    PatternFile file(40 * B + 123);
    ContainerSource source;
    unsigned short index = 0;
    ASSERT_EQ(source.openContainer(file.path().c_str(), index), 0);
    ASSERT_EQ(source.containerLength(index), 40 * B + 123);

    struct Case {
        std::uint64_t offset, length;
        unsigned piece;
    };
    const Case cases[] = {
        {0, 10, 10},                             // inside the first block
        {B - 3, 10, 10},                         // across one block edge
        {B - 1, 3 * B + 2, 1000},                // across several, in uneven pieces
        {5 * B, B, 4096},                        // exactly one block
        {40 * B, 123, 500},                      // the short last block
        {39 * B + 17, B + 106, 300},             // into the short last block
        {0, 40 * B + 123, 100000},               // the whole file, read directly
        {3, ContainerFile::kDirectReadSize, 1},  // byte by byte through the cache
    };
    for (int round = 0; round < 2; ++round) {  // the second round hits the cache
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "offset " << c.offset << " length " << c.length << " round " << round);
            EXPECT_EQ(readRange(source, index, c.offset, c.length, c.piece),
                      file.slice(c.offset, c.length));
        }
    }
    std::shared_ptr<qzio::__ISimpleIStream> outside;
    EXPECT_EQ(source.readRange(outside, index, 40 * B, 124), ContainerSource::kRangeOutsideFile);
}

TEST(ContainerSource, ReadsStayRightAfterTheCacheTurnsOver) {
    constexpr std::size_t B = ContainerFile::kBlockSize;
    const std::size_t blocks = 3 * ContainerFile::kShards * ContainerFile::kBlocksPerShard;
    PatternFile file(blocks * B);
    ContainerSource source;
    unsigned short index = 0;
    ASSERT_EQ(source.openContainer(file.path().c_str(), index), 0);
    // Several threads walk the blocks with different strides, each read checked.
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::uint64_t at = static_cast<std::uint64_t>(t) * 977;
            for (int i = 0; i < 2000; ++i) {
                at = (at + 4099 * static_cast<std::uint64_t>(t + 1)) % (blocks * B - 300);
                std::shared_ptr<qzio::__ISimpleIStream> stream;
                if (source.readRange(stream, index, at, 300) != 0) {
                    ++wrong[t];
                    continue;
                }
                std::vector<unsigned char> got(300);
                if (stream->readBytes(got.data(), 300) != 300 || got != file.slice(at, 300)) {
                    ++wrong[t];
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ContainerSource, StreamsOutliveTheirContainerAndTheSource) {
    constexpr std::size_t B = ContainerFile::kBlockSize;
    PatternFile file(8 * B);
    auto source = std::make_unique<ContainerSource>();
    unsigned short index = 0;
    ASSERT_EQ(source->openContainer(file.path().c_str(), index), 0);
    // Streams made on more threads than the file has handles, so every handle is used.
    const std::size_t count = qzsdk::ReadMostlyMutex::kSlots + 3;
    std::vector<std::shared_ptr<qzio::__ISimpleIStream>> streams(count);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < count; ++t) {
        threads.emplace_back(
            [&, t] { EXPECT_EQ(source->readRange(streams[t], index, t * 300, 2 * B), 0); });
    }
    for (auto& thread : threads) thread.join();

    source->closeContainer(index);
    std::shared_ptr<qzio::__ISimpleIStream> closed;
    EXPECT_EQ(source->readRange(closed, index, 0, 10), 1);
    EXPECT_EQ(source->containerLength(index), 0u);
    source.reset();
    // The file stays open for the streams, and they read past what the cache held.
    for (std::size_t t = 0; t < count; ++t) {
        ASSERT_TRUE(streams[t]);
        std::vector<unsigned char> got(2 * B);
        EXPECT_EQ(streams[t]->readBytes(got.data(), 2 * B), 2 * B);
        EXPECT_EQ(got, file.slice(t * 300, 2 * B)) << "stream " << t;
    }
}

}  // namespace
