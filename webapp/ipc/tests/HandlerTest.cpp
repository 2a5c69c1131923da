// The messaging handler, its property callbacks and the factory.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include "IpcTestSupport.h"
#include "TirroSipcHandlerPrivate.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappipc/TirroSipcHandler.h"
#include "webapputil/HostSymbols.h"
#include "webapputil/QwaLog.h"

using namespace webappipc_test;

namespace {

struct IntPublisher : SipcHandler::SipcPropertyPublisher<int> {
    int value = 41;
    void getValue(const char*, int* out) override { *out = value; }
    void setValue(const char*, int v) override { value = v; }
    bool isReadable(const char*) override { return true; }
    bool isWritable(const char*) override { return true; }
};

}  // namespace

TEST(TirroSipcHandler, NullNameOpensNothing) {
    try {
        TirroSipcHandler handler(nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("sipcID argument was NULL", e.what());
    }
}

TEST(TirroSipcHandler, PropertiesOfAnotherService) {
    TirroSipcHandler peer("com.vexo33.webapptest.peer");
    TirroSipcHandler client("com.vexo33.webapptest.client");
    auto text = std::make_shared<TextPublisher>("hello");
    auto number = std::make_shared<IntPublisher>();
    peer.publishStringProperty("greeting", text);
    peer.publishIntegerProperty("count", number);
    EXPECT_EQ("hello", client.getStringProperty("com.vexo33.webapptest.peer", "greeting"));
    EXPECT_EQ(41, client.getIntProperty("com.vexo33.webapptest.peer", "count"));
    client.setStringProperty("com.vexo33.webapptest.peer", "greeting", "bye");
    client.setIntProperty("com.vexo33.webapptest.peer", "count", 7);
    EXPECT_EQ("bye", text->value());
    EXPECT_EQ(7, number->value);
    // A second publication of a name keeps the first publisher.
    peer.publishStringProperty("greeting", std::make_shared<TextPublisher>("other"));
    EXPECT_EQ("bye", client.getStringProperty("com.vexo33.webapptest.peer", "greeting"));
    try {
        client.getStringProperty("com.vexo33.webapptest.peer", "missing");
        FAIL();
    } catch (const SipcException& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("Could not retrieve the request property. "
                                                 "--source: com.vexo33.webapptest.peer "
                                                 "--property: missing --errorCode: 8 --error: "));
    }
    EXPECT_THROW(peer.publishStringProperty(nullptr, text), std::invalid_argument);
    EXPECT_THROW(peer.publishStringProperty("x", nullptr), std::invalid_argument);
    EXPECT_THROW(peer.sendEvent(nullptr), std::invalid_argument);
    peer.sendEvent("ping");
}

TEST(TirroSipcHandler, UnpublishingAnUnknownNameOnlyWarns) {
    TirroSipcHandler handler("com.vexo33.webapptest.unpublish");
    g_vexo33_log_mask = quorin::qwa::util::kLogWarn;
    syslogcap::clear();
    EXPECT_NO_THROW(handler.unpublishStringProperty("never"));
    ASSERT_EQ(1u, syslogcap::texts().size());
    EXPECT_NE(std::string::npos,
              syslogcap::texts()[0].find(":TirroSipcHandler.unpublishStringProperty:sipcerror="));
    g_vexo33_log_mask = 0;
}

TEST(TirroSipcHandler, StringWriteFallsBackToTheChromeBar) {
    TirroSipcHandler chromebar("com.vexo33.chromebar");
    auto text = std::make_shared<TextPublisher>("");
    chromebar.publishStringProperty("title", text);
    TirroSipcHandler client("com.vexo33.webapptest.fallback");
    g_vexo33_log_mask = quorin::qwa::util::kLogError;
    syslogcap::clear();
    client.setStringProperty("com.vexo33.fluvan", "title", "T");
    EXPECT_EQ("T", text->value());
    ASSERT_EQ(1u, syslogcap::texts().size());
    EXPECT_EQ(std::string("E ") + APP_ID +
                  ":TSH:ssp:Failed setting title for com.vexo33.fluvan but succeeded for "
                  "com.vexo33.chromebar:",
              syslogcap::texts()[0]);
    EXPECT_THROW(client.setStringProperty("com.vexo33.fluvan", "nope", "T"), SipcException);
    g_vexo33_log_mask = 0;
}

TEST(PropertyCallbacks, StatusesReturnedToTheLibrary) {
    TirroSipcPropertyPublisherRegistrar<const char*> strings;
    strings.addPropertyPublisher("p", std::make_shared<TextPublisher>("abcd"));
    strings.addPropertyPublisher("bad", std::make_shared<TextPublisher>("", true));
    strings.addPropertyPublisher("empty", std::make_shared<TextPublisher>(""));
    EXPECT_FALSE(strings.addPropertyPublisher("p", std::make_shared<TextPublisher>("x")));
    char buffer[8] = "zzzzzzz";
    size_t size = 4;  // one byte short
    EXPECT_EQ(10u, TirroSipcHandlerPrivate::onPropertyGet(nullptr, "p", buffer, &size, &strings));
    EXPECT_EQ(5u, size);
    EXPECT_STREQ("zzzzzzz", buffer);
    EXPECT_EQ(0u, TirroSipcHandlerPrivate::onPropertyGet(nullptr, "p", buffer, &size, &strings));
    EXPECT_STREQ("abcd", buffer);
    size = 0;
    EXPECT_EQ(10u,
              TirroSipcHandlerPrivate::onPropertyGet(nullptr, "empty", buffer, &size, &strings));
    EXPECT_EQ(1u, size);
    EXPECT_EQ(8u,
              TirroSipcHandlerPrivate::onPropertyGet(nullptr, "unknown", buffer, &size, &strings));
    EXPECT_EQ(258u,
              TirroSipcHandlerPrivate::onPropertyGet(nullptr, "bad", buffer, &size, &strings));
    EXPECT_EQ(258u, TirroSipcHandlerPrivate::onPropertyGet(nullptr, "p", buffer, &size, nullptr));
    g_vexo33_log_mask = quorin::qwa::util::kLogInfo | quorin::qwa::util::kLogError;
    syslogcap::clear();
    EXPECT_EQ(258u, TirroSipcHandlerPrivate::onPropertySet(nullptr, "bad", "v", &strings));
    for (const std::string& line : syslogcap::texts())
        EXPECT_EQ(std::string::npos, line.find("Returning sipcErrNone"));
    EXPECT_EQ(8u, TirroSipcHandlerPrivate::onPropertySet(nullptr, "unknown", "v", &strings));
    g_vexo33_log_mask = 0;

    TirroSipcPropertyPublisherRegistrar<SipcHasharrayHandleStruct*> arrays;
    EXPECT_EQ(8u, TirroSipcHandlerPrivate::onPropertyAccessed(nullptr, "unknown", nullptr, nullptr,
                                                              &arrays));
}

TEST(SipcHandlerFactory, OneLiveHandlerPerName) {
    EXPECT_THROW(SipcHandlerFactory::getSipcHandler(nullptr), std::invalid_argument);
    auto first = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.factory");
    auto second = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.factory");
    EXPECT_EQ(first.get(), second.get());
    SipcHandlerFactory::emptyMap();
    EXPECT_STREQ("com.vexo33.webapptest.factory", first->getID());  // still usable
    first.reset();
    second.reset();
    // The name was let go with the handler: a new one opens it again.
    auto third = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.factory");
    EXPECT_NE(nullptr, third->getUnderlyingSipcHandle());
    auto system = SipcHandlerFactory::getSystemSipcHandler();
    EXPECT_STREQ("com.vexo33.tamarelo", system->getID());
    SipcHandlerFactory::setSystemSipcHandler("com.vexo33.webapptest.system");
    EXPECT_STREQ("com.vexo33.webapptest.system",
                 SipcHandlerFactory::getSystemSipcHandler()->getID());
    SipcHandlerFactory::setSystemSipcHandler("com.vexo33.tamarelo");
}
