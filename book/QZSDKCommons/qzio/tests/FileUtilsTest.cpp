// Tests of the file name helpers, stream copies and file system helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "TempDir.h"
#include "TestKillPoints.h"
#include "qzio/FileUtils.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"

using namespace qzio;
using qztest::pattern;
using qztest::TempDir;
namespace fs = boost::filesystem;

// Checks path joining and splitting, stream copies and file system helpers, mostly through tables
// of inputs and expected results. Path tests work at the edges of the fixed buffers, where one
// character decides between success and refusal. Copy tests replace the output stream with small
// subclasses that record the block sizes or accept too little. The remaining tests work on real
// entries in a temporary directory. Many helpers return 0 for success and 1 for failure, while the
// copies return true or false.
struct CompleteNameCase {
    char const* directory;
    char const* name;
    char const* expected;  // null: refused
};

TEST(MakeCompleteFileName, JoinsDirectoryAndName) {
    std::string longDir(2046, 'd');
    std::string tooLongDir(2047, 'd');
    std::string longName(2047 - 2046 - 1, 'n');  // exactly fills the room after "/"
    // The separator is added only where neither side brings one, and doubled ones at the seam
    // become one. Backslashes turn into slashes one by one, so two in a row stay two. A null name
    // gives the directory alone, a null directory is refused. The directory of 2046 characters
    // fails with "x" because 2046 + 1 + 1 = 2048, one more than the 2047 that fit before the
    // terminator.
    CompleteNameCase cases[] = {
        {"", "book", "./book"},          {"dir/", "/book", "dir/book"},
        {"dir", "book", "dir/book"},     {"dir", nullptr, "dir"},
        {"a\\\\b", "c", "a//b/c"},       {"dir", "/book", "dir/book"},
        {nullptr, "book", nullptr},      {tooLongDir.c_str(), "x", nullptr},
        {longDir.c_str(), "x", nullptr},
    };
    for (auto const& c : cases) {
        char out[FileSystemUtils::kPathBufferSize];
        char* result = FileSystemUtils::makeCompleteFileName(out, c.directory, c.name);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, nullptr) << (c.directory ? c.directory : "(null)");
        } else {
            ASSERT_NE(result, nullptr) << c.directory;
            EXPECT_STREQ(result, c.expected);
        }
    }
    std::string fits(2040, 'd');
    std::string name(6, 'n');  // 2040 + '/' + 6 = 2047 characters
    char out[FileSystemUtils::kPathBufferSize];
    ASSERT_NE(FileSystemUtils::makeCompleteFileName(out, fits.c_str(), name.c_str()), nullptr);
    EXPECT_EQ(std::strlen(out), 2047u);
    // One more character makes 2048, which leaves no room for the terminator, so the join is
    // refused rather than cut.
    name += 'n';
    EXPECT_EQ(FileSystemUtils::makeCompleteFileName(out, fits.c_str(), name.c_str()), nullptr);
}

TEST(SplitCompletePath, DirectoryAndName) {
    // The split is at the last separator, which goes into neither part. "/top" and "a.bin" give
    // the same directory, so a caller cannot tell from the parts that the path was absolute.
    struct Case {
        char const* path;
        char const* directory;
        char const* name;
    } cases[] = {
        {"books/a.bin", "books", "a.bin"},
        {"a.bin", "", "a.bin"},
        {"x\\y/z", "x/y", "z"},
        {"/top", "", "top"},
    };
    for (auto const& c : cases) {
        char directory[2049];
        char name[2048];
        FileSystemUtils::splitCompletePath(directory, name, c.path);
        EXPECT_STREQ(directory, c.directory) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

TEST(SplitCompletePath, OverlongNameIsCutAndTerminated) {
    std::string path = "d/" + std::string(3000, 'n');
    char directory[2049];
    char name[2048 + 16];
    // The 16 spare bytes filled with X make a terminator stored too late visible: the length would
    // come out above 2047.
    std::memset(name, 'X', sizeof name);
    FileSystemUtils::splitCompletePath(directory, name, path.c_str());
    EXPECT_EQ(std::strlen(name), 2047u);
    // A directory that does not fit its buffer with its terminator gives nothing, and
    // nothing is written past the buffer.
    for (std::size_t length : {std::size_t{2100}, std::size_t{2048}}) {
        // 2048 is the shortest length that fails, since the terminator would be byte 2049. Unlike
        // a long name, a long directory is not cut, because a shortened one would name a different
        // place.
        std::string deep = std::string(length, 'd') + "/n";
        char guarded[2048 + 16];
        std::memset(guarded, 'X', sizeof guarded);
        FileSystemUtils::splitCompletePath(guarded, name, deep.c_str());
        EXPECT_STREQ(guarded, "") << length;
        // Index 2048 is the first byte past a 2048-byte buffer, so it must keep its X.
        EXPECT_EQ(guarded[2048], 'X') << length;
    }
    // 2047 characters and the terminator fill the 2048 bytes exactly.
    std::string fits = std::string(2047, 'd') + "/n";
    FileSystemUtils::splitCompletePath(directory, name, fits.c_str());
    EXPECT_EQ(std::strlen(directory), 2047u);
    EXPECT_STREQ(name, "n");
}

TEST(FilenameUtils, LeafAndParentIgnoreTrailingSeparatorsAndDots) {
    std::string out;
    FilenameUtils::leaf(out, "/x/y/");
    EXPECT_EQ(out, "y");
    FilenameUtils::parentPath(out, "/x/y/");
    EXPECT_EQ(out, "/x");
    FilenameUtils::leaf(out, "a/./b");
    EXPECT_EQ(out, "b");
    FilenameUtils::parentPath(out, "a/./b");
    EXPECT_EQ(out, "a");
    FilenameUtils::leaf(out, "");
    EXPECT_EQ(out, "");
    fs::path p;
    FilenameUtils::stringToPath(p, "dir");
    FilenameUtils::appendToPath(p, "file");
    FilenameUtils::pathToString(out, p);
    EXPECT_EQ(out, "dir/file");
}

TEST(FilenameUtils, JoinUnderRootRefusesEscapes) {
    // Backslashes count as separators, so "\etc" is absolute and "a\..\x" has a parent step. That
    // last name would still end up under the root, yet it is refused: a ".." component is not
    // resolved but rejected. Only whole components count, which is why "..a" and "b.." pass.
    struct Case {
        char const* name;
        char const* expected;  // null: refused
    } cases[] = {
        {"res/img.png", "/root/res/img.png"},
        {"./a//b", "/root/a/b"},
        {"/etc/passwd", nullptr},
        {"\\etc", nullptr},
        {"..", nullptr},
        {"a/../../x", nullptr},
        {"a\\..\\x", nullptr},
        {"", nullptr},
        {".", nullptr},
        {"..a/b..", "/root/..a/b.."},
    };
    for (auto const& c : cases) {
        // A preset value shows that a refusal leaves the output path as it was.
        fs::path out = "unchanged";
        int result = FilenameUtils::joinUnderRoot(out, "/root", c.name);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, 1) << c.name;
            EXPECT_EQ(out, "unchanged");
        } else {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_EQ(out.string(), c.expected);
        }
    }
    fs::path out;
    // The explicit length keeps the zero byte in the string. Such a name must be refused, as C
    // file calls would stop at the zero and open "a" instead.
    EXPECT_EQ(FilenameUtils::joinUnderRoot(out, "/root", std::string("a\0b", 3)), 1);
}

TEST(CopyStreams, CopiesInBlocksAndRestoresThePosition) {
    // Records the size of each write and passes the bytes on, so the test can see how the copy is
    // divided.
    struct CountingOut : __SimpleOStream_Buffer {
        std::vector<unsigned int> writes;
        unsigned int writeBytes(unsigned char const* d, unsigned int n) override {
            writes.push_back(n);
            return __SimpleOStream_Buffer::writeBytes(d, n);
        }
    };
    auto bytes = pattern(10000);
    auto in = std::make_shared<__SimpleIStream_Buffer>(bytes.data(), 10000, false);
    // The copy must start at 0 wherever the cursor stands, and put it back afterwards. The
    // recorded blocks add up to 4096 + 4096 + 1808 = 10000, so the 77 bytes before the cursor are
    // copied too.
    in->seekAbsolute(77);
    auto out = std::make_shared<CountingOut>();
    EXPECT_TRUE(FileSystemUtils::copyInStreamToOutStream(in, out));
    EXPECT_EQ(out->writes, (std::vector<unsigned int>{4096, 4096, 1808}));
    EXPECT_EQ(in->position(), 77u);

    // Copying nothing counts as failure here, so callers cannot take false to mean a write error
    // alone.
    auto empty = std::make_shared<__SimpleIStream_Buffer>(bytes.data(), 0, false);
    auto out2 = std::make_shared<CountingOut>();
    EXPECT_FALSE(FileSystemUtils::copyInStreamToOutStream(empty, out2));
    EXPECT_TRUE(out2->writes.empty());
    EXPECT_FALSE(FileSystemUtils::copyInStreamToOutStream(nullptr, out2));
}

TEST(CopyStreams, ShortWriteFails) {
    struct Full : __SimpleOStream_Buffer {
        // Reports half of the bytes as written, 50 of 100. The copy must compare the count with
        // what it asked for, not merely with zero.
        unsigned int writeBytes(unsigned char const*, unsigned int n) override { return n / 2; }
    };
    auto bytes = pattern(100);
    auto in = std::make_shared<__SimpleIStream_Buffer>(bytes.data(), 100, false);
    EXPECT_FALSE(FileSystemUtils::copyInStreamToOutStream(in, std::make_shared<Full>()));
}

TEST(CopyStreams, ToFile) {
    TempDir dir;
    auto bytes = pattern(5000);
    auto in = std::make_shared<__SimpleIStream_Buffer>(bytes.data(), 5000, false);
    EXPECT_TRUE(FileSystemUtils::copyInStreamToFile(in, dir.file("copy")));
    __SimpleIStream_File back(dir.file("copy"));
    EXPECT_EQ(back.dataLength(), 5000u);
    // The copy does not create missing parent directories.
    EXPECT_FALSE(FileSystemUtils::copyInStreamToFile(in, dir.file("no/dir/copy")));
}

// A file that may not hold every byte (as on a full disk) fails the copy, also when the bytes
// that cannot go out are the ones left buffered until the file closes.
TEST(CopyStreams, ToAFileThatCannotHoldTheBytesFails) {
    TempDir dir;
    // Both sizes exceed the limit of 8 but may fail at different moments: 16 bytes can sit in the
    // stdio buffer until the close, while 5000 take more than one block of 4096.
    for (unsigned size : {16u, 5000u}) {
        SCOPED_TRACE(size);
        auto bytes = pattern(size);
        auto in = std::make_shared<__SimpleIStream_Buffer>(bytes.data(), size, false);
        int const answeredTrue = testkill::runUnderFileSizeLimit(
            8, [&] { return FileSystemUtils::copyInStreamToFile(in, dir.file("copy")) ? 1 : 0; });
        EXPECT_EQ(answeredTrue, 0);
    }
}

TEST(FileSystem, ExistsAndDelete) {
    TempDir dir;
    // 0 means that the path exists, and directories count as well as files.
    EXPECT_EQ(FileSystemUtils::fileExists(dir.path()), 0);
    std::string file = dir.write("f", pattern(1));
    EXPECT_EQ(FileSystemUtils::fileExists(file), 0);
    EXPECT_EQ(FileSystemUtils::fileExists(dir.file("none")), 1);
    std::string sub;
    ASSERT_EQ(FileSystemUtils::createUniqueDirectory(dir.path(), sub), 0);
    std::string inner;
    // The file inside makes the directory non-empty, so the deletion below has to remove contents
    // first.
    ASSERT_EQ(FileSystemUtils::createUniqueFile(sub, inner), 0);
    EXPECT_EQ(FileSystemUtils::deleteDirectory(sub), 0);
    EXPECT_EQ(FileSystemUtils::fileExists(sub), 1);
}

TEST(FileSystem, UniqueEntriesArePrivate) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct stat st;
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: full access for the owner and
    // none for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string file;
    // The call creates the file as well as choosing its name, which is why stat finds an empty
    // regular file at once.
    ASSERT_EQ(FileSystemUtils::createUniqueFile(dir.path(), file), 0);
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string other;
    ASSERT_EQ(FileSystemUtils::createUniqueFile(dir.path(), other), 0);
    EXPECT_NE(file, other);
}

TEST(FileSystem, UniqueEntriesNeedADirectory) {
    TempDir dir;
    std::string file = dir.write("plain", pattern(1));
    // Neither a plain file nor a missing path can serve as the parent, and a failed call must not
    // touch the output name.
    std::string out = "unchanged";
    EXPECT_EQ(FileSystemUtils::createUniqueFile(file, out), 1);
    EXPECT_EQ(FileSystemUtils::createUniqueDirectory(file, out), 1);
    EXPECT_EQ(FileSystemUtils::createUniqueFile(dir.file("none"), out), 1);
    EXPECT_EQ(out, "unchanged");
}
