// Condition expressions as values hold them: a tree of nodes, each a leaf value or an
// ordered list of sub-conditions whose first element names the function.
#include "qzsdk/Condition.h"

#include <limits>
#include <optional>
#include <unordered_map>

namespace qzsdk {

namespace {

// Absent until initialize; each owns what is registered in it.
std::unordered_map<SymbolID, std::unique_ptr<ICondition::IFunctor>>* gFunctions = nullptr;
std::unordered_map<SymbolID, std::unique_ptr<ICondition::IVariable>>* gVariables = nullptr;

template <typename Map, typename T>
int registerIn(Map* registry, SymbolID name, T* object) {
    // On 3 nothing has been taken over, so the object is still the caller's to delete; an earlier
    // entry of the same name stays in force.
    if (!registry || !object || registry->count(name)) return 3;
    registry->emplace(name, std::unique_ptr<T>(object));
    return 0;
}

// Answers null both for an unknown name and for an absent registry. The pointer is only lent: the
// registry goes on owning the object.
template <typename Map>
auto findIn(Map* registry, SymbolID name) -> decltype(registry->begin()->second.get()) {
    if (!registry) return nullptr;
    auto it = registry->find(name);
    return it == registry->end() ? nullptr : it->second.get();
}

// How deep the current thread is inside evaluate or isEqual.
thread_local unsigned tDepth = 0;

// Counts one level for as long as it lives, so each return path, and an exception too, lowers the
// depth again. The count is shared by evaluate and isEqual and by all the trees one thread is
// walking at the time.
class DepthGuard {
  public:
    DepthGuard() { ++tDepth; }
    ~DepthGuard() { --tDepth; }
    // The guard has already counted its own call, so 200 nested calls go through and the 201st is
    // refused.
    bool tooDeep() const { return tDepth > kMaxConditionDepth; }
};

// Truth is defined by this test alone: whatever does not compare equal to False counts as true.
// Unset has to be sorted out by the caller first.
bool isFalse(PropertyValue const& value) {
    return value == PropertyValue::False;
}

bool isNumeric(PropertyValue const& value) {
    std::uint32_t kind = value.getKind();
    if (value.isUnset() || (kind & PropertyValue::kComplexBit) != 0) return false;
    return (kind & (PropertyValue::kIntegerBit | PropertyValue::kFloatBit)) != 0;
}

// Arithmetic results are floats marked px, even when the arguments were integers.
PropertyValue plainFloat(double value) {
    return PropertyValue::fromFloat(static_cast<float>(value), PropertyValue::px);
}

constexpr float kLargestFloat = std::numeric_limits<float>::max();

// The logical functions: an unset argument makes the result unset unless a later one ends
// the walk; the first argument whose truth is `stopOnTrue` gives `stopResult`.
PropertyValue foldTruth(ICondition::IConditionContext const* context,
                        ICondition::ArgumentIterator first, ICondition::ArgumentIterator last,
                        PropertyValue result, bool stopOnTrue, PropertyValue stopResult) {
    if (first == last) return PropertyValue::Unset;
    for (auto it = first; it != last; ++it) {
        // An unset value does not end the walk, since a later argument may still decide: for "or",
        // unset then true gives True, while unset then false gives Unset.
        PropertyValue value = (*it)->evaluate(context);
        if (value.isUnset())
            result = PropertyValue::Unset;
        else if (!isFalse(value) == stopOnTrue)
            return stopResult;
    }
    return result;
}

// Equality of every argument with the first (`wantEqual`) or inequality; unset when any is.
PropertyValue compareWithFirst(ICondition::IConditionContext const* context,
                               ICondition::ArgumentIterator first,
                               ICondition::ArgumentIterator last, bool wantEqual) {
    if (first == last) return PropertyValue::Unset;
    PropertyValue reference = (*first)->evaluate(context);
    if (reference.isUnset()) return PropertyValue::Unset;
    // The walk ends at the first argument that fails, so what follows is not evaluated: for "==",
    // 1, 2, unset gives False, but 1, 1, unset gives Unset. A single set argument gives True.
    for (auto it = first + 1; it != last; ++it) {
        PropertyValue value = (*it)->evaluate(context);
        if (value.isUnset()) return PropertyValue::Unset;
        if ((value == reference) != wantEqual) return PropertyValue::False;
    }
    return PropertyValue::True;
}

// The arithmetic functions: Unset without arguments or as soon as one is not a number; one
// argument answers `single` of its number; more fold the later numbers into the first's with
// `step`, in order, which may end the fold early with an answer of its own.
template <class Single, class Step>
PropertyValue foldNumbers(ICondition::IConditionContext const* context,
                          ICondition::ArgumentIterator first, ICondition::ArgumentIterator last,
                          Single single, Step step) {
    if (first == last) return PropertyValue::Unset;
    PropertyValue head = (*first)->evaluate(context);
    if (!isNumeric(head)) return PropertyValue::Unset;
    // Folded in double and narrowed once at the end: 16777216 + 1 + 1 gives 16777218, where a
    // float sum would stay at 16777216.
    double result = head.asFloat();
    if (first + 1 == last) return single(result);
    for (auto it = first + 1; it != last; ++it) {
        PropertyValue value = (*it)->evaluate(context);
        if (!isNumeric(value)) return PropertyValue::Unset;
        // An early answer leaves the remaining arguments unevaluated, so they can no longer make
        // the result Unset.
        if (std::optional<PropertyValue> early = step(result, value.asFloat())) return *early;
    }
    return plainFloat(result);
}

}  // namespace

// False unless some argument is true; the first true one ends the walk.
PropertyValue Function_Or::evaluate(ICondition::IConditionContext const* context,
                                    ICondition::ArgumentIterator first,
                                    ICondition::ArgumentIterator last) {
    return foldTruth(context, first, last, PropertyValue::False, true, PropertyValue::True);
}

// True unless some argument is false; the first false one ends the walk, even after an unset one.
PropertyValue Function_And::evaluate(ICondition::IConditionContext const* context,
                                     ICondition::ArgumentIterator first,
                                     ICondition::ArgumentIterator last) {
    return foldTruth(context, first, last, PropertyValue::True, false, PropertyValue::False);
}

// With several arguments this is True only when all of them are false; the first true one gives
// False.
PropertyValue Function_Not::evaluate(ICondition::IConditionContext const* context,
                                     ICondition::ArgumentIterator first,
                                     ICondition::ArgumentIterator last) {
    return foldTruth(context, first, last, PropertyValue::True, true, PropertyValue::False);
}

PropertyValue Function_Equal::evaluate(ICondition::IConditionContext const* context,
                                       ICondition::ArgumentIterator first,
                                       ICondition::ArgumentIterator last) {
    return compareWithFirst(context, first, last, true);
}

// Each later argument is compared with the first only, not with its neighbours: 1, 2, 2 gives True
// and 1, 2, 1 gives False.
PropertyValue Function_NotEqual::evaluate(ICondition::IConditionContext const* context,
                                          ICondition::ArgumentIterator first,
                                          ICondition::ArgumentIterator last) {
    return compareWithFirst(context, first, last, false);
}

// Compares neighbours along the chain and stops at the first pair that fails: for ">", 3, 2, 2
// passes 3 > 2 and then gives False at 2 > 2. A lone number gives True; a value that is not a
// number gives Unset if it is reached before a failing pair.
PropertyValue Function_NumCompare::evaluate(ICondition::IConditionContext const* context,
                                            ICondition::ArgumentIterator first,
                                            ICondition::ArgumentIterator last) {
    if (first == last) return PropertyValue::Unset;
    PropertyValue previous = (*first)->evaluate(context);
    if (!isNumeric(previous)) return PropertyValue::Unset;
    float left = previous.asFloat();
    for (auto it = first + 1; it != last; ++it) {
        PropertyValue value = (*it)->evaluate(context);
        if (!isNumeric(value)) return PropertyValue::Unset;
        float right = value.asFloat();
        bool passed = false;
        switch (comparison_) {
            case Greater:
                passed = left > right;
                break;
            case GreaterOrEqual:
                passed = left >= right;
                break;
            case Less:
                passed = left < right;
                break;
            case LessOrEqual:
                passed = left <= right;
                break;
        }
        if (!passed) return PropertyValue::False;
        // The right side becomes the left side of the next pair.
        left = right;
    }
    return PropertyValue::True;
}

PropertyValue Function_Plus::evaluate(ICondition::IConditionContext const* context,
                                      ICondition::ArgumentIterator first,
                                      ICondition::ArgumentIterator last) {
    return foldNumbers(
        context, first, last, [](double x) { return plainFloat(x); },
        [](double& sum, double x) -> std::optional<PropertyValue> {
            sum += x;
            return std::nullopt;
        });
}

// One argument is negated, so 5 gives -5; more are subtracted from the first in turn, so 10, 3, 2
// gives 5.
PropertyValue Function_Minus::evaluate(ICondition::IConditionContext const* context,
                                       ICondition::ArgumentIterator first,
                                       ICondition::ArgumentIterator last) {
    return foldNumbers(
        context, first, last, [](double x) { return plainFloat(-x); },
        [](double& result, double x) -> std::optional<PropertyValue> {
            result -= x;
            return std::nullopt;
        });
}

// A zero factor does not end the fold: 0 followed by an unset argument still gives Unset.
PropertyValue Function_Times::evaluate(ICondition::IConditionContext const* context,
                                       ICondition::ArgumentIterator first,
                                       ICondition::ArgumentIterator last) {
    return foldNumbers(
        context, first, last, [](double x) { return plainFloat(x); },
        [](double& product, double x) -> std::optional<PropertyValue> {
            product *= x;
            return std::nullopt;
        });
}

// One argument gives its reciprocal, so 4 gives 0.25; more divide the first in turn, so 12, 3, 2
// gives 2.
PropertyValue Function_Divide::evaluate(ICondition::IConditionContext const* context,
                                        ICondition::ArgumentIterator first,
                                        ICondition::ArgumentIterator last) {
    // Division by zero answers the largest float rather than an infinity.
    return foldNumbers(
        context, first, last,
        [](double x) { return x == 0 ? plainFloat(kLargestFloat) : plainFloat(1.0 / x); },
        [](double& result, double divisor) -> std::optional<PropertyValue> {
            // Ends the fold at once; later divisors are not evaluated.
            if (divisor == 0) return plainFloat(kLargestFloat);
            result /= divisor;
            return std::nullopt;
        });
}

int ICondition::registerFunctor(SymbolID name, IFunctor* function) {
    return registerIn(gFunctions, name, function);
}

int ICondition::registerVariable(SymbolID name, IVariable* variable) {
    return registerIn(gVariables, name, variable);
}

// Each registry is made only when absent, so a repeated call keeps what has been registered since.
void Condition::initialize() {
    if (!gFunctions) {
        // The map must exist before the first registerFunctor, which would otherwise return 3 and
        // leave the new object without an owner.
        gFunctions = new std::unordered_map<SymbolID, std::unique_ptr<IFunctor>>();
        registerFunctor(qzSymbol("or"), new Function_Or);
        registerFunctor(qzSymbol("and"), new Function_And);
        registerFunctor(qzSymbol("not"), new Function_Not);
        registerFunctor(qzSymbol("=="), new Function_Equal);
        registerFunctor(qzSymbol("!="), new Function_NotEqual);
        registerFunctor(qzSymbol(">"), new Function_NumCompare(Function_NumCompare::Greater));
        registerFunctor(qzSymbol(">="),
                        new Function_NumCompare(Function_NumCompare::GreaterOrEqual));
        registerFunctor(qzSymbol("<"), new Function_NumCompare(Function_NumCompare::Less));
        registerFunctor(qzSymbol("<="), new Function_NumCompare(Function_NumCompare::LessOrEqual));
        registerFunctor(qzSymbol("+"), new Function_Plus);
        registerFunctor(qzSymbol("-"), new Function_Minus);
        registerFunctor(qzSymbol("*"), new Function_Times);
        registerFunctor(qzSymbol("/"), new Function_Divide);
    }
    // Starts empty; variables come in through registerVariable.
    if (!gVariables) gVariables = new std::unordered_map<SymbolID, std::unique_ptr<IVariable>>();
}

// Deleting a map deletes the objects registered in it, so pointers from findFunctor and
// findVariable end here. The null pointers make later lookups answer null and let initialize build
// the registries anew.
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

// The first push turns a leaf into an expression, and from then on evaluate and isEqual go by the
// list.
int Condition::pushParameter(PropertyValue const& value) {
    if (!expression_) expression_ = std::make_unique<std::vector<ICondition*>>();
    // Held by a unique_ptr until the list has it, so the leaf is not lost if push_back throws
    // while growing.
    auto leaf = std::make_unique<Condition>(value);
    expression_->push_back(leaf.get());
    leaf.release();
    return 0;
}

// The returned pointer is for filling the node and must not be deleted. Until something is pushed
// into it, the new node counts as a leaf.
Condition* Condition::pushNewExpression() {
    if (!expression_) expression_ = std::make_unique<std::vector<ICondition*>>();
    auto node = std::make_unique<Condition>();
    expression_->push_back(node.get());
    return node.release();
}

// Compares structure, not meaning: order matters, so (== 1 2) and (== 2 1) differ, and a leaf
// never equals an expression. A refusal for depth makes the whole comparison false.
bool Condition::isEqual(ICondition const* other) const {
    DepthGuard guard;
    if (!other || guard.tooDeep()) return false;
    std::vector<ICondition*> const* theirs = other->getExpression();
    if (!expression_ || !theirs) {
        return !expression_ && !theirs && value_ == other->getValue();
    }
    if (expression_->size() != theirs->size()) return false;
    for (std::size_t i = 0; i < expression_->size(); ++i) {
        ICondition const* mine = (*expression_)[i];
        // The same node on both sides is equal without a walk.
        if (mine != (*theirs)[i] && !mine->isEqual((*theirs)[i])) return false;
    }
    return true;
}

// A leaf gives its value, or that of the variable it names. In an expression the first element is
// evaluated to find the function, which then evaluates the remaining elements itself, coming back
// here one level deeper for each nested node.
PropertyValue Condition::evaluate(IConditionContext const* context) const {
    DepthGuard guard;
    if (guard.tooDeep()) return PropertyValue::Unset;
    if (!expression_) {
        if (!value_.isSymbol()) return value_;
        // Without a context it cannot be told what a symbol stands for, so the answer stays open.
        if (!context) return PropertyValue::Unset;
        if (IVariable* variable = findVariable(value_.getPayload())) {
            return variable->getValue(context);
        }
        // A symbol that names no variable stands for itself; this is how a function name such as
        // "+" reaches the lookup below.
        return value_;
    }
    if (expression_->empty()) return PropertyValue::Unset;
    PropertyValue op = expression_->front()->evaluate(context);
    // A first element that is no symbol is the result itself, and the rest is ignored: (5) gives
    // 5. An unset one also leaves here.
    if (!op.isSymbol()) return op;
    if (!context) return PropertyValue::Unset;
    if (IFunctor* function = findFunctor(op.getPayload())) {
        // begin() + 1 skips the function name; the functor sees the arguments only.
        return function->evaluate(context, expression_->begin() + 1, expression_->end());
    }
    return context->resolveValue(value_);
}

// False means that nothing was changed, as for a leaf. ((5)) becomes the leaf 5, while (+ 1 2)
// stays as it is, because its leading symbol is Unset without a context.
bool Condition::simplify() {
    if (!expression_) return false;
    PropertyValue result = evaluate(nullptr);
    if (result.isUnset()) return false;
    // The result is worked out before this call, which deletes the nodes, and stored after it,
    // because clear also resets value_.
    clear();
    value_ = result;
    return true;
}

int Condition::clear() {
    if (expression_) {
        // Deleted without recursion, however deep the tree: each node's children are
        // taken over before the node goes.
        std::vector<ICondition*> pending = std::move(*expression_);
        // Without a list this node is a leaf again.
        expression_.reset();
        while (!pending.empty()) {
            ICondition* node = pending.back();
            pending.pop_back();
            // Only a Condition can have its children taken over; another kind of ICondition is
            // left to its own destructor.
            if (auto* inner = dynamic_cast<Condition*>(node); inner && inner->expression_) {
                for (ICondition* child : *inner->expression_) pending.push_back(child);
                // The children now sit in pending; emptying the list keeps the node's destructor,
                // which calls clear itself, from deleting them a second time.
                inner->expression_->clear();
            }
            delete node;
        }
    }
    value_ = PropertyValue::Unset;
    return 0;
}

}  // namespace qzsdk
