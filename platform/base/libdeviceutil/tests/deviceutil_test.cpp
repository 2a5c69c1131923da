// Singletons across processes, version and identity files, the device type kept through a failed
// write, time spans, the session token and the widgetization mode.
#include <deviceutil.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TestWait.h"

namespace {

class DeviceUtilTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/devroot.XXXXXX";
        dir_ = mkdtemp(tmpl);
        for (const char* sub :
             {"/etc", "/proc", "/proc/idme", "/tmp", "/var", "/var/local", "/var/local/system"})
            mkdir((dir_ + sub).c_str(), 0700);
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    void write(const std::string& devicePath, const std::string& bytes) {
        std::ofstream(dir_ + devicePath, std::ios::binary) << bytes;
    }
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string take(char* text) {
        std::string out = text ? text : "(null)";
        free(text);
        return out;
    }
    std::string dir_;
};

// Whether another process can take the singleton: its exit code is the result's negation.
int singletonInChild(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = vexo33_daemon_checksingleton(path.c_str());
        _exit(fd < 0 ? -fd : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return -WEXITSTATUS(status);
}

TEST_F(DeviceUtilTest, OneProcessHoldsTheSingletonAtATime) {
    std::string path = dir_ + "/tmp/daemon.pid";
    write("/tmp/daemon.pid", "1234567890\n");
    int fd = vexo33_daemon_checksingleton(path.c_str());
    ASSERT_GT(fd, 0);
    EXPECT_EQ(singletonInChild(path), -EALREADY);
    // Read through the descriptor: closing any other descriptor of the file drops the lock.
    char bytes[32] = {0};
    EXPECT_GT(pread(fd, bytes, sizeof bytes - 1, 0), 0);
    EXPECT_EQ(std::string(bytes), std::to_string(getpid()) + "\n");  // no tail of the older id
    EXPECT_EQ(vexo33_daemon_cleansingleton(path.c_str(), fd), 0);
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
    EXPECT_EQ(singletonInChild(path), 0);
    EXPECT_EQ(vexo33_daemon_checksingleton(nullptr), -EINVAL);
    EXPECT_EQ(vexo33_daemon_checksingleton(""), -EINVAL);
    EXPECT_EQ(vexo33_daemon_checksingleton((dir_ + "/none/x.pid").c_str()), -ENOENT);
    EXPECT_EQ(vexo33_daemon_cleansingleton(path.c_str(), 0), -EINVAL);
}

TEST_F(DeviceUtilTest, BuildNumbersFromTheVersionFile) {
    struct Case {
        const char* text;
        int rc;
        int64_t value;
    } cases[] = {
        {"Software release 12345-x-42\npkg-main\n", 0, 420000 + 12345},
        {"Software release 1.2-x-42\npkg\n", 0, 420000},
        {"Software release 12345-42\npkg\n", DEVUTIL_NO_CONTENT, 0},
        {"Software release 12345-x-42", DEVUTIL_NO_CONTENT, 0},
        {"nospace-a-1\n", DEVUTIL_NO_CONTENT, 0},
    };
    for (const Case& c : cases) {
        write("/etc/version.txt", c.text);
        int64_t value = -1;
        EXPECT_EQ(getSoftwareVersion(&value), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    int64_t value = 0;
    EXPECT_EQ(getSoftwareVersionFromFile((dir_ + "/missing").c_str(), &value), DEVUTIL_CANNOT_OPEN);
    EXPECT_EQ(getSoftwareVersionFromFile(nullptr, &value), DEVUTIL_NULL_PARAM);
}

TEST_F(DeviceUtilTest, PackageReleaseAndDisplayVersions) {
    write("/etc/version.txt", "Release 100-b-7\npkg-main-700\n");
    write("/etc/prettyversion.txt", "Reader 5.16.2 (~~otaVersion~~) beta\n");
    char* text = nullptr;
    ASSERT_EQ(getSoftwarePackageName(&text), 0);
    EXPECT_EQ(take(text), "pkg-main-700");
    ASSERT_EQ(getReleaseVersion(&text), 0);
    EXPECT_EQ(take(text), "5.16.2");
    ASSERT_EQ(getPrettyVersion(&text), 0);
    EXPECT_EQ(take(text), "Reader 5.16.2 (70100)");
    write("/etc/prettyversion.txt", "Reader\n");
    EXPECT_EQ(getReleaseVersion(&text), DEVUTIL_NO_CONTENT);
    EXPECT_EQ(getPrettyVersion(&text), DEVUTIL_NO_CONTENT);
    EXPECT_EQ(in_demo_mode(), 0);
    write("/var/local/system/DEMO_MODE", "");
    EXPECT_EQ(in_demo_mode(), 1);
}

TEST_F(DeviceUtilTest, DeviceCodesOfBothKinds) {
    struct Case {
        const char* usid;
        int rc;
        int code;
    } cases[] = {
        {"G000AJ77", 0, 338},
        {"Gxx0aj", 0, 338},
        {"G00XXX", 0, 31 * 1024 + 31 * 32 + 31},
        {"G000AI", DEVUTIL_BAD_CODE, 0},
        {"G00000", DEVUTIL_BAD_CODE, 0},
        {"B01F0000", 0, 0x1f},
        {"9000", DEVUTIL_BAD_CODE, 0},
        {"Z0123", DEVUTIL_SHORT_READ, 0},
        {"G00", DEVUTIL_SHORT_READ, 0},
    };
    for (const Case& c : cases) {
        write("/proc/usid", c.usid);
        int code = -1;
        EXPECT_EQ(getDeviceCode(&code), c.rc) << c.usid;
        if (c.rc == 0) {
            EXPECT_EQ(code, c.code) << c.usid;
        }
    }
}

TEST_F(DeviceUtilTest, DeviceTypeFromOverrideOrTable) {
    write("/proc/usid", "G000AJ");
    write("/etc/deviceTypes.conf", "[deviceType]\n0AJ=reader-large\n");
    char* type = nullptr;
    ASSERT_EQ(getDeviceType(&type), 0);
    EXPECT_EQ(take(type), "reader-large");
    ASSERT_EQ(setDeviceType("reader-small"), 0);
    ASSERT_EQ(getDeviceType(&type), 0);
    EXPECT_EQ(take(type), "reader-small");
    unlink((dir_ + "/var/local/deviceType.txt").c_str());
    write("/etc/deviceTypes.conf", "[deviceType]\nother=x\n");
    EXPECT_EQ(getDeviceType(&type), DEVUTIL_CANNOT_OPEN);
    EXPECT_EQ(type, nullptr);
}

// setDeviceType's result in a child whose writes stop after `limit` bytes, as on a full disk.
int setDeviceTypeUnderSizeLimit(const char* type, rlim_t limit) {
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit size = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        _exit(-setDeviceType(type));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    return -WEXITSTATUS(status);
}

TEST_F(DeviceUtilTest, AFailedDeviceTypeWriteKeepsTheTypeBefore) {
    write("/proc/usid", "G000AJ");
    write("/etc/deviceTypes.conf", "[deviceType]\n0AJ=reader-large\n");
    struct Case {
        const char* before;  // the stored override, or none
        const char* expected;
    };
    for (const Case& c : {Case{"reader-small", "reader-small"}, Case{nullptr, "reader-large"}}) {
        SCOPED_TRACE(c.before ? c.before : "no override");
        unlink((dir_ + "/var/local/deviceType.txt").c_str());
        if (c.before) {
            ASSERT_EQ(setDeviceType(c.before), 0);
        }
        EXPECT_EQ(setDeviceTypeUnderSizeLimit("reader-extra-large", 6), DEVUTIL_CANNOT_OPEN);
        char* type = nullptr;
        EXPECT_EQ(getDeviceType(&type), 0);
        EXPECT_EQ(take(type), c.expected);
    }
}

TEST_F(DeviceUtilTest, BoardIdIdentityAreaAndLocale) {
    char* text = nullptr;
    EXPECT_EQ(getBoardID(&text), DEVUTIL_CANNOT_OPEN);
    write("/proc/board_id", "0123456789abcdef-rest");
    ASSERT_EQ(getBoardID(&text), 0);
    EXPECT_EQ(take(text), "0123456789abcdef");
    EXPECT_EQ(take(returnBoardID()), "0123456789abcdef");
    write("/proc/board_id", "short");
    EXPECT_EQ(cacheBoardID(), DEVUTIL_SHORT_READ);
    write("/proc/idme/serial", "SERIAL0123456789EXTRA\n");
    ASSERT_EQ(getDsnFromIdme(&text), 0);
    EXPECT_EQ(take(text), "SERIAL0123456789");
    write("/proc/idme/device_type_id", "A1B2\n");
    ASSERT_EQ(getDeviceTypeIdFromIdme(&text), 0);
    EXPECT_EQ(take(text), "A1B2\n");
    write("/var/local/system/locale", "LANG=en_US.UTF-8\n");
    EXPECT_EQ(take(getDeviceLocale()), "en_US");
    write("/var/local/system/locale", "LC_ALL=de_DE.UTF-8\n");
    EXPECT_EQ(take(getDeviceLocale()), "");
    write("/var/local/system/locale", "LANG=C\n");
    EXPECT_EQ(take(getDeviceLocale()), "(null)");
}

TEST_F(DeviceUtilTest, TimeSpans) {
    EXPECT_EQ(computeTimeDifferenceInMillis({5, 100}, {4, 200}), 999);
    EXPECT_EQ(computeTimeDifferenceInMillis({5, 100}, {5, 100}), 0);
    EXPECT_EQ(computeTimeDifferenceInMillis({4, 0}, {5, 0}), 0);
    EXPECT_EQ(computeTimeDifferenceInMillis({2147484, 0}, {0, 0}), -1);
    EXPECT_EQ(computeTimeDifferenceInMillis({2147483, 647000000}, {0, 0}), 2147483647);
    EXPECT_EQ(computeTimeInMillis({3, 999999}), 3000);
    EXPECT_EQ(compareTimeSpec({1, 2}, {1, 1}), 1);
    EXPECT_EQ(compareTimeSpec({0, 2}, {1, 1}), -1);
    EXPECT_STREQ(vexo33_version_getversion(), "v1.0");
    EXPECT_EQ(vexo33_version_getmajor() * 10 + vexo33_version_getminor(), 10);
}

TEST_F(DeviceUtilTest, SessionTokenOnlyFromATrustedFile) {
    if (geteuid() != 0) GTEST_SKIP() << "the token file must be owned by root";
    std::string path = dir_ + "/tmp/session_token";
    EXPECT_EQ(get_vexo33_session_token(), nullptr);
    write("/tmp/session_token", "s3cret");
    chmod(path.c_str(), 0600);
    EXPECT_EQ(take(get_vexo33_session_token()), "s3cret");
    chmod(path.c_str(), 0644);
    EXPECT_EQ(get_vexo33_session_token(), nullptr);
    chmod(path.c_str(), 0600);
    chown(path.c_str(), 1, 1);
    EXPECT_EQ(get_vexo33_session_token(), nullptr);
    unlink(path.c_str());
    write("/tmp/elsewhere", "s3cret");
    chmod((dir_ + "/tmp/elsewhere").c_str(), 0600);
    ASSERT_EQ(symlink((dir_ + "/tmp/elsewhere").c_str(), path.c_str()), 0);
    EXPECT_EQ(get_vexo33_session_token(), nullptr);
    unlink(path.c_str());
    write("/tmp/session_token", "");
    chmod(path.c_str(), 0600);
    EXPECT_EQ(get_vexo33_session_token(), nullptr);
}

TEST(VerifyToken, EqualOnlyWithTheSameBytesAndLength) {
    EXPECT_EQ(verify_token("abcdef", "abcdef", 6), 0);
    EXPECT_NE(verify_token("abcdef", "abcdeg", 6), 0);
    EXPECT_NE(verify_token("abcdef", "abcde", 5), 0);
    EXPECT_NE(verify_token(nullptr, "a", 1), 0);
}

std::atomic<int> g_asrMode{0};
std::atomic<int> g_lastMode{-5};

SipcStatus asrGetter(SipcHandleStruct*, const char*, int* value, void*) {
    *value = g_asrMode;
    return sipcErrNone;
}

TEST_F(DeviceUtilTest, WidgetizationFollowsTheWindowManager) {
    unsetenv("SIPC_BUS_ADDRESS");
    g_asrMode = 0;
    g_lastMode = -5;  // nothing called back yet, also when the test runs again
    SipcHandleStruct* winmgr = SipcOpen("com.vexo33.winmgr");
    SipcHandleStruct* widget = SipcOpen("com.vexo33.widgetization");
    SipcHandleStruct* self = SipcOpen("com.test.deviceutil");
    ASSERT_TRUE(winmgr && widget && self);
    ASSERT_EQ(SipcRegisterIntProperty(winmgr, "ASRMode", asrGetter, nullptr, nullptr), sipcErrNone);
    EXPECT_EQ(getWidgetizationMode(), -1);
    WidgetizationModeChangeRegister(self, [](int mode) { g_lastMode = mode; });
    EXPECT_EQ(getWidgetizationMode(), 0);
    EXPECT_EQ(g_lastMode, -5);  // registering does not call back
    write("/var/local/system/EMIT_WIDGETIZATION", "");
    g_asrMode = 1;
    ASSERT_EQ(SipcCreateAndSendEvent(widget, "modeChange"), sipcErrNone);
    testwait::until([] { return g_lastMode == 1; });
    EXPECT_EQ(g_lastMode, 1);  // the window manager's mode wins over the marker
    g_asrMode = 0;
    ASSERT_EQ(SipcCreateAndSendEvent(widget, "modeChange"), sipcErrNone);
    testwait::until([] { return g_lastMode == 2; });
    EXPECT_EQ(g_lastMode, 2);
    WidgetizationModeChangeDeregister();
    EXPECT_EQ(getWidgetizationMode(), -1);
    SipcClose(self);
    SipcClose(widget);
    SipcClose(winmgr);
}

}  // namespace
