// The operations that only a database book offers: saving, staging, copying, export to the
// text storage form and garbage collection.
#include <algorithm>
#include <boost/filesystem/operations.hpp>

#include "dbwrite/BookStripper.h"
#include "dbwrite/DatabaseBookSaver.h"
#include "dbwrite/GarbageCollector.h"
#include "dbwrite/InteractiveElements.h"
#include "dbwrite/RWBookPositionInfo.h"
#include "dbwrite/TextBookExport.h"
#include "model/DigitalBook.h"
#include "model/ObjectCache.h"
#include "qzsdk/ResultCodes.h"
#include "storage/DBStorageConfig.h"
#include "storage/IDBStorage.h"
#include "storage/LocalFileStorage.h"
#include "storage/TDXStorage.h"
#include "writers/SelectiveWriter.h"

namespace qzsdk {

namespace {}  // namespace

// Seeds the editable position info with the highest element id the storage reports for its
// sections. The member is assigned only after the section counts have loaded, so a failing load
// returns its code and leaves the previous positionInfo_ in place.
int DigitalBook::createPositionInfo() {
    int maxElementId = 0;
    if (auto* storage = dynamic_cast<TDXStorage*>(storage_.get())) {
        // A failed read does not stop the load: whatever the call left in the variable is replaced
        // by 0.
        if (storage->readMaxEidInSections(&maxElementId) != 0) maxElementId = 0;
    }
    // The clamp has to come before the cast, because a value of -1 would otherwise turn into
    // 4294967295.
    auto positions = std::make_shared<RWBookPositionInfo>(
        this, static_cast<unsigned>(std::max(maxElementId, 0)));
    if (int rc = positions->loadSectionPositionCounts(); rc != 0) return rc;
    positionInfo_ = positions;
    return 0;
}

// ---- interactive elements ----

int DigitalBook::getInteractiveContent(std::shared_ptr<IEContent>& out) {
    // Held over both the test and the creation, so two threads asking for the first time cannot
    // make two contents.
    std::lock_guard lock(interactiveMutex_);
    if (!interactiveContent_) {
        // Only a book kept in a database has elements.
        std::shared_ptr<IDBStorage> database = databaseOf();
        if (!database) return 17;
        // Elements share the book's object cache.
        if (!coordinator_) coordinator_ = std::make_shared<SDKCoordinator>(database, objectCache_);
        // The result goes into a local first: when create fails, interactiveContent_ stays null
        // and the next call tries again, reusing the coordinator stored above.
        std::shared_ptr<IEContent> made;
        int rc = IEContent::create(coordinator_, made);
        if (rc != 0) return rc;
        interactiveContent_ = made;
    }
    out = interactiveContent_;
    return 0;
}

// Waits for a creation in progress on another thread, because it takes the same lock, but never
// starts one.
std::shared_ptr<IEContent> DigitalBook::interactiveContentIfMade() {
    std::lock_guard lock(interactiveMutex_);
    return interactiveContent_;
}

// ---- saving ----

int DigitalBook::saveToDatabase(int binary, bool evict) {
    // std::mutex is not recursive, so nothing running inside the saver may call saveObjects, an
    // export or stripAuxiliaryData of this book on the same thread.
    std::lock_guard lock(storeMutex_);
    return DatabaseBookSaver(*this, binary).save(evict, capabilitiesPending_);
}

// Staged changes are committed first and the cached objects written afterwards; when the commit
// fails, nothing from the cache is written. The final true asks the saver to evict, which is where
// this differs from saveKeepingCache, along with the commit.
int DigitalBook::save(int binary) {
    if (isStaging()) {
        std::shared_ptr<IDBStorage> database = databaseOf();
        if (int rc = database->commitStaging(); rc != 0) return dbStorageResultToError(rc);
    }
    return saveToDatabase(binary, true);
}

int DigitalBook::saveKeepingCache(int binary) {
    return saveToDatabase(binary, false);
}

// False also covers a book without a local database and a failed query, so it does not tell a
// caller which of these it met.
bool DigitalBook::isStaging() {
    std::shared_ptr<IDBStorage> database;
    if (getDatabaseStorage(database) != 0 || !database) return false;
    bool staging = false;
    return database->isStaging(staging) == 0 && staging;
}

bool DigitalBook::isSaved() {
    return cacheHasNoModifiedObject() && !isStaging();
}

// The staging test comes before the cache test: a book that is already staging and also has edited
// objects gets kAlreadyPresent, not kNotPossible. Edits made beforehand have to be saved before
// staging can begin.
int DigitalBook::beginStaging() {
    std::shared_ptr<IDBStorage> database;
    if (getDatabaseStorage(database) != 0 || !database) return result::kNotPossible;
    if (isStaging()) return result::kAlreadyPresent;
    if (!cacheHasNoModifiedObject()) return result::kNotPossible;
    return dbStorageResultToError(database->beginStaging());
}

int DigitalBook::discardStaging() {
    if (!isStaging()) return result::kNotPossible;
    return dbStorageResultToError(databaseOf()->dropStaging());
}

// Only a database in write-ahead journal mode has a log to carry over into the main file, so
// another mode gives kNotPossible, while a book without a database gives kFailed.
int DigitalBook::checkpoint() {
    if (!storage_ || storage_->getStorageType() != kDatabaseStorage) return result::kFailed;
    std::shared_ptr<IDBStorage> database = databaseOf();
    if (!database) return result::kFailed;
    DBStorageConfig config;
    if (int rc = database->getConfig(config); rc != 0) return dbStorageResultToError(rc);
    eJournalMode mode = kJournalTruncate;
    if (int rc = config.getJournalMode(mode); rc != 0) return dbStorageResultToError(rc);
    if (mode != kJournalWal) return result::kNotPossible;
    return dbStorageResultToError(database->checkpoint());
}

int DigitalBook::saveAs(std::shared_ptr<IDBStorage> const& target) {
    std::shared_ptr<IDBStorage> database;
    if (int rc = getDatabaseStorage(database); rc != 0) return rc;
    if (!target) return 17;
    boost::system::error_code error;
    // Equal paths are caught by the comparison even when nothing exists on disk; equivalent()
    // catches different spellings of one place, such as /books/a and /books/./a. With the error
    // code it returns false instead of throwing, and the copy then goes ahead.
    if (target->getDirectory() == database->getDirectory() ||
        boost::filesystem::equivalent(target->getDirectory(), database->getDirectory(), error)) {
        return 0;
    }
    return copyTo(target, true, 2);
}

// Moves the content into the target and then gives the book a storage to continue on: the target
// itself when adopting, otherwise one opened again at the source's old place.
int DigitalBook::copyTo(std::shared_ptr<IDBStorage> const& target, bool adopt, int mode) {
    if (!storage_ || storage_->getStorageType() != kDatabaseStorage) return result::kNotPossible;
    if (!target) return 17;
    std::shared_ptr<IDBStorage> database = databaseOf();
    if (!database) return result::kNotPossible;
    DBStorageConfig config;
    if (int rc = database->getConfig(config); rc != 0) return dbStorageResultToError(rc);
    // Directory and configuration are read before the move because reopening the source needs them
    // afterwards.
    boost::filesystem::path const directory = database->getDirectory();
    std::shared_ptr<IDBStorage> destination = target;
    if (int rc = database->moveContentTo(destination, mode); rc != 0) {
        return dbStorageResultToError(rc);
    }
    // The move hands back the target opened again over what it now holds.
    std::shared_ptr<IDBStorage> next = destination ? destination : target;
    if (!adopt) {
        next.reset();
        // The source path is split into parent and last part: /books/novel is opened as novel
        // within /books. A failure returns before the coordinator or the book's storage is
        // switched.
        if (int rc = StorageFactory::getInstance(next, directory.parent_path().string(),
                                                 directory.filename().string().c_str(),
                                                 target->getStorageType(), config, 3);
            rc != 0) {
            return rc;
        }
    }
    {
        // Interactive elements reach the database through the coordinator, so it must change
        // together with the book's storage below, or the two would work on different databases. It
        // is null until the element content was first requested.
        std::lock_guard lock(interactiveMutex_);
        if (coordinator_) coordinator_->setStorage(next);
    }
    auto* storage = dynamic_cast<TDXStorage*>(storage_.get());
    if (!storage) return result::kNotPossible;
    return storage->setDBStorage(next);
}

int DigitalBook::saveObjects(std::vector<SymbolID> const& ids, int binary) {
    return saveObjects(ids, {}, binary);
}

int DigitalBook::saveObjects(std::vector<SymbolID> const& ids,
                             std::vector<std::string> const& names, int binary) {
    std::lock_guard lock(storeMutex_);
    return SelectiveWriter(*this, ids, names, binary).write();
}

// ---- export ----

int DigitalBook::exportText(char const* path, int copyResources, bool canonical) {
    // The same lock as the saves, so an export does not run while one of them is writing.
    std::lock_guard lock(storeMutex_);
    return TextBookExport(*this, canonical).run(path, copyResources != 0);
}

int DigitalBook::exportCanonical(char const* path, int copyResources) {
    return exportText(path, copyResources, true);
}

int DigitalBook::exportWithIntegerIds(char const* path, int copyResources) {
    return exportText(path, copyResources, false);
}

// ---- garbage collection ----

int DigitalBook::countUnreferencedFragments(int& count) {
    // The mutex is handed over, not held here, which leaves the locking to the collector.
    return GarbageCollector(*this, storeMutex_).countUnreferencedFragments(count);
}

int DigitalBook::collectGarbage(std::vector<std::string> const& keep) {
    return GarbageCollector(*this, storeMutex_).collectGarbage(keep);
}

// ---- stripping ----

int DigitalBook::stripAuxiliaryData(std::vector<SymbolID> const& keys, int binary) {
    return stripAuxiliaryData(keys, {}, binary);
}

int DigitalBook::stripAuxiliaryData(std::vector<SymbolID> const& keys,
                                    std::vector<std::string> const& namespaces, int binary) {
    std::lock_guard lock(storeMutex_);
    return BookStripper(this, keys, namespaces).run(binary != 0);
}

}  // namespace qzsdk
