// Text conversions, property helpers and script errors in both directions.
#include "ScriptTestSupport.h"
#include "syslogcap.h"
#include "webappjs/JSErrors.h"
#include "webapputil/HostSymbols.h"

namespace webappjs_test {
namespace {

using namespace quorin::qwa::jscore;

// Covers the conversions between native text and script values, including null, empty and failing
// input, and the way errors cross in both directions. Native code creates script exceptions, and
// script exceptions turn into C++ ones. Programming mistakes such as a null context or property
// name are expected as invalid_argument.
TEST_F(ScriptTest, TextConversions) {
    std::string out = "kept";
    toString(static_cast<JSStringRef>(nullptr), out, false);
    EXPECT_EQ("null", out);
    // With the last argument true, an empty string is also reported as "null".
    toString(fromString("").get(), out, true);
    EXPECT_EQ("null", out);
    toString(fromString("h\xC3\xA9").get(), out, false);
    EXPECT_EQ("h\xC3\xA9", out);
    // The script's own exception is swallowed, and a fixed text stands in for the value.
    toString(context, run("({toString: function() { throw 1; }})"), out, false);
    EXPECT_EQ("[error stringifying value]", out);
    EXPECT_THROW(toString(nullptr, nullptr, out, false), std::invalid_argument);

    JSObjectRef global = JSContextGetGlobalObject(context);
    // A null C string becomes the script value null, whose typeof is "object".
    setPropertyHelper(context, global, "nothing", static_cast<const char*>(nullptr), 0, nullptr);
    EXPECT_EQ("object", eval("typeof nothing"));
    setPropertyHelper(context, global, "text", "v", getDefaultJSFunctionAttributes(), nullptr);
    // The default function attributes include read-only, so the assignment is ignored and the text
    // stays "v".
    EXPECT_EQ("v", eval("text = 'w'; text"));
    EXPECT_THROW(setPropertyHelper(context, global, nullptr, "v", 0, nullptr),
                 std::invalid_argument);
    std::weak_ptr<WebKitWebView> gone;
    EXPECT_EQ(nullptr, getWindowObjectForWebView(gone));
}

TEST_F(ScriptTest, ErrorsTowardsScriptsAndNativeCode) {
    JSValueRef exception = nullptr;
    createJSError(context, JSArgumentException::NAME, "bad value", &exception);
    ASSERT_NE(nullptr, exception);
    setGlobal("e", exception);
    EXPECT_EQ("com.pruvet.IllegalArgumentException|bad value|true",
              eval("e.name + '|' + e.message + '|' + (e instanceof Error)"));

    g_vexo33_log_mask = 0x2000000u;
    syslogcap::clear();
    JSValueRef untouched = nullptr;
    // A missing message must leave the caller's exception alone and be reported in the log only.
    createJSError(context, "n", nullptr, &untouched);
    g_vexo33_log_mask = 0;
    EXPECT_EQ(nullptr, untouched);
    ASSERT_EQ(1u, syslogcap::texts().size());
    EXPECT_NE(std::string::npos,
              syslogcap::texts()[0].find(":createJSError:name or message NULL:"));

    // Unlike createJSError, this stores a plain string and not an Error object.
    createJSException("plain", context, &exception);
    EXPECT_TRUE(JSValueIsString(context, exception));
    // A null exception means success, so nothing is thrown.
    throwRuntimeErrorForJSException("ctx", context, nullptr);
    try {
        throwRuntimeErrorForJSException("y", context, run("'x'"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("y : x", e.what());
    }
    // The cast merely supplies a reference to bind; the null first argument must be rejected
    // before the reference is used.
    EXPECT_THROW(JSErrorHandler(
                     nullptr, *reinterpret_cast<quorin::qwa::WidgetExecutionContext*>(&exception)),
                 std::invalid_argument);
}

}  // namespace
}  // namespace webappjs_test
