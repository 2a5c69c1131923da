// Whole-file replacement: killed at each change it makes (in a folder its user cannot list too),
// failing midway, refused by the path, and the modes the new file takes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TestKillPoints.h"
#include "durable_file.h"
#include "syslogcap.h"

namespace {

namespace fs = std::filesystem;

// These tests run the whole-file replacement against a real folder made afresh for each test and
// removed after it. The kill test first counts the changes of an undisturbed run, then repeats the
// run once per change with a kill there, and checks what the folder holds. The other tests force a
// short write, a refused rename or bad arguments, and look at the resulting mode bits. Steps that
// limit or kill a process, or give up its rights, run in a child so that the test program keeps
// its own.
class DurableFile : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/durablefile.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
        file_ = folder_ / "settings.conf";
    }
    void TearDown() override { fs::remove_all(folder_); }

    static void put(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::optional<std::string> contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives nullopt, which keeps "no file" apart from "an empty
        // file"; the "emptied" and "a new file" cases depend on that difference.
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every name in the folder, hidden ones too.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(folder_))
            all.push_back(entry.path().filename().string());
        return all;
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    fs::path folder_;
    fs::path file_;
};

struct KillCase {
    const char* what;
    std::optional<std::string> old;
    std::string next;
    // The folder's mode while the replacement runs (0: as made), for a writer that is not root:
    // a folder it may write and search but not list can be renamed in, not opened for its sync.
    mode_t folderMode = 0;
};

constexpr uid_t kNobody = 65534;

// In a forked child: the folder and the file are the unprivileged user's, the folder takes
// `mode`, and the child goes on as that user (a root child would pass every permission check).
bool shutOut(const fs::path& folder, const fs::path& file, mode_t mode) {
    if (geteuid() == 0) {
        if (chown(folder.c_str(), kNobody, kNobody) != 0) return false;
        if (fs::exists(file) && chown(file.c_str(), kNobody, kNobody) != 0) return false;
    }
    if (chmod(folder.c_str(), mode) != 0) return false;
    // The group goes first: once setuid has given up root, the process may no longer change its
    // group. For the same reason the chown calls come before this line.
    return geteuid() != 0 || (setgid(kNobody) == 0 && setuid(kNobody) == 0);
}

bool loggedWith(const std::string& piece) {
    for (const std::string& text : syslogcap::texts())
        if (text.find(piece) != std::string::npos) return true;
    return false;
}

TEST_F(DurableFile, AKillAtAnyChangeLeavesTheOldFileOrTheNewOneWhole) {
    const std::vector<KillCase> cases = {
        {"over a file", std::string("selected=en_US,ja_JP\n"), "selected=de_DE\n"},
        {"a new file", std::nullopt, "LANG=sv_SE.utf8\n"},
        {"emptied", std::string("1234"), ""},
        {"a large file", std::string(70000, 'o'), std::string(300000, 'n')},
        {"in a folder its writer cannot list", std::string("hint=one\n"), "hint=two\n", 0333},
    };
    // The replacement sets this in a forked child and the test reads it afterwards, so it cannot
    // be a plain local variable.
    testkill::SharedRecord<bool> syncLogged;
    ASSERT_TRUE(syncLogged.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds the starting state from nothing, so that leftovers of an earlier killed run
        // cannot count in the next one. It answers 1 when the rights could not be set up, and
        // cases with folder mode 0 never give up any.
        auto prepare = [&] {
            fs::remove_all(folder_);
            fs::create_directory(folder_);
            if (c.old) put(file_, *c.old);
            syncLogged.clear();
            syslogcap::clear();
            return c.folderMode && !shutOut(folder_, file_, c.folderMode) ? 1 : 0;
        };
        auto replace = [&] {
            const int answer = qzReplaceFile(file_.string(), c.next, 0644);
            *syncLogged = loggedWith("durablefile:FOLDER_SYNC_FAILED:");
            return answer;
        };
        // The test reads the folder back whatever its mode.
        auto openUp = [&] { fs::permissions(folder_, fs::perms::owner_all); };
        // Kill point 0 lets the replacement run to its end; the changes it counts are the kill
        // points the loop below goes through.
        testkill::KilledRun whole = testkill::runKilledAtChange(prepare, replace, 0);
        openUp();
        ASSERT_EQ(whole.problem, "");
        EXPECT_EQ(whole.exitCode, 0) << "the file was replaced";
        // Mode 0333 has no read bit, so qz_sync_folder cannot open the folder, yet the replacement
        // has already happened and still answers 0.
        EXPECT_EQ(*syncLogged, c.folderMode != 0) << "a folder that could not be synced is logged";
        EXPECT_EQ(contents(file_), c.next);
        EXPECT_EQ(names(), std::vector<std::string>{"settings.conf"}) << "no temporary is left";
        // With no bytes to write, writeAll makes no write call, which leaves the create and the
        // rename: at least 2 changes instead of 3.
        ASSERT_GE(whole.changes, c.next.empty() ? 2 : 3) << "create, write, rename";
        for (int killAt = 1; killAt <= whole.changes; ++killAt) {
            SCOPED_TRACE("killed at change " + std::to_string(killAt));
            testkill::KilledRun run = testkill::runKilledAtChange(prepare, replace, killAt);
            openUp();
            ASSERT_EQ(run.problem, "");
            ASSERT_TRUE(run.killed);
            std::optional<std::string> now = contents(file_);
            // For a new file the old state is nullopt, so finding no file at all is a right
            // outcome there, while an empty or partial file is not.
            EXPECT_TRUE(now == c.old || now == c.next)
                << "found " << (now ? std::to_string(now->size()) + " bytes" : "no file");
            // A kill before the rename gives no chance to unlink the temporary file, so a leftover
            // is accepted as long as its name is hidden.
            for (const auto& name : names())
                EXPECT_TRUE(name == "settings.conf" || name[0] == '.') << name;
        }
    }
}

TEST_F(DurableFile, AWriteThatFailsMidwayLeavesTheOldFile) {
    put(file_, "selected=en_US,ja_JP\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A full disk: the file-size limit stops the write after 20 bytes.
        signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write at the limit fails with EFBIG instead of ending the child.
        // The first write stores 20 of the 100 bytes, writeAll goes on with the remaining 80, and
        // that second write fails.
        struct rlimit limit = {20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(qzReplaceFile(file_.string(), std::string(100, 'x'), 0644));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_EQ(contents(file_), "selected=en_US,ja_JP\n");
    EXPECT_EQ(names(), std::vector<std::string>{"settings.conf"});
}

TEST_F(DurableFile, ARefusedReplacementChangesNothing) {
    // A folder stands at the target path, so the temporary file is written in full and only the
    // rename over it fails; the name check then shows that the temporary was removed.
    fs::create_directory(file_);
    put(file_ / "inside", "kept");
    EXPECT_NE(qzReplaceFile(file_.string(), "text", 0644), 0);
    EXPECT_EQ(contents(file_ / "inside"), "kept");
    EXPECT_EQ(names(), std::vector<std::string>{"settings.conf"});
    EXPECT_EQ(qzReplaceFile((folder_ / "missing" / "file").string(), "text", 0644), ENOENT);
    EXPECT_EQ(qz_replace_file(nullptr, "x", 1, 0644, 0), EINVAL);
    EXPECT_EQ(qz_replace_file(file_.c_str(), nullptr, 1, 0644, 0), EINVAL);
    EXPECT_EQ(qz_sync_folder((folder_ / "missing").c_str()), ENOENT);
}

TEST_F(DurableFile, TheNewFileTakesTheModeItIsGiven) {
    // The umask belongs to the whole process, so it is fixed here for a known result and put back
    // at the end.
    const mode_t mask = umask(022);
    put(file_, "old");
    ASSERT_EQ(chmod(file_.c_str(), 0640), 0);
    ASSERT_EQ(qzReplaceFile(file_.string(), "kept mode", 0644), 0);
    EXPECT_EQ(modeOf(file_), 0640u) << "an existing file's mode carries over";
    ASSERT_EQ(qzReplaceFile(file_.string(), "exact", 0600, QZ_REPLACE_EXACT_MODE), 0);
    EXPECT_EQ(modeOf(file_), 0600u);
    const fs::path fresh = folder_ / "fresh";
    // No file exists to take a mode from, so open applies the umask: 0666 without 022 is 0644.
    ASSERT_EQ(qzReplaceFile(fresh.string(), "new", 0666), 0);
    EXPECT_EQ(modeOf(fresh), 0644u) << "a new file: the mode less the umask";
    EXPECT_EQ(contents(fresh), "new");
    umask(mask);
}

}  // namespace
