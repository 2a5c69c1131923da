// A service of the tests on the in-process bus: string properties answered from a table (every
// set kept in order) and events sent under its name.
#pragma once

#include <string.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sipc.h>

namespace shtest {

// Gives tests a scripted peer and a listener on the bus. TestService registers the static
// callbacks get and set with itself as their data, so a request finds its object again and works
// on the table of values; the send methods meet in sendWith, which builds, sends and frees one
// event. EventRecorder goes the other way: it subscribes in its constructor and notes the names of
// what arrives. In both classes a mutex covers the data that the bus callbacks share with the
// test's own calls.
class TestService {
  public:
    explicit TestService(const char* name, std::map<std::string, std::string> values = {})
        : handle_(SipcOpen(name)) {
        for (const auto& [property, value] : values) serve(property, value);
    }
    ~TestService() {
        for (const auto& [property, value] : values_)
            SipcUnregisterProperty(handle_, property.c_str(), this);
        SipcClose(handle_);
    }
    // The bus holds this object's address as callback data and the destructor closes the handle,
    // so a copy would close it twice.
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // Answers the property with the value from now on.
    void serve(const std::string& property, const std::string& value) {
        std::lock_guard<std::mutex> hold(lock_);
        // Looked up before the assignment, which creates the entry and would make a new property
        // seem registered. Serving "a" as "1" and then as "2" registers it once and answers "2".
        bool fresh = values_.find(property) == values_.end();
        values_[property] = value;
        if (fresh) SipcRegisterStringProperty(handle_, property.c_str(), get, set, this);
    }
    std::string value(const std::string& property) {
        std::lock_guard<std::mutex> hold(lock_);
        return values_[property];
    }
    // Called with the property's name on every get, on the asking thread, before the answer.
    void onGet(std::function<void(const std::string&)> hook) {
        std::lock_guard<std::mutex> hold(lock_);
        getHook_ = std::move(hook);
    }
    // "<property>=<value>" for every set, in order.
    std::vector<std::string> sets() {
        std::lock_guard<std::mutex> hold(lock_);
        return sets_;
    }
    void send(const char* event) { sendWith(event, nullptr, nullptr); }
    void sendInt(const char* event, int value) { sendWith(event, nullptr, &value); }
    void sendText(const char* event, const char* text) { sendWith(event, text, nullptr); }

  private:
    // A null pointer leaves its parameter out; the number comes by pointer so that 0 can still be
    // sent as a value.
    void sendWith(const char* event, const char* text, const int* number) {
        SipcEventHandleStruct* ev = SipcNewEvent(handle_, event);
        if (text) SipcAddStringParam(ev, text);
        if (number) SipcAddIntParam(ev, *number);
        SipcSendEvent(handle_, ev);
        SipcEventFree(ev);
    }
    static SipcStatus get(SipcHandleStruct*, const char* name, char* buffer, size_t* size,
                          void* data) {
        auto* self = static_cast<TestService*>(data);
        std::function<void(const std::string&)> hook;
        {
            // The hook is copied under the lock but run after its release, so it may call serve or
            // value on this service without locking the mutex twice. A value it serves is the one
            // this get answers.
            std::lock_guard<std::mutex> hold(self->lock_);
            hook = self->getHook_;
        }
        if (hook) hook(name);
        std::string v = self->value(name);
        // The size counts the terminating null: "abc" needs 4, so a buffer of 3 is left untouched,
        // *size becomes 4 and the status is 10.
        if (*size < v.size() + 1) {
            *size = v.size() + 1;
            return 10;
        }
        memcpy(buffer, v.c_str(), v.size() + 1);
        return 0;
    }
    static SipcStatus set(SipcHandleStruct*, const char* name, const char* value, void* data) {
        auto* self = static_cast<TestService*>(data);
        std::lock_guard<std::mutex> hold(self->lock_);
        self->values_[name] = value;
        self->sets_.push_back(std::string(name) + "=" + value);
        return 0;
    }

    SipcHandleStruct* handle_;
    std::mutex lock_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> sets_;
    std::function<void(const std::string&)> getHook_;
};

// Records the names of the events of one service it subscribed to, in order.
class EventRecorder {
  public:
    EventRecorder(const char* service, std::initializer_list<const char*> events)
        : handle_(SipcOpen("com.test.eventrecorder")), service_(service) {
        // Subscribed in the body, when the mutex and the list that onEvent uses already exist.
        for (const char* e : events) {
            SipcSubscribeExt(handle_, service, e, onEvent, this);
            events_.push_back(e);
        }
    }
    ~EventRecorder() {
        for (const std::string& e : events_)
            SipcUnsubscribeExt(handle_, service_.c_str(), e.c_str(), nullptr);
        SipcClose(handle_);
    }
    size_t count() {
        std::lock_guard<std::mutex> hold(lock_);
        return seen_.size();
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> hold(lock_);
        return seen_;
    }

  private:
    static void onEvent(SipcHandleStruct*, const char* name, SipcEventHandleStruct*, void* data) {
        auto* self = static_cast<EventRecorder*>(data);
        std::lock_guard<std::mutex> hold(self->lock_);
        self->seen_.push_back(name);
    }
    SipcHandleStruct* handle_;
    std::string service_;
    std::vector<std::string> events_;
    std::mutex lock_;
    std::vector<std::string> seen_;
};

}  // namespace shtest
