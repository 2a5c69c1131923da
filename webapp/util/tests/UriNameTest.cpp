// URI comparison, dot segments, host reversal, file-name munging, UUIDs and feature URIs.
#include <gtest/gtest.h>

#include <libsoup/soup.h>
#include <syslogcap.h>

#include "webapputil/HostSymbols.h"
#include "webapputil/QwaLog.h"
#include "webapputil/UriUtil.h"

using namespace quorin::qwa::util;

// Reads the result codes from a table: 0 is equal, -1 different, -2 an argument that is null or no
// URI, and -3 undecidable because the scheme's default port is unknown.
TEST(UriCompare, AuthorityAndDocumentTable) {
    struct Case {
        const char* lhs;
        const char* rhs;
        int authority;
        int document;
    };
    const Case cases[] = {
        {"http://Example.ORG:80/a", "http://example.org/b", 0, -1},
        {"http://example.org/", "https://example.org/", -1, -1},
        {"https://example.org:443/x", "https://example.org/x", 0, 0},
        {"http://h/a/./b/../c", "http://h/a/c", 0, 0},
        {"http://h/%7e", "http://h/%7E", 0, 0},
        {"http://h/p?x=1#f", "http://h/p?y=2#g", 0, 0},
        {"foo://h", "foo://h", 0, 0},
        {"foo://h:9", "foo://h", -3, -3},
        {"widget://h", "widget://h:80", 0, 0},
        {"http://b\u00fccher.example/", "http://xn--bcher-kva.example/", 0, 0},
        {"not a uri", "http://h/", -2, -2},
        {nullptr, "http://h/", -2, -2},
    };
    for (const Case& c : cases) {
        // Only lhs is guarded because the table has no null rhs; building a std::string from null
        // is undefined.
        SCOPED_TRACE(std::string(c.lhs ? c.lhs : "null") + " vs " + c.rhs);
        EXPECT_EQ(c.authority, uri::compareAuthority(c.lhs, c.rhs));
        EXPECT_EQ(c.document, uri::compareDocument(c.lhs, c.rhs));
    }
}

TEST(UriCompare, UnknownDefaultPortIsLogged) {
    // Warnings must be enabled before the comparison, and the log emptied, so that the single
    // record found is the one this call wrote.
    g_vexo33_log_mask = kLogWarn;
    syslogcap::clear();
    EXPECT_EQ(-3, uri::compareAuthority("foo://h:9", "foo://h"));
    auto texts = syslogcap::texts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(std::string("W ") + APP_ID +
                  ":unknown_scheme_in_uri_comparison:We do not know what the default port is for "
                  "the scheme [foo]. Cannot determine equivalence.:",
              texts[0]);
    g_vexo33_log_mask = 0;
}

TEST(UriCompare, RemoveDotSegments) {
    // In the first row "." is dropped and the two ".." remove c and b, leaving /a/g. A ".." at the
    // root has nothing to remove, so "/.." stays "/". The result of "a/.." keeps its first
    // segment, unlike "/a/b/..", which loses b.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c/./../../g", "/a/g"},
        {"mid/content=5/../6", "mid/6"},
        {"/./x", "/x"},
        {"/..", "/"},
        {"../a", "a"},
        {".", ""},
        {"a/..", "a/"},
        {"/a/b/..", "/a/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(out, uri::removeDotSegments(in)) << in;
}

TEST(UriMunger, ReverseHost) {
    UriMunger munger;
    EXPECT_EQ("c.b.a", munger.reverseHost("a.b.c"));
    EXPECT_EQ("", munger.reverseHost(""));
    // Empty labels are kept and change ends: a leading dot becomes a trailing one, and the reverse
    // on the next line.
    EXPECT_EQ("b.a.", munger.reverseHost(".a.b"));
    EXPECT_EQ(".b.a", munger.reverseHost("a.b."));
    EXPECT_EQ("host", munger.reverseHost("host"));
    EXPECT_THROW(munger.reverseHost(nullptr), std::invalid_argument);
}

TEST(VFatFilenameMunger, ReplacesUnsafeCharacters) {
    VFatFilenameMunger munger;
    // The percent sign becomes x, while the other replaced characters become a dot. Letters,
    // digits, the blank and the two bytes of the accented letter pass unchanged.
    std::string text = "a/b*c?d<e>f|g:h\"i\\j!k~l=m%n 09\xc3\xa9";
    EXPECT_EQ("a.b.c.d.e.f.g.h.i.j.k.l.mxn 09\xc3\xa9",
              munger.replaceFilePathUnsafeCharacters(text));
}

TEST(UUID, TextFormsAndNull) {
    UUID parsed = UUID::fromString("0123abcd-4567-89ab-cdef-0123456789ab");
    // Output is in upper case although the input was in lower case. The next line parses that
    // output again, so both cases must be accepted and give equal values.
    EXPECT_EQ("0123ABCD-4567-89AB-CDEF-0123456789AB", parsed.toString());
    EXPECT_EQ(parsed, UUID::fromString(parsed.toString().c_str()));
    EXPECT_EQ(UUID(), UUID::getNullUUID());
    EXPECT_NE(UUID::generateNewRandomUUID(), UUID::generateNewRandomUUID());
    // Null raises std::invalid_argument, a logic error, while malformed text raises
    // std::runtime_error; a handler for one does not catch the other.
    EXPECT_THROW(UUID::fromString(nullptr), std::invalid_argument);
    try {
        UUID::fromString("nope");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("uuid_parse failed for input value : nope", e.what());
    }
}

TEST(FeatureURIUtil, FeatureNames) {
    std::string name = "old";
    // Scheme and host match regardless of case, and the path after the feature name is ignored.
    // The last argument chooses between replacing name (false) and appending to it (true), so the
    // second call turns "camera" into "cameragps".
    EXPECT_TRUE(
        FeatureURIUtil::extractFeatureNameFromURI("HTTP://PRUVET/features/camera/x", name, false));
    EXPECT_EQ("camera", name);
    EXPECT_TRUE(
        FeatureURIUtil::extractFeatureNameFromURI("http://pruvet/features/gps", name, true));
    EXPECT_EQ("cameragps", name);
    // A missing feature name is a failure, yet name is still emptied: the old "cameragps" does not
    // survive.
    EXPECT_FALSE(FeatureURIUtil::extractFeatureNameFromURI("http://pruvet/features/", name, false));
    EXPECT_EQ("", name);
    EXPECT_FALSE(FeatureURIUtil::isFeatureUri("https://pruvet/features/a"));
    EXPECT_FALSE(FeatureURIUtil::isFeatureUri("http://other/features/a"));
    EXPECT_FALSE(FeatureURIUtil::isFeatureUri(nullptr));
    // The quick check needs neither a scheme nor a match at the start of the text, so it accepts
    // input that is not a full URI.
    EXPECT_TRUE(FeatureURIUtil::fastCheckIsFeaturePath("x/pruvet/features/y"));
    EXPECT_FALSE(FeatureURIUtil::fastCheckIsFeaturePath(nullptr));
}
