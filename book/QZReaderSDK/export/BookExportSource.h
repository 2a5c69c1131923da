// The export view of an open book: what the book exporter asks for, answered from the
// book's own tables, content and model objects. Where the book cannot give something the
// view answers 13 (the book has none) or 15 (the book has it but cannot hand it over yet).
#pragma once

#include <memory>
#include <vector>

#include "export/ExportSource.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IDBStorage.h"

namespace qzsdk {

class ICategorisedMetadata;

class BookExportSource : public IExportSource {
  public:
    static constexpr int kMissing = result::kFailed;
    static constexpr int kNotFound = result::kNotFound;
    static constexpr int kNotSupported = result::kNotSupported;

    explicit BookExportSource(IDigitalBook& book);

    ISymbolTable* getSymbolTable() override { return book_.getSymbolTable(); }
    qzds::IStringTable* getStringTable() override { return book_.getStringTable(); }
    int getStorageType() override;
    std::shared_ptr<VZTIDToEIDMap> getIdMap() override;

    int getObject(std::shared_ptr<VZTObjectInfo> const& key,
                  std::shared_ptr<IVZTObject>& out) override;
    int getContentFeatures(std::shared_ptr<IVZTObject>& out) override;
    int getMetadata(std::shared_ptr<IVZTObject>& out) override;
    int writeCategorisedMetadata(std::shared_ptr<IonWriter>& writer) override;
    int getCoverImage(SymbolID& out) override;
    int getDocumentData(std::shared_ptr<IVZTObject>& out) override;
    int getReadingOrderSections(std::vector<std::vector<SymbolID>>& out) override;
    int getEmbeddedFonts(std::vector<std::shared_ptr<IVZTObject>>& out) override;
    int getBookNavigation(std::shared_ptr<IVZTObject>& out) override;
    int getSectionNavigation(std::shared_ptr<IVZTObject>& out) override;

    int generateID(char const* prefix, std::shared_ptr<IVZTId>& out) override;
    int getTemplateStructures(IVZTObject& section,
                              std::vector<std::shared_ptr<IVZTObject>>& out) override;
    int getOwnStructure(IVZTObject& owner, std::shared_ptr<IVZTObject>& out) override;
    int getDescendants(IVZTObject& structure,
                       std::vector<std::shared_ptr<IVZTObject>>& out) override;
    bool keepsStructuresInline(IVZTObject& storyLine) override;
    int openResource(qzds::ImmutableString const& location,
                     std::shared_ptr<qzio::__ISimpleIStream>& out) override;
    int openTile(IVZTObject& resource, int row, int column,
                 std::shared_ptr<qzio::__ISimpleIStream>& out) override;

  private:
    // The anchor of the id read from the book's storage; 13 when it holds none.
    int readAnchor(SymbolID id, std::shared_ptr<IVZTObject>& out);
    // True when the book's storage holds a fragment of the type.
    bool storageHolds(SymbolID type);
    // The bytes of the first stored fragment of the type; empty when there is none.
    std::shared_ptr<qzio::__ISimpleIStream> storedFragment(SymbolID type);
    // The book's categories: those it stores, by name, and its title category.
    int getCategories(std::vector<std::shared_ptr<ICategorisedMetadata>>& out);

    IDigitalBook& book_;
};

// The book's export into a database store: the exporter over the book's export view, run
// once. The caller holds the book's lock.
int exportBookToStorage(IDigitalBook& book, std::shared_ptr<IDBStorage> const& destination,
                        bool copyResources, bool binaryOutput);

}  // namespace qzsdk
