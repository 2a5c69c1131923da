// The screen reader among the platform's own programs: the screen-module host answers for its
// module's window and the keyboard for its keys; the reader lists, queries and reads the widgets
// and a speech service speaks them through the speech engine.
// GoogleTest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <libintl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cjson/cJSON.h>
#include <shaltor.h>
#include <softkeys.h>
#include <zlib.h>

#include "FontLibraryLeaks.h"
#include "TestSkip.h"
#include "TestWait.h"
#include "device_models.h"
#include "road_util.h"
#include "scripted_wm.h"
#include "speech_service.h"
#include "sr_test_host.h"
#include "srfocus.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"
#include "xvfb_server.h"
#include "zelm.h"

// The keyboard process's global of multi-touch support.
int g_is_multitouch_supported = 0;

// What the font libraries (the keyboard's) keep for the life of the process (see
// FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    return QZ_FULL_ALLOCATION_STACKS;
}

extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

namespace {

// What the module's label says in the road's catalogue.
constexpr const char* kDiloLabel = "Your items could not be downloaded";

constexpr const char* kScreen = "1264x1680";
constexpr const char* kKeyboardClient = "com.test.client";

// A keyboard map of the screen's size: one page of three letter keys.
std::string keymapJson() {
    std::string keys;
    const char* letters[] = {"q", "w", "e"};
    for (int i = 0; i < 3; ++i)
        keys += std::string(i ? "," : "") + R"({"label":")" + letters[i] + R"(","value":")" +
                letters[i] + R"(","x":)" + std::to_string(i * 100) + R"(,"y":2})";
    return R"({"keyboard_language":"en_US","candidate_font":"Sans 14","candidate_border":4,)"
           R"("candidate_separation":10,"candidate_height":50,"keyboard_height":250,)"
           R"("portrait_height":300,"landscape_height":280,"ui_direction":0,"layouts":[)"
           R"({"type":16,"font":"Sans 12","keys":[)" +
           keys + "]}]}";
}

void writeGzip(const std::string& devicePath, const std::string& content) {
    std::string path = srtest::deviceFile(devicePath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzwrite(out, content.data(), static_cast<unsigned>(content.size()));
    gzclose(out);
}

// The heavy peers, started once for the program: a private X server with the device's panel
// model, the screen-module host with the download-error module, the keyboard, the window
// manager's list (scripted: the platform has no window manager) and the speech service.
struct Peers {
    devmodels::XvfbServer xvfb{(std::string(kScreen) + "x24").c_str(), "300"};
    devmodels::DeviceModel panel;
    ShaltorConf conf{};
    int readFd = -1;
    bool hostUp = false;
    bool moduleLoaded = false;
    bool keyboardUp = false;
    srroad::ScriptedWindowManager wm;
    SipcHandleStruct* client = nullptr;
    std::unique_ptr<srroad::SpeechService> speech;

    Peers() {
        if (!xvfb.ok()) return;
        devmodels::install(&panel);
        std::string modules = srtest::deviceFile("/usr/lib/shaltor/");
        std::filesystem::create_directories(modules);
        std::filesystem::copy_file(SRROAD_DILO_SO, modules + "dilo.so",
                                   std::filesystem::copy_options::overwrite_existing);
        hostUp = shaltor_init(&conf, &readFd, "com.vexo33.shaltor") == 0;
        moduleLoaded = hostUp && shaltor_loader_load(&conf, "dilo") == 0;
        startKeyboard();
        speech = std::make_unique<srroad::SpeechService>(srtest::kHostService);
    }
    ~Peers() {
        wm.joinAnswers();
        speech.reset();
        if (client) SipcClose(client);
        if (hostUp) shaltor_deinit(&conf, &readFd);
        devmodels::install(nullptr);
    }

    // The keyboard process's start-up, with a key map of the screen's size.
    void startKeyboard() {
        writeGzip(std::string("/usr/share/keyboard/en_US/en_US-") + kScreen + ".keymap.gz",
                  keymapJson());
        srtest::writeDeviceFile("/var/local/system/.keep", "");
        srtest::writeDeviceFile("/var/log/.keep", "");
        gtk_init(nullptr, nullptr);
        client = SipcOpen(kKeyboardClient);
        kb_globals_init();
        char* argv[] = {const_cast<char*>("keyboard")};
        args_parse(1, argv);
        config_read_settings(KB_SETTINGS_FILE);
        ipc_init();
        if (lang_set_language(globals.language) != 0) return;
        kb_main();
        keyboardUp = pumpUntil([] { return globals.pixmap != nullptr; });
    }

    // The screen process's main thread: X events and bus requests of the host's queue, then
    // the reader's main loop.
    void pumpOnce() {
        char buf[64];
        while (read(readFd, buf, sizeof buf) > 0) {
        }
        if (Display* d = shaltor_image_screendisplay()) {
            while (XPending(d)) {
                XEvent ev;
                XNextEvent(d, &ev);
                pthread_mutex_lock(&conf.event_mutex);
                shaltor_event_enqueue_x11(&conf.queue, &ev);
                pthread_mutex_unlock(&conf.event_mutex);
            }
        }
        for (;;) {
            pthread_mutex_lock(&conf.event_mutex);
            ShaltorEvent* node = shaltor_event_dequeue(&conf.queue);
            pthread_mutex_unlock(&conf.event_mutex);
            if (!node) break;
            shaltor_event_dispatch(&conf, node);
            shaltor_event_destroy(node);
        }
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    // Runs both until done holds (a hang guard bounds it); answers done().
    bool pumpUntil(const std::function<bool()>& done) {
        return testwait::untilStepping(
            [&] {
                pumpOnce();
                return done();
            },
            [&] {
                pollfd p{readFd, POLLIN, 0};
                poll(&p, 1, 10);
            });
    }
};

Peers& peers() {
    static Peers* p = new Peers();  // lives to the program's end
    return *p;
}

// The road's own message catalogue, for the module's label.
void compileModuleCatalogue() {
    srtest::writeDeviceFile("/usr/share/locale/en/LC_MESSAGES/srroad.po",
                            "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                            "msgid \"dilo.asr.message\"\nmsgstr \"" +
                                std::string(kDiloLabel) + "\"\n");
    std::string cmd = "msgfmt -o '" +
                      srtest::deviceFile("/usr/share/locale/en/LC_MESSAGES/srroad.mo") + "' '" +
                      srtest::deviceFile("/usr/share/locale/en/LC_MESSAGES/srroad.po") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    bindtextdomain("srroad", srtest::deviceFile("/usr/share/locale").c_str());
    bind_textdomain_codeset("srroad", "UTF-8");
}

class ScreenReaderRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        Peers& p = peers();  // before the locale: the keyboard's toolkit sets its own
        if (!srtest::useCatalogues()) QZ_SKIP_UNLESS_INSTALLED("no en_US.UTF-8 locale");
        ASSERT_TRUE(p.xvfb.ok());
        ASSERT_TRUE(p.hostUp);
        ASSERT_TRUE(p.speech->ready());
        srroad::startReader();
    }
    void TearDown() override {
        peers().wm.joinAnswers();
        srroad::stopReader();
    }
};

TEST_F(ScreenReaderRoad, ModuleWindowIsListedQueriedFocusedAndSpoken) {
    Peers& p = peers();
    compileModuleCatalogue();
    ASSERT_TRUE(p.moduleLoaded);
    ShaltorModule* dilo = shaltor_loader_module_find(p.conf.modules_head, "dilo");
    ASSERT_NE(dilo, nullptr);
    ASSERT_NE(dilo->window, 0u);

    std::string record = srroad::windowRecord(shaltor_image_screendisplay(), dilo->window);
    p.wm.list("[" + record + "]");

    // The window list: the module's window, owned by the screen-module host.
    ZELMWindowList list{};
    getAllVisibleWindowInfo(&list);
    ASSERT_EQ(list.count, 1) << record;
    EXPECT_EQ(list.windows[0]->backend, ZELM_BACKEND_SHALTOR) << record;
    EXPECT_STREQ(list.windows[0]->backendService, "com.vexo33.shaltor");
    char* module = getShaltorModule(list.windows[0]->title);
    EXPECT_STREQ(module, "dilo") << list.windows[0]->title;
    free(module);
    deleteZELMWindows(&list);

    // A query of the module's one widget is answered with it, matched to its request.
    ZELMWindowList again{};
    getAllVisibleWindowInfo(&again);
    ASSERT_EQ(again.count, 1);
    uint32_t request = queryWidgets(again.windows[0], "dilo", 1);
    deleteZELMWindows(&again);
    ASSERT_NE(request, 0u);
    ASSERT_TRUE(p.pumpUntil([&] { return srroad::answered(request); }));
    EXPECT_EQ(srroad::queriedNames(srroad::answerTo(request)), "dilo");

    // The reader resumes: it asks the host for the window's widgets and the module answers.
    srroad::postReaderEvent(SR_EVENT_RESUMED);
    textdomain("srroad");  // the module's label comes from the road's catalogue
    ASSERT_TRUE(p.pumpUntil([] { return isScreenWidgetsAvailable() == 1; }))
        << "status " << getScreenReaderStatus();
    ScreenReaderInfo* info = getScreenReaderInfo();
    ASSERT_EQ(info->accessibleCount, 1);
    AccessibleWidget* widget = info->accessibleWidgets[0];
    EXPECT_STREQ(widget->name, "dilo");
    EXPECT_EQ(widget->windowId, static_cast<uint32_t>(dilo->window));

    // Focus moves to it and it is read out: the request's SSML is spoken by the engine, and
    // the words spoken are the module's label.
    setFocusOnApplicationWidget(0);
    AccessibleWidget* focused = getCurrentWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_STREQ(focused->name, "dilo");
    std::string readout = srtest::readoutOf(focused);
    EXPECT_NE(readout.find(kDiloLabel), std::string::npos) << readout;
    srroad::Utterance last = srroad::readOutAndHear(*p.speech, readout);
    ASSERT_TRUE(last.wellFormed);
    EXPECT_EQ(last.playbackText, readout);
    EXPECT_GT(last.samples, 0u) << last.document;
    EXPECT_EQ(last.words, srroad::wordsOf(kDiloLabel)) << last.document;
}

TEST_F(ScreenReaderRoad, KeyboardKeysAreListedQueriedFocusedAndSpoken) {
    Peers& p = peers();
    ASSERT_TRUE(p.keyboardUp);
    ASSERT_EQ(SipcSetStringProperty(p.client, KB_SERVICE_NAME, "open",
                                    (std::string(kKeyboardClient) + ":abc:0").c_str()),
              0u);
    ASSERT_TRUE(p.pumpUntil([] { return globals.show != 0 && globals.keyboard_layout_widgets; }));
    Window window = GDK_WINDOW_XID(gtk_widget_get_window(globals.window));
    std::string record = srroad::windowRecord(shaltor_image_screendisplay(), window);
    p.wm.list("[" + record + "]");

    ZELMWindowList list{};
    getAllVisibleWindowInfo(&list);
    ASSERT_EQ(list.count, 1) << record;
    EXPECT_EQ(list.windows[0]->backend, ZELM_BACKEND_KEYBOARD) << record;
    EXPECT_STREQ(list.windows[0]->backendService, KB_SERVICE_NAME);
    deleteZELMWindows(&list);

    srroad::postReaderEvent(SR_EVENT_RESUMED);
    ASSERT_TRUE(p.pumpUntil([] { return isScreenWidgetsAvailable() == 1; }))
        << "status " << getScreenReaderStatus();
    ScreenReaderInfo* info = getScreenReaderInfo();
    std::string names;
    for (int i = 0; i < info->accessibleCount; ++i)
        names += std::string(i ? "," : "") + info->accessibleWidgets[i]->name;

    EXPECT_EQ(names, "k_q,k_w,k_e");

    // A query of one key is answered with that key alone, matched to its request.
    list = {};
    getAllVisibleWindowInfo(&list);
    ASSERT_EQ(list.count, 1);
    uint32_t request = queryWidgets(list.windows[0], "k_e", 1);
    deleteZELMWindows(&list);
    ASSERT_NE(request, 0u);
    ASSERT_TRUE(p.pumpUntil([&] { return srroad::answered(request); }));
    EXPECT_EQ(srroad::queriedNames(srroad::answerTo(request)), "k_e");

    // Keys are explored by touch (they never take the swipe focus): the key under the finger is
    // read out and its label spoken by the engine.
    AccessibleWidget* key = getWidgetByName("k_w");
    ASSERT_NE(key, nullptr);
    AccessibleWidget* touched = getWidget(key->x + key->width / 2, key->y + key->height / 2);
    ASSERT_EQ(touched, key);
    std::string readout = srtest::readoutOf(touched);
    srroad::Utterance last = srroad::readOutAndHear(*p.speech, readout);
    EXPECT_EQ(last.playbackText, readout);
    EXPECT_GT(last.samples, 0u) << last.document;
    EXPECT_EQ(last.words, std::vector<std::string>{"w"}) << last.document;

    SipcSetStringProperty(p.client, KB_SERVICE_NAME, "close", kKeyboardClient);
    p.pumpUntil([] { return globals.show == 0; });
}

}  // namespace
