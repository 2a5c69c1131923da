// The WAN interface opened on the simulated modem, the logging state machine it drives, and
// the proximity limiter.
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "TestWait.h"
#include "modem_fixture.h"
#include "prox_internal.h"
#include "testroot.h"
#include "vesk_internal.h"
#include "wanmodem/vesk.h"
#include "wanmodem/wabs.h"

namespace {

namespace fs = std::filesystem;

modemsim::Bytes campedCommon(uint8_t ok_pdp) {
    modemsim::Bytes a(252, 0);
    a[32] = 0x13;
    a[33] = 0x00;
    a[34] = 0x62;
    a[41] = 1;
    a[74] = ok_pdp;
    return a;
}

bool loggedText(const std::string& needle) {
    for (const std::string& t : syslogcap::texts()) {
        if (t.find(needle) != std::string::npos) return true;
    }
    return false;
}

// A bound given is what the logging's own period allows; without one only a hang guard.
bool waitLogged(const std::string& needle, std::chrono::milliseconds bound = testwait::kHangGuard) {
    return testwait::until([&] { return loggedText(needle); }, bound,
                           std::chrono::milliseconds(10));
}

// The bytes waiting in the receive queue of this process's uevent socket bound to `port`, from
// the kernel's list of netlink sockets; -1 when there is no such socket.
long ueventQueueBytes(uint32_t port) {
    std::ifstream list("/proc/net/netlink");
    std::string line;
    std::getline(list, line);  // the column names
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string socket, groups;
        int protocol = -1;
        uint32_t pid = 0;
        long receiveBytes = -1;
        fields >> socket >> protocol >> pid >> groups >> receiveBytes;
        if (fields && protocol == NETLINK_KOBJECT_UEVENT && pid == port) return receiveBytes;
    }
    return -1;
}

bool waitForEmptyUeventQueue(uint32_t port) {
    return testwait::until([&] { return ueventQueueBytes(port) == 0; }, testwait::kHangGuard,
                           std::chrono::milliseconds(10));
}

// The daemon's view: the library opened through wabs_open on a simulated modem.
class WabsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("wanmodem_root_" + std::to_string(getpid()));
        fs::create_directories(root_ / "var/local/wan/debug");
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        sim_ = std::make_unique<modemsim::ModemSim>();
        modemtest::putDefaultAnswers(*sim_);
        for (uint16_t c : {3, 4, 5})
            sim_->answerCommand(c, c == 4 ? modemsim::Bytes{0} : modemsim::Bytes{});
        sim_->answerCommand(29, modemsim::Bytes(640, 0));
        sim_->answerCommand(7, {0});
        sim_->answerCommand(8, campedCommon(0x00));
        sim_->answerCommand(9, modemsim::Bytes(396, 0));
        sim_->answerCommand(16, {0, 0, 0, 0, 0, 0, 0, 0});
        setenv(WABS_DIAG_PORT_SETTING, sim_->path().c_str(), 1);
        wabs_set_log_mask(0xFFFFFFFF);
        syslogcap::clear();
    }
    void TearDown() override {
        wabs_close();
        wabs_set_log_mask(0);
        wanmodem::clearDebugConfigInForce();
        sim_.reset();
        unsetenv(WABS_DIAG_PORT_SETTING);
        fs::remove_all(root_);
        unsetenv("QZ_TEST_ROOT");
    }
    fs::path root_;
    std::unique_ptr<modemsim::ModemSim> sim_;
};

TEST_F(WabsTest, OpenQueriesAndClose) {
    ASSERT_EQ(wabs_open(), WABS_OK);
    EXPECT_EQ(wabs_open(), WABS_ALREADY_OPEN);
    char buf[64];
    EXPECT_EQ(wabs_get_imsi(buf, 15), WABS_BUFFER_TOO_SHORT);
    ASSERT_EQ(wabs_get_imsi(buf, 16), WABS_OK);
    EXPECT_STREQ(buf, "310260123456789");
    ASSERT_EQ(wabs_get_radio_serial_number(buf, 16), WABS_OK);
    EXPECT_STREQ(buf, "394104591717933");
    ASSERT_EQ(wabs_get_radio_cert_param1(buf, 24), WABS_OK);
    EXPECT_STREQ(buf, "8901260123456789012");
    EXPECT_EQ(wabs_log_message(5, nullptr), WABS_OK);
    int mcc = 0, mnc = 0;
    ASSERT_EQ(wabs_get_hplmn_mcc_mnc(&mcc, &mnc), WABS_OK);
    EXPECT_EQ(mcc, 310);
    EXPECT_EQ(mnc, 260);
    // The first serving code creates the MCC file and logs the change; the same code again
    // comes from the cache.
    ASSERT_EQ(wabs_get_mcc_mnc(&mcc, &mnc), WABS_OK);
    EXPECT_EQ(mcc, 310);
    std::string saved;
    std::ifstream(root_ / "var/local/wan/mcc") >> saved;
    EXPECT_EQ(saved, "310");
    EXPECT_TRUE(loggedText("I vesk:mccchanged:mcc=310:mcc has changed"));
    const int snapshots = sim_->countRequests({0x4B, 0x00, 0x08, 0x00});
    ASSERT_EQ(wabs_get_mcc_mnc(&mcc, &mnc), WABS_OK);
    EXPECT_EQ(sim_->countRequests({0x4B, 0x00, 0x08, 0x00}), snapshots);
    EXPECT_EQ(wabs_get_mcc_mnc(nullptr, &mnc), WABS_NO_OUTPUT);
    // Not attached and no reject information fetched by a reject event: bars -1.
    sim_->answerCommand(22, {0x00});
    int bars = 0;
    ASSERT_EQ(wabs_get_bars(&bars), WABS_OK);
    EXPECT_EQ(bars, -1);
    sim_->answerCommand(22, {0x11});
    sim_->answerCommand(6, {0, 0});
    ASSERT_EQ(wabs_get_bars(&bars), WABS_OK);
    EXPECT_EQ(bars, 1);
    wabs_close();
    EXPECT_EQ(wabs_get_imsi(buf, 16), WABS_NOT_OPEN);
    EXPECT_EQ(wabs_log_message(2, std::array<const char*, 3>{"a", "b", "c"}.data()), WABS_NOT_OPEN);
    EXPECT_TRUE(loggedText("I vesk:wanexc:name=c:wan exception occurred"));
}

TEST_F(WabsTest, ModuleTimeOffsets) {
    ASSERT_EQ(wabs_open(), WABS_OK);
    // Summer time in the local zone: the C library decides it from the date.
    const char* old_tz = getenv("TZ");
    const std::string saved_tz = old_tz ? old_tz : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Case {
        int32_t quarters;
        int offset;
    };
    for (const Case& c : {Case{-20, -18000}, Case{0, 0}, Case{38, 34200}}) {
        {
            std::lock_guard lock(sim_->stateMutex());
            modemsim::Bytes& t = sim_->state().network_time;
            t = {0, 7, 1, 12, 0, 0, 0xEA, 0x07, 0, 0, 0, 0};
            memcpy(t.data() + 8, &c.quarters, 4);
        }
        int64_t seconds = 0;
        int offset = 1;
        ASSERT_EQ(wabs_get_module_time(&seconds, &offset), WABS_OK);
        EXPECT_EQ(offset, c.offset);
        tm utc{};
        utc.tm_year = 126;
        utc.tm_mon = 6;
        utc.tm_mday = 1;
        utc.tm_hour = 10;  // 12:00 in Berlin in July is 10:00 UTC
        EXPECT_EQ(seconds, static_cast<int64_t>(timegm(&utc)));
    }
    {
        std::lock_guard lock(sim_->stateMutex());
        sim_->state().network_time[0] = 1;
    }
    int64_t seconds = 0;
    int offset = 0;
    EXPECT_EQ(wabs_get_module_time(&seconds, &offset), WABS_NO_NETWORK_TIME);
    if (old_tz) {
        setenv("TZ", saved_tz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(WabsTest, PppCountersBeyondFourGigabytes) {
    fs::create_directories(root_ / "proc/net");
    std::ofstream(root_ / "proc/net/dev")
        << "Inter-|   Receive |  Transmit\n face |bytes packets\n"
        << "  ppp0: 5000000000 10 0 0 0 0 0 0 6000000000 20 0 0 0 0 0 0\n";
    ASSERT_EQ(wabs_open(), WABS_OK);
    vesk_module_get_log_string(nullptr, nullptr, VESK_LOG_KIND8);
    EXPECT_TRUE(loggedText("rx_bytes=5000000000,tx_bytes=6000000000,"));
}

TEST_F(WabsTest, FailedOpenUnwindsEverything) {
    sim_->answerCommand(11, {1, 4});  // blocked PIN: status 3
    EXPECT_EQ(wabs_open(), WABS_FAILED);
    EXPECT_TRUE(loggedText("E vesk:simstat:status=3:bad sim status"));
    EXPECT_EQ(vesklib_check_library_status(), VESK_NOT_OPEN);
    EXPECT_TRUE(loggedText("E vesk:cleanup:logging:ops=thread join returned :success"));
    sim_->answerCommand(11, {2, 3});
    EXPECT_EQ(wabs_open(), WABS_OK);
}

TEST_F(WabsTest, LoggingFollowsCampAttachAndChange) {
    ASSERT_EQ(wabs_open(), WABS_OK);
    // Camped, not attached: the neighbour and state line once.
    EXPECT_TRUE(waitLogged("current-STATE_INVALID,next-STATE_PRE_ATTACH, trigger-3"));
    EXPECT_TRUE(waitLogged("I vesk:diagc:num_wcdma_nghbrs="));
    // Attached (PDP activation allowed event with attached 1): the full lines.
    syslogcap::clear();
    sim_->sendEvents({0x01, 0xAC, 0, 0, 0x11});
    EXPECT_TRUE(waitLogged("current-STATE_PRE_ATTACH,next-STATE_ATTACHED, trigger-4"));
    EXPECT_TRUE(waitLogged("I vesk:diagc:Version=100,"));
    // The serving network changes: the state stays and prints again.
    syslogcap::clear();
    sim_->sendEvents({0x05, 0x8C, 0, 0});
    EXPECT_TRUE(waitLogged("current-STATE_ATTACHED,next-STATE_ATTACHED, trigger-11"));
    EXPECT_TRUE(waitLogged("I vesk:diagc:Version=100,"));
    // Detached again.
    sim_->sendEvents({0x01, 0xAC, 0, 0, 0x01});
    EXPECT_TRUE(waitLogged("current-STATE_ATTACHED,next-STATE_PRE_ATTACH, trigger-5"));
    // A NAS camp/attach end with a failure result.
    sim_->sendLog(0x013, {1, 11, 0, 0});
    EXPECT_TRUE(
        waitLogged("I vesk:levt:LOG_NAS_CAMP_ATT_END,result=1,num_available_plmns=11,pplmns=:"));
    wabs_close();
    EXPECT_TRUE(loggedText("E vesk:cleanup:logging:ops=thread join returned :success"));
}

TEST_F(WabsTest, DetailedLoggingRepeatsAndStopsAtOnce) {
    std::ofstream(root_ / "var/local/wan/debug/ENABLE_DETAILED_LOGGING") << "";
    ASSERT_EQ(wabs_open(), WABS_OK);
    EXPECT_EQ(gLogDebugMode, 1);
    EXPECT_TRUE(waitLogged("I vesk:diagc:num_wcdma_nghbrs="));
    syslogcap::clear();
    EXPECT_TRUE(waitLogged("I vesk:diagc:num_wcdma_nghbrs=",
                           std::chrono::milliseconds(2500)));  // once a second
    // After the next print the thread waits an hour: only the stop can wake it.
    wanmodem::setLogRepeatSeconds(3600);
    syslogcap::clear();
    EXPECT_TRUE(waitLogged("I vesk:diagc:num_wcdma_nghbrs=", std::chrono::milliseconds(2500)));
    // The stopper shares its promise: should the stop hang, the thread is let go without
    // leaving it a dangling reference, and the program's other tests still run.
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread stopper([stopped] {
        prv_veskd_stop_logging_thread();
        stopped->set_value();
    });
    const bool woken = done.wait_for(testwait::kHangGuard) == std::future_status::ready;
    wanmodem::setLogRepeatSeconds(1);
    if (woken) {
        stopper.join();
    } else {
        stopper.detach();
    }
    EXPECT_TRUE(woken) << "the stop did not wake the logging thread";
    if (woken) wabs_close();
    gLogDebugMode = 0;
}

class ProxTest : public modemtest::ModemTest {
  protected:
    void SetUp() override {
        ModemTest::SetUp();
        dir_ = fs::temp_directory_path() / ("wanmodem_prox_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        for (const char* r : {"fwver", "thres", "wdtcon", "proxstate", "reset"}) {
            std::ofstream(dir_ / r) << "0";
        }
        sim().answerCommand(30, {0});
        wabs_set_log_mask(0xFFFFFFFF);
    }
    void TearDown() override {
        wabs_set_log_mask(0);
        ModemTest::TearDown();
        fs::remove_all(dir_);
    }
    std::string reg(const char* name) {
        std::string v;
        std::ifstream(dir_ / name) >> v;
        return v;
    }
    std::string config(const std::string& text) {
        std::ofstream(dir_ / "prox.conf") << text;
        return (dir_ / "prox.conf").string();
    }
    fs::path dir_;
};

TEST_F(ProxTest, ConfigurationLines) {
    const std::string dir = dir_.string();
    std::string conf = config("# sensor set-up\nthres\t0x1A\n");
    ASSERT_EQ(prox_open(dir.c_str(), conf.c_str()), 0);
    EXPECT_TRUE(waitLogged("D proxlib:init status 0"));
    EXPECT_EQ(reg("thres"), "1a");
    EXPECT_EQ(reg("wdtcon"), "1");  // high power while monitoring
    prox_close();
    EXPECT_EQ(reg("wdtcon"), "0");
    syslogcap::clear();
    conf = config("thres 0x12345\n");
    ASSERT_EQ(prox_open(dir.c_str(), conf.c_str()), 0);
    EXPECT_TRUE(waitLogged("reg value exceeds 4 digits"));
    prox_close();
    syslogcap::clear();
    conf = config("DISABLE_PROX_LIB 0x1\n");
    ASSERT_EQ(prox_open(dir.c_str(), conf.c_str()), 0);
    EXPECT_TRUE(waitLogged("proxlib is DISABLED from conf file"));
    prox_close();
    EXPECT_TRUE(loggedText("Thread join completed successfully"));
}

TEST_F(ProxTest, ProximityChangesTheTransmitPowerOnlyFromTheKernel) {
    const std::string dir = dir_.string();
    const std::string conf = config("");
    ASSERT_EQ(prox_open(dir.c_str(), conf.c_str()), 0);
    EXPECT_TRUE(waitLogged("D proxlib:init status 0"));
    // A user-space sender on the uevent socket is ignored.
    std::ofstream(dir_ / "proxstate") << "1";
    const int nl = socket(AF_NETLINK, SOCK_RAW, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    to.nl_pid = static_cast<uint32_t>(getpid());
    const char msg[] = "change@/devices/proximity";
    sim().clearRequests();
    ASSERT_EQ(sendto(nl, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(sizeof msg));
    close(nl);
    // The monitor has taken the message off its socket; once its thread is joined it has done
    // all it was going to do with it.
    EXPECT_TRUE(waitForEmptyUeventQueue(static_cast<uint32_t>(getpid())));
    prox_close();
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x1E, 0x00}), 0);
    // The kernel's uevents set the limit to the sensor's state.
    wanmodem::proxOnKernelUevent(msg, sizeof msg);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x1E, 0x00, 0x01}), 1);
    std::ofstream(dir_ / "proxstate") << "0";
    wanmodem::proxOnKernelUevent(msg, sizeof msg);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x1E, 0x00, 0x00}), 1);
    wanmodem::proxOnKernelUevent("add@/devices/other", 19);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x1E, 0x00}), 2);
}

}  // namespace
