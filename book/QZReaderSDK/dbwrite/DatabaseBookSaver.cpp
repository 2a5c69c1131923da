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
#include "storage/IDBStorage.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"
#include "storage/TDXStorage.h"
#include "writers/QZIonWriter.h"

namespace qzsdk {

namespace {

constexpr int kNotDatabaseBook = 1;
constexpr int kNotFound = 13;
constexpr int kWrongKind = 19;
constexpr int kWriteFailed = 20;
constexpr int kEmptyBucket = 21;
constexpr int kNoTransactions = 10;

std::shared_ptr<VZTObjectInfo> infoOf(SymbolID id, SymbolID type) {
    return std::make_shared<VZTObjectInfo>(id, type);
}

}  // namespace

DatabaseBookSaver::DatabaseBookSaver(DigitalBook& book, int binary)
    : book_(book), binary_(binary) {}

int DatabaseBookSaver::prepare() {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage ||
        storage->getStorageType() != kDatabaseStorage) {
        return kNotDatabaseBook;
    }
    storage_ = dynamic_cast<TDXStorage*>(storage.get());
    if (!storage_) return kNotDatabaseBook;
    storage_->getDBStorage(database_);
    if (!database_) return kNotDatabaseBook;
    storage_->createIonWriterPool(book_.getSymbolTable(), book_.getStringTable(), binary_, nullptr);
    storage_->getIonWriterPool(pool_);
    if (!pool_) return kNotDatabaseBook;
    bytes_ = std::make_shared<std::vector<unsigned char>>();
    buffer_ = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes_);
    return 0;
}

int DatabaseBookSaver::openWriter() {
    // Every fragment starts from an empty buffer, so that it holds exactly its own bytes.
    bytes_->clear();
    buffer_->seekAbsolute(0);
    writer_.reset();
    int rc =
        QZIonWriter::createQZIonWriter(writer_, pool_->getSymbolManager(), pool_->getStringTable(),
                                       buffer_, pool_->getOptions(), nullptr, pool_->getContext());
    if (rc != 0 || !writer_) return rc != 0 ? rc : kWriteFailed;
    return 0;
}

int DatabaseBookSaver::putFragment(std::shared_ptr<VZTObjectInfo> const& info) {
    if (writer_->close(false) != 0) return kWriteFailed;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(bytes_->begin(), bytes_->end());
    return storage_->storeNotePayloads(info, bytes, nullptr);
}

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

int DatabaseBookSaver::writeBookLevelFragments() {
    BookExportSource source(book_);
    std::shared_ptr<IVZTObject> metadata;
    if (int rc = source.getMetadata(metadata); rc != 0) return rc;
    if (!metadata) return kNotDatabaseBook;
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = metadata->serialize(writer, false); rc != 0) return rc;
    if (int rc = putFragment(infoOf(qzSymbol("metadata"), qzSymbol("metadata"))); rc != 0)
        return rc;

    if (int rc = openWriter(); rc != 0) return rc;
    writer = writer_;
    if (int rc = source.writeCategorisedMetadata(writer); rc != 0) return rc;
    if (int rc = putFragment(infoOf(qzSymbol("book_metadata"), qzSymbol("book_metadata")));
        rc != 0) {
        return rc;
    }

    std::shared_ptr<IVZTObject> data;
    if (int rc = source.getDocumentData(data); rc != 0) return rc;
    if (data) {
        if (auto* own = dynamic_cast<IDocumentData*>(data.get())) book_.raiseDocumentMaxId(*own);
        VZTObjectInfoList dependencies;
        if (int rc = data->getDependencies(dependencies); rc != 0) return rc;
        auto info = infoOf(qzSymbol("document_data"), qzSymbol("document_data"));
        for (auto const& dependency : dependencies) {
            if (dependency) info->dependencies.push_back(dependency->id);
        }
        if (int rc = openWriter(); rc != 0) return rc;
        writer = writer_;
        if (int rc = data->serialize(writer, false); rc != 0) return rc;
        if (int rc = putFragment(info); rc != 0) return rc;
    }
    if (int rc = writeNavigation(true); rc != 0) return rc;
    return writeNavigation(false);
}

int DatabaseBookSaver::writeNavigation(bool bookNavigation) {
    BookExportSource source(book_);
    std::shared_ptr<IVZTObject> navigation;
    int found = bookNavigation ? source.getBookNavigation(navigation)
                               : source.getSectionNavigation(navigation);
    if (found != 0 && found != kNotFound) return found;
    SymbolID const name =
        bookNavigation ? qzSymbol("book_navigation") : qzSymbol("section_navigation");
    // Without a section navigation nothing is stored; the book navigation is always stored.
    if (!navigation && !bookNavigation) return 0;
    if (int rc = openWriter(); rc != 0) return rc;
    auto info = infoOf(name, name);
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

int DatabaseBookSaver::writePositionMaps() {
    std::shared_ptr<IBookPositionInfo> general;
    if (int rc = book_.getBookPositionInfo(general); rc != 0) return rc;
    auto* positions = dynamic_cast<RWBookPositionInfo*>(general.get());
    if (!positions) return kWrongKind;
    if (!positions->isModified()) return 0;
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return rc;
    if (!content) return kNotDatabaseBook;
    ISymbolTable* table = book_.getSymbolTable();
    unsigned const orders = content->getReadingOrderCount();
    for (unsigned i = 0; i < orders; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (int rc = content->getReadingOrderAt(i, order); rc != 0) return rc;
        if (!order) continue;
        std::vector<SymbolID> const sections = order->getSections();
        for (SymbolID section : sections) {
            if (!positions->isSectionModified(section)) continue;
            if (int rc = openWriter(); rc != 0) return rc;
            int rc = positions->writeSectionPositionMap(*writer_, section);
            if (rc == kNotFound) continue;
            if (rc != 0) return rc;
            std::string const name = table->getSymbolString(section) + "-spm";
            auto info = infoOf(table->registerSymbol(name.c_str(), -1),
                               qzSymbol("section_position_id_map"));
            if (int stored = putFragment(info); stored != 0) return stored;
            positions->clearSectionModified(section);
        }
    }
    if (int rc = openWriter(); rc != 0) return rc;
    int counts = positions->writeSectionPositionCounts(*writer_);
    if (counts == 0) {
        SymbolID const id = qzSymbol("qz.section_pid_count_map");
        if (int rc = putFragment(infoOf(id, id)); rc != 0) return rc;
    } else if (counts != kNotFound) {
        return counts;
    }
    for (unsigned n = 0; n < RWBookPositionInfo::kBucketCount; ++n) {
        if (!positions->isBucketModified(n)) continue;
        if (int rc = openWriter(); rc != 0) return rc;
        int rc = positions->writeElementSectionBucket(*writer_, n);
        if (rc == kEmptyBucket) continue;
        if (rc != 0) return rc;
        std::string const name = "eidbucket_" + std::to_string(n);
        auto info =
            infoOf(table->registerSymbol(name.c_str(), -1), qzSymbol("qz.eidhash_eid_section_map"));
        if (int stored = putFragment(info); stored != 0) return stored;
        positions->clearBucketModified(n);
    }
    positions->clearModified();
    return 0;
}

int DatabaseBookSaver::writeModifiedObjects(bool evict, std::vector<std::string> const* only) {
    std::shared_ptr<ObjectCache> cache;
    if (book_.getObjectCache(cache) != 0 || !cache) return kNotDatabaseBook;
    std::vector<std::shared_ptr<IVZTId>> evicted;
    int result = 0;
    {
        auto view = cache->getIterableObjectMap();
        for (auto const& [text, core] : *view) {
            if (only && std::find(only->begin(), only->end(), text) == only->end()) continue;
            auto object = std::dynamic_pointer_cast<IVZTObject>(core);
            if (!object) continue;
            std::shared_ptr<IVZTId> id;
            std::shared_ptr<VZTObjectInfo> info;
            VZTObjectInfoList dependencies;
            if ((result = object->getVZTId(id)) != 0) break;
            if ((result = object->getObjectInfo(info)) != 0) break;
            if (!info) {
                result = kNotDatabaseBook;
                break;
            }
            if ((result = object->getDependencies(dependencies)) != 0) break;
            for (auto const& dependency : dependencies) {
                if (dependency) info->dependencies.push_back(dependency->id);
            }
            if (object->isDeleted()) {
                result = storage_->deleteObject(info->id);
                if (result == kNotFound) result = 0;  // never stored
                if (result != 0) break;
                if (evict) evicted.push_back(id);
            } else if (object->isModified() || only) {
                if ((result = openWriter()) != 0) break;
                std::shared_ptr<IonWriter> writer = writer_;
                if ((result = object->serialize(writer, false)) != 0) break;
                if ((result = putFragment(info)) != 0) break;
                object->clearState();
            }
        }
    }
    for (auto const& id : evicted) {
        int rc = cache->remove(id);
        if (result == 0 && rc != 0) result = rc;
    }
    return result;
}

int DatabaseBookSaver::finishStore() {
    return storage_->symbolManager().saveSymbolTable(binary_ != 0);
}

int DatabaseBookSaver::save(bool evict, bool& capabilitiesPending) {
    if (int rc = prepare(); rc != 0) return rc;
    int begun = database_->beginTransaction();
    if (begun != 0 && begun != kNoTransactions) return dbStorageResultToError(begun);
    bool const owns = begun == 0;
    auto fail = [&](int rc) {
        if (owns) database_->rollbackTransaction();
        return rc;
    };
    if (capabilitiesPending) {
        std::vector<std::pair<std::string, int>> capabilities;
        getSupportedDBCapabilities(capabilities);
        int rc = database_->writeCapabilities(capabilities);
        if (rc != 0 && rc != kNoTransactions) return fail(dbStorageResultToError(rc));
    }
    std::shared_ptr<IMetadata> metadata;
    if (int rc = book_.getBookMetadata(metadata); rc != 0) return fail(rc);
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return fail(rc);
    if (int rc = writeBookLevelFragments(); rc != 0) return fail(rc);
    if (int rc = writePositionMaps(); rc != 0) return fail(rc);
    if (int rc = writeModifiedObjects(evict, nullptr); rc != 0) return fail(rc);
    if (auto elements = book_.interactiveContentIfMade()) {
        if (int rc = elements->commit(evict); rc != 0) return fail(rc);
    }
    if (int rc = finishStore(); rc != 0) return fail(rc);
    if (owns) {
        if (int rc = database_->commitTransaction(); rc != 0) return dbStorageResultToError(rc);
    }
    capabilitiesPending = false;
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
    if (auto* files = dynamic_cast<LocalFileStorage*>(database_.get())) {
        files->setTables(book_.getSymbolTable(), book_.getStringTable());
        if (int rc = files->saveNoteIndex(); rc != 0) return dbStorageResultToError(rc);
    }
    return 0;
}

int DatabaseBookSaver::saveObjects(std::vector<SymbolID> const& ids,
                                   std::vector<std::string> const& names) {
    if (int rc = prepare(); rc != 0) return rc;
    ISymbolTable* table = book_.getSymbolTable();
    std::vector<std::string> wanted = names;
    for (SymbolID id : ids) {
        if (table && id != 0) wanted.push_back(table->getSymbolString(id));
    }
    int begun = database_->beginTransaction();
    if (begun != 0 && begun != kNoTransactions) return dbStorageResultToError(begun);
    bool const owns = begun == 0;
    int rc = writeModifiedObjects(false, &wanted);
    if (rc == 0) rc = finishStore();
    if (rc != 0) {
        if (owns) database_->rollbackTransaction();
        return rc;
    }
    if (owns) {
        if (int committed = database_->commitTransaction(); committed != 0) {
            return dbStorageResultToError(committed);
        }
    }
    return 0;
}

int writeManifestReplacing(std::string const& directory,
                           std::unordered_map<std::string, std::list<std::string>>& description) {
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    fs::path const folder(directory);
    std::random_device seed;
    fs::path const scratch = folder / (".manifest-" + std::to_string(seed()));
    if (!fs::create_directory(scratch, error) || error) return kWriteFailed;
    int rc = qzsdk::writeManifest(scratch.string().c_str(), description);
    if (rc == 0) {
        fs::rename(scratch / "ManifestFile", folder / "ManifestFile", error);
        if (error) rc = kWriteFailed;
    }
    fs::remove_all(scratch, error);
    return rc;
}

}  // namespace qzsdk
