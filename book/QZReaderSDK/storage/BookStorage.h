// The part every book storage shares: the string table, the reader pool and the answers of
// the operations that only some storages offer.
#pragma once

#include <memory>

#include "storage/IBookStorage.h"

struct _ion_catalog;

namespace qzsdk {

class BookStorage : public IBookStorage {
  public:
    BookStorage();
    ~BookStorage() override;
    BookStorage(BookStorage const&) = delete;
    BookStorage& operator=(BookStorage const&) = delete;

    int getObjectStreamByIdAndType(std::shared_ptr<IObjectStream>& stream, SymbolID type,
                                   SymbolID const& id) override;
    int getObjectStreamByName(std::shared_ptr<IObjectStream>& stream, char const* name) override;
    int createIonReaderPool() override;
    ionsdk::IonAllocationChain* getAllocationChain() override;
    ISymbolTable* getSymbolTable() override;
    qzds::IStringTable* getStringTable() override { return stringTable_; }
    ionsdk::IonReaderPool* getIonReaderPool() override { return readerPool_.get(); }

    int createPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) override;
    int queryPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                           std::vector<std::pair<std::string, std::string>>& entries) override;
    int updatePropertyIndex(
        std::shared_ptr<IIndexIdentifier> const& index,
        std::vector<std::pair<std::string, std::string>> const& entries) override;
    int deleteFromPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                                std::vector<std::string> const& ids) override;
    int listPropertyIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) override;
    int listPropertyIndexesFor(std::string const& nameSpace,
                               std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) override;
    int dropPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) override;

  protected:
    // The catalog that pooled readers resolve a fragment's shared-table imports in; none by
    // default.
    virtual _ion_catalog* readerCatalog() const { return nullptr; }
    // Whether pooled readers look at every fragment's first bytes to tell binary from text;
    // otherwise the form of the first fragment read is taken for all of them.
    virtual bool fragmentsMixForms() const { return false; }
    // Derived storages own the symbol manager whose tables the pooled readers use, so their
    // destructors close the pool first, while those tables still exist.
    void releaseIonReaderPool();
    std::unique_ptr<ionsdk::IonReaderPool> readerPool_;
    qzds::IStringTable* stringTable_;
};

}  // namespace qzsdk
