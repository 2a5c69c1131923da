// The X input modules loaded into the stub server: module records, orientation from vectors,
// kernel keys and interrupt values, rotation locks, the pressure keys and their properties.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "stub_server.h"

// Tests four X input driver modules from the outside. The fixture loads a module with dlopen, lets
// its setup register a driver with the stub server, and brings up one device whose Device option
// names a scratch file. Tests append input_event records to that file, call read_input, and
// compare the keys the stub recorded. The stub's state is global, so it is reset before each test,
// and capability bits must be set before start(), because device initialisation depends on them.
uint32_t g_vexo33_log_mask = 0xfff0000;

namespace {

using Keys = std::vector<std::pair<unsigned, int>>;

// Holds one module and one device per test. The pointers stay null until start() fills them, which
// TearDown relies on for tests that never call it.
class XInputFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        stubserver::reset();
        syslogcap::clear();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = ::testing::TempDir() + "xinput_" + std::to_string(getpid());
        mkdir(dir_.c_str(), 0755);
        mkdir((dir_ + "/dev").c_str(), 0755);
        std::ofstream(dir_ + "/dev/keypad") << "";
        // Set before start() loads a module, so module code finds the scratch root from its first
        // call.
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
        events_ = dir_ + "/input.events";
        std::ofstream(events_) << "";
    }
    // Order matters: the device is closed and uninitialised while the module is still mapped,
    // because the driver's functions live in it. Unloading first would leave these calls jumping
    // into unmapped code.
    void TearDown() override {
        if (info_) {
            info_->device_control(info_->dev, DEVICE_CLOSE);
            driver_->UnInit(driver_, info_, 0);
        }
        if (lib_) dlclose(lib_);
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
        unsetenv("QZ_TEST_ROOT");
    }
    // Loads the module, registers its driver and pre-initialises and initialises one device.
    int start(const char* path, const std::string& name,
              std::map<std::string, std::string> options = {}) {
        lib_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        // EXPECT is used because gtest's ASSERT macros can only return from void functions, and
        // this one returns the DEVICE_INIT status.
        EXPECT_NE(lib_, nullptr) << dlerror();
        data_ = static_cast<XF86ModuleData*>(dlsym(lib_, (name + "ModuleData").c_str()));
        EXPECT_NE(data_, nullptr);
        int errmaj = 0, errmin = 0;
        data_->setup(lib_, nullptr, &errmaj, &errmin);
        // Setup has just registered this module's driver, so it is the last one in the stub's
        // list.
        driver_ = stubserver::state().drivers.back();
        options["Device"] = events_;
        // Must precede PreInit, since the stub gives these options to the next device allocated.
        stubserver::state().nextOptions = options;
        info_ = driver_->PreInit(driver_, nullptr, 0);
        EXPECT_NE(info_, nullptr);
        return info_->device_control(info_->dev, DEVICE_INIT);
    }
    void event(int type, int code, int value, long ms = 0) {
        struct input_event ev {};
        // Splits milliseconds into the two timeval fields: 4030 becomes 4 s and 30000 us.
        ev.time.tv_sec = ms / 1000;
        ev.time.tv_usec = (ms % 1000) * 1000;
        ev.type = static_cast<unsigned short>(type);
        ev.code = static_cast<unsigned short>(code);
        ev.value = value;
        // The temporary stream closes at the end of the statement, which flushes the record before
        // a later read_input looks for it.
        std::ofstream(events_, std::ios::app | std::ios::binary)
            .write(reinterpret_cast<char*>(&ev), sizeof ev);
    }
    // One sensor sample: three axis values and the EV_SYN that ends them, all with the same
    // timestamp.
    void vector(int x, int y, int z, long ms) {
        event(EV_ABS, ABS_X, x, ms);
        event(EV_ABS, ABS_Y, y, ms);
        event(EV_ABS, ABS_Z, z, ms);
        event(EV_SYN, 0, 0, ms);
    }
    void readAll() {
        // 64 calls are more than any test queues (two vectors make 8 events). The extra ones meet
        // the end of a regular file, which does not block.
        for (int i = 0; i < 64; ++i) info_->read_input(info_);
    }
    // Empties the record as well, so each check sees only the keys posted since the previous one.
    Keys takeKeys() {
        Keys keys = stubserver::state().keys;
        stubserver::state().keys.clear();
        return keys;
    }
    static Keys press(unsigned keycode) { return {{keycode, 1}, {keycode, 0}}; }

    std::string dir_, events_;
    void* lib_ = nullptr;
    XF86ModuleData* data_ = nullptr;
    InputDriverPtr driver_ = nullptr;
    InputInfoPtr info_ = nullptr;
};

// Loads each module directly instead of through start(), so the fixture's pointers stay null and
// TearDown only removes the folder.
TEST_F(XInputFixture, ModuleRecords) {
    const struct {
        const char* path;
        const char* name;
    } modules[] = {{TILTSENSOR_MODULE, "tiltsensor"},
                   {ACCELDRIVER_MODULE, "acceldriver"},
                   {TILTINTERRUPT_MODULE, "tiltinterrupt"},
                   {PRESSUREDEV_MODULE, "pressuredev"}};
    for (const auto& m : modules) {
        void* lib = dlopen(m.path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto* data =
            static_cast<XF86ModuleData*>(dlsym(lib, (std::string(m.name) + "ModuleData").c_str()));
        ASSERT_NE(data, nullptr) << m.name;
        EXPECT_STREQ(data->vers->modname, m.name);
        EXPECT_STREQ(data->vers->vendor, "X.Org Foundation");
        EXPECT_STREQ(data->vers->abiclass, "X.Org XInput driver");
        // Major version 9 in the upper 16 bits and minor version 0 in the lower.
        EXPECT_EQ(data->vers->abiversion, (9u << 16));
        EXPECT_EQ(data->vers->minorversion, 1);
        EXPECT_EQ(data->teardown, nullptr);
        int a = 0, b = 0;
        EXPECT_EQ(data->setup(lib, nullptr, &a, &b), lib);
        EXPECT_STREQ(stubserver::state().drivers.back()->driverName, m.name);
        bool table = dlsym(lib, "orientation") != nullptr;
        EXPECT_EQ(table,
                  std::string(m.name) == "tiltsensor" || std::string(m.name) == "acceldriver")
            << m.name;
        // Comes last because data and the strings it points to lie inside the module.
        dlclose(lib);
    }
}

TEST_F(XInputFixture, TiltSensorSectorsMagnitudeAndRate) {
    // Sets one bit per axis code: ABS_X, ABS_Y and ABS_Z are bits 0 to 2 of byte 0, and ABS_MISC,
    // code 40, is bit 0 of byte 5.
    for (int axis : {ABS_X, ABS_Y, ABS_Z, ABS_MISC})
        stubserver::state().capabilityBits[axis / 8] |= static_cast<unsigned char>(1 << (axis % 8));
    ASSERT_EQ(start(TILTSENSOR_MODULE, "tiltsensor", {{"enableFilter", "false"}}), Success);
    EXPECT_EQ(stubserver::state().lastRules, "evdev");
    EXPECT_EQ(stubserver::state().lastModel, "evdev");
    vector(0, 64, 0, 1000);  // angle 90, tilt 90
    readAll();
    // Keycodes are the kernel code plus 8, so 69 stands for code 61.
    EXPECT_EQ(takeKeys(), press(69));
    vector(45, 45, 0, 2000);  // exactly on a bound: no sector
    vector(0, -70, 0, 3000);  // magnitude 70
    readAll();
    EXPECT_TRUE(takeKeys().empty());
    vector(-64, 0, 0, 4000);  // angle 180
    vector(0, -64, 0, 4030);  // 30 ms later
    readAll();
    // Only the first vector counts: 180 degrees gives code 60, keycode 68. The second points
    // elsewhere but comes 30 ms later, too soon for another change.
    EXPECT_EQ(takeKeys(), press(68));
    uint8_t lock = 1;
    EXPECT_EQ(stubserver::setProperty(info_->dev, "Acceldriver Lock Rotation", 8, 1, &lock),
              Success);
    // A new direction, two seconds on, with a magnitude accepted earlier, so the lock alone
    // explains the silence.
    vector(0, 64, 0, 6000);
    readAll();
    EXPECT_TRUE(takeKeys().empty());
    int16_t wide = 0;
    EXPECT_EQ(stubserver::setProperty(info_->dev, "Acceldriver Lock Rotation", 16, 1, &wide),
              BadMatch);
    EXPECT_FALSE(stubserver::state()
                     .properties[stubserver::state().atoms["Acceldriver Lock Rotation"]]
                     .deletable);
}

TEST_F(XInputFixture, TiltSensorInvertedAndDisableDown) {
    for (int axis : {ABS_X, ABS_Y, ABS_Z, ABS_MISC})
        stubserver::state().capabilityBits[axis / 8] |= static_cast<unsigned char>(1 << (axis % 8));
    ASSERT_EQ(start(TILTSENSOR_MODULE, "tiltsensor",
                    {{"enableFilter", "false"}, {"Inverted", "1"}, {"DisableDown", "1"}}),
              Success);
    // The magnitude is about 63.95 and the angle about 10 degrees, so the vector itself is
    // acceptable and only DisableDown suppresses it.
    vector(63, 11, 0, 1000);  // the 0 degree sector, inverted: code 60, which is disabled
    readAll();
    EXPECT_TRUE(takeKeys().empty());
    vector(0, 64, 0, 2000);  // the 90 degree sector, inverted: code 62
    readAll();
    EXPECT_EQ(takeKeys(), press(70));
}

TEST_F(XInputFixture, TiltSensorFiltersVectors) {
    for (int axis : {ABS_X, ABS_Y, ABS_Z, ABS_MISC})
        stubserver::state().capabilityBits[axis / 8] |= static_cast<unsigned char>(1 << (axis % 8));
    ASSERT_EQ(start(TILTSENSOR_MODULE, "tiltsensor"), Success);
    // The first output is about 53.3. The second moves 5/6 of the remaining way to 64 and reaches
    // about 62.2.
    vector(0, 64, 0, 1000);  // filtered to 5/6 of it: below the magnitude window
    readAll();
    EXPECT_TRUE(takeKeys().empty());
    vector(0, 64, 0, 2000);  // 35/36 of it: inside
    readAll();
    EXPECT_EQ(takeKeys(), press(69));
}

TEST_F(XInputFixture, TiltSensorWithoutTheAxesIsNotConfigured) {
    // No capability bits are set here. PreInit still succeeds; it is DEVICE_INIT that returns 1.
    EXPECT_EQ(start(TILTSENSOR_MODULE, "tiltsensor"), 1);
    EXPECT_EQ(stubserver::state().messages.back(), "tiltsensor: cannot configure device\n");
}

TEST_F(XInputFixture, AccelDriverPassesKernelOrientations) {
    // Codes 59 to 62 are bits 3 to 6 of byte 7.
    for (int key = 59; key <= 62; ++key)
        stubserver::state().capabilityBits[key / 8] |= static_cast<unsigned char>(1 << (key % 8));
    ASSERT_EQ(start(ACCELDRIVER_MODULE, "acceldriver"), Success);
    event(EV_KEY, 61, 1);  // presses are ignored
    event(EV_KEY, 61, 0);
    event(EV_KEY, 61, 0);  // the same rotation again
    event(EV_KEY, 70, 0);
    readAll();
    // Four events yield one press: the key-down is skipped, the first release of 61 posts 69, its
    // repeat changes nothing, and 70 is not an orientation code.
    EXPECT_EQ(takeKeys(), press(69));
    uint8_t lock = 1;
    stubserver::setProperty(info_->dev, "Acceldriver Lock Rotation", 8, 1, &lock);
    event(EV_KEY, 62, 0);
    readAll();
    EXPECT_TRUE(takeKeys().empty());
    lock = 0;
    stubserver::setProperty(info_->dev, "Acceldriver Lock Rotation", 8, 1, &lock);
    EXPECT_TRUE(takeKeys().empty());  // waits for the next change
    EXPECT_EQ(info_->device_control(info_->dev, 9), BadValue);
}

TEST_F(XInputFixture, TiltInterruptValuesAndLockRelease) {
    ASSERT_EQ(start(TILTINTERRUPT_MODULE, "tiltinterrupt"), Success);
    ASSERT_EQ(info_->device_control(info_->dev, DEVICE_ON), Success);
    event(EV_ABS, 24, 17);
    event(EV_ABS, 25, 15);
    event(EV_ABS, 24, 30);
    // One read_input call for each of the three queued events, which together produce a single
    // press.
    info_->read_input(info_);
    info_->read_input(info_);
    info_->read_input(info_);
    EXPECT_EQ(takeKeys(), press(70));
    uint8_t lock = 1;
    stubserver::setProperty(info_->dev, "Acceldriver Lock Rotation", 8, 1, &lock);
    event(EV_ABS, 24, 20);
    info_->read_input(info_);
    EXPECT_TRUE(takeKeys().empty());
    lock = 0;
    stubserver::setProperty(info_->dev, "Acceldriver Lock Rotation", 8, 1, &lock);
    // Value 20 arrived under the lock and is posted on release, unlike acceldriver, which stays
    // quiet until the next event.
    EXPECT_EQ(takeKeys(), press(68));  // the latest value at once
    EXPECT_EQ(info_->device_control(info_->dev, 9), Success);
}

TEST_F(XInputFixture, PressureKeysEventsAndProperties) {
    ASSERT_EQ(start(PRESSUREDEV_MODULE, "pressuredev"), Success);
    auto& s = stubserver::state();
    // The stub's record starts with 5 in this byte, so 0 here proves that initialisation wrote to
    // it.
    EXPECT_EQ(s.keypadSettings[0], 0);  // repeat setting 0 written back
    EXPECT_EQ(s.keypadSettings[2], 1);  // the rest of the record kept
    event(EV_KEY, 109, 1);
    event(EV_KEY, 109, 2);
    event(EV_KEY, 104, 0);
    event(EV_REL, 0, 1);
    for (int i = 0; i < 4; ++i) info_->read_input(info_);
    // Code 109 maps to 117 and 104 to 112. The autorepeat value 2 becomes a release followed by a
    // press, and the EV_REL event posts nothing.
    EXPECT_EQ(takeKeys(), (Keys{{117, 1}, {117, 0}, {117, 1}, {112, 0}}));
    bool logged = false;
    for (const auto& t : syslogcap::texts()) logged = logged || t == "I Quellpad:event:press:NEXT";
    EXPECT_TRUE(logged);
    uint8_t value = 1;
    EXPECT_EQ(stubserver::setProperty(info_->dev, "FSR Lock", 8, 1, &value), Success);
    EXPECT_EQ(s.lockWrites, std::vector<int>{1});
    value = 3;
    EXPECT_EQ(stubserver::setProperty(info_->dev, "FSR Repeat", 8, 1, &value), Success);
    EXPECT_EQ(s.keypadSettings[0], 3);
    // The property takes a single item, so a count of 2 is refused even though the format is
    // right.
    EXPECT_EQ(stubserver::setProperty(info_->dev, "FSR Lock", 8, 2, &value), BadMatch);
    EXPECT_EQ(xf86Info.kbdDelay, 0);
}

}  // namespace
