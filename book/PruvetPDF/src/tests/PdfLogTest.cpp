// The PDF engine's logger: thresholds, level letters, the line form and replacing the logger.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "PdfLog.h"
#include "PdfTestSupport.h"

namespace {

TEST(PdfLog, StandardLinesCarryLetterTimeAndMessage) {
    std::ostringstream out;
    PruvetPDF::StandardLogger logger(out);
    // A new logger drops level 0 until setLevel lowers its threshold.
    logger.log(0, "dropped below the threshold");
    EXPECT_EQ(out.str(), "");
    logger.setLevel(0);
    logger.log(0, "debug");
    // A level without a letter of its own must still be written, marked U.
    logger.log(7, "odd level");
    logger.log(3, "* * Out of memory in PDF engine; freeing caches");
    std::istringstream lines(out.str());
    // Group 2 is the optional fraction of a second, so the message is group 3 even when no
    // fraction is present.
    const std::regex form(
        "([DIWEU])-[0-9]{4}-[A-Z][a-z]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{6})?  (.*)");
    const char* expected[][2] = {{"D", "debug"},
                                 {"U", "odd level"},
                                 {"E", "* * Out of memory in PDF engine; freeing caches"}};
    std::string line;
    for (const auto& [letter, message] : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, form)) << line;
        EXPECT_EQ(match[1], letter);
        EXPECT_EQ(match[3], message);
    }
    // Nothing may follow the three lines, which also shows that the dropped message was not kept
    // back and written later.
    EXPECT_FALSE(std::getline(lines, line));
}

TEST(PdfLog, ReplacedLoggerReceivesEveryLevelAboveItsThreshold) {
    // Installing a new logger also brings back the default threshold and empties the captured
    // lines, so the count below covers only the calls in this test.
    pdftest::CapturingLog::install();
    PruvetPDF::logDebug("not written at the default threshold");
    PruvetPDF::logInfo("info");
    PruvetPDF::logWarning("warning");
    PruvetPDF::logError("error");
    const auto& lines = pdftest::CapturingLog::lines();
    ASSERT_EQ(lines.size(), 3u);
    // Info, warning and error arrive as 1, 2 and 3 in call order; debug is stopped before write()
    // is reached.
    EXPECT_EQ(lines[0].level, 1);
    EXPECT_EQ(lines[1].level, 2);
    EXPECT_EQ(lines[2].level, 3);
    EXPECT_EQ(lines[2].message, "error");
}

}  // namespace
