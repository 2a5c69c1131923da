// Parsing, building and percent coding of URIs, and the book's "vzt" link targets.
#include <gtest/gtest.h>

#include "qz/render/resources/Uri.h"

namespace {

TEST(UriTest, ParsedParts) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* authority;
        const char* path;
        const char* fragment;
    };
    const Case cases[] = {
        {"vzt://abc/def/g%20h?x=1#frag", "vzt", "abc", "/def/g h", "frag"},
        {"http://u@h:80/p", "http", "u@h:80", "/p", ""},
        {"http://h:/p", "http", "h", "/p", ""},
        {"mailto:someone@example", "mailto", "", "someone@example", ""},
        {"x:/seg/more", "x", "", "seg/more", ""},
    };
    for (const Case& c : cases) {
        // The path comes back decoded and without the query, yet toString() has to return the
        // input exactly, including "%20" and "?x=1". An empty port loses its colon in the
        // authority, and "x:/seg/more", which has no authority, loses the leading slash of its
        // path.
        const auto uri = qz::Uri::parse(c.text);
        ASSERT_NE(uri, nullptr) << c.text;
        EXPECT_EQ(uri->getScheme(), c.scheme) << c.text;
        EXPECT_EQ(uri->getAuthority(), c.authority) << c.text;
        EXPECT_EQ(uri->getPath(), c.path) << c.text;
        EXPECT_EQ(uri->getFragment(), c.fragment) << c.text;
        EXPECT_EQ(uri->toString(), c.text);
    }
    // Rejected in turn: empty text, no scheme, a scheme that starts with a digit, and an unescaped
    // space.
    for (const char* bad : {"", "no colon here", "1abc://x", "vzt://a b"}) {
        EXPECT_EQ(qz::Uri::parse(bad), nullptr) << bad;
    }
}

TEST(UriTest, PercentCoding) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Only a percent sign followed by two hex digits is decoded; cut-off or non-hex sequences stay
    // as they are.
    for (const Case& c : std::initializer_list<Case>{
             {"%41%42", "AB"}, {"a%4", "a%4"}, {"a%", "a%"}, {"%zz", "%zz"}, {"%4a", "J"}}) {
        EXPECT_EQ(qz::Uri::percentDecode(c.in), c.out) << c.in;
    }
    EXPECT_EQ(qz::Uri::percentEncode("-~"), "%2D%7E");
    // Text is encoded byte by byte, so one two-byte UTF-8 character gives two escapes.
    EXPECT_EQ(qz::Uri::percentEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(qz::Uri::percentEncode("a/b:c?d=e&f#g@h_i.j"), "a/b:c?d=e&f#g@h_i.j");
}

TEST(UriTest, BuildingAndVztNamesRoundTrip) {
    // Runs of slashes shrink to one and the trailing slash goes. Without a scheme, no colon is
    // written.
    EXPECT_EQ(qz::Uri::build("vzt", "Book", "//x///y/").toString(), "vzt://Book/x/y");
    EXPECT_EQ(qz::Uri::build("", "a b", "").toString(), "a%20b");
    EXPECT_EQ(qz::makeVztUri(""), "");
    // A leading slash leaves the authority empty, hence three slashes in a row.
    EXPECT_EQ(qz::makeVztUri("/abs"), "vzt:///abs");
    // The names include a space, non-ASCII bytes and a bare percent sign, which survive only if
    // encoding and decoding mirror each other.
    for (const std::string name :
         {"chapter", "chapter/one", "pics/a b/\xC3\xA9t\xC3\xA9 1", "x/100%/y-z~"}) {
        const std::string uri = qz::makeVztUri(name);
        EXPECT_EQ(qz::pathFromVztUri(uri), name) << uri;
    }
    // The scheme is matched without regard to case; another scheme or plain text gives an empty
    // string.
    EXPECT_EQ(qz::pathFromVztUri("VZT://abc/d"), "abc/d");
    EXPECT_EQ(qz::pathFromVztUri("http://abc/d"), "");
    EXPECT_EQ(qz::pathFromVztUri("plain name"), "");
}

}  // namespace
