#include "qzsdk/Condition.h"

namespace qzsdk {

Condition::~Condition() { clear(); }

int Condition::pushParameter(PropertyValue const& value) {
    if (!expression_) expression_ = std::make_unique<std::vector<ICondition*>>();
    auto leaf = std::make_unique<Condition>(value);
    expression_->push_back(leaf.get());
    leaf.release();
    return 0;
}

Condition* Condition::pushNewExpression() {
    if (!expression_) expression_ = std::make_unique<std::vector<ICondition*>>();
    auto node = std::make_unique<Condition>();
    expression_->push_back(node.get());
    return node.release();
}

int Condition::clear() {
    if (expression_) {
        for (ICondition* node : *expression_) delete node;
        expression_.reset();
    }
    value_ = PropertyValue::Unset;
    return 0;
}

}  // namespace qzsdk
