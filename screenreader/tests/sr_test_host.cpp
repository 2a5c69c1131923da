// Host functions of the screen-reader program, bus peers and the controller stand-in for tests.
#include "sr_test_host.h"

#include <glib.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <fstream>

#include <cjson/cJSON.h>

#include <plog.h>

#include "TestSkip.h"
#include "TestWait.h"
#include "srfocus.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"

namespace srtest {

namespace {

// The text of the recorders' marker events, followed by a number of its own.
constexpr const char* kMarkerPrefix = "qz-test-marker-";

}  // namespace

// Starts the controller for tests that work without the fixture. The reset happens at the first
// call only, so widgets added between later calls stay. That first call also sets the status and
// the focus index, so it belongs before anything a test changes there.
void resetControllerOnce() {
    static bool done = (resetController(), true);
    (void)done;
}

// The bus callbacks of Peer. Each gets as its data the Prop that was given at registration, and
// finds the peer and its records through it.
struct PeerAccess {
    // Records the value under the property's name, with null stored as an empty string.
    static SipcStatus setString(SipcHandleStruct*, const char*, const char* value, void* data) {
        auto* p = static_cast<Peer::Prop*>(data);
        {
            // The lock ends with this block, before the callback runs, so onSet may call sets(),
            // which takes the same mutex.
            std::lock_guard lock(p->peer->mutex_);
            p->peer->sets_[p->name].push_back(value ? value : "");
        }
        if (p->onSet) p->onSet(value ? value : "");
        return sipcErrNone;
    }
    // On entry the size is the room in the buffer. When it is too small, the size needed is
    // written back, including the terminating zero, and the caller can ask again: "abc" needs 4.
    static SipcStatus getString(SipcHandleStruct*, const char*, char* buffer, size_t* size,
                                void* data) {
        auto* p = static_cast<Peer::Prop*>(data);
        if (*size < p->value.size() + 1) {
            *size = p->value.size() + 1;
            return sipcErrBufferTooSmall;
        }
        // The extra byte copies the terminating zero.
        memcpy(buffer, p->value.c_str(), p->value.size() + 1);
        return sipcErrNone;
    }
    // The answer is fixed at registration, so it is read without the lock.
    static SipcStatus getInt(SipcHandleStruct*, const char*, int* value, void* data) {
        *value = static_cast<Peer::Prop*>(data)->intValue;
        return sipcErrNone;
    }
    static SipcStatus setInt(SipcHandleStruct*, const char*, int value, void* data) {
        auto* p = static_cast<Peer::Prop*>(data);
        std::lock_guard lock(p->peer->mutex_);
        p->peer->intSets_[p->name].push_back(value);
        return sipcErrNone;
    }
    // Leaves reading the input, filling the output and choosing the status to the test's own
    // handler.
    static SipcStatus hash(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* in,
                           SipcHasharrayHandleStruct* out, void* data) {
        return static_cast<Peer::Prop*>(data)->hash(in, out);
    }
};

// Opened at the first call and then shared by all host functions below, so everything the
// libraries send in a test comes from one connection under the host's name.
SipcHandleStruct* hostHandle() {
    static SipcHandleStruct* handle = SipcOpen(kHostService);
    return handle;
}

// Opens the bus under the service's name, so requests meant for that service reach this peer.
Peer::Peer(const char* service) : handle_(SipcOpen(service)) {}

Peer::~Peer() {
    if (handle_) SipcClose(handle_);
}

// The address of the new Prop is given to the bus as callback data. props_ must therefore never
// move its elements when more properties are added. Without a getter the property can only be
// written.
void Peer::recordString(const char* property, std::function<void(const std::string&)> onSet) {
    Prop& p = props_.emplace_back(Prop{this, property, {}, 0, std::move(onSet), {}});
    SipcRegisterStringProperty(handle_, property, nullptr, PeerAccess::setString, &p);
}

// Returns a copy made under the lock, in the order of the writes. A property that was never
// written gives an empty vector.
std::vector<std::string> Peer::sets(const std::string& property) {
    std::lock_guard lock(mutex_);
    return sets_[property];
}

// The reverse of recordString: there is a getter but no setter, so the value stays what the test
// gave.
void Peer::answerString(const char* property, const std::string& value) {
    Prop& p = props_.emplace_back(Prop{this, property, value, 0, {}, {}});
    SipcRegisterStringProperty(handle_, property, PeerAccess::getString, nullptr, &p);
}

void Peer::answerInt(const char* property, int value) {
    Prop& p = props_.emplace_back(Prop{this, property, {}, value, {}, {}});
    SipcRegisterIntProperty(handle_, property, PeerAccess::getInt, nullptr, &p);
}

void Peer::recordInt(const char* property) {
    Prop& p = props_.emplace_back(Prop{this, property, {}, 0, {}, {}});
    SipcRegisterIntProperty(handle_, property, nullptr, PeerAccess::setInt, &p);
}

std::vector<int> Peer::intSets(const std::string& property) {
    std::lock_guard lock(mutex_);
    return intSets_[property];
}

// A single callback serves the property in both directions, with one array coming in and one going
// out.
void Peer::answerHash(const char* property, HashHandler handler) {
    Prop& p = props_.emplace_back(Prop{this, property, {}, 0, {}, std::move(handler)});
    SipcRegisterHasharrayProperty(handle_, property, PeerAccess::hash, &p);
}

// Every recorder has a connection of its own without a service name, so several can listen to the
// same event. The bus gets the recorder's address, so a recorder must stay where it was created.
EventRecorder::EventRecorder(const char* service, const char* event)
    : handle_(SipcOpenNoName()), service_(service), event_(event) {
    SipcSubscribeExt(handle_, service, event, onEvent, this);
}

// The subscription ends before the connection closes and with the same data pointer that started
// it, since the callback uses this object.
EventRecorder::~EventRecorder() {
    SipcUnsubscribeExt(handle_, service_.c_str(), event_.c_str(), this);
    SipcClose(handle_);
}

// Turns an event into strings, the name first and then the parameters, and files it as a marker or
// as an event seen.
void EventRecorder::onEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event,
                            void* data) {
    auto* self = static_cast<EventRecorder*>(data);
    std::vector<std::string> seen{name};
    // The parameter types are not known in advance, so each one is tried as a string and then as
    // an integer. The loop ends when neither fits, normally after the last parameter. A
    // stopReading event with the integer 1 becomes "stopReading", "1".
    for (;;) {
        const char* text = nullptr;
        int number = 0;
        if (SipcGetStringParam(event, &text) == sipcErrNone)
            seen.push_back(text ? text : "");
        else if (SipcGetIntParam(event, &number) == sipcErrNone)
            seen.push_back(std::to_string(number));
        else
            break;
    }
    // Taken only now, because the parameters are read into local variables.
    std::lock_guard lock(self->mutex_);
    if (seen.size() == 2 && seen[1].rfind(kMarkerPrefix, 0) == 0)
        self->markers_.push_back(seen[1]);  // any recorder's marker
    else
        self->seen_.push_back(seen);
    // Both waitFor and settled wait on this condition, so it is signalled for markers as well as
    // for events.
    self->arrived_.notify_all();
}

// Returns a copy of all events seen so far, which may be more than n, or fewer if the wait ends
// without them. Callers check the size themselves. With n of 0 it does not wait.
std::vector<std::vector<std::string>> EventRecorder::waitFor(size_t n) {
    std::unique_lock lock(mutex_);
    testwait::on(arrived_, lock, [&] { return seen_.size() >= n; });
    return seen_;
}

// Shows that nothing more is on its way: a marker is sent after the events under test, and once it
// has arrived, those sent before it on the same connection have arrived too. It goes out from the
// host's connection, so this suits recorders of the host's events only.
std::vector<std::vector<std::string>> EventRecorder::settled() {
    static std::atomic<unsigned> count{0};
    // The count is shared by all recorders, so each marker text is used once and another
    // recorder's marker cannot end this wait.
    const std::string marker = kMarkerPrefix + std::to_string(++count);
    // The parameter carries the string's address as an integer. The marker is a local variable
    // that lives until the function ends, so the address holds during the sending.
    SipcEventParam param{reinterpret_cast<uintptr_t>(marker.c_str()), SIPC_EVENT_PARAM_STRING};
    EXPECT_EQ(sipc_sendEvent(event_.c_str(), &param, 1), sipcErrNone);
    // Locked after the sending, as the callback needs the same mutex to file the marker.
    std::unique_lock lock(mutex_);
    const bool came = testwait::on(arrived_, lock, [&] {
        return std::find(markers_.begin(), markers_.end(), marker) != markers_.end();
    });
    // A missing marker fails the test, but what was seen is still returned, so the caller's own
    // checks can show what did arrive.
    EXPECT_TRUE(came) << "the marker event never came";
    return seen_;
}

// n only says how many to wait for; the result has one text per recorded event. Callers compare
// the whole result and thereby notice surplus speech.
std::vector<std::string> EventRecorder::spokenTexts(size_t n) {
    waitFor(n);
    std::vector<std::string> out;
    for (auto& e : settled()) {
        cJSON* json = e.size() > 1 ? cJSON_Parse(e[1].c_str()) : nullptr;
        // cJSON accepts null here and in the calls below. An event without readable JSON or
        // without a text adds an empty string, which keeps the count right.
        cJSON* text = cJSON_GetObjectItem(json, "playbackText");
        out.push_back(cJSON_IsString(text) ? text->valuestring : "");
        cJSON_Delete(json);
    }
    return out;
}

// Brings the controller back to a known state between tests. Starting it happens once per process,
// clearing happens at every call.
void resetController() {
    static bool started = (initScreenWidgetController(), true);
    (void)started;
    clearAllScreenWidgets();
    deleteZELMWindows(getVisibleWindowList());
    // Status 2 is the state in which tests begin; setStatus changes it for a single test.
    getScreenReaderInfo()->status = 2;
    getScreenReaderInfo()->focusIndex = 0;
}

// The controller keeps the pointer, so the caller must not free the widget afterwards.
void addAccessible(AccessibleWidget* widget) {
    resetControllerOnce();
    addWidgetToScreen(widget);
}

// Writes directly into the controller's array: the count is the next free index and is raised
// after the pointer is stored, so the first container gets index 0. The controller holds the
// widget from then on.
void addContainer(AccessibleWidget* widget) {
    resetControllerOnce();
    ScreenReaderInfo* info = getScreenReaderInfo();
    info->containerWidgets[info->containerCount++] = widget;
}

// Gives access to the controller's own list, not to a copy, so a window added here is visible to
// the controller at once.
ZELMWindowList& windows() {
    resetControllerOnce();
    return *getVisibleWindowList();
}

// Does not start the controller itself. Call it after the first use of the functions above, whose
// one-time reset would set the status to 2 again.
void setStatus(int status) {
    getScreenReaderInfo()->status = status;
}

// Zeroed memory leaves the fields not set here null, among them the value and the custom data. The
// centre uses whole numbers, so a width of 5 at 0 gives 2. Null instead of JSON makes a widget
// without accessibility data. The caller frees the widget or hands it to the controller.
AccessibleWidget* makeWidget(const char* name, const char* a11yJson, int x, int y, int w, int h,
                             uint32_t windowId) {
    auto* widget = static_cast<AccessibleWidget*>(calloc(1, sizeof(AccessibleWidget)));
    widget->windowId = windowId;
    widget->name = strdup(name);
    widget->x = x;
    widget->y = y;
    widget->width = w;
    widget->height = h;
    widget->centerX = x + w / 2;
    widget->centerY = y + h / 2;
    widget->isVisible = 1;
    widget->isEnabled = 1;
    widget->a11yData = a11yJson ? cJSON_Parse(a11yJson) : nullptr;
    return widget;
}

// The strings passed in are copied, so literals can be given. As with makeWidget, the remaining
// fields start as zero.
ZELMWindow* makeWindow(const char* title, const char* layer, uint32_t id, int x, int y, int w,
                       int h, const char* niceName) {
    auto* window = static_cast<ZELMWindow*>(calloc(1, sizeof(ZELMWindow)));
    window->title = strdup(title);
    window->layer = strdup(layer);
    window->windowId = id;
    window->x = x;
    window->y = y;
    window->width = w;
    window->height = h;
    // A given name is used as it is; without one, it is derived from the title by the library.
    window->niceName = niceName ? strdup(niceName) : getNiceName(title);
    return window;
}

namespace {

// Makes one directory per test process that takes the place of the device's root. Being a local
// static it is created at first use, even when that is during the start of the program, before
// main.
std::string& rootDir() {
    static std::string root = [] {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/sr_tests_XXXXXX";
        std::string dir = mkdtemp(pattern);
        // The environment variable leads code that honours it to this directory; the 1 replaces a
        // value set outside.
        setenv("QZ_TEST_ROOT", dir.c_str(), 1);
        return dir;
    }();
    return root;
}

// Creates each directory above the last slash, from the top down. For "/a/b/c.conf" these are "/a"
// and "/a/b", and the file itself is left to the caller. The search starts at 1 to pass over the
// leading slash. A directory that exists makes mkdir fail, which is ignored on purpose.
void makeParents(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
}

// The 600 x 800 panel every test sees.
const bool kScreenWritten = [] {
    // Runs while the program's globals are set up, so the file is there before the first test. The
    // tests on widgets at the screen's edge count on the height of 800.
    writeDeviceFile("/var/local/devcaps.conf",
                    "[screen]\nresolution.width=600\nresolution.height=800\n");
    return true;
}();

}  // namespace

// The two parts are simply joined, so the device path has to begin with a slash.
std::string deviceFile(const std::string& devicePath) {
    return rootDir() + devicePath;
}

// Replaces a file that exists. The stream is a temporary that closes at the end of its statement,
// so the content is written when the function returns, as msgfmt needs it.
void writeDeviceFile(const std::string& devicePath, const std::string& content) {
    std::string path = deviceFile(devicePath);
    makeParents(path);
    std::ofstream(path, std::ios::binary) << content;
}

// Null entries are skipped, so a widget that found another owner can stay out of this by having
// its place set to null.
void freeList(AccessibleWidgetList* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i)
        if (list->widgets[i]) freeAccessibleWidget(list->widgets[i]);
    free(list->widgets);
    free(list);
}

// Only a query response brings lists and a request event of its own; for other kinds, the event
// itself is all there is to free.
void freeEvent(ScreenReaderEvent* event) {
    if (!event) return;
    if (event->kind == SR_EVENT_QUERY_RESPONSE) {
        freeList(event->query.accessible);
        freeList(event->query.containers);
        freeList(event->query.ignoreDamage);
        free(event->query.requestEvent);
    }
    free(event);
}

namespace {

// Writes the texts as a .po file and has msgfmt compile it to the .mo file that gettext loads. The
// entry with the empty msgid is the header, and its charset is needed for texts such as "é".
void compileCatalogue(const std::string& lang, const std::string& entries,
                      const std::string& domain = "common") {
    std::string dir = "/usr/share/locale/" + lang + "/LC_MESSAGES/";
    writeDeviceFile(
        dir + domain + ".po",
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n" + entries);
    // The paths are quoted for the shell. A failure is only printed here; the tests that expect
    // the texts then fail by themselves.
    std::string cmd = "msgfmt -o '" + deviceFile(dir + domain + ".mo") + "' '" +
                      deviceFile(dir + domain + ".po") + "'";
    if (std::system(cmd.c_str()) != 0) fprintf(stderr, "msgfmt failed: %s\n", cmd.c_str());
}

// Both strings go in as they are, so neither may contain a quote, a backslash or a line break that
// is not already escaped for a .po file.
std::string entry(const char* id, const char* text) {
    return std::string("msgid \"") + id + "\"\nmsgstr \"" + text + "\"\n";
}

// The test catalogues of the other message domains, one per application.
std::string applicationEntries(const std::string& domain) {
    // The expected readouts are made from these texts: "Home" in "{0}, network" gives "Home,
    // network". A changed wording has to be changed in the tests as well.
    if (domain == "system")
        return entry("widget.label.wifinetwork.role", "{0}, network") +
               entry("widget.wifinetwork.selected", "connected {0}") +
               entry("widget.wifinetwork.secure", "secure {0}") +
               entry("widget.wifinetwork.signal", "signal {0,number,integer}") +
               entry("widget.wifinetwork.join", "double tap to join, connected {0}") +
               entry("widget.label.btpaired.role", "{0}, paired device") +
               entry("widget.btpaired.selected", "in use {0}") +
               entry("widget.btpaired.use", "double tap to use, in use {0}") +
               entry("widget.searchresult.icontype", "{0} icon") +
               entry("widget.searchresult.text.selected", "{0}") +
               entry("widget.searchresult.open", "double tap to open result");
    // The integer format is what turns a progress of 42.7 into "42 percent read".
    if (domain == "home")
        return entry("widget.downloaded.status", "stored {0}") +
               entry("widget.book.readingprogress", "{0,number,integer} percent read") +
               entry("widget.crumb.toggle.status", "{0} filter, on {1}") +
               entry("widget.checkable.contentcell.checked", "checked {0}") +
               entry("widget.home.item.open", "double tap to open");
    if (domain == "reader") return entry("append.ebook.words", "{0} {1}");
    if (domain == "settings")
        return entry("widget.settings.checkbox.status", "ticked {0}") +
               entry("widget.settings.radio.status", "chosen {0}") +
               entry("widget.settings.toggleNodeItem.flip", "double tap to switch");
    // Reached for every other domain name, here the keyboard's. Single characters are their own
    // message ids, so a space is found as "space".
    return entry(" ", "space") + entry("é", "e acute") + entry("shift", "Shift") +
           entry("widget.key.state", "{0} {1}");
}

}  // namespace

// Compiling runs once per process, since it starts msgfmt for every catalogue. The locale is set
// at each call because TearDown puts it back to "C".
bool useCatalogues() {
    static const bool compiled = [] {
        compileCatalogue(
            "en", entry("widget.list.position.info", "{0,number,integer} of {1,number,integer}") +
                      entry("widget.exit.value", "Close") +
                      entry("widget.label.button.role", "{0}, button") +
                      entry("widget.label.link.role", "{0}, link") +
                      entry("widget.label.checkbox.role", "{0}, check box") +
                      entry("widget.checkbox.status", "checked {0}") +
                      entry("widget.label.radiobutton.role", "{0}, radio button") +
                      entry("widget.radiobutton.selected", "selected {0}") +
                      entry("widget.radiobutton.tap", "double tap to select") +
                      entry("widget.button.tap", "double tap to activate") +
                      entry("widget.item.disabled", "disabled") +
                      entry("widget.label.textbox.role", "edit box") +
                      entry("widget.textbox.isEditing", "editing") +
                      entry("widget.label.password.field.role", "password") +
                      entry("widget.label.image.role", "image") +
                      entry("widget.dialog.title", "{0} dialog") +
                      entry("keyboard.character.typed", "{0} typed") +
                      entry("keyboard.character.deleted", "{0} deleted") +
                      entry("widget.label.treeitem.role", "{0}, tree item") +
                      entry("widget.treeitem.status", "expanded {0}") +
                      entry("widget.treeitem.tap", "double tap to toggle {0}") +
                      entry("widget.checkbox.tap", "double tap to set {0}") +
                      entry("widget.textbox.editing", "now editing"));
        compileCatalogue("en", applicationEntries("system"), "system");
        compileCatalogue("en", applicationEntries("home"), "home");
        compileCatalogue("en", applicationEntries("settings"), "settings");
        compileCatalogue("en", applicationEntries("keyboard"), "keyboard");
        compileCatalogue("en", applicationEntries("reader"), "reader");
        // Only two texts exist in German, so a test in that language can count on nothing else
        // being translated.
        compileCatalogue(
            "de", entry("widget.list.position.info", "{0,number,integer} von {1,number,integer}") +
                      entry("widget.label.button.role", "{0}, Taste"));
        return true;
    }();
    (void)compiled;
    // False means the system lacks the locale, and the fixture then skips.
    return setlocale(LC_ALL, "en_US.UTF-8") != nullptr;
}

// The catalogues and the locale come first, since readouts are built from their texts. The
// controller is emptied before the tags and parsers are registered.
void ParsersReady::SetUp() {
    if (!useCatalogues()) QZ_SKIP_UNLESS_INSTALLED("no en_US.UTF-8 locale");
    resetController();
    registerSsmlTagsParser();
    registerWidgetParsers();
}

// Undoes the setup, parsers before tags, and clears widgets a test left with the controller. The
// locale returns to "C" so that later tests do not depend on this one.
void ParsersReady::TearDown() {
    deregisterWidgetParser();
    deregisterSsmlTagsParser();
    resetController();
    setlocale(LC_ALL, "C");
}

// Joins the entries with bars, without one at the start, so an empty list gives an empty string.
// Reading is not repeatable as such: it moves the reading context, and a second call for the same
// widget can lack the panel's label.
std::string readoutOf(AccessibleWidget* widget) {
    GList* list = getReadoutText(widget);
    std::string out;
    for (const GList* e = list; e; e = e->next)
        out.append(e == list ? "" : "|").append(static_cast<const char*>(e->data));
    // The list and its texts belong to the caller, and the texts are released with free.
    g_list_free_full(list, free);
    return out;
}

}  // namespace srtest

// Host functions, exported by the program and taken by the libraries at load time.
extern "C" {

// The host's log mask: errors, information, the first debug level and performance lines, so
// tests read what the libraries log.
uint32_t g_vexo33_log_mask = PLOG_INFO_LEVEL | PLOG_DEBUG(0) | PLOG_PERF;

SipcHandleStruct* getSipcHandle(void) {
    return srtest::hostHandle();
}

// Builds the event from the parameter array and sends it from the host's connection. The kind of
// each parameter decides whether its value is read as the address of a string or as a number.
int sipc_sendEvent(const char* eventName, SipcEventParam* params, int count) {
    SipcEventHandleStruct* event = SipcNewEvent(srtest::hostHandle(), eventName);
    if (!event) return sipcErrOutOfMemory;
    for (int i = 0; i < count; ++i) {
        if (params[i].kind == SIPC_EVENT_PARAM_STRING)
            SipcAddStringParam(event, reinterpret_cast<const char*>(params[i].value));
        else
            SipcAddIntParam(event, static_cast<int>(params[i].value));
    }
    SipcStatus st = SipcSendEvent(srtest::hostHandle(), event);
    // The event is freed whether or not it was sent; the status is kept beforehand.
    SipcEventFree(event);
    return static_cast<int>(st);
}

// Passes the request on over the real bus, so it reaches a Peer that holds the service name. The
// bus status comes back as a plain integer, as the C interface requires.
int sipc_setStringProperty(const char* service, const char* property, const char* value) {
    return static_cast<int>(SipcSetStringProperty(srtest::hostHandle(), service, property, value));
}

int sipc_setIntegerProperty(const char* service, const char* property, int value) {
    return static_cast<int>(SipcSetIntProperty(srtest::hostHandle(), service, property, value));
}

int sipc_getIntegerProperty(const char* service, const char* property, int* value) {
    return static_cast<int>(SipcGetIntProperty(srtest::hostHandle(), service, property, value));
}

// Stays null, as nothing here creates or runs a GLib main loop.
GMainLoop* main_loop = nullptr;

// A fixed answer: it is 1 at every call, and no state is reset.
int getAndResetVocaroReadingStatus(void) {
    return 1;
}

// The host's configuration options.
static std::map<std::string, int>& configOptions() {
    // The options last for the whole process and are not cleared by resetController, so a test
    // that sets one also affects those after it.
    static std::map<std::string, int> options;
    return options;
}

// Returns 0 when the option is set and 1 when it is not. In the second case the caller's value is
// left untouched, so a default stored there beforehand survives.
int getIntConfigOption(const char* name, int* value) {
    auto it = configOptions().find(name);
    if (it == configOptions().end()) return 1;
    *value = it->second;
    return 0;
}

int setIntConfigOption(const char* name, int value) {
    configOptions()[name] = value;
    return 0;
}

// The host's main loop: events are handled as they arrive and then freed.
void mainEventloop(void* data) {
    // The pointer must be a heap-allocated ScreenReaderEvent, and this function takes it over.
    auto* event = static_cast<ScreenReaderEvent*>(data);
    handleScreenUpdate(event);
    // Handling comes first and is finished when this line runs. Lists still attached to the event
    // are freed with it, so a handler that keeps one must have detached it.
    srtest::freeEvent(event);
}

}  // extern "C"
