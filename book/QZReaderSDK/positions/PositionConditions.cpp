// Solving position conditions into PID sets, and PID lookups over section map entries.
#include "positions/PositionConditions.h"

#include <algorithm>
#include <limits>

#include "model/LayoutImpl.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Turns template conditions on the reading position into sets of PIDs, and converts between PIDs
// and positions over a section's map entries. solvePositionCondition works from the leaves up:
// operands that depend on the position yield sets, the others constants, and a solver chosen by
// the operator joins the two. A null set means that there is no position in the operand or that it
// cannot be solved, and callers pass it upward. The solvers change their sets in place.
// selectTemplateRanges then gives each template the PIDs that earlier ones left over.
constexpr std::uint32_t kAllPids = std::numeric_limits<std::uint32_t>::max();

constexpr SymbolID kCondition = 171;
constexpr SymbolID kPositionVariable = 183;
constexpr SymbolID kAnchorFunction = 266;
constexpr SymbolID kOr = 291;
constexpr SymbolID kAnd = 292;
constexpr SymbolID kNot = 293;
constexpr SymbolID kEqual = 294;
constexpr SymbolID kNotEqual = 295;
constexpr SymbolID kGreater = 296;
constexpr SymbolID kGreaterEqual = 297;
constexpr SymbolID kLess = 298;
constexpr SymbolID kLessEqual = 299;

bool isBool(PropertyValue const& value) {
    return value.getKind() == PropertyValue::kBool;
}

// Both ends are included. Each call makes a new set, which matters because the solvers modify the
// one they are given.
ValueSetPtr wholeRange(std::uint32_t last) {
    return std::make_shared<qzds::ValueSet>(0, last);
}

// The condition a layout carries in its own property list; null when none.
ICondition const* layoutCondition(IConditionalLayout& layout) {
    std::shared_ptr<__PropertyList> properties = layout.getPropertyList();
    return properties ? properties->getProperty(kCondition).asCondition() : nullptr;
}

// The PID of the anchor that an `anchor` call names.
PropertyValue anchorPid(std::vector<ICondition*> const& call, AnchorConditionContext& context) {
    // The call holds the function name first and the anchor's name second. Unset is returned when
    // the name, the book content, the anchor record or the PID map is not available.
    if (call.size() < 2 || call[1] == nullptr) return PropertyValue::Unset;
    PropertyValue name = call[1]->evaluate(&context);
    if (!name.isSymbol()) return PropertyValue::Unset;
    IDigitalBook* book = context.getBook();
    std::shared_ptr<IBookContent> content;
    AnchorRecord record;
    if (book == nullptr || book->getBookContent(content) != 0 || !content ||
        content->getAnchorRecord(name.getPayload(), record) != 0) {
        return PropertyValue::Unset;
    }
    std::vector<PIDMapEntry> const* map = context.getPIDMap();
    if (map == nullptr || map->empty()) return PropertyValue::Unset;
    std::uint32_t pid = 0;
    // A target the map does not cover counts as its end.
    if (positionToPID(*map, record.position, pid) != 0) pid = map->back().pid;
    return PropertyValue::fromUnsignedInt(pid);
}

// The constant value of an operand that has no set.
PropertyValue constantOf(ICondition const& operand, AnchorConditionContext* context) {
    // Anchor calls are taken out here because their value comes from the context's PID map; other
    // operands are simply evaluated. Without a context, a call headed by a symbol stays Unset.
    std::vector<ICondition*> const* call = operand.getExpression();
    if (call != nullptr && !call->empty() && call->front() != nullptr) {
        PropertyValue head = call->front()->evaluate(context);
        if (head.isSymbol()) {
            if (context == nullptr) return PropertyValue::Unset;
            if (head.getPayload() == kAnchorFunction) return anchorPid(*call, *context);
        }
    }
    return operand.evaluate(context);
}

std::unique_ptr<BinaryFunctorSolver> solverFor(SymbolID op) {
    switch (op) {
        case kOr:
            return std::make_unique<OrSolver>();
        case kAnd:
            return std::make_unique<AndSolver>();
        case kEqual:
            return std::make_unique<ComparatorSolver>(qzds::Range::kEqual);
        case kNotEqual:
            return std::make_unique<NotEqualSolver>();
        case kGreater:
            return std::make_unique<ComparatorSolver>(qzds::Range::kGreater);
        case kGreaterEqual:
            return std::make_unique<ComparatorSolver>(qzds::Range::kGreaterEqual);
        case kLess:
            return std::make_unique<ComparatorSolver>(qzds::Range::kLess);
        case kLessEqual:
            return std::make_unique<ComparatorSolver>(qzds::Range::kLessEqual);
        default:
            // An operator not listed has no solver, which makes the whole condition unsolvable.
            return nullptr;
    }
}

// With the constant on the left, `5 < position` reads as `position > 5`.
SymbolID mirrored(SymbolID op) {
    switch (op) {
        case kGreater:
            return kLess;
        case kLess:
            return kGreater;
        case kGreaterEqual:
            return kLessEqual;
        case kLessEqual:
            return kGreaterEqual;
        default:
            // Or, and, equal and not equal mean the same with their sides exchanged.
            return op;
    }
}

}  // namespace

// Solvers.

ValueSetPtr AndSolver::combine(ValueSetPtr const& left, ValueSetPtr const& right) {
    if (!left || !right) return nullptr;
    // The result is the left set itself, changed in place; the right one is only read.
    left->intersect(*right);
    return left;
}

ValueSetPtr AndSolver::apply(ValueSetPtr const& set, PropertyValue const& constant) {
    if (!set || !isBool(constant)) return nullptr;
    // `and false` empties the set, while `and true` leaves it as it is.
    if (constant.getPayload() == 0) set->reset();
    return set;
}

ValueSetPtr OrSolver::combine(ValueSetPtr const& left, ValueSetPtr const& right) {
    if (!left || !right) return nullptr;
    left->add(*right);
    return left;
}

ValueSetPtr OrSolver::apply(ValueSetPtr const& set, PropertyValue const& constant) {
    if (!set || !isBool(constant)) return nullptr;
    // `or true` widens the set beyond maxPid; selectTemplateRanges cuts it back when it intersects
    // with the PIDs still free.
    if (constant.getPayload() != 0) *set = qzds::ValueSet(0, kAllPids);
    return set;
}

ValueSetPtr ComparatorSolver::combine(ValueSetPtr const&, ValueSetPtr const&) {
    // A comparison between two operands that both depend on the position has no solution here.
    return nullptr;
}

ValueSetPtr ComparatorSolver::apply(ValueSetPtr const& set, PropertyValue const& constant) {
    if (!set || !constant.isNumber()) return nullptr;
    std::int32_t value = 0;
    if (constant.isFloat()) {
        float f = constant.asFloat();
        // Toward zero; a value outside 32 bits has no PID to compare with.
        if (!(f > -2147483649.0f && f < 2147483648.0f)) return nullptr;
        // The fraction is dropped before comparing, so a constant of 12.9 is compared as 12. NaN
        // fails the range test above and gives null.
        value = static_cast<std::int32_t>(f);
    } else {
        value = constant.asInt();
    }
    set->constrain(comparator_, static_cast<std::uint32_t>(value));
    return set;
}

ValueSetPtr NotEqualSolver::apply(ValueSetPtr const& set, PropertyValue const& constant) {
    // For `position != 5` the set is first narrowed to 5 and then inverted.
    ValueSetPtr equal = ComparatorSolver::apply(set, constant);
    if (equal) equal->invert();
    return equal;
}

// Solving.

ValueSetPtr solvePositionCondition(ICondition const* condition, std::uint32_t maxPid,
                                   AnchorConditionContext* context) {
    // With maxPid 100, `position > 5 and position < 20` first solves its operands to 6 to 100 and
    // 0 to 19; the `and` solver then intersects them to 6 to 19. A bare position variable is the
    // whole range from 0 to maxPid.
    if (condition == nullptr) return nullptr;
    std::vector<ICondition*> const* operands = condition->getExpression();
    if (operands == nullptr || operands->empty()) {
        PropertyValue value = condition->getValue();
        if (value.isSymbol() && value.getPayload() == kPositionVariable) return wholeRange(maxPid);
        return nullptr;
    }
    std::vector<ValueSetPtr> sets;
    sets.reserve(operands->size());
    bool any = false;
    for (ICondition const* operand : *operands) {
        sets.push_back(solvePositionCondition(operand, maxPid, context));
        any = any || sets.back();
    }
    // When no operand gave a set, there is nothing to narrow and the constants need not be
    // evaluated.
    if (!any) return nullptr;
    std::vector<PropertyValue> constants;
    constants.reserve(operands->size());
    for (std::size_t i = 0; i < operands->size(); ++i) {
        ICondition const* operand = (*operands)[i];
        if (sets[i] || operand == nullptr) {
            // The placeholder keeps constants[i] in step with operand i.
            constants.push_back(PropertyValue::Unset);
        } else if (i == 0 && operand->getExpression() == nullptr) {
            constants.push_back(operand->getValue());  // the operator names itself
        } else {
            constants.push_back(constantOf(*operand, context));
        }
    }
    // The first operand must be the operator's symbol; anything else makes the condition
    // unsolvable.
    if (!constants[0].isSymbol()) return nullptr;
    SymbolID op = constants[0].getPayload();
    if (op == kNot) {
        if (operands->size() != 2 || !sets[1]) return nullptr;
        sets[1]->invert();
        return sets[1];
    }
    if (operands->size() != 3) return nullptr;
    // The operator is mirrored before its solver is chosen, because `apply` takes the set as the
    // left side. For `5 < position` the set is sets[2], the constant is constants[1] and the
    // operator becomes kGreater.
    bool mirror = !sets[1] && sets[2];
    if (mirror) op = mirrored(op);
    std::unique_ptr<BinaryFunctorSolver> solver = solverFor(op);
    if (!solver) return nullptr;
    if (sets[1] && sets[2]) return solver->combine(sets[1], sets[2]);
    if (mirror) return solver->apply(sets[2], constants[1]);
    return solver->apply(sets[1], constants[2]);
}

// Finds the variable at any depth without solving anything, so a condition can mention the
// position and still turn out unsolvable in selectTemplateRanges.
bool mentionsPosition(ICondition const* condition) {
    if (condition == nullptr) return false;
    std::vector<ICondition*> const* operands = condition->getExpression();
    if (operands == nullptr || operands->empty()) {
        PropertyValue value = condition->getValue();
        return value.isSymbol() && value.getPayload() == kPositionVariable;
    }
    return std::any_of(operands->begin(), operands->end(), mentionsPosition);
}

int classifyTemplates(std::vector<std::shared_ptr<IConditionalLayout>> const& layouts) {
    constexpr int kNoPositionConditions = 58;
    constexpr int kMixed = 59;
    std::size_t mentioning = 0;
    for (auto const& layout : layouts) {
        if (layout && mentionsPosition(layoutCondition(*layout))) ++mentioning;
    }
    if (mentioning == 0) return kNoPositionConditions;
    // At most one template may lack a position condition. Of three templates, two with such a
    // condition give 2 + 1 >= 3 and so 0; only one gives 2 >= 3, which fails, and so 59.
    return mentioning + 1 >= layouts.size() ? 0 : kMixed;
}

// Earlier templates win. With maxPid 100, a first template for `position < 50` gets 0 to 49, and a
// second one without a condition gets the remaining 50 to 100.
int selectTemplateRanges(std::vector<std::shared_ptr<IConditionalLayout>> const& layouts,
                         AnchorConditionContext* context, std::uint32_t maxPid,
                         std::vector<TemplateRange>& out) {
    qzds::ValueSet remaining(0, maxPid);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        ICondition const* condition = layouts[i] ? layoutCondition(*layouts[i]) : nullptr;
        ValueSetPtr set =
            condition ? solvePositionCondition(condition, maxPid, context) : wholeRange(maxPid);
        // A condition that does not depend on the position also ends here, since it has no set.
        // Ranges already added to `out` stay there.
        if (!set) return 1;
        set->intersect(remaining);
        // Added even when the set is empty, together with the index, so the caller can still find
        // the layout after sorting the ranges.
        out.push_back({static_cast<int>(i), set});
        remaining.subtract(*set);
    }
    return 0;
}

// Lookups.

int positionToPID(std::vector<PIDMapEntry> const& map, Position const& position,
                  std::uint32_t& pid) {
    // Picks the element's last entry that starts at or before the offset and adds the distance
    // from it. With entries at offset 0 for PID 100 and offset 11 for PID 130, offset 13 gives
    // 132. `pid` is written only on success.
    ElementID element = position.getElementID();
    ElementOffset const& offset = position.getElementOffset();
    std::uint32_t d = offset.storage().size() == 4 ? offset.value() : 0;
    std::size_t chosen = map.size();
    bool laterRun = false;  // a later entry of the element starts further on
    for (std::size_t i = 0; i < map.size(); ++i) {
        if (map[i].elementId != element) continue;
        // A point offset takes the first entry of the element, whatever that entry's offset is.
        if (offset.kind() == ElementOffset::Point) {
            pid = map[i].pid;
            return 0;
        }
        if (map[i].offset <= d) {
            chosen = i;
            laterRun = false;
        } else if (chosen != map.size()) {
            laterRun = true;
        }
    }
    // Either the element is not in the map or all its entries start after the offset.
    if (chosen == map.size()) return result::kInvalidArgument;
    PIDMapEntry const& entry = map[chosen];
    // The element's last run ends where the next entry's PIDs begin.
    if (!laterRun && chosen + 1 < map.size()) {
        // With offset 11 at PID 130 and the next entry at PID 135, the run ends at offset 11 + 5 -
        // 1 = 15, so 16 is refused. The last entry of the map has no successor and therefore no
        // such bound.
        std::int64_t bound =
            std::int64_t{entry.offset} + (std::int64_t{map[chosen + 1].pid} - entry.pid) - 1;
        if (std::int64_t{d} > bound) return result::kInvalidArgument;
    }
    // Summed in 64 bits so that a result above the 32-bit range is detected and does not wrap.
    std::uint64_t result = std::uint64_t{entry.pid} + (d - entry.offset);
    if (result > kAllPids) return result::kInvalidArgument;
    pid = static_cast<std::uint32_t>(result);
    return 0;
}

int pidToPosition(std::vector<PIDMapEntry> const& map, std::uint32_t pid, Position& out) {
    // The binary search needs the map in ascending PID order. It finds the last entry at or below
    // the PID, so among entries sharing a PID the last one wins: for an embedded structure, that
    // is its own entry and not its parent's.
    auto after = std::upper_bound(map.begin(), map.end(), pid,
                                  [](std::uint32_t p, PIDMapEntry const& e) { return p < e.pid; });
    if (after == map.begin()) return result::kInvalidArgument;  // also an empty map
    PIDMapEntry const& entry = *(after - 1);
    // No upper end is checked: a PID past the last entry is counted on from that entry.
    std::uint64_t offset = std::uint64_t{entry.offset} + (pid - entry.pid);
    if (offset > kAllPids) return result::kInvalidArgument;
    out = Position(entry.elementId, ElementOffset::scalar(static_cast<std::uint32_t>(offset)));
    return 0;
}

}  // namespace qzsdk
