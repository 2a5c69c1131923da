// The debug configuration file (commands, refusals, the packet log file) and the diagnostic
// relay between a second pseudo-terminal and the simulated modem.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "TestWait.h"
#include "modem_fixture.h"
#include "wanmodem/relay.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/veskdebug.h"

namespace {

namespace fs = std::filesystem;

// Makes the test's own files count as root's for as long as it lives: in test builds a test
// root's files belong to the user running the test.
class RootOwner {
  public:
    RootOwner() {
        const char* before = getenv("QZ_TEST_ROOT");
        if (before) before_ = before;
        had_ = before != nullptr;
        setenv("QZ_TEST_ROOT", fs::temp_directory_path().c_str(), 1);
    }
    ~RootOwner() {
        if (had_)
            setenv("QZ_TEST_ROOT", before_.c_str(), 1);
        else
            unsetenv("QZ_TEST_ROOT");
    }
    RootOwner(const RootOwner&) = delete;
    RootOwner& operator=(const RootOwner&) = delete;

  private:
    std::string before_;
    bool had_ = false;
};

class ConfigTest : public modemtest::ModemTest {
  protected:
    void SetUp() override {
        ModemTest::SetUp();
        dir_ = fs::temp_directory_path() / ("wanmodem_cfg_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        ModemTest::TearDown();
        fs::remove_all(dir_);
    }
    std::string writeConfig(const std::string& text) {
        const fs::path p = dir_ / "vesklib.config";
        std::ofstream(p) << text;
        chmod(p.c_str(), 0644);
        return p.string();
    }
    // The last request that starts with `prefix`.
    modemsim::Bytes lastRequest(const modemsim::Bytes& prefix) {
        modemsim::Bytes found;
        for (const modemsim::Bytes& r : sim().requests()) {
            if (r.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), r.begin())) {
                found = r;
            }
        }
        return found;
    }
    fs::path dir_;
    RootOwner owner_;
};

TEST_F(ConfigTest, CommentsOnlyTurnReportingOffAndTakeOverTheMasks) {
    sim().clearRequests();
    EXPECT_EQ(vesk_set_debug_config_file(writeConfig("# nothing\n\n   \t# more\r\n").c_str()), 0);
    EXPECT_EQ(sim().countRequests({0x7D, 0x05}), 1);
    EXPECT_EQ(sim().countRequests({0x73, 0x00, 0x00, 0x00, 0x00}), 1);
    EXPECT_EQ(sim().countRequests({0x60, 0x00}), 1);
    sim().clearRequests();
    EXPECT_EQ(vesk_set_event_mask(0x1FF), VESK_OK);  // the file's masks are in force now
    EXPECT_EQ(sim().requests().size(), 0u);
}

TEST_F(ConfigTest, LogEventAndRawCommandLines) {
    sim().clearRequests();
    const std::string text =
        "l 0x1000-0x10FF\n"
        "L 0x1000-0x2000\n"
        "E 0xC00-0xC08\n"
        "E 0xC10 0xC10\n"
        "E 0x0003,0x0005\n"
        "C 0x4B 0x00 0x000E\n"
        "C 0x27 0x05 0x00\n"
        "M 0x0005 0x0007 1F\n"
        "M 0x0005 0x0007 0x1F\n"
        "D 0x0\n";
    EXPECT_EQ(vesk_set_debug_config_file(writeConfig(text).c_str()), 0);
    const modemsim::Bytes log = lastRequest({0x73, 0, 0, 0, 3});
    ASSERT_EQ(log.size(), 48u);
    EXPECT_EQ(log[8], 1);     // equipment 1
    EXPECT_EQ(log[12], 255);  // last item
    for (size_t i = 16; i < 48; ++i) EXPECT_EQ(log[i], 0xFF);
    EXPECT_TRUE(logged("Invalid Equipment ID range"));
    EXPECT_TRUE(logged("Can't find prefix 0"));  // "1F" without its prefix
    const modemsim::Bytes msg = lastRequest({0x7D, 0x04});
    ASSERT_EQ(msg.size(), 20u);
    EXPECT_EQ(msg[2], 5);
    EXPECT_EQ(msg[4], 7);
    EXPECT_EQ(msg[16], 0x1F);
    EXPECT_EQ(sim().countRequests({0x7D, 0x04}), 1);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x0E, 0x00}), 1);
    EXPECT_EQ(sim().countRequests({0x27}), 0);  // raw NV writes are refused
    const modemsim::Bytes mask = lastRequest({0x82});
    ASSERT_EQ(mask.size(), 518u);
    for (size_t byte = 0; byte < 512; ++byte) {
        uint8_t want = 0;
        if (byte == 0) want = 0x38;  // bits 3, 4, 5
        if (byte == 384) want = 0xFF;
        if (byte == 385) want = 0x01;
        if (byte == 386) want = 0x01;  // bit 3088
        EXPECT_EQ(mask[6 + byte], want) << byte;
    }
    EXPECT_EQ(sim().countRequests({0x82}), 1);  // sent once, at the end
    EXPECT_EQ(vesk_set_debug_config_file(writeConfig("9 0x1\n").c_str()), VESK_MODEM_FAILED);
    EXPECT_EQ(vesk_set_debug_config_file(writeConfig("Q 0x1\n").c_str()), VESK_MODEM_FAILED);
}

TEST_F(ConfigTest, UntrustedFilesAreNotRead) {
    const std::string path = writeConfig("E 0xC00-0xC08\n");
    for (mode_t mode : {0666, 0664, 0620}) {  // writable by others or by the group
        chmod(path.c_str(), mode);
        sim().clearRequests();
        syslogcap::clear();  // each refusal is logged anew
        EXPECT_EQ(vesk_set_debug_config_file(path.c_str()), 0);
        EXPECT_EQ(sim().requests().size(), 0u) << std::oct << mode;
        EXPECT_TRUE(logged("debug config file is not root's own"));
    }
    const fs::path link = dir_ / "link.config";
    chmod(path.c_str(), 0644);
    fs::create_symlink(path, link);
    EXPECT_EQ(vesk_set_debug_config_file(link.c_str()), 0);
    EXPECT_EQ(sim().requests().size(), 0u);
    EXPECT_EQ(vesk_set_debug_config_file(nullptr), VESK_BAD_PARAM);
}

TEST_F(ConfigTest, PacketLogFileIsNewAndHoldsEveryPacket) {
    const fs::path existing = dir_ / "taken.log";
    std::ofstream(existing) << "keep";
    EXPECT_EQ(vesk_set_debug_config_file(writeConfig("F " + existing.string() + "\n").c_str()), 0);
    EXPECT_TRUE(logged("Unable to create log file"));
    EXPECT_EQ(fs::file_size(existing), 4u);

    const std::string pattern = (dir_ / "pkt_%s.log").string();
    EXPECT_EQ(vesk_set_debug_config_file(writeConfig("F " + pattern + "\n").c_str()), 0);
    fs::path created;
    for (const auto& e : fs::directory_iterator(dir_)) {
        if (e.path().filename().string().rfind("pkt_", 0) == 0) created = e.path();
    }
    ASSERT_FALSE(created.empty());
    // pkt_ then six numbers joined by underscores.
    const std::string name = created.filename().string();
    EXPECT_EQ(std::count(name.begin(), name.end(), '_'), 6) << name;
    sim().sendEvents({0x00, 0xAC, 0x11, 0x22, 0x42});
    uint16_t out = 0;
    sim().answerCommand(31, {1, 0});
    vepkt_request_vesk_0_16(31, &out);
    std::ifstream in(created, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 161u + 19u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 161);
    EXPECT_EQ(bytes.substr(16, 3), "121");
    EXPECT_EQ(bytes.substr(23, 12), "VESK LIBRARY");
    // The event in its long form: 2 + 8 + 1 payload byte, record 25 bytes, code 0x1FFB.
    EXPECT_EQ(static_cast<uint8_t>(bytes[161]), 25);
    EXPECT_EQ(static_cast<uint8_t>(bytes[163]), 0xFB);
    EXPECT_EQ(static_cast<uint8_t>(bytes[164]), 0x1F);
}

// A second pseudo-terminal plays the outside diagnostic tool's port.
struct ToolPort {
    int master = -1;
    int slave = -1;
    std::string path;
    ToolPort() {
        termios tio{};
        cfmakeraw(&tio);
        char name[256];
        if (openpty(&master, &slave, name, &tio, nullptr) == 0) path = name;
    }
    ~ToolPort() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    // What arrives until `wanted` is among it, or until the hang guard runs out.
    std::string readUntil(const std::string& wanted) {
        std::string got;
        testwait::untilStepping([&] { return got.find(wanted) != std::string::npos; },
                                [&] {
                                    pollfd p{master, POLLIN, 0};
                                    if (poll(&p, 1, 20) <= 0) return;
                                    char buf[512];
                                    const ssize_t n = read(master, buf, sizeof buf);
                                    if (n > 0) got.append(buf, static_cast<size_t>(n));
                                });
        return got;
    }
};

class RelayTest : public modemtest::ModemTest {
  protected:
    RootOwner owner_;
};

TEST_F(RelayTest, ToolFramesGoWholeAndModemBytesComeBack) {
    ToolPort tool;
    ASSERT_FALSE(tool.path.empty());
    ASSERT_EQ(relay_start(tool.path.c_str()), 0);
    sim().answerCommand(40, {7, 7});
    sim().clearRequests();
    // 10 bytes without a flag are held; the next read ending with a flag sends both.
    const modemsim::Bytes framed = modemsim::frame({0x4B, 0x00, 0x28, 0x00, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(framed.size(), 14u);
    ASSERT_EQ(write(tool.master, framed.data(), 10), 10);
    ASSERT_TRUE(modemsim::waitTerminalRead(tool.slave));  // the relay has read them
    ASSERT_EQ(write(tool.master, framed.data() + 10, 4), 4);
    const modemsim::Bytes expected = modemsim::frame({0x4B, 0x00, 0x28, 0x00, 7, 7});
    const std::string answer = tool.readUntil(std::string(expected.begin(), expected.end()));
    // The held bytes went out with the rest, as one whole frame.
    EXPECT_EQ(sim().requests().size(), 1u);
    EXPECT_EQ(sim().countRequests({0x4B, 0x00, 0x28, 0x00, 1}), 1);
    EXPECT_NE(answer.find(std::string(expected.begin(), expected.end())), std::string::npos);
    EXPECT_EQ(vesk_close(), 0);  // stops the relay and closes its port
    EXPECT_EQ(relay_stop(), 0);
    ASSERT_EQ(vesk_open(sim().path().c_str()), VESK_OK);
    // A relay port named in the configuration file ends the file's processing there.
    const fs::path conf =
        fs::temp_directory_path() / ("wanmodem_relay_" + std::to_string(getpid()));
    std::ofstream(conf) << "F " << tool.path << "\nE 0xC00-0xC08\n";
    sim().clearRequests();
    EXPECT_EQ(vesk_set_debug_config_file(conf.c_str()), 0);
    fs::remove(conf);
    EXPECT_TRUE(logged("Starting Serial Relay"));
    EXPECT_EQ(sim().countRequests({0x82}), 0);
    EXPECT_EQ(vesk_close(), 0);
    EXPECT_EQ(relay_stop(), 0);
    ASSERT_EQ(vesk_open(sim().path().c_str()), VESK_OK);
}

}  // namespace
