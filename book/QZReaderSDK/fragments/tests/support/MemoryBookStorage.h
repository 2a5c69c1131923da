// A book storage held in memory, for tests: fragments and resources added by the test,
// symbols in one table whose ids need no translation.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qzsdk/SymbolManager.h"
#include "storage/BookStorage.h"

namespace fragtest {

using Bytes = std::vector<unsigned char>;

class MemoryBookStorage : public qzsdk::BookStorage {
  public:
    // The format's table, ids unchanged between fragments and book.
    class IdentitySymbolManager : public qzsdk::SymbolManager {
      public:
        IdentitySymbolManager() : SymbolManager(false) { localSymbolTable_ = symbolTable_; }
        int loadSymbols() override { return 0; }
        qzsdk::SymbolID toStorageSymbol(qzsdk::SymbolID const& id) override { return id; }
        qzsdk::SymbolID fromStorageSymbol(qzsdk::SymbolID const& id) override { return id; }
    };

    // `storageType`: what getStorageType reports (0 binary container, 1 text, 2 database).
    // The reader pool detects the format of each fragment, so text and binary fragments
    // may be mixed.
    explicit MemoryBookStorage(int storageType = qzsdk::kBinaryContainerStorage);
    ~MemoryBookStorage() override;

    // Adds (or replaces) the fragment with that id.
    void addFragment(qzsdk::SymbolID type, qzsdk::SymbolID id, Bytes bytes);
    void addResource(std::string const& name, Bytes bytes);
    // The id of a name in the storage's (and the test book's) symbol table, added when new.
    qzsdk::SymbolID symbol(std::string const& name);
    std::string symbolText(qzsdk::SymbolID id);
    // How many times fragment streams were handed out.
    int streamRequests() const { return streamRequests_; }

    int getStorageType() const override { return storageType_; }
    int getObjectStreamsByType(std::vector<std::shared_ptr<qzsdk::IObjectStream>>& streams,
                               qzsdk::SymbolID type) override;
    int getObjectStream(std::shared_ptr<qzsdk::IObjectStream>& stream,
                        qzsdk::SymbolID const& id) override;
    int getObjectStreamsByIdAndType(std::vector<std::shared_ptr<qzsdk::IObjectStream>>& streams,
                                    qzsdk::SymbolID type, qzsdk::SymbolID const& id) override;
    qzsdk::SymbolManager* getSymbolManager() override { return &symbolManager_; }
    int addContainer(char const*, qzds::ImmutableString&) override { return 15; }
    bool isNewContainerId(char const*) override { return false; }
    int putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                          char const* name) override;
    int readResource(void** buffer, int* size, qzds::ImmutableString const& name) override;
    int getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                          qzds::ImmutableString const& name) override;
    int resolveResourcePath(qzds::ImmutableString& path,
                            qzds::ImmutableString const& name) override;
    int getContainerEntities(std::vector<qzds::ImmutableString>&, qzsdk::SymbolID const&,
                             int) override {
        return 15;
    }
    int storeNotePayload(std::shared_ptr<qzsdk::VZTObjectInfo> const&, uint8_t*, int,
                         int) override {
        return 15;
    }
    int storeNotePayloads(std::shared_ptr<qzsdk::VZTObjectInfo> const&,
                          std::shared_ptr<std::vector<uint8_t>> const&,
                          qzsdk::ISymbolTable*) override {
        return 15;
    }
    int deleteObject(qzsdk::SymbolID const& id) override;
    int deleteResource(char const* name) override;
    unsigned getCapabilities() const override { return 0; }
    bool isWritable() const override { return true; }

  private:
    struct Fragment {
        qzsdk::SymbolID type;
        qzsdk::SymbolID id;
        std::shared_ptr<Bytes const> bytes;
    };
    std::shared_ptr<qzsdk::IObjectStream> streamOf(Fragment const& fragment);

    int storageType_;
    IdentitySymbolManager symbolManager_;
    std::map<qzsdk::SymbolID, Fragment> fragments_;
    std::map<std::string, std::shared_ptr<Bytes const>> resources_;
    // Counted from every thread that reads the book.
    std::atomic<int> streamRequests_{0};
};

// A stream over a copy of the bytes.
std::shared_ptr<qzio::__ISimpleIStream> streamOver(Bytes const& bytes);

}  // namespace fragtest
