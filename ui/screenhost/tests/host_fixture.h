// The tests' screen process: a test root with the modules folder, the host record on the bus,
// the main-thread pump of the host's queue, and what the probe modules report.
#pragma once

// GoogleTest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <shaltor.h>

namespace shtest {

// Lines the probe modules recorded, in order; results they are told to give.
std::vector<std::string> probeLines();
void clearProbeLines();
void setProbeResult(const std::string& module, const std::string& what, int value);

// Syslog lines (texts) containing the piece.
std::vector<std::string> logLinesWith(const std::string& piece);

// A fresh folder set as QZ_TEST_ROOT, with the modules folder "/usr/lib/shaltor".
class TestRoot {
  public:
    TestRoot();
    ~TestRoot();
    const std::string& path() const { return root_; }
    std::string real(const std::string& devicePath) const { return root_ + devicePath; }
    // Copies a built module into the modules folder under the given file name.
    void installModule(const std::string& builtPath, const std::string& fileName);
    void installProbe(const std::string& name) {
        installModule(std::string(SHALTOR_PROBE_DIR) + "/" + name + ".so", name + ".so");
    }
    void writeFile(const std::string& devicePath, const std::string& data);

  private:
    std::string root_;
};

// Runs the queue on the calling thread as the screen process does, until `done` holds; false
// when the hang guard ran out first.
bool pump(ShaltorConf* conf, int readFd, const std::function<bool()>& done);

// Unlinks a loaded module and unloads it as the host's unload event does; 2 when not loaded.
int unloadModule(ShaltorConf* conf, const char* name);

// The host without a display: its record, wakeup pipe and bus service.
class BusHost : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    bool pumpUntil(const std::function<bool()>& done) { return pump(&conf_, readFd_, done); }
    int load(const char* name) { return shaltor_loader_load(&conf_, name); }
    int unloadByName(const char* name) { return unloadModule(&conf_, name); }
    int subscriptionCount(const char* source, const char* event);

    TestRoot root_;
    ShaltorConf conf_{};
    int readFd_ = -1;
};

class FakeWindowManager;

// The host with its display (a private Xvfb of the device's screen at 300 dpi, with the fake
// window manager) and the frame-buffer model, started with shaltor_init.
class XHost : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    bool pumpUntil(const std::function<bool()>& done) { return pump(&conf_, readFd_, done); }
    int unloadByName(const char* name) { return unloadModule(&conf_, name); }
    // Shuts the host down now (TearDown then does nothing).
    int deinitNow();
    // The gray level (blue byte) of a pixel of a window, -1 when it cannot be read.
    static int windowPixel(Window window, int x, int y);
    static bool viewable(Window window);
    // How many pixels of a region of a window are darker than mid-gray.
    static int darkPixels(Window window, int x, int y, int w, int h);
    static FakeWindowManager* wm();

    TestRoot root_;
    ShaltorConf conf_{};
    int readFd_ = -1;
    bool up_ = false;
};

// Compares a window's gray content with the golden picture tests/golden/<name>.png: at most
// 0.5% of the pixels may differ by more than a quarter of the range (text edges). With
// SHALTOR_UPDATE_GOLDENS set the picture is written instead.
void expectGolden(Window window, const std::string& name);

// Writes a PNG of one gray level.
void writeGrayPng(const std::string& path, int width, int height, double level);

// A window manager for the tests: maps what is asked to be mapped and keeps the client
// messages sent to the root window.
class FakeWindowManager {
  public:
    FakeWindowManager();
    ~FakeWindowManager();
    struct Message {
        std::string type;
        Window window;
        std::vector<unsigned char> data;
    };
    std::vector<Message> messages();
    bool waitForMessage(const std::string& type);

  private:
    void run();
    Display* display_ = nullptr;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::mutex lock_;
    std::vector<Message> messages_;
};

}  // namespace shtest
