// A small book for export tests: model objects over property lists with their own
// dependencies and failures, and the export view of a book made of them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/BookExporter.h"
#include "export/ExportSource.h"
#include "ionsdk/IonAllocationChain.h"
#include "model/VZTObject.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolTableImpl.h"

namespace exporttest {

using qzsdk::SymbolID;

// Only the tables: enough for object ids to have texts.
class TableBook : public qzsdk::IDigitalBook {
  public:
    TableBook();
    ~TableBook() override;
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 15; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return table_.get(); }
    qzds::IStringTable* getStringTable() override { return strings_.get(); }

    SymbolID symbol(char const* text) { return table_->registerSymbol(text, -1); }
    std::string text(SymbolID id) { return table_->getSymbolString(id); }

  private:
    ionsdk::IonAllocationChain chain_;
    std::shared_ptr<qzsdk::SymbolTableImpl> table_;
    std::shared_ptr<qzds::IStringTable> strings_;
};

// A model object of any type: writes its type annotation and its properties.
class ExportObject : public qzsdk::VZTObject {
  public:
    ExportObject(qzsdk::IDigitalBook* book, SymbolID id, SymbolID type);

    SymbolID getObjectType() override { return type_; }
    int getDependencies(qzsdk::VZTObjectInfoList& out) override;
    int serialize(std::shared_ptr<qzsdk::IonWriter>& writer, bool flag) override;
    int setProperty(qzsdk::PropertyName name, qzsdk::PropertyValue const& value) override;
    int getProperty(qzsdk::PropertyName name, qzsdk::PropertyValue& out) override;

    void dependOn(SymbolID id, SymbolID type) {
        dependencies.push_back(std::make_shared<qzsdk::VZTObjectInfo>(id, type));
    }

    std::shared_ptr<qzsdk::__PropertyList> properties;
    std::vector<std::shared_ptr<qzsdk::VZTObjectInfo>> dependencies;
    int serializeResult = 0;
    int serializations = 0;
    bool lastFlag = false;

  private:
    SymbolID type_;
};

// The export view of a book made of ExportObjects.
class FakeSource : public qzsdk::IExportSource {
  public:
    explicit FakeSource(TableBook& book) : book_(book) {}

    std::shared_ptr<ExportObject> add(char const* name, SymbolID type);
    std::shared_ptr<ExportObject> addObject(SymbolID id, SymbolID type);
    // The two objects every export writes: the metadata and the document data.
    void addMetadataAndDocumentData();

    qzsdk::ISymbolTable* getSymbolTable() override { return book_.getSymbolTable(); }
    qzds::IStringTable* getStringTable() override { return book_.getStringTable(); }
    int getStorageType() override { return storageType; }
    std::shared_ptr<qzsdk::VZTIDToEIDMap> getIdMap() override { return idMap; }
    int getObject(std::shared_ptr<qzsdk::VZTObjectInfo> const& key,
                  std::shared_ptr<qzsdk::IVZTObject>& out) override;
    int getContentFeatures(std::shared_ptr<qzsdk::IVZTObject>& out) override;
    int getMetadata(std::shared_ptr<qzsdk::IVZTObject>& out) override;
    int writeCategorisedMetadata(std::shared_ptr<qzsdk::IonWriter>& writer) override;
    int getCoverImage(SymbolID& out) override;
    int getDocumentData(std::shared_ptr<qzsdk::IVZTObject>& out) override;
    int getReadingOrderSections(std::vector<std::vector<SymbolID>>& out) override;
    int getEmbeddedFonts(std::vector<std::shared_ptr<qzsdk::IVZTObject>>& out) override;
    int getBookNavigation(std::shared_ptr<qzsdk::IVZTObject>& out) override;
    int getSectionNavigation(std::shared_ptr<qzsdk::IVZTObject>& out) override;
    int generateID(char const* prefix, std::shared_ptr<qzsdk::IVZTId>& out) override;
    int getTemplateStructures(qzsdk::IVZTObject& section,
                              std::vector<std::shared_ptr<qzsdk::IVZTObject>>& out) override;
    int getOwnStructure(qzsdk::IVZTObject& owner, std::shared_ptr<qzsdk::IVZTObject>& out) override;
    int getDescendants(qzsdk::IVZTObject& structure,
                       std::vector<std::shared_ptr<qzsdk::IVZTObject>>& out) override;
    bool keepsStructuresInline(qzsdk::IVZTObject& storyLine) override;
    int openResource(qzds::ImmutableString const& location,
                     std::shared_ptr<qzio::__ISimpleIStream>& out) override;
    int openTile(qzsdk::IVZTObject& resource, int row, int column,
                 std::shared_ptr<qzio::__ISimpleIStream>& out) override;

    int storageType = 0;
    std::shared_ptr<qzsdk::VZTIDToEIDMap> idMap;
    std::map<std::pair<SymbolID, SymbolID>, std::shared_ptr<ExportObject>> objects;  // (type, id)
    std::shared_ptr<ExportObject> contentFeatures, metadata, documentData, bookNavigation,
        sectionNavigation;
    std::vector<std::pair<std::string, int>> categorised;  // written as book_metadata
    SymbolID coverImage = 0;
    std::vector<std::vector<SymbolID>> readingOrders;
    std::vector<std::shared_ptr<ExportObject>> fonts;
    std::map<qzsdk::IVZTObject*, std::vector<std::shared_ptr<ExportObject>>> templates;
    std::map<qzsdk::IVZTObject*, std::shared_ptr<ExportObject>> ownStructure;
    std::map<qzsdk::IVZTObject*, std::vector<std::shared_ptr<ExportObject>>> children;
    std::set<qzsdk::IVZTObject*> inlineStructures;
    std::map<std::string, std::string> resourceBytes;  // location -> bytes
    std::vector<std::string> opened;

  private:
    TableBook& book_;
    unsigned nextId_ = 0;
};

// An exporter that cannot make its `failAt`-th writer (0: makes them all); it counts them.
class FailingWriterExporter : public qzsdk::BookExporter {
  public:
    FailingWriterExporter(qzsdk::IExportSource& book, int failAt, bool copyResources = true,
                          bool binaryOutput = false)
        : BookExporter(book, copyResources, binaryOutput), failAt_(failAt) {}
    int made() const { return made_; }

  protected:
    int createWriter(std::shared_ptr<qzsdk::QZIonWriter>& out) override {
        if (++made_ == failAt_) return 20;
        return BookExporter::createWriter(out);
    }

  private:
    int failAt_;
    int made_ = 0;
};

}  // namespace exporttest
