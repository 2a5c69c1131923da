// Cache files on disk: the LZPC form round trip, its limits, damaged files, safe writes,
// folder names and pruning by age.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "qz/render/document/PersistentCache.h"

namespace {

namespace fs = std::filesystem;
namespace persist = qz::persist;
using Bytes = std::vector<uint8_t>;

// Gives a test a new, empty folder and removes it with its contents at the end of the scope.
// Several tests count the folder's entries, which works because nothing else writes there.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "qz-cache-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
        // writable string.
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code the removal does not throw on a file system error; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string file(const char* name) const { return (fs::path(path) / name).string(); }
    fs::path path;
};

// Writes the bytes directly, without the cache's own writer, so that tests can place damaged
// images. The stream is a temporary, so it is flushed and closed before the function returns and
// the file can be read at once.
void writeRaw(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated. Such data hardly
// compresses, unlike textBytes.
Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

// Repeats one sentence up to the wanted length, which gives data that compresses very well.
Bytes textBytes(size_t n) {
    const std::string line = "It was the best of times, it was the worst of times. ";
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(line[i % line.size()]);
    return b;
}

// The LZPC image with a chosen size record and block.
Bytes lzpc(uint32_t sizeRecord, const Bytes& block) {
    // The size record follows the magic with its low byte first: 5000 is 0x1388 and becomes 88 13
    // 00 00. It is whatever the caller passes and need not match the block, which the damaged
    // cases rely on.
    const uint8_t head[] = {'L',
                            'Z',
                            'P',
                            'C',
                            static_cast<uint8_t>(sizeRecord),
                            static_cast<uint8_t>(sizeRecord >> 8),
                            static_cast<uint8_t>(sizeRecord >> 16),
                            static_cast<uint8_t>(sizeRecord >> 24)};
    // Made at its full size: GCC 12 at -O2 warns of a growing copy of the head (a false bound).
    Bytes b(sizeof head + block.size());
    std::copy(std::begin(head), std::end(head), b.begin());
    std::copy(block.begin(), block.end(), b.begin() + sizeof head);
    return b;
}

Bytes lz4Block(const Bytes& payload) {
    // LZ4_compressBound gives the largest size a block can reach, so compression cannot run out of
    // room. The buffer is then cut to the bytes really written, since trailing zeros would become
    // part of the block.
    Bytes block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(payload.size()))));
    const int n = LZ4_compress_default(
        reinterpret_cast<const char*>(payload.data()), reinterpret_cast<char*>(block.data()),
        static_cast<int>(payload.size()), static_cast<int>(block.size()));
    block.resize(static_cast<size_t>(n));
    return block;
}

// Copies the result into a vector for easy comparison, as the buffer is freed on return. When
// reading fails, the caller's vector keeps its former contents.
bool read(const std::string& path, Bytes& out) {
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t length = 0;
    if (!persist::readFile(path, buffer, length)) return false;
    out.assign(buffer.get(), buffer.get() + length);
    return true;
}

TEST(PersistentCache, WrittenFilesReadBackTheSameBytes) {
    TempFolder dir;
    // Covers no bytes, a single byte, data that shrinks, data that does not, and a start of the
    // magic that is too short to be taken for it.
    const Bytes payloads[] = {{}, {42}, textBytes(100000), randomBytes(70000, 1), {'L', 'Z'}};
    for (bool compress : {true, false}) {
        for (const Bytes& p : payloads) {
            SCOPED_TRACE(testing::Message() << p.size() << (compress ? " compressed" : " plain"));
            // The same name serves each round, so each write after the first also has to replace
            // an existing file.
            const std::string path = dir.file("cache");
            ASSERT_TRUE(
                persist::writeFile(path, p.data(), static_cast<uint32_t>(p.size()), compress));
            Bytes back;
            ASSERT_TRUE(read(path, back));
            EXPECT_EQ(back, p);
        }
    }
    // Plain data that itself begins with the magic is taken for an LZPC image.
    const Bytes tricky = {'L', 'Z', 'P', 'C', 1};
    // Writing these bytes succeeds; it is reading that refuses them. They start with the magic,
    // but five bytes are fewer than the eight of a complete head.
    ASSERT_TRUE(persist::writeFile(dir.file("tricky"), tricky.data(), 5, false));
    Bytes back;
    EXPECT_FALSE(read(dir.file("tricky"), back));
    // No temporary file is left beside the targets.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 2);
}

TEST(PersistentCache, CompressedFilesAreLzpcImages) {
    TempFolder dir;
    const Bytes p = textBytes(5000);
    ASSERT_TRUE(persist::writeFile(dir.file("c"), p.data(), 5000, true));
    std::ifstream in(dir.file("c"), std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Asserted first because the slice of bytes 4 to 7 below would otherwise run past the end of a
    // short file.
    ASSERT_GE(file.size(), 8u);
    EXPECT_TRUE(persist::isCompressed(file.data(), file.size()));
    EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 8), (Bytes{0x88, 0x13, 0, 0}));
    // The limit is loose on purpose: it shows that 5000 bytes of repeated text really shrank,
    // without tying the test to an exact LZ4 output size.
    EXPECT_LT(file.size(), 1000u);
}

TEST(PersistentCache, ShortAndForeignFilesArePayloads) {
    TempFolder dir;
    // The first three are too short to hold the magic. The last has a full head but a different
    // first letter, so its nine bytes must come back whole, with nothing stripped.
    const Bytes cases[] = {{}, {'L'}, {'L', 'Z', 'P'}, {'X', 'Z', 'P', 'C', 0, 0, 0, 0, 9}};
    for (const Bytes& c : cases) {
        writeRaw(dir.file("f"), c);
        Bytes back;
        ASSERT_TRUE(read(dir.file("f"), back)) << c.size();
        EXPECT_EQ(back, c);
    }
    Bytes back;
    // A missing file is a failure, whereas the empty file above reads successfully as an empty
    // payload.
    EXPECT_FALSE(read(dir.file("missing"), back));
}

TEST(PersistentCache, DamagedImagesAreRefused) {
    TempFolder dir;
    const Bytes payload = textBytes(20000);
    const Bytes block = lz4Block(payload);
    // Each case pairs a file with the start of its error message. A message that ends in a newline
    // is complete, while "failed to decompress: " is followed by more text that is not compared.
    // Both files over the limit hold a sound block, so their message shows that the size record
    // alone gets them refused.
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"magic only",
         {'L', 'Z', 'P', 'C'},
         "persist: error:  compressed file has invalid length\n"},
        {"seven bytes",
         {'L', 'Z', 'P', 'C', 1, 0, 0},
         "persist: error:  compressed file has invalid length\n"},
        {"truncated block", lzpc(20000, Bytes(block.begin(), block.begin() + block.size() / 2)),
         "persist: error:  failed to decompress: "},
        {"record too small for the block", lzpc(100, block),
         "persist: error:  failed to decompress: "},
        {"garbage block", lzpc(20000, randomBytes(300, 7)),
         "persist: error:  failed to decompress: "},
        {"record over the limit", lzpc(persist::kMaxPayloadBytes + 1, block),
         "persist: error:  size record in compressed file too large\n"},
        {"largest record", lzpc(0xFFFFFFFFu, block),
         "persist: error:  size record in compressed file too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(dir.file("bad"), c.file);
        Bytes back;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(read(dir.file("bad"), back));
        const std::string err = testing::internal::GetCapturedStderr();
        // Cutting the output to the expected length makes this a prefix comparison, and a mismatch
        // still prints the text that was found.
        EXPECT_EQ(err.substr(0, std::strlen(c.message)), c.message);
    }
}

TEST(PersistentCache, SizeRecordLimit) {
    // A single repeated letter keeps the block small even though the payload has the largest size
    // allowed.
    const Bytes payload(persist::kMaxPayloadBytes, 'a');
    const Bytes block = lz4Block(payload);
    std::unique_ptr<uint8_t[]> out;
    uint32_t length = 0;
    // The limit itself is allowed. The same block with a record just one higher is refused below,
    // so the difference lies in the record and not in the data.
    const Bytes exact = lzpc(persist::kMaxPayloadBytes, block);
    ASSERT_TRUE(persist::decompress(exact.data(), exact.size(), out, length));
    EXPECT_EQ(length, persist::kMaxPayloadBytes);
    EXPECT_EQ(out[length - 1], 'a');
    const Bytes over = lzpc(persist::kMaxPayloadBytes + 1, block);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(persist::decompress(over.data(), over.size(), out, length));
    testing::internal::GetCapturedStderr();

    // A block that decodes to fewer bytes than recorded is accepted with its own length.
    const Bytes shorter = lzpc(5000, lz4Block(textBytes(3000)));
    ASSERT_TRUE(persist::decompress(shorter.data(), shorter.size(), out, length));
    EXPECT_EQ(length, 3000u);
}

TEST(PersistentCache, PlainFilesOverTheLimitAreRefused) {
    TempFolder dir;
    // The limit holds for files without the magic too: exactly kMaxPayloadBytes can be read, and
    // the one byte added below tips the file over.
    Bytes big(persist::kMaxPayloadBytes, 'z');
    writeRaw(dir.file("big"), big);
    Bytes back;
    EXPECT_TRUE(read(dir.file("big"), back));
    EXPECT_EQ(back.size(), persist::kMaxPayloadBytes);
    big.push_back('z');
    writeRaw(dir.file("big"), big);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read(dir.file("big"), back));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(PersistentCache, FailedWritesLeaveTheOldFile) {
    TempFolder dir;
    const Bytes old = {1, 2, 3};
    ASSERT_TRUE(persist::writeFile(dir.file("keep"), old.data(), 3, false));
    testing::internal::CaptureStderr();
    // The writer does not create the missing parent folder, so it fails on opening, and the
    // message names the target the caller asked for.
    EXPECT_FALSE(persist::writeFile(dir.file("missing/sub"), old.data(), 3, true));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "persist: error:  unable to open file for writing: " + dir.file("missing/sub") + "\n");
    // A directory in the target's place: the data is written aside but cannot replace it.
    fs::create_directory(dir.file("taken"));
    // The inner folder keeps "taken" from being empty, so it cannot be removed as an empty folder
    // to make way for the file.
    fs::create_directory(dir.file("taken/inner"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(persist::writeFile(dir.file("taken"), old.data(), 3, false));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(dir.file("taken")));
    // Just "keep" and "taken" may remain: the data written aside has to be cleaned up once the
    // replacement fails.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 2);
    Bytes back;
    ASSERT_TRUE(read(dir.file("keep"), back));
    EXPECT_EQ(back, old);
}

TEST(PersistentCache, FolderAndFileNames) {
    TempFolder dir;
    const std::string made = persist::createCacheFolder(dir.path.c_str(), ".pagination.cache");
    EXPECT_EQ(made, dir.file(".pagination.cache"));
    EXPECT_TRUE(fs::is_directory(made));
    // Without a name the folder itself is created, together with its missing parents a and b.
    const std::string deeper = persist::createCacheFolder(dir.file("a/b/c").c_str(), nullptr);
    EXPECT_TRUE(fs::is_directory(deeper));
    testing::internal::CaptureStderr();
    writeRaw(dir.file("plain"), {1});
    // "plain" is a file, so no folder can be made inside it. The path is returned all the same,
    // and the failure shows in the error output, not in the result.
    const std::string blocked = persist::createCacheFolder(dir.file("plain").c_str(), "sub");
    EXPECT_EQ(blocked, dir.file("plain/sub"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Creating cache folder"),
              std::string::npos);

    EXPECT_EQ(persist::joinPath("/c/.pagination.cache", "1f2e"), "/c/.pagination.cache/1f2e");
    // A refused name gives an empty path, not an error. The list covers the empty name, the two
    // dot names and names with a slash, whether relative, absolute or leading upwards, so that a
    // joined path stays inside its folder.
    for (const char* bad : {"", ".", "..", "../x", "/etc/passwd", "a/b"}) {
        EXPECT_EQ(persist::joinPath("/c", bad), "") << bad;
    }
    EXPECT_EQ(persist::joinPath("/c", nullptr), "");
    EXPECT_TRUE(persist::samePath("/c/x", "/c/x"));
    EXPECT_FALSE(persist::samePath("/c/x", "/c/y"));
    EXPECT_TRUE(persist::isSet("x"));
    EXPECT_FALSE(persist::isSet(""));
}

// Sets the access and modification times to the same given second, so the order of ages comes from
// the test and not from how fast the files were written. It returns void because ASSERT_EQ needs
// that in a helper.
void touch(const std::string& path, time_t seconds) {
    writeRaw(path, {1});
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Directory iteration has no fixed order, so the names are sorted before they are compared.
// Subfolders appear by name and are not entered.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PersistentCache, PruningRemovesTheOldestFilesOnly) {
    // The link's target lives in a folder of its own and, at time 100, is older than the files
    // beside the link. Pruning that followed the link would pick it first.
    TempFolder outside;
    touch(outside.file("target"), 100);
    TempFolder dir;
    touch(dir.file("b"), 2000);
    touch(dir.file("a"), 2000);  // same time as b: its path sorts first, so it goes first
    touch(dir.file("old"), 1000);
    touch(dir.file("new"), 3000);
    fs::create_directory(dir.file("sub"));
    // This is the oldest file of all, so pruning that went into subfolders would remove it before
    // the others.
    touch(dir.file("sub/inner"), 10);
    fs::create_symlink(outside.file("target"), dir.file("link"));

    // The limit of 4 is met by a, b, old and new. The link and the subfolder do not count, or
    // something would have been removed here.
    EXPECT_TRUE(persist::pruneCacheFolder(dir.path.string(), 4));
    EXPECT_EQ(names(dir.path), (std::vector<std::string>{"a", "b", "link", "new", "old", "sub"}));
    // Two of the four must go: first old at 1000, then a, which wins the tie with b at 2000.
    EXPECT_TRUE(persist::pruneCacheFolder(dir.path.string(), 2));
    EXPECT_EQ(names(dir.path), (std::vector<std::string>{"b", "link", "new", "sub"}));
    EXPECT_TRUE(persist::pruneCacheFolder(dir.path.string(), 1));
    EXPECT_EQ(names(dir.path), (std::vector<std::string>{"link", "new", "sub"}));
    // A limit of 0 empties the folder of regular files, yet the link and the subfolder stay.
    EXPECT_TRUE(persist::pruneCacheFolder(dir.path.string(), 0));
    EXPECT_EQ(names(dir.path), (std::vector<std::string>{"link", "sub"}));
    EXPECT_TRUE(fs::exists(dir.file("sub/inner")));
    EXPECT_TRUE(fs::exists(outside.file("target")));

    testing::internal::CaptureStderr();
    // A folder that does not exist is a failure even though there is nothing to remove. The rfind
    // from position 0 below tests for a prefix, since the rest of the message varies with the
    // path.
    EXPECT_FALSE(persist::pruneCacheFolder(dir.file("nowhere"), 0));
    EXPECT_EQ(
        testing::internal::GetCapturedStderr().rfind("persist: error:  Access cache folder (", 0),
        0u);
}

}  // namespace
