// Pen-up to XSendEvent latency of the keyboard, against a key typed with XTest as a tool would,
// on a private X server; each run reports the median and the 99th percentile per tap.
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestWaitGlib.h"
#include "softkeys.h"
#include "xvfb_server.h"

int g_is_multitouch_supported = 0;

namespace {

constexpr int kTaps = 1000;

void writeKeymap(const std::string& root) {
    std::string dir = root + "/usr/share/keyboard/en_US/";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(root + "/var/local/system");
    std::string json =
        "{\"keyboard_language\":\"en_US\",\"candidate_font\":\"Sans 14\",\"candidate_border\":4,"
        "\"candidate_separation\":10,\"candidate_height\":50,\"keyboard_height\":250,\"layouts\":["
        "{\"type\":16,\"font\":\"Sans "
        "12\",\"keys\":[{\"label\":\"a\",\"value\":\"a\",\"x\":0,\"y\":2,"
        "\"width\":60,\"height\":60}]}]}";
    gzFile file = gzopen((dir + "en_US-600x800.keymap.gz").c_str(), "wb");
    gzwrite(file, json.data(), static_cast<unsigned>(json.size()));
    gzclose(file);
}

struct World {
    devmodels::XvfbServer xvfb{"600x800x24"};
    Display* tool = nullptr;
    World() {
        char dir[] = "/tmp/softkeys-bench-XXXXXX";
        if (!mkdtemp(dir)) abort();
        static std::string made = dir;
        atexit([] { std::filesystem::remove_all(made); });
        setenv("QZ_TEST_ROOT", dir, 1);
        writeKeymap(dir);
        gtk_init(nullptr, nullptr);
        kb_globals_init();
        lang_set_language("en_US");
        kb_main();
        if (!testwait::pumping([] { return globals.pixmap != nullptr; })) abort();
        globals.id = KB_ID_LOWER;
        globals.lang = 1;
        keyboard_draw_keyboard(globals.drawing_area, globals.pixmap);
        tool = XOpenDisplay(nullptr);
    }
    void drain() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
};

World& world() {
    static World w;
    return w;
}

void report(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
}

// The keyboard: a tap on "a", timed from the pen release to the synchronised send.
void BM_KeyboardPenUpToSend(benchmark::State& state) {
    World& w = world();
    std::vector<double> us;
    for (auto _ : state) {
        us.clear();
        for (int i = 0; i < kTaps; ++i) {
            keyboard_pen_down(globals.drawing_area, globals.pixmap, 10, 80);
            auto start = std::chrono::steady_clock::now();
            keyboard_pen_up(globals.drawing_area, globals.pixmap, 10, 80);
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            w.drain();
            keyboard_reset();  // the next tap is a new press, not a duplicate
        }
    }
    report(state, us);
}

// What a user would otherwise pick: the key typed through XTest, press and release, synchronised.
void BM_XTestFakeKey(benchmark::State& state) {
    World& w = world();
    KeyCode code = XKeysymToKeycode(w.tool, 'a');
    std::vector<double> us;
    for (auto _ : state) {
        us.clear();
        for (int i = 0; i < kTaps; ++i) {
            auto start = std::chrono::steady_clock::now();
            XTestFakeKeyEvent(w.tool, code, True, CurrentTime);
            XTestFakeKeyEvent(w.tool, code, False, CurrentTime);
            XSync(w.tool, False);
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    report(state, us);
}

BENCHMARK(BM_KeyboardPenUpToSend)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XTestFakeKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
