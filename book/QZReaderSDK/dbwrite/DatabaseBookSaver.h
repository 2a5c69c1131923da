// Writes an edited database book back into its database storage: the book-level fragments,
// the changed position data, every changed or deleted object of the object cache and the
// symbol table, in one transaction, then the manifest (or note index) beside it.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/VZTObjectInfo.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/IonWriterPool.h"

namespace qzsdk {

class DigitalBook;
class IDBStorage;
class IonWriter;
class IVZTObject;
class QZIonWriter;
class TDXStorage;

class DatabaseBookSaver {
  public:
    DatabaseBookSaver(DigitalBook& book, int binary);

    // The whole save; `writeCapabilities` is cleared once the capabilities were written.
    // 1 when the book is not a database book; the first failure otherwise (rolled back).
    // Objects are marked saved, and deleted ones evicted, only once the transaction has
    // committed, so that a failed save leaves every change for the next one.
    int save(bool evict, bool& capabilitiesPending);

    // For other writers of the book inside their own transaction: `prepare` first, then
    // one object under the info (written inline when asked), or every changed cached object.
    int prepare();
    int storeObject(IVZTObject& object, std::shared_ptr<VZTObjectInfo> const& info,
                    bool writeInline);
    int storeModifiedObjects();
    // One of the book-level fragments by its id: "metadata", "book_metadata",
    // "document_data", "book_navigation" or "section_navigation"; 13 for any other id.
    int writeBookLevelFragment(SymbolID id);
    static bool isBookLevelFragment(SymbolID id);
    // The storage's symbol table, when it grew.
    int storeSymbolTable();
    // The manifest beside a local database, or the note index of a local file storage.
    int writeManifest();
    // What to do once the writes are committed (marking objects saved, evicting); run and
    // cleared by `committed`, dropped by `abandon`.
    void afterCommit(std::function<void()> step) { afterCommit_.push_back(std::move(step)); }
    void committed();
    void abandon() { afterCommit_.clear(); }
    std::shared_ptr<IDBStorage> const& database() const { return database_; }
    TDXStorage* storage() const { return storage_; }

  private:
    int openWriter();
    int putFragment(std::shared_ptr<VZTObjectInfo> const& info);
    int writeBookLevelFragments();
    int writeMetadata();
    int writeCategorisedMetadata();
    int writeDocumentData();
    int writeNavigation(bool book);
    int writePositionMaps();
    int writeModifiedObjects(bool evict);

    DigitalBook& book_;
    int binary_;
    TDXStorage* storage_ = nullptr;
    std::shared_ptr<IDBStorage> database_;
    std::shared_ptr<IonWriterPool> pool_;
    std::shared_ptr<std::vector<unsigned char>> bytes_;
    std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> buffer_;
    std::shared_ptr<QZIonWriter> writer_;
    std::vector<std::function<void()>> afterCommit_;
};

// Writes "ManifestFile" into the directory through a temporary file that replaces it.
int writeManifestReplacing(std::string const& directory,
                           std::unordered_map<std::string, std::list<std::string>>& description);

}  // namespace qzsdk
