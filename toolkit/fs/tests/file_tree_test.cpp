// Tests of copying and moving files through file handles.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "ToolkitTestSupport.h"
#include "fs/FileHandle.h"

using pndk::fs::FileHandle;
using toolkit_test::lexists;
using toolkit_test::readFile;
using toolkit_test::TempDir;
using toolkit_test::writeFile;

namespace {

// Runs the copy, move, rename, link and recursive-removal calls of FileHandle against a real
// scratch tree, checking both the returned bool and what is left on disk. Each test starts with
// the directories x and d and the file x/f, so x usually plays the source side and d the
// destination. Links and modes are set up with direct POSIX calls, while at() builds handles from
// names relative to the scratch root. Permission failures are provoked in a forked child, since
// root may read a file whatever its mode, and their effects are checked in the parent.
class FileTreeTest : public testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so no test runs without its
    // scratch directories.
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_EQ(::mkdir((dir / "x").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / "d").c_str(), 0755), 0);
        writeFile(dir / "x/f", "source bytes");
    }

    FileHandle at(const std::string& name) const { return FileHandle(dir / name); }

    TempDir dir;
};

TEST_F(FileTreeTest, CopyRefusesWhatIsNotARegularFile) {
    FileHandle missing = at("x/missing");
    FileHandle directory = at("x");
    FileHandle target = at("d/t");
    EXPECT_FALSE(missing.Copy(target));
    EXPECT_FALSE(directory.Copy(target));
    // A refused copy must not leave an empty target behind, which would happen if the target were
    // opened before the source was checked.
    EXPECT_FALSE(lexists(dir / "d/t"));
}

TEST_F(FileTreeTest, CopyIntoDirectoryOrOntoFile) {
    FileHandle source = at("x/f");
    FileHandle intoDir = at("d");
    EXPECT_TRUE(source.Copy(intoDir));
    EXPECT_EQ(readFile(dir / "d/f"), "source bytes");

    // The old content is 25 bytes and the new one 12, so a copy that overwrote without truncating
    // would leave a 13-byte tail and fail the comparison.
    writeFile(dir / "d/g", "a much longer old content");
    ASSERT_EQ(::chmod((dir / "d/g").c_str(), 0600), 0);
    FileHandle onto = at("d/g");
    EXPECT_TRUE(source.Copy(onto));
    EXPECT_EQ(readFile(dir / "d/g"), "source bytes");
    // Copying onto an existing file replaces its bytes only; the target keeps the mode it had
    // before.
    EXPECT_EQ(onto.Permissions(), 0600u);
}

TEST_F(FileTreeTest, CopyOfEmptyFileGivesEmptyTarget) {
    writeFile(dir / "x/empty", "");
    FileHandle source = at("x/empty");
    FileHandle target = at("d/e");
    EXPECT_TRUE(source.Copy(target));
    // With no bytes to transfer, a copy could report success without creating anything, so
    // existence is checked apart from the size.
    EXPECT_TRUE(target.IsFile());
    EXPECT_EQ(target.Size(), 0);
}

TEST_F(FileTreeTest, CopyIntoMissingDirectoryFails) {
    FileHandle source = at("x/f");
    FileHandle target = at("nope/t");
    EXPECT_FALSE(source.Copy(target));
}

TEST_F(FileTreeTest, CopyFollowsLinksOnBothSides) {
    // A link as the source is read through: the result is a regular file with the linked content,
    // not a second link.
    ASSERT_EQ(::symlink((dir / "x/f").c_str(), (dir / "x/link").c_str()), 0);
    FileHandle viaLink = at("x/link");
    FileHandle plain = at("d/copy");
    EXPECT_TRUE(viaLink.Copy(plain));
    EXPECT_FALSE(plain.IsSymbolicLink());
    EXPECT_EQ(readFile(dir / "d/copy"), "source bytes");

    // A link as the target is written through, so the new bytes must arrive in d/real.
    writeFile(dir / "d/real", "old");
    ASSERT_EQ(::symlink((dir / "d/real").c_str(), (dir / "d/through").c_str()), 0);
    FileHandle source = at("x/f");
    FileHandle through = at("d/through");
    EXPECT_TRUE(source.Copy(through));
    EXPECT_EQ(readFile(dir / "d/real"), "source bytes");
}

TEST_F(FileTreeTest, CopyOntoItselfKeepsTheData) {
    ASSERT_EQ(::symlink((dir / "x/f").c_str(), (dir / "d/alias").c_str()), 0);
    FileHandle source = at("x/f");
    FileHandle samePath = at("x/f");
    FileHandle alias = at("d/alias");
    FileHandle holdingDir = at("x");
    // All three targets lead back to x/f: by the same path, through a link, and through the
    // directory that already holds it. Opening such a target with truncation would empty the
    // source before it was read, so the copy has to fail with the data intact.
    for (FileHandle* target : {&samePath, &alias, &holdingDir}) {
        SCOPED_TRACE(target->Path().Path());
        EXPECT_FALSE(source.Copy(*target));
        EXPECT_EQ(readFile(dir / "x/f"), "source bytes");
    }
}

TEST_F(FileTreeTest, CopyReportsWriteErrors) {
    // /dev/full can be opened for writing, but every write to it fails with ENOSPC. A buffered
    // writer may notice this for 12 bytes only when it flushes, so the result of Copy has to cover
    // that step too.
    if (!FileHandle("/dev/full").Exists()) GTEST_SKIP() << "no /dev/full";
    FileHandle source = at("x/f");
    FileHandle full("/dev/full");
    EXPECT_FALSE(source.Copy(full));
}

// Runs `check` in a child process without root's right to read every file, and returns its
// exit status (0 when every check held).
int runUnprivileged(const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first because a process that has given up user 0 may no longer
        // change its group. Status 2 tells a failed switch from a failed check, which gives 1. The
        // child leaves through _exit so that it neither returns into the test body nor runs the
        // parent's exit handlers.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    // A failed fork or wait, or a child killed by a signal, gives -1, which no exit status can
    // equal.
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileTreeTest, UnreadableSourceLeavesTargetUntouched) {
    // The unprivileged child must be able to reach and write d; otherwise the copies would fail
    // because of the directories and say nothing about the unreadable source.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "d").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "x/f").c_str(), 0), 0);
    writeFile(dir / "d/keep", "keep me");
    // The existing target is writable by everyone, so a copy that truncated it before opening the
    // source would succeed in doing so and be caught below.
    ASSERT_EQ(::chmod((dir / "d/keep").c_str(), 0666), 0);
    const std::string base = dir.path();
    // The child reports through its return value, because googletest failures recorded in a forked
    // process never reach the parent.
    const int status = runUnprivileged([base] {
        FileHandle source(base + "/x/f");
        FileHandle target(base + "/d/keep");
        FileHandle fresh(base + "/d/fresh");
        return !source.Copy(target) && !source.Copy(fresh);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(dir / "d/keep"), "keep me");
    EXPECT_FALSE(lexists(dir / "d/fresh"));
}

TEST_F(FileTreeTest, MoveIntoDirectoryLeavesTheHandleOnTheOldPath) {
    FileHandle source = at("x/f");
    FileHandle target = at("d");
    EXPECT_TRUE(source.Move(target));
    EXPECT_EQ(readFile(dir / "d/f"), "source bytes");
    // Move changes the disk but not the handle, which still names x/f. The same handle therefore
    // no longer exists, and a second move from it fails.
    EXPECT_EQ(source.Path().Path(), dir / "x/f");
    EXPECT_FALSE(source.Exists());
    EXPECT_FALSE(source.Move(target));
}

TEST_F(FileTreeTest, MoveOntoItself) {
    FileHandle file = at("x/f");
    FileHandle sameFile = at("x/f");
    EXPECT_TRUE(file.Move(sameFile));
    EXPECT_EQ(readFile(dir / "x/f"), "source bytes");

    // A directory target means placing the source inside it, so moving d onto d would ask for d/d,
    // a directory within itself. Unlike the file case this must fail, with d still in place.
    FileHandle directory = at("d");
    FileHandle sameDirectory = at("d");
    EXPECT_FALSE(directory.Move(sameDirectory));
    EXPECT_TRUE(directory.IsDirectory());
}

TEST_F(FileTreeTest, MoveAcrossFileSystemsFails) {
    FileHandle shm("/dev/shm");
    if (!shm.IsDirectory()) GTEST_SKIP() << "no /dev/shm";
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::stat(dir.path().c_str(), &a), 0);
    ASSERT_EQ(::stat("/dev/shm", &b), 0);
    // The test needs two different devices, as a move within one file system would simply succeed.
    if (a.st_dev == b.st_dev) GTEST_SKIP() << "scratch directory lives on /dev/shm";
    // /dev/shm is shared by the whole machine, so the process id keeps parallel runs from using
    // the same name.
    const std::string name = "toolkit-move-" + std::to_string(::getpid());
    writeFile(dir / name, "stay");
    FileHandle source = at(name);
    // There is no fallback to copying and deleting: the source stays and nothing appears on the
    // other side.
    EXPECT_FALSE(source.Move(shm));
    EXPECT_TRUE(source.Exists());
    EXPECT_FALSE(lexists("/dev/shm/" + name));
}

TEST_F(FileTreeTest, RenameStaysInTheEntrysDirectory) {
    FileHandle h = at("x/f");
    EXPECT_TRUE(h.Rename("c"));
    // The comparison is on the literal text, doubled slash included. The system treats x//c and
    // x/c as the same entry, which is why the later reads succeed.
    EXPECT_EQ(h.Path().Path(), dir / "x//c");
    EXPECT_TRUE(h.Exists());
    EXPECT_EQ(h.FileName(), "c");
    EXPECT_EQ(readFile(dir / "x/c"), "source bytes");

    FileHandle missing = at("x/missing");
    EXPECT_FALSE(missing.Rename("other"));
    // A failed rename must leave the handle on its old path.
    EXPECT_EQ(missing.Path().Path(), dir / "x/missing");
}

TEST_F(FileTreeTest, RenameOfABareNameStaysInTheWorkingDirectory) {
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir((dir / "x").c_str()), 0);
    FileHandle bare(std::string("f"));
    // The results are kept in locals so that the working directory, which belongs to the whole
    // process, is restored before any of them is checked.
    const bool renamed = bare.Rename("renamed");
    const std::string newPath = bare.Path().Path();
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(newPath, "renamed");
    EXPECT_EQ(readFile(dir / "x/renamed"), "source bytes");
    // A bare name has no directory part; joining an empty one with a slash would have aimed the
    // rename at the root directory.
    EXPECT_FALSE(lexists("/renamed"));
}

TEST_F(FileTreeTest, SymbolicLinkIntoDirectoryOrAtPath) {
    FileHandle target = at("x/f");
    FileHandle intoDir = at("d");
    EXPECT_TRUE(target.CreateSymbolicLink(intoDir));
    FileHandle made = at("d/f");
    EXPECT_TRUE(made.IsSymbolicLink());
    EXPECT_EQ(readFile(dir / "d/f"), "source bytes");
    // The link d/f now exists, and a second call fails instead of replacing it.
    EXPECT_FALSE(target.CreateSymbolicLink(intoDir));

    FileHandle atPath = at("d/l");
    EXPECT_TRUE(target.CreateSymbolicLink(atPath));
    EXPECT_TRUE(atPath.IsSymbolicLink());

    // The symlink system call would accept a missing target and make a dangling link, so this
    // refusal has to come from CreateSymbolicLink itself.
    FileHandle missing = at("x/missing");
    FileHandle nowhere = at("d/m");
    EXPECT_FALSE(missing.CreateSymbolicLink(nowhere));
    EXPECT_FALSE(lexists(dir / "d/m"));
}

TEST_F(FileTreeTest, RecursiveRemovalOfATree) {
    ASSERT_EQ(::mkdir((dir / "d/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "d/a/b").c_str(), 0755), 0);
    writeFile(dir / "d/top", "1");
    writeFile(dir / "d/a/mid", "2");
    // A listing that skipped dot files would leave .deep behind, and then b, a and d could not be
    // removed because they were not empty.
    writeFile(dir / "d/a/b/.deep", "3");
    FileHandle tree = at("d");
    EXPECT_TRUE(tree.RemoveDirectoryRecursive());
    EXPECT_FALSE(lexists(dir / "d"));

    FileHandle file = at("x/f");
    EXPECT_FALSE(file.RemoveDirectoryRecursive());
    EXPECT_TRUE(file.Exists());
}

TEST_F(FileTreeTest, RecursiveRemovalLeavesDanglingLinksAndTheirAncestors) {
    ASSERT_EQ(::mkdir((dir / "d/a").c_str(), 0755), 0);
    writeFile(dir / "d/a/gone", "x");
    writeFile(dir / "d/other", "y");
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "d/a/dangling").c_str()), 0);
    FileHandle tree = at("d");
    // The dangling link survives and keeps d/a and d from being emptied, so the result is false.
    // Removal still goes on past it: both ordinary files disappear, whichever order the entries
    // are listed in.
    EXPECT_FALSE(tree.RemoveDirectoryRecursive());
    EXPECT_TRUE(lexists(dir / "d/a/dangling"));
    EXPECT_FALSE(lexists(dir / "d/a/gone"));
    EXPECT_FALSE(lexists(dir / "d/other"));
}

TEST_F(FileTreeTest, RecursiveRemovalNeverFollowsLinksOutOfTheTree) {
    ASSERT_EQ(::mkdir((dir / "outside").c_str(), 0755), 0);
    writeFile(dir / "outside/precious", "keep");
    ASSERT_EQ(::mkdir((dir / "d/inner").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "d/to-outside").c_str()), 0);
    // Following this link would lead back to the scratch root, and from there to d again and to
    // everything the test wants kept. Each link must be removed as an entry of its own.
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "d/inner/to-ancestor").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "x/f").c_str(), (dir / "d/to-file").c_str()), 0);

    FileHandle tree = at("d");
    EXPECT_TRUE(tree.RemoveDirectoryRecursive());
    EXPECT_FALSE(lexists(dir / "d"));
    EXPECT_EQ(readFile(dir / "outside/precious"), "keep");
    EXPECT_EQ(readFile(dir / "x/f"), "source bytes");
}

TEST_F(FileTreeTest, RecursiveRemovalOnALinkRemovesOnlyTheLink) {
    writeFile(dir / "d/precious", "keep");
    ASSERT_EQ(::symlink((dir / "d").c_str(), (dir / "link").c_str()), 0);
    FileHandle link = at("link");
    // The rule also holds for the starting path: when it is a link to a directory, the link goes
    // and the directory keeps its contents.
    EXPECT_TRUE(link.RemoveDirectoryRecursive());
    EXPECT_FALSE(lexists(dir / "link"));
    EXPECT_EQ(readFile(dir / "d/precious"), "keep");
}

}  // namespace
