// Tests of the layouts creator: conditional layouts in order with their conditions, parameter
// lists, broken layouts, and the component layout's style.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/LayoutsCreator.h"
#include "model/ComponentLayoutImpl.h"
#include "model/LayoutImpl.h"
#include "model/Structure.h"
#include "model/Style.h"
#include "qzsdk/PropertyList.h"

namespace moretest {
namespace {

using qzsdk::ComponentLayoutImpl;
using qzsdk::LayoutsCreator;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// The creator turns one fragment into a ComponentLayoutImpl that holds a list of layouts, each
// with its own property list, besides the properties of the component itself. Each test runs with
// text and binary input.
class LayoutsCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    int read(std::string const& ion, std::shared_ptr<ComponentLayoutImpl>& out) {
        return LayoutsCreator(&book).createComponentLayout(out, book.fragment(GetParam(), ion));
    }
    // The index must be below getLayoutCount(), because getLayout gives null past the end and the
    // result is used unchecked here.
    PropertyValue layoutProperty(std::shared_ptr<ComponentLayoutImpl> const& layout,
                                 unsigned index, qzsdk::PropertyName name) {
        return layout->getLayout(index)->getPropertyList()->getProperty(name);
    }

    RecordingBook book;
};

TEST_P(LayoutsCreatorTest, LayoutsInOrderWithTheirConditions) {
    std::shared_ptr<ComponentLayoutImpl> layout;
    // layouts and page_templates feed one common list in reading order: container and text from
    // the first, then image from the second, which makes three. The 5 and the [1] are skipped, and
    // width becomes a property of the component.
    ASSERT_EQ(read("{layouts: [{type: container, condition: (and true false)}, {type: text},"
                   " 5, [1]],"
                   " page_templates: [{type: image}], width: 7}",
                   layout),
              0);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->getLayoutCount(), 3u);
    // Index 3 is one past the last layout and gives null.
    EXPECT_FALSE(layout->getLayout(3));
    EXPECT_EQ(layoutProperty(layout, 0, qzSymbol("type")).getPayload(), qzSymbol("container"));
    // The condition is stored as a condition value and not reduced to true or false while reading.
    EXPECT_EQ(layoutProperty(layout, 0, qzSymbol("condition")).getKind(),
              PropertyValue::kCondition);
    EXPECT_EQ(layoutProperty(layout, 1, qzSymbol("type")).getPayload(), qzSymbol("text"));
    EXPECT_FALSE(layout->getLayout(1)->getPropertyList()->hasProperty(qzSymbol("condition"), false));
    EXPECT_EQ(layoutProperty(layout, 2, qzSymbol("type")).getPayload(), qzSymbol("image"));
    EXPECT_EQ(layout->getPropertyList()->getProperty(qzSymbol("width")).asInt(), 7);
    // A template without condition always applies; one whose condition is false does not.
    EXPECT_TRUE(layout->getLayout(1)->evaluate(nullptr).asBool());
}

TEST_P(LayoutsCreatorTest, ParameterListStopsAtTheFirstNonSymbol) {
    std::shared_ptr<ComponentLayoutImpl> layout;
    // "b" ends the list, so c is lost although it is a symbol. The reading order sections of the
    // document data differ: there a non-symbol is skipped and reading goes on.
    ASSERT_EQ(read("{parameter_list: [a, \"b\", c], version_info: {version: {major_version: 2}}}",
                   layout),
              0);
    EXPECT_EQ(layout->getParameterList(), std::vector<SymbolID>{book.symbol("a")});
    // The version_info in the fragment does not change the compatibility value, which stays 0.
    EXPECT_EQ(layout->getCompatibility(), 0u);
}

TEST_P(LayoutsCreatorTest, BrokenLayoutIsDroppedAndItsSiblingsKept) {
    std::shared_ptr<ComponentLayoutImpl> layout;
    // The second layout fails inside its condition and the fourth in an ordinary field. Each costs
    // only the layout it is in, and the result is still 0.
    ASSERT_EQ(read("{layouts: [{type: text, n: 1}, {type: text, condition: (and {a: vzt_id::\"\"})},"
                   " {type: text, n: 3}, {type: text, bad: vzt_id::\"\"}, {type: text, n: 5}]}",
                   layout),
              0);
    ASSERT_EQ(layout->getLayoutCount(), 3u);
    EXPECT_EQ(layoutProperty(layout, 0, book.symbol("n")).asInt(), 1);
    // The remaining layouts move up without gaps, so index 1 now holds the layout with n: 3.
    EXPECT_EQ(layoutProperty(layout, 1, book.symbol("n")).asInt(), 3);
    EXPECT_EQ(layoutProperty(layout, 2, book.symbol("n")).asInt(), 5);
}

TEST_P(LayoutsCreatorTest, StyleOfTheComponentLayout) {
    auto styleList = qzsdk::createNewPropertyList(&book);
    styleList->setProperty(qzSymbol("font_size"), PropertyValue::fromInt(11, PropertyValue::px));
    // The style has to be in the book before the fragment is read, under the same symbol that the
    // style field names.
    book.recording->addStyle(book.symbol("st"),
                            std::make_shared<qzsdk::Style>(book.symbol("st"), styleList, &book));
    std::shared_ptr<ComponentLayoutImpl> layout;
    ASSERT_EQ(read("{style: st}", layout), 0);
    EXPECT_TRUE(layout->getPropertyList()->getStyleProperties());
}

TEST_P(LayoutsCreatorTest, FailureLeavesTheCallerAlone) {
    auto previous = std::make_shared<ComponentLayoutImpl>(&book);
    // The bad value in the second fragment belongs to the component itself and not to one of its
    // layouts, so here it fails the whole read. The third breaks off after a complete layout,
    // which is not handed over either.
    for (char const* ion : {"", "{width: vzt_id::\"\"}", "{layouts: [{type: text}"}) {
        std::shared_ptr<ComponentLayoutImpl> layout = previous;
        EXPECT_EQ(read(ion, layout), 4) << ion;
        EXPECT_EQ(layout, previous);
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, LayoutsCreatorTest, ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
