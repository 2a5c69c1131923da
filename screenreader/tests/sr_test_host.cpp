// Host functions of the screen-reader program, bus peers and the controller stand-in for tests.
#include "sr_test_host.h"

#include <glib.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <thread>

#include <cjson/cJSON.h>

#include "srhost.h"

namespace srtest {

struct PeerAccess {
    static SipcStatus setString(SipcHandleStruct*, const char*, const char* value, void* data) {
        auto* p = static_cast<Peer::Prop*>(data);
        {
            std::lock_guard lock(p->peer->mutex_);
            p->peer->sets_[p->name].push_back(value ? value : "");
        }
        if (p->onSet) p->onSet(value ? value : "");
        return sipcErrNone;
    }
    static SipcStatus getString(SipcHandleStruct*, const char*, char* buffer, size_t* size,
                                void* data) {
        auto* p = static_cast<Peer::Prop*>(data);
        if (*size < p->value.size() + 1) {
            *size = p->value.size() + 1;
            return sipcErrBufferTooSmall;
        }
        memcpy(buffer, p->value.c_str(), p->value.size() + 1);
        return sipcErrNone;
    }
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
    static SipcStatus hash(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* in,
                           SipcHasharrayHandleStruct* out, void* data) {
        return static_cast<Peer::Prop*>(data)->hash(in, out);
    }
};

SipcHandleStruct* hostHandle() {
    static SipcHandleStruct* handle = SipcOpen(kHostService);
    return handle;
}

Peer::Peer(const char* service) : handle_(SipcOpen(service)) {}

Peer::~Peer() {
    if (handle_) SipcClose(handle_);
}

void Peer::recordString(const char* property, std::function<void(const std::string&)> onSet) {
    Prop& p = props_.emplace_back(Prop{this, property, {}, 0, std::move(onSet), {}});
    SipcRegisterStringProperty(handle_, property, nullptr, PeerAccess::setString, &p);
}

std::vector<std::string> Peer::sets(const std::string& property) {
    std::lock_guard lock(mutex_);
    return sets_[property];
}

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

void Peer::answerHash(const char* property, HashHandler handler) {
    Prop& p = props_.emplace_back(Prop{this, property, {}, 0, {}, std::move(handler)});
    SipcRegisterHasharrayProperty(handle_, property, PeerAccess::hash, &p);
}

EventRecorder::EventRecorder(const char* service, const char* event)
    : handle_(SipcOpenNoName()), service_(service), event_(event) {
    SipcSubscribeExt(handle_, service, event, onEvent, this);
}

EventRecorder::~EventRecorder() {
    SipcUnsubscribeExt(handle_, service_.c_str(), event_.c_str(), this);
    SipcClose(handle_);
}

void EventRecorder::onEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event,
                            void* data) {
    auto* self = static_cast<EventRecorder*>(data);
    std::vector<std::string> seen{name};
    for (;;) {
        const char* text = nullptr;
        int number = 0;
        if (SipcGetStringParam(event, &text) == sipcErrNone) seen.push_back(text ? text : "");
        else if (SipcGetIntParam(event, &number) == sipcErrNone) seen.push_back(std::to_string(number));
        else break;
    }
    std::lock_guard lock(self->mutex_);
    self->seen_.push_back(seen);
}

std::vector<std::vector<std::string>> EventRecorder::waitFor(size_t n) {
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard lock(mutex_);
            if (seen_.size() >= n) return seen_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex_);
    return seen_;
}

FakeController& controller() {
    static FakeController c;
    return c;
}

void resetController() {
    FakeController& c = controller();
    for (auto* w : c.accessible) freeAccessibleWidget(w);
    for (auto* w : c.containers) freeAccessibleWidget(w);
    c.accessible.clear();
    c.containers.clear();
    deleteZELMWindows(&c.windows);
    c.status = 2;
}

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
    window->niceName = niceName ? strdup(niceName) : getNiceName(title);
    return window;
}

namespace {

std::string& rootDir() {
    static std::string root = [] {
        char pattern[] = "/tmp/sr_tests_XXXXXX";
        std::string dir = mkdtemp(pattern);
        setenv("QZ_TEST_ROOT", dir.c_str(), 1);
        return dir;
    }();
    return root;
}

void makeParents(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
}

// The 600 x 800 panel every test sees.
const bool kScreenWritten = [] {
    writeDeviceFile("/var/local/devcaps.conf",
                    "[screen]\nresolution.width=600\nresolution.height=800\n");
    return true;
}();

}  // namespace

std::string deviceFile(const std::string& devicePath) { return rootDir() + devicePath; }

void writeDeviceFile(const std::string& devicePath, const std::string& content) {
    std::string path = deviceFile(devicePath);
    makeParents(path);
    std::ofstream(path, std::ios::binary) << content;
}

void runMainLoopFor(int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace srtest

// Host functions, exported by the program and taken by the libraries at load time.
extern "C" {

SipcHandleStruct* getSipcHandle(void) { return srtest::hostHandle(); }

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
    SipcEventFree(event);
    return static_cast<int>(st);
}

int sipc_setStringProperty(const char* service, const char* property, const char* value) {
    return static_cast<int>(SipcSetStringProperty(srtest::hostHandle(), service, property, value));
}

int sipc_setIntegerProperty(const char* service, const char* property, int value) {
    return static_cast<int>(SipcSetIntProperty(srtest::hostHandle(), service, property, value));
}

int sipc_getIntegerProperty(const char* service, const char* property, int* value) {
    return static_cast<int>(SipcGetIntProperty(srtest::hostHandle(), service, property, value));
}

// The focus controller's lists.
ScreenReaderInfo* getScreenReaderInfo(void) {
    static ScreenReaderInfo info;
    srtest::FakeController& c = srtest::controller();
    info.accessibleWidgets = c.accessible.data();
    info.accessibleCount = static_cast<int>(c.accessible.size());
    info.containerWidgets = c.containers.data();
    info.containerCount = static_cast<int>(c.containers.size());
    info.status = c.status;
    return &info;
}

int getScreenReaderStatus(void) { return srtest::controller().status; }

ZELMWindowList* getVisibleWindowList(void) { return &srtest::controller().windows; }

AccessibleWidget* getWidgetByNameInLists(const char* name, AccessibleWidget** list1, int count1,
                                         AccessibleWidget** list2, int count2) {
    if (!name) return nullptr;
    for (int i = 0; i < count2; ++i)
        if (list2[i] && strcmp(list2[i]->name, name) == 0) return list2[i];
    for (int i = 0; i < count1; ++i)
        if (list1[i] && strcmp(list1[i]->name, name) == 0) return list1[i];
    return nullptr;
}

AccessibleWidget* getWidgetByName(const char* name) {
    srtest::FakeController& c = srtest::controller();
    return getWidgetByNameInLists(name, c.accessible.data(), static_cast<int>(c.accessible.size()),
                                  c.containers.data(), static_cast<int>(c.containers.size()));
}

}  // extern "C"
