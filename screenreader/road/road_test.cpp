// The screen reader among the platform's own programs: the screen-module host answers for its
// module's window, the reader reads the widgets and speaks them through the speech engine.
// GoogleTest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib.h>
#include <libintl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cjson/cJSON.h>
#include <shaltor.h>

#include "device_models.h"
#include "speech_service.h"
#include "sr_test_host.h"
#include "srfocus.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"
#include "xvfb_server.h"
#include "zelm.h"

namespace {

// What the module's label says in the road's catalogue.
constexpr const char* kDiloLabel = "Your items could not be downloaded";

// The heavy peers, started once for the program: a private X server with the device's panel
// model, the screen-module host with the download-error module, and the speech service.
struct Peers {
    devmodels::XvfbServer xvfb{"1264x1680x24", "300"};
    devmodels::DeviceModel panel;
    ShaltorConf conf{};
    int readFd = -1;
    bool hostUp = false;
    std::unique_ptr<srroad::SpeechService> speech;

    Peers() {
        if (!xvfb.ok()) return;
        devmodels::install(&panel);
        std::string modules = srtest::deviceFile("/usr/lib/shaltor/");
        std::filesystem::create_directories(modules);
        std::filesystem::copy_file(SRROAD_DILO_SO, modules + "dilo.so",
                                   std::filesystem::copy_options::overwrite_existing);
        hostUp = shaltor_init(&conf, &readFd, "com.vexo33.shaltor") == 0;
        speech = std::make_unique<srroad::SpeechService>(srtest::kHostService);
    }
    ~Peers() {
        speech.reset();
        if (hostUp) shaltor_deinit(&conf, &readFd);
        devmodels::install(nullptr);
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

    // Runs both until done holds, within a generous bound; answers done().
    bool pumpUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pumpOnce();
            if (done()) return true;
            pollfd p{readFd, POLLIN, 0};
            poll(&p, 1, 10);
        }
        return done();
    }
};

Peers& peers() {
    static Peers* p = new Peers();  // lives to the program's end
    return *p;
}

// The window-manager record of a window: its title as the owner set it on the X server, the
// layer and application id the window manager reads from the title, and its geometry.
std::string windowRecord(Window window) {
    Display* d = shaltor_image_screendisplay();
    char* title = nullptr;
    XFetchName(d, window, &title);
    XWindowAttributes a{};
    XGetWindowAttributes(d, window, &a);
    cJSON* hints = parseWindowTitle(title);
    cJSON* record = cJSON_CreateObject();
    cJSON_AddStringToObject(record, "name", title ? title : "");
    const cJSON* layer = cJSON_GetObjectItemCaseSensitive(hints, "L");
    const cJSON* id = cJSON_GetObjectItemCaseSensitive(hints, "ID");
    cJSON_AddStringToObject(record, "layer", cJSON_IsString(layer) ? layer->valuestring : "");
    cJSON_AddStringToObject(record, "id", cJSON_IsString(id) ? id->valuestring : "");
    cJSON_AddNumberToObject(record, "windowId", static_cast<double>(window));
    cJSON_AddNumberToObject(record, "x", a.x);
    cJSON_AddNumberToObject(record, "y", a.y);
    cJSON_AddNumberToObject(record, "width", a.width);
    cJSON_AddNumberToObject(record, "height", a.height);
    char* text = cJSON_PrintUnformatted(record);
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(record);
    cJSON_Delete(hints);
    if (title) XFree(title);
    return out;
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

// The words of a text, as the speech engine splits them.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (g_ascii_isalnum(c)) {
            word += c;
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

class ScreenReaderRoad : public ::testing::Test {
  protected:
    static int onReply(ZelmReply* reply) {
        return static_cast<int>(handleWidgetQueryResponse(reply));
    }
    void SetUp() override {
        if (!srtest::useCatalogues()) GTEST_SKIP() << "no en_US.UTF-8 locale";
        Peers& p = peers();
        ASSERT_TRUE(p.xvfb.ok());
        ASSERT_TRUE(p.hostUp);
        ASSERT_TRUE(p.speech->ready());
        srtest::resetController();
        handleScreenPausedEvent();
        zelmInit(srtest::hostHandle(), onReply);
        registerSsmlTagsParser();
        registerWidgetParsers();
    }
    void TearDown() override {
        for (auto& t : threads_) t.join();
        handleScreenPausedEvent();
        clearFocusedWidgetContext();
        deregisterWidgetParser();
        deregisterSsmlTagsParser();
        zelmForgetPendingRequests();
        zelmDeinit();
        srtest::resetController();
    }
    // The window manager answers window-list requests from its own thread, as over the bus.
    void serveWindows(srtest::Peer& wm, std::string json) {
        wm.recordString("visibleWindows", [this, &wm, json](const std::string& target) {
            threads_.emplace_back([&wm, target, json] {
                auto colon = target.find(':');
                SipcSetStringProperty(wm.handle(), target.substr(0, colon).c_str(),
                                      target.substr(colon + 1).c_str(), json.c_str());
            });
        });
    }
    static void post(int kind) {
        auto* e = static_cast<ScreenReaderEvent*>(calloc(1, sizeof(ScreenReaderEvent)));
        e->kind = kind;
        mainEventloop(e);
    }
    std::vector<std::thread> threads_;
};

TEST_F(ScreenReaderRoad, ModuleWindowIsListedQueriedFocusedAndSpoken) {
    Peers& p = peers();
    compileModuleCatalogue();
    ASSERT_EQ(shaltor_loader_load(&p.conf, "dilo"), 0);
    ShaltorModule* dilo = shaltor_loader_module_find(p.conf.modules_head, "dilo");
    ASSERT_NE(dilo, nullptr);
    ASSERT_NE(dilo->window, 0u);

    srtest::Peer wm("com.vexo33.winmgr");
    std::string record = windowRecord(dilo->window);
    serveWindows(wm, "[" + record + "]");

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

    // The reader resumes: it asks the host for the window's widgets and the module answers.
    size_t spokenBefore = p.speech->count();
    post(SR_EVENT_RESUMED);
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
    readOutWidgetInformation(strdup(readout.c_str()));
    auto spoken = p.speech->waitFor(spokenBefore + 1);
    ASSERT_GT(spoken.size(), spokenBefore);
    const srroad::Utterance& last = spoken.back();
    ASSERT_TRUE(last.wellFormed);
    EXPECT_EQ(last.playbackText, readout);
    EXPECT_GT(last.samples, 0u) << last.document;
    EXPECT_EQ(last.words, wordsOf(kDiloLabel)) << last.document;
}

}  // namespace
