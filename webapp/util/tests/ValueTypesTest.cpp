// Option, LocalizableString and the ICU Unicode service.
#include <gtest/gtest.h>

#include "webapputil/LocalizableString.h"
#include "webapputil/Option.h"

using quorin::tamarelo::util::LocalizableString;
using quorin::tamarelo::util::Option;
using quorin::tamarelo::util::UnicodeUtil;
using quorin::tamarelo::util::UnicodeUtilICU;

namespace {

// Each call makes a new service. It is returned as a shared pointer to the base class, the form in
// which LocalizableString takes it.
std::shared_ptr<UnicodeUtil> icu() {
    return std::make_shared<UnicodeUtilICU>();
}

// Throws from its copy constructor when asked to.
struct Fragile {
    // The switch is shared by all objects of the type, so a test that sets it must clear it again
    // or later copies would throw too.
    static inline bool failCopies = false;
    int value = 0;
    Fragile() = default;
    // Declaring this constructor leaves the type without a move constructor, so attempted moves
    // also end up here and can throw.
    Fragile(const Fragile& other) : value(other.value) {
        if (failCopies) throw std::runtime_error("copy");
    }
    bool operator==(const Fragile& other) const { return value == other.value; }
};

}  // namespace

TEST(Option, EmptyOptionAnswersNoneAndRefusesGet) {
    Option<std::string> empty;
    EXPECT_FALSE(empty.hasValue());
    // "none" is only what an empty option prints. The next check makes sure it is not mistaken for
    // an option that holds the text "none".
    EXPECT_STREQ("none", empty.c_str());
    EXPECT_FALSE(empty == std::string("none"));
    try {
        empty.get();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Attempt to obtain value when there is None.", e.what());
    }
}

TEST(Option, AssignmentCopiesAndEmpties) {
    Option<std::string> filled(std::string("x"));
    Option<std::string> copy(filled);
    EXPECT_EQ("x", copy.get());
    // Emptying the source must not affect the copy, so each option has to hold its own value.
    filled = Option<std::string>();
    EXPECT_FALSE(filled.hasValue());
    EXPECT_EQ("x", copy.get());
    // The old value must not be destroyed before the new one is made, since the source may be the
    // value stored in this very option.
    copy = copy.get();  // assigning its own value
    EXPECT_EQ("x", copy.get());
    const auto& same = copy;
    copy = same;  // assigning itself
    EXPECT_EQ("x", copy.get());
}

TEST(Option, ThrowingCopyLeavesTheOptionEmptyAndUsable) {
    Fragile f;
    f.value = 3;
    Option<Fragile> option;
    // The switch is turned on only around the assignment, so the exception arises while the option
    // is taking in its value.
    Fragile::failCopies = true;
    EXPECT_THROW(option = f, std::runtime_error);
    Fragile::failCopies = false;
    // After the failed copy the option must report empty; claiming a value would expose an object
    // that was never built. The assignment below shows it can still be filled.
    EXPECT_FALSE(option.hasValue());
    option = f;
    EXPECT_EQ(3, option.get().value);
}

TEST(StackAllocator, OneSlotOnly) {
    quorin::tamarelo::util::internal::StackAllocator<int> slot;
    // While p is out, a second request throws. A pointer that did not come from the slot is
    // refused, null is ignored, and once p is returned the same address is handed out again.
    void* p = slot.allocate();
    EXPECT_THROW(slot.allocate(), std::bad_alloc);
    int other = 0;
    EXPECT_THROW(slot.deallocate(&other), std::bad_alloc);
    slot.deallocate(nullptr);
    slot.deallocate(p);
    EXPECT_EQ(p, slot.allocate());
}

TEST(LocalizableString, EmptyOnlyAfterTrimOfBlankNodes) {
    LocalizableString s(icu(), LocalizableString::LTR, "");
    // The first node holds two blanks, which count as content, so the string is not empty yet.
    // Trimming shortens that node to nothing, and then no node has any text left.
    s.append("  ").append("");
    EXPECT_FALSE(s.empty());
    s.trim();
    EXPECT_TRUE(s.empty());
}

TEST(LocalizableString, TrimStopsAtFirstNonEmptyNodeFromEachEnd) {
    LocalizableString s(icu(), LocalizableString::LTR, "");
    // From the front, " a " becomes "a " and trimming stops there; from the back, " b " becomes "
    // b". The blank node between them is not reached, so inner spacing survives.
    s.append(" a ").append(" ").append(" b ");
    s.trim();
    auto nodes = s.getTextNodes();
    ASSERT_EQ(3u, nodes.size());
    EXPECT_EQ("a ", nodes[0].getValue());
    EXPECT_EQ(" ", nodes[1].getValue());
    EXPECT_EQ(" b", nodes[2].getValue());
}

TEST(LocalizableString, FlattenMarksNodesOfOtherDirections) {
    LocalizableString s(icu(), LocalizableString::LTR, "en");
    s.append("abc").append("def", LocalizableString::RTL, "ar");
    // The base direction is left to right, so "abc" stands bare. "def" runs the other way and is
    // put between a right-to-left mark, U+200F, and the closing U+202C.
    EXPECT_EQ(
        "abc\u200F"
        "def\u202C",
        std::string(s.c_str()));
    s.append("g", LocalizableString::RLO, "");
    EXPECT_EQ(
        "abc\u200F"
        "def\u202C\u202Eg\u202C",
        s.flatten());  // cache emptied by append
    // Changing the base swaps the roles: "abc" now gets the left-to-right mark U+200E and "def"
    // stands bare. The override node "g" keeps its U+202E in both cases. Text flattened before the
    // change must not be returned again.
    s.setDirection(LocalizableString::RTL);
    EXPECT_EQ(
        "\u200E"
        "abc\u202C"
        "def\u202E"
        "g\u202C",
        s.flatten());
}

TEST(LocalizableString, EqualityIncludesLanguageTags) {
    // Text and direction are the same, so the language tag alone makes the two differ; assignment
    // must therefore carry the tag over too.
    LocalizableString a(icu(), "x", LocalizableString::LTR, "en");
    LocalizableString b(icu(), "x", LocalizableString::LTR, "fr");
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_THROW(LocalizableString(nullptr, LocalizableString::LTR, ""), std::invalid_argument);
}

TEST(UnicodeUtilICU, NormalizeWhitespace) {
    UnicodeUtilICU u;
    EXPECT_EQ("a b", u.normalizeWhitespace("a\t\n b"));
    // A single blank at either end stays: normalising shortens runs but does not trim.
    EXPECT_EQ(" x ", u.normalizeWhitespace(" x "));
    // U+2003 is an em space and counts as white space. U+1F600 takes two UTF-16 units, and neither
    // may be lost or split around the replacement.
    EXPECT_EQ("\U0001F600 \U0001F600", u.normalizeWhitespace("\U0001F600\u2003\U0001F600"));
    EXPECT_EQ("a\xff b", u.normalizeWhitespace("a\xff  b"));  // malformed bytes pass unchanged
    EXPECT_THROW(u.normalizeWhitespace(nullptr), std::invalid_argument);
}

TEST(UnicodeUtilICU, FlattenRejectsUnknownDirection) {
    UnicodeUtilICU u;
    // The cast forces a direction that flatten does not know, which must raise an error instead of
    // producing text without proper marks.
    std::vector<LocalizableString::TextNode> nodes{
        {"x", static_cast<LocalizableString::Direction>(9), ""}};
    EXPECT_THROW(u.flatten(nodes, LocalizableString::LTR), std::runtime_error);
}
