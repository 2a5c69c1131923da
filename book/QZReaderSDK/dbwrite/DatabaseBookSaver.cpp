// Saving an edited database book into its database storage.
#include "dbwrite/DatabaseBookSaver.h"

#include <algorithm>
#include <random>
#include <unordered_set>

#include <boost/filesystem/operations.hpp>

#include "dbwrite/InteractiveElements.h"
#include "dbwrite/RWBookPositionInfo.h"
#include "export/BookExportSource.h"
#include "model/DigitalBook.h"
#include "model/DocumentData.h"
#include "model/IVZTObject.h"
#include "model/Manifest.h"
#include "model/ObjectCache.h"
#include "model/ReadingOrderWrapper.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "storage/DurableFile.h"
#include "storage/IDBStorage.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"
#include "storage/TDXStorage.h"
#include "writers/IdTranslationContext.h"
#include "writers/QZIonWriter.h"

namespace qzsdk {

namespace {

// Turns the edited state of a book into stored fragments: content is serialized through a fresh
// Ion writer into one shared memory buffer, copied out and handed to the storage under an id, a
// type and a list of dependency ids. The prepare step must succeed first, because it sets the
// storage, database, pool and buffer that later steps use unchecked. A save then writes book-level
// fragments, position maps, cached objects and the symbol table, in that order. Clearing of
// modified marks is queued meanwhile and runs only at the end.
constexpr int kDatabaseBookSaverNoTransactions = 10;

std::shared_ptr<VZTObjectInfo> databaseBookSaverInfoOf(SymbolID id, SymbolID type) {
    return std::make_shared<VZTObjectInfo>(id, type);
}

}  // namespace

DatabaseBookSaver::DatabaseBookSaver(DigitalBook& book, int binary)
    : book_(book), binary_(binary) {}

// Both the reported storage type and the cast to TDXStorage must agree before anything is set up,
// so a book kept in another kind of storage ends here with kFailed and nothing written.
int DatabaseBookSaver::prepare() {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage ||
        storage->getStorageType() != kDatabaseStorage) {
        return result::kFailed;
    }
    // A plain pointer: the shared pointer it comes from ends with this call, so storage_ is valid
    // only while the book or another owner keeps the storage alive.
    storage_ = dynamic_cast<TDXStorage*>(storage.get());
    if (!storage_) return result::kFailed;
    storage_->getDBStorage(database_);
    if (!database_) return result::kFailed;
    storage_->createIonWriterPool(book_.getSymbolTable(), book_.getStringTable(), binary_, nullptr);
    storage_->getIonWriterPool(pool_);
    if (!pool_) return result::kFailed;
    bytes_ = std::make_shared<std::vector<unsigned char>>();
    // The stream writes into the same vector that bytes_ points to, which lets putFragment read
    // the serialized bytes without asking the stream.
    buffer_ = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes_);
    return 0;
}

int DatabaseBookSaver::openWriter() {
    // Every fragment starts from an empty buffer, so that it holds exactly its own bytes.
    bytes_->clear();
    // Clearing the vector does not move the stream, so it is rewound too; after a fragment of 500
    // bytes the next one must begin at 0, not at 500.
    buffer_->seekAbsolute(0);
    // Dropping the previous writer first means that a null writer_ after the call can only mean
    // that none was created, never that an old one was left over.
    writer_.reset();
    int rc =
        QZIonWriter::createQZIonWriter(writer_, pool_->getSymbolManager(), pool_->getStringTable(),
                                       buffer_, pool_->getOptions(), nullptr, pool_->getContext());
    if (rc != 0 || !writer_) return rc != 0 ? rc : result::kWriterFailed;
    return 0;
}

// Ends the fragment begun by openWriter and stores it. It must follow exactly one openWriter and
// the serializing, since it closes writer_ and takes whatever bytes_ holds.
int DatabaseBookSaver::putFragment(std::shared_ptr<VZTObjectInfo> const& info) {
    // Writers that translate ids give auxiliary data and section maps an element id too.
    if (auto const& context = pool_->getContext();
        context && (info->type == qzSymbol("auxiliary_data") ||
                    info->type == qzSymbol("section_position_id_map"))) {
        std::pair<ElementID, bool> assigned;
        std::string const text = book_.getSymbolTable()->getSymbolString(info->id);
        if (int rc = context->assignElementID(text, assigned); rc != 0) return rc;
    }
    // Closing comes before the copy, so that output the writer still holds back reaches bytes_
    // first.
    if (writer_->close(false) != 0) return result::kWriterFailed;
    // The storage gets a copy of its own, because the next openWriter clears bytes_.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(bytes_->begin(), bytes_->end());
    return storage_->storeNotePayloads(info, bytes, nullptr);
}

// Dependency ids are appended to the info, not replaced. Ids the caller put there stay, and an
// info used for two stores would carry the first object's ids into the second, so pass a fresh one
// each time.
int DatabaseBookSaver::storeObject(IVZTObject& object, std::shared_ptr<VZTObjectInfo> const& info,
                                   bool writeInline) {
    VZTObjectInfoList dependencies;
    if (int rc = object.getDependencies(dependencies); rc != 0) return rc;
    for (auto const& dependency : dependencies) {
        if (dependency) info->dependencies.push_back(dependency->id);
    }
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = object.serialize(writer, writeInline); rc != 0) return rc;
    return putFragment(info);
}

// Stops at the first failure. Fragments written before it remain in the open transaction, and
// undoing them is left to the caller's rollback.
int DatabaseBookSaver::writeBookLevelFragments() {
    if (int rc = writeMetadata(); rc != 0) return rc;
    if (int rc = writeCategorisedMetadata(); rc != 0) return rc;
    if (int rc = writeDocumentData(); rc != 0) return rc;
    if (int rc = writeNavigation(true); rc != 0) return rc;
    return writeNavigation(false);
}

// Accepts the same five ids that writeBookLevelFragment dispatches on; the two lists must change
// together. Id 0 is refused first, so a name that resolved to 0 could not match it.
bool DatabaseBookSaver::isBookLevelFragment(SymbolID id) {
    return id != 0 && (id == qzSymbol("metadata") || id == qzSymbol("book_metadata") ||
                       id == qzSymbol("document_data") || id == qzSymbol("book_navigation") ||
                       id == qzSymbol("section_navigation"));
}

int DatabaseBookSaver::writeBookLevelFragment(SymbolID id) {
    if (id == 0) return result::kNotFound;
    if (id == qzSymbol("metadata")) return writeMetadata();
    if (id == qzSymbol("book_metadata")) return writeCategorisedMetadata();
    if (id == qzSymbol("document_data")) return writeDocumentData();
    if (id == qzSymbol("book_navigation")) return writeNavigation(true);
    if (id == qzSymbol("section_navigation")) return writeNavigation(false);
    return result::kNotFound;
}

// Metadata is mandatory: a source that succeeds but yields no object is a failure here, whereas
// missing document data is simply skipped.
int DatabaseBookSaver::writeMetadata() {
    BookExportSource source(book_);
    std::shared_ptr<IVZTObject> metadata;
    if (int rc = source.getMetadata(metadata); rc != 0) return rc;
    if (!metadata) return result::kFailed;
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = metadata->serialize(writer, false); rc != 0) return rc;
    return putFragment(databaseBookSaverInfoOf(qzSymbol("metadata"), qzSymbol("metadata")));
}

// The source writes straight to the writer, with no object in between to ask for dependencies, so
// this fragment is stored without them.
int DatabaseBookSaver::writeCategorisedMetadata() {
    BookExportSource source(book_);
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = source.writeCategorisedMetadata(writer); rc != 0) return rc;
    return putFragment(
        databaseBookSaverInfoOf(qzSymbol("book_metadata"), qzSymbol("book_metadata")));
}

int DatabaseBookSaver::writeDocumentData() {
    BookExportSource source(book_);
    std::shared_ptr<IVZTObject> data;
    if (int rc = source.getDocumentData(data); rc != 0) return rc;
    // No document data counts as success. Nothing is written, and a fragment stored earlier is not
    // deleted here.
    if (!data) return 0;
    // Has to precede the serialize below, or a change this call makes to the document data would
    // miss the fragment.
    if (auto* own = dynamic_cast<IDocumentData*>(data.get())) book_.raiseDocumentMaxId(*own);
    VZTObjectInfoList dependencies;
    if (int rc = data->getDependencies(dependencies); rc != 0) return rc;
    auto info = databaseBookSaverInfoOf(qzSymbol("document_data"), qzSymbol("document_data"));
    for (auto const& dependency : dependencies) {
        if (dependency) info->dependencies.push_back(dependency->id);
    }
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = data->serialize(writer, false); rc != 0) return rc;
    return putFragment(info);
}

int DatabaseBookSaver::writeNavigation(bool bookNavigation) {
    BookExportSource source(book_);
    std::shared_ptr<IVZTObject> navigation;
    int found = bookNavigation ? source.getBookNavigation(navigation)
                               : source.getSectionNavigation(navigation);
    // Not found is an ordinary answer and leads on to the null checks below; other codes end the
    // save.
    if (found != 0 && found != result::kNotFound) return found;
    SymbolID const name =
        bookNavigation ? qzSymbol("book_navigation") : qzSymbol("section_navigation");
    // Without a section navigation nothing is stored; the book navigation is always stored.
    if (!navigation && !bookNavigation) return 0;
    if (int rc = openWriter(); rc != 0) return rc;
    auto info = databaseBookSaverInfoOf(name, name);
    // A missing book navigation skips this block, so its fragment is closed without a value and
    // stored with no dependencies.
    if (navigation) {
        std::shared_ptr<IonWriter> writer = writer_;
        if (int rc = navigation->serialize(writer, true); rc != 0) return rc;
        VZTObjectInfoList dependencies;
        if (int rc = navigation->getDependencies(dependencies); rc != 0) return rc;
        for (auto const& dependency : dependencies) {
            if (dependency) info->dependencies.push_back(dependency->id);
        }
    }
    return putFragment(info);
}

// Writes three kinds of fragment: one map per changed section, one map of section position counts,
// and one per changed bucket. Marks are cleared through afterCommit, so a failure part way leaves
// them set for the next attempt.
int DatabaseBookSaver::writePositionMaps() {
    std::shared_ptr<IBookPositionInfo> general;
    if (int rc = book_.getBookPositionInfo(general); rc != 0) return rc;
    auto* positions = dynamic_cast<RWBookPositionInfo*>(general.get());
    // A position info of another class cannot be written, and this result makes the whole save
    // fail, even if nothing in it was changed.
    if (!positions) return result::kNotPossible;
    if (!positions->isModified()) return 0;
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return rc;
    if (!content) return result::kFailed;
    ISymbolTable* table = book_.getSymbolTable();
    unsigned const orders = content->getReadingOrderCount();
    for (unsigned i = 0; i < orders; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (int rc = content->getReadingOrderAt(i, order); rc != 0) return rc;
        if (!order) continue;
        std::vector<SymbolID> const sections = order->getSections();
        for (SymbolID section : sections) {
            // A section listed in two reading orders is written twice under the same name, since
            // its mark is still set until the commit.
            if (!positions->isSectionModified(section)) continue;
            if (int rc = openWriter(); rc != 0) return rc;
            int rc = positions->writeSectionPositionMap(*writer_, section);
            // No map for this section: the opened writer is simply discarded by the next
            // openWriter, and no fragment is stored.
            if (rc == result::kNotFound) continue;
            if (rc != 0) return rc;
            // The fragment's name derives from the section's: a section "c5" is stored as
            // "c5-spm", registered as a symbol if need be.
            std::string const name = table->getSymbolString(section) + "-spm";
            auto info = databaseBookSaverInfoOf(table->registerSymbol(name.c_str(), -1),
                                                qzSymbol("section_position_id_map"));
            if (int stored = putFragment(info); stored != 0) return stored;
            afterCommit([positions, section] { positions->clearSectionModified(section); });
        }
    }
    // The counts have no mark of their own here, so they are rewritten whenever anything in the
    // position info changed. Not found is tolerated and stores nothing.
    if (int rc = openWriter(); rc != 0) return rc;
    int counts = positions->writeSectionPositionCounts(*writer_);
    if (counts == 0) {
        SymbolID const id = qzSymbol("qz.section_pid_count_map");
        if (int rc = putFragment(databaseBookSaverInfoOf(id, id)); rc != 0) return rc;
    } else if (counts != result::kNotFound) {
        return counts;
    }
    for (unsigned n = 0; n < RWBookPositionInfo::kBucketCount; ++n) {
        if (!positions->isBucketModified(n)) continue;
        if (int rc = openWriter(); rc != 0) return rc;
        int rc = positions->writeElementSectionBucket(*writer_, n);
        if (rc == result::kNothingToWrite) continue;
        if (rc != 0) return rc;
        // Bucket 3 is stored as "eidbucket_3", so its number alone finds the fragment again.
        std::string const name = "eidbucket_" + std::to_string(n);
        auto info = databaseBookSaverInfoOf(table->registerSymbol(name.c_str(), -1),
                                            qzSymbol("qz.eidhash_eid_section_map"));
        if (int stored = putFragment(info); stored != 0) return stored;
        afterCommit([positions, n] { positions->clearBucketModified(n); });
    }
    // Steps run in the order they were queued, so this one follows the section and bucket marks
    // queued above.
    afterCommit([positions] { positions->clearModified(); });
    return 0;
}

int DatabaseBookSaver::storeModifiedObjects() {
    // Without eviction, deleted objects are removed from the storage but stay in the cache.
    int rc = writeModifiedObjects(false);
    // The caller's transaction is not ours to wait for.
    committed();
    return rc;
}

// Walks the cache and deletes or rewrites what changed. Unchanged objects are passed over, and
// neither cache removals nor state changes happen during the walk, as both are queued.
int DatabaseBookSaver::writeModifiedObjects(bool evict) {
    std::shared_ptr<ObjectCache> cache;
    if (book_.getObjectCache(cache) != 0 || !cache) return result::kFailed;
    auto view = cache->getIterableObjectMap();
    for (auto const& [text, core] : *view) {
        auto object = std::dynamic_pointer_cast<IVZTObject>(core);
        if (!object) continue;
        std::shared_ptr<IVZTId> id;
        std::shared_ptr<VZTObjectInfo> info;
        VZTObjectInfoList dependencies;
        if (int rc = object->getVZTId(id); rc != 0) return rc;
        if (int rc = object->getObjectInfo(info); rc != 0) return rc;
        if (!info) return result::kFailed;
        if (int rc = object->getDependencies(dependencies); rc != 0) return rc;
        for (auto const& dependency : dependencies) {
            if (dependency) info->dependencies.push_back(dependency->id);
        }
        // Deletion is tested first, so an object that is both deleted and modified is removed and
        // never serialized.
        if (object->isDeleted()) {
            int rc = storage_->deleteObject(info->id);
            if (rc != 0 && rc != result::kNotFound) return rc;  // 13: never stored
            if (evict) afterCommit([cache, id] { cache->remove(id); });
        } else if (object->isModified()) {
            if (int rc = openWriter(); rc != 0) return rc;
            std::shared_ptr<IonWriter> writer = writer_;
            if (int rc = object->serialize(writer, false); rc != 0) return rc;
            if (int rc = putFragment(info); rc != 0) return rc;
            // The captured shared pointer keeps the object alive until the step runs, even if the
            // cache lets go of it before.
            afterCommit([object] { object->clearState(); });
        }
    }
    return 0;
}

void DatabaseBookSaver::committed() {
    std::vector<std::function<void()>> steps;
    // The list is emptied before any step runs, so a step may queue another without disturbing
    // this loop, and a second call does not repeat old steps.
    steps.swap(afterCommit_);
    for (auto const& step : steps) step();
}

int DatabaseBookSaver::storeSymbolTable() {
    return storage_->symbolManager().saveSymbolTable(binary_ != 0);
}

int DatabaseBookSaver::save(bool evict, bool& capabilitiesPending) {
    if (int rc = prepare(); rc != 0) return rc;
    int begun = database_->beginTransaction();
    // Zero means this save began the transaction and must end it. With 10 it carries on, but owns
    // is false, so it neither commits nor rolls back. Other codes return before anything is
    // written.
    if (begun != 0 && begun != kDatabaseBookSaverNoTransactions)
        return dbStorageResultToError(begun);
    bool const owns = begun == 0;
    // Common exit for failures inside the transaction: the queued steps are dropped as well, so
    // objects keep their modified marks and the next save writes them again.
    auto fail = [&](int rc) {
        if (owns) database_->rollbackTransaction();
        abandon();
        return rc;
    };
    if (capabilitiesPending) {
        std::vector<std::pair<std::string, int>> capabilities;
        getSupportedDBCapabilities(capabilities);
        int rc = database_->writeCapabilities(capabilities);
        if (rc != 0 && rc != kDatabaseBookSaverNoTransactions)
            return fail(dbStorageResultToError(rc));
    }
    // The metadata and content pointers are not used further on; asking for them makes a book that
    // cannot supply them fail before its first fragment is written.
    std::shared_ptr<IMetadata> metadata;
    if (int rc = book_.getBookMetadata(metadata); rc != 0) return fail(rc);
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return fail(rc);
    if (int rc = writeBookLevelFragments(); rc != 0) return fail(rc);
    if (int rc = writePositionMaps(); rc != 0) return fail(rc);
    if (int rc = writeModifiedObjects(evict); rc != 0) return fail(rc);
    // Only interactive content that already exists is committed. It receives the same queue, so
    // its follow-up steps wait for this save's commit too.
    if (auto elements = book_.interactiveContentIfMade()) {
        if (int rc = elements->commit(evict, &afterCommit_); rc != 0) return fail(rc);
    }
    // Comes after the fragments because writing them can register new symbols, such as the section
    // map and bucket names, which the stored table must include.
    if (int rc = storeSymbolTable(); rc != 0) return fail(rc);
    if (owns) {
        if (int rc = database_->commitTransaction(); rc != 0) {
            abandon();
            return dbStorageResultToError(rc);
        }
    }
    committed();
    capabilitiesPending = false;
    // A failure here is returned, but it comes after the commit: the stored fragments stay, and
    // the objects already count as saved.
    return writeManifest();
}

int DatabaseBookSaver::writeManifest() {
    if (database_->getStorageType() == kLocalDBStorage) {
        std::unordered_map<std::string, std::list<std::string>> description;
        if (int rc = database_->getStorageInfo(description); rc != 0) {
            return dbStorageResultToError(rc);
        }
        return writeManifestReplacing(database_->getDirectory().string(), description);
    }
    // A database that is neither of these two kinds needs nothing beside it and gives 0.
    if (auto* files = dynamic_cast<LocalFileStorage*>(database_.get())) {
        // The tables are handed over before the note index is saved, so that saving can use them.
        files->setTables(book_.getSymbolTable(), book_.getStringTable());
        if (int rc = files->saveNoteIndex(); rc != 0) return dbStorageResultToError(rc);
    }
    return 0;
}

int writeManifestReplacing(std::string const& directory,
                           std::unordered_map<std::string, std::list<std::string>>& description) {
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    fs::path const folder(directory);
    std::random_device seed;
    // The scratch folder lies inside the target folder, which normally keeps the final move on one
    // file system. A seed of 1234 gives ".manifest-1234".
    fs::path const scratch = folder / (".manifest-" + std::to_string(seed()));
    // An existing folder makes create_directory return false without an error, so a name clash is
    // refused rather than another folder reused and later removed.
    if (!fs::create_directory(scratch, error) || error) return result::kWriterFailed;
    int rc = qzsdk::writeManifest(scratch.string().c_str(), description);
    if (rc == 0) {
        if (!moveFileDurably(scratch / "ManifestFile", folder / "ManifestFile"))
            rc = result::kWriterFailed;
    }
    // Runs after success and failure alike. A cleanup error goes into the local variable only and
    // does not change the result.
    fs::remove_all(scratch, error);
    return rc;
}

}  // namespace qzsdk
