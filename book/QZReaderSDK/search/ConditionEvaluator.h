// Whether conditional content applies in a reading situation.
#pragma once

#include <memory>

#include "qzsdk/Condition.h"

namespace qzsdk {

class __PropertyList;
class EventsData;
class IStructure;

class ConditionEvaluator {
  public:
    // True when the list's include, exclude and condition properties allow it in the
    // context; true without a context, false without a list.
    static bool evaluate(__PropertyList const* list, ICondition::IConditionContext const* context);
    // A copy of the list with its conditional properties applied for the context.
    static std::shared_ptr<__PropertyList> cloneAndResolve(
        __PropertyList const* list, ICondition::IConditionContext const* context);
    // False without a structure or a context, or when the context does not present the
    // structure's type; otherwise the evaluation of its own property list.
    static bool evaluate(IStructure const* structure, ICondition::IConditionContext const* context);
    // False without a context; otherwise the evaluation of the event's property list.
    static bool evaluate(EventsData const& event, ICondition::IConditionContext const* context);
    // A copy of the style event whose property list has its conditional properties applied.
    static EventsData cloneAndResolve(EventsData const& event,
                                      ICondition::IConditionContext const* context);
    // A value is true unless it is Unset or equals False.
    static bool isTrue(PropertyValue const& value);
};

}  // namespace qzsdk
