// Fixtures of the bus tests: a peer service reached in-process or over a private bus.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sipc.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestWait.h"
#include "peer/peer_service.h"
#include "private_bus.h"

namespace sipc_test {

constexpr const char* kPeer = "com.vexo33.peer";
constexpr const char* kClient = "com.vexo33.client";

enum class Mode { InProcess, Bus };

inline std::string modeName(const ::testing::TestParamInfo<Mode>& info) {
    return info.param == Mode::InProcess ? "InProcess" : "Bus";
}

// One received event, its parameters rendered as "i:N" or "s:TEXT".
struct Received {
    std::string name;
    std::string source;
    std::vector<std::string> params;
};

class Collector {
  public:
    static void callback(SipcHandleStruct*, const char* name, SipcEventHandleStruct* event,
                         void* data) {
        auto* self = static_cast<Collector*>(data);
        Received r;
        r.name = name;
        r.source = SipcGetEventSource(event);
        for (;;) {
            int i = 0;
            const char* s = nullptr;
            // A read of the wrong kind must leave the parameter for the other read.
            if (SipcGetIntParam(event, &i) == sipcErrNone)
                r.params.push_back("i:" + std::to_string(i));
            else if (SipcGetStringParam(event, &s) == sipcErrNone)
                r.params.push_back(std::string("s:") + s);
            else
                break;
        }
        if (self->onEvent) self->onEvent(r);
        std::lock_guard lock(self->mutex_);
        self->events_.push_back(r);
        self->cv_.notify_all();
    }

    bool waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        return testwait::on(cv_, lock, [&] { return events_.size() >= count; });
    }
    std::vector<Received> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::function<void(const Received&)> onEvent;

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Received> events_;
};

inline SipcStatus clientText(SipcHandleStruct*, const char*, char* buffer, size_t* size, void*) {
    return peer::putText("from-client", buffer, size);
}

class PeerTest : public ::testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        peer::g_text = "initial";
        peer::g_number = 7;
        peer::g_relayTarget = kClient;
        if (GetParam() == Mode::Bus) {
            bus_ = std::make_unique<sipc_testing::PrivateBus>();
            peerPid_ = sipc_testing::spawn(SIPC_TEST_PEER, {kPeer, kClient});
        } else {
            peerHandle_ = SipcOpen(kPeer);
            ASSERT_NE(peerHandle_, nullptr);
            peer::registerPeerProperties(peerHandle_);
        }
        client_ = SipcOpen(kClient);
        ASSERT_NE(client_, nullptr);
        ASSERT_EQ(SipcRegisterStringProperty(client_, "text", clientText, nullptr, nullptr), 0u);
        ASSERT_TRUE(waitForPeer());
    }

    void TearDown() override {
        if (peerPid_ > 0) {
            SipcSetIntProperty(client_, kPeer, "quit", 1);
            EXPECT_EQ(sipc_testing::waitExit(peerPid_), 0);
        }
        if (client_) SipcClose(client_);
        if (peerHandle_) SipcClose(peerHandle_);
        bus_.reset();
    }

    bool waitForPeer() {
        return testwait::until([&] {
            int v = 0;
            return SipcGetIntProperty(client_, kPeer, "number", &v) == sipcErrNone;
        });
    }

    std::string getText(const char* service, const char* property, SipcStatus* status = nullptr) {
        char* value = nullptr;
        SipcStatus st = SipcGetStringProperty(client_, service, property, &value);
        if (status) *status = st;
        std::string out = value ? value : "";
        SipcFreeString(value);
        return out;
    }

    std::unique_ptr<sipc_testing::PrivateBus> bus_;
    pid_t peerPid_ = -1;
    SipcHandleStruct* peerHandle_ = nullptr;
    SipcHandleStruct* client_ = nullptr;
};

}  // namespace sipc_test
