// Tests of conditions: evaluation and simplification against a context, and conditional
// properties of a property list.
#include "qzsdk/Condition.h"

#include <gtest/gtest.h>

#include "search/ConditionEvaluator.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {
namespace {

using PV = PropertyValue;

// A reading situation in landscape: "isLandscape" is a variable of the context.
class Landscape : public ICondition::IConditionContext {
  public:
    // There is no book behind this context, so the conditions tested here must get by without one.
    IDigitalBook* getBook() const override { return nullptr; }
    bool isSupported(SymbolID) const override { return true; }
    PropertyValue resolveValue(PropertyValue const& value) const override { return value; }
};

// Answers True whatever the context is, so the results below depend on how the conditions are
// built and not on any state.
struct IsLandscape : ICondition::IVariable {
    PV getValue(ICondition::IConditionContext const*) override { return PV::True; }
};

// "not": the negation of its only argument's truth.
struct Not : ICondition::IFunctor {
    PV evaluate(ICondition::IConditionContext const* c, ICondition::ArgumentIterator first,
                ICondition::ArgumentIterator last) override {
        // The check comes before first is dereferenced, so an empty argument list gives Unset
        // instead of a read past the end.
        if (first == last) return PV::Unset;
        // isTrue reduces the argument to a plain truth value before it is negated. Arguments after
        // the first are ignored.
        return PV::fromBool(!ConditionEvaluator::isTrue((*first)->evaluate(c)));
    }
};

// Condition is started before the property lists and ended after them, so both tests run between a
// full start and a full stop of the two registries.
class ConditionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Condition::initialize();
        __PropertyList::initialize();
        // The test keeps no pointer to the variable and doesn't delete it, unlike the refused
        // functor below.
        ASSERT_EQ(ICondition::registerVariable(qzSymbol("isLandscape"), new IsLandscape), 0);
        // The built-in "not" is in force; a second one is refused and stays the caller's.
        Not extra;
        // extra lives on the stack, which works because it is refused: an accepted functor would
        // dangle as soon as SetUp returns.
        ASSERT_EQ(ICondition::registerFunctor(qzSymbol("not"), &extra), 3);
    }
    void TearDown() override {
        __PropertyList::terminate();
        Condition::terminate();
    }
    Landscape landscape;
};

// (not isLandscape) or isLandscape as a condition value.
PV notLandscape() {
    PV value = PV::getNewCondition();
    auto* root = static_cast<Condition*>(value.asMutableCondition());
    // Order matters: the functor's symbol goes in first and its argument after it. As IsLandscape
    // answers True, the whole evaluates to False.
    root->pushParameter(PV::fromSymbol(qzSymbol("not")));
    root->pushParameter(PV::fromSymbol(qzSymbol("isLandscape")));
    return value;
}

// The counterpart of notLandscape: a lone variable, which holds under the Landscape context.
PV landscapeOnly() {
    PV value = PV::getNewCondition();
    value.asMutableCondition()->pushParameter(PV::fromSymbol(qzSymbol("isLandscape")));
    return value;
}

TEST_F(ConditionTest, EvaluationAndSimplification) {
    PV value = notLandscape();
    ICondition const* c = value.asCondition();
    EXPECT_EQ(c->evaluate(&landscape), PV::False);
    // Without a context the answer is Unset, which is neither True nor False.
    EXPECT_EQ(c->evaluate(nullptr), PV::Unset);
    auto* root = static_cast<Condition*>(value.asMutableCondition());
    // The condition depends on a variable, so it can't be reduced in advance. The constant below
    // can: its expression is dropped and just the value True remains.
    EXPECT_FALSE(root->simplify());

    Condition constant;
    constant.pushParameter(PV::True);
    EXPECT_TRUE(constant.simplify());
    EXPECT_EQ(constant.getExpression(), nullptr);
    EXPECT_EQ(constant.getValue(), PV::True);

    // portrait isn't registered as a variable here, so it evaluates to its own symbol.
    Condition unknown(PV::fromSymbol(qzSymbol("portrait")));
    EXPECT_EQ(unknown.evaluate(&landscape), PV::fromSymbol(qzSymbol("portrait")));
    EXPECT_EQ(unknown.evaluate(nullptr), PV::Unset);

    // Equality goes by content, since notLandscape() builds a new object. The temporary lives
    // until the end of the statement, so the pointer taken from it is valid during the call.
    EXPECT_TRUE(c->isEqual(notLandscape().asCondition()));
    EXPECT_FALSE(c->isEqual(landscapeOnly().asCondition()));
    EXPECT_FALSE(c->isEqual(nullptr));
}

// An empty list passes the gate and a null list doesn't. An include condition must hold for the
// list to pass, and an exclude condition must not.
TEST_F(ConditionTest, PropertyListGateAndConditionalProperties) {
    auto list = createNewPropertyList(nullptr);
    EXPECT_TRUE(ConditionEvaluator::evaluate(list.get(), &landscape));
    EXPECT_FALSE(ConditionEvaluator::evaluate(static_cast<__PropertyList const*>(nullptr), &landscape));
    list->setProperty(qzSymbol("include"), notLandscape());
    EXPECT_FALSE(ConditionEvaluator::evaluate(list.get(), &landscape));
    // With no context to decide by, the same include condition that failed above lets the list
    // through.
    EXPECT_TRUE(ConditionEvaluator::evaluate(list.get(), nullptr));
    list->setProperty(qzSymbol("include"), landscapeOnly());
    EXPECT_TRUE(ConditionEvaluator::evaluate(list.get(), &landscape));
    // Now include and exclude both hold, and exclude wins.
    list->setProperty(qzSymbol("exclude"), landscapeOnly());
    EXPECT_FALSE(ConditionEvaluator::evaluate(list.get(), &landscape));

    // Two guarded lists: only the one whose condition holds is applied, in order.
    auto wide = createNewPropertyList(nullptr);
    wide->setProperty(qzSymbol("condition"), landscapeOnly());
    wide->setProperty(qzSymbol("column_count"), PV::fromInt(2, PV::px));
    auto narrow = createNewPropertyList(nullptr);
    narrow->setProperty(qzSymbol("condition"), notLandscape());
    narrow->setProperty(qzSymbol("column_count"), PV::fromInt(1, PV::px));
    auto styled = createNewPropertyList(nullptr);
    // narrow comes last on purpose: were it applied as well, its 1 could replace the 2 from wide,
    // so a result of 2 shows that it was skipped.
    styled->setProperty(qzSymbol("qz.conditional_properties"),
                        PV::fromList({PV::fromPropertyList(wide), PV::fromPropertyList(narrow)}));
    ASSERT_TRUE(styled->hasConditionalProperties());
    auto resolved = ConditionEvaluator::cloneAndResolve(styled.get(), &landscape);
    EXPECT_EQ(resolved->getProperty(qzSymbol("column_count")).asInt(), 2);
    // The resolved copy no longer carries the conditional entry, so there is nothing left in it to
    // resolve again.
    EXPECT_FALSE(resolved->hasConditionalProperties());
    EXPECT_TRUE(styled->hasConditionalProperties());  // the original is left alone
}

}  // namespace
}  // namespace qzsdk
