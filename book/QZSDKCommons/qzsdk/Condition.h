// Condition expressions as values hold them: a tree of nodes, each a leaf value or an
// ordered list of sub-conditions whose first element names the function.
#pragma once

#include <memory>
#include <vector>

#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class IDigitalBook;

class ICondition {
  public:
    // The reading situation in which conditions are evaluated; supplied by the renderer.
    class IConditionContext {
      public:
        virtual ~IConditionContext() = default;
        virtual IDigitalBook* getBook() const = 0;
        virtual bool isSupported(SymbolID type) const = 0;
        virtual PropertyValue resolveValue(PropertyValue const& value) const = 0;
    };
    using ArgumentIterator = std::vector<ICondition*>::const_iterator;
    // A function of condition expressions; it evaluates its own arguments.
    class IFunctor {
      public:
        virtual ~IFunctor() = default;
        virtual PropertyValue evaluate(IConditionContext const* context, ArgumentIterator first,
                                       ArgumentIterator last) = 0;
    };
    class IVariable {
      public:
        virtual ~IVariable() = default;
        virtual PropertyValue getValue(IConditionContext const* context) = 0;
    };

    // Take ownership of the object and return 0; 3 (caller keeps it) when the name is
    // taken or the registries do not exist.
    static int registerFunctor(SymbolID name, IFunctor* function);
    static int registerVariable(SymbolID name, IVariable* variable);

    virtual ~ICondition() = default;
    virtual bool isEqual(ICondition const* other) const = 0;
    // The value of the tree in the context; the context may be null.
    virtual PropertyValue evaluate(IConditionContext const* context) const = 0;
    // Appends a leaf holding a copy of the value; 0.
    virtual int pushParameter(PropertyValue const& value) = 0;
    // The ordered sub-conditions; null for a leaf.
    virtual std::vector<ICondition*> const* getExpression() const = 0;
    virtual PropertyValue getValue() const = 0;
    virtual int clear() = 0;
};

class Condition : public ICondition {
  public:
    Condition() = default;
    explicit Condition(PropertyValue const& value) : value_(value) {}
    ~Condition() override;
    Condition(Condition const&) = delete;
    Condition& operator=(Condition const&) = delete;

    bool isEqual(ICondition const* other) const override;
    PropertyValue evaluate(IConditionContext const* context) const override;
    int pushParameter(PropertyValue const& value) override;
    std::vector<ICondition*> const* getExpression() const override { return expression_.get(); }
    PropertyValue getValue() const override { return value_; }
    int clear() override;
    // Appends an empty node owned by this one and returns it.
    Condition* pushNewExpression();
    // Folds an expression that evaluates without a context into a leaf of its value.
    bool simplify();

    // Create and free the registries of functions and variables.
    static void initialize();
    static void terminate();
    static ICondition::IFunctor* findFunctor(SymbolID name);
    static ICondition::IVariable* findVariable(SymbolID name);

  private:
    std::unique_ptr<std::vector<ICondition*>> expression_;  // the nodes are owned
    PropertyValue value_;
};

// The built-in functions of condition expressions. Each evaluates its arguments in order
// and stops at the first that decides the result; each gives Unset without arguments.
class Function_Or : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

class Function_And : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

class Function_Not : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

class Function_Equal : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

class Function_NotEqual : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

// ">", ">=", "<" and "<=" over a chain of numbers.
class Function_NumCompare : public ICondition::IFunctor {
  public:
    enum Comparison { Greater, GreaterOrEqual, Less, LessOrEqual };
    explicit Function_NumCompare(Comparison comparison) : comparison_(comparison) {}
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;

  private:
    Comparison const comparison_;
};

class Function_Plus : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

class Function_Minus : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

class Function_Times : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

class Function_Divide : public ICondition::IFunctor {
  public:
    PropertyValue evaluate(ICondition::IConditionContext const* context,
                           ICondition::ArgumentIterator first,
                           ICondition::ArgumentIterator last) override;
};

// Expressions nested deeper than this evaluate to Unset and compare unequal, so that book
// data cannot exhaust the stack.
inline constexpr unsigned kMaxConditionDepth = 200;

}  // namespace qzsdk
