// Tests of file handles: kinds of entries, links, sizes, removal, directory creation,
// permissions, ownership and streams.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ToolkitTestSupport.h"
#include "fs/FileHandle.h"

// Every ownership change this program asks for, in order, as (path, user, group); the call is
// passed on to the C library.
namespace {
// Checks file handles against real entries that the fixture creates for each test, comparing what
// a handle reports or does with direct system calls on the same paths. A chown defined here stands
// in front of the C library's and notes each call in a global list before passing it on, so
// ownership requests can be checked without root. That list outlives the single tests, so a test
// that reads it has to clear it first. The navigation cases at the end compare path text only and
// need no entries on disk.
struct ChownCall {
    std::string path;
    uid_t user;
    gid_t group;
};
std::vector<ChownCall> g_chownCalls;
}  // namespace

// A definition in the program itself is found before the C library's when symbols are resolved at
// load time, so calls from the handle code linked with it arrive here too.
extern "C" int chown(const char* path, uid_t user, gid_t group) noexcept {
    using Chown = int (*)(const char*, uid_t, gid_t);
    // RTLD_NEXT asks for the next definition after this one; a plain lookup could find this
    // function again and recurse. Being static, the lookup runs once.
    static const auto libc = reinterpret_cast<Chown>(dlsym(RTLD_NEXT, "chown"));
    // Recorded before the call is made, so a change the system refuses is listed as well.
    g_chownCalls.push_back({path, user, group});
    if (!libc) {
        errno = ENOSYS;
        return -1;
    }
    return libc(path, user, group);
}

using pndk::fs::FileHandle;
using toolkit_test::lexists;
using toolkit_test::TempDir;
using toolkit_test::writeFile;

namespace {

class FileHandleTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a half-built tree.
        ASSERT_FALSE(dir.path().empty());
        writeFile(dir / "file", "12345");
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
        ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "to-file").c_str()), 0);
        ASSERT_EQ(::symlink((dir / "sub").c_str(), (dir / "to-sub").c_str()), 0);
        // The target is never created, so the link itself exists while anything that follows it
        // finds nothing.
        ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    }

    TempDir dir;
};

struct KindCase {
    const char* name;
    bool exists, isFile, isDirectory, isLink;
    std::int64_t size;
};

// A link answers with its target's kind and size and is also reported as a link. A dangling link
// answers like a missing path, even to IsSymbolicLink, and a directory has size 0.
TEST_F(FileHandleTest, KindOfEachEntry) {
    const KindCase cases[] = {
        {"file", true, true, false, false, 5},       {"sub", true, false, true, false, 0},
        {"to-file", true, true, false, true, 5},     {"to-sub", true, false, true, true, 0},
        {"dangling", false, false, false, false, 0}, {"missing", false, false, false, false, 0},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FileHandle h(dir / c.name);
        EXPECT_EQ(h.Exists(), c.exists);
        EXPECT_EQ(h.IsFile(), c.isFile);
        EXPECT_EQ(h.IsDirectory(), c.isDirectory);
        EXPECT_EQ(h.IsSymbolicLink(), c.isLink);
        EXPECT_EQ(h.Size(), c.size);
    }
}

TEST_F(FileHandleTest, LinkReportsItsTargetsStatus) {
    // Linux gives a symbolic link itself the mode 0777, so reading 0640 through the link shows
    // that the target was asked.
    ASSERT_EQ(::chmod((dir / "file").c_str(), 0640), 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "file").c_str(), &st), 0);
    const FileHandle link(dir / "to-file");
    EXPECT_EQ(link.Permissions(), 0640u);
    EXPECT_EQ(link.ModificationTime(), static_cast<std::int64_t>(st.st_mtime));
    EXPECT_EQ(link.UserId(), st.st_uid);
    EXPECT_EQ(link.GroupId(), st.st_gid);
}

// User and group 0 are also root's ids, so a caller has to ask Exists to tell a missing entry from
// one that root owns.
TEST_F(FileHandleTest, MissingEntryReportsZeroes) {
    const FileHandle h(dir / "missing");
    EXPECT_EQ(h.ModificationTime(), 0);
    EXPECT_EQ(h.UserId(), 0u);
    EXPECT_EQ(h.GroupId(), 0u);
    EXPECT_EQ(h.Permissions(), 0u);
}

TEST_F(FileHandleTest, FilesOfTwoGibibytesAndMoreExistWithTheirSize) {
    const std::string big = dir / "big";
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The size is 4294967303; cut down to 32 bits it would read as 7, so a narrow type anywhere on
    // the way shows up.
    const off_t size = (off_t{1} << 32) + 7;  // sparse: no blocks are written
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    const FileHandle h(big);
    EXPECT_TRUE(h.Exists());
    EXPECT_TRUE(h.IsFile());
    EXPECT_EQ(h.Size(), static_cast<std::int64_t>(size));
}

// Removing a link takes away the link and leaves its target. A dangling link is refused and stays,
// as does a directory, even an empty one.
TEST_F(FileHandleTest, RemoveDeletesFilesAndLinksButNeverDirectories) {
    FileHandle toFile(dir / "to-file");
    EXPECT_TRUE(toFile.Remove());
    EXPECT_FALSE(lexists(dir / "to-file"));
    EXPECT_TRUE(lexists(dir / "file"));

    FileHandle toSub(dir / "to-sub");
    EXPECT_TRUE(toSub.Remove());
    EXPECT_FALSE(lexists(dir / "to-sub"));
    EXPECT_TRUE(lexists(dir / "sub"));

    FileHandle dangling(dir / "dangling");
    EXPECT_FALSE(dangling.Remove());
    EXPECT_TRUE(lexists(dir / "dangling"));

    FileHandle sub(dir / "sub");
    EXPECT_FALSE(sub.Remove());
    EXPECT_TRUE(lexists(dir / "sub"));

    FileHandle file(dir / "file");
    EXPECT_TRUE(file.Remove());
    EXPECT_FALSE(file.Exists());
    // A second removal finds nothing at the path and reports false, unlike RemoveDirectory, which
    // reports true for a missing path.
    EXPECT_FALSE(file.Remove());
}

// True does not mean that a directory was deleted. A missing path and a dangling link both give
// true with nothing changed, a link to a directory loses only the link, and a plain file is
// deleted. A directory with something in it gives false and is left whole.
TEST_F(FileHandleTest, RemoveDirectoryCases) {
    FileHandle missing(dir / "missing");
    EXPECT_TRUE(missing.RemoveDirectory());

    writeFile(dir / "sub/inner", "x");
    FileHandle sub(dir / "sub");
    EXPECT_FALSE(sub.RemoveDirectory());
    EXPECT_TRUE(sub.Exists());

    FileHandle dangling(dir / "dangling");
    EXPECT_TRUE(dangling.RemoveDirectory());
    EXPECT_TRUE(lexists(dir / "dangling"));

    FileHandle toSub(dir / "to-sub");
    EXPECT_TRUE(toSub.RemoveDirectory());
    EXPECT_FALSE(lexists(dir / "to-sub"));
    EXPECT_TRUE(lexists(dir / "sub/inner"));

    FileHandle file(dir / "file");
    EXPECT_TRUE(file.RemoveDirectory());
    EXPECT_FALSE(lexists(dir / "file"));
}

// Only a directory made by this very call counts as success, so a second call gives false. Missing
// parents are not created: "no/parent" fails and leaves no "no" behind.
TEST_F(FileHandleTest, CreateDirectoryCases) {
    FileHandle fresh(dir / "fresh");
    EXPECT_TRUE(fresh.CreateDirectory());
    EXPECT_TRUE(fresh.IsDirectory());
    EXPECT_FALSE(fresh.CreateDirectory());

    FileHandle onFile(dir / "file");
    EXPECT_FALSE(onFile.CreateDirectory());
    EXPECT_TRUE(onFile.IsFile());

    FileHandle deep(dir / "no/parent");
    EXPECT_FALSE(deep.CreateDirectory());
    EXPECT_FALSE(lexists(dir / "no"));
}

TEST_F(FileHandleTest, PermissionsUseTheNineBitsOnly) {
    const std::string path = dir / "file";
    FileHandle h(path);
    // The leading 4 is the set-user-id bit, which Permissions leaves out of its answer.
    ASSERT_EQ(::chmod(path.c_str(), 04755), 0);
    EXPECT_EQ(h.Permissions(), 0755u);

    h.SetPermissions(01777);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the three special bits visible: the sticky bit in 01777 must not get through,
    // and the set-user-id bit from before must be gone, leaving 0777.
    EXPECT_EQ(st.st_mode & 07777, 0777u);

    ASSERT_EQ(::chmod(path.c_str(), 04755), 0);
    h.SetPermissions(0640);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(h.Permissions(), 0640u);
}

TEST_F(FileHandleTest, OwnershipChangeKeepsTheOtherId) {
    const std::string path = dir / "file";
    FileHandle h(path);
    const unsigned int uid = ::geteuid();
    const unsigned int gid = ::getegid();

    // Setting the ids the process already has is allowed to an ordinary user, so this half runs
    // for everyone.
    h.SetUserId(uid);
    EXPECT_EQ(h.UserId(), uid);
    EXPECT_EQ(h.GroupId(), gid);
    h.SetGroupId(gid);
    EXPECT_EQ(h.UserId(), uid);

    // Giving the file away needs root; the case below checks the calls as any user.
    if (::geteuid() != 0) GTEST_SKIP() << "giving files away needs root";
    // Two different ids, neither used later as a new value, so that a mix-up of user and group or
    // a lost id would be seen.
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    h.SetUserId(4321);
    EXPECT_EQ(h.UserId(), 4321u);
    EXPECT_EQ(h.GroupId(), 5678u);
    h.SetGroupId(8765);
    EXPECT_EQ(h.UserId(), 4321u);
    EXPECT_EQ(h.GroupId(), 8765u);
}

// Each change passes the other id as "unchanged" (-1): the file keeps it whoever runs this.
TEST_F(FileHandleTest, OwnershipChangeAsksToChangeOnlyItsOwnId) {
    const std::string path = dir / "file";
    FileHandle h(path);
    // Drops the calls that earlier tests in the same process have made.
    g_chownCalls.clear();
    // Without root the system refuses this change, but the request is on the list all the same,
    // and the list is all this test looks at.
    h.SetUserId(4321);
    h.SetGroupId(8765);
    ASSERT_EQ(g_chownCalls.size(), 2u);
    EXPECT_EQ(g_chownCalls[0].path, path);
    EXPECT_EQ(g_chownCalls[0].user, 4321u);
    // The id types are unsigned, so -1 has to be cast to compare; POSIX takes that value as "leave
    // this id alone".
    EXPECT_EQ(g_chownCalls[0].group, static_cast<gid_t>(-1));
    EXPECT_EQ(g_chownCalls[1].path, path);
    EXPECT_EQ(g_chownCalls[1].user, static_cast<uid_t>(-1));
    EXPECT_EQ(g_chownCalls[1].group, 8765u);
}

TEST_F(FileHandleTest, OwnershipChangeOnMissingPathDoesNothing) {
    FileHandle h(dir / "missing");
    h.SetUserId(::geteuid());
    h.SetGroupId(::getegid());
    EXPECT_FALSE(h.Exists());
}

// A stream is handed back even when the file cannot be opened; the failure shows in the stream's
// state, so callers must test it before use.
TEST_F(FileHandleTest, StreamsOpenAndFailWithoutThrowing) {
    const FileHandle missing(dir / "missing");
    auto in = missing.CreateInputStream(std::ios_base::binary);
    ASSERT_NE(in, nullptr);
    EXPECT_TRUE(in->fail());

    const FileHandle file(dir / "file");
    {
        // The stream lives only in this inner block; its destructor flushes and closes the file
        // before it is read back.
        auto out = file.CreateOutputStream(std::ios_base::binary);
        ASSERT_TRUE(*out);
        *out << "new";
    }
    // The file held "12345" before, so "new45" here would mean that opening for output had not
    // emptied it.
    EXPECT_EQ(toolkit_test::readFile(dir / "file"), "new");
    auto reread = file.CreateInputStream(std::ios_base::binary);
    std::string text;
    *reread >> text;
    EXPECT_EQ(text, "new");
}

// One const handle sees a file, then nothing, then a directory at the same path, so a handle must
// not keep an earlier status between queries.
TEST_F(FileHandleTest, EachQueryReadsTheCurrentState) {
    const FileHandle h(dir / "file");
    ASSERT_TRUE(h.Exists());
    ASSERT_EQ(::unlink((dir / "file").c_str()), 0);
    EXPECT_FALSE(h.Exists());
    ASSERT_EQ(::mkdir((dir / "file").c_str(), 0700), 0);
    EXPECT_TRUE(h.IsDirectory());
    EXPECT_EQ(h.Permissions(), 0700u);
}

TEST_F(FileHandleTest, CopiesShareOnlyThePath) {
    FileHandle original(dir / "file");
    FileHandle copy(original);
    EXPECT_EQ(copy.Path().Path(), original.Path().Path());
    FileHandle other(dir / "sub");
    other = original;
    EXPECT_EQ(other.Path().Path(), dir / "file");
    const FileHandle& same = other;
    other = same;  // assigning itself
    EXPECT_EQ(other.Path().Path(), dir / "file");
    EXPECT_TRUE(copy.Remove());
    // Both handles name the same path, so what one removes is gone for the other, while the name
    // still comes from the text.
    EXPECT_FALSE(original.Exists());
    EXPECT_EQ(original.FileName(), "file");
}

// A starting path with the expected text of its parent, of opening "x" from it and of opening
// "../x" from it.
struct NavigationCase {
    const char* path;
    const char* parent;
    const char* openX;
    const char* openUpX;
};

// Opening joins without normalising, so "/a" and "../x" give "/a/../x". The parent loses its
// trailing slash unless it is the root: "/a/b" gives "/a" and "/a" gives "/". Where the text has
// no directory part, the parent is "." for a plain name, and ".." is used to climb from "." or
// "..".
TEST(FileHandleNavigation, ParentAndOpenWorkOnTheText) {
    const NavigationCase cases[] = {
        {"/a/b", "/a", "/a/b/x", "/a/b/../x"}, {"/a", "/", "/a/x", "/a/../x"},
        {"/a/", "/", "/a/x", "/a/../x"},       {"/", "/..", "/x", "/../x"},
        {"a/b", "a", "a/b/x", "a/b/../x"},     {"a", ".", "a/x", "a/../x"},
        {".", "..", "./x", "./../x"},          {"..", "../..", "../x", "../../x"},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.path);
        const FileHandle h{std::string(c.path)};
        EXPECT_EQ(h.ParentDirectory().Path().Path(), c.parent);
        EXPECT_EQ(h.Open(std::string("x")).Path().Path(), c.openX);
        EXPECT_EQ(h.Open(pndk::fs::FilePath("../x")).Path().Path(), c.openUpX);
        // An absolute argument replaces the starting path, whatever that was.
        EXPECT_EQ(h.Open(std::string("/etc")).Path().Path(), "/etc");
    }
}

}  // namespace
