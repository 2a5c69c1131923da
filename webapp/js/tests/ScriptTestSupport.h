// Helpers of the script tests: a context per test and script evaluation to text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jsc_test_support.h"
#include "webappjs/JSValueUtil.h"

namespace webappjs_test {

// Gives each test a fresh global context and turns script results into text for comparison. A
// fixture that overrides SetUp or TearDown must call the base version, since the context exists
// only between the two.
class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override { context = newContext(); }
    void TearDown() override { JSGlobalContextRelease(context); }

    JSValueRef run(const std::string& code, JSValueRef* exception = nullptr) {
        JSStringRef text = JSStringCreateWithUTF8CString(code.c_str());
        // When the script throws, the value is null and the error goes to the exception pointer;
        // with no pointer passed, the error is dropped unseen.
        JSValueRef value = JSEvaluateScript(context, text, nullptr, nullptr, 0, exception);
        JSStringRelease(text);
        return value;
    }
    // The script's result as text, or "threw: <exception>".
    std::string eval(const std::string& code) {
        JSValueRef exception = nullptr;
        JSValueRef value = run(code, &exception);
        std::string out;
        // Checked before the value, which is null after a throw.
        if (exception != nullptr) {
            quorin::qwa::jscore::toString(context, exception, out, false);
            return "threw: " + out;
        }
        quorin::qwa::jscore::toString(context, value, out, false);
        return out;
    }
    void setGlobal(const char* name, JSValueRef value) {
        // Attribute 0 leaves the global writable, deletable and enumerable.
        quorin::qwa::jscore::setPropertyHelper(context, JSContextGetGlobalObject(context), name,
                                               value, 0, nullptr);
    }

    JSGlobalContextRef context = nullptr;
};

}  // namespace webappjs_test
