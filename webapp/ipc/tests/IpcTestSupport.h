// Helpers of the messaging bridge tests: running the main loop, recording listeners and
// publishers, and sending events from a service of this process.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <sipc.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "webappipc/SipcHandler.h"
#include "webappipc/SystemEventListener.h"

namespace webappipc_test {

using namespace quorin::qwa::sipc;

// Runs the default main loop on this thread until the condition holds (a hang guard bounds it).
inline bool pumpUntil(const std::function<bool()>& done) {
    return testwait::untilStepping(done, [] {
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
}

// Runs the default main loop until nothing on it is ready: what was attached to it before the
// call has run by then.
inline void pumpBriefly() {
    for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// "i:7" and "s:a" per parameter.
inline std::string render(const SystemEventDataList& data) {
    std::string out;
    for (const auto& d : data) {
        if (!out.empty()) out += ",";
        out += d.type == SystemEventListener::SystemEventData::INTEGER
                   ? "i:" + std::to_string(d.intValue)
                   : "s:" + d.stringValue;
    }
    return out;
}

class RecordingListener : public SystemEventListener {
  public:
    struct Call {
        std::string source, event, data;
        std::thread::id thread;
    };
    void onEvent(const char* source, const char* event, const SystemEventDataList& data) override {
        if (before) before();
        std::lock_guard lock(mutex);
        calls.push_back({source, event, render(data), std::this_thread::get_id()});
        if (throws) throw std::runtime_error("listener failure");
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
    std::mutex mutex;
    std::vector<Call> calls;
    bool throws = false;
    std::function<void()> before;
};

// Sends an event from a service of this process; params as "i7" or "sa".
inline void sendEvent(const char* service, const char* name,
                      const std::vector<std::string>& params) {
    SipcHandleStruct* handle = SipcOpen(service);
    ASSERT_NE(nullptr, handle);
    SipcEventHandleStruct* event = SipcNewEvent(handle, name);
    for (const std::string& p : params) {
        if (p[0] == 'i')
            SipcAddIntParam(event, std::stoi(p.substr(1)));
        else
            SipcAddStringParam(event, p.c_str() + 1);
    }
    ASSERT_EQ(0u, SipcSendEvent(handle, event));
    SipcEventFree(event);
    SipcClose(handle);
}

// A string publisher with a fixed value, or one that throws.
class TextPublisher : public SipcHandler::SipcPropertyPublisher<const char*> {
  public:
    explicit TextPublisher(std::string value, bool throws = false)
        : value_(std::move(value)), throws_(throws) {}
    void getValue(const char*, const char** out) override {
        if (throws_) throw SipcPropertyPublisherReadException("cannot read");
        *out = value_.c_str();
    }
    void setValue(const char*, const char* value) override {
        if (throws_) throw SipcPropertyPublisherWriteException("cannot write");
        value_ = value;
        ++writes;
    }
    bool isReadable(const char*) override { return true; }
    bool isWritable(const char*) override { return true; }
    const std::string& value() const { return value_; }
    int writes = 0;

  private:
    std::string value_;
    bool throws_;
};

}  // namespace webappipc_test
