// Bluetooth against a fake daemon: state, switching, track data, callbacks and ensure-connection.
#include <conutils.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "TestWait.h"

namespace netconn_testing {
std::string testRoot();
}

namespace {

// The Bluetooth daemon: integer properties, the enable and ensure requests, track data.
struct FakeBtDaemon {
    SipcHandleStruct* handle = SipcOpen("com.vexo33.btfd");
    std::atomic<int> state{2};
    std::atomic<int> ensureAnswer{1};  // -1: no answer
    std::mutex mutex;
    std::string enableText, ensureText;
    std::map<std::string, int> metadataInts;
    std::string title;
    int updates = 0;

    FakeBtDaemon() {
        SipcRegisterIntProperty(handle, "BTstate", getState, nullptr, this);
        SipcRegisterStringProperty(handle, "BTenable", nullptr, setEnable, this);
        SipcRegisterStringProperty(handle, "ensureBTconnection", nullptr, setEnsure, this);
        SipcRegisterStringProperty(handle, "BTconnectedDevName", getName, nullptr, this);
        SipcRegisterHasharrayProperty(handle, "BTmetadata", takeMetadata, this);
        SipcRegisterHasharrayProperty(handle, "BTplaybackData", takeMetadata, this);
    }
    ~FakeBtDaemon() { SipcClose(handle); }

    static SipcStatus getState(SipcHandleStruct*, const char*, int* value, void* data) {
        *value = static_cast<FakeBtDaemon*>(data)->state;
        return sipcErrNone;
    }
    static SipcStatus setEnable(SipcHandleStruct*, const char*, const char* value, void* data) {
        auto* self = static_cast<FakeBtDaemon*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->enableText = value ? value : "";
        return sipcErrNone;
    }
    static SipcStatus setEnsure(SipcHandleStruct* h, const char*, const char* value, void* data) {
        auto* self = static_cast<FakeBtDaemon*>(data);
        {
            std::lock_guard<std::mutex> lock(self->mutex);
            self->ensureText = value ? value : "";
        }
        if (self->ensureAnswer >= 0)
            SipcCreateAndSendEventWithParameters(h, "BTEnsureconnectResult", "%d",
                                                 self->ensureAnswer.load());
        return sipcErrNone;
    }
    static SipcStatus getName(SipcHandleStruct*, const char*, char* buffer, size_t* size, void*) {
        const char name[] = "Headphones";
        if (*size < sizeof name) {
            *size = sizeof name;
            return sipcErrBufferTooSmall;
        }
        memcpy(buffer, name, sizeof name);
        return sipcErrNone;
    }
    static SipcStatus takeMetadata(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* in,
                                   SipcHasharrayHandleStruct*, void* data) {
        auto* self = static_cast<FakeBtDaemon*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->updates;
        for (const char* key :
             {"numberOfTracks", "trackNumber", "playingTime", "playbackState", "currentPosition"}) {
            int value = 0;
            if (SipcHasharrayGetInt(in, 0, key, &value) == sipcErrNone)
                self->metadataInts[key] = value;
        }
        const char* title = nullptr;
        if (SipcHasharrayGetString(in, 0, "trackTitle", &title) == sipcErrNone) self->title = title;
        return sipcErrNone;
    }
};

std::atomic<int> g_lastState{-1};
std::atomic<int> g_lastCommand{-1};

TEST(ConBt, StateSwitchingTrackDataAndCallbacks) {
    FakeBtDaemon daemon;
    EXPECT_EQ(ConGetBtState(), 2);
    EXPECT_EQ(ConGetBtEnabled(), 1);
    EXPECT_EQ(ConSetBtEnabled(1), 0);
    EXPECT_EQ(daemon.enableText, "1:2");
    ConBtConnectionInfo* info = ConGetCurrentBtConnectionInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "Headphones");
    free(info->name);
    free(info);

    char title[] = "Song";
    ConBtMetaData meta{title, nullptr, nullptr, 12, 3, nullptr, 240};
    EXPECT_EQ(ConUpdateBtMetaData(nullptr), 4);
    EXPECT_EQ(ConUpdateBtMetaData(&meta), 0);
    EXPECT_EQ(daemon.title, "Song");
    EXPECT_EQ(daemon.metadataInts["numberOfTracks"], 12);
    EXPECT_EQ(daemon.metadataInts["playingTime"], 240);
    ConBtPlaybackData playback{1, 77};
    EXPECT_EQ(ConUpdateBtPlaybackData(&playback), 0);
    EXPECT_EQ(daemon.metadataInts["currentPosition"], 77);
    daemon.state = 1;  // on, but no audio sink
    int updates = daemon.updates;
    EXPECT_EQ(ConUpdateBtMetaData(&meta), 3);
    EXPECT_EQ(daemon.updates, updates);

    static ConBtCallbacks callbacks{[](int c) { g_lastCommand = c; },
                                    [](int s) { g_lastState = s; }};
    static ConBtCallbacks other{nullptr, nullptr};
    ASSERT_EQ(ConRegisterBtCallback(&callbacks), 0);
    EXPECT_EQ(ConRegisterBtCallback(&other), 5);
    SipcCreateAndSendEventWithParameters(daemon.handle, "BTstateChanged", "%d", 0);
    SipcCreateAndSendEventWithParameters(daemon.handle, "BTavrcpCommand", "%d", 7);
    EXPECT_TRUE(testwait::until([] { return g_lastState == 0 && g_lastCommand == 7; }));
    EXPECT_EQ(g_lastState, 0);
    EXPECT_EQ(g_lastCommand, 7);
    EXPECT_EQ(ConDeregisterBtCallback(), 0);
}

TEST(ConBt, EnsureConnectionAnswersAndPolicy) {
    FakeBtDaemon daemon;
    struct Row {
        int state;
        const char* restricted;
        int answer;  // the daemon's ensure result, -1 none
        int expected;
    };
    const Row rows[] = {{1, "22", 1, 0}, {2, "", 0, 8}, {0, "22", 1, 12}, {0, "", 1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.state) + " " + row.restricted);
        daemon.state = row.state;
        daemon.ensureAnswer = row.answer;
        std::ofstream(netconn_testing::testRoot() + "/var/local/policy.conf")
            << "[policy]\nrestricted_actions=" << row.restricted << "\n";
        EXPECT_EQ(ConEnsureBtConnection(1), row.expected);
        if (row.expected != 12) {
            EXPECT_EQ(daemon.ensureText, "1:2");
        }
    }
    std::ofstream(netconn_testing::testRoot() + "/var/local/policy.conf") << "[policy]\n";
}

}  // namespace
