// GLib error helpers, file and stream helpers, text helpers, JSON, exception types and the GDK
// lock.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include <cstdlib>
#include <thread>

#include "webapputil/Exceptions.h"
#include "webapputil/GLibUtil.h"
#include "webapputil/GdkUtil.h"
#include "webapputil/HostSymbols.h"
#include "webapputil/JsonParser.h"
#include "webapputil/QwaLog.h"
#include "webapputil/TextUtil.h"

#include <gdk/gdk.h>

using namespace quorin::qwa::util;

namespace {

// The caller owns the error: GErrorDeleter releases it when the pointer leaves scope, so the tests
// lend it to the helpers through get().
std::unique_ptr<GError, GErrorDeleter> ioError(int code, const char* message) {
    return std::unique_ptr<GError, GErrorDeleter>(g_error_new_literal(G_IO_ERROR, code, message));
}

}  // namespace

TEST(GErrorHelpers, TextAndExceptions) {
    auto cancelled = ioError(G_IO_ERROR_CANCELLED, "stop");
    // GLib numbers G_IO_ERROR_CANCELLED as 19, which is where code=19 in the expected text comes
    // from.
    EXPECT_EQ("{type=\"GError\", domain=\"g-io-error-quark\", code=19, message=\"stop\"}",
              GErrorToString(*cancelled));
    EXPECT_THROW(throwIfGIOInterrupted(cancelled.get()), InterruptedException);
    auto missing = ioError(G_IO_ERROR_NOT_FOUND, "gone");
    // An error other than a cancellation comes back as the same pointer, and null comes back as
    // null, so callers can go on handling the result.
    EXPECT_EQ(missing.get(), throwIfGIOInterrupted(missing.get()));
    EXPECT_EQ(nullptr, throwIfGIOInterrupted(nullptr));
    // This is stricter than throwIfGIOInterrupted: the same not-found error that was just handed
    // back now throws.
    EXPECT_THROW(throwIfGtkError(missing.get()), std::runtime_error);
    EXPECT_EQ(nullptr, throwIfGtkError(nullptr));
}

TEST(GioHelpers, DeleteFileAndChildren) {
    std::string dir = ::testing::TempDir();
    std::unique_ptr<GFile, GObjectDeleter> missing(
        g_file_new_for_path((dir + "webapputil_missing_file").c_str()));
    try {
        deleteFile(*missing, nullptr);
        // FAIL() returns from the test instead of throwing, so the handler below cannot swallow
        // it. The try block is used because the message has to be inspected as well as the type.
        FAIL();
    } catch (const std::runtime_error& e) {
        // The comma is part of the search, so that codes such as 10 or 19 do not match as well.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("code=1,"));  // not found
    }
    std::string path = dir + "webapputil_present_file";
    // The result is not checked here; if the file could not be written, the delete below would
    // fail the test.
    g_file_set_contents(path.c_str(), "x", 1, nullptr);
    std::unique_ptr<GFile, GObjectDeleter> present(g_file_new_for_path(path.c_str()));
    EXPECT_TRUE(deleteFile(*present, nullptr));

    std::unique_ptr<GFile, GObjectDeleter> folder(g_file_new_for_path(dir.c_str()));
    std::unique_ptr<GFileInfo, GObjectDeleter> info(g_file_info_new());
    // The info carries nothing but a name, so the child has to be built from the folder and that
    // name alone. No file called child is created.
    g_file_info_set_name(info.get(), "child");
    auto child = childInfoToFile(*folder, *info);
    // GLib returns a newly allocated name that the caller must release with g_free.
    char* base = g_file_get_basename(child.get());
    EXPECT_STREQ("child", base);
    g_free(base);
}

TEST(IOUtil, ReadsWholeStreamAndReleasesItOnFailure) {
    std::string big(20000, 'q');
    // The stream owns the duplicated text and frees it with g_free. The test never unreferences
    // the stream itself, because readAndClose takes over that reference.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(g_strdup(big.c_str()), big.size(), g_free);
    GByteArray* array = g_byte_array_new();
    EXPECT_TRUE(IOUtil::readAndClose(stream, array));
    EXPECT_EQ(big.size(), array->len);
    g_byte_array_unref(array);

    // A stream whose file is a folder fails on its first read.
    std::unique_ptr<GFile, GObjectDeleter> folder(g_file_new_for_path("/"));
    GFileInputStream* failing = g_file_read(folder.get(), nullptr, nullptr);
    // Opening a folder may already be refused, which gives null; the failure checks are then
    // skipped instead of failing the test.
    if (failing != nullptr) {
        // A weak reference watches the stream without keeping it alive, so it reads as null only
        // when readAndClose has dropped the last reference.
        GWeakRef ref;
        g_weak_ref_init(&ref, failing);
        array = g_byte_array_new();
        // The error level must be enabled before the call, and older records cleared, or the count
        // of exactly one record below would mean nothing. The mask goes back to 0 so later tests
        // start with logging off.
        g_vexo33_log_mask = kLogError;
        syslogcap::clear();
        EXPECT_FALSE(IOUtil::readAndClose(G_INPUT_STREAM(failing), array));
        EXPECT_EQ(nullptr, g_weak_ref_get(&ref));  // released
        ASSERT_EQ(1u, syslogcap::texts().size());
        EXPECT_NE(std::string::npos, syslogcap::texts()[0].find(":IOUtil.readerr:"));
        g_vexo33_log_mask = 0;
        g_weak_ref_clear(&ref);
        g_byte_array_unref(array);
    }
    EXPECT_FALSE(IOUtil::readAndClose(nullptr, nullptr));
}

TEST(StringUtil, SplitTable) {
    // A separator ends a piece rather than opening a new one. So "a,b," has no empty piece at its
    // end and "," gives one empty piece, not two, while leading and doubled separators do give
    // empty pieces.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"a,b,", {"a", "b"}}, {",a", {"", "a"}}, {"", {}}, {"a,,b", {"a", "", "b"}}, {",", {""}}};
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(pieces, StringUtil::split(text, ',')) << text;
}

TEST(StringUtil, TrimKeepsTabsSqueezeMakesThemBlanks) {
    // Only blanks are trimmed. The leading tab therefore stays and shields the blank behind it,
    // while the two blanks at the end go.
    std::string t = "\t x  ";
    StringUtil::trim(t);
    EXPECT_EQ("\t x", t);
    // Each run of white space becomes one blank: tab and blank before x, then blank, newline,
    // return and blank before y. The leading run is shortened but not removed.
    std::string s = "\t x \n\r y";
    StringUtil::squeeze(s);
    EXPECT_EQ(" x y", s);
    std::string blank = "   ";
    StringUtil::trim(blank);
    EXPECT_EQ("", blank);
}

TEST(HTMLUtil, EscapesAndGrowsItsBuffer) {
    // Each "<" becomes four characters, so three input bytes turn into twelve and the result
    // outgrows the length of its input.
    EXPECT_EQ("&lt;&lt;&lt;", HTMLUtil::escapeForHTML("<<<"));
    // The bytes C3 A9 are one UTF-8 character, e with an acute accent, and must come out as one
    // named entity rather than two.
    EXPECT_EQ("a &amp; b&gt;&eacute;", HTMLUtil::escapeForHTML("a & b>\xc3\xa9"));
    EXPECT_EQ("", HTMLUtil::escapeForHTML(""));
    // The byte FF cannot occur in UTF-8, so the text is refused instead of being passed on in
    // part.
    EXPECT_THROW(HTMLUtil::escapeForHTML("\xff"), std::runtime_error);
}

TEST(JSONUtil, QuotesText) {
    // The result includes the surrounding quotes, and the caller must release it with std::free.
    char* quoted = JSONUtil::encodeJSONString("a\"b\n");
    EXPECT_STREQ("\"a\\\"b\\n\"", quoted);
    std::free(quoted);
    EXPECT_THROW(JSONUtil::encodeJSONString(nullptr), std::invalid_argument);
}

TEST(CJsonParser, ReadsThroughTheDeviceCalls) {
    CJsonParser parser;
    auto json = parser.parseFromStringAutoDeleted(R"({"s":"t","d":2.5,"b":true,"a":[1,2]})");
    ASSERT_TRUE(json);
    bool found = false;
    // The runtime's cJSON_GetStringItem hands out the node's own text without copying it, so the
    // comparison is made while json still holds the tree.
    EXPECT_STREQ("t", parser.getStringItem(json.get(), "s", found));
    EXPECT_TRUE(found);
    EXPECT_EQ(2.5, parser.getDoubleItem(json.get(), "d", found));
    EXPECT_TRUE(parser.getBoolItem(json.get(), "b", found));
    Json* array = parser.getObjectItem(json.get(), "a", found);
    EXPECT_EQ(2, parser.getArraySize(array));
    // The string lookup set found to true earlier, so a miss has to write false rather than leave
    // the flag alone.
    parser.getObjectItem(json.get(), "zz", found);
    EXPECT_FALSE(found);
    // Malformed text and a file that cannot be opened both give an empty pointer, not an
    // exception.
    EXPECT_FALSE(parser.parseFromStringAutoDeleted("{"));
    EXPECT_FALSE(parser.parseFromFileAutoDeleted("/nonexistent/file.json"));
}

TEST(Exceptions, Hierarchy) {
    using namespace quorin::qwa;
    // The second argument may be an exception or a plain string; either way its text is joined to
    // the first with " - ". The module error is optional and is kept apart from the message.
    RequiredWidgetExtenderError e("x", std::runtime_error("y"),
                                  quorin::tamarelo::util::Option<int>());
    EXPECT_STREQ("x - y", e.what());
    EXPECT_FALSE(e.getModuleError().hasValue());
    RequiredWidgetExtenderError f("x", std::string("z"), quorin::tamarelo::util::Option<int>(7));
    EXPECT_STREQ("x - z", f.what());
    EXPECT_EQ(7, f.getModuleError().get());
    try {
        // Catching by reference to the base type shows that handlers for SipcException also
        // receive the more specific read error, with its message intact.
        throw sipc::SipcPropertyPublisherReadException("r");
    } catch (const sipc::SipcException& caught) {
        EXPECT_STREQ("r", caught.what());
    }
    EXPECT_THROW(throw sipc::SipcPropertyPublisherWriteException("w"), std::runtime_error);
}

using GdkUtilDeathTest = ::testing::Test;

TEST_F(GdkUtilDeathTest, SecondInitWarnsAndGuardLeavesOnException) {
    // The block runs in a child process, so GDK's initialisation, the lock state and the log mask
    // do not reach other tests. The outcome travels back as the exit status: 0 only if the second
    // initGdk logged exactly one warning.
    EXPECT_EXIT(
        {
            g_vexo33_log_mask = kLogWarn;
            initGdk(false);
            syslogcap::clear();
            initGdk(true);
            bool warned = syslogcap::texts().size() == 1 &&
                          syslogcap::texts()[0].find(":gdkutil_initgdk:") != std::string::npos;
            try {
                // The throw unwinds the stack and destroys this guard, which must leave the GDK
                // lock on that path too.
                GdkThreadsAutoLock lock;
                throw 1;
            } catch (int) {
            }
            GdkThreadsAutoLock again;  // would hang if the lock had been kept
            std::exit(warned ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GdkUtilDeathTest, DebugLocksEndLockMisuseWithStatus35) {
    // Each misuse needs its own child process, since the first one detected ends the process. Here
    // the lock is entered twice by the same thread.
    EXPECT_EXIT(
        {
            initGdk(true);
            gdk_threads_enter();
            gdk_threads_enter();
        },
        ::testing::ExitedWithCode(35), "");
    // Leaving a lock that was never entered counts as misuse as well.
    EXPECT_EXIT(
        {
            initGdk(true);
            gdk_threads_leave();
        },
        ::testing::ExitedWithCode(35), "");
    // The block asks for status 0 but 35 is expected, so a lock still held has to be noticed
    // during exit and replace the requested status.
    EXPECT_EXIT(
        {
            initGdk(true);
            gdk_threads_enter();
            std::exit(0);  // still held at exit
        },
        ::testing::ExitedWithCode(35), "");
}
