// Shared pieces of the writer tests: output buffers, text of what was written, and a
// storage symbol manager whose translation the test chooses.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qzio/OutputStreams.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/SymbolManager.h"

namespace writertest {

inline _ion_writer_options textOptions() {
    _ion_writer_options options{};
    options.binary_output = 0;
    return options;
}

inline _ion_writer_options binaryOptions() {
    _ion_writer_options options{};
    options.binary_output = 1;
    return options;
}

struct Output {
    std::shared_ptr<std::vector<unsigned char>> bytes =
        std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> stream =
        std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    std::string text() const { return std::string(bytes->begin(), bytes->end()); }
};

// The book's element-name table (the shared vocabulary and names registered at run time).
inline qzsdk::ISymbolTable* bookTable() {
    return dynamic_cast<qzsdk::ElementNameTable*>(qzsdk::IElementNameTable::qzElementNameTable());
}

// A storage manager over a copy of the vocabulary; its local table is a second copy, and
// ids found in `renumber` are written under the mapped id.
class TestSymbolManager : public qzsdk::SymbolManager {
  public:
    TestSymbolManager() : qzsdk::SymbolManager(true) {
        localSymbolTable_ = symbolTable_->clone(allocationChain_.get());
    }
    int loadSymbols() override { return 0; }
    qzsdk::SymbolID toStorageSymbol(qzsdk::SymbolID const& id) override {
        auto found = renumber.find(id);
        return found == renumber.end() ? id : found->second;
    }
    qzsdk::SymbolID fromStorageSymbol(qzsdk::SymbolID const& id) override { return id; }
    qzsdk::ISymbolTable* main() { return symbolTable_.get(); }
    qzsdk::ISymbolTable* local() { return localSymbolTable_.get(); }

    std::map<qzsdk::SymbolID, qzsdk::SymbolID> renumber;
};

}  // namespace writertest
