// The logLevel and logMask properties: level names, mask texts, level files and who may change
// them.
#include <dlfcn.h>
#include <fcntl.h>
#include <plog.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "TestWait.h"
#include "plog_fixture.h"
#include "plog_properties.h"
#include "private_bus.h"
#include "syslogcap.h"

namespace {

// A user id the bus may name for a caller that is neither root nor this process's user.
std::atomic<long> g_otherCallerUid{-1};

}  // namespace

// Stands in front of the bus library's caller query for this program (the library and its
// callers bind to it): the verified answer, with the user id replaced while a test sets one.
extern "C" SipcStatus SipcGetCaller(SipcHandleStruct* handle, uid_t* uid, const char** service) {
    using Query = SipcStatus (*)(SipcHandleStruct*, uid_t*, const char**);
    static const auto bus = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "SipcGetCaller"));
    if (!bus) return sipcErrOpNotSupported;
    const SipcStatus st = bus(handle, uid, service);
    if (st == sipcErrNone && uid && g_otherCallerUid >= 0) *uid = static_cast<uid_t>(g_otherCallerUid);
    return st;
}

namespace {

constexpr const char* kService = "com.vexo33.logtest";
constexpr const char* kHelp =
    "\n(Possible transient levels: all, perf, debug[9-0], info, warn, error, crit, none)"
    "\n(Possible persistent levels: p_all, p_perf, p_debug[0-9], p_info, p_warn, p_error, "
    "p_crit, p_none)";

class LogProperties : public ::testing::Test {
  protected:
    void SetUp() override {
        g_vexo33_log_mask = PLOG_INFO_LEVEL;
        service_ = SipcOpen(kService);
        client_ = SipcOpenNoName();
        ASSERT_NE(service_, nullptr);
        ASSERT_EQ(PlogInitLogProperties(service_, &mask_), 0);
        syslogcap::clear();
    }
    void TearDown() override {
        PlogSetMaskedChangedCallback(nullptr);
        SipcClose(client_);
        SipcClose(service_);
    }
    SipcStatus set(const char* property, const char* value) {
        return SipcSetStringProperty(client_, kService, property, value);
    }
    std::string get(const char* property) {
        char* v = nullptr;
        EXPECT_EQ(SipcGetStringProperty(client_, kService, property, &v), 0u);
        std::string out = v ? v : "";
        SipcFreeString(v);
        return out;
    }

    TestRoot root_;
    uint32_t mask_ = PLOG_INFO_LEVEL;
    SipcHandleStruct* service_ = nullptr;
    SipcHandleStruct* client_ = nullptr;
};

}  // namespace

TEST_F(LogProperties, PersistentLevelsAloneWriteTheLevelFile) {
    static uint32_t seen = 0;
    PlogSetMaskedChangedCallback([](uint32_t m) { seen = m; });
    ASSERT_EQ(set("logLevel", "p_debug3"), 0u);
    EXPECT_EQ(mask_, 0x8ffff000u);
    EXPECT_EQ(seen, 0x8ffff000u);
    EXPECT_EQ(root_.read(root_.levelFile(kService)), "8ffff000");
    ASSERT_EQ(set("logLevel", "info"), 0u);
    EXPECT_EQ(mask_, 0xfff0000u);
    EXPECT_EQ(root_.read(root_.levelFile(kService)), "8ffff000");
    EXPECT_EQ(get("logMask"), "0x0fff0000");
    EXPECT_EQ(get("logLevel"), std::string("Current log level=info") + kHelp);

    // Names are matched exactly.
    EXPECT_EQ(set("logLevel", "Info"), sipcErrInvalidArg);
    EXPECT_EQ(set("logLevel", ""), sipcErrInvalidArg);
    EXPECT_EQ(mask_, 0xfff0000u);
}

TEST_F(LogProperties, MaskTextsParseAsHexadecimal) {
    struct Case {
        const char* text;
        SipcStatus status;
        uint32_t mask;
    } cases[] = {
        {"0x4000000", 0, 0x4000000},
        {"0X4000000", 0, 0x4000000},
        {"4000000", 0, 0x4000000},
        {"4000000zz", 0, 0x4000000},
        {"0x", 0, 0x0},
        {"123456789", 0, 0x23456789},
        {"", sipcErrInvalidArg, 0x1},
        {"xyz", sipcErrInvalidArg, 0x1},
        {"0xg", sipcErrInvalidArg, 0x1},
    };
    for (const Case& c : cases) {
        mask_ = 0x1;
        EXPECT_EQ(set("logMask", c.text), c.status) << c.text;
        EXPECT_EQ(mask_, c.mask) << c.text;
    }
    ASSERT_EQ(set("logMask", "0x12345"), 0u);
    EXPECT_EQ(get("logLevel"), std::string("Current log level=unknown") + kHelp);
    EXPECT_EQ(get("logMask"), "0x00012345");
}

TEST_F(LogProperties, GettersAnswerASmallBufferWithTheNeededSize) {
    struct Case {
        bool level;
        size_t size;
        SipcStatus status;
        size_t sizeAfter;
    } cases[] = {{true, 216, sipcErrBufferTooSmall, 217},
                 {true, 217, 0, 217},
                 {false, 15, sipcErrBufferTooSmall, 16},
                 {false, 16, 0, 16}};
    for (const Case& c : cases) {
        char buffer[300];
        memset(buffer, '#', sizeof buffer);
        size_t size = c.size;
        SipcStatus st = c.level
                            ? plog_detail::getLogLevel(service_, "logLevel", buffer, &size, nullptr)
                            : plog_detail::getLogMask(service_, "logMask", buffer, &size, nullptr);
        EXPECT_EQ(st, c.status) << c.size;
        EXPECT_EQ(size, c.sizeAfter) << c.size;
        if (st == 0) {
            EXPECT_LT(strlen(buffer), c.size);
        }
    }
}

TEST_F(LogProperties, SettersCalledOutsideTheBusAreRefused) {
    // No caller is known outside a messaging callback, so the change is not allowed.
    EXPECT_EQ(plog_detail::setLogLevel(service_, "logLevel", "all", nullptr),
              sipcErrAccessNotAllowed);
    EXPECT_EQ(plog_detail::setLogMask(service_, "logMask", "0", nullptr), sipcErrAccessNotAllowed);
    EXPECT_EQ(mask_, PLOG_INFO_LEVEL);
}

TEST_F(LogProperties, AnotherUsersRequestsMayReadButNotChangeTheLevel) {
    g_otherCallerUid = geteuid() == 65534 ? 65533 : 65534;
    EXPECT_EQ(get("logLevel"), std::string("Current log level=info") + kHelp);
    EXPECT_EQ(set("logLevel", "all"), sipcErrAccessNotAllowed);
    EXPECT_EQ(set("logMask", "0"), sipcErrAccessNotAllowed);
    EXPECT_EQ(mask_, PLOG_INFO_LEVEL);
    g_otherCallerUid = 0;  // root may
    EXPECT_EQ(set("logMask", "0"), 0u);
    EXPECT_EQ(mask_, 0u);
    g_otherCallerUid = -1;
}

TEST(LogLevelFile, StartReadsItAndAMissingFolderIsLogged) {
    TestRoot root;
    g_vexo33_log_mask = PLOG_INFO_LEVEL;
    root.write(root.levelFile("com.vexo33.reader"), "86000000");
    SipcHandleStruct* h = SipcOpen("com.vexo33.reader");
    uint32_t mask = PLOG_INFO_LEVEL;
    ASSERT_EQ(PlogInitLogProperties(h, &mask), 0);
    EXPECT_EQ(mask, 0x86000000u);
    SipcClose(h);

    // A file without a number leaves the mask; a missing file gives a debug line.
    root.write(root.levelFile("com.vexo33.reader"), "none");
    h = SipcOpen("com.vexo33.reader");
    mask = 0x1234;
    ASSERT_EQ(PlogInitLogProperties(h, &mask), 0);
    EXPECT_EQ(mask, 0x1234u);
    SipcClose(h);

    g_vexo33_log_mask = 0xfff8000;  // debug0
    syslogcap::clear();
    h = SipcOpen("com.vexo33.fresh");
    ASSERT_EQ(PlogInitLogProperties(h, &mask), 0);
    EXPECT_EQ(syslogcap::texts(),
              std::vector<std::string>{"D def:plog_sipc::logLevel config file is not present for "
                                       "com.vexo33.fresh - Error: No such file or directory"});
    SipcClose(h);

    syslogcap::clear();
    update_logLevel_configfile("../escape", 0x80000000);
    update_logLevel_configfile("com.vexo33.x", 0x80000000);
    EXPECT_EQ(root.read(root.levelFile("com.vexo33.x")), "80000000");
    std::string cmd = "rm -rf '" + root.dir() + "/var/local/logLevel.conf'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    update_logLevel_configfile("com.vexo33.x", 0x80000000);
    auto lines = syslogcap::lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text,
              "E def:plog_sipc::Error writing logLevel for ../escape - Error: "
              "Invalid argument");
    EXPECT_EQ(lines[1].priority, LOG_ERR);
    EXPECT_EQ(lines[1].text,
              "E def:plog_sipc::Error writing logLevel for com.vexo33.x - Error: "
              "No such file or directory");
    g_vexo33_log_mask = PLOG_INFO_LEVEL;
}

// This process's mask changes as the change callback reports them (on the messaging thread).
class MaskChanges {
  public:
    MaskChanges() {
        note(0);  // nothing seen yet
        PlogSetMaskedChangedCallback(note);
    }
    ~MaskChanges() { PlogSetMaskedChangedCallback(nullptr); }
    // Waits until the mask has changed to `mask`; the bound only ends a test whose peer died.
    static bool waitFor(uint32_t mask) {
        std::unique_lock<std::mutex> lock(s_mutex);
        return testwait::on(s_changed, lock, [mask] { return s_seen == mask; });
    }

  private:
    static void note(uint32_t mask) {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen = mask;
        s_changed.notify_all();
    }
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline uint32_t s_seen = 0;
};

// The test peer, started with a pipe on which it says when its properties are up.
class Peer {
  public:
    // `preload` names a bus library to load in place of ours, or is null.
    Peer(const char* service, const char* other, const char* level, const char* preload = nullptr) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> args{PLOG_TEST_PEER, service, other, level,
                                      std::to_string(fds[1])};
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
        }
        if (preload) env.push_back(std::string("LD_PRELOAD=") + preload);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The peer waits for its end without a bound of its own: it goes with a test that dies.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(126);
            fcntl(fds[1], F_SETFD, 0);
            execve(PLOG_TEST_PEER, argv.data(), envp.data());
            _exit(127);
        }
        close(fds[1]);
        ready_ = fds[0];
    }
    ~Peer() {
        if (ready_ >= 0) close(ready_);
        // A peer still running here belongs to a test that failed before it ended the peer.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // 'c' or 'n' once the peer's properties are up (its bus can or cannot name callers); 0 when
    // it ended first.
    char waitUntilReady() {
        pollfd p{ready_, POLLIN, 0};
        char kind = 0;
        const auto guard = std::chrono::milliseconds(testwait::kHangGuard).count();
        if (poll(&p, 1, static_cast<int>(guard)) != 1 || read(ready_, &kind, 1) != 1) return 0;
        return kind;
    }
    // The peer's exit status, once its level is "none".
    int exitStatus() {
        int status = sipc_testing::waitExit(pid_);
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_ = -1;
    int ready_ = -1;
};

class TwoProcesses : public ::testing::Test {
  protected:
    // The bus's call timeout is the hang guard: a loaded machine may be slow to answer.
    void SetUp() override {
        const auto guard = std::chrono::milliseconds(testwait::kHangGuard).count();
        setenv("SIPC_TIMEOUT_MS", std::to_string(guard).c_str(), 1);
    }
    void TearDown() override {
        if (h_) SipcClose(h_);
        unsetenv("SIPC_TIMEOUT_MS");
    }
    // This process's service, with its log properties over mask_.
    void openService() {
        h_ = SipcOpen(kService);
        ASSERT_NE(h_, nullptr);
        ASSERT_EQ(PlogInitLogProperties(h_, &mask_), 0);
    }
    std::string maskOf(SipcHandleStruct* h, const char* service) {
        char* text = nullptr;
        EXPECT_EQ(SipcGetStringProperty(h, service, "logMask", &text), 0u);
        std::string out = text ? text : "(none)";
        SipcFreeString(text);
        return out;
    }
    TestRoot root_;
    sipc_testing::PrivateBus bus_;
    MaskChanges changes_;
    uint32_t mask_ = PLOG_INFO_LEVEL;
    SipcHandleStruct* h_ = nullptr;
    const char* peer_ = "com.vexo33.logpeer";
};

TEST_F(TwoProcesses, ChangeEachOthersLevelAndPersistentLevelsSurviveARestart) {
    ASSERT_NO_FATAL_FAILURE(openService());
    SipcHandleStruct* h = h_;
    const char* peer = peer_;
    {
        Peer helper(peer, kService, "p_debug3");
        // The helper changes this process's level (the level file is written before the
        // change is reported)...
        EXPECT_EQ(helper.waitUntilReady(), 'c');
        ASSERT_TRUE(MaskChanges::waitFor(0x8ffff000u));
        EXPECT_EQ(root_.read(root_.levelFile(kService)), "8ffff000");
        // ...and this process changes the helper's.
        ASSERT_EQ(SipcSetStringProperty(h, peer, "logLevel", "p_warn"), 0u);
        EXPECT_EQ(maskOf(h, peer), "0x81000000");
        EXPECT_EQ(root_.read(root_.levelFile(peer)), "81000000");
        ASSERT_EQ(SipcSetStringProperty(h, peer, "logLevel", "none"), 0u);
        EXPECT_EQ(helper.exitStatus(), 0);
    }
    {
        // Restarted, the helper begins with the persistent level from its file.
        Peer helper(peer, kService, "warn");
        ASSERT_EQ(helper.waitUntilReady(), 'c');
        EXPECT_EQ(maskOf(h, peer), "0x81000000");
        EXPECT_TRUE(MaskChanges::waitFor(0x1000000u));
        EXPECT_EQ(mask_, 0x1000000u);
        ASSERT_EQ(SipcSetStringProperty(h, peer, "logLevel", "none"), 0u);
        EXPECT_EQ(helper.exitStatus(), 0);
    }
}

// A device's bus library cannot name callers: the library loads over it, and there every
// caller may change the level.
TEST_F(TwoProcesses, ABusWithoutTheCallerQueryLetsEveryCallerChangeTheLevel) {
    ASSERT_NO_FATAL_FAILURE(openService());
    SipcHandleStruct* h = h_;
    const char* peer = peer_;
    Peer helper(peer, kService, "p_debug1", SIPC_NOCALLER_LIB);
    ASSERT_EQ(helper.waitUntilReady(), 'n');
    ASSERT_TRUE(MaskChanges::waitFor(0x8fffc000u));
    ASSERT_EQ(SipcSetStringProperty(h, peer, "logMask", "0x81000000"), 0u);
    EXPECT_EQ(maskOf(h, peer), "0x81000000");
    EXPECT_EQ(root_.read(root_.levelFile(peer)), "81000000");
    ASSERT_EQ(SipcSetStringProperty(h, peer, "logLevel", "none"), 0u);
    EXPECT_EQ(helper.exitStatus(), 0);
}

// The same as a real process of another user; a normal user cannot start one, and the case
// above covers the rule.
TEST_F(TwoProcesses, AnotherUserMayReadButNotChangeTheLevel) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    uint32_t mask = PLOG_INFO_LEVEL;
    SipcHandleStruct* h = SipcOpen(kService);
    ASSERT_EQ(PlogInitLogProperties(h, &mask), 0);
    auto asNobody = [](std::vector<std::string> args) {
        pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
            std::vector<char*> argv{const_cast<char*>(SIPC_PROP)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execv(SIPC_PROP, argv.data());
            _exit(101);
        }
        return sipc_testing::waitExit(pid);
    };
    EXPECT_EQ(asNobody({kService, "logLevel"}), 0);
    EXPECT_EQ(asNobody({kService, "logLevel", "all"}), 1);
    EXPECT_EQ(asNobody({kService, "logMask", "0"}), 1);
    EXPECT_EQ(mask, PLOG_INFO_LEVEL);
    SipcClose(h);
}
