// The publisher-to-GTK bridge: reads on the messaging thread, writes on the main loop, detaching.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include "IpcTestSupport.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappipc/SipcPropertyPublisherToGTKBridge.h"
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
        current = std::string("value of ") + name;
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
    std::string read;
    std::thread reader([&] { read = client->getStringProperty(kService, "title"); });
    reader.join();
    EXPECT_EQ("value of title", read);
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
