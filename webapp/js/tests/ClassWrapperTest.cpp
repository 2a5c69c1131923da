// The generic class wrapper: shared engine classes, callbacks, registry and detached objects.
#include "ScriptTestSupport.h"
#include "webappjs/JSClass.h"

namespace webappjs_test {
namespace {

using namespace quorin::qwa::jscore;

// Answers the property "answer" and counts what reaches it.
class AnswerClass : public JSClassGeneric {
  public:
    AnswerClass(const char* name, unsigned hooks) : JSClassGeneric(name, hooks) {}
    int gets = 0;

  protected:
    // Returning null means "not handled", which lets the engine find ordinary properties such as x
    // further on.
    JSValueRef onGetProperty(JSContextRef context, JSObjectRef, JSStringRef name,
                             JSValueRef*) override {
        ++gets;
        return JSStringIsEqualToUTF8CString(name, "answer") ? JSValueMakeNumber(context, 42)
                                                            : nullptr;
    }
};

TEST_F(ScriptTest, ClassesAreSharedByNameAndObjectsOutliveTheirWrapper) {
    const unsigned hooks = JSClassGeneric::kGetProperty | JSClassGeneric::kHasInstance;
    auto first = std::make_unique<AnswerClass>("WrapperTestClass", hooks);
    // This wrapper asks for no hooks, yet it ends up with the class that the first one defined,
    // because the name is the same.
    AnswerClass second("WrapperTestClass", 0);
    // The first wrapper to create the class defines its hooks: it must run before the second.
    const std::shared_ptr<OpaqueJSClass> shared = first->createClass();
    EXPECT_EQ(shared.get(), second.createClass().get());

    JSObjectRef a = first->newInstance(context);
    JSObjectRef b = first->newInstance(context);
    setGlobal("a", a);
    setGlobal("b", b);
    EXPECT_EQ(first.get(), JSClassGeneric::getInstance(a));
    EXPECT_EQ("42", eval("a.answer"));
    // The engine's instanceof needs an object that implements the instance check on its right
    // side, which is why the first wrapper asks for kHasInstance.
    EXPECT_EQ("true|false", eval("(a instanceof b) + '|' + ({} instanceof b)"));
    // The object belongs to the first wrapper, so the second may not detach it, even though they
    // share an engine class.
    EXPECT_FALSE(second.clearPrivateData(a));

    // Destroying the wrapper detaches its objects but does not invalidate them: the hook answers
    // stop, while the ordinary property x still works.
    first.reset();
    EXPECT_EQ(nullptr, JSClassGeneric::getInstance(a));
    EXPECT_EQ("undefined|7|false", eval("a.x = 7; a.answer + '|' + a.x + '|' + (a instanceof b)"));
}

TEST(ClassWrapper, HooksAndErrorHandler) {
    JSClassGeneric none("HooklessClass", 0u);
    auto definition = none.getClassDefinition();
    // The finalizer is present even with no hooks requested.
    EXPECT_NE(nullptr, definition->finalize);
    EXPECT_EQ(nullptr, definition->getProperty);
    EXPECT_STREQ("HooklessClass", definition->className);
    definition.reset();

    struct Seen {
        int code = 0;
    } seen;
    JSCL_ErrorHandlerTag tag{
        [](void* user, JSError error) { static_cast<Seen*>(user)->code = error.code; }, &seen};
    JSClassGeneric handled("HandledClass", std::make_shared<JSErrorHandlerFunctor>(&tag), 0u);
    handled.raiseError(JSError{7, 0});
    EXPECT_EQ(7, seen.code);
    // A functor without a tag has to accept an error and do nothing.
    JSErrorHandlerFunctor empty(nullptr);
    empty(JSError{1, 1});
}

}  // namespace
}  // namespace webappjs_test
