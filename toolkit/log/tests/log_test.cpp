// Tests of logging: level names, the level gate, line format, syslog priorities, the file
// and standard stream handlers, and the handler registry.
#include <gtest/gtest.h>
#include <limits.h>
#include <syslog.h>
#include <unistd.h>

#include "ToolkitTestSupport.h"
#include "log/Log.h"
#include "log/LogHandlers.h"

namespace pl = pndk::log;
using toolkit_test::LogCapture;
using toolkit_test::readLines;
using toolkit_test::TempDir;

namespace {

// Checks logging from the level names up to the registry, partly through log() and partly by
// calling handlers directly. LogCapture collects the lines that log() lets through at a chosen
// level, while the file tests read back what reached the disk. The level and the registered
// handlers are shared by the whole process, so a test that sets the level itself puts the old one
// back, and registry tests use file names in their own scratch directory as handler names.
TEST(LogLevelNames, EveryValueHasAName) {
    const std::pair<int, const char*> cases[] = {
        {0, "DISABLED"}, {1, "CRITICAL"}, {2, "ERROR"},   {3, "WARNING"},  {4, "INFO"},
        {5, "DEBUG"},    {6, "VERBOSE"},  {7, "UNKNOWN"}, {-1, "UNKNOWN"},
    };
    for (const auto& [value, name] : cases) {
        EXPECT_STREQ(pl::logLevelToName(static_cast<pl::LogLevel>(value)), name) << value;
    }
}

TEST(LogLevel, StartsAtErrorAndStoresAnyValue) {
    // The process starts at ERROR; nothing in this suite changes it before this test
    // without restoring it.
    EXPECT_EQ(pl::getLogLevel(), pl::ERROR);
    // 42 lies outside the named levels and must come back unchanged, neither clamped nor rejected.
    const pl::LogLevel previous = pl::getLogLevel();
    pl::setLogLevel(static_cast<pl::LogLevel>(42));
    EXPECT_EQ(static_cast<int>(pl::getLogLevel()), 42);
    pl::setLogLevel(previous);
}

TEST(LogLevel, DepsDebuggableIsAPlainFlag) {
    EXPECT_FALSE(pl::getDepsDebuggable());
    pl::setDepsDebuggable(true);
    EXPECT_TRUE(pl::getDepsDebuggable());
    // The flag outlives this test, so it is returned to its initial false.
    pl::setDepsDebuggable(false);
}

struct GateCase {
    int current;
    int message;
    bool written;
};

TEST(LogGate, PassesWhatTheLevelAllows) {
    // Each row is the current level, the message level and whether the line is written. The rows
    // with level 0 show that it silences even 0 and -3, while {1, -3} shows that a negative
    // message passes any level that is on. {7, 7} and {6, 7} show that unnamed values follow the
    // same comparison.
    const GateCase cases[] = {
        {2, 1, true},  {2, 2, true},  {2, 3, false}, {2, 4, false},  {2, 5, false},
        {2, 6, false}, {0, 1, false}, {0, 0, false}, {0, -3, false}, {1, 0, true},
        {6, 7, false}, {7, 7, true},  {1, -3, true},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.current << ", message " << c.message);
        LogCapture capture(static_cast<pl::LogLevel>(c.current));
        pl::log(static_cast<pl::LogLevel>(c.message), "Gate", "value %d", c.message);
        EXPECT_EQ(capture.count("value"), c.written ? 1u : 0u);
    }
}

TEST(LogLine, FormatsTagLevelAndMessageOnce) {
    LogCapture capture(pl::INFO);
    pl::log(pl::INFO, "TaskExecutorWorker::run()", "%s", "Starting task executor worker thread.");
    pl::log(pl::ERROR, "Tag", "number %d and text %s", 7, "ok");
    // -2 is below INFO, so the line passes the gate, and the name lookup falls back to UNKNOWN.
    pl::log(static_cast<pl::LogLevel>(-2), "Neg", "negative");
    // The expanded message itself contains percent signs. It must enter the final line as an
    // argument; used as a format in the second pass, it would make %s and %d read arguments that
    // do not exist.
    pl::log(pl::CRITICAL, "Pct", "%s", "literal %s and %d stay");
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[TaskExecutorWorker::run():INFO] Starting task executor worker thread.");
    EXPECT_EQ(lines[1], "[Tag:ERROR] number 7 and text ok");
    EXPECT_EQ(lines[2], "[Neg:UNKNOWN] negative");
    EXPECT_EQ(lines[3], "[Pct:CRITICAL] literal %s and %d stay");
}

TEST(SyslogPriority, FollowsTheLevelTable) {
    // Only 1, 2 and 5 have a priority of their own. WARNING, VERBOSE and values outside the table
    // all share LOG_INFO.
    const std::pair<int, int> cases[] = {
        {1, LOG_CRIT},  {2, LOG_ERR},  {3, LOG_INFO}, {4, LOG_INFO},
        {5, LOG_DEBUG}, {6, LOG_INFO}, {0, LOG_INFO}, {99, LOG_INFO},
    };
    for (const auto& [level, priority] : cases) {
        EXPECT_EQ(pl::syslogPriorityForLevel(static_cast<pl::LogLevel>(level)), priority) << level;
    }
}

TEST(FileLogHandler, DirectoryGetsPndkLogInside) {
    TempDir dir;
    const std::string plain = dir.path();
    const std::string slashed = dir.path() + "/";
    // Both spellings lead to the same pndk.log. The second handler truncates it on opening, so one
    // line is expected in each round, not two in the last.
    for (const std::string& path : {plain, slashed}) {
        SCOPED_TRACE(path);
        pl::FileLogHandler handler(path.c_str());
        handler.handleLogMessage("line", pl::VERBOSE);
        EXPECT_EQ(readLines(dir / "pndk.log"), std::vector<std::string>{"line"});
    }
}

TEST(FileLogHandler, PathIsTruncatedAndEveryLineFlushed) {
    TempDir dir;
    const std::string path = dir / "custom.log";
    toolkit_test::writeFile(path, "old content\n");
    pl::FileLogHandler handler(path.c_str());
    // Making the handler already empties the file, before anything is logged.
    EXPECT_TRUE(readLines(path).empty());
    handler.handleLogMessage("first", pl::CRITICAL);
    handler.handleLogMessage("second", static_cast<pl::LogLevel>(99));
    // The handler is still alive here, so the lines can be read only because each was flushed when
    // written. The level 99 line is there too, as the handler does no filtering.
    EXPECT_EQ(readLines(path), (std::vector<std::string>{"first", "second"}));
}

TEST(FileLogHandler, UnopenablePathLosesLinesQuietly) {
    TempDir dir;
    pl::FileLogHandler handler((dir / "missing/dir/file.log").c_str());
    handler.handleLogMessage("lost", pl::ERROR);
    // Opening the log must not create missing parent directories.
    EXPECT_FALSE(toolkit_test::lexists(dir / "missing"));
}

// Whether this process holds an open descriptor on `path`.
bool isOpenHere(const std::string& path) {
    bool found = false;
    pndk::fs::FileHandle fds(std::string("/proc/self/fd"));
    for (const std::string& name : fds.ListDirectory()) {
        char target[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + name;
        // readlink adds no terminating zero, so the string is built from the returned length. A
        // descriptor closed since the listing gives -1 and is skipped. The kernel reports an
        // absolute path with links resolved, so `path` has to be in that form to match.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && path == std::string(target, static_cast<std::size_t>(n))) found = true;
    }
    return found;
}

TEST(LogRegistry, SecondHandlerUnderANameReplacesTheFirst) {
    TempDir dir;
    // For a FILE handler the registered name is also the path it writes to, so one string serves
    // as map key and file name.
    const std::string name = dir / "replaced.log";
    const pl::LogLevel previous = pl::getLogLevel();
    pl::setLogLevel(pl::ERROR);
    pl::addLogHandler(pl::LogHandlerType::FILE, name.c_str());
    pl::log(pl::ERROR, "Reg", "one");
    ASSERT_TRUE(isOpenHere(name));

    // The same name again: a new handler on a truncated file, and the old one closed.
    pl::addLogHandler(pl::LogHandlerType::FILE, name.c_str());
    pl::log(pl::ERROR, "Reg", "two");
    // Opening the new handler truncated the file, so "one" is gone. A single "two" also shows that
    // the old handler no longer receives lines.
    EXPECT_EQ(readLines(name), std::vector<std::string>{"[Reg:ERROR] two"});

    // The same name with another type: the file handler is released and its file closed.
    pl::addLogHandler(pl::LogHandlerType::PLATFORM, name.c_str());
    // No line is in flight, so addLogHandler drops the last reference to the old handler before it
    // returns, and the file is already closed.
    EXPECT_FALSE(isOpenHere(name));
    pl::setLogLevel(previous);
}

TEST(LogRegistry, UnknownTypeRegistersNothingAndNullNameIsRejected) {
    TempDir dir;
    const std::string name = dir / "kept.log";
    pl::addLogHandler(pl::LogHandlerType::FILE, name.c_str());
    // An unknown type yields no handler, and addLogHandler returns before it touches the map, so
    // the FILE handler under this name stays.
    pl::addLogHandler(static_cast<pl::LogHandlerType>(9), name.c_str());
    EXPECT_EQ(pl::createLogHandler(static_cast<pl::LogHandlerType>(9), "x"), nullptr);
    EXPECT_THROW(pl::addLogHandler(pl::LogHandlerType::FILE, nullptr), std::invalid_argument);
    // addLogHandler rejects a null name itself, whereas here the exception comes from the
    // FileLogHandler constructor.
    EXPECT_THROW(pl::createLogHandler(pl::LogHandlerType::FILE, nullptr), std::invalid_argument);

    // Used here for the level it sets; the line is checked in the file, not in the capture.
    LogCapture level(pl::ERROR);
    pl::log(pl::ERROR, "Kept", "still here");
    EXPECT_EQ(readLines(name), std::vector<std::string>{"[Kept:ERROR] still here"});
}

TEST(StandardStreamLogHandler, SevereLinesGoToStandardError) {
    pl::StandardStreamLogHandler handler;
    // Only 1 and 2 go to standard error. 0 and 8 show that values outside the usual message levels
    // go to standard output.
    const std::pair<int, bool> cases[] = {{1, true},  {2, true},  {3, false}, {4, false},
                                          {5, false}, {6, false}, {0, false}, {8, false}};
    for (const auto& [level, toError] : cases) {
        SCOPED_TRACE(level);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The text holds a %s that must come out unchanged, since a finished line is data and not
        // a format.
        handler.handleLogMessage("message %s", static_cast<pl::LogLevel>(level));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(toError ? err : out, "message %s\n");
        // The other stream must stay empty, which rules out a line written to both.
        EXPECT_EQ(toError ? out : err, "");
    }
}

}  // namespace
