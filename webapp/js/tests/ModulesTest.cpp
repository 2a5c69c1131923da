// Loading script-class modules, their error records and holders.
#include <gtest/gtest.h>

#include <string>

#include "webappjs/ScriptModules.h"

namespace {

// Loads real shared objects from the test module directory and follows them from loading to
// destruction. The test module receives the address of a counter as its creation argument and
// increments it when destroyed, so the caller can see how often that happened. The other tests
// cover loads that fail and the error records that describe them.
TEST(ScriptModules, LoadDestroyOnceAndPaths) {
    int destroyed = 0;
    JSCL_Error* error = nullptr;
    {
        JSCL_SharedModule holder;
        ASSERT_EQ(1, JSCL_LoadModule(WEBAPPJS_MODULE_DIR, "webappjs_testmodule", holder.get(),
                                     &destroyed, &error));
        EXPECT_EQ(nullptr, error);
        EXPECT_NE(nullptr, holder->getClassTypes);
        EXPECT_EQ(std::string(WEBAPPJS_MODULE_DIR) + "/libwebappjs_testmodule.so",
                  holder->getModulePath(holder.get()));
        JSCL_SharedModule copy = holder;
        // The copy shares the module, so dropping the first holder must not destroy it.
        holder.reset();
        EXPECT_EQ(0, destroyed);
        JSCL_Private_DestroyModule(copy.get());
        // The second call must have no effect, and neither must the last holder leaving scope: the
        // counter stays at 1.
        JSCL_Private_DestroyModule(copy.get());
        EXPECT_EQ(1, destroyed);
    }
    EXPECT_EQ(1, destroyed);
    JSCL_Module cleared{};
    EXPECT_EQ(nullptr, JSCL_Private_GetModulePath(&cleared));
    EXPECT_EQ(nullptr, JSCL_Private_GetModulePath(nullptr));
}

TEST(ScriptModules, FailedLoads) {
    JSCL_Module module{};
    JSCL_Error* error = nullptr;
    EXPECT_EQ(0, JSCL_LoadModule(WEBAPPJS_MODULE_DIR, "no_such_module", &module, nullptr, &error));
    ASSERT_NE(nullptr, error);
    std::string expected = std::string("failedMethod=JSCL_LoadModule.g_module_open,modulePath=") +
                           WEBAPPJS_MODULE_DIR + "/libno_such_module.so";
    // Only the start is compared, as the text after the path comes from the system's loader.
    EXPECT_EQ(expected, std::string(error->message).substr(0, expected.size()));
    JSCL_ErrorFree(error);

    error = nullptr;
    // A module that opens but lacks its destroy function is refused without an error record, and
    // the caller's structure is left cleared.
    EXPECT_EQ(0,
              JSCL_LoadModule(WEBAPPJS_MODULE_DIR, "webappjs_nodestroy", &module, nullptr, &error));
    EXPECT_EQ(nullptr, error);
    EXPECT_EQ(nullptr, module.getClassTypes);
    EXPECT_EQ(nullptr, module.privateData);
}

TEST(ScriptModules, ErrorRecords) {
    // A message this long shows that the text is not cut to a small fixed buffer.
    std::string longText(1000, 'm');
    JSCL_Error* error = JSCL_ErrorNewWithMessage(3, 4, "%s-%d", longText.c_str(), 5);
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(longText + "-5", error->message);
    EXPECT_EQ(3, error->code);
    EXPECT_EQ(4, error->detail);
    JSCL_ErrorFree(error);
    JSCL_Error* bare = JSCL_ErrorNewWithMessage(1, 2, nullptr);
    EXPECT_EQ(nullptr, bare->message);
    JSCL_ErrorFree(bare);
    JSCL_ErrorFree(nullptr);
    unsigned char args[32];
    // The non-zero fill makes sure that a zero in the last byte was written by the call.
    std::fill(std::begin(args), std::end(args), 0xAB);
    initClassCreationArgs(args);
    EXPECT_EQ(0, args[31]);
}

}  // namespace
