// Writes of the passcode, the hint and the HMAC key killed part-way, refused by another
// process's lock and failing on a full disk: the files hold what was confirmed before, whole;
// what a write answers in a folder that cannot be synced is what the files then hold.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <passcode.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "TestKillPoints.h"

namespace {

const char kPasscodeFile[] = "/var/local/system/userpasswd";
const char kHintFile[] = "/var/local/system/userpasswdhint";
const char kKeyFile[] = "/var/local/hmacrand.txt";

class PasscodeWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/passkill.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        std::filesystem::create_directories(root_ + "/var/local/system");
        std::filesystem::create_directories(root_ + "/etc");
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        ASSERT_TRUE(confirmed_.ok());
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        std::filesystem::remove_all(root_);
    }
    std::string path(const char* devicePath) const { return root_ + devicePath; }
    std::string contents(const char* devicePath) const {
        std::ifstream in(path(devicePath), std::ios::binary);
        if (!in) return "(missing)";
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::string hint() {
        char* text = nullptr;
        int answer = vexo33_password_get_hint(&text);
        std::string out = answer == 0 ? text : "(answer " + std::to_string(answer) + ")";
        free(text);
        return out;
    }
    // The names in the passcode folder that are not the three files: temporaries left behind.
    std::string strayNames() const {
        std::string out;
        for (const auto& entry : std::filesystem::directory_iterator(root_ + "/var/local/system")) {
            std::string name = entry.path().filename().string();
            if (name != "userpasswd" && name != "userpasswdhint" && name != "userpasswdenabled" &&
                name[0] != '.')
                out += name + " ";
        }
        return out;
    }

    std::string root_;
    // The hint run's confirmed count; the HMAC a child computed.
    struct Record {
        int hints;
        char hmac[65];
    };
    testkill::SharedRecord<Record> confirmed_;
};

// The device had the passcode "1234" (set with 0) and is enabled; a new passcode is being set
// when the writer is killed. After it the device is still enabled, the old or the new passcode
// validates, and the empty text does not.
TEST_F(PasscodeWrites, ASetKilledAtEachChangeKeepsTheConfirmedPasscode) {
    auto prepare = [] {
        vexo33_password_disable();  // what an earlier cut run left
        return vexo33_password_set("1234") != 0 || vexo33_password_enable() != 0 ? 1 : 0;
    };
    auto work = [] { return vexo33_password_set("5678"); };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, work, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_EQ(vexo33_password_validate("5678"), 0);
    EXPECT_EQ(vexo33_password_validate("1234"), 1);
    ASSERT_GE(whole.changes, 2);
    auto check = [&](const std::string& where) {
        const size_t size = contents(kPasscodeFile).size();
        EXPECT_EQ(vexo33_password_is_enabled(), 1) << where;
        int oldOne = vexo33_password_validate("1234"), newOne = vexo33_password_validate("5678");
        EXPECT_TRUE(oldOne == 0 || newOne == 0)
            << where << ": 1234 answers " << oldOne << ", 5678 answers " << newOne << "; " << size
            << " bytes in userpasswd";
        EXPECT_EQ(vexo33_password_validate(""), 1) << where << ": " << size << " bytes";
        EXPECT_EQ(strayNames(), "") << where;
    };
    EXPECT_EQ(testkill::checkEachCut(prepare, work, testkill::everyChange(whole.changes),
                                     whole.changes, check),
              "");
}

// Hints set one after the other, each answering 0, killed at seeded moments: the hint is the
// last confirmed one or the one being set, whole.
TEST_F(PasscodeWrites, HintsKilledAtSeededMomentsKeepTheConfirmedHint) {
    constexpr int kHints = 10;
    auto text = [](int k) { return "the hint number " + std::to_string(k); };
    auto prepare = [&] {
        confirmed_.clear();
        return vexo33_password_set_hint(text(0).c_str());
    };
    auto work = [&] {
        for (int k = 1; k <= kHints; ++k) {
            if (vexo33_password_set_hint(text(k).c_str()) != 0) return 1;
            confirmed_->hints = k;
        }
        return 0;
    };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, work, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_EQ(hint(), text(kHints));
    auto check = [&](const std::string& where) {
        const int k = confirmed_->hints;
        const std::string now = hint();
        EXPECT_TRUE(now == text(k) || now == text(k + 1))
            << where << " after " << k << " hints: \"" << now << "\"";
    };
    EXPECT_EQ(testkill::checkEachCut(prepare, work,
                                     testkill::seededKillPoints(20260102, 20, whole.changes),
                                     whole.changes, check),
              "");
}

// Another process holds the lock on the file while it runs `attempt`.
int whileLockedElsewhere(const std::string& file, const std::function<int()>& attempt) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return -1;
    pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        close(release[1]);
        int fd = open(file.c_str(), O_RDWR);
        if (fd < 0 || lockf(fd, F_LOCK, 0) != 0) _exit(1);
        char c = 'l';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        while (read(release[0], &c, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char c = 0;
    bool locked = read(ready[0], &c, 1) == 1;
    int answer = locked ? attempt() : -1;
    close(release[1]);
    close(ready[0]);
    int status = 0;
    waitpid(holder, &status, 0);
    return answer;
}

struct RefusedCase {
    const char* what;
    const char* file;
    std::function<int()> write;
};

// A write refused because another process holds the file's lock answers 114 and changes
// neither file.
TEST_F(PasscodeWrites, AWriteRefusedByAnotherProcesssLockChangesNothing) {
    const RefusedCase cases[] = {
        {"the passcode", kPasscodeFile, [] { return vexo33_password_set("5678"); }},
        {"the hint", kHintFile, [] { return vexo33_password_set_hint("another hint"); }},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(vexo33_password_set("1234"), 0);
        ASSERT_EQ(vexo33_password_set_hint("my hint"), 0);
        const std::string passcode = contents(kPasscodeFile), hintBytes = contents(kHintFile);
        EXPECT_EQ(whileLockedElsewhere(path(c.file), c.write), EALREADY);
        EXPECT_EQ(contents(kPasscodeFile), passcode);
        EXPECT_EQ(contents(kHintFile), hintBytes);
        EXPECT_EQ(vexo33_password_validate("1234"), 0);
        EXPECT_EQ(hint(), "my hint");
    }
}

// A write that cannot be made whole (a full disk) answers its failure and leaves the file.
TEST_F(PasscodeWrites, AWriteOnAFullDiskLeavesTheStoredFiles) {
    ASSERT_EQ(vexo33_password_set("1234"), 0);
    ASSERT_EQ(vexo33_password_set_hint("my hint"), 0);
    EXPECT_EQ(testkill::runUnderFileSizeLimit(20, [] { return vexo33_password_set("5678"); }),
              EFBIG);
    EXPECT_EQ(testkill::runUnderFileSizeLimit(
                  5, [] { return vexo33_password_set_hint("a hint longer than the limit"); }),
              EFBIG);
    EXPECT_EQ(vexo33_password_validate("1234"), 0);
    EXPECT_EQ(hint(), "my hint");
    EXPECT_EQ(strayNames(), "");
}

struct UnsyncedCase {
    const char* what;
    mode_t folderMode;
};

// What an unprivileged writer was told, in the order it asked.
struct UnsyncedAnswers {
    int first = -1, firstHint = -1, chmod = -1, second = -1, secondHint = -1;
};

// As the unprivileged user: the passcode 1111 with its hint is set, the passcode folder takes a
// mode, then 2222 and a new hint are set. Whatever each set answered, the passcode and the hint
// in force are the ones the answer says: the new ones after 0, else the old ones. A folder of
// mode 0333 can be written and searched but not opened, so its sync fails after the rename;
// a root writer would pass the check, so a root test runs the writer as nobody.
TEST_F(PasscodeWrites, WhatASetInAFolderThatCannotBeSyncedAnswersIsWhatIsInForce) {
    const UnsyncedCase cases[] = {{"an ordinary folder", 0755},
                                  {"a folder that cannot be opened", 0333}};
    const std::string folder = path("/var/local/system");
    testkill::SharedRecord<UnsyncedAnswers> told;
    ASSERT_TRUE(told.ok());
    for (const UnsyncedCase& c : cases) {
        SCOPED_TRACE(c.what);
        vexo33_password_disable();
        ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        }
        told.clear();
        const int child = testkill::runInChild([&] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
            told->first = vexo33_password_set("1111");
            told->firstHint = vexo33_password_set_hint("the old hint");
            told->chmod = chmod(folder.c_str(), c.folderMode) == 0 ? 0 : errno;
            told->second = vexo33_password_set("2222");
            told->secondHint = vexo33_password_set_hint("the new hint");
            return 0;
        });
        ASSERT_EQ(child, 0);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        ASSERT_EQ(told->first, 0);
        ASSERT_EQ(told->firstHint, 0);
        ASSERT_EQ(told->chmod, 0);
        const bool changed = told->second == 0;
        EXPECT_EQ(vexo33_password_validate("2222"), changed ? 0 : 1)
            << "setting 2222 answered " << told->second;
        EXPECT_EQ(vexo33_password_validate("1111"), changed ? 1 : 0)
            << "setting 2222 answered " << told->second;
        EXPECT_EQ(hint(), told->secondHint == 0 ? "the new hint" : "the old hint")
            << "setting the hint answered " << told->secondHint;
        EXPECT_EQ(told->second, 0) << "the new passcode took effect";
        EXPECT_EQ(told->secondHint, 0) << "the new hint took effect";
        EXPECT_EQ(strayNames(), "");
    }
}

// The device key being made over a short key file, killed at each change: the file holds the
// short key or a whole new one, never less; the uncut run's key is the one kept.
TEST_F(PasscodeWrites, AKeyWriteKilledAtEachChangeLeavesTheOldOrTheWholeNewKey) {
    auto prepare = [&] {
        confirmed_.clear();
        std::ofstream(path(kKeyFile), std::ios::binary) << "0123456789";
        return 0;
    };
    auto work = [&] {
        char* hmac = getHMAC("serial");
        if (!hmac) return 1;
        memcpy(confirmed_->hmac, hmac, 65);
        free(hmac);
        return 0;
    };
    testkill::KilledRun whole = testkill::runKilledAtChange(prepare, work, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    char* again = getHMAC("serial");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again, confirmed_->hmac) << "the key made is the key kept";
    free(again);
    struct stat st {};
    ASSERT_EQ(stat(path(kKeyFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto check = [&](const std::string& where) {
        const std::string key = contents(kKeyFile);
        EXPECT_TRUE(key == "0123456789" || key.size() == 16)
            << where << ": " << key.size() << " bytes";
    };
    EXPECT_EQ(testkill::checkEachCut(prepare, work, testkill::everyChange(whole.changes),
                                     whole.changes, check),
              "");
}

}  // namespace
