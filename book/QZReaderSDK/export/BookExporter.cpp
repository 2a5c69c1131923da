// Copies a whole open book into a database store, inside one transaction of the store: the
// book's roots and everything they reach, resource files and the store's symbol table.
#include "export/BookExporter.h"

#include <utility>

#include <boost/filesystem/operations.hpp>

#include "export/ResourceNames.h"
#include "qzsdk/ResultCodes.h"
#include "storage/LocalFileStorage.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr int kTransactionNotCommitted = 10;
constexpr int kCreateSymbolTable = 2;

std::shared_ptr<VZTObjectInfo> keyOf(SymbolID id, SymbolID type) {
    return std::make_shared<VZTObjectInfo>(id, type);
}

}  // namespace

int exportToDatabase(IExportSource& book, std::shared_ptr<IDBStorage> const& destination,
                     bool copyResources, bool binaryOutput) {
    BookExporter exporter(book, copyResources, binaryOutput);
    return exporter.exportBook(destination);
}

int BookExporter::exportBook(std::shared_ptr<IDBStorage> const& destination) {
    if (!destination) return result::kFailed;
    if (destination->getStorageType() != kLocalDBStorage && book_.getStorageType() != 1) {
        return kUnsupportedStorage;
    }
    destination_ = destination;
    // The destination is written as a database book: through its book storage, whose local
    // symbol table (a new one unless the store keeps one) the fragments' symbols go into.
    std::shared_ptr<IBookStorage> storage;
    char const* name = destination->getName();
    if (int rc = TDXStorage::create(storage, name ? name : "", destination, kCreateSymbolTable);
        rc != 0) {
        return rc;
    }
    target_ = std::static_pointer_cast<TDXStorage>(storage);
    pendingObjects_.clear();
    deferredSections_.clear();
    resourceNames_.clear();
    createdFiles_.clear();
    createdFolder_.clear();
    target_->symbolManager().attachMainTable(book_.getSymbolTable());
    target_->createIonWriterPool(book_.getSymbolTable(), book_.getStringTable(), binaryOutput_,
                                 nullptr);
    target_->getIonWriterPool(writerPool_);
    if (book_.getStorageType() == 1) idMap_ = book_.getIdMap();
    bytes_ = std::make_shared<std::vector<unsigned char>>();
    buffer_ = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes_);

    int begun = destination_->beginTransaction();
    if (begun != 0 && begun != kTransactionNotCommitted) return dbStorageResultToError(begun);
    if (int rc = exportSteps(); rc != 0) {
        // A transaction the caller opened is the caller's to end: its fragments, and the files
        // they name, stay for the caller to commit or roll back.
        if (begun == 0) {
            destination_->rollbackTransaction();
            // The fragments naming the copied files are gone: the files go too.
            removeCreatedFiles();
        }
        return rc;
    }
    if (begun == 0) {
        if (int rc = destination_->commitTransaction(); rc != 0) {
            return dbStorageResultToError(rc);
        }
    }
    return 0;
}

int BookExporter::exportSteps() {
    if (int rc = exportReservedNames(); rc != 0) return rc;
    if (int rc = exportContentFeatures(); rc != 0) return rc;
    if (int rc = exportMetadata(); rc != 0) return rc;
    if (int rc = exportDocumentData(); rc != 0) return rc;
    std::vector<std::vector<SymbolID>> readingOrders;
    if (int rc = book_.getReadingOrderSections(readingOrders); rc != 0) return rc;
    for (auto const& sections : readingOrders) {
        for (SymbolID section : sections) {
            if (int rc = collectObject(pendingObjects_, keyOf(section, qzSymbol("section")));
                rc != 0) {
                return rc;
            }
        }
    }
    if (int rc = exportPendingObjects(); rc != 0) return rc;
    pendingObjects_.clear();
    if (int rc = exportFonts(); rc != 0) return rc;
    if (int rc = exportBookNavigation(); rc != 0) return rc;
    if (int rc = exportPendingObjects(); rc != 0) return rc;
    pendingObjects_.clear();
    if (int rc = exportDeferredObjects(); rc != 0) return rc;
    if (int rc = exportSectionNavigation(); rc != 0) return rc;
    if (int rc = storeDocumentData(); rc != 0) return rc;
    if (int rc = exportIdMap(); rc != 0) return rc;
    if (int rc = exportLocationMap(); rc != 0) return rc;
    return target_->symbolManager().saveSymbolTable(true);
}

// Writing one fragment.

int BookExporter::createWriter(std::shared_ptr<QZIonWriter>& out) {
    return QZIonWriter::createQZIonWriter(
        out, writerPool_->getSymbolManager(), writerPool_->getStringTable(), buffer_,
        writerPool_->getOptions(), idMap_, writerPool_->getContext());
}

int BookExporter::openWriter() {
    buffer_->seekAbsolute(0);
    writer_.reset();
    // A writer that cannot be made would leave the object unwritten and the export
    // reporting success: it fails the export instead.
    int rc = createWriter(writer_);
    if (rc != 0 || !writer_) return rc != 0 ? rc : result::kWriterFailed;
    return 0;
}

int BookExporter::storeFragment(std::shared_ptr<VZTObjectInfo> const& key, ISymbolTable* table) {
    // A fragment whose last bytes never reached the buffer is not stored.
    if (writer_->close(false) != 0) return result::kWriterFailed;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(bytes_->begin(), bytes_->end());
    return target_->storeNotePayloads(key, bytes, table);
}

int BookExporter::writeFragment(IVZTObject& object, std::shared_ptr<VZTObjectInfo> const& key,
                                bool flag, ISymbolTable* table) {
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = object.serialize(writer, flag); rc != 0) return rc;
    return storeFragment(key, table);
}

// Collecting objects.

int BookExporter::dependenciesOf(IVZTObject& object, std::shared_ptr<VZTObjectInfo> const& key,
                                 VZTObjectInfoList* listed) {
    VZTObjectInfoList dependencies;
    if (int rc = object.getDependencies(dependencies); rc != 0) return rc;
    key->dependencies.clear();
    key->dependencies.reserve(dependencies.size());
    for (auto const& dependency : dependencies) {
        if (dependency) key->dependencies.push_back(dependency->id);
    }
    if (listed) *listed = std::move(dependencies);
    return 0;
}

int BookExporter::collectObject(KeySet& set, std::shared_ptr<VZTObjectInfo> const& first) {
    // Depth-first with an explicit stack: a book's dependency chains can be long.
    std::vector<std::shared_ptr<VZTObjectInfo>> stack{first};
    while (!stack.empty()) {
        std::shared_ptr<VZTObjectInfo> key = stack.back();
        stack.pop_back();
        if (!key || !set.insert(key).second) continue;
        std::shared_ptr<IVZTObject> object;
        book_.getObject(key, object);
        if (!object) continue;
        VZTObjectInfoList dependencies;
        if (int rc = dependenciesOf(*object, key, &dependencies); rc != 0) return rc;
        if (int rc = structureDependencies(*object, key->type, dependencies); rc != 0) return rc;
        for (auto it = dependencies.rbegin(); it != dependencies.rend(); ++it) {
            if (*it && set.count(*it) == 0) stack.push_back(*it);
        }
    }
    return 0;
}

int BookExporter::structureDependencies(IVZTObject& owner, SymbolID type, VZTObjectInfoList& out) {
    // A story line or ruby content that names structures of their own lists only what its
    // top structure names; the structures written inside its fragment have no name the
    // book can find them by. What they name is collected from them here, or it would be
    // left out of the store.
    if (type != qzSymbol("storyline") && type != qzSymbol("ruby_content")) return 0;
    std::shared_ptr<IVZTObject> root;
    if (book_.getOwnStructure(owner, root) != 0 || !root) return 0;
    std::vector<std::shared_ptr<IVZTObject>> descendants;
    if (int rc = book_.getDescendants(*root, descendants); rc != 0) return rc;
    for (auto const& structure : descendants) {
        if (!structure) continue;
        VZTObjectInfoList own;
        if (int rc = structure->getDependencies(own); rc != 0) return rc;
        out.splice(out.end(), own);
    }
    return 0;
}

// The roots.

int BookExporter::exportReservedNames() {
    // The format capabilities the store's content needs.
    std::vector<std::pair<std::string, int>> names;
    LocalFileStorage::getReservedNames(names);
    int rc = destination_->writeCapabilities(names);
    return rc == 0 || rc == kTransactionNotCommitted ? 0 : dbStorageResultToError(rc);
}

int BookExporter::exportContentFeatures() {
    std::shared_ptr<IVZTObject> features;
    if (int rc = book_.getContentFeatures(features); rc != 0) return rc;
    if (!features) return 0;
    std::shared_ptr<VZTObjectInfo> key;
    if (int rc = features->getObjectInfo(key); rc != 0 || !key)
        return rc != 0 ? rc : result::kFailed;
    return writeFragment(*features, key, false, book_.getSymbolTable());
}

int BookExporter::exportMetadata() {
    std::shared_ptr<IVZTObject> metadata;
    if (int rc = book_.getMetadata(metadata); rc != 0) return rc;
    if (!metadata) return result::kFailed;
    ISymbolTable* table = book_.getSymbolTable();
    if (int rc = writeFragment(*metadata, keyOf(qzSymbol("metadata"), qzSymbol("metadata")), false,
                               table);
        rc != 0) {
        return rc;
    }
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = book_.writeCategorisedMetadata(writer); rc != 0) return rc;
    if (int rc = storeFragment(keyOf(qzSymbol("book_metadata"), qzSymbol("book_metadata")), table);
        rc != 0) {
        return rc;
    }
    SymbolID cover = 0;
    if (book_.getCoverImage(cover) == 0 && cover != 0) {
        return collectObject(pendingObjects_, keyOf(cover, qzSymbol("external_resource")));
    }
    return 0;
}

int BookExporter::exportDocumentData() {
    std::shared_ptr<IVZTObject> data;
    if (int rc = book_.getDocumentData(data); rc != 0) return rc;
    if (!data) return result::kFailed;
    VZTObjectInfoList dependencies;
    if (int rc = data->getDependencies(dependencies); rc != 0) return rc;
    auto key = keyOf(qzSymbol("document_data"), qzSymbol("document_data"));
    for (auto const& dependency : dependencies) {
        if (!dependency) continue;
        collectObject(pendingObjects_, dependency);
        key->dependencies.push_back(dependency->id);
    }
    documentData_ = std::move(data);
    documentDataKey_ = std::move(key);
    return 0;
}

int BookExporter::storeDocumentData() {
    // Written once every object has its name: the names given on the way come from the
    // book's element counter, whose new maximum the stored document data must hold, or
    // the stored book would hand out those names again.
    if (!documentData_ || !documentDataKey_) return result::kFailed;
    if (int rc = openWriter(); rc != 0) return rc;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int rc = documentData_->serialize(writer, false); rc != 0) return rc;
    return storeFragment(documentDataKey_, book_.getSymbolTable());
}

int BookExporter::exportPendingObjects() {
    for (std::shared_ptr<VZTObjectInfo> const& key : pendingObjects_) {
        SymbolID type = key->type;
        if (type == qzSymbol("bcRawMedia") || type == qzSymbol("structure")) continue;
        if (type == qzSymbol("anchor")) {
            deferredObjects_.insert(key);
            continue;
        }
        std::shared_ptr<IVZTObject> object;
        int found = book_.getObject(key, object);
        if (found == result::kNotFound && type == qzSymbol("auxiliary_data")) continue;
        if (found != 0) return found;
        if (!object) return result::kFailed;
        int rc = 0;
        switch (type) {
            case qzSymbol("storyline"):
                rc = exportStoryLine(*object, key);
                break;
            case qzSymbol("section"):
                rc = prepareSection(object, key);
                break;
            case qzSymbol("external_resource"):
                rc = exportResource(*object, key);
                break;
            case qzSymbol("ruby_content"):
                rc = exportRubyContent(*object, key);
                break;
            default:
                rc = writeFragment(*object, key, false, book_.getSymbolTable());
                break;
        }
        if (rc != 0) return rc;
    }
    return 0;
}

int BookExporter::exportDeferredObjects() {
    // Sections and anchors hold positions, whose element ids are written by the names the
    // structures they point into carry in the store; those names are all given by now.
    for (auto const& [key, section] : deferredSections_) {
        if (int rc = writeFragment(*section, key, true, book_.getSymbolTable()); rc != 0) {
            return rc;
        }
    }
    deferredSections_.clear();
    for (std::shared_ptr<VZTObjectInfo> const& key : deferredObjects_) {
        std::shared_ptr<IVZTObject> object;
        if (int rc = book_.getObject(key, object); rc != 0) return rc;
        if (!object) return result::kFailed;
        if (int rc = writeFragment(*object, key, false, book_.getSymbolTable()); rc != 0) return rc;
    }
    return 0;
}

int BookExporter::exportBookNavigation() {
    std::shared_ptr<IVZTObject> navigation;
    int rc = book_.getBookNavigation(navigation);
    // The objects the book navigation names are exported too.
    return exportNavigation(navigation, rc, qzSymbol("book_navigation"), true);
}

int BookExporter::exportSectionNavigation() {
    std::shared_ptr<IVZTObject> navigation;
    int rc = book_.getSectionNavigation(navigation);
    return exportNavigation(navigation, rc, qzSymbol("section_navigation"), false);
}

int BookExporter::exportNavigation(std::shared_ptr<IVZTObject> const& navigation, int found,
                                   SymbolID name, bool exportDependencies) {
    // A book without that navigation stores no fragment for it.
    if (found == result::kNotFound || (found == 0 && !navigation)) return 0;
    if (found != 0) return found;
    if (int w = openWriter(); w != 0) return w;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int s = navigation->serialize(writer, true); s != 0) return s;
    VZTObjectInfoList dependencies;
    if (int d = navigation->getDependencies(dependencies); d != 0) return d;
    auto key = keyOf(name, name);
    for (auto const& dependency : dependencies) {
        if (!dependency) continue;
        if (exportDependencies) pendingObjects_.insert(dependency);
        key->dependencies.push_back(dependency->id);
    }
    return storeFragment(key, nullptr);
}

int BookExporter::createIdMapWriter(std::shared_ptr<IonWriterPool> const& pool,
                                    std::shared_ptr<QZIonWriter>& out) {
    return QZIonWriter::createQZIonWriter(out, pool->getSymbolManager(), pool->getStringTable(),
                                          buffer_, pool->getOptions(), nullptr, pool->getContext());
}

int BookExporter::exportIdMap() {
    // Only a book from the text storage has an object-id map.
    if (book_.getStorageType() != 1 || !idMap_) return 0;
    // The map goes out in binary whatever the other fragments use, through a pool of its own.
    target_->createIonWriterPool(book_.getSymbolTable(), book_.getStringTable(), true, nullptr);
    std::shared_ptr<IonWriterPool> pool;
    target_->getIonWriterPool(pool);
    if (!pool) return result::kFailed;
    buffer_->seekAbsolute(0);
    writer_.reset();
    int rc = createIdMapWriter(pool, writer_);
    if (rc != 0 || !writer_) return rc != 0 ? rc : result::kWriterFailed;
    std::shared_ptr<IonWriter> writer = writer_;
    if (int written = idMap_->serialize(writer); written != 0) return written;
    return storeFragment(keyOf(qzSymbol("qz.vztid_eid_map"), qzSymbol("qz.vztid_eid_map")),
                         book_.getSymbolTable());
}

int BookExporter::exportLocationMap() {
    auto key = keyOf(qzSymbol("location_map"), qzSymbol("location_map"));
    std::shared_ptr<IVZTObject> map;
    int rc = book_.getObject(key, map);
    if (rc == result::kNotFound) return 0;
    if (rc != 0) return rc;
    if (!map) return result::kFailed;
    return writeFragment(*map, key, false, book_.getSymbolTable());
}

int BookExporter::putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& bytes,
                                    std::string const& name) {
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    fs::path folder = destination_->getDirectory() / "res";
    bool const hadFolder = fs::is_directory(folder, error);
    bool const hadFile = isSafeResourceName(name) && fs::exists(folder / name, error);
    if (bytes) bytes->seekAbsolute(0);
    int rc = target_->putResourceStream(bytes, name.c_str());
    if (!hadFolder && fs::is_directory(folder, error)) createdFolder_ = folder;
    if (!hadFile && isSafeResourceName(name) && fs::exists(folder / name, error)) {
        createdFiles_.push_back(folder / name);
    }
    return rc;
}

void BookExporter::removeCreatedFiles() {
    boost::system::error_code error;
    for (boost::filesystem::path const& file : createdFiles_)
        boost::filesystem::remove(file, error);
    createdFiles_.clear();
    // The folder goes only when it is empty: it may hold files of others by now.
    if (!createdFolder_.empty() && boost::filesystem::is_empty(createdFolder_, error) && !error) {
        boost::filesystem::remove(createdFolder_, error);
    }
    createdFolder_.clear();
}

}  // namespace qzsdk
