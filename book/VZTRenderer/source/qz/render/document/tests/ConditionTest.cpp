// Book conditions in the renderer: the variables and functions that read the view and the
// pagination, and conditions over the position solved into ranges (checked against evaluating
// them position by position).
#include <gtest/gtest.h>

#include <functional>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/ConditionSolver.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/session/Session.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"

namespace {

using qzsdk::Condition;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Checks book conditions at three levels: single variables, whole expressions evaluated in a
// context, and expressions solved into position ranges. Expressions are described with leaf, call
// and position, turned into a Condition tree by build, and reached through rootOf. The fixture
// owns the layout state and the view that a context reads, so a test steers the answers by
// changing those two. The solver is tested against the evaluator, then on its own for ranges,
// refusals and nesting depth.
PropertyValue sym(qzsdk::SymbolID id) {
    return PropertyValue::fromSymbol(id);
}
PropertyValue integer(int value) {
    return PropertyValue::fromInt(value, PropertyValue::px);
}

// An expression builder: (op a b ...), each argument a value or a nested builder.
struct Expr {
    // Appends this part to the node it is given. A leaf adds one parameter and a call adds a
    // nested expression, so parts can be combined without knowing their parent.
    std::function<void(Condition&)> fill;
};
Expr leaf(PropertyValue value) {
    return {[value](Condition& node) { node.pushParameter(value); }};
}
// The operator becomes the first parameter of a new inner expression and the arguments follow in
// order. For example, >= with position() and 100 gives the parts >=, position, 100. The order
// matters, because "100 <= p" and "p <= 100" differ.
Expr call(qzsdk::SymbolID op, std::vector<Expr> arguments) {
    return {[op, arguments](Condition& node) {
        Condition* inner = node.pushNewExpression();
        inner->pushParameter(sym(op));
        for (const Expr& a : arguments) a.fill(*inner);
    }};
}
Expr position() {
    return leaf(sym(qzSymbol("position")));
}
// A holder whose one part is the expression (see rootOf).
std::unique_ptr<Condition> build(const Expr& e) {
    auto holder = std::make_unique<Condition>();
    e.fill(*holder);
    return holder;
}

// Every test starts with a fresh layout state and an empty view, inside a running session. The
// session is needed because the context's answer on supported types depends on it.
class ConditionTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(qz::Session::initialize(qz::SessionSettings()), 1001);
        state = std::make_shared<qz::LayoutState>();
        view = std::make_shared<qz::RenderPropertyList>(nullptr);
    }
    void TearDown() override { qz::Session::terminate(); }

    // Hands out the fixture's own state and view, so a change to either shows up in contexts that
    // already exist. The view is passed as a plain pointer and must outlive the context.
    qz::RenderConditionContext context() const {
        return qz::RenderConditionContext(state, view.get());
    }
    // The lookup goes by id alone. An unknown variable and a known one without a value both come
    // back as Unset, so an isUnset check can't tell them apart.
    PropertyValue variable(const char* /*name*/, qzsdk::SymbolID id) const {
        auto* v = Condition::findVariable(id);
        const auto ctx = context();
        return v != nullptr ? v->getValue(&ctx) : PropertyValue::Unset;
    }
    void setView(qzsdk::SymbolID name, PropertyValue value) {
        view->setProperty(name, value, false);
    }

    std::shared_ptr<qz::LayoutState> state;
    std::shared_ptr<qz::RenderPropertyList> view;
};

// The root of a built expression is its one part.
const qzsdk::ICondition* rootOf(const Condition& holder) {
    // The result points into the holder, so the holder has to stay alive while it is used. A
    // holder without parts is returned itself.
    const auto* parts = holder.getExpression();
    return parts != nullptr && !parts->empty() ? parts->front() : &holder;
}

TEST_F(ConditionTest, OrientationAndScreenSizeReadTheView) {
    constexpr auto width = qzSymbol("PRIVATE_view_width"), height = qzSymbol("PRIVATE_view_height");
    EXPECT_TRUE(variable("isLandscape", qzSymbol("isLandscape")).isUnset());
    setView(width, integer(600));
    // The width alone isn't enough: orientation stays unset until both sides are known.
    EXPECT_TRUE(variable("isPortrait", qzSymbol("isPortrait")).isUnset());
    setView(height, integer(600));
    // A square view of 600 by 600 is neither landscape nor portrait, so one isn't simply the
    // negation of the other.
    EXPECT_EQ(variable("isLandscape", qzSymbol("isLandscape")), PropertyValue::False);
    EXPECT_EQ(variable("isPortrait", qzSymbol("isPortrait")), PropertyValue::False);
    setView(height, integer(800));
    EXPECT_EQ(variable("isLandscape", qzSymbol("isLandscape")), PropertyValue::False);
    EXPECT_EQ(variable("isPortrait", qzSymbol("isPortrait")), PropertyValue::True);

    EXPECT_EQ(variable("screenPixelWidth", qzSymbol("screenPixelWidth")).asFloat(), 600.0f);
    // Without layout settings the actual size is the pixel size.
    EXPECT_EQ(variable("screenActualWidth", qzSymbol("screenActualWidth")).asFloat(), 600.0f);
    // The dpi is reached through the section held by the layout state, so both the settings and
    // the section have to be in place first.
    auto section = std::make_shared<qz::RenderDocSection>();
    auto settings = std::make_shared<qz::LayoutSettings>();
    settings->dpi = 144;
    section->setOwnLayoutSettings(settings);
    state->setSection(section);
    // At 144 dpi the 600 pixels count as 300, half the pixel width.
    EXPECT_EQ(variable("screenActualWidth", qzSymbol("screenActualWidth")).asFloat(), 300.0f);
    // "width" wins over the view width.
    setView(qzSymbol("width"), integer(500));
    EXPECT_EQ(variable("screenPixelWidth", qzSymbol("screenPixelWidth")).asFloat(), 500.0f);
    // No "height" was set, so the height still comes from the view.
    EXPECT_EQ(variable("screenPixelHeight", qzSymbol("screenPixelHeight")).asFloat(), 800.0f);
}

TEST_F(ConditionTest, PaginationVariablesReadTheLayoutState) {
    EXPECT_EQ(variable("position", qzSymbol("position")), integer(0));
    state->pageStartIndex = 1200;
    EXPECT_EQ(variable("position", qzSymbol("position")), integer(1200));
    state->lastParagraphMark = 3;
    EXPECT_EQ(variable("paragraphMark", qzSymbol("paragraphMark")), integer(3));
    // This follows the layout status and not the position: the page start is already 1200 here and
    // the answer is still true. It turns false once the status is finished.
    EXPECT_EQ(variable("isFirstPage", qzSymbol("isFirstPage")), PropertyValue::True);
    state->status = qz::LayoutState::kStatusFinished;
    EXPECT_EQ(variable("isFirstPage", qzSymbol("isFirstPage")), PropertyValue::False);
    // The next context is made with no layout state at all, and the variable must answer Unset.
    state.reset();
    EXPECT_TRUE(variable("position", qzSymbol("position")).isUnset());
}

TEST_F(ConditionTest, FunctionsAnswerUnsetFalseOrTheirValue) {
    // One context serves the whole test. The in_page value set on the view further down is seen
    // through it, which turns the last answer from False to True.
    const auto ctx = context();
    struct Case {
        const char* name;
        Expr expression;
        PropertyValue want;
    } const cases[] = {
        {"hasContent()", call(qzSymbol("hasContent"), {}), PropertyValue::Unset},
        {"hasContent(1)", call(qzSymbol("hasContent"), {leaf(integer(1))}), PropertyValue::False},
        {"supports(crop_bleed)",
         call(qzSymbol("qz.supports"), {leaf(sym(qzSymbol("qz.sdl_version")))}),
         PropertyValue::Unset},
        {"layout_type(other)", call(qzSymbol("qz.layout_type"), {leaf(sym(qzSymbol("text")))}),
         PropertyValue::False},
        {"layout_type(in_page)",
         call(qzSymbol("qz.layout_type"), {leaf(sym(qzSymbol("qz.in_page")))}),
         PropertyValue::False},
    };
    for (const Case& c : cases) {
        auto holder = build(c.expression);
        EXPECT_EQ(rootOf(*holder)->evaluate(&ctx), c.want) << c.name;
    }
    setView(qzSymbol("qz.in_page"), PropertyValue::True);
    auto inPage = build(call(qzSymbol("qz.layout_type"), {leaf(sym(qzSymbol("qz.in_page")))}));
    EXPECT_EQ(rootOf(*inPage)->evaluate(&ctx), PropertyValue::True);
}

TEST_F(ConditionTest, SupportedTypesAreThoseTheRendererMakes) {
    const auto ctx = context();
    EXPECT_TRUE(ctx.isSupported(qzSymbol("text")));
    EXPECT_TRUE(ctx.isSupported(qzSymbol("knockout")));
    EXPECT_FALSE(ctx.isSupported(qzSymbol("section")));
    // Supported types are known only while the session runs, so even "text" is refused afterwards.
    // TearDown terminates again, so a second call has to be allowed.
    qz::Session::terminate();
    EXPECT_FALSE(ctx.isSupported(qzSymbol("text")));
}

// Solved ranges agree with evaluating the condition at every position of the domain.
TEST_F(ConditionTest, SolvedRangesMatchEvaluationAtEveryPosition) {
    // The domain includes both ends, 301 positions. The bounds used in the cases lie inside it or
    // at its edge, so the checks cover positions on either side of the inner ones.
    constexpr uint32_t last = 300;
    const auto ge = qzSymbol(">="), lt = qzSymbol("<"), gt = qzSymbol(">"), le = qzSymbol("<=");
    const auto eq = qzSymbol("=="), ne = qzSymbol("!="), andOp = qzSymbol("and"),
               orOp = qzSymbol("or"), notOp = qzSymbol("not");
    struct Case {
        const char* name;
        Expr expression;
    } const cases[] = {
        {"p >= 100 and p < 200", call(andOp, {call(ge, {position(), leaf(integer(100))}),
                                              call(lt, {position(), leaf(integer(200))})})},
        {"100 <= p", call(le, {leaf(integer(100)), position()})},
        {"250 > p", call(gt, {leaf(integer(250)), position()})},
        {"not p < 10", call(notOp, {call(lt, {position(), leaf(integer(10))})})},
        {"p == 5 or p == 7", call(orOp, {call(eq, {position(), leaf(integer(5))}),
                                         call(eq, {position(), leaf(integer(7))})})},
        {"p != 42", call(ne, {position(), leaf(integer(42))})},
        {"p > 10 and isPortrait", call(andOp, {call(gt, {position(), leaf(integer(10))}),
                                               leaf(sym(qzSymbol("isPortrait")))})},
        {"p < 0", call(lt, {position(), leaf(integer(0))})},
    };
    // At 600 by 800 the view is portrait, which makes isPortrait true and leaves the case that
    // uses it to depend on the position alone.
    setView(qzSymbol("PRIVATE_view_width"), integer(600));
    setView(qzSymbol("PRIVATE_view_height"), integer(800));
    const auto ctx = context();
    for (const Case& c : cases) {
        auto holder = build(c.expression);
        const qzsdk::ICondition* root = rootOf(*holder);
        const auto solved = qz::solveCondition(root, last, &ctx);
        // Even "p < 0", which matches nothing, must give a set, because it does mention the
        // position.
        ASSERT_TRUE(solved) << c.name;
        for (uint32_t p = 0; p <= last; ++p) {
            // The evaluator reads the position from the layout state. The value 300 is left behind
            // when the next case is solved, so the solver's result must not depend on the current
            // position.
            state->pageStartIndex = static_cast<int32_t>(p);
            // Membership is tested by intersecting the single position with the solution, which
            // leaves one element or none. For the first case, 100 stays and 200 drops out, since
            // its upper bound is exclusive.
            qzds::ValueSet at(p, p);
            at.intersect(*solved);
            const bool inSet = at.getCardinality() == 1;
            // Only True counts as a match; False and Unset both mean the position must be missing
            // from the set.
            EXPECT_EQ(inSet, root->evaluate(&ctx) == PropertyValue::True) << c.name << " at " << p;
        }
    }
}

TEST_F(ConditionTest, SolverShapesAndFailures) {
    const auto ctx = context();
    // The holder lives just for the call, so a solution has to stand on its own without pointing
    // into the condition.
    auto solve = [&](const Expr& e) {
        auto holder = build(e);
        return qz::solveCondition(rootOf(*holder), 1000, &ctx);
    };
    const auto eq = qzSymbol("==");
    // Touching ranges stay apart.
    const auto two = solve(call(qzSymbol("or"), {call(eq, {position(), leaf(integer(5))}),
                                                 call(eq, {position(), leaf(integer(6))})}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->ranges(), (std::vector<qzds::Range>{{5, 5}, {6, 6}}));
    // Complement reaches beyond the domain.
    const auto beyond =
        solve(call(qzSymbol("not"), {call(qzSymbol("<"), {position(), leaf(integer(10))})}));
    ASSERT_TRUE(beyond);
    // The domain given was 1000, yet the range runs to 4294967295. Code that needs positions
    // inside the domain has to clip the result.
    EXPECT_EQ(beyond->ranges(), (std::vector<qzds::Range>{{10, UINT32_MAX}}));
    // -1 is the bound 2^32 - 1.
    const auto none = solve(call(qzSymbol(">"), {position(), leaf(integer(-1))}));
    ASSERT_TRUE(none);
    // As unsigned, -1 becomes 4294967295, and no 32-bit position is greater. The result is a set
    // that is empty, which differs from having no solution.
    EXPECT_EQ(none->getCardinality(), 0u);
    // No position at all: no solution (not the empty set).
    EXPECT_FALSE(solve(leaf(sym(qzSymbol("isLandscape")))));
    EXPECT_FALSE(solve(call(
        qzSymbol("and"), {leaf(sym(qzSymbol("isLandscape"))), leaf(sym(qzSymbol("isPortrait")))})));
    // A null condition also gives no solution and doesn't throw.
    EXPECT_FALSE(qz::solveCondition(nullptr, 1000, &ctx));
    // Shapes that cannot be solved.
    const Expr failing[] = {
        call(qzSymbol(">"), {position(), position()}),
        call(qzSymbol("and"), {call(qzSymbol(">"), {position(), leaf(integer(10))}),
                               leaf(PropertyValue::fromInt(3, PropertyValue::px))}),
        call(qzSymbol("+"), {position(), leaf(integer(1))}),
        call(qzSymbol(">"), {position(), leaf(integer(1)), leaf(integer(2))}),
    };
    // These throw, a third outcome beside a set and no solution: position on both sides, a plain
    // number as an operand of "and", arithmetic in place of a test, and a comparison with three
    // operands.
    for (const Expr& e : failing) EXPECT_THROW(solve(e), std::invalid_argument);
}

TEST_F(ConditionTest, NestingBeyondTheBookLimitIsRefused) {
    Expr deep = call(qzSymbol(">"), {position(), leaf(integer(1))});
    // Each turn wraps the expression once more, so the nesting ends up past the limit whatever its
    // value is.
    for (unsigned i = 0; i < qzsdk::kMaxConditionDepth + 5; ++i) {
        deep = call(qzSymbol("not"), {deep});
    }
    const auto ctx = context();
    auto holder = build(deep);
    // The tree is built outside the expectation, so building it has to succeed and the refusal has
    // to come from the solver.
    EXPECT_THROW(qz::solveCondition(rootOf(*holder), 10, &ctx), std::invalid_argument);
}

}  // namespace
