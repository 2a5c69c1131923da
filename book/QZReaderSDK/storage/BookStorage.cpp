// What every book storage shares: the string table, the reader pool and the answers of
// the operations that only some storages offer.
#include "storage/BookStorage.h"

#include "ionsdk/IonParser.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/SymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolManager.h"
#include "qzsdk/SymbolTableImpl.h"

namespace qzsdk {

namespace {
// Supplies the shared half of a storage: a string table held from construction to destruction, a
// reader pool built only on request, and default answers for optional operations. The symbol
// tables belong to the symbol manager that getSymbolManager returns, and the pool is built over
// them. Derived classes shape the pool through readerCatalog and fragmentsMixForms, and must
// release it before their symbol manager goes.
constexpr unsigned short kReaderPoolSize = 5;
}  // namespace

BookStorage::BookStorage() : stringTable_(qzds::IStringTable::createNewStringTable()) {}

BookStorage::~BookStorage() {
    // Does nothing when a derived destructor has already called releaseIonReaderPool.
    readerPool_.reset();
    if (stringTable_) stringTable_->release();
}

void BookStorage::releaseIonReaderPool() {
    readerPool_.reset();
}

int BookStorage::getObjectStreamByIdAndType(std::shared_ptr<IObjectStream>& stream, SymbolID type,
                                            SymbolID const& id) {
    std::vector<std::shared_ptr<IObjectStream>> found;
    int result = getObjectStreamsByIdAndType(found, type, id);
    if (result != 0) return result;
    // A lookup that succeeds with an empty list still counts as not found. Of several matches the
    // first is taken, and `stream` is assigned only on success.
    if (found.empty()) return result::kNotFound;
    stream = found.front();
    return 0;
}

int BookStorage::getObjectStreamByName(std::shared_ptr<IObjectStream>&, char const*) {
    return result::kNotSupported;
}

int BookStorage::createIonReaderPool() {
    SymbolManager* manager = getSymbolManager();
    if (!manager) return result::kFailed;
    std::shared_ptr<SymbolTableImpl> table = manager->getLocalSymbolTable();
    // The local table is preferred, and the manager's other table serves when there is none. Each
    // failure returns before `readerPool_` is assigned, so an existing pool survives a failed
    // call.
    if (!table) table = manager->getSymbolTable();
    _ion_symbol_table* ionTable = table ? table->accessIonSymbolTable() : nullptr;
    if (!ionTable) return result::kFailed;
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    options.catalog = readerCatalog();
    // A pooled reader keeps its form across a reset, so where fragments mix the two forms
    // the pool keeps readers of each form and looks at every input's first bytes.
    ionsdk::SymbolTable* guarded = table->getIonSdkSymbolTable();
    // The mutex and `ionTable` are passed as raw pointers, while `table` lets go of its share on
    // return. The symbol manager must therefore keep the table alive for as long as the pool
    // exists. Without an SDK table the pool gets no lock.
    std::mutex* lock = guarded ? &guarded->accessMutex() : nullptr;
    if (fragmentsMixForms()) {
        readerPool_ =
            ionsdk::IonReaderPool::forMixedForms(kReaderPoolSize, ionTable, options, lock);
    } else {
        readerPool_ = std::make_unique<ionsdk::IonReaderPool>(kReaderPoolSize, ionTable, options,
                                                              false, lock);
    }
    return 0;
}

ionsdk::IonAllocationChain* BookStorage::getAllocationChain() {
    SymbolManager* manager = getSymbolManager();
    return manager ? manager->getIonAllocationChain() : nullptr;
}

ISymbolTable* BookStorage::getSymbolTable() {
    SymbolManager* manager = getSymbolManager();
    // Hands out a borrowed pointer: the caller gains no share in the table, so it must not outlive
    // the manager's hold on it.
    return manager ? manager->getSymbolTable().get() : nullptr;
}

// This and the other property index operations refuse with one code and leave their output lists
// untouched; a storage that keeps indexes overrides them.
int BookStorage::createPropertyIndex(std::shared_ptr<IIndexIdentifier> const&) {
    return result::kNotPossible;
}
int BookStorage::queryPropertyIndex(std::shared_ptr<IIndexIdentifier> const&,
                                    std::vector<std::pair<std::string, std::string>>&) {
    return result::kNotPossible;
}
int BookStorage::updatePropertyIndex(std::shared_ptr<IIndexIdentifier> const&,
                                     std::vector<std::pair<std::string, std::string>> const&) {
    return result::kNotPossible;
}
int BookStorage::deleteFromPropertyIndex(std::shared_ptr<IIndexIdentifier> const&,
                                         std::vector<std::string> const&) {
    return result::kNotPossible;
}
int BookStorage::listPropertyIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>&) {
    return result::kNotPossible;
}
int BookStorage::listPropertyIndexesFor(std::string const&,
                                        std::vector<std::shared_ptr<IIndexIdentifier>>&) {
    return result::kNotPossible;
}
int BookStorage::dropPropertyIndex(std::shared_ptr<IIndexIdentifier> const&) {
    return result::kNotPossible;
}

}  // namespace qzsdk
