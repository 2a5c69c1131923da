// The publisher-to-GTK bridge: reads answered by the UI object on the main loop, writes on the
// main loop, detaching; reads over the bus, and while the GDK lock is held elsewhere.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include <syslogcap.h>

#include "IpcTestSupport.h"
#include "private_bus.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappipc/SipcPropertyPublisherToGTKBridge.h"
#include "webapputil/GdkUtil.h"
#include "webapputil/QwaLog.h"

using namespace webappipc_test;

namespace {

constexpr const char* kService = "com.vexo33.webapptest.ui";

class UiObject : public SipcPropertyPublisherUI<const char*> {
  public:
    explicit UiObject(std::shared_ptr<SipcHandler> handler, const BridgePropertyTable& table)
        : bridge(createNewBridge<const char*>(std::move(handler), this, table)) {}
    ~UiObject() override { bridge->detachFromUI(); }
    void getValue(const char* name, const char** out) override {
        current = std::string("value of ") + name + suffix;
        *out = current.c_str();
        ++reads;
    }
    void setValue(const char* name, const char* value) override {
        std::lock_guard lock(mutex);
        writes.push_back(std::string(name) + "=" + value);
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return writes.size();
    }
    std::shared_ptr<SipcPropertyPublisherToUIBridge<const char*>> bridge;
    std::string current;
    std::string suffix;  // changed by the test on the main thread
    std::atomic<int> reads{0};
    std::mutex mutex;
    std::vector<std::string> writes;
};

const BridgePropertyTable kTable{
    {"title", {true, true}}, {"kill", {false, true}}, {"secret", {false, true}}};

// The value a read gave, or the text of its failure.
using Read = std::function<std::string()>;

std::string readOrFailure(const Read& read) {
    try {
        return read();
    } catch (const SipcException& e) {
        return e.what();
    }
}

// Reads on another thread, then runs the main loop that answers once the read has been made: it
// has ended, or it waits for the answer.
std::string readPumping(const Read& read) {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::string result;
    std::thread reader([&] {
        tid = gettid();
        result = readOrFailure(read);
        done = true;
    });
    EXPECT_TRUE(testwait::until([&] { return done || sipc_testing::sleepsOnALock(tid); }));
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    reader.join();
    return result;
}

// Reads on another thread while nothing runs the main loop.
std::string readUnanswered(const Read& read) {
    std::string result;
    std::thread reader([&] { result = readOrFailure(read); });
    reader.join();
    return result;
}

// A read bound for one test.
class ReadTimeout {
  public:
    explicit ReadTimeout(std::chrono::milliseconds bound) { setBridgeReadTimeout(bound); }
    ~ReadTimeout() { setBridgeReadTimeout(std::chrono::seconds(5)); }
    ReadTimeout(const ReadTimeout&) = delete;
    ReadTimeout& operator=(const ReadTimeout&) = delete;
};

}  // namespace

TEST(SipcPropertyPublisherToGTKBridge, ReadsGiveTheUiObjectsValueAtTheTimeOfTheRead) {
    auto handler = SipcHandlerFactory::getSipcHandler(kService);
    auto client = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.uiclient");
    UiObject ui(handler, kTable);
    const Read overMessaging = [&] { return client->getStringProperty(kService, "title"); };
    const Read direct = [&] {
        const char* out = nullptr;
        ui.bridge->getValue("title", &out);
        return std::string(out);
    };
    // The first read after publishing, and each change the UI object makes by itself.
    EXPECT_EQ("value of title", readPumping(overMessaging));
    for (const char* suffix : {" again", " and again", ""}) {
        ui.suffix = suffix;
        EXPECT_EQ(std::string("value of title") + suffix, readPumping(overMessaging));
        ui.suffix += "!";
        EXPECT_EQ(std::string("value of title") + suffix + "!", readPumping(direct));
    }
    // A read on the main loop's own thread asks the UI object at once.
    std::pair<Read, std::string> idleRead{overMessaging, ""};
    g_idle_add(
        [](gpointer data) {
            auto* read = static_cast<std::pair<Read, std::string>*>(data);
            read->second = readOrFailure(read->first);
            return G_SOURCE_REMOVE;
        },
        &idleRead);
    ASSERT_TRUE(pumpUntil([&] { return !idleRead.second.empty(); }));
    EXPECT_EQ("value of title!", idleRead.second);
}

TEST(SipcPropertyPublisherToGTKBridge, RefusedReadsAndWritesRunOnTheMainLoop) {
    auto handler = SipcHandlerFactory::getSipcHandler(kService);
    auto client = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.uiclient");
    UiObject ui(handler, kTable);
    // Registered without a getter: the messaging read fails.
    EXPECT_THROW(client->getStringProperty(kService, "secret"), SipcException);
    try {
        ui.bridge->getValue("secret", nullptr);
        FAIL();
    } catch (const SipcException& e) {
        EXPECT_STREQ("secret is not a readable property for this publisher.", e.what());
    }
    EXPECT_THROW(ui.bridge->setValue("unknown", "x"), SipcException);
    std::thread writer([&] {
        client->setStringProperty(kService, "title", "a");
        client->setStringProperty(kService, "title", "b");
        client->setStringProperty(kService, "kill", "now");
    });
    writer.join();
    EXPECT_EQ(0u, ui.count());  // nothing applied before the main loop runs
    ASSERT_TRUE(pumpUntil([&] { return ui.count() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"kill=now", "title=a", "title=b"}), ui.writes);
}

// A read waiting for the main loop when the UI object detaches ends with the detached failure.
TEST(SipcPropertyPublisherToGTKBridge, AReadThatMeetsADetachEnds) {
    auto handler = SipcHandlerFactory::getSipcHandler(kService);
    auto ui = std::make_unique<UiObject>(handler, kTable);
    EXPECT_EQ("value of title",
              readPumping([&] { return handler->getStringProperty(kService, "title"); }));
    auto bridge = ui->bridge;
    std::string result;
    std::thread reader([&] {
        result = readOrFailure([&] {
            const char* out = nullptr;
            bridge->getValue("title", &out);
            return std::string(out);
        });
    });
    ASSERT_TRUE(testwait::until([] { return g_main_context_pending(nullptr) != FALSE; }));
    ui.reset();
    reader.join();
    EXPECT_EQ("Asynchronous publisher has detached from this bridge.", result);
    pumpBriefly();  // the queued read finds the bridge detached
}

// A main loop that does not answer fails the read after the bound, never with an old value.
TEST(SipcPropertyPublisherToGTKBridge, AReadTheMainLoopDoesNotAnswerEndsWithinTheBound) {
    auto handler = SipcHandlerFactory::getSipcHandler(kService);
    auto client = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.uiclient");
    UiObject ui(handler, kTable);
    EXPECT_EQ("value of title",
              readPumping([&] { return client->getStringProperty(kService, "title"); }));
    ReadTimeout bound(std::chrono::milliseconds(200));
    const std::string overMessaging =
        readUnanswered([&] { return client->getStringProperty(kService, "title"); });
    EXPECT_NE(std::string::npos, overMessaging.find("--errorCode: 258")) << overMessaging;
    EXPECT_EQ("title was not answered by the UI object in time.", readUnanswered([&] {
                  const char* out = nullptr;
                  ui.bridge->getValue("title", &out);
                  return std::string(out);
              }));
    const int answered = ui.reads;
    pumpBriefly();  // the reads given up are not asked of the UI object
    EXPECT_EQ(answered, ui.reads);
}

TEST(SipcPropertyPublisherToGTKBridge, DetachDiscardsQueuedWrites) {
    auto handler = SipcHandlerFactory::getSipcHandler(kService);
    std::vector<std::string> seen;
    {
        UiObject ui(handler, kTable);
        ui.bridge->setValue("title", "queued");
        ui.bridge->detachFromUI();
        EXPECT_THROW(ui.bridge->setValue("title", "late"), SipcException);
        pumpBriefly();
        seen = ui.writes;
    }
    EXPECT_TRUE(seen.empty());
    // The properties were unpublished: a new bridge can publish them again.
    UiObject again(handler, kTable);
}

TEST(SipcPropertyPublisherToGTKBridge, EmptyTableWarns) {
    g_vexo33_log_mask = quorin::qwa::util::kLogWarn;
    syslogcap::clear();
    UiObject ui(SipcHandlerFactory::getSipcHandler(kService), {});
    ASSERT_EQ(1u, syslogcap::texts().size());
    EXPECT_NE(std::string::npos,
              syslogcap::texts()[0].find("created with no published properties"));
    g_vexo33_log_mask = 0;
    EXPECT_THROW(createNewBridge<int>(nullptr, nullptr, {}), std::invalid_argument);
}

using SipcPropertyPublisherToGTKBridgeDeathTest = ::testing::Test;

TEST_F(SipcPropertyPublisherToGTKBridgeDeathTest, DestroyingAnAttachedBridgeExits) {
    EXPECT_EXIT(
        {
            struct Careless : SipcPropertyPublisherUI<int> {
                void getValue(const char*, int*) override {}
                void setValue(const char*, int) override {}
            } careless;
            auto bridge = createNewBridge<int>(
                SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.careless"), &careless,
                {});
            bridge.reset();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

// Reads from another process: the first one after publishing gives the UI object's value. One
// while the GDK lock is held by a thread that waits for the messaging thread, as a main-loop idle
// that unsubscribes does: the read waits for the main loop without the GDK lock and fails after
// the bound, so the unsubscribing ends.
TEST(SipcPropertyPublisherToGTKBridge, AReadOverTheBusNeedsNoGdkLock) {
    constexpr const char* kBusService = "com.vexo33.webapptest.busui";
    quorin::qwa::util::initGdk(false);
    sipc_testing::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    auto handler = SipcHandlerFactory::getSipcHandler(kBusService);
    UiObject ui(handler, kTable);
    // The reading program is not what is checked here; the race checker built into it stays
    // quiet about GLib's own hand-overs between its threads.
    const std::string printed = "/tmp/webappipc-read." + std::to_string(getpid());
    pid_t first = sipc_testing::spawn(
        "/bin/sh", {"-c", std::string("TSAN_OPTIONS=report_bugs=0 ") + SIPC_PROP + " " +
                              kBusService + " title > " + printed});
    ASSERT_GT(first, 0);
    // The main loop runs once the read has reached the messaging thread, or has ended.
    int status = 0;
    pid_t reaped = 0;
    ASSERT_TRUE(testwait::until([&] {
        reaped = waitpid(first, &status, WNOHANG);
        return reaped != 0 || sipc_testing::sleepsOnALock(sipc_testing::messagingThreadId());
    }));
    if (reaped == 0) {
        ASSERT_TRUE(pumpUntil([&] { return waitpid(first, &status, WNOHANG) == first; }));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(printed);
    EXPECT_EQ("value of title\n", std::string(std::istreambuf_iterator<char>(in), {}));
    std::remove(printed.c_str());

    ReadTimeout bound(std::chrono::milliseconds(200));
    RecordingListener listener;
    handler->subscribe("com.vexo33.webapptest.elsewhere", "ping", &listener);
    pid_t reader = -1;
    std::atomic<bool> unsubscribed{false};
    std::thread unsubscriber;
    bool ended = false;
    {
        quorin::qwa::util::GdkThreadsAutoLock gdk;  // as the main loop holds it in an idle
        reader = sipc_testing::spawn(
            "/usr/bin/env", {"TSAN_OPTIONS=report_bugs=0", SIPC_PROP, kBusService, "title"});
        ASSERT_GT(reader, 0);
        // The read has ended, or waits on the messaging thread.
        reaped = 0;
        ASSERT_TRUE(testwait::until([&] {
            if (reaped == 0) reaped = waitpid(reader, &status, WNOHANG);
            return reaped != 0 || sipc_testing::sleepsOnALock(sipc_testing::messagingThreadId());
        }));
        if (reaped == reader) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
            reader = -1;
        }
        unsubscriber = std::thread([&] {
            EXPECT_TRUE(handler->unsubscribe("com.vexo33.webapptest.elsewhere", "ping", &listener));
            unsubscribed = true;
        });
        ended = testwait::until([&] { return unsubscribed.load(); });
    }
    unsubscriber.join();
    EXPECT_TRUE(ended) << "unsubscribing waited for a read that waited for the GDK lock";
    if (reader > 0) {
        EXPECT_EQ(1, sipc_testing::waitExit(reader)) << "the read gave a value nobody answered";
    }
}
