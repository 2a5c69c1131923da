// A book for fragment tests: an in-memory storage, its symbol and string tables, and a
// book content that answers from what the test put in.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "FragmentIon.h"
#include "MemoryBookStorage.h"
#include "qzsdk/IDigitalBook.h"

namespace fragtest {

// Starts the book library's shared state once for the test program.
void initBookLibrary();

class TestBook;

// The book content of a test book: styles given by the test; structures and text blocks
// read from the storage's fragments each time they are asked for (no cache).
class TestBookContent : public qzsdk::IBookContent {
  public:
    explicit TestBookContent(TestBook* book) : book_(book) {}
    void addStyle(qzsdk::SymbolID id, std::shared_ptr<qzsdk::IStyle> style) { styles_[id] = style; }
    int getStyle(qzsdk::SymbolID id, std::shared_ptr<qzsdk::IStyle>& out) override;
    int getStructure(std::shared_ptr<qzsdk::IStructure>& out, qzsdk::SymbolID id) override;
    int getTextBlock(std::shared_ptr<qzsdk::__TextBlock>& out, qzsdk::SymbolID id) override;
    int structureRequests() const { return structureRequests_; }

  protected:
    TestBook* book_;
    std::map<qzsdk::SymbolID, std::shared_ptr<qzsdk::IStyle>> styles_;
    int structureRequests_ = 0;
};

class TestBook : public qzsdk::IDigitalBook {
  public:
    // `storageType` as MemoryBookStorage takes it.
    explicit TestBook(int storageType = qzsdk::kBinaryContainerStorage);
    ~TestBook() override;

    MemoryBookStorage& storage() { return *storage_; }
    TestBookContent& content() { return *content_; }
    // The id of a name in the book's symbol table, added when new.
    qzsdk::SymbolID symbol(std::string const& name) { return storage_->symbol(name); }
    std::string symbolText(qzsdk::SymbolID id) { return storage_->symbolText(id); }
    // The text of a string value of the book's string table.
    std::string stringText(qzstl::StringID id);

    // Stores a fragment given as Ion text, as it stands or converted to binary.
    void addTextFragment(qzsdk::SymbolID type, qzsdk::SymbolID id, std::string const& ion);
    void addBinaryFragment(qzsdk::SymbolID type, qzsdk::SymbolID id, std::string const& ion);
    // Takes the book's storage away (getBookStorage then answers 1).
    void dropStorage() { storageAvailable_ = false; }
    void setPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo> info) {
        positionInfo_ = std::move(info);
    }
    void setVersionInfoProvider(std::shared_ptr<qzsdk::IVersionInfoProvider> provider) {
        versions_ = std::move(provider);
    }

    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>& out) override;
    int getCategorisedMetadata(char const* category,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>& out) override;
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>& out) override;
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override;
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override;
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>& out) override;
    qzsdk::ISymbolTable* getSymbolTable() override;
    qzds::IStringTable* getStringTable() override;
    std::shared_ptr<qzsdk::IVersionInfoProvider> getVersionInfoProvider() override {
        return versions_;
    }
    // Element ids counted from 1.
    int nextElementId(unsigned& out) override {
        out = ++lastElementId_;
        return 0;
    }

  private:
    std::shared_ptr<MemoryBookStorage> storage_;
    std::shared_ptr<TestBookContent> content_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    std::shared_ptr<qzsdk::IVersionInfoProvider> versions_;
    bool storageAvailable_ = true;
    unsigned lastElementId_ = 0;
};

}  // namespace fragtest
