// Power utilities: the loop's timers and descriptors on one thread, file helpers, power state
// from configured files, device facts and the time arithmetic.
#include <unistd.h>

#include <vector>

#include "powerkit_host.h"

namespace {

std::vector<std::string> g_fired;

void timerA(void*) {
    g_fired.push_back("A");
}
void timerB(void*) {
    g_fired.push_back("B");
}
void timerC(void*) {
    g_fired.push_back("C");
}
void timerStop(void*) {
    g_fired.push_back("stop");
    loop_stop();
}
void timerRemovesB(void*) {
    g_fired.push_back("removesB");
    EXPECT_EQ(loop_remove_timer(timerB), timerB);
}

class LoopFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        g_fired.clear();
        ASSERT_EQ(loop_init(), 0);
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
        pthread_mutex_init(&mutex_, &attr);
        set_timer_mutex(&mutex_);
    }
    void TearDown() override {
        loop_remove_timer(timerA);
        loop_remove_timer(timerB);
        loop_remove_timer(timerC);
        SpipClose(g_hSigPipe);
        g_hSigPipe = nullptr;
        pthread_mutex_destroy(&mutex_);
    }
    pthread_mutex_t mutex_;
};

TEST_F(LoopFixture, TimersFireInOrderAndCanBeReplacedOrRemoved) {
    ASSERT_EQ(loop_add_timer(0, 30000, timerA, nullptr), 0);
    ASSERT_EQ(loop_add_timer(0, 30000, timerB, nullptr), 0);
    ASSERT_EQ(loop_add_timer(0, 10000, timerC, nullptr), 0);
    ASSERT_EQ(loop_add_timer(0, 20000, timerC, nullptr), 0);  // replaces the pending C
    ASSERT_EQ(loop_add_timer(0, 60000, timerStop, nullptr), 0);
    struct timeval left;
    ASSERT_EQ(loop_get_remaining_time(timerA, &left), 0);
    EXPECT_LE(left.tv_usec, 30000);
    EXPECT_EQ(loop_get_remaining_time(timerRemovesB, &left), 1);
    loop_run();
    EXPECT_EQ(g_fired, (std::vector<std::string>{"C", "A", "B", "stop"}));
}

TEST_F(LoopFixture, ACallbackRemovesALaterTimer) {
    loop_add_timer(0, 5000, timerRemovesB, nullptr);
    loop_add_timer(0, 20000, timerB, nullptr);
    loop_add_timer(0, 40000, timerStop, nullptr);
    loop_run();
    EXPECT_EQ(g_fired, (std::vector<std::string>{"removesB", "stop"}));
    EXPECT_EQ(loop_remove_timer(timerB), nullptr);
}

std::vector<int> g_served;
void servedRead(int fd, void*) {
    char byte;
    (void)read(fd, &byte, 1);
    g_served.push_back(fd);
}
void stopAfterServing(void*) {
    loop_stop();
}

TEST_F(LoopFixture, EveryReadyDescriptorIsServedOncePerPass) {
    g_served.clear();
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    loop_add_read_fd(a[0], servedRead, nullptr);
    loop_add_read_fd(b[0], servedRead, nullptr);
    loop_add_read_fd(b[0], servedRead, nullptr);
    ASSERT_EQ(write(a[1], "x", 1), 1);
    ASSERT_EQ(write(b[1], "y", 1), 1);
    loop_add_timer(0, 30000, stopAfterServing, nullptr);
    loop_run();
    EXPECT_EQ(g_served.size(), 2u);
    EXPECT_EQ(loop_remove_read_fd(b[0]), 0);
    EXPECT_EQ(loop_remove_read_fd(b[0]), 1);
    EXPECT_EQ(loop_remove_read_fd(a[0]), 0);
    for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}

TEST(PowerkitFiles, ReadersAndWriters) {
    PowerkitRoot root;
    char buffer[16];
    std::string five = root.file("five", "12345"), eight = root.file("eight", "12345678");
    EXPECT_EQ(util_read_proc_entry(five.c_str(), buffer, 8), 0);
    EXPECT_STREQ(buffer, "12345");
    EXPECT_EQ(util_read_proc_entry(eight.c_str(), buffer, 8), -4);
    EXPECT_EQ(util_read_proc_entry("/nonexistent", buffer, 8), -1);
    const struct {
        const char* content;
        int result, value;
    } ints[] = {{"42\n", 0, 42}, {"-7", 0, -7}, {"letters", 0, 99}, {"", -1, 99}};
    for (const auto& c : ints) {
        int value = 99;
        EXPECT_EQ(util_read_int_from_file(root.file("int", c.content).c_str(), &value), c.result)
            << c.content;
        EXPECT_EQ(value, c.value) << c.content;
    }
    char* text = nullptr;
    EXPECT_EQ(util_read_text_from_file(eight.c_str(), &text), 0);
    EXPECT_STREQ(text, "12345678");
    EXPECT_EQ(util_read_text_from_file(eight.c_str(), &text), -2);
    free(text);
    std::string out = root.root + "/files/out";
    EXPECT_EQ(util_write_int_to_file(out.c_str(), 17), 0);
    EXPECT_EQ(util_write_file(out.c_str(), "ab"), 0);  // over the start, not truncated
    int value = 0;
    util_read_int_from_file(out.c_str(), &value);
    EXPECT_EQ(value, 0);  // "ab" then nothing numeric
    EXPECT_EQ(util_write_file((root.root + "/files/missing").c_str(), "x"), 1);
    EXPECT_EQ(util_write_file("", "x"), 1);
    EXPECT_EQ(util_write_file(out.c_str(), nullptr), 1);
}

TEST(PowerkitState, ConfiguredFilesDecide) {
    PowerkitRoot root;
    std::string charging = root.file("charging", "1"), dock = root.file("dock", "0");
    std::string online = root.file("online", "1"), marker = root.root + "/files/notrans";
    std::string ignore = root.root + "/files/ignore", gov = root.file("gov", "ondemand");
    root.keys("SYS_CHARGING_FILE=" + charging + "\nsys_secondary_batt_dock_det=" + dock +
              "\nSYS_USB_FS_ONLINE=" + online + "\nNO_TRANSITIONS=" + marker +
              "\nIG_USB_SYSFS=" + ignore + "\nCPUFREQ_GOV_PROC=" + gov + "\nSYS_HALL_DETECT=\n");
    EXPECT_EQ(util_is_charging(0), 1);
    EXPECT_EQ(util_is_charging(1), 0);  // no key: as a missing file
    EXPECT_EQ(util_is_docked(), 0);
    EXPECT_EQ(hall_get_state(), 0);
    EXPECT_EQ(util_is_usb_configured(), 1);
    std::ofstream(marker) << "";
    EXPECT_EQ(util_is_usb_configured(), 0);
    EXPECT_EQ(access(ignore.c_str(), F_OK), 0);  // the ignore marker was created
    EXPECT_EQ(util_set_cpufreq_gov("powersave"), 0);
    char buffer[32];
    util_read_proc_entry(gov.c_str(), buffer, 31);
    EXPECT_STREQ(buffer, "powersave");
    root.keys("cpufreq_do_not_change=1\nCPUFREQ_GOV_PROC=" + gov + "\n");
    EXPECT_EQ(util_set_cpufreq_gov("performance"), 0);
    util_read_proc_entry(gov.c_str(), buffer, 31);
    EXPECT_STREQ(buffer, "powersave");
    long long epoch = 0;
    EXPECT_EQ(util_get_rtc_epoch_time(&epoch), 1);
    g_test_ota_property = 1;
    EXPECT_EQ(is_boot_after_silent_ota(), 1);
    g_test_ota_status = 3;
    EXPECT_EQ(is_boot_after_silent_ota(), 0);
    std::ofstream(root.root + "/var/local/system/BOOT_AFTER_SILENT_UPDATE") << "";
    EXPECT_EQ(is_boot_after_silent_ota(), 1);
    g_test_ota_status = 0;
    g_test_ota_property = 0;
}

TEST(PowerkitState, InputLockCountsFailedWrites) {
    PowerkitRoot root;
    g_has_fiveway = 1;
    g_has_accelerometer = 1;
    std::ofstream(root.root + "/proc/fiveway") << "";
    EXPECT_EQ(input_lock(), 1);  // no accelerometer file
    EXPECT_TRUE(powerkitLogged("E def:inlock:type=acclerometer:acclerometer lock failed"));
    std::ofstream(root.root + "/proc/accelerometer") << "";
    EXPECT_EQ(input_unlock(), 0);
    char buffer[16];
    util_read_proc_entry((root.root + "/proc/accelerometer").c_str(), buffer, 15);
    EXPECT_STREQ(buffer, "unlock");
    g_has_fiveway = g_has_accelerometer = 0;
}

TEST(PowerkitState, DeviceFactsAreCached) {
    PowerkitRoot root;
    std::ofstream(root.root + "/var/local/devcaps.conf")
        << "[features]\nfrontlight=1\nals=1\nhall=1\n[frontlight]\nmax_smooth_intensity=2000\n"
           "[battery]\nno_of_supported_batt=0\n";
    ASSERT_EQ(util_cache_device_caps(), 0);
    EXPECT_EQ(device_has_frontlight(), 1);
    EXPECT_EQ(get_frontlight_max_smooth_intensity(), 2000);
    EXPECT_EQ(device_has_hall(), 1);
    EXPECT_EQ(get_no_of_als_sensor(), 1);  // lookup failed: one sensor
    EXPECT_TRUE(powerkitLogged("failed to get default fl intensity"));
    EXPECT_EQ(get_no_of_supported_batt(), 1);
    EXPECT_EQ(device_has_accelerometer(), 0);
}

TEST(PowerkitTime, ArithmeticAndConversion) {
    struct timeval a = {3600, 5}, b = {0, 5}, c = {3600, 6};
    EXPECT_EQ(diff_micro(&a, &b), 3600000000LL);
    EXPECT_EQ(diff_micro(&b, &a), 3600000000LL);
    EXPECT_EQ(comp_times(&a, &c), -1);
    EXPECT_EQ(comp_times(&c, &a), 1);
    EXPECT_EQ(comp_times(&a, &a), 0);
    const int celsius[][2] = {{100, 212}, {-40, -40}, {37, 98}, {-17, 2}, {0, 32}};
    for (const auto& t : celsius) EXPECT_EQ(util_convert_temp_C_to_F(t[0]), t[1]) << t[0];
    struct timeval now;
    gettimeofday(&now, nullptr);
    EXPECT_GE(elapsed_time_mirco(&now), 0);
}

}  // namespace
