// Tests of the style creator: parent styles, conditional styling, style names, and parent
// chains that name themselves or run long.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/StyleCreator.h"
#include "model/Style.h"
#include "qzsdk/PropertyList.h"

namespace moretest {
namespace {

using qzsdk::__PropertyList;
using qzsdk::PropertyName;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::StyleCreator;

// Each test runs once per Form, and the read helpers turn Ion text into a fragment of that form
// for a new StyleCreator on the shared book. Parent styles reach the book in two ways: giveStyle
// registers a ready property list, while storeStyle leaves a fragment that the book reads on
// demand once loadStylesFromStorage is set.
class StyleCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    // The caller brings the list and the reader fills it; a null list is refused with 4, not
    // created here.
    int readStyle(std::string const& ion, std::shared_ptr<__PropertyList>& list) {
        return StyleCreator(&book).readStyle(book.fragment(GetParam(), ion), list, nullptr);
    }
    int readGroup(std::string const& ion, std::vector<std::shared_ptr<__PropertyList>>& styles) {
        return StyleCreator(&book).readStyleGroup(book.fragment(GetParam(), ion), styles);
    }
    // Every call builds a separate list holding just the one property, so the second call for p2
    // passes text_indent without the font_size of the first.
    void giveStyle(std::string const& name, PropertyName property, PropertyValue const& value) {
        auto list = qzsdk::createNewPropertyList(&book);
        list->setProperty(property, value);
        book.recording->addStyle(book.symbol(name),
                                std::make_shared<qzsdk::Style>(book.symbol(name), list, &book));
    }
    // No form is passed here, so tests that work through storeStyle alone store the same fragments
    // in both runs.
    void storeStyle(std::string const& name, std::string const& ion) {
        book.addTextFragment(qzSymbol("style"), book.symbol(name), ion);
    }

    RecordingBook book;
};

// Both parents carry a font_size, 7 px and 9 px. The last check asks that one is found through the
// parents, not which of them wins.
TEST_P(StyleCreatorTest, ParentStylesInListOrder) {
    giveStyle("p1", qzSymbol("font_size"), PropertyValue::fromInt(7, PropertyValue::px));
    giveStyle("p2", qzSymbol("font_size"), PropertyValue::fromInt(9, PropertyValue::px));
    giveStyle("p2", qzSymbol("text_indent"), PropertyValue::fromInt(3, PropertyValue::px));
    auto list = qzsdk::createNewPropertyList(&book);
    ASSERT_EQ(readStyle("{style_name: s1, parent_style: [p1, p2], color: 5}", list), 0);
    EXPECT_EQ(list->getProperty(qzSymbol("style_name")).getPayload(), book.symbol("s1"));
    // The style's own color sits beside the parents' properties, so attaching parents must not
    // displace what the style states itself.
    EXPECT_EQ(list->getProperty(qzSymbol("color")).asInt(), 5);
    ASSERT_TRUE(list->getStyleProperties());
    EXPECT_TRUE(list->hasProperty(qzSymbol("font_size"), true));
}

TEST_P(StyleCreatorTest, ConditionalStyling) {
    auto list = qzsdk::createNewPropertyList(&book);
    ASSERT_EQ(readStyle("{style_name: s1, conditional_styling: (and true true), "
                        "other_condition: (asString title)}",
                        list),
              0);
    EXPECT_EQ(list->getProperty(qzSymbol("conditional_styling")).getKind(),
              PropertyValue::kCondition);
    // A condition that does not read is dropped, the style stays.
    auto broken = qzsdk::createNewPropertyList(&book);
    // The part that fails lies inside the operand of the condition. The read still returns 0, so a
    // caller learns of the dropped condition only by looking for the property.
    ASSERT_EQ(readStyle("{style_name: s2, conditional_styling: (and {a: vzt_id::\"\"})}", broken), 0);
    EXPECT_FALSE(broken->hasProperty(qzSymbol("conditional_styling"), false));
}

// The name must be a symbol: s1 passes, but the same letters as a string give 4, as do a number, a
// missing name and an empty fragment.
TEST_P(StyleCreatorTest, StyleNameMustBeASymbol) {
    struct Case {
        char const* ion;
        int expected;
    } cases[] = {
        {"{style_name: s1}", 0},
        {"{style_name: \"s1\"}", 4},
        {"{color: 5}", 4},
        {"{style_name: 12}", 4},
        {"", 4},
    };
    for (auto const& tc : cases) {
        auto list = qzsdk::createNewPropertyList(&book);
        EXPECT_EQ(readStyle(tc.ion, list), tc.expected) << tc.ion;
    }
    // The Ion is the one that passed in the first case, so the 4 here comes from the null list
    // alone.
    std::shared_ptr<__PropertyList> none;
    EXPECT_EQ(readStyle("{style_name: s1}", none), 4);
}

TEST_P(StyleCreatorTest, GroupStopsAtAStyleWithoutName) {
    std::vector<std::shared_ptr<__PropertyList>> styles;
    // Styles read before the failure stay in the output: a is kept, the nameless second style ends
    // the read with 4, and c is not reached.
    EXPECT_EQ(readGroup("[{style_name: a}, {color: 1}, {style_name: c}]", styles), 4);
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0]->getProperty(qzSymbol("style_name")).getPayload(), book.symbol("a"));

    // Emptied so that the count of three below belongs to the next read alone.
    styles.clear();
    // Nested lists are flattened in reading order and the scalars 5 and "x" are passed over, which
    // leaves a, b and c at indexes 0 to 2.
    ASSERT_EQ(readGroup("[{style_name: a}, 5, [{style_name: b}, [{style_name: c}]], \"x\"]", styles),
              0);
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[2]->getProperty(qzSymbol("style_name")).getPayload(), book.symbol("c"));
}

TEST_P(StyleCreatorTest, StylesThatNameThemselvesAsParentsEnd) {
    // A style is read again while its parents are attached; a style that is its own
    // parent, directly or through others, must end instead of reading itself forever.
    book.recording->loadStylesFromStorage = true;
    storeStyle("self", "{style_name: self, parent_style: self, color: 1}");
    // These three make two loops that share a style: a to b to a, and a to b to c to a. The list
    // in b means that cutting one branch is not enough; both have to end.
    storeStyle("a", "{style_name: a, parent_style: b, color: 2}");
    storeStyle("b", "{style_name: b, parent_style: [c, a]}");
    storeStyle("c", "{style_name: c, parent_style: a}");
    for (char const* name : {"self", "a", "b"}) {
        std::shared_ptr<qzsdk::IStyle> style;
        // Reset for each name, so the limit of ten loads applies to a single getStyle call.
        book.recording->styleLoads = 0;
        // A loop is cut, not reported: the result is still 0 and a style comes back.
        EXPECT_EQ(book.recording->getStyle(book.symbol(name), style), 0) << name;
        ASSERT_TRUE(style) << name;
        EXPECT_LT(book.recording->styleLoads, 10) << name;
    }
}

TEST_P(StyleCreatorTest, LongParentChainsEnd) {
    book.recording->loadStylesFromStorage = true;
    // Builds the chain s0 to s299, where s299 names s300, which is not stored.
    for (int i = 0; i < 300; ++i) {
        storeStyle("s" + std::to_string(i), "{style_name: s" + std::to_string(i) +
                                                ", parent_style: s" + std::to_string(i + 1) + "}");
    }
    std::shared_ptr<qzsdk::IStyle> style;
    EXPECT_EQ(book.recording->getStyle(book.symbol("s0"), style), 0);
    // Following the whole chain would take a load for each of the 300 styles, so staying within
    // 100 shows that the chain is cut off, while the call above still succeeds.
    EXPECT_LE(book.recording->styleLoads, 100);
}

INSTANTIATE_TEST_SUITE_P(BothForms, StyleCreatorTest, ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
