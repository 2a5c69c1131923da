// Whether conditional content applies in a reading situation.
#include "search/ConditionEvaluator.h"

#include "model/EventsData.h"
#include "model/Structure.h"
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

bool ConditionEvaluator::evaluate(IStructure const* structure,
                                  ICondition::IConditionContext const* context) {
    if (!structure || !context) return false;
    // The structure's accessors are not const; reading them changes nothing.
    auto* readable = const_cast<IStructure*>(structure);
    if (!context->isSupported(readable->getType())) return false;
    return evaluate(readable->getRawPropertyList(), context);
}

bool ConditionEvaluator::evaluate(EventsData const& event,
                                  ICondition::IConditionContext const* context) {
    if (!context) return false;
    return evaluate(event.getProperties().get(), context);
}

EventsData ConditionEvaluator::cloneAndResolve(EventsData const& event,
                                               ICondition::IConditionContext const* context) {
    auto const& list = event.getProperties();
    if (!list) return event;
    // A new event of the same range whose own list receives the resolved properties, so
    // that the original event's list stays as it was.
    EventsData copy(const_cast<IDigitalBook*>(list->getBook()));
    copy.setTarget(event.getTarget());
    copy.setOffset(event.getOffset());
    copy.setLength(event.getLength());
    auto resolved = cloneAndResolve(list.get(), context);
    copy.setProperties()->applyPropertiesExcept(resolved.get(), nullptr, true);
    return copy;
}

std::shared_ptr<__PropertyList> ConditionEvaluator::cloneAndResolve(
    __PropertyList const* list, ICondition::IConditionContext const* context) {
    if (!list) return nullptr;
    std::shared_ptr<__PropertyList> copy = list->duplicate();
    if (copy->hasConditionalProperties()) copy->resolveConditionalProperties(context);
    return copy;
}

}  // namespace qzsdk
