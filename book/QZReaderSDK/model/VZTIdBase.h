// Object ids of a book's model objects: a symbol of the book's symbol table. Two ids are
// the same id when their texts are equal.
#pragma once

#include <memory>
#include <string>

#include "model/CoreObject.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;

class IVZTId : public ICoreObjectID {
  public:
    virtual int getSymbol(SymbolID& out) const = 0;
};

class VZTIdBase : public IVZTId {
  public:
    VZTIdBase(SymbolID const& symbol, IDigitalBook* book) : symbol_(symbol), book_(book) {}

    // The symbol's text; empty when the book's table has none.
    void toString(std::string& out) const override;
    bool equals(std::shared_ptr<ICoreObjectID> const& other) const override;
    int getSymbol(SymbolID& out) const override {
        out = symbol_;
        return 0;
    }
    SymbolID symbol() const { return symbol_; }
    IDigitalBook* getBook() const { return book_; }

  private:
    SymbolID const symbol_;
    IDigitalBook* const book_;
};

// The text of a symbol in the book's table; empty when there is none.
std::string symbolText(IDigitalBook* book, SymbolID symbol);

}  // namespace qzsdk
