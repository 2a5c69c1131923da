// The device-daemon modules loaded as the daemon loads them, with their device files answered by
// a stub driver in this program: properties, options, events and the driver requests.
#include <dlfcn.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <syslogcap.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "devmodule.h"

uint32_t g_vexo33_log_mask = 0xfff0000;

namespace {

// The stub driver of one device file.
struct StubDevice {
    // Kept in order of arrival, so last() searches from the back to find the newest argument of a
    // request.
    std::vector<std::pair<unsigned long, int>> writes;  // requests with their int argument
    std::map<unsigned long, int> answers;               // read requests
    std::set<unsigned long> failing;
    // Recognisable start bytes show which ones a module overwrites: the haptic module replaces the
    // first two and must leave 7, 6, 5 as they are.
    unsigned char wave[5] = {9, 9, 7, 6, 5};
    int last(unsigned long request) const {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->first == request) return it->second;
        // Stands for a request that was never written. It differs from the values the tests
        // expect, so a missing write fails the comparison instead of passing as 0.
        return -100;
    }
};
// A map keeps its elements in place when others are added, so the references the tests take to a
// stub stay valid until SetUp clears it.
std::map<std::string, StubDevice> g_stubs;  // by device path ("/dev/keypad")

// Finds the stub from the descriptor alone by asking /proc which file it has open. The files live
// under the temporary root, so the path is matched by its end: a root followed by "/dev/keypad"
// matches the key "/dev/keypad".
StubDevice* stubFor(int fd) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return nullptr;
    // readlink adds no terminating zero, so the string is built from the returned length.
    std::string path(target, static_cast<size_t>(n));
    for (auto& [device, stub] : g_stubs)
        if (path.size() >= device.size() &&
            path.compare(path.size() - device.size(), device.size(), device) == 0)
            return &stub;
    return nullptr;
}

}  // namespace

// Device requests on the stub files are answered here; every other descriptor goes to the kernel.
extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    StubDevice* stub = stubFor(fd);
    // The raw system call is needed here, since calling ioctl by name would enter this function
    // again.
    if (!stub) return static_cast<int>(syscall(SYS_ioctl, fd, request, arg));
    // Tested before anything is recorded or copied, so a failing request leaves writes and wave
    // untouched.
    if (stub->failing.count(request)) {
        errno = EIO;
        return -1;
    }
    // Linux request codes carry the argument size in bits 16 to 29 and the direction in the top
    // two bits. 0x80054303 gives size 5 and direction 2, a read; 0x40054302 gives size 5 and
    // direction 1, a write.
    unsigned size = (request >> 16) & 0x3fff;
    bool reads = (request >> 30) == 2;
    if (size == 5) {
        if (reads)
            std::memcpy(arg, stub->wave, 5);
        else
            std::memcpy(stub->wave, arg, 5);
        // Five-byte requests are recorded in both directions, with byte 1 as their value; that is
        // where the haptic module puts the amplitude.
        stub->writes.emplace_back(request, static_cast<unsigned char*>(arg)[1]);
        return 0;
    }
    // A read request with no prepared answer succeeds with 0, because operator[] creates the
    // missing entry.
    if (reads)
        *static_cast<int*>(arg) = stub->answers[request];
    else
        stub->writes.emplace_back(request, *static_cast<int*>(arg));
    return 0;
}

namespace {

using InitFn = int (*)(DeviceModuleContext*, SipcHandleStruct*, const char*, ...);
using EventFn = int (*)(unsigned);
using CloseFn = int (*)(void);

constexpr const char* kService = "com.vexo33.devd";

class ModuleFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time in separate directories.
        root_ = ::testing::TempDir() + "devmod_" + std::to_string(getpid());
        for (const char* d : {"", "/dev", "/var", "/var/local", "/var/log"})
            mkdir((root_ + d).c_str(), 0755);
        // Plain empty files are enough for the modules' open calls to succeed; the ioctl above
        // supplies the device behaviour.
        for (const char* f : {"/dev/keypad", "/dev/haptic", "/dev/touch"})
            std::ofstream(root_ + f) << "";
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        g_stubs.clear();
        // Naming the key creates the entry. Without it stubFor would not know the path and the
        // request would go to the kernel.
        g_stubs["/dev/keypad"];
        g_stubs["/dev/haptic"];
        g_stubs["/dev/touch"];
        syslogcap::clear();
        daemon_ = SipcOpen(kService);
        client_ = SipcOpen("com.vexo33.devtest");
        ASSERT_TRUE(daemon_ && client_);
        SipcSubscribeExt(client_, kService, nullptr, &ModuleFixture::onEvent, this);
    }
    void TearDown() override {
        // The order matters: module_close is code inside the library and, in the haptic module,
        // unregisters properties through the daemon handle, so it must run before both dlclose and
        // SipcClose.
        if (close_) close_();
        if (lib_) dlclose(lib_);
        SipcClose(client_);
        SipcClose(daemon_);
        std::string cmd = "rm -rf '" + root_ + "'";
        (void)std::system(cmd.c_str());
        unsetenv("QZ_TEST_ROOT");
    }
    // Loads a module and runs its module_init, returning that result, or -2 when the library
    // cannot be loaded, which stays distinct from a module's own -1. A fatal assertion is not
    // possible here because the function returns a value.
    int load(const char* path, const char* name, const char* mode) {
        lib_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(lib_, nullptr) << dlerror();
        if (!lib_) return -2;
        auto init = reinterpret_cast<InitFn>(dlsym(lib_, "module_init"));
        event_ = reinterpret_cast<EventFn>(dlsym(lib_, "module_onevent"));
        close_ = reinterpret_cast<CloseFn>(dlsym(lib_, "module_close"));
        // The context is a fixture member because modules keep the pointer and use its name after
        // module_init has returned.
        context_.name = name;
        return init(&context_, daemon_, mode);
    }
    // Static because the subscription takes a plain function; the fixture comes back through the
    // data pointer given in SetUp. The mutex guards events_ against eventsSoFar, which reads it
    // while events may still be arriving.
    static void onEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct*, void* data) {
        auto* self = static_cast<ModuleFixture*>(data);
        std::lock_guard<std::mutex> lock(self->eventMutex_);
        self->events_.push_back(name);
    }
    // The events the module sent so far: a marker event sent after them through the same
    // handle arrives after them, so they are all in once it is.
    std::vector<std::string> eventsSoFar() {
        constexpr const char* kMarker = "devtestMarker";
        EXPECT_EQ(SipcCreateAndSendEvent(daemon_, kMarker), 0u);
        std::vector<std::string> sent;
        const bool arrived = testwait::until([&] {
            std::lock_guard<std::mutex> lock(eventMutex_);
            auto marker = std::find(events_.begin(), events_.end(), kMarker);
            if (marker == events_.end()) return false;
            // The events before the marker are copied, not removed, so a second call returns them
            // again. Only the marker is erased, so that a later call waits for its own.
            sent.assign(events_.begin(), marker);
            events_.erase(marker);
            return true;
        });
        if (arrived) return sent;
        ADD_FAILURE() << "the marker event never arrived";
        std::lock_guard<std::mutex> lock(eventMutex_);
        // The test has already failed at this point; returning what did arrive lets the caller's
        // comparison show it.
        return events_;
    }
    SipcStatus set(const char* property, int value) {
        return SipcSetIntProperty(client_, kService, property, value);
    }
    SipcStatus get(const char* property, int* value) {
        return SipcGetIntProperty(client_, kService, property, value);
    }
    // Replaces the whole options file. Call it before load, since a module such as haptic reads
    // its options in module_init.
    void options(const std::string& text) {
        std::ofstream(root_ + "/var/local/devmodules.conf") << text;
    }
    bool logged(const std::string& part) {
        for (const auto& t : syslogcap::texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }

    std::string root_;
    SipcHandleStruct* daemon_ = nullptr;
    SipcHandleStruct* client_ = nullptr;
    void* lib_ = nullptr;
    EventFn event_ = nullptr;
    CloseFn close_ = nullptr;
    DeviceModuleContext context_{};
    std::mutex eventMutex_;
    std::vector<std::string> events_;
};

constexpr unsigned long kLock = 0x40044201, kEventEnable = 0x40044203, kPressure = 0x40044214;

TEST_F(ModuleFixture, PressureKeys) {
    options("[pressurekeys]\nenabled=1\npressure=7\n");
    ASSERT_EQ(load(PRESSUREKEYS_MODULE, "pressurekeys", "screenSaver"), 0);
    StubDevice& keypad = g_stubs["/dev/keypad"];
    EXPECT_EQ(keypad.last(kPressure), 175);  // a stored 7 becomes level 1
    EXPECT_EQ(keypad.last(kLock), 0);
    EXPECT_EQ(keypad.last(kEventEnable), 0);  // the screen saver shows
    int value = -1;
    ASSERT_EQ(get("pressurekeysPressure", &value), 0u);
    EXPECT_EQ(value, 1);
    // 3 is refused with status 2, while 2 is accepted and reaches the driver as 250.
    EXPECT_EQ(set("pressurekeysPressure", 3), 2u);
    EXPECT_EQ(set("pressurekeysPressure", 2), 0u);
    EXPECT_EQ(keypad.last(kPressure), 250);
    EXPECT_EQ(set("keypadEnableUserSetting", 5), 0u);  // already 1: no event
    EXPECT_EQ(set("keypadEnableUserSetting", 0), 0u);
    EXPECT_EQ(keypad.last(kLock), 1);
    EXPECT_EQ(set("keypadEnableUserSetting", 5), 0u);
    EXPECT_EQ(keypad.last(kLock), 0);
    get("keypadEnableUserSetting", &value);
    EXPECT_EQ(value, 1);
    auto events = eventsSoFar();
    // Three sets succeeded, but only the changes from 1 to 0 and from 0 to 1 count.
    EXPECT_EQ(std::count(events.begin(), events.end(), "pressurekeysStateChanged"), 2);
    event_(0);
    EXPECT_EQ(keypad.last(kLock), 1);
    event_(1);
    EXPECT_EQ(keypad.last(kLock), 0);
    get("pressurekeysEnable", &value);
    EXPECT_EQ(value, 0);  // the temporary enable waits for its property
    keypad.failing.insert(0x80044219);
    EXPECT_EQ(get("pressurekeysPrevEnable", &value), 2u);
    EXPECT_EQ(value, 0);
    keypad.answers[0x8004421B] = 1;
    EXPECT_EQ(get("pressurekeysNextEnable", &value), 0u);
    EXPECT_EQ(value, 1);
    // Any nonzero value is expected to reach the driver as 1, so 9 must not pass through
    // unchanged.
    EXPECT_EQ(set("pressurekeysNextEnable", 9), 0u);
    EXPECT_EQ(keypad.last(0x4004421C), 1);
    // The accepted pressure of 2 must have replaced the 7 the options file started with.
    std::ifstream stored(root_ + "/var/local/devmodules.conf");
    std::string text((std::istreambuf_iterator<char>(stored)), {});
    EXPECT_NE(text.find("pressure=2"), std::string::npos) << text;
}

TEST_F(ModuleFixture, Haptic) {
    options("[haptic]\namplitude=0\n");
    ASSERT_EQ(load(HAPTIC_MODULE, "haptic", nullptr), 0);
    StubDevice& motor = g_stubs["/dev/haptic"];
    EXPECT_EQ(motor.wave[0], 1);
    EXPECT_EQ(motor.wave[1], 0);  // level 0
    EXPECT_EQ(motor.wave[2], 7);  // the driver's own bytes stay
    // Levels run from 0 to 3, so 4 is refused; level 3 is the table's 250.
    EXPECT_EQ(set("hapticAmplitude", 4), 2u);
    EXPECT_EQ(set("hapticAmplitude", 3), 0u);
    EXPECT_EQ(motor.wave[1], 250);
    int value = -1;
    // The driver reports a lock, so an answer of 1 must read as enable 0.
    motor.answers[0x80044307] = 1;
    EXPECT_EQ(get("hapticEnable", &value), 0u);
    EXPECT_EQ(value, 0);
    motor.failing.insert(0x80044307);
    EXPECT_EQ(get("hapticEnable", &value), 2u);
    event_(3);
    EXPECT_EQ(motor.last(0x40044306), 1);
}

TEST_F(ModuleFixture, TouchFollowsEventsAndItsProperty) {
    ASSERT_EQ(load(TOUCH_MODULE, "touch", "home"), 0);
    StubDevice& touch = g_stubs["/dev/touch"];
    constexpr unsigned long kTouchLock = 0x40045902;
    EXPECT_EQ(touch.last(kTouchLock), 0);
    // Event 8 must write nothing. The number of writes is compared because last() could not tell a
    // repeated 0 from no write.
    size_t writes = touch.writes.size();
    event_(8);
    EXPECT_EQ(touch.writes.size(), writes);
    event_(6);
    EXPECT_EQ(touch.last(kTouchLock), 1);
    event_(7);
    EXPECT_EQ(touch.last(kTouchLock), 0);
    EXPECT_EQ(set("enable_touch", 2), 12u);
    EXPECT_EQ(set("enable_touch", 0), 0u);
    EXPECT_EQ(touch.last(kTouchLock), 1);
    EXPECT_TRUE(logged("I def:module:touch:Disabled the touch through sipc property"));
}

TEST_F(ModuleFixture, UsbSoundAnnouncesChangesOnce) {
    ASSERT_EQ(load(USBSOUND_MODULE, "usbsound", nullptr), 0);
    EXPECT_EQ(set("usbaudioConnected", 1), 0u);
    EXPECT_EQ(set("usbaudioConnected", 1), 0u);
    event_(5);
    auto events = eventsSoFar();
    // The first disconnect comes before either set, so it belongs to loading. The second set
    // repeats the state and adds no event; event 5 brings the final disconnect.
    EXPECT_EQ(events,
              (std::vector<std::string>{"usbaudioStateDisconnected", "usbaudioStateConnected",
                                        "usbaudioStateDisconnected"}));
}

TEST_F(ModuleFixture, HardwareButtonAndMissingDevices) {
    ASSERT_EQ(load(HWBUTTON_MODULE, "hwbutton", "screenSaver"), 0);
    StubDevice& keypad = g_stubs["/dev/keypad"];
    EXPECT_EQ(keypad.last(kLock), 1);
    event_(11);
    EXPECT_EQ(keypad.last(kLock), 0);
    // The module is closed and unloaded by hand so that it can be loaded afresh. Both pointers are
    // cleared, or TearDown could call into unloaded code or unload it twice if the next load
    // failed.
    close_();
    dlclose(lib_);
    lib_ = nullptr;
    close_ = nullptr;
    // The open call does not create files, so with the file gone module_init must return -1 before
    // any driver request.
    unlink((root_ + "/dev/keypad").c_str());
    EXPECT_EQ(load(HWBUTTON_MODULE, "hwbutton", nullptr), -1);
    EXPECT_TRUE(logged("E def:module:hwbutton:Error opening dev file: /dev/keypad"));
    // module_init failed, so TearDown should only unload the library.
    close_ = nullptr;
}

}  // namespace
