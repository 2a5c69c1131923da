// A condition context for tests that supports every structure type and keeps values as they
// are.
#pragma once

#include "qzsdk/Condition.h"
#include "qzsdk/IDigitalBook.h"

namespace modeltest {

class EveryTypeContext : public qzsdk::ICondition::IConditionContext {
  public:
    explicit EveryTypeContext(qzsdk::IDigitalBook* book) : book_(book) {}
    qzsdk::IDigitalBook* getBook() const override { return book_; }
    bool isSupported(qzsdk::SymbolID) const override { return true; }
    qzsdk::PropertyValue resolveValue(qzsdk::PropertyValue const& value) const override {
        return value;
    }

  private:
    qzsdk::IDigitalBook* book_;
};

}  // namespace modeltest
