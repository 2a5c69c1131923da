// Object ids of a book's model objects: a symbol of the book's symbol table. Two ids are
// the same id when their texts are equal.
#include "model/VZTIdBase.h"

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"

namespace qzsdk {

std::string symbolText(IDigitalBook* book, SymbolID symbol) {
    if (!book || symbol == 0) return {};
    ISymbolTable* table = book->getSymbolTable();
    if (!table) return {};
    unsigned length = 0;
    char const* text = table->symbolToString(symbol, &length);
    if (!text) return {};
    return std::string(text, length);
}

void VZTIdBase::toString(std::string& out) const { out = symbolText(book_, symbol_); }

bool VZTIdBase::equals(std::shared_ptr<ICoreObjectID> const& other) const {
    if (!other) return false;
    std::string mine, theirs;
    toString(mine);
    other->toString(theirs);
    return mine == theirs;
}

}  // namespace qzsdk
