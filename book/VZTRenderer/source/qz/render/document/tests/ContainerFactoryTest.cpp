// The container factory: kinds by content-type symbol, first registrations, reset, and the
// horizontal rule's default style.
#include <gtest/gtest.h>

#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qz::ContainerFactory;
using qzsdk::qzSymbol;
using qztest::listWith;

// Checks which container the factory makes for a content-type symbol, how its registrations
// behave, and what style a horizontal rule receives. Creators sit in a table reached through
// static calls, so the tests share it: the first expects the usual kinds to be registered on
// entry, while the second removes and replaces them.
class Factory : public qztest::FlowTest {};

TEST_F(Factory, CreatesTheKindRegisteredForEachSymbol) {
    struct Case {
        const char* symbol;
        int contentType;  // -1: no container
    } cases[] = {{"container", 0}, {"sidebar", 0}, {"zoom_target", 0}, {"knockout", 0},
                 {"component", 0}, {"text", 18},   {"image", 2},       {"horizontal_rule", 0},
                 {"header", -1},   {"body", -1},   {"footer", -1},     {"center", -1}};
    for (const Case& c : cases) {
        std::unique_ptr<qz::Container> made(
            ContainerFactory::create(qztest::wordId(c.symbol), listWith({})));
        // A symbol without a creator gives null, recorded as -1, which can't be confused with the
        // type 0 that most kinds here report.
        EXPECT_EQ(made ? made->getContentType() : -1, c.contentType) << c.symbol;
    }
    std::unique_ptr<qz::Container> knockout(
        ContainerFactory::create(qzSymbol("knockout"), listWith({})));
    // Knockouts and components also report type 0, so the table above can't tell them from a plain
    // container. These checks look at the object itself.
    EXPECT_TRUE(knockout->isKnockout());
    std::unique_ptr<qz::Container> component(
        ContainerFactory::create(qzSymbol("component"), listWith({})));
    EXPECT_NE(dynamic_cast<qz::ComponentContent*>(component.get()), nullptr);
}

TEST_F(Factory, TheFirstRegistrationWinsAndResetForgetsAll) {
    ContainerFactory::registerCreator(qzSymbol("text"), qz::createComponentContent);
    std::unique_ptr<qz::Container> text(ContainerFactory::create(qzSymbol("text"), listWith({})));
    // Had the second registration replaced the first, this would be a component with type 0; 18
    // shows that the text creator stayed.
    EXPECT_EQ(text->getContentType(), 18);
    ContainerFactory::unregisterCreator(qzSymbol("text"));
    // Removing the creator leaves nothing behind: the registration refused above doesn't step in.
    EXPECT_EQ(ContainerFactory::create(qzSymbol("text"), listWith({})), nullptr);
    ContainerFactory::reset();
    // The table itself is gone, not just emptied. Creating then has to answer null, and the next
    // registration has to start a new table.
    EXPECT_EQ(ContainerFactory::getTable(), nullptr);
    EXPECT_EQ(ContainerFactory::create(qzSymbol("container"), listWith({})), nullptr);
    ContainerFactory::registerCreator(qzSymbol("container"), qz::createLayoutContainer);
    std::unique_ptr<qz::Container> again(
        ContainerFactory::create(qzSymbol("container"), listWith({})));
    EXPECT_NE(again, nullptr);
}

TEST_F(Factory, HorizontalRulesGetAnInsetHairlineUnlessTheyStyleTheirSides) {
    // The shorthands reach every side.
    auto plain = listWith({});
    std::unique_ptr<qz::Container> rule(ContainerFactory::createHorizontalRule(plain));
    // The defaults are written into the list passed in, so the caller's properties change and can
    // be read here.
    EXPECT_EQ(plain->getProperty(qzSymbol("border_style_top")).asUnsignedInt(), qzSymbol("inset"));
    EXPECT_EQ(plain->getProperty(qzSymbol("border_style_left")).asUnsignedInt(), qzSymbol("inset"));
    EXPECT_FLOAT_EQ(plain->getProperty(qzSymbol("border_weight_bottom")).asFloat(), 1.0f);
    EXPECT_EQ(plain->getProperty(qzSymbol("box_align")).asUnsignedInt(), qzSymbol("center"));
    EXPECT_EQ(rule->getContentType(), 0);

    auto styled = listWith({{qzSymbol("border_style_left"), qztest::symbol(qzSymbol("solid"))},
                            {qzSymbol("box_align"), qztest::symbol(qzSymbol("left"))}});
    std::unique_ptr<qz::Container> own(ContainerFactory::createHorizontalRule(styled));
    EXPECT_EQ(styled->getProperty(qzSymbol("border_style_left")).asUnsignedInt(),
              qzSymbol("solid"));
    // Styling one side is enough to hold back the inset style from the others. The weight of 1 is
    // still filled in, and an alignment already set is kept.
    EXPECT_TRUE(styled->getProperty(qzSymbol("border_style_top")).isUnset());
    EXPECT_FLOAT_EQ(styled->getProperty(qzSymbol("border_weight_top")).asFloat(), 1.0f);
    EXPECT_EQ(styled->getProperty(qzSymbol("box_align")).asUnsignedInt(), qzSymbol("left"));
}

}  // namespace
