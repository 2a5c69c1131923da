// Whether conditional content applies in a reading situation.
#pragma once

#include <memory>

#include "qzsdk/Condition.h"

namespace qzsdk {

class __PropertyList;

class ConditionEvaluator {
  public:
    // True when the list's include, exclude and condition properties allow it in the
    // context; true without a context, false without a list.
    static bool evaluate(__PropertyList const* list, ICondition::IConditionContext const* context);
    // A copy of the list with its conditional properties applied for the context.
    static std::shared_ptr<__PropertyList> cloneAndResolve(
        __PropertyList const* list, ICondition::IConditionContext const* context);
    // A value is true unless it is Unset or equals False.
    static bool isTrue(PropertyValue const& value);
};

}  // namespace qzsdk
