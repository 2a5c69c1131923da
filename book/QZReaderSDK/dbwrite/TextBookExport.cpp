// Export of a database book to the text storage form with its media.
#include "dbwrite/TextBookExport.h"

#include <boost/filesystem/operations.hpp>
#include <cstdio>

#include "content/IntegerVZTIDMapCreator.h"
#include "dbwrite/DatabaseBookSaver.h"
#include "export/BookExportSource.h"
#include "export/ResourceNames.h"
#include "model/BookMetadata.h"
#include "model/ContentFeatures.h"
#include "model/DigitalBook.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFont.h"
#include "model/IVZTObject.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "qzio/FileUtils.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/IonWriterPool.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/ResultCodes.h"
#include "storage/DurableFile.h"
#include "storage/IBookStorage.h"
#include "storage/TDXStorage.h"
#include "writers/QZCanonicalIonWriter.h"
#include "writers/QZIonWriter.h"
#include "writers/TextQZWriter.h"

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

constexpr char kResourceFolder[] = "resource";

std::shared_ptr<VZTObjectInfo> textBookExportInfoOf(SymbolID id, SymbolID type) {
    return std::make_shared<VZTObjectInfo>(id, type);
}

// Removes a file on every way out unless it was kept.
class ScratchFile {
  public:
    explicit ScratchFile(std::string path) : path_(std::move(path)) {}
    ~ScratchFile() {
        boost::system::error_code ignored;
        if (!path_.empty()) fs::remove(path_, ignored);
    }
    void keep() { path_.clear(); }

  private:
    std::string path_;
};

// The book file being written: closed and checked before it may take its place, since the last
// bytes the writer left buffered go out only as the file closes.
class BookFileOut {
  public:
    explicit BookFileOut(std::string const& path)
        : file_(qzio::SimpleInternalFilenameUtils::openFile(path.c_str(), "wb")) {}
    ~BookFileOut() {
        if (file_ != nullptr) std::fclose(file_);
    }
    BookFileOut(BookFileOut const&) = delete;
    BookFileOut& operator=(BookFileOut const&) = delete;

    FILE* get() const { return file_; }
    // Whether every byte went out.
    bool close() {
        FILE* const file = file_;
        file_ = nullptr;
        return file != nullptr && std::fclose(file) == 0;
    }

  private:
    FILE* file_;
};

// Copies a media file's bytes over `file` the way the book file is written: into a scratch file
// beside it, moved over it once complete, so that a failure or a kill leaves the file as it was.
// A failure removes the scratch file.
bool replaceMediaFile(std::shared_ptr<qzio::__ISimpleIStream> const& stream, fs::path const& file) {
    boost::system::error_code error;
    fs::path const scratch = file.parent_path() / fs::unique_path(".%%%%-%%%%.tmp", error);
    if (error) return false;
    ScratchFile cleanup(scratch.string());
    if (!qzio::FileSystemUtils::copyInStreamToFile(stream, scratch)) return false;
    if (!moveFileDurably(scratch, file)) return false;
    cleanup.keep();
    return true;
}

}  // namespace

TextBookExport::TextBookExport(DigitalBook& book, bool canonical)
    : book_(book), canonical_(canonical) {}

int TextBookExport::getMediaStream(IVZTObject& object,
                                   std::shared_ptr<qzio::__ISimpleIStream>& out) {
    SymbolID const type = object.getObjectType();
    if (type == qzSymbol("external_resource")) {
        auto* resource = dynamic_cast<IResource*>(&object);
        return resource ? resource->getResourceStream(out) : result::kFailed;
    }
    if (type == qzSymbol("font")) {
        auto* font = dynamic_cast<IEmbeddedFont*>(&object);
        return font ? font->getFontStream(out) : result::kFailed;
    }
    return result::kNotFound;
}

int TextBookExport::prepareResourceFolder() {
    boost::system::error_code error;
    fs::path const folder = directory_ / kResourceFolder;
    fs::file_status status = fs::symlink_status(folder, error);
    if (error && status.type() != fs::file_not_found) return result::kFileSystem;
    if (status.type() == fs::file_not_found) {
        bool const made = fs::create_directory(folder, error);
        if (error) return result::kFailed;
        if (!made) return result::kFileSystem;
    }
    return 0;
}

int TextBookExport::run(char const* path, bool copyResources) {
    std::shared_ptr<IBookStorage> storage;
    if (book_.getBookStorage(storage) != 0 || !storage ||
        storage->getStorageType() != kDatabaseStorage) {
        return result::kFailed;
    }
    auto* tdx = dynamic_cast<TDXStorage*>(storage.get());
    if (!tdx) return result::kFailed;
    if (!path || !*path) return 17;
    fs::path const target(path);
    directory_ = target.parent_path();
    if (directory_.empty()) directory_ = ".";
    if (int rc = prepareResourceFolder(); rc != 0) return rc;

    tdx->createIonWriterPool(book_.getSymbolTable(), book_.getStringTable(), 0, nullptr);
    std::shared_ptr<IonWriterPool> pool;
    tdx->getIonWriterPool(pool);
    if (!pool) return result::kFailed;
    // The book file is written beside its place and replaces it only when complete.
    std::string scratch;
    if (qzio::FileSystemUtils::createUniqueFile(directory_.string(), scratch) != 0) {
        return result::kFailed;
    }
    ScratchFile cleanup(scratch);
    int rc = 0;
    BookFileOut bookFile(scratch);
    {
        auto stream = std::make_shared<qzio::__SimpleOStream_File>(bookFile.get(), false);
        std::shared_ptr<IonWriter> writer;
        if (canonical_) {
            std::shared_ptr<QZCanonicalIonWriter> canonical;
            if ((rc = pool->createQZCanonicalIonWriter(stream, canonical)) != 0) return rc;
            writer = canonical;
        } else {
            if ((rc = readIdMap(*storage)) != 0) return rc;
            std::shared_ptr<TextQZWriter> text;
            if ((rc = pool->createTextQZWriter(stream, text, &idMap_)) != 0) return rc;
            writer = text;
        }
        if ((rc = book_.setMarkerFeature(canonical_ ? 1 : 2, 0)) != 0) return rc;
        rc = writeBook(writer, copyResources);
        if (rc == 0 && writer->close(true) != 0) rc = result::kWriterFailed;
        if (rc != 0) {
            // The marker belongs to this export only, also when it fails.
            book_.removeMarkerFeature();
            return rc;
        }
    }
    if (!bookFile.close() || !moveFileDurably(scratch, target)) {
        book_.removeMarkerFeature();
        return result::kWriterFailed;
    }
    cleanup.keep();
    std::unordered_map<std::string, std::list<std::string>> description{
        {"digital_content_name", {target.filename().string()}}, {"storage_type", {"text"}}};
    rc = writeManifestReplacing(directory_.string(), description);
    if (rc == 0 && !canonical_) rc = storeIdMap(*tdx);
    int removed = book_.removeMarkerFeature();
    return rc != 0 ? rc : removed;
}

int TextBookExport::readIdMap(IBookStorage& storage) {
    std::shared_ptr<IObjectStream> stored;
    int rc = storage.getObjectStream(stored, qzSymbol("qz.vztid_eid_map"));
    if (rc == result::kNotFound) return 0;
    if (rc != 0) return rc;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (!stored || stored->getStream(stream) != 0 || !stream) return result::kNotFound;
    return IntegerVZTIDMapCreator(&book_).read(idMap_, stream);
}

int TextBookExport::storeIdMap(TDXStorage& storage) {
    storage.createIonWriterPool(book_.getSymbolTable(), book_.getStringTable(), 1, nullptr);
    std::shared_ptr<IonWriterPool> pool;
    storage.getIonWriterPool(pool);
    if (!pool) return result::kFailed;
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    auto buffer = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    std::shared_ptr<QZIonWriter> writer;
    if (int rc = pool->createQZIonWriter(buffer, writer, nullptr); rc != 0 || !writer) {
        return rc != 0 ? rc : result::kWriterFailed;
    }
    std::shared_ptr<IonWriter> general = writer;
    if (int rc = idMap_.serialize(general); rc != 0) return rc;
    if (writer->close(false) != 0) return result::kWriterFailed;
    SymbolID const id = qzSymbol("qz.vztid_eid_map");
    auto stored = std::make_shared<std::vector<std::uint8_t>>(bytes->begin(), bytes->end());
    return storage.storeNotePayloads(textBookExportInfoOf(id, id), stored, nullptr);
}

int TextBookExport::writeBook(std::shared_ptr<IonWriter>& writer, bool copyResources) {
    if (writer->writeSymbol(0, qzSymbol("QuorinDigitalBook")) != 0) return result::kWriterFailed;
    std::shared_ptr<IMetadata> metadata;
    if (int rc = book_.getBookMetadata(metadata); rc != 0) return rc;
    std::shared_ptr<IBookContent> content;
    if (int rc = book_.getBookContent(content); rc != 0) return rc;
    std::shared_ptr<IDocumentData> data;
    if (int rc = content->getDocumentData(data); rc != 0) return rc;
    if (!metadata) metadata = std::make_shared<BookMetadata>(&book_, createNewPropertyList(&book_));
    if (int rc = metadata->writeMetadata(writer); rc != 0) return rc;
    auto dataObject = std::dynamic_pointer_cast<IVZTObject>(data);
    if (dataObject) {
        if (int rc = dataObject->serialize(writer, true); rc != 0) return rc;
    }
    std::shared_ptr<IContentFeatures> features;
    if (book_.getContentFeatures(features) == 0 && features) {
        if (int rc = features->serialize(writer, true); rc != 0) return rc;
    }
    VZTObjectInfoSet set;
    if (dataObject) {
        VZTObjectInfoList dependencies;
        if (int rc = dataObject->getDependencies(dependencies); rc != 0) return rc;
        for (auto const& dependency : dependencies) {
            if (dependency) set.insert(dependency);
        }
    }
    ISymbolTable* table = book_.getSymbolTable();
    std::vector<std::string> fonts;
    if (content->getObjectIdsOfType(qzSymbol("font"), fonts) == 0) {
        for (auto const& font : fonts) {
            set.insert(
                textBookExportInfoOf(table->registerSymbol(font.c_str(), -1), qzSymbol("font")));
        }
    }
    if (int rc = collectExportSet(writer, set); rc != 0) return rc;
    for (auto const& info : set) {
        if (info->type == qzSymbol("structure")) continue;
        std::shared_ptr<IVZTObject> object;
        if (book_.getObject(info, object) != 0 || !object || object->isDeleted()) continue;
        int rc = 0;
        if (copyResources &&
            (info->type == qzSymbol("external_resource") || info->type == qzSymbol("font"))) {
            rc = exportObjectWithFiles(*object, writer);
        } else {
            rc = object->serialize(writer, true);
        }
        if (rc != 0) return rc;
    }
    return 0;
}

int TextBookExport::collectExportSet(std::shared_ptr<IonWriter>& writer, VZTObjectInfoSet& set) {
    BookExportSource source(book_);
    if (int rc = source.writeCategorisedMetadata(writer); rc != 0) return rc;
    for (bool bookNavigation : {true, false}) {
        std::shared_ptr<IVZTObject> navigation;
        int found = bookNavigation ? source.getBookNavigation(navigation)
                                   : source.getSectionNavigation(navigation);
        if (found != 0 || !navigation) continue;
        if (int rc = navigation->serialize(writer, true); rc != 0) return rc;
        VZTObjectInfoList dependencies;
        if (int rc = navigation->getDependencies(dependencies); rc != 0) return rc;
        for (auto const& dependency : dependencies) {
            if (dependency) set.insert(dependency);
        }
    }
    SymbolID cover = 0;
    if (source.getCoverImage(cover) == 0 && cover != 0) {
        if (int rc = book_.collectDependencies(
                set, textBookExportInfoOf(cover, qzSymbol("external_resource")));
            rc != 0) {
            return rc;
        }
    }
    std::vector<std::vector<SymbolID>> orders;
    if (int rc = source.getReadingOrderSections(orders); rc != 0) return rc;
    for (auto const& sections : orders) {
        for (SymbolID section : sections) {
            if (int rc = book_.collectDependencies(
                    set, textBookExportInfoOf(section, qzSymbol("section")));
                rc != 0) {
                return rc;
            }
        }
    }
    set.insert(textBookExportInfoOf(qzSymbol("location_map"), qzSymbol("location_map")));
    return 0;
}

int TextBookExport::copiedName(std::string const& location, MediaOpener const& open,
                               std::string& out) {
    if (auto known = copied_.find(location); known != copied_.end()) {
        out = known->second;
        return 0;
    }
    std::string file = locationFileName(location);
    if (!isSafeResourceName(file) || file == "..") file = "media";
    // Two locations with one file name get two files.
    std::string name = file;
    for (int n = 1; usedNames_.count(name) != 0; ++n) name = std::to_string(n) + "-" + file;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (int rc = open(stream); rc != 0) return rc;
    if (!stream) return result::kCannotOpen;
    fs::path const destination = directory_ / kResourceFolder / name;
    if (!replaceMediaFile(stream, destination)) return result::kCannotOpen;
    usedNames_.insert(name);
    out = std::string(kResourceFolder) + "/" + name;
    copied_.emplace(location, out);
    return 0;
}

int TextBookExport::exportObjectWithFiles(IVZTObject& object, std::shared_ptr<IonWriter>& writer) {
    SymbolID const kLocation = qzSymbol("location");
    PropertyValue old;
    bool replaced = false;
    bool const wasChanged = object.isModified() || object.isDeleted();
    if (object.getProperty(kLocation, old) == 0 && old.isString()) {
        qzds::IStringTable* strings = book_.getStringTable();
        int length = 0;
        char const* text = old.asRawString(strings, length);
        if (text && length > 0) {
            std::string relative;
            auto media = [&object](std::shared_ptr<qzio::__ISimpleIStream>& stream) {
                return getMediaStream(object, stream);
            };
            if (int rc = copiedName(std::string(text, static_cast<std::size_t>(length)), media,
                                    relative);
                rc != 0) {
                return rc;
            }
            PropertyValue now = PropertyValue::fromString(strings, relative.c_str(),
                                                          static_cast<int>(relative.size()));
            if (int rc = object.setProperty(kLocation, now); rc != 0) return rc;
            replaced = true;
        }
    }
    PropertyValue oldTiles;
    bool tilesReplaced = false;
    int rc = rewriteTiles(object, oldTiles, tilesReplaced);
    if (rc == 0) rc = object.serialize(writer, true);
    // The book keeps its own locations whatever the write gave: a later save must not store
    // the export's file names. The object's change state is left as it was.
    if (replaced) object.setProperty(kLocation, old);
    if (tilesReplaced) object.setProperty(qzSymbol("qz.tiles"), oldTiles);
    if ((replaced || tilesReplaced) && !wasChanged) object.clearState();
    return rc;
}

int TextBookExport::rewriteTiles(IVZTObject& object, PropertyValue& old, bool& replaced) {
    SymbolID const kTiles = qzSymbol("qz.tiles");
    if (object.getProperty(kTiles, old) != 0) return 0;
    std::vector<PropertyValue> const* rows = nullptr;
    if (old.getKind() != PropertyValue::kList || !old.asList(&rows) || !rows) return 0;
    for (PropertyValue const& row : *rows) {
        if (row.getKind() != PropertyValue::kList) return 0;  // not a grid of tiles
    }
    auto* resource = dynamic_cast<IResource*>(&object);
    if (!resource) return result::kFailed;
    qzds::IStringTable* strings = book_.getStringTable();
    std::vector<PropertyValue> grid;
    grid.reserve(rows->size());
    for (unsigned r = 0; r < rows->size(); ++r) {
        std::vector<PropertyValue> const* tiles = nullptr;
        (*rows)[r].asList(&tiles);
        std::vector<PropertyValue> line;
        for (unsigned c = 0; tiles && c < tiles->size(); ++c) {
            PropertyValue const& tile = (*tiles)[c];
            int length = 0;
            char const* text = tile.isString() ? tile.asRawString(strings, length) : nullptr;
            if (!text || length <= 0) {
                line.push_back(tile);
                continue;
            }
            auto media = [resource, r, c](std::shared_ptr<qzio::__ISimpleIStream>& stream) {
                return resource->getTileResourceStream(stream, r, c);
            };
            std::string relative;
            if (int rc = copiedName(std::string(text, static_cast<std::size_t>(length)), media,
                                    relative);
                rc != 0) {
                return rc;
            }
            line.push_back(PropertyValue::fromString(strings, relative.c_str(),
                                                     static_cast<int>(relative.size())));
        }
        grid.push_back(PropertyValue::fromList(line));
    }
    if (int rc = object.setProperty(kTiles, PropertyValue::fromList(grid)); rc != 0) return rc;
    replaced = true;
    return 0;
}

}  // namespace qzsdk
