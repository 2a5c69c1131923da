// Hash-list arrays: views, copies and synchronous publication.
#include <gtest/gtest.h>

#include "IpcTestSupport.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappipc/SipcHashListArray.h"

using namespace webappipc_test;

namespace {

// A hash-array property that keeps what it receives and answers nothing.
struct ArraySink : SipcHandler::SipcPropertyPublisher<SipcHasharrayHandleStruct*> {
    ~ArraySink() override {
        if (received != nullptr) SipcHasharrayDestroy(received);
    }
    void getValue(const char*, SipcHasharrayHandleStruct**) override {}
    void setValue(const char*, SipcHasharrayHandleStruct* value) override {
        if (received != nullptr) SipcHasharrayDestroy(received);
        received = value;
    }
    bool isReadable(const char*) override { return true; }
    bool isWritable(const char*) override { return true; }
    SipcHasharrayHandleStruct* received = nullptr;
};

}  // namespace

TEST(SipcHashListArray, ViewsAndCopies) {
    auto handler = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.arrays");
    auto list = handler->createNewHashArray();
    int index = list->addNewHash();
    (*list)[index].putInt("n", 5);
    (*list)[index].putString("s", "text");
    EXPECT_EQ(5, (*list)[index].getInt("n"));
    EXPECT_STREQ("text", (*list)[index].getString("s"));
    EXPECT_EQ(0, (*list)[index].getInt("absent"));
    EXPECT_EQ(nullptr, (*list)[index].getString("absent"));
    EXPECT_THROW((*list)[index].putString("s", nullptr), std::invalid_argument);
    EXPECT_THROW((*list)[index].getInt(nullptr), std::invalid_argument);
    EXPECT_EQ(1, list->length());
    EXPECT_EQ(handler.get(), list->getSipcHandler().get());

    auto& original = static_cast<TirroSipcHashListArray&>(*list);
    TirroSipcHashListArray copy(original);
    copy[0].putInt("n", 9);
    EXPECT_EQ(5, (*list)[0].getInt("n"));
    EXPECT_EQ(9, copy[0].getInt("n"));
    copy = original;
    EXPECT_EQ(5, copy[0].getInt("n"));
    EXPECT_THROW(TirroSipcHashListArray(nullptr, nullptr), std::invalid_argument);
}

TEST(SipcHashListArray, PublishSynchronously) {
    auto peer = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.arraypeer");
    auto sink = std::make_shared<ArraySink>();
    peer->publishHasharrayProperty("records", sink);
    auto list = SipcHandlerFactory::getSipcHandler("com.vexo33.webapptest.arrayclient")
                    ->createNewHashArray();
    (*list)[list->addNewHash()].putString("k", "v");
    list->publishSynchronously("com.vexo33.webapptest.arraypeer", "records", false);
    ASSERT_NE(nullptr, sink->received);
    EXPECT_EQ(1, SipcHasharrayGetHashCount(sink->received));
    EXPECT_STREQ("v", (*list)[0].getString("k"));  // still a writable copy
    (*list)[0].putString("k", "w");
    EXPECT_THROW(list->publishSynchronously("com.vexo33.webapptest.arraypeer", "nothing", false),
                 SipcException);
    EXPECT_STREQ("w", (*list)[0].getString("k"));  // unchanged by the failure
    EXPECT_THROW(list->publishSynchronously(nullptr, "records", false), std::invalid_argument);
    list->publishSynchronously("com.vexo33.webapptest.arraypeer", "records", true);
    EXPECT_EQ(0, list->length());  // no array any more
}
