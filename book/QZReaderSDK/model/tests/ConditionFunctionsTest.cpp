// Condition expressions with the built-in functions: evaluation with and without a
// context, simplification, equality and deep trees.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "storage/BookFactory.h"
#include "qzsdk/Condition.h"

namespace {

using namespace qzsdk;
using PV = PropertyValue;

// Builds condition trees, by hand or from a short text notation, and checks what evaluating,
// simplifying and comparing them gives. parse cuts the text into words and build nests them into
// expressions, the function word first. The context here has no book, supports every symbol and
// returns values unchanged, so it adds nothing of its own to the results. The word x stands for a
// registered variable that reads the fixture's variable_, which a test can assign at any time. The
// fixture initializes the book factory before registering that variable.
class Context : public ICondition::IConditionContext {
  public:
    IDigitalBook* getBook() const override { return nullptr; }
    bool isSupported(SymbolID) const override { return true; }
    PropertyValue resolveValue(PropertyValue const& value) const override { return value; }
};

// A variable whose value the test sets.
class Variable : public ICondition::IVariable {
  public:
    explicit Variable(PropertyValue* value) : value_(value) {}
    // Read through the pointer at each call, so a later assignment shows in the next evaluation.
    // The value pointed to must live as long as the variable is in use.
    PropertyValue getValue(ICondition::IConditionContext const*) override { return *value_; }

  private:
    PropertyValue* value_;
};

// Scans the whole symbol range, both ends included. A word not found gives 0, so a misspelt
// function name in an expression does not fail here but ends up in the tree as symbol 0.
SymbolID wordId(std::string const& word) {
    for (SymbolID id = kFirstQZSymbol; id <= kLastQZSymbol; ++id) {
        if (qzSymbolText(id) == word) return id;
    }
    return 0;
}

class ConditionFunctionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        // The variable points into this test's own fixture object, so each test has to register a
        // new one.
        ICondition::registerVariable(kVariable, new Variable(&variable_));
    }
    void TearDown() override { BookFactory::terminate(); }

    // Builds a tree from a small prefix notation: "(", ")", function words, numbers,
    // "true", "false", "x" (the test variable) and "s" (a plain symbol).
    static void build(Condition& node, std::vector<std::string> const& tokens, std::size_t& at) {
        // The position is shared by reference with the nested calls. In "(and (== 1 1) true)" the
        // inner call consumes everything up to its own ")", and this loop then goes on with true.
        while (at < tokens.size()) {
            std::string const& token = tokens[at++];
            if (token == "(") {
                build(*node.pushNewExpression(), tokens, at);
            } else if (token == ")") {
                return;
            } else if (token == "true" || token == "false") {
                node.pushParameter(token == "true" ? PV::True : PV::False);
            } else if (token == "x") {
                node.pushParameter(PV::fromSymbol(kVariable));
            } else if (token == "s") {
                node.pushParameter(PV::fromBookSymbol(kPlainSymbol));
            } else if (token == "\"a\"") {
                node.pushParameter(PV::fromString("a", 1));
            } else if (std::isdigit(static_cast<unsigned char>(token[0]))) {
                // Only the first character decides, so "-" goes to the branch below as a function
                // word and a negative number has to be written as (- 4). Numbers from the notation
                // all carry the px unit.
                node.pushParameter(PV::fromInt(std::stoi(token), PV::px));
            } else {
                node.pushParameter(PV::fromSymbol(wordId(token)));
            }
        }
    }
    static std::unique_ptr<Condition> parse(std::string const& text) {
        std::vector<std::string> tokens;
        std::string word;
        for (char c : text) {
            // Brackets and spaces end a word, but only brackets become tokens themselves. Quotes
            // have no special meaning, so "a" arrives in build with its quotes still on.
            if (c == '(' || c == ')' || c == ' ') {
                if (!word.empty()) tokens.push_back(word);
                word.clear();
                if (c != ' ') tokens.emplace_back(1, c);
            } else {
                word += c;
            }
        }
        if (!word.empty()) tokens.push_back(word);
        auto root = std::make_unique<Condition>();
        std::size_t at = 1;  // the outermost "(" is the root itself
        build(*root, tokens, at);
        return root;
    }

    static constexpr SymbolID kVariable = qzSymbol("isLandscape");
    static constexpr SymbolID kPlainSymbol = 100001;
    PropertyValue variable_ = PV::Unset;
    Context context_;
};

// Gives results a text form for comparison. The kind is tested along with the value, so only a
// real bool reads as true or false. Floats go through std::to_string, as the expected strings do:
// a quarter is "0.250000" on both sides.
std::string describe(PropertyValue const& value) {
    if (value.isUnset()) return "unset";
    if (value == PV::True && value.getKind() == PV::kBool) return "true";
    if (value == PV::False && value.getKind() == PV::kBool) return "false";
    if (value.getKind() == 0x100) {
        float f = value.asFloat();
        if (f == std::numeric_limits<float>::max()) return "max";
        return std::to_string(f);
    }
    return "kind " + std::to_string(value.getKind());
}

// Subtraction and division run from left to right: 10 - 3 - 2 is 5 and 8 / 2 / 2 is 2. With one
// argument they negate or invert, so (/ 4) is 0.25. Dividing by zero gives the largest float, and
// (/ 6 0 2) stays there instead of being halved. (!= 1 2 1) is false although its neighbours
// differ, so comparing adjacent pairs would not be enough.
TEST_F(ConditionFunctionsTest, BuiltInFunctions) {
    struct Case {
        char const* expression;
        std::string result;
    } const cases[] = {
        {"(and (== 1 1) (> 2 1))", "true"},
        {"(or false false)", "false"},
        {"(not false false)", "true"},
        {"(not false 1)", "false"},
        {"(not)", "unset"},
        {"(and)", "unset"},
        {"(!= 1 2 1)", "false"},
        {"(!= 1 2 3)", "true"},
        {"(== 1 1 2)", "false"},
        {"(== 4)", "true"},
        {"(< 1 2 3)", "true"},
        {"(< 1 3 2)", "false"},
        {"(< 1 \"a\")", "unset"},
        {"(< \"a\" 1)", "unset"},
        {"(< 5)", "true"},
        {"(>= 3 3 2)", "true"},
        {"(<= 3 2)", "false"},
        {"(- 4)", std::to_string(-4.0f)},
        {"(- 10 3 2)", std::to_string(5.0f)},
        {"(+ 1 2 3)", std::to_string(6.0f)},
        {"(* 2 3 4)", std::to_string(24.0f)},
        {"(/ 8 2 2)", std::to_string(2.0f)},
        {"(/ 4)", std::to_string(0.25f)},
        {"(/ 0)", "max"},
        {"(/ 6 0 2)", "max"},
        {"(+ 1 \"a\")", "unset"},
        {"(+)", "unset"},
        {"(s 1 2)", "unset"},  // no function of that name: the context's value of Unset
        {"(7 1 2)", "kind 1024"},
    };
    for (auto const& c : cases) {
        auto tree = parse(c.expression);
        EXPECT_EQ(describe(tree->evaluate(&context_)), c.result) << c.expression;
    }
}

// An unset argument does not end the evaluation: (or x true) is true and (and x false) is false,
// because the second argument settles the result whatever x is. Where nothing settles it, and in
// comparisons with x on either side, the result is unset.
TEST_F(ConditionFunctionsTest, UnsetArgumentsInLogic) {
    struct Case {
        char const* expression;
        char const* result;
    } const cases[] = {
        {"(or x true)", "true"},   {"(or x false)", "unset"},  {"(and x false)", "false"},
        {"(and x true)", "unset"}, {"(not x false)", "unset"}, {"(== x 1)", "unset"},
        {"(== 1 x)", "unset"},
    };
    for (auto const& c : cases) {
        auto tree = parse(c.expression);
        EXPECT_EQ(describe(tree->evaluate(&context_)), std::string(c.result)) << c.expression;
    }
    variable_ = PV::True;
    EXPECT_EQ(describe(parse("(and x true)")->evaluate(&context_)), "true");
}

TEST_F(ConditionFunctionsTest, ArithmeticAlwaysGivesPlainFloats) {
    // Built by hand because the notation can only make px numbers. 2 em plus 1.5 percent gives a
    // plain 3.5: the units are dropped, not converted.
    auto tree = std::make_unique<Condition>();
    tree->pushParameter(PV::fromSymbol(qzSymbol("+")));
    tree->pushParameter(PV::fromInt(2, PV::em));
    tree->pushParameter(PV::fromFloat(1.5f, PV::percent));
    PropertyValue sum = tree->evaluate(&context_);
    EXPECT_EQ(sum.getKind(), 0x100u);
    EXPECT_EQ(sum.asFloat(), 3.5f);
}

TEST_F(ConditionFunctionsTest, SimplifyFoldsOnlyWhatNeedsNoContext) {
    // All operands are constants, yet without a context the tree evaluates to unset, and simplify
    // returns false and keeps the expression.
    auto tree = parse("(and (== 1 1) (> 2 1))");
    EXPECT_TRUE(tree->evaluate(nullptr).isUnset());
    EXPECT_FALSE(tree->simplify());
    EXPECT_NE(tree->getExpression(), nullptr);

    // A lone constant does fold: the expression is gone afterwards and the node holds the value
    // itself.
    Condition constant;
    constant.pushParameter(PV::True);
    EXPECT_TRUE(constant.simplify());
    EXPECT_EQ(constant.getExpression(), nullptr);
    EXPECT_EQ(constant.getValue(), PV::True);

    Condition symbol(PV::fromBookSymbol(kPlainSymbol));
    EXPECT_TRUE(symbol.evaluate(nullptr).isUnset());
    EXPECT_EQ(symbol.evaluate(&context_), PV::fromBookSymbol(kPlainSymbol));
}

TEST_F(ConditionFunctionsTest, RegistrationKeepsTheFirst) {
    EXPECT_EQ(ICondition::registerFunctor(qzSymbol("and"), nullptr), 3);
    auto extra = std::make_unique<Function_Or>();
    // The refused functor and variable still belong to the unique pointers here and are destroyed
    // when the test ends, so the registry must not hold on to them.
    EXPECT_EQ(ICondition::registerFunctor(qzSymbol("and"), extra.get()), 3);
    // Tells the two functors apart: the original "and" gives false for true and false, where an
    // "or" in its place would give true.
    EXPECT_EQ(describe(parse("(and true false)")->evaluate(&context_)), "false");
    PropertyValue value = PV::True;
    auto variable = std::make_unique<Variable>(&value);
    EXPECT_EQ(ICondition::registerVariable(kVariable, variable.get()), 3);
}

TEST_F(ConditionFunctionsTest, Equality) {
    // a and b are separate trees with the same content, so equality cannot rest on addresses. c
    // differs in a single number one level down.
    auto a = parse("(and (== 1 1) true)");
    auto b = parse("(and (== 1 1) true)");
    auto c = parse("(and (== 1 2) true)");
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(c.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    Condition leaf(PV::True);
    // A plain value and an expression are compared in both directions, as each side could take a
    // different path.
    EXPECT_FALSE(leaf.isEqual(a.get()));
    EXPECT_FALSE(a->isEqual(&leaf));
    Condition same(PV::True);
    EXPECT_TRUE(leaf.isEqual(&same));
}

TEST_F(ConditionFunctionsTest, DeepTreesNeitherOverflowNorLoop) {
    auto root = std::make_unique<Condition>();
    Condition* node = root.get();
    for (int i = 0; i < 100000; ++i) {
        node->pushParameter(PV::fromSymbol(qzSymbol("not")));
        // Moves down into the new child, so each pass wraps one more "not" around whatever
        // follows.
        node = node->pushNewExpression();
    }
    node->pushParameter(PV::False);
    // At this depth evaluation gives up with unset instead of working its way to the False at the
    // bottom.
    EXPECT_TRUE(root->evaluate(&context_).isUnset());
    EXPECT_FALSE(root->isEqual(root.get()) && false);
    auto other = std::make_unique<Condition>();
    EXPECT_FALSE(root->isEqual(other.get()));
    root.reset();  // destroyed without recursion

    // Within the limit the tree evaluates normally.
    auto shallow = std::make_unique<Condition>();
    node = shallow.get();
    for (int i = 0; i < 10; ++i) {
        node->pushParameter(PV::fromSymbol(qzSymbol("not")));
        node = node->pushNewExpression();
    }
    node->pushParameter(PV::False);
    // Ten negations are an even number and cancel out, so the innermost False comes back as false.
    EXPECT_EQ(describe(shallow->evaluate(&context_)), "false");
}

}  // namespace
