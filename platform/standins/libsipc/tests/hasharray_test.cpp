// Hash arrays and events on their own: lookups, key lists, typed parameter reads.
#include <gtest/gtest.h>
#include <sipc.h>

#include <string>

TEST(Hasharray, LookupsTellAbsentFromMismatched) {
    SipcHasharrayHandleStruct* a = SipcHasharrayNew(nullptr);
    int index = -1;
    ASSERT_EQ(SipcHasharrayAddHash(a, &index), 0u);
    EXPECT_EQ(index, 0);
    SipcHasharrayPutInt(a, 0, "n", 3);
    SipcHasharrayPutString(a, 0, "s", "text");
    int v = 0;
    const char* s = nullptr;
    struct Case {
        int index;
        const char* key;
        bool asInt;
        SipcStatus expected;
    } cases[] = {
        {0, "n", true, 0},
        {0, "s", false, 0},
        {1, "n", true, sipcErrNoSuchHash},
        {-1, "n", true, sipcErrNoSuchHash},
        {0, "x", true, sipcErrNoSuchKey},
        {0, "s", true, sipcErrWrongValueType},
        {0, "n", false, sipcErrWrongValueType},
    };
    for (const Case& c : cases) {
        SipcStatus st = c.asInt ? SipcHasharrayGetInt(a, c.index, c.key, &v)
                                : SipcHasharrayGetString(a, c.index, c.key, &s);
        EXPECT_EQ(st, c.expected) << c.index << " " << c.key;
    }
    int type = -1;
    size_t size = 0;
    ASSERT_EQ(SipcHasharrayCheckKey(a, 0, "s", &type, &size), 0u);
    EXPECT_EQ(type, sipcHasharrayString);
    EXPECT_EQ(size, 5u);
    ASSERT_EQ(SipcHasharrayCheckKey(a, 0, "n", &type, &size), 0u);
    EXPECT_EQ(type, sipcHasharrayInt);

    const char* keys[1];
    int count = 1;
    EXPECT_EQ(SipcHasharrayKeys(a, 0, keys, &count), sipcErrBufferTooSmall);
    EXPECT_EQ(count, 2);
    const char* both[2];
    ASSERT_EQ(SipcHasharrayKeys(a, 0, both, &count), 0u);
    EXPECT_EQ(std::string(both[0]) + both[1], "ns");

    SipcHasharrayHandleStruct* copy = SipcHasharrayClone(a);
    SipcHasharrayPutInt(a, 0, "n", 9);
    ASSERT_EQ(SipcHasharrayGetInt(copy, 0, "n", &v), 0u);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(SipcHasharrayGetHashCount(nullptr), -1);
    SipcHasharrayDestroy(copy);
    SipcHasharrayDestroy(a);
}

TEST(Events, TypedReadsDoNotConsumeAMismatchedParameter) {
    SipcHandleStruct* h = SipcOpen("com.vexo33.eventmaker");
    ASSERT_NE(h, nullptr);
    SipcEventHandleStruct* e = SipcNewEvent(h, "ev");
    SipcAddStringParam(e, "first");
    SipcAddIntParam(e, 2);
    int v = 0;
    const char* s = nullptr;
    EXPECT_EQ(SipcGetIntParam(e, &v), sipcErrInvalidArg);
    EXPECT_EQ(SipcGetStringParam(e, &s), 0u);
    EXPECT_STREQ(s, "first");
    EXPECT_EQ(SipcGetStringParam(e, &s), sipcErrInvalidArg);
    EXPECT_EQ(SipcGetIntParam(e, &v), 0u);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(SipcGetIntParam(e, &v), sipcErrNoSuchParam);
    SipcRewindParams(e);
    EXPECT_EQ(SipcGetStringParam(e, &s), 0u);
    EXPECT_STREQ(SipcGetEventSource(e), "com.vexo33.eventmaker");
    SipcEventFree(e);
    // A format with a conversion other than %d and %s is refused.
    EXPECT_EQ(SipcCreateAndSendEventWithParameters(h, "ev", "%f", 1.0), sipcErrInvalidArg);
    SipcClose(h);
}

TEST(Handles, NamesAndRecordTables) {
    SipcStatus st = 0;
    EXPECT_EQ(SipcOpenEx("not a name", &st), nullptr);
    EXPECT_EQ(st, sipcErrInvalidArg);
    EXPECT_EQ(SipcOpenEx((std::string("com.") + std::string(300, 'a')).c_str(), &st), nullptr);
    EXPECT_EQ(st, sipcErrNameTooLong);
    EXPECT_STREQ(SipcGetErrorString(999), "unknown error");

    SipcHandleStruct* h = SipcOpen("com.vexo33.records");
    ASSERT_NE(h, nullptr);
    auto setter = [](SipcHandleStruct*, const char*, const char*, void*) -> SipcStatus {
        return 0;
    };
    SipcStringPropertyRecord records[] = {{"one", nullptr, setter, nullptr},
                                          {"two", nullptr, nullptr, nullptr},
                                          {nullptr, nullptr, nullptr, nullptr}};
    int failed = 0;
    EXPECT_EQ(SipcRegisterStringProperties(h, records, &failed), sipcErrInvalidArg);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(SipcUnregisterProperty(h, "one", nullptr), 0u);
    EXPECT_EQ(SipcUnregisterProperty(h, "one", nullptr), sipcErrNoSuchProp);
    SipcClose(h);
    // Closing frees the name.
    h = SipcOpen("com.vexo33.records");
    EXPECT_NE(h, nullptr);
    SipcClose(h);
}
