// Reads a condition s-expression into a condition: each element becomes one parameter of
// the current expression, a nested s-expression a sub-expression.
#include "fragments/ConditionHandler.h"

#include "qzsdk/Condition.h"

namespace qzsdk {

int ConditionHandler::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    return condition_->pushParameter(value);
}

int ConditionHandler::handleSExp(StreamParser& parser, SymbolID) {
    ConditionHandler nested(book_, condition_->pushNewExpression());
    return parser.parseContainer(&nested);
}

int ConditionHandler::finished(StreamParser&) {
    condition_->simplify();
    return 0;
}

}  // namespace qzsdk
