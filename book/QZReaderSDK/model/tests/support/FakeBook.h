// A book for unit tests of model objects: a symbol table that knows the format's words
// and registers others from 100000 on, a string table, an element counter, an optional
// object cache and an object factory.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"

namespace modeltest {

// Gives model objects the tables, factory and counter they ask a book for, with no storage behind
// them. Added words are held in two maps, one for each direction, which change together under one
// mutex. The book owns the symbol table and string table and hands them out as raw pointers, so
// those pointers must not be used after the book is gone. Requests for metadata, storage, content,
// positions or navigation answer 1 and leave the output untouched.
class FakeSymbolTable : public qzsdk::ISymbolTable {
  public:
    qzsdk::SymbolID stringToSymbol(char const* text, int length) override;
    qzsdk::SymbolID registerSymbol(char const* text, int length) override;
    char const* symbolToString(qzsdk::SymbolID const& id, unsigned* length) override;
    std::string getSymbolString(qzsdk::SymbolID id) override;
    void print() override {}
    _ion_symbol_table* accessIonSymbolTable() override { return nullptr; }
    ionsdk::SymbolTable* getIonSdkSymbolTable() override { return nullptr; }

  private:
    std::mutex mutex_;
    std::map<std::string, qzsdk::SymbolID> ids_;
    std::map<qzsdk::SymbolID, std::string> texts_;
    // Read and advanced only under mutex_, once for each new word: three new words get 100000,
    // 100001 and 100002, and repeating one of them uses up no number.
    qzsdk::SymbolID next_ = 100000;
};

class FakeBook : public qzsdk::IDigitalBook {
  public:
    explicit FakeBook(bool withCache = false);

    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 1; }
    int getCategorisedMetadata(char const*, std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 1;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 1; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 1; }
    qzsdk::ISymbolTable* getSymbolTable() override { return &symbols; }
    qzds::IStringTable* getStringTable() override { return strings.get(); }
    int getObjectFactory(std::shared_ptr<qzsdk::ObjectFactory>& out) override;
    int getObjectCache(std::shared_ptr<qzsdk::ObjectCache>& out) override;
    int nextElementId(unsigned& out) override;

    // Registers the word if it is new, so repeated calls with one text give one id; -1 makes the
    // text run to its terminator.
    qzsdk::SymbolID symbol(char const* text) { return symbols.registerSymbol(text, -1); }
    std::string text(qzsdk::SymbolID id) { return symbols.getSymbolString(id); }

    FakeSymbolTable symbols;
    std::shared_ptr<qzds::IStringTable> strings = qzds::IStringTable::create();
    // Null unless the book was made with `withCache`, which is how a test chooses the failing
    // getObjectCache.
    std::shared_ptr<qzsdk::ObjectCache> cache;
    // Declared after the tables and the cache, so they exist when the factory is built with this
    // book, and the book lets go of the factory before they are destroyed.
    std::shared_ptr<qzsdk::ObjectFactory> factory;
    // Atomic, so threads calling nextElementId at once get different numbers.
    std::atomic<unsigned> counter{0};
};

}  // namespace modeltest
