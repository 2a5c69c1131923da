// Tests of the line logger: line layout, level letters, tags and location, long messages,
// hex dumps and the default sink.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "qzdebug/LineLogger.h"

using namespace qzdebug;

namespace {

// Runs the line logger against sinks that keep each finished line in memory, so the tests can
// compare exact text. A test builds a CaptureLogger with the flags it needs and logs through its
// logger; the logger calls Capture::write, which stores text and level side by side for the
// checks. The last test works on the process-wide default sink instead, first through a callback
// and then through descriptor 2, which it redirects to a temporary file and restores.
struct Capture {
    std::vector<std::string> lines;
    std::vector<int> levels;
    static void write(LogLine* line, void* self) {
        auto* capture = static_cast<Capture*>(self);
        capture->lines.emplace_back(line->start, line->textEnd);
        capture->levels.push_back(line->level);
        *line->textEnd = '\n';  // the buffer keeps room for one byte
    }
};

// The sink points at capture, and the logger points at width and sink, all inside this object. A
// copied or moved instance would still log through the original, so build it in place and keep it
// alive while logging.
struct CaptureLogger {
    Capture capture;
    LogSink sink;
    unsigned int width;
    Logger logger;
    explicit CaptureLogger(std::uint32_t flags, unsigned int dumpWidth = 32)
        : sink{flags, &capture, Capture::write}, width(dumpWidth), logger{&width, &sink} {}
};

}  // namespace

TEST(LineLogger, FullLineLayout) {
    CaptureLogger log(0xFFFF);
    logMessage(log.logger, 3, "T", "hello %d", 42);
    ASSERT_EQ(log.capture.lines.size(), 1u);
    std::regex layout(R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d +\d+ +\d+ I T hello 42$)");
    EXPECT_TRUE(std::regex_match(log.capture.lines[0], layout)) << log.capture.lines[0];
    // The 18 leading characters are the date and time: 5 for the date, 1 space, 12 for the time
    // with milliseconds. The two numbers after them are padded to at least five columns.
    std::regex columns(R"(^.{18} [ \d]{5,} [ \d]{5,} I .*)");
    EXPECT_TRUE(std::regex_match(log.capture.lines[0], columns)) << log.capture.lines[0];
}

TEST(LineLogger, LevelLetters) {
    std::string letters;
    // Goes one step past both ends of the known levels 1 to 6, so 0 and 7 must both give '?'.
    for (int level = 0; level <= 7; ++level) letters += levelLetter(level);
    EXPECT_EQ(letters, "?VDIWEF?");
    CaptureLogger log(kLogTime);
    logMessage(log.logger, 7, "x", "m");
    EXPECT_NE(log.capture.lines[0].find(" ? "), std::string::npos);
    EXPECT_EQ(log.capture.lines[0].back(), ' ');  // no tag or message without their flags
}

TEST(LineLogger, TagsAndLocation) {
    CaptureLogger log(kLogTags | kLogLocation | kLogMessage);
    // The path mixes both kinds of slash; only the part after the last one, client.cpp, may reach
    // the line.
    logMessageAt(log.logger, 4, "net", LogLocation{"connect", "/src/a\\b/client.cpp", 12}, "up");
    logMessageAt(log.logger, 4, "", LogLocation{"f", "g.cpp", -5}, "x");
    setProcessTag("proc");
    logMessage(log.logger, 4, "net", "y");
    logMessage(log.logger, 4, "", "z");
    // The process tag is not tied to one logger, so it is cleared here to keep it out of later
    // tests.
    setProcessTag(nullptr);
    ASSERT_EQ(log.capture.lines.size(), 4u);
    EXPECT_EQ(log.capture.lines[0], "net connect@client.cpp:12 up");
    EXPECT_EQ(log.capture.lines[1], "f@g.cpp:-5 x");
    EXPECT_EQ(log.capture.lines[2], "proc.net y");
    EXPECT_EQ(log.capture.lines[3], "proc z");
}

TEST(LineLogger, LongMessageIsCut) {
    CaptureLogger log(kLogMessage);
    std::string big(2000, 'm');
    logMessage(log.logger, 3, "t", "%s", big.c_str());
    ASSERT_EQ(log.capture.lines.size(), 1u);
    EXPECT_EQ(log.capture.lines[0].size(), kLogLineMax);
    CaptureLogger tagged(kLogTags | kLogMessage);
    // The tag counts towards the same limit as the message, so the total length stays at
    // kLogLineMax.
    std::string bigTag(600, 't');
    logMessage(tagged.logger, 3, bigTag.c_str(), "%s", big.c_str());
    EXPECT_EQ(tagged.capture.lines[0].size(), kLogLineMax);
}

TEST(LineLogger, HexDumpLines) {
    CaptureLogger log(kLogTags | kLogMessage);
    unsigned char data[40];
    // Bytes 0 to 19 are the letters A to T, bytes 20 to 39 the values 0 to 19. With 32 bytes a
    // row, the second row holds the values 12 to 19, hence 0c to 13 in hex and only '?' as text.
    for (int i = 0; i < 40; ++i) data[i] = static_cast<unsigned char>(i < 20 ? 'A' + i : i - 20);
    logDump(log.logger, 2, "d", data, sizeof data, "dump");
    ASSERT_EQ(log.capture.lines.size(), 3u);
    EXPECT_EQ(log.capture.lines[0], "d dump");
    std::string const& first = log.capture.lines[1];
    std::string const& second = log.capture.lines[2];
    EXPECT_EQ(first.substr(0, 2 + 6), "d 414243");
    // The text column starts after the tag and its space (2), two hex digits for each of 32 bytes
    // (64) and a gap of 2, at 68. The short second row is padded to the same column.
    std::size_t column = 2 + 2 * 32 + 2;
    EXPECT_EQ(first.size(), column + 32);
    EXPECT_EQ(second.size(), column + 8);
    EXPECT_EQ(first.substr(column, 3), "ABC");
    EXPECT_EQ(second.substr(column), "????????");
    EXPECT_EQ(second.substr(2, 16), "0c0d0e0f10111213");
}

TEST(LineLogger, NoDumpWithoutRoom) {
    CaptureLogger log(kLogMessage, 200);  // 3 * 200 + 2 characters never fit
    unsigned char data[4] = {1, 2, 3, 4};
    logDump(log.logger, 2, "d", data, sizeof data, "m");
    EXPECT_EQ(log.capture.lines.size(), 1u);
    CaptureLogger quiet(kLogTags);  // no message flag: no dump either
    logDump(quiet.logger, 2, "d", data, sizeof data, "m");
    EXPECT_EQ(quiet.capture.lines.size(), 1u);
}

namespace {

// The callback is installed with a null context, so it collects into this variable.
std::vector<std::string> routed;
void collect(int level, char* start, char* textEnd, void*) {
    routed.push_back(std::to_string(level) + ":" + std::string(start, textEnd));
}

}  // namespace

TEST(LineLogger, DefaultSinkRoutingAndStandardError) {
    routeToCallback(kLogTags | kLogMessage, nullptr, collect);
    logMessage(5, "r", "routed %s", "line");
    EXPECT_EQ(routed, (std::vector<std::string>{"5:r routed line"}));
    writeToSyslog(9, nullptr, nullptr, nullptr);  // unknown level: dropped, nothing touched
    // The array has no terminator of its own; the string comparison below holds only if the writer
    // puts a zero at index 3.
    char sysLine[8] = {'s', 'y', 's', 'X', 'X', 'X', 'X', 'X'};
    writeToSyslog(3, sysLine, sysLine + 3, nullptr);  // terminated at the end of its text
    EXPECT_STREQ(sysLine, "sys");

    // The standard-error writer: one line with a line feed.
    char path[] = "/tmp/qzlogXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Keeps the original standard error open so that it can be put back after the one line is
    // written.
    int saved = dup(2);
    dup2(fd, 2);
    setDefaultSink(0xFFFF, nullptr, writeToStandardError);
    logMessage(3, "T", "to stderr");
    dup2(saved, 2);
    close(saved);
    char text[600] = {};
    // The duplicated descriptor shares its file offset with fd, which the write has moved to the
    // end. Reading from offset 0 explicitly avoids a seek.
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    unlink(path);
    // A failed read returns -1, which must not become a huge size; it gives an empty line that
    // fails the match.
    std::string line(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    std::regex layout(R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d\d\d +\d+ +\d+ I T to stderr\n$)");
    EXPECT_TRUE(std::regex_match(line, layout)) << line;
}
