// Tests of qualified names: the split at the last dot.
#include "qzsdk/QualifiedName.h"

#include <gtest/gtest.h>

namespace qzsdk {
namespace {

TEST(QzsdkQualifiedName, SplitsAtTheLastDot) {
    struct Case {
        char const* text;
        // A length of -1 takes the whole text. The entry with length 5 cuts "qz.notes" to "qz.no"
        // before the split, so the local name is "no".
        int length;
        char const* ns;
        char const* local;
        // An empty local name empties the whole name too: "qz." still reports the namespace "qz",
        // yet toString gives "".
        char const* whole;
    } cases[] = {
        {"qz.renderer.pageMarginTop", -1, "qz.renderer", "pageMarginTop",
         "qz.renderer.pageMarginTop"},
        {"font_size", -1, "", "font_size", "font_size"},
        {"qz.", -1, "qz", "", ""},
        {"qz.note", -1, "qz", "note", "qz.note"},
        {"qz.notes", 5, "qz", "no", "qz.no"},
        {"", -1, "", "", ""},
    };
    for (auto const& c : cases) {
        QualifiedName name(c.text, c.length);
        EXPECT_EQ(name.getNamespace(), c.ns) << c.text;
        EXPECT_EQ(name.getLocalName(), c.local) << c.text;
        EXPECT_EQ(name.toString(), c.whole) << c.text;
    }
    // With a null text the length of 4 must be ignored; the name comes out empty.
    EXPECT_EQ(QualifiedName(nullptr, 4).toString(), "");
}

}  // namespace
}  // namespace qzsdk
