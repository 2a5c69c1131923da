// The type of a model object: its fragment-type symbol, named through the book.
#pragma once

#include <memory>
#include <string>

#include "model/CoreObject.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;

class VZTObjectType : public ICoreObjectType {
  public:
    VZTObjectType(SymbolID type, IDigitalBook* book) : type_(type), book_(book) {}

    bool equals(std::shared_ptr<ICoreObjectType> const& other) const override;
    // The type symbol's text; empty when the book's table has none.
    void toString(std::string& out) const override;
    SymbolID getTypeSymbol() const { return type_; }

  private:
    SymbolID const type_;
    IDigitalBook* const book_;
};

}  // namespace qzsdk
