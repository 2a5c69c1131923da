// Reads a condition s-expression into a condition: each element becomes one parameter of
// the current expression, a nested s-expression a sub-expression.
#pragma once

#include "fragments/AbstractParserHandler.h"

namespace qzsdk {

class Condition;

class ConditionHandler : public AbstractParserHandler {
  public:
    ConditionHandler(IDigitalBook* book, Condition* condition)
        : AbstractParserHandler(book), condition_(condition) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleSExp(StreamParser& parser, SymbolID field) override;
    // Folds the expression into a constant when it has one without a context.
    int finished(StreamParser& parser) override;

  private:
    Condition* condition_;
};

}  // namespace qzsdk
