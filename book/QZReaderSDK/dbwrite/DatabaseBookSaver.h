// Writes an edited database book back into its database storage: the book-level fragments,
// the changed position data, every changed or deleted object of the object cache and the
// symbol table, in one transaction, then the manifest (or note index) beside it.
#pragma once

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
    int save(bool evict, bool& capabilitiesPending);
    // Only the listed objects (by id) and the listed fragment names of the cache, in one
    // transaction; a listed id whose object is not cached is skipped.
    int saveObjects(std::vector<SymbolID> const& ids, std::vector<std::string> const& names);

    // For other writers of the book inside their own transaction: `prepare` first, then
    // one object under the info (written inline when asked), or every changed cached object.
    int prepare();
    int storeObject(IVZTObject& object, std::shared_ptr<VZTObjectInfo> const& info,
                    bool writeInline);
    int storeModifiedObjects() { return writeModifiedObjects(false, nullptr); }
    std::shared_ptr<IDBStorage> const& database() const { return database_; }

  private:
    int openWriter();
    int putFragment(std::shared_ptr<VZTObjectInfo> const& info);
    int writeBookLevelFragments();
    int writeNavigation(bool book);
    int writePositionMaps();
    int writeModifiedObjects(bool evict, std::vector<std::string> const* only);
    int finishStore();
    int writeManifest();

    DigitalBook& book_;
    int binary_;
    TDXStorage* storage_ = nullptr;
    std::shared_ptr<IDBStorage> database_;
    std::shared_ptr<IonWriterPool> pool_;
    std::shared_ptr<std::vector<unsigned char>> bytes_;
    std::shared_ptr<qzio::__SimpleOStream_SharedBuffer> buffer_;
    std::shared_ptr<QZIonWriter> writer_;
};

// Writes "ManifestFile" into the directory through a temporary file that replaces it.
int writeManifestReplacing(std::string const& directory,
                           std::unordered_map<std::string, std::list<std::string>>& description);

}  // namespace qzsdk
