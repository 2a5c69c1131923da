#include "qzsdk/Condition.h"

#include <unordered_map>

namespace qzsdk {

namespace {

// Absent until initialize; each owns what is registered in it.
std::unordered_map<SymbolID, std::unique_ptr<ICondition::IFunctor>>* gFunctions = nullptr;
std::unordered_map<SymbolID, std::unique_ptr<ICondition::IVariable>>* gVariables = nullptr;

template <typename Map, typename T>
int registerIn(Map* registry, SymbolID name, T* object) {
    if (!registry || !object || registry->count(name)) return 3;
    registry->emplace(name, std::unique_ptr<T>(object));
    return 0;
}

template <typename Map>
auto findIn(Map* registry, SymbolID name) -> decltype(registry->begin()->second.get()) {
    if (!registry) return nullptr;
    auto it = registry->find(name);
    return it == registry->end() ? nullptr : it->second.get();
}

}  // namespace

int ICondition::registerFunctor(SymbolID name, IFunctor* function) {
    return registerIn(gFunctions, name, function);
}

int ICondition::registerVariable(SymbolID name, IVariable* variable) {
    return registerIn(gVariables, name, variable);
}

void Condition::initialize() {
    if (!gFunctions) gFunctions = new std::unordered_map<SymbolID, std::unique_ptr<IFunctor>>();
    if (!gVariables) gVariables = new std::unordered_map<SymbolID, std::unique_ptr<IVariable>>();
}

void Condition::terminate() {
    delete gFunctions;
    gFunctions = nullptr;
    delete gVariables;
    gVariables = nullptr;
}

ICondition::IFunctor* Condition::findFunctor(SymbolID name) {
    return findIn(gFunctions, name);
}

ICondition::IVariable* Condition::findVariable(SymbolID name) {
    return findIn(gVariables, name);
}

Condition::~Condition() {
    clear();
}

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

bool Condition::isEqual(ICondition const* other) const {
    if (!other) return false;
    std::vector<ICondition*> const* theirs = other->getExpression();
    if (!expression_ || !theirs) {
        return !expression_ && !theirs && value_ == other->getValue();
    }
    if (expression_->size() != theirs->size()) return false;
    for (std::size_t i = 0; i < expression_->size(); ++i) {
        ICondition const* mine = (*expression_)[i];
        if (mine != (*theirs)[i] && !mine->isEqual((*theirs)[i])) return false;
    }
    return true;
}

PropertyValue Condition::evaluate(IConditionContext const* context) const {
    if (!expression_) {
        if (!value_.isSymbol()) return value_;
        if (!context) return PropertyValue::Unset;
        if (IVariable* variable = findVariable(value_.getPayload())) {
            return variable->getValue(context);
        }
        return value_;
    }
    if (expression_->empty()) return PropertyValue::Unset;
    PropertyValue op = expression_->front()->evaluate(context);
    if (!op.isSymbol()) return op;
    if (!context) return PropertyValue::Unset;
    if (IFunctor* function = findFunctor(op.getPayload())) {
        return function->evaluate(context, expression_->begin() + 1, expression_->end());
    }
    return context->resolveValue(value_);
}

bool Condition::simplify() {
    if (!expression_) return false;
    PropertyValue result = evaluate(nullptr);
    if (result.isUnset()) return false;
    clear();
    value_ = result;
    return true;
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
