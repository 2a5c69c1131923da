// A conditional layout: one page template, a structure together with the condition under
// which it applies. The condition lives in the structure's own `condition` property.
#include "model/LayoutImpl.h"

#include "model/Structure.h"
#include "search/ConditionEvaluator.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

LayoutImpl::LayoutImpl(IDigitalBook* book, SymbolID const& id)
    : structure_(std::make_shared<Structure>(book, id)), book_(book) {}

std::shared_ptr<__PropertyList> LayoutImpl::getPropertyList() {
    return structure_->getPropertyList();
}

__PropertyList* LayoutImpl::getRawPropertyList() {
    return structure_->getPropertyList().get();
}

PropertyValue LayoutImpl::evaluate(ICondition::IConditionContext const* context) {
    return PropertyValue::fromBool(ConditionEvaluator::evaluate(getRawPropertyList(), context));
}

int LayoutImpl::setCondition(PropertyValue const& condition) {
    if (__PropertyList* list = getRawPropertyList())
        list->setProperty(qzSymbol("condition"), condition);
    return 0;
}

int LayoutImpl::writeBody(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    return structure_->serialize(writer, writeInline);
}

}  // namespace qzsdk
