#include "qzsdk/ConditionEvaluator.h"

#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

// The result of a condition-valued property, or null when the value is not a condition.
bool conditionResult(__PropertyList const* list, PropertyName name,
                     ICondition::IConditionContext const* context, bool& result) {
    PropertyValue value = list->getProperty(name);
    ICondition const* condition = value.asCondition();
    if (!condition) return false;
    result = ConditionEvaluator::isTrue(condition->evaluate(context));
    return true;
}

}  // namespace

bool ConditionEvaluator::isTrue(PropertyValue const& value) {
    return !value.isUnset() && value.getPayload() != 0;
}

bool ConditionEvaluator::evaluate(__PropertyList const* list,
                                  ICondition::IConditionContext const* context) {
    if (!list) return false;
    if (!context) return true;
    if (!list->hasConditionalExpressions()) return true;
    bool result = false;
    if (conditionResult(list, qzSymbol("include"), context, result) && !result) return false;
    if (conditionResult(list, qzSymbol("exclude"), context, result) && result) return false;
    if (conditionResult(list, qzSymbol("condition"), context, result)) return result;
    return true;
}

std::shared_ptr<__PropertyList> ConditionEvaluator::cloneAndResolve(
    __PropertyList const* list, ICondition::IConditionContext const* context) {
    if (!list) return nullptr;
    std::shared_ptr<__PropertyList> copy = list->duplicate();
    if (copy->hasConditionalProperties()) copy->resolveConditionalProperties(context);
    return copy;
}

}  // namespace qzsdk
