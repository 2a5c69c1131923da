// Symbolic names, the profiler and the privacy conversions.
#include <gtest/gtest.h>
#include <plog.h>
#include <printf.h>
#include <signal.h>
#include <sys/time.h>

#include <string>

#include "syslogcap.h"

TEST(PlogNames, ErrnoSignalAndHostErrorTables) {
    struct Case {
        const char* (*fn)(int);
        int value;
        const char* name;
    } cases[] = {
        {plog_errno_name, 0, "[no error]"},
        {plog_errno_name, 1, "EPERM"},
        {plog_errno_name, 11, "EAGAIN"},
        {plog_errno_name, 35, "EDEADLK"},
        {plog_errno_name, 40, "ELOOP"},
        {plog_errno_name, 41, "[unknown errno]"},
        {plog_errno_name, 42, "ENOMSG"},
        {plog_errno_name, 58, "[unknown errno]"},
        {plog_errno_name, 59, "EBFONT"},
        {plog_errno_name, 95, "EOPNOTSUPP"},
        {plog_errno_name, 133, "EHWPOISON"},
        {plog_errno_name, 134, "[unknown errno]"},
        {plog_errno_name, -1, "[unknown errno]"},
        {plog_h_errno_name, 4, "NO_ADDRESS/NO_DATA"},
        {plog_h_errno_name, 1, "HOST_NOT_FOUND"},
        {plog_h_errno_name, 0, "[unknown h_errno]"},
        {plog_signal_name, 0, "[no signal]"},
        {plog_signal_name, 1, "SIGHUP"},
        {plog_signal_name, 17, "SIGCLD"},
        {plog_signal_name, 29, "SIGPOLL"},
        {plog_signal_name, 31, "SIGSYS"},
        {plog_signal_name, 8192, "SIGSTKSZ"},
        {plog_signal_name, -3, "[unknown signal]"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.fn(c.value), c.name) << c.value;
    // Every errno the system library names agrees with the table.
    for (int e = 1; e <= 133; ++e) {
        const char* name = plog_errno_name(e);
        if (std::string(name) != "[unknown errno]") {
            EXPECT_STREQ(name, strerrorname_np(e)) << e;
        }
    }
    EXPECT_STREQ(plog_signal_name(SIGRTMIN), "SIGRTMIN");
    EXPECT_STREQ(plog_signal_name(SIGRTMAX), "SIGRTMAX");
    EXPECT_STREQ(plog_signal_name(SIGRTMIN + 1), "[unknown signal]");
}

TEST(PlogLevels, TransientNamesFirstThenTheirPersistentForms) {
    int count = 0;
    while (level_mask_map[count].name) ++count;
    ASSERT_EQ(count, 35);
    EXPECT_STREQ(level_mask_map[3].name, "perfnodebug");
    EXPECT_EQ(level_mask_map[3].mask, 0xfff0020u);
    EXPECT_EQ(level_mask_map[15].mask, PLOG_WARN);  // "warn" is the warning bit alone
    // Every persistent entry is its transient namesake with the marker added.
    for (int i = 18; i < count; ++i) {
        std::string name = level_mask_map[i].name;
        ASSERT_EQ(name.rfind("p_", 0), 0u) << name;
        int j = 0;
        while (j < 18 && name.substr(2) != level_mask_map[j].name) ++j;
        ASSERT_LT(j, 18) << name;
        EXPECT_EQ(level_mask_map[i].mask, level_mask_map[j].mask | PLOG_PERSISTENT) << name;
    }
}

namespace {

struct Printed {
    std::string component, slot, tag;
    int32_t elapsed = 0;
    int calls = 0;
};
Printed g_printed;

void record(const char* component, const char* slot, int32_t elapsed, const char* tag) {
    g_printed = {component, slot, tag, elapsed, g_printed.calls + 1};
}

}  // namespace

TEST(PlogProfile, SlotsMeasureAndASkewedClockIsReported) {
    g_vexo33_log_mask = PLOG_INFO_LEVEL;
    g_printed = {};
    syslogcap::clear();
    LogProfile* p = nullptr;
    ASSERT_EQ(LogProfileInit("reader", &p), 0);
    int a = -1, b = -1;
    ASSERT_EQ(LogProfileStart("open", &a, &p), 0);
    ASSERT_EQ(LogProfileStart(nullptr, &b, &p), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    p->slots[a]->seconds -= 2;  // started two seconds ago
    p->slots[a]->microseconds = 999999;
    int32_t elapsed = LogProfileDump(a, nullptr, &p, record);
    EXPECT_GE(elapsed, 1000);
    EXPECT_LE(elapsed, 3000);
    EXPECT_EQ(g_printed.component, "reader");
    EXPECT_EQ(g_printed.slot, "open");
    EXPECT_EQ(g_printed.tag, "");
    EXPECT_EQ(g_printed.elapsed, elapsed);

    p->slots[b]->seconds += 5;  // a time stamp in the future
    elapsed = LogProfileDump(b, "t", &p, record);
    EXPECT_LT(elapsed, 0);
    EXPECT_EQ(g_printed.calls, 2);
    EXPECT_EQ(g_printed.slot, "PLogProfiler");
    ASSERT_EQ(syslogcap::texts().size(), 1u);
    EXPECT_EQ(syslogcap::texts()[0], "W reader:profTimeSkew:elapsed=" + std::to_string(elapsed) +
                                         ":Time skew while Profiling");
    EXPECT_EQ(LogProfileMark(b, &p), 0);
    EXPECT_EQ(LogProfileMark(7, &p), 1);
    EXPECT_EQ(LogProfileTearDown(&p), 0);
    EXPECT_EQ(p, nullptr);

    syslogcap::clear();
    ASSERT_EQ(LogProfileInit(nullptr, &p), 0);
    ASSERT_EQ(LogProfileStart("x", &a, &p), 0);
    p->slots[a]->seconds += 5;
    elapsed = LogProfileDump(a, "t", &p, record);
    EXPECT_EQ(g_printed.component, "def");
    EXPECT_EQ(syslogcap::texts()[0], "W def::profTimeSkew:elapsed=" + std::to_string(elapsed));
    LogProfileTearDown(&p);
}

namespace {

std::string format(const char* fmt, const char* arg) {
    char buffer[128];
    snprintf(buffer, sizeof buffer, fmt, arg);
    return buffer;
}

}  // namespace

TEST(PlogPrintf, PersonalStringsShowOnlyAtDebugLevels) {
    static bool registered = [] {
        register_printf_specifier('O', _printf_obfuscate, _printf_arg_info_size);
        register_printf_specifier('P', _printf_partial_obfuscate, _printf_arg_info_size);
        return true;
    }();
    ASSERT_TRUE(registered);
    // Formats come from variables so the compiler leaves the custom conversions alone.
    const char* O = "[%O]";
    const char* P = "[%P]";
    const char* wideLeft = "[%-8O]";
    const char* wide = "[%8P]";
    struct Case {
        uint32_t mask;
        const char* fmt;
        const char* arg;
        std::string out;
    } cases[] = {
        {0xfff0000, O, "Anne", "[ \xc2\xaf\\_(\xe3\x83\x84)_/\xc2\xaf ]"},
        {0xfff0000, P, "Anne", "[A**e]"},
        {0xfff0000, P, "A", "[A**A]"},
        {0xfff0000, wideLeft, "Anne", "[ \xc2\xaf\\_(\xe3\x83\x84)_/\xc2\xaf ]"},
        {0xfff0000, O, "", "[]"},
        {0xfff0000, O, nullptr, "[(null)]"},
        {0xfff8000, O, "Anne", "[Anne]"},
        {0xfff8000, P, "Anne", "[Anne]"},
        {0xfff8000, wideLeft, "Anne", "[Anne    ]"},
        {0xfff8000, wide, "Anne", "[    Anne]"},
        {0x2, O, "Anne", "[Anne]"},
    };
    for (const Case& c : cases) {
        g_vexo33_log_mask = c.mask;
        EXPECT_EQ(format(c.fmt, c.arg), c.out) << c.fmt << " " << std::hex << c.mask;
    }
    // Through a log line.
    g_vexo33_log_mask = PLOG_INFO_LEVEL;
    syslogcap::clear();
    const char* line = "I def:login:user=%P:signed in";
    if (g_vexo33_log_mask & PLOG_INFO) syslog(LOG_NOTICE, line, "Beatrice");
    EXPECT_EQ(syslogcap::texts(), std::vector<std::string>{"I def:login:user=B**e:signed in"});
    plog_debug(0, "def:hidden::");
    EXPECT_EQ(syslogcap::texts().size(), 1u);
}
