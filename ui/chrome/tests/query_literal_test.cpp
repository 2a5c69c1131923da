// Page queries reach the page as a string literal of them would: escapes resolved.
#include <gtest/gtest.h>

#include "query_literal.h"

namespace {

TEST(QueryLiteral, EscapesResolveAsInAScriptLiteral) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({\"mode\":\"list_widgets\"})", R"({"mode":"list_widgets"})"},
        {R"(a\\b\'c)", R"(a\b'c)"},
        {R"(\b\f\n\r\t\v)", "\b\f\n\r\t\v"},
        {R"(\x41\u00e9\u{1F600})", "A\xC3\xA9\xF0\x9F\x98\x80"},
        {R"(\uD83D\uDE00)", "\xF0\x9F\x98\x80"},
        {R"(\uD83Dx\uDE00)", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        {R"(caf\303\251 \101\7)", "caf\xC3\xA9 A\x07"},
        {"\\0end\\\nline", "endline"},
        {R"(\q\8)", "q8"},
        {"x');hacked=true;('", "x');hacked=true;('"},
    };
    for (const auto& c : cases) {
        auto out = fluvan::resolveQueryEscapes(c.in);
        ASSERT_TRUE(out.has_value()) << c.in;
        EXPECT_EQ(*out, c.out) << c.in;
    }
}

TEST(QueryLiteral, MalformedEscapesAreRefused) {
    for (const char* in : {R"(\x4)", R"(\u12)", R"(\u{})", R"(\u{110000})", R"(\u{12)", "end\\"})
        EXPECT_FALSE(fluvan::resolveQueryEscapes(in).has_value()) << in;
}

}  // namespace
