// Bus hash arrays and script values converted into each other.
#include <fluvan.h>
#include <gtest/gtest.h>
#include <pagehost.h>

#include <climits>
#include <string>

#include "chrome_env.h"

namespace {

using chrometest::logLinesWith;

// Runs conversions in both directions inside a bare script context made in the page host's context
// group. Script to bus goes through convert, which evaluates an array literal, collects its
// elements and leaves the result in array_ for the Sipc getters to read. Bus to script starts from
// a hand-built reply, whose converted value is compared as JSON text. SetUp clears the log, so
// counts of log lines cover one test alone. TearDown destroys the array array_ holds last, so a
// test that converts repeatedly must destroy and null it between calls.
class HashArrays : public ::testing::Test {
  protected:
    void SetUp() override {
        chrometest::verboseLog();
        chrometest::clearLog();
        ctx_ = JSGlobalContextCreateInGroup(pagehost_context_group(), nullptr);
    }
    void TearDown() override {
        if (array_) SipcHasharrayDestroy(array_);
        JSGlobalContextRelease(ctx_);
    }
    JSValueRef eval(const char* script) {
        JSStringRef s = JSStringCreateWithUTF8CString(script);
        JSValueRef v = JSEvaluateScript(ctx_, s, nullptr, nullptr, 1, nullptr);
        JSStringRelease(s);
        return v;
    }
    // Converts the elements of a script array literal.
    int convert(const char* arrayLiteral) {
        JSObjectRef arr = JSValueToObject(ctx_, eval(arrayLiteral), nullptr);
        JSStringRef len = JSStringCreateWithUTF8CString("length");
        size_t n = static_cast<size_t>(
            JSValueToNumber(ctx_, JSObjectGetProperty(ctx_, arr, len, nullptr), nullptr));
        JSStringRelease(len);
        std::vector<JSValueRef> values;
        for (size_t i = 0; i < n; ++i)
            values.push_back(
                JSObjectGetPropertyAtIndex(ctx_, arr, static_cast<unsigned>(i), nullptr));
        return hashUtils_getHasharrayFromJsrefs(ctx_, values.data(), n, &array_);
    }
    std::string json(JSValueRef v) {
        JSStringRef s = JSValueCreateJSONString(ctx_, v, 0, nullptr);
        std::string out(JSStringGetMaximumUTF8CStringSize(s), '\0');
        // The count JavaScriptCore returns includes the terminating null, so one is taken off:
        // "{}" is reported as 3 and out ends up 2 long.
        out.resize(JSStringGetUTF8CString(s, out.data(), out.size()) - 1);
        JSStringRelease(s);
        return out;
    }
    JSGlobalContextRef ctx_ = nullptr;
    SipcHasharrayHandleStruct* array_ = nullptr;
};

TEST_F(HashArrays, NonObjectsAreSkippedWithoutLeavingAGap) {
    // The 5 is dropped and {b:'x'} moves up to index 1, not 2. A skipped element does not make the
    // conversion fail: the result is still 1.
    ASSERT_EQ(convert("[{a:1}, 5, {b:'x'}]"), 1);
    ASSERT_EQ(SipcHasharrayGetHashCount(array_), 2);
    int a = 0;
    const char* b = nullptr;
    EXPECT_EQ(SipcHasharrayGetInt(array_, 0, "a", &a), 0u);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(SipcHasharrayGetString(array_, 1, "b", &b), 0u);
    EXPECT_STREQ(b, "x");
    EXPECT_EQ(logLinesWith("non JS object, can't convert to hash").size(), 1u);
}

TEST_F(HashArrays, NumbersTruncateTowardZeroAndClamp) {
    struct Case {
        const char* literal;
        int expected;
    } cases[] = {{"2.9", 2}, {"-2.9", -2}, {"5e9", INT_MAX}, {"-5e9", INT_MIN}, {"0", 0}};
    for (const auto& c : cases) {
        std::string script = std::string("[{n:") + c.literal + "}]";
        if (array_) SipcHasharrayDestroy(array_);
        // Nulled at once, so that TearDown does not destroy the same array again if the conversion
        // below fails and ends the test.
        array_ = nullptr;
        ASSERT_EQ(convert(script.c_str()), 1) << c.literal;
        // A value that no row expects: a getter that reported success without writing n would fail
        // even the row expecting 0.
        int n = 12345;
        EXPECT_EQ(SipcHasharrayGetInt(array_, 0, "n", &n), 0u) << c.literal;
        EXPECT_EQ(n, c.expected) << c.literal;
    }
}

TEST_F(HashArrays, UnconvertibleValuesAreSkippedAndSiblingsKept) {
    // t, z and o each log an invalid type and leave only keep in the first hash. The {} logs its
    // own line and adds no hash, hence a count of 1.
    ASSERT_EQ(convert("[{t:true, z:null, o:{x:1}, keep:'y'}, {}]"), 1);
    ASSERT_EQ(SipcHasharrayGetHashCount(array_), 1);
    int count = 0;
    EXPECT_EQ(SipcHasharrayKeys(array_, 0, nullptr, &count), 0u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(logLinesWith("sipc-hasharray-invalid-type").size(), 3u);
    EXPECT_EQ(logLinesWith("empty JS object").size(), 1u);
}

TEST_F(HashArrays, RepliesBecomeArraysOfObjects) {
    SipcHasharrayHandleStruct* reply = SipcHasharrayNew(getSipcHandle());
    int i = 0;
    SipcHasharrayAddHash(reply, &i);
    SipcHasharrayPutInt(reply, i, "n", 7);
    SipcHasharrayPutString(reply, i, "s", "t\xC3\xA9");
    SipcHasharrayAddHash(reply, &i);
    SipcHasharrayPutInt(reply, i, "m", -1);
    JSValueRef out = nullptr;
    EXPECT_EQ(hashUtils_getJsrefFromHasharray(ctx_, &out, reply), 1);
    std::string text = json(out);
    EXPECT_NE(text.find("\"n\":7"), std::string::npos) << text;
    EXPECT_NE(text.find("\"s\":\"t\xC3\xA9\""), std::string::npos) << text;
    // This hash has a single key, so its whole text can be matched. The first has two and is
    // searched pair by pair, whichever comes first.
    EXPECT_NE(text.find("{\"m\":-1}"), std::string::npos) << text;
    EXPECT_EQ(text.front(), '[');
    SipcHasharrayDestroy(reply);
}

TEST_F(HashArrays, EmptyOrMissingRepliesGiveAnEmptyObject) {
    SipcHasharrayHandleStruct* empty = SipcHasharrayNew(getSipcHandle());
    // The cast gives both list elements one type, without which the loop's list would not compile.
    for (SipcHasharrayHandleStruct* reply :
         {empty, static_cast<SipcHasharrayHandleStruct*>(nullptr)}) {
        JSValueRef out = nullptr;
        EXPECT_EQ(hashUtils_getJsrefFromHasharray(ctx_, &out, reply), 1);
        EXPECT_EQ(json(out), "{}");
    }
    SipcHasharrayDestroy(empty);
}

}  // namespace
