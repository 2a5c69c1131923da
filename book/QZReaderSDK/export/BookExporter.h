// Copies a whole open book into a database store, inside one transaction of the store:
// the roots of the book and everything they reach, one fragment per object, resource files
// under safe names, and the store's symbol table.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "export/ExportSource.h"
#include "qzio/OutputStreams.h"
#include "storage/IDBStorage.h"
#include "storage/TDXStorage.h"
#include "writers/QZIonWriter.h"

namespace qzsdk {

// Keys ordered by type, then id.
struct KeyOrder {
    bool operator()(std::shared_ptr<VZTObjectInfo> const& a,
                    std::shared_ptr<VZTObjectInfo> const& b) const {
        return a->type != b->type ? a->type < b->type : a->id < b->id;
    }
};
using KeySet = std::set<std::shared_ptr<VZTObjectInfo>, KeyOrder>;

class BookExporter {
  public:
    // Result when neither the destination nor the book's storage is of a kind the export
    // serves.
    static constexpr int kUnsupportedStorage = 19;

    BookExporter(IExportSource& book, bool copyResources, bool binaryOutput)
        : book_(book), copyResources_(copyResources), binaryOutput_(binaryOutput) {}
    // An open writer refers to the target's symbol tables: it goes first.
    virtual ~BookExporter() { writer_.reset(); }

    // 0, or the first failure, after which the destination is rolled back when the export began
    // its transaction (a transaction the caller opened is left to the caller).
    int exportBook(std::shared_ptr<IDBStorage> const& destination);

    // The object-exporting steps, public for their own tests.
    // keepElementId: the structure is written inside its story line, where positions stored
    // against the source book still name it by its element id.
    int assignStructureId(IVZTObject& structure, bool keepElementId = false);
    void assignStructureIds(std::vector<std::shared_ptr<IVZTObject>> const& structures,
                            bool keepElementIds = false);
    int prepareResource(IVZTObject& resource, std::shared_ptr<VZTObjectInfo> const& key);

  protected:
    // Makes the writer of one fragment over the export buffer.
    virtual int createWriter(std::shared_ptr<QZIonWriter>& out);
    // Makes the writer of the object-id map over the export buffer, from the pool given:
    // without the id map, so that the map's element ids stay numbers.
    virtual int createIdMapWriter(std::shared_ptr<IonWriterPool> const& pool,
                                  std::shared_ptr<QZIonWriter>& out);

  private:
    int exportSteps();
    int writeFragment(IVZTObject& object, std::shared_ptr<VZTObjectInfo> const& key, bool flag,
                      ISymbolTable* table);
    int openWriter();
    int storeFragment(std::shared_ptr<VZTObjectInfo> const& key, ISymbolTable* table);
    int collectObject(KeySet& set, std::shared_ptr<VZTObjectInfo> const& key);
    // What the structures below a story line's or ruby content's own structure name.
    int structureDependencies(IVZTObject& owner, SymbolID type, VZTObjectInfoList& out);
    int dependenciesOf(IVZTObject& object, std::shared_ptr<VZTObjectInfo> const& key,
                       VZTObjectInfoList* listed);
    int exportReservedNames();
    int exportContentFeatures();
    int exportMetadata();
    // Collects what the document data names; storeDocumentData writes it after every other
    // object.
    int exportDocumentData();
    int storeDocumentData();
    int exportPendingObjects();
    int exportDeferredObjects();
    int exportBookNavigation();
    int exportSectionNavigation();
    // Writes one navigation object as the fragment `name`; `found` is the result of getting it.
    int exportNavigation(std::shared_ptr<IVZTObject> const& navigation, int found, SymbolID name,
                         bool exportDependencies);
    // Writes the text storage's object-id map, in binary, as the fragment `qz.vztid_eid_map`.
    int exportIdMap();
    int exportLocationMap();
    // Names the structures of the section's page templates; the section itself is written
    // with the deferred objects, once every structure its switch maps point into has its
    // name in the store.
    int prepareSection(std::shared_ptr<IVZTObject> const& section,
                       std::shared_ptr<VZTObjectInfo> const& key);
    int nameTemplateStructures(IVZTObject& section);
    int exportStoryLine(IVZTObject& storyLine, std::shared_ptr<VZTObjectInfo> const& key);
    int exportStructures(std::vector<std::shared_ptr<IVZTObject>> const& structures);
    int exportRubyContent(IVZTObject& ruby, std::shared_ptr<VZTObjectInfo> const& key);
    int exportResource(IVZTObject& resource, std::shared_ptr<VZTObjectInfo> const& key);
    int exportFonts();
    int storeResourceBytes(std::shared_ptr<qzio::__ISimpleIStream> const& bytes, std::string name,
                           std::string const& location, std::string const& objectName,
                           std::string& stored);
    int copyTiles(IVZTObject& resource);
    // Copies resource bytes into the store's media folder, noting what did not exist before.
    int putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& bytes,
                          std::string const& name);
    // Removes the media files (and the folder) that this export created: the store's
    // fragments naming them were rolled back.
    void removeCreatedFiles();

    IExportSource& book_;
    KeySet deferredObjects_;
    std::vector<std::pair<std::shared_ptr<VZTObjectInfo>, std::shared_ptr<IVZTObject>>>
        deferredSections_;
    KeySet pendingObjects_;
    // The target, the destination's book storage, outlives the pool and the writer, which
    // use its symbol tables.
    std::shared_ptr<IDBStorage> destination_;
    std::shared_ptr<TDXStorage> target_;
    std::vector<boost::filesystem::path> createdFiles_;
    boost::filesystem::path createdFolder_;
    std::shared_ptr<IonWriterPool> writerPool_;
    std::shared_ptr<std::vector<unsigned char>> bytes_;
    std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> buffer_;
    std::shared_ptr<QZIonWriter> writer_;
    bool copyResources_;
    bool binaryOutput_;
    std::shared_ptr<VZTIDToEIDMap> idMap_;
    std::shared_ptr<IVZTObject> documentData_;
    std::shared_ptr<VZTObjectInfo> documentDataKey_;
    // Source resource location -> the name its bytes were stored under.
    std::map<std::string, std::string> resourceNames_;
    unsigned generatedNames_ = 0;
};

// The book's export into a database store: the exporter over the book, run once.
int exportToDatabase(IExportSource& book, std::shared_ptr<IDBStorage> const& destination,
                     bool copyResources, bool binaryOutput);

}  // namespace qzsdk
