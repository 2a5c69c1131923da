// The publisher-to-GTK bridge: reads on the messaging thread from what the main loop read, writes
// on the main loop, detaching; a read over the bus while the GDK lock is held elsewhere.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>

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
    std::mutex mutex;
    std::vector<std::string> writes;
};

const BridgePropertyTable kTable{
    {"title", {true, true}}, {"kill", {false, true}}, {"secret", {false, true}}};

}  // namespace

TEST(SipcPropertyPublisherToGTKBridge, ReadsAnswerAtOnceWritesRunOnTheMainLoop) {
    auto handler = SipcHandlerFactory::getSipcHandler(kService);
    auto client = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.uiclient");
    UiObject ui(handler, kTable);
    // Nothing to answer before the main loop has read the UI object.
    EXPECT_THROW(ui.bridge->getValue("title", nullptr), SipcException);
    pumpBriefly();
    std::string read;
    std::thread reader([&] { read = client->getStringProperty(kService, "title"); });
    reader.join();
    EXPECT_EQ("value of title", read);
    // A change of the UI object reaches the reads after the main loop read it again, which the
    // read before asked for.
    ui.suffix = " again";
    std::thread rereader([&] { read = client->getStringProperty(kService, "title"); });
    rereader.join();
    EXPECT_EQ("value of title", read);
    pumpBriefly();
    std::thread third([&] { read = client->getStringProperty(kService, "title"); });
    third.join();
    EXPECT_EQ("value of title again", read);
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

// A read from another process while the GDK lock is held by a thread that waits for the
// messaging thread, as a main-loop idle that unsubscribes does: the read is answered without the
// GDK lock, so the unsubscribing ends and the reader gets the value.
TEST(SipcPropertyPublisherToGTKBridge, AReadOverTheBusNeedsNoGdkLock) {
    constexpr const char* kBusService = "com.vexo33.webapptest.busui";
    quorin::qwa::util::initGdk(false);
    sipc_testing::PrivateBus bus;
    ASSERT_TRUE(bus.running());
    auto handler = SipcHandlerFactory::getSipcHandler(kBusService);
    UiObject ui(handler, kTable);
    pumpBriefly();
    RecordingListener listener;
    handler->subscribe("com.vexo33.webapptest.elsewhere", "ping", &listener);
    pid_t reader = -1;
    std::atomic<bool> unsubscribed{false};
    std::thread unsubscriber;
    bool ended = false;
    {
        quorin::qwa::util::GdkThreadsAutoLock gdk;  // as the main loop holds it in an idle
        // The reading program is not what is checked here; the race checker built into it
        // stays quiet about GLib's own hand-overs between its threads.
        reader = sipc_testing::spawn(
            "/usr/bin/env", {"TSAN_OPTIONS=report_bugs=0", SIPC_PROP, kBusService, "title"});
        ASSERT_GT(reader, 0);
        // The read has been answered, or waits on a lock on the messaging thread.
        int status = 0;
        pid_t reaped = 0;
        ASSERT_TRUE(testwait::until([&] {
            if (reaped == 0) reaped = waitpid(reader, &status, WNOHANG);
            return reaped != 0 || sipc_testing::sleepsOnALock(sipc_testing::messagingThreadId());
        }));
        if (reaped == reader) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
        EXPECT_EQ(0, sipc_testing::waitExit(reader));
    }
}
