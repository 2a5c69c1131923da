// The book format's symbol table over a mutex-guarded Ion symbol table.
#include "qzsdk/SymbolTableImpl.h"

#include "ionsdk/SymbolTable.h"

namespace qzsdk {

namespace {
// The wrapper reads a length of 0 as a NUL-terminated text.
unsigned lengthFor(int length) {
    return length < 0 ? 0u : static_cast<unsigned>(length);
}
}  // namespace

SymbolTableImpl::~SymbolTableImpl() = default;

SymbolID SymbolTableImpl::stringToSymbol(char const* text, int length) {
    if (!table_ || !text) return 0;
    return table_->stringToSymbol(text, lengthFor(length));
}

SymbolID SymbolTableImpl::registerSymbol(char const* text, int length) {
    if (!table_ || !text) return 0;
    return table_->registerSymbol(text, lengthFor(length));
}

char const* SymbolTableImpl::symbolToString(SymbolID const& id, unsigned* length) {
    if (!table_) return nullptr;
    return table_->symbolToString(id, length);
}

std::string SymbolTableImpl::getSymbolString(SymbolID id) {
    unsigned length = 0;
    char const* text = symbolToString(id, &length);
    return text ? std::string(text, length) : std::string();
}

void SymbolTableImpl::print() {
    if (table_) table_->print();
}

_ion_symbol_table* SymbolTableImpl::accessIonSymbolTable() {
    return table_ ? table_->accessIonSymbolTable() : nullptr;
}

std::shared_ptr<SymbolTableImpl> SymbolTableImpl::clone(
    ionsdk::IonAllocationChain const* chain) const {
    if (!table_) return nullptr;
    std::shared_ptr<ionsdk::SymbolTable> copy;
    if (table_->clone(chain, copy) != 0 || !copy) return nullptr;
    return std::make_shared<SymbolTableImpl>(std::move(copy));
}

}  // namespace qzsdk
