// The book format's view of a symbol table: text to id and back.
#pragma once

#include <string>

#include "qzsdk/SymbolIDs.h"

struct _ion_symbol_table;

namespace ionsdk {
class SymbolTable;
}

namespace qzsdk {

class ISymbolTable {
  public:
    virtual ~ISymbolTable() = default;
    // The id of the text, 0 when absent. A negative length is taken as 0, which means the
    // text is NUL-terminated.
    virtual SymbolID stringToSymbol(char const* text, int length) = 0;
    // The id of the text, added when new.
    virtual SymbolID registerSymbol(char const* text, int length) = 0;
    // The text of an id and its length; null when absent.
    virtual char const* symbolToString(SymbolID const& id, unsigned* length) = 0;
    virtual std::string getSymbolString(SymbolID id) = 0;
    virtual void print() = 0;
    virtual _ion_symbol_table* accessIonSymbolTable() = 0;
    virtual ionsdk::SymbolTable* getIonSdkSymbolTable() = 0;
};

}  // namespace qzsdk
