// Widget identifiers, authorities and directory names.
#include <gtest/gtest.h>

#include "webappconfig/WidgetId.h"

using namespace quorin::qwa::config;
using quorin::qwa::util::UriMunger;
using quorin::qwa::util::VFatFilenameMunger;

namespace {

// Checks how widget identifiers turn into authorities and directory names. A BasicWidgetId pairs a
// text with a parser that derives both names: one parser works from archive file names, the other
// from identifiers such as URLs. ProductionWidgetId needs no parser and uses its text as it
// stands. This helper builds the URL-minded parser with the two mungers it needs.
std::shared_ptr<TirroWidgetIdParser> tirro() {
    return std::make_shared<TirroWidgetIdParser>(std::make_shared<UriMunger>(),
                                                 std::make_shared<VFatFilenameMunger>());
}

}  // namespace

TEST(FilenameWidgetIdParser, ExtensionsAndEscapes) {
    auto parser = std::make_shared<FilenameWidgetIdParser>(std::make_shared<VFatFilenameMunger>());
    BasicWidgetId beta("reader.beta.zip", parser);
    // Only the last extension is removed, so the dot inside 'reader.beta' survives.
    EXPECT_STREQ("reader.beta", beta.toDirectoryName());
    EXPECT_STREQ("reader.beta", beta.toAuthority());
    EXPECT_STREQ(".active_content_sandbox", beta.topLevelApplicationDataDirectory());
    BasicWidgetId odd("my app:1.zip", parser);
    // The directory name keeps the space and turns the colon into a dot, while the authority
    // percent-encodes both.
    EXPECT_STREQ("my app.1", odd.toDirectoryName());
    EXPECT_STREQ("my%20app%3A1", odd.toAuthority());
    try {
        // Nothing is left once the extension is removed, and that counts as an empty file name.
        BasicWidgetId(".zip", parser);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("filename cannot be the empty string", e.what());
    }
    EXPECT_THROW(FilenameWidgetIdParser(nullptr), std::invalid_argument);
}

TEST(TirroWidgetIdParser, NormalisedAuthorityAndDirectory) {
    auto parser = tirro();
    // With true the host labels are reversed, example.org to org.example, while the path keeps its
    // order and its final slash.
    EXPECT_EQ("org.example/apps/reader/",
              parser->createNormalizedWidgetId("http://example.org/apps/reader/", true));
    BasicWidgetId id("http://example.org/apps/reader/", parser);
    EXPECT_STREQ("org.example.apps.reader", id.toDirectoryName());
    // The authority keeps the host order and writes each slash as x2F, its hexadecimal code.
    EXPECT_STREQ("example.orgx2Fappsx2Freaderx2F", id.toAuthority());
    // A path that is just '/' disappears, and a relative identifier gains a leading slash.
    EXPECT_EQ("example.org", parser->createNormalizedWidgetId("http://example.org/", false));
    EXPECT_EQ("/relative/id", parser->createNormalizedWidgetId("relative/id", false));
    // Neither text has anything after its scheme to build a name from.
    for (const char* empty : {"urn:", "http:///"}) {
        try {
            parser->deriveDirectoryName(empty);
            FAIL() << empty;
        } catch (const WidgetIdError& e) {
            EXPECT_STREQ("We were unable to derive a valid authority from the widget's identifier.",
                         e.what());
        }
    }
    // Empty and null are told apart by exception type.
    EXPECT_THROW(parser->createNormalizedWidgetId("", false), WidgetIdError);
    EXPECT_THROW(parser->createNormalizedWidgetId(nullptr, false), std::invalid_argument);
    EXPECT_THROW(TirroWidgetIdParser(nullptr, std::make_shared<VFatFilenameMunger>()),
                 std::invalid_argument);
}

TEST(ProductionWidgetId, SameTextEverywhere) {
    ProductionWidgetId id("app1");
    // On char pointers EXPECT_EQ compares addresses, so all three calls must return the same
    // buffer; the text itself is checked below.
    EXPECT_EQ(id.toString(), id.toAuthority());
    EXPECT_EQ(id.toString(), id.toDirectoryName());
    EXPECT_STREQ("app1", id.toString());
    EXPECT_STREQ(".active_content", id.topLevelApplicationDataDirectory());
    EXPECT_THROW(ProductionWidgetId(""), std::invalid_argument);
    EXPECT_THROW(ProductionWidgetId(nullptr), std::invalid_argument);
    EXPECT_THROW(BasicWidgetId("x", nullptr), std::invalid_argument);
}
