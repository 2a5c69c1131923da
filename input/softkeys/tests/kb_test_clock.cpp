// The test clock of the keyboard's timers (see kb_test_clock.h).
#include "kb_test_clock.h"

#include <cstdint>
#include <limits>

#include "kb_timers.h"

namespace kbtest {

namespace {

// A main-loop source that is ready once the test clock reaches its time.
struct ClockSource {
    GSource base;
    int64_t due;
};

int64_t s_clockNow = 0;
std::vector<guint> s_clockIntervals;
std::vector<GSource*> s_clockSources;

gboolean clockSourceReady(GSource* source) {
    return s_clockNow >= reinterpret_cast<ClockSource*>(source)->due;
}

gboolean clockSourcePrepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return clockSourceReady(source);
}

gboolean clockSourceDispatch(GSource*, GSourceFunc callback, gpointer data) {
    return callback ? callback(data) : G_SOURCE_REMOVE;
}

GSourceFuncs s_clockSourceFuncs = {clockSourcePrepare, clockSourceReady, clockSourceDispatch,
                                   nullptr, nullptr, nullptr};

guint addClockTimeout(guint intervalMs, GSourceFunc function, gpointer data) {
    GSource* source = g_source_new(&s_clockSourceFuncs, sizeof(ClockSource));
    reinterpret_cast<ClockSource*>(source)->due = s_clockNow + intervalMs;
    g_source_set_callback(source, function, data, nullptr);
    const guint id = g_source_attach(source, nullptr);
    s_clockSources.push_back(source);
    s_clockIntervals.push_back(intervalMs);
    return id;
}

void runReadySources() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace

TestClock::TestClock() {
    s_clockNow = 0;
    s_clockIntervals.clear();
    kb::addTimeout = addClockTimeout;
}

TestClock::~TestClock() {
    kb::addTimeout = g_timeout_add;
    s_clockNow = std::numeric_limits<int64_t>::max();
    runReadySources();
    for (GSource* source : s_clockSources) g_source_unref(source);
    s_clockSources.clear();
}

void TestClock::advance(int ms) {
    for (int i = 0; i < ms; ++i) {
        ++s_clockNow;
        runReadySources();
    }
}

std::vector<guint> TestClock::intervals() const {
    return s_clockIntervals;
}

}  // namespace kbtest
