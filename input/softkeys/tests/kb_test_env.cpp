// The keyboard's test world (see kb_test_env.h).
#include <gtest/gtest.h>

#include "TestWait.h"
#include "kb_test_env.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "FontLibraryLeaks.h"
#include "plog.h"
#include "sipc.h"
#include "xvfb_server.h"

int g_is_multitouch_supported = 0;

// What the font libraries keep for the life of the process (see FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    return QZ_FULL_ALLOCATION_STACKS;
}

extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

namespace kbtest {

namespace {

std::string s_root;
devmodels::XvfbServer* s_xvfb = nullptr;
SipcHandleStruct* s_client = nullptr;
SipcHandleStruct* s_other = nullptr;
SipcHandleStruct* s_marker = nullptr;
std::mutex s_lock;
std::vector<std::pair<std::string, std::string>> s_requests;
std::vector<std::string> s_reading;
std::vector<std::string> s_globe;

// Marker events seen (under s_lock); only ever grows.
int s_busMarks = 0;

void recordMarker(SipcHandleStruct*, const char*, SipcEventHandleStruct*, void*) {
    std::lock_guard<std::mutex> hold(s_lock);
    ++s_busMarks;
}

void recordGlobe(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void*) {
    const char* language = nullptr;
    if (SipcGetStringParam(event, &language) != sipcErrNone || !language) return;
    std::lock_guard<std::mutex> hold(s_lock);
    s_globe.emplace_back(language);
}

SipcStatus recordClient(SipcHandleStruct*, const char* name, const char* value, void*) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_requests.emplace_back(name, value ? value : "");
    return sipcErrNone;
}

SipcStatus recordReading(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* input,
                         SipcHasharrayHandleStruct*, void*) {
    const char* text = nullptr;
    if (SipcHasharrayGetString(input, 0, "settingsParams", &text) == sipcErrNone && text) {
        std::lock_guard<std::mutex> hold(s_lock);
        s_reading.emplace_back(text);
    }
    return sipcErrNone;
}

SipcStatus asrMode(SipcHandleStruct*, const char*, int* value, void*) {
    *value = 0;
    return sipcErrNone;
}

std::string keyJson(const char* label, const char* value, int x, int y, const char* extra = "") {
    std::ostringstream out;
    // Rows start 2 pixels down, below the black band at the top of the key area.
    out << "{\"label\":\"" << label << "\",\"value\":\"" << value << "\",\"x\":" << x
        << ",\"y\":" << y + 2 << extra << "}";
    return out.str();
}

std::string layoutJson(int type, const std::vector<std::string>& keys, const char* extra = "") {
    std::ostringstream out;
    out << "{\"type\":" << type << ",\"font\":\"Sans 12\"" << extra << ",\"keys\":[";
    for (size_t i = 0; i < keys.size(); ++i) out << (i ? "," : "") << keys[i];
    out << "]}";
    return out.str();
}

// The command row shared by the letter pages.
std::vector<std::string> commandRow(std::vector<std::string> keys) {
    const int y = kKey;
    keys.push_back(keyJson("Shift", "!!shift", 0, y));
    keys.push_back(keyJson("Del", "!!back", 60, y));
    keys.push_back(keyJson(" ", " ", 120, y, ",\"width\":180,\"offset_y\":4"));
    keys.push_back(keyJson("123", "!!123", 300, y));
    keys.push_back(keyJson("Globe", "!!intl", 360, y));
    keys.push_back(keyJson("\\u00e9", "\\u00e9", 420, y));
    keys.push_back(keyJson(".com", ".com", 480, y));
    keys.push_back(keyJson("Alt", "!!alt", 540, y));
    keys.push_back(keyJson("Low", "!!lower", 0, 2 * kKey));
    return keys;
}

class Environment : public ::testing::Environment {
  public:
    void SetUp() override {
        char dir[] = "/tmp/softkeys-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        s_root = dir;
        setenv("QZ_TEST_ROOT", s_root.c_str(), 1);
        // Also when a death test's child ends the process without the tear-down.
        atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_root, ignored);
        });
        s_xvfb = new devmodels::XvfbServer("600x800x24");
        ASSERT_TRUE(s_xvfb->ok());
        for (const char* language : {"en_US", "de", "fr", "es_419"}) installLanguage(language);
        installLanguage("ja", 600, 800, false);
        installLanguage("xx", 800, 600);
        installLanguage("zz");
        writeFile("/usr/share/keyboard/zz/ALT_LDB", "");
        writeFile("/var/local/system/.keep", "");
        writeFile("/var/log/.keep", "");
        g_vexo33_log_mask = PLOG_ERROR | PLOG_WARN | PLOG_INFO | PLOG_DEBUG(1) | PLOG_PERF;
        gtk_init(nullptr, nullptr);
        openServices();
        kb_globals_init();
        char* argv[] = {const_cast<char*>("keyboard"), const_cast<char*>("-repeat_ms_threshold1"),
                        const_cast<char*>("80"), const_cast<char*>("-repeat_ms_threshold2"),
                        const_cast<char*>("40")};
        args_parse(5, argv);
        config_read_settings(KB_SETTINGS_FILE);
        ipc_init();
        SipcSubscribeExt(s_other, KB_SERVICE_NAME, "globeButtonPressed", recordGlobe, nullptr);
        ASSERT_EQ(lang_set_language(globals.language), 0);
        kb_main();
        ASSERT_TRUE(pumpUntil([] { return globals.pixmap != nullptr; }));
        settle();
    }

    void TearDown() override {
        delete s_xvfb;
        s_xvfb = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(s_root, ignored);
    }

  private:
    static void openServices() {
        s_client = SipcOpen(kClient);
        for (const char* p : {"keyboardCommit", "keyboardDelete", "keyboardReplace",
                              "keyboardGetSurround", "keyboardSetPreeditString"})
            SipcRegisterStringProperty(s_client, p, nullptr, recordClient, nullptr);
        s_other = SipcOpen("com.test.other");
        s_marker = SipcOpen("com.test.marker");
        SipcSubscribeExt(s_other, "com.test.marker", "settled", recordMarker, nullptr);
        SipcHandleStruct* reading = SipcOpen("com.vexo33.readingstreams");
        SipcRegisterHasharrayProperty(reading, "recordSetting", recordReading, nullptr);
        SipcHandleStruct* winmgr = SipcOpen("com.vexo33.winmgr");
        SipcRegisterIntProperty(winmgr, "ASRMode", asrMode, nullptr, nullptr);
    }
};

const auto* s_environment = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

const std::string& root() {
    return s_root;
}

void writeFile(const std::string& devicePath, const std::string& content) {
    std::filesystem::path path = s_root + devicePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& devicePath) {
    std::ifstream in(s_root + devicePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeGzip(const std::string& devicePath, const std::string& content) {
    std::filesystem::path path = s_root + devicePath;
    std::filesystem::create_directories(path.parent_path());
    gzFile file = gzopen(path.c_str(), "wb");
    gzwrite(file, content.data(), static_cast<unsigned>(content.size()));
    gzclose(file);
}

std::string keymapJson(const std::string& language, bool withSymbols, int uiDirection,
                       bool canExpand) {
    std::vector<std::string> lower, upper;
    const char* letters = "abcdefghij";
    for (int i = 0; i < 10; ++i) {
        std::string l(1, letters[i]), u(1, static_cast<char>(letters[i] - 32));
        const char* hold = letters[i] == 'e' ? ",\"hold\":1" : "";
        lower.push_back(keyJson(l.c_str(), l.c_str(), i * kKey, 0, hold));
        upper.push_back(keyJson(u.c_str(), u.c_str(), i * kKey, 0));
    }
    std::vector<std::string> layouts = {layoutJson(16, commandRow(lower)),
                                        layoutJson(96, commandRow(upper))};
    if (withSymbols) {
        layouts.push_back(layoutJson(
            128 | 33554432, {keyJson("1", "1", 0, 0), keyJson("2", "2", 60, 0),
                             keyJson("Next", "!!next", 180, 0), keyJson("abc", "!!abc", 240, 0)}));
        layouts.push_back(
            layoutJson(256 | 67108864, {keyJson("4", "4", 0, 0), keyJson("Prev", "!!prev", 180, 0),
                                        keyJson("abc", "!!abc", 240, 0)}));
    }
    layouts.push_back(
        layoutJson(8192,
                   {keyJson("\\u00e8", "\\u00e8", 0, 0), keyJson("\\u00e9", "\\u00e9", 0, 0),
                    keyJson("\\u00ea", "\\u00ea", 0, 0)},
                   ",\"diacritical\":1"));
    layouts.push_back(layoutJson(16384, {keyJson("7", "7", 0, 0)}));
    layouts.push_back(
        layoutJson(524288 | 1048576 | 2097152,
                   {keyJson("\\u3042", "\\u3042", 0, 0), keyJson("\\u306f", "\\u306f", 60, 0),
                    keyJson("V", "\\ue001", 120, 0), keyJson("S", "\\ue002", 180, 0),
                    keyJson("abc", "!!abc", 240, 0)}));
    std::ostringstream out;
    out << "{\"keyboard_language\":\"" << language << "\",\"candidate_font\":\"Sans 14\","
        << "\"candidate_border\":" << kBorder << ",\"candidate_separation\":10,"
        << "\"candidate_height\":" << kCandHeight << ",\"keyboard_height\":" << kKeysHeight
        << ",\"portrait_height\":300,\"landscape_height\":280,\"ui_direction\":" << uiDirection
        << ",\"candidate_list_can_expand\":" << (canExpand ? "true" : "false") << ",\"layouts\":[";
    for (size_t i = 0; i < layouts.size(); ++i) out << (i ? "," : "") << layouts[i];
    out << "]}";
    return out.str();
}

void installLanguage(const std::string& language, int width, int height, bool withSymbols) {
    std::string dir = "/usr/share/keyboard/" + language + "/";
    writeGzip(
        dir + language + "-" + std::to_string(width) + "x" + std::to_string(height) + ".keymap.gz",
        keymapJson(language, withSymbols));
    std::filesystem::create_directories(s_root + dir);
    std::error_code ignored;
    std::filesystem::copy_file(SOFTKEYS_TEST_UTILS, s_root + dir + "utils.so",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    std::filesystem::copy_file(SOFTKEYS_TEST_PREDICTOR, s_root + dir + "libpredictor.so",
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

bool pumpUntil(const std::function<bool()>& pred) {
    return testwait::until([&] {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return pred();
    });
}

namespace {

// Marks run on the main loop; only ever grows.
int s_idleMarks = 0;

gboolean countIdleMark(gpointer) {
    ++s_idleMarks;
    return G_SOURCE_REMOVE;
}

// An idle source of the lowest priority runs once nothing of a higher one is ready.
void settleMainLoop() {
    const int wanted = s_idleMarks + 1;
    g_idle_add_full(G_PRIORITY_LOW, countIdleMark, nullptr, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return s_idleMarks >= wanted; })) << "the main loop never idled";
}

// The bus hands events over on one thread in the order they were sent: once a marker event sent
// now has arrived, everything sent before it has been delivered.
void settleBus() {
    int wanted = 0;
    {
        std::lock_guard<std::mutex> hold(s_lock);
        wanted = s_busMarks + 1;
    }
    SipcCreateAndSendEventWithParameters(s_marker, "settled", "%d", wanted);
    EXPECT_TRUE(pumpUntil([&] {
        std::lock_guard<std::mutex> hold(s_lock);
        return s_busMarks >= wanted;
    })) << "the bus never delivered the marker";
}

}  // namespace

void settle() {
    settleMainLoop();
    settleBus();
    settleMainLoop();
}

std::vector<std::pair<std::string, std::string>> clientRequests() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_requests;
}

void clearClientRequests() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_requests.clear();
}

std::vector<std::string> readingTexts() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_reading;
}

std::vector<std::string> globeEvents() {
    std::lock_guard<std::mutex> hold(s_lock);
    return s_globe;
}

void clearReadingTexts() {
    std::lock_guard<std::mutex> hold(s_lock);
    s_reading.clear();
}

int clientSet(const char* property, const char* value) {
    int status =
        static_cast<int>(SipcSetStringProperty(s_client, KB_SERVICE_NAME, property, value));
    settle();
    return status;
}

int clientSetInt(const char* property, int value) {
    int status = static_cast<int>(SipcSetIntProperty(s_client, KB_SERVICE_NAME, property, value));
    settle();
    return status;
}

std::string clientGet(const char* property) {
    char* value = nullptr;
    if (SipcGetStringProperty(s_client, KB_SERVICE_NAME, property, &value) != sipcErrNone)
        return "<error>";
    std::string out = value ? value : "<null>";
    SipcFreeString(value);
    return out;
}

int otherSet(const char* property, const char* value) {
    int status = static_cast<int>(SipcSetStringProperty(s_other, KB_SERVICE_NAME, property, value));
    settle();
    return status;
}

int setAs(const char* service, const char* property, const char* value) {
    static std::map<std::string, SipcHandleStruct*> handles;
    SipcHandleStruct*& handle = handles[service];
    if (!handle) handle = SipcOpen(service);
    int status = static_cast<int>(SipcSetStringProperty(handle, KB_SERVICE_NAME, property, value));
    settle();
    return status;
}

void sendEvent(const char* service, const char* event, const char* format, ...) {
    static std::map<std::string, SipcHandleStruct*> handles;
    SipcHandleStruct*& handle = handles[service];
    if (!handle) handle = SipcOpen(service);
    va_list args;
    va_start(args, format);
    SipcCreateAndSendEventWithVAListParameters(handle, event, format, args);
    va_end(args);
    settle();
}

KbKey* findKey(const char* value) {
    const KbKeymap* map = globals.keymap;
    for (int l = map ? map->layout_count - 1 : -1; l >= 0; --l) {
        KbLayout* layout = map->layouts[l];
        uint32_t bits = static_cast<uint32_t>(globals.id) + static_cast<uint32_t>(globals.lang);
        if (!(layout->type & bits)) continue;
        for (int k = 0; k < layout->key_count; ++k) {
            if (strcmp(layout->keys[k].value, value) == 0) return &layout->keys[k];
        }
    }
    return nullptr;
}

void tap(const KbKey* key) {
    ASSERT_NE(key, nullptr);
    int x = key->x + key->width / 2, y = key->y + key->height / 2;
    keyboard_pen_down(globals.drawing_area, globals.pixmap, x, y);
    keyboard_pen_up(globals.drawing_area, globals.pixmap, x, y);
}

int pixel(int x, int y) {
    GdkPixbuf* image =
        gdk_pixbuf_get_from_drawable(nullptr, globals.pixmap, nullptr, x, y, 0, 0, 1, 1);
    if (!image) return -1;
    int grey = gdk_pixbuf_get_pixels(image)[0];
    g_object_unref(image);
    return grey;
}

void openKeyboard(const char* type, int flags) {
    std::string value = std::string(kClient) + ":" + type + ":" + std::to_string(flags);
    clientSet("open", value.c_str());
    settle();
}

void closeKeyboard() {
    clientSet("close", kClient);
    pumpUntil([] { return globals.show == 0; });
}

bool hidden() {
    return pumpUntil([] { return globals.show == 0; });
}

void resetKeyboard() {
    if (globals.show || globals.appID) {
        // A close with flags 256 from the display-only state closes whatever is open.
        globals.disabled = 0;
        globals.display_only_state = 1;
        clientSet("close", (std::string(kClient) + ":256").c_str());
        hidden();
    }
    if (strcmp(globals.languages, "en_US") != 0) lang_set_languages("en_US");
    if (strcmp(globals.language, "en_US") != 0) lang_set_language("en_US");
    globals.flags = 0;
    globals.web = 0;
    globals.export_widget_info = 0;
    keyboard_reset();
    input_reset();
    // A key typed on the wall clock leaves the candidate bar's refresh pending, and the bar
    // draws nothing until it has run; without prediction flags it runs without drawing.
    EXPECT_TRUE(pumpUntil([] {
        KbCandidateView view{};
        candidate_get_view(&view);
        return view.refresh_pending == 0;
    })) << "the candidate refresh never ran";
    settle();
    clearClientRequests();
    clearReadingTexts();
}

}  // namespace kbtest
