// Solving a condition over the reading position: the set of position ids for which it holds.
#pragma once

#include <cstdint>
#include <memory>

#include "qzds/ValueSet.h"
#include "qzsdk/Condition.h"

namespace qz {

// The position ids in which the condition holds, as far as it depends on "position"; empty
// (not the empty set) when it does not depend on it. Parts that do not mention the position
// are evaluated in the context. Throws std::invalid_argument("Failed to solve functor") when a
// part that depends on the position cannot be turned into a set, or when the expression nests
// deeper than the book SDK evaluates.
std::shared_ptr<qzds::ValueSet> solveCondition(const qzsdk::ICondition* condition,
                                               uint32_t lastPositionId,
                                               const qzsdk::ICondition::IConditionContext* context);

}  // namespace qz
