// Tests of the component creator: story lines and properties from `set_parameters`, repeated
// and nested parameters, and bad parameter lists.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/ComponentCreator.h"
#include "model/ComponentImpl.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/PropertyList.h"

namespace moretest {
namespace {

using qzsdk::ComponentCreator;
using qzsdk::ComponentImpl;
using qzsdk::IComponent;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Checks the component creator on short fragments, running each test once with the Ion as text and
// once as binary. read() encodes the fragment in the form under test and returns the creator's
// code, and storyProperty() looks through a parameter's story line to a property of its structure.
// The tests use these two to tell struct parameters, which become story lines, from plain values,
// which become properties of the component. The book is a fixture member, so each test starts with
// a new one.
class ComponentCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    int read(std::string const& ion, std::shared_ptr<IComponent>& out) {
        return ComponentCreator(&book).create(out, book.fragment(GetParam(), ion));
    }
    // Gives Unset when the parameter has no story line, so a missing parameter fails the
    // comparison in the test and does not dereference null.
    PropertyValue storyProperty(std::shared_ptr<IComponent> const& component,
                                std::string const& parameter, qzsdk::PropertyName name) {
        auto storyLine = component->getParameterStoryLine(book.symbol(parameter));
        if (!storyLine) return PropertyValue::Unset;
        return storyLine->getStructure()->getPropertyList()->getProperty(name);
    }

    RecordingBook book;
};

// `body` and `title` are structs and get a story line each, while the number `width` joins
// `height` in the component's property list, although it stands inside `set_parameters`.
TEST_P(ComponentCreatorTest, SetParametersGiveStoryLinesAndProperties) {
    std::shared_ptr<IComponent> component;
    ASSERT_EQ(read("{set_parameters: {body: {type: text, n: 1}, title: {type: text, n: 2},"
                   " width: 5}, parameter_list: [body, title], height: 3}",
                   component),
              0);
    ASSERT_TRUE(component);
    EXPECT_EQ(storyProperty(component, "body", book.symbol("n")).asInt(), 1);
    EXPECT_EQ(storyProperty(component, "title", book.symbol("n")).asInt(), 2);
    EXPECT_EQ(component->getPropertyList()->getProperty(qzSymbol("width")).asInt(), 5);
    EXPECT_EQ(component->getPropertyList()->getProperty(qzSymbol("height")).asInt(), 3);
    EXPECT_EQ(component->getParameterList(),
              (std::vector<SymbolID>{book.symbol("body"), book.symbol("title")}));
    // `caption` is never named in the fragment and `width` is not a struct, so neither has a story
    // line.
    EXPECT_FALSE(component->getParameterStoryLine(book.symbol("caption")));
    EXPECT_FALSE(component->getParameterStoryLine(qzSymbol("width")));
}

// The second `body` adds to the story line made for the first: `a` is still 1 after `b` has been
// set to 2. Replacing the story line would lose `a`.
TEST_P(ComponentCreatorTest, RepeatedParameterFillsOneStoryLine) {
    std::shared_ptr<IComponent> component;
    ASSERT_EQ(read("{set_parameters: {body: {a: 1}, body: {b: 2}}}", component), 0);
    EXPECT_EQ(storyProperty(component, "body", book.symbol("a")).asInt(), 1);
    EXPECT_EQ(storyProperty(component, "body", book.symbol("b")).asInt(), 2);
}

// The name is special at the outer level alone. Inside, it is an ordinary parameter, so `x` lands
// in a story line called `set_parameters` and not among the outer parameters.
TEST_P(ComponentCreatorTest, NestedSetParametersIsAParameter) {
    std::shared_ptr<IComponent> component;
    ASSERT_EQ(read("{set_parameters: {set_parameters: {x: 1}}}", component), 0);
    EXPECT_EQ(storyProperty(component, "set_parameters", book.symbol("x")).asInt(), 1);
}

// A string or a number in `parameter_list` fails the whole component with 4, even though the entry
// `a` before it is a valid symbol, and the caller's pointer stays null.
TEST_P(ComponentCreatorTest, BadParameterListFailsTheComponent) {
    for (char const* ion : {"{parameter_list: [a, \"b\"]}", "{parameter_list: [a, 1]}", ""}) {
        std::shared_ptr<IComponent> component;
        EXPECT_EQ(read(ion, component), 4) << ion;
        EXPECT_FALSE(component);
    }
}

// The generator names each instance after its form, so a failure shows whether the text or the
// binary reading broke.
INSTANTIATE_TEST_SUITE_P(BothForms, ComponentCreatorTest,
                         ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
