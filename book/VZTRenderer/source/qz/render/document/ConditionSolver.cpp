// The solving walk over a condition's tree, combining position sets with the book SDK's
// solvers.
#include "qz/render/document/ConditionSolver.h"

#include <stdexcept>
#include <vector>

#include "positions/PositionConditions.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::qzSymbol;
using SolvedSet = std::shared_ptr<qzds::ValueSet>;

// Solving goes bottom up: solveNode solves the parts of a compound first, and combineParts then
// joins their sets under the operator. A null set means that a subtree does not mention the
// position; it is not an empty set. Such a subtree is left alone until an enclosing compound needs
// its value and evaluates it in the context. Whatever depends on the position but cannot be
// expressed as a set ends in failToSolve.
constexpr qzsdk::SymbolID kSolvedPosition = qzSymbol("position");
constexpr qzsdk::SymbolID kSolverNot = qzSymbol("not");

[[noreturn]] void failToSolve() {
    throw std::invalid_argument("Failed to solve functor");
}

// With the position on the right, ">" and "<" (and their inclusive forms) trade places.
qzsdk::SymbolID mirroredOperator(qzsdk::SymbolID op) {
    // For example, "10 < position" is solved as "position > 10".
    if (op == qzSymbol(">")) return qzSymbol("<");
    if (op == qzSymbol("<")) return qzSymbol(">");
    if (op == qzSymbol(">=")) return qzSymbol("<=");
    if (op == qzSymbol("<=")) return qzSymbol(">=");
    // The remaining operators mean the same whichever side the position is on.
    return op;
}

// Returns null for an operator that has no set form, which combineParts turns into a failure.
std::unique_ptr<qzsdk::BinaryFunctorSolver> solverFor(qzsdk::SymbolID op) {
    if (op == qzSymbol("or")) return std::make_unique<qzsdk::OrSolver>();
    if (op == qzSymbol("and")) return std::make_unique<qzsdk::AndSolver>();
    if (op == qzSymbol("!=")) return std::make_unique<qzsdk::NotEqualSolver>();
    struct Comparison {
        qzsdk::SymbolID op;
        qzds::Range::Comparator comparator;
    };
    static constexpr Comparison kComparisons[] = {
        {qzSymbol("=="), qzds::Range::kEqual},        {qzSymbol(">"), qzds::Range::kGreater},
        {qzSymbol(">="), qzds::Range::kGreaterEqual}, {qzSymbol("<"), qzds::Range::kLess},
        {qzSymbol("<="), qzds::Range::kLessEqual},
    };
    for (const Comparison& c : kComparisons) {
        if (c.op == op) return std::make_unique<qzsdk::ComparatorSolver>(c.comparator);
    }
    return nullptr;
}

SolvedSet solveNode(const qzsdk::ICondition* condition, uint32_t lastId,
                    const qzsdk::ICondition::IConditionContext* context, unsigned depth);

// A compound whose parts were solved: combines their sets under the operator.
SolvedSet combineParts(const std::vector<qzsdk::ICondition*>& parts, std::vector<SolvedSet>& solved,
                       const qzsdk::ICondition::IConditionContext* context) {
    // The operator is part 0 and the operands follow. The solved list runs parallel to the parts,
    // so the same index serves both.
    const qzsdk::PropertyValue op = parts[0]->getValue();
    if (!op.isSymbol()) failToSolve();
    if (op.getPayload() == kSolverNot) {
        if (parts.size() != 2 || !solved[1]) failToSolve();
        // The set is inverted in place. Each mention of the position creates its own set, so no
        // other branch sees the change.
        solved[1]->invert();
        return solved[1];
    }
    if (parts.size() != 3) failToSolve();
    qzsdk::SymbolID symbol = op.getPayload();
    // An unsolved left operand means that the position stands on the right.
    if (!solved[1]) symbol = mirroredOperator(symbol);
    auto solver = solverFor(symbol);
    if (!solver) failToSolve();
    SolvedSet result;
    if (solved[1] && solved[2]) {
        result = solver->combine(solved[1], solved[2]);
    } else {
        const size_t setSide = solved[1] ? 1 : 2;
        // Gives the other operand's index: 3 - 1 = 2 and 3 - 2 = 1.
        const size_t valueSide = 3 - setSide;
        // The operand without a set does not depend on the position, so a single value from the
        // context stands for it.
        result = solver->apply(solved[setSide], parts[valueSide]->evaluate(context));
    }
    // A null result must not escape, since the caller would read it as a condition independent of
    // the position.
    if (!result) failToSolve();
    return result;
}

SolvedSet solveNode(const qzsdk::ICondition* condition, uint32_t lastId,
                    const qzsdk::ICondition::IConditionContext* context, unsigned depth) {
    if (condition == nullptr) return nullptr;
    // The root has depth 0, and a depth equal to the limit is still accepted.
    if (depth > qzsdk::kMaxConditionDepth) failToSolve();
    const std::vector<qzsdk::ICondition*>* parts = condition->getExpression();
    if (parts == nullptr) {
        const qzsdk::PropertyValue value = condition->getValue();
        if (value.isSymbol() && value.getPayload() == kSolvedPosition) {
            // The bare position starts as the whole range from 0 to the last id, for the
            // comparison around it to narrow.
            return std::make_shared<qzds::ValueSet>(0, lastId);
        }
        return nullptr;
    }
    if (parts->empty()) return nullptr;
    std::vector<SolvedSet> solved;
    solved.reserve(parts->size());
    bool anySet = false;
    for (const qzsdk::ICondition* part : *parts) {
        // Unsolved parts are stored as null too, the operator included, to keep the indexes
        // aligned with the parts.
        solved.push_back(solveNode(part, lastId, context, depth + 1));
        anySet = anySet || solved.back() != nullptr;
    }
    // Returning before the operator is looked at lets position-free compounds use functions that
    // have no solver.
    if (!anySet) return nullptr;
    return combineParts(*parts, solved, context);
}

}  // namespace

std::shared_ptr<qzds::ValueSet> solveCondition(
    const qzsdk::ICondition* condition, uint32_t lastPositionId,
    const qzsdk::ICondition::IConditionContext* context) {
    return solveNode(condition, lastPositionId, context, 0);
}

}  // namespace qz
