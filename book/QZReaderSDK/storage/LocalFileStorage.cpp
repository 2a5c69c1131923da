// A database storage kept as plain files: one file per fragment under the storage directory
// and an index of the ids in the file "notes". Only the plain fragment operations are offered.
#include "storage/LocalFileStorage.h"

#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ion_reader.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonWriter.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/DurableFile.h"
#include "storage/FolderLock.h"
#include "storage/LocalDBStorage.h"
#include "storage/NoteFragment.h"

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

constexpr int kLocalFileStorageError = 3;
constexpr int kLocalFileStorageIoError = 7;
constexpr int kLocalFileStorageNotFound = 14;
// The cap also keeps the size within the int32_t length handed to the Ion reader: 64u << 20 is
// 67,108,864 bytes, far below 2,147,483,647.
constexpr std::uintmax_t kMaxNoteIndex = 64u << 20;
// Counts the whole file, kind byte included. At most 1,073,741,824 bytes pass, so the payload
// length fits the unsigned that makeBufferPayload takes.
constexpr std::uintmax_t kMaxFragmentFile = 1u << 30;
char const* const kNotesFile = "notes";

// Lets a unique_ptr own the open file, so every early return of getFragment closes it. A
// unique_ptr never calls its deleter on null, so a failed fopen does not reach fclose.
struct LocalFileStorageFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The storage's own files, which no fragment id may name.
bool isOwnFile(std::string const& name) {
    // The database of the folder, its logs, and what a move into the folder records and keeps.
    return name == kNotesFile || name == "book.vzb" || name == "book.vzb-wal" ||
           name == "book.vzb-journal" || name == "ManifestFile" || name == ".book.vzb-move" ||
           name == ".book.vzb-kept";
}

// Adds the ids of a note index file to `ids`: the strings of its first value, a list. False
// when there is no index to read (no file, an empty or oversized one, or a first value that
// is no list); a read error part way keeps what was read.
bool readNoteIndexFile(fs::path const& file, std::set<std::string>& ids) {
    boost::system::error_code error;
    std::uintmax_t size = fs::file_size(file, error);
    if (error || size == 0 || size > kMaxNoteIndex) return false;
    std::ifstream in(file.string(), std::ios::binary);
    // The reader works on this buffer in place, so the string has to stay alive and unchanged
    // until ion_reader_close.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    _ion_reader* reader = nullptr;
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    if (ion_reader_open_buffer(&reader, bytes.data(), static_cast<int32_t>(bytes.size()),
                               &options) != 0) {
        return false;
    }
    ION_TYPE type = 0;
    // The order of the tests matters: ion_reader_next fills in the type before it is compared, and
    // the reader steps in only once the value is known to be a list or an s-expression.
    bool list = ion_reader_next(reader, &type) == 0 && (type == tid_LIST || type == tid_SEXP) &&
                ion_reader_step_in(reader) == 0;
    if (list) {
        while (ion_reader_next(reader, &type) == 0 && type != tid_EOF) {
            if (type != tid_STRING) continue;
            _ion_string value{};
            if (ion_reader_read_string(reader, &value) != 0) break;
            // The value points into the reader's memory and carries its own length, so the id is
            // copied by length and not read as a null-terminated string.
            ids.emplace(reinterpret_cast<char const*>(value.value),
                        static_cast<std::size_t>(value.length));
        }
        ion_reader_step_out(reader);
    }
    ion_reader_close(reader);
    return list;
}

}  // namespace

void LocalFileStorage::getReservedNames(std::vector<std::pair<std::string, int>>& names) {
    getSupportedDBCapabilities(names);
}

LocalFileStorage::LocalFileStorage(std::string directory, std::string name)
    : directory_(std::move(directory)), name_(std::move(name)) {
    loadNoteIndex();
}

// Turns an id into a path under the storage directory; callers take an empty result as a refused
// id. Slashes make subfolders: "a/b" gives directory_/a/b, while "/a", "../a" and "a/../b" give
// nothing. Reading, writing and deleting single fragments all go through here, so this is the one
// place that keeps ids inside the directory.
fs::path LocalFileStorage::fileOf(char const* id) const {
    if (id == nullptr || *id == '\0') return {};
    fs::path relative(id);
    if (relative.has_root_path()) return {};
    for (auto const& part : relative) {
        if (part.empty() || part == "." || part == "..") return {};
    }
    // The storage's own files are not fragments.
    if (isOwnFile(relative.begin()->string())) return {};
    return directory_ / relative;
}

void LocalFileStorage::loadNoteIndex() {
    std::lock_guard lock(mutex_);
    if (!notes_.empty()) return;
    readNoteIndexFile(directory_ / kNotesFile, notes_);
}

int LocalFileStorage::getFragment(char const* id, std::shared_ptr<IFragment>& fragment) {
    fs::path file = fileOf(id);
    if (file.empty()) return kLocalFileStorageError;
    std::unique_ptr<FILE, LocalFileStorageFileCloser> in(std::fopen(file.string().c_str(), "rb"));
    if (!in) return kLocalFileStorageNotFound;
    boost::system::error_code error;
    std::uintmax_t size = fs::file_size(file, error);
    // A stored fragment has at least its kind byte, so an empty file counts as not found. This
    // test also keeps size - 1 below from wrapping around at zero.
    if (error || size == 0) return kLocalFileStorageNotFound;
    if (size > kMaxFragmentFile) return kLocalFileStorageError;
    int kind = std::fgetc(in.get());
    if (kind == EOF) return kLocalFileStorageError;
    // A file of 5 bytes holds the kind and 4 bytes of payload. A file of 1 byte is valid too: the
    // length is 0 and the payload is made from a null buffer.
    std::size_t length = static_cast<std::size_t>(size - 1);
    std::uint8_t* data = nullptr;
    if (length > 0) {
        data = static_cast<std::uint8_t*>(std::malloc(length));
        if (data == nullptr) return 4;
        if (std::fread(data, 1, length, in.get()) != length) {
            std::free(data);
            return kLocalFileStorageError;
        }
    }
    std::shared_ptr<IPayload> payload;
    // Until this call succeeds the buffer belongs to this method, which is why the failing paths
    // free it; afterwards it is no longer freed here.
    if (makeBufferPayload(payload, data, static_cast<unsigned>(length), kind) != 0 || !payload) {
        std::free(data);
        return kLocalFileStorageError;
    }
    fragment = std::make_shared<NoteFragment>(id, payload);
    return 0;
}

int LocalFileStorage::putFragment(std::shared_ptr<IFragment> const& fragment) {
    if (!fragment) return kLocalFileStorageError;
    boost::system::error_code error;
    // Checked before any folder is made, because create_directories below would otherwise bring
    // back a storage directory that deleteFragment has removed.
    if (!fs::is_directory(directory_, error)) return kLocalFileStorageError;
    fs::path file = fileOf(fragment->getId());
    if (file.empty()) return kLocalFileStorageError;
    fs::create_directories(file.parent_path(), error);
    if (error) return kLocalFileStorageError;
    std::shared_ptr<IPayload> payload = fragment->getPayload();
    // The same layout getFragment reads: one byte of kind, then the data. A fragment without a
    // payload is written as the single byte 0. One byte holds the kind, so values from 0 to 255
    // come back unchanged.
    std::string bytes(1, static_cast<char>(payload ? payload->getKind() : 0));
    if (payload && payload->getData() != nullptr) {
        bytes.append(reinterpret_cast<char const*>(payload->getData()), payload->getSize());
    }
    if (!replaceFileDurably(file, bytes)) return kLocalFileStorageError;
    // The index changes only after the file is in place, so a failed write leaves it as it was.
    // Here and in deleteFragment an id enters one of added_ and deleted_ and leaves the other, so
    // it is never in both and the next save has one answer for it.
    std::lock_guard lock(mutex_);
    notes_.insert(fragment->getId());
    added_.insert(fragment->getId());
    deleted_.erase(fragment->getId());
    return 0;
}

int LocalFileStorage::deleteFragment(char const* id) {
    if (id == nullptr) return kLocalFileStorageError;
    boost::system::error_code error;
    if (name_ == id) {
        fs::remove_all(directory_, error);
        std::lock_guard lock(mutex_);
        notes_.clear();
        added_.clear();
        deleted_.clear();
        return 0;
    }
    fs::path file = fileOf(id);
    if (file.empty()) return kLocalFileStorageError;
    fs::remove(file, error);
    std::lock_guard lock(mutex_);
    // An id that had no file is still recorded as deleted, so the next save takes it out of an
    // index on disk that lists it.
    notes_.erase(id);
    added_.erase(id);
    deleted_.insert(id);
    return 0;
}

int LocalFileStorage::getFragmentIds(std::vector<std::string>& ids) {
    std::lock_guard lock(mutex_);
    for (auto const& id : notes_) {
        // These two ids are left out of the listing only; they stay in notes_ and are saved with
        // the rest.
        if (id != "max_id" && id != "$ion_symbol_table") ids.push_back(id);
    }
    return 0;
}

bool LocalFileStorage::encodeNoteIndex(std::set<std::string> const& ids, std::string& bytes) const {
    auto buffer = std::make_shared<std::vector<std::uint8_t>>();
    auto stream = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(buffer);
    _ion_writer_options options{};
    options.binary_output = 0;
    options.escape_non_ascii = 0;
    // Without the book's tables the index is written over a plain local table.
    ionsdk::IonAllocationChain chain;
    // Declared after the allocation chain it is built on, so it is destroyed first; keep that
    // order.
    std::shared_ptr<ionsdk::SymbolTable> local;
    _ion_symbol_table* table = symbols_ ? symbols_->accessIonSymbolTable() : nullptr;
    if (table == nullptr) {
        if (ionsdk::SymbolTable::createLocalSymbolTable(&chain, local) != 0 || !local) return false;
        table = local->accessIonSymbolTable();
    }
    std::shared_ptr<ionsdk::IonWriter> writer;
    if (ionsdk::IonWriter::createIonWriter(writer, table, strings_, stream, options) != 0 ||
        writer->startContainer(0, tid_LIST) != 0) {
        return false;
    }
    for (auto const& id : ids) {
        if (writer->writeString(0, id.c_str(), static_cast<int>(id.size())) != 0) return false;
    }
    // The buffer is copied only after the list is finished and the writer closed, so that the
    // bytes hold the complete list.
    if (writer->finishContainer() != 0 || writer->close(false) != 0) return false;
    writer.reset();
    bytes.assign(buffer->begin(), buffer->end());
    return true;
}

void LocalFileStorage::settleSave(std::set<std::string> const& saved,
                                  std::set<std::string> const& added,
                                  std::set<std::string> const& deleted) {
    // Suppose the save wrote a and b, carrying b as added, while c was put meanwhile: added_ goes
    // from b, c to c, and notes_ becomes a, b, c. Had b been deleted meanwhile, it would stay in
    // deleted_, leave notes_ here and leave the file at the next save.
    std::lock_guard lock(mutex_);
    for (auto const& id : added) added_.erase(id);
    for (auto const& id : deleted) deleted_.erase(id);
    notes_ = saved;
    notes_.insert(added_.begin(), added_.end());
    for (auto const& id : deleted_) notes_.erase(id);
}

int LocalFileStorage::saveNoteIndex() {
    // One writer at a time of the folder's note index, in this process and among processes.
    FolderLock const lock(directory_);
    // The folder lock is held until return, covering the read, the merge and the replacement;
    // released earlier, two saves could read the same index and the later one would drop the
    // other's ids.
    if (!lock.held()) return kLocalFileStorageIoError;
    std::set<std::string> ids;
    std::set<std::string> added;
    std::set<std::string> deleted;
    {
        // The mutex is held just long enough to copy the sets, so puts and deletes can go on
        // during the file work; settleSave sorts out what they changed.
        std::lock_guard guard(mutex_);
        ids = notes_;
        added = added_;
        deleted = deleted_;
    }
    // The index on disk holds what the folder's other storages saved since this one read it;
    // without one, this storage's own index stands.
    fs::path file = directory_ / kNotesFile;
    std::set<std::string> onDisk;
    // With a and x on disk, b added and x deleted here, the result is a and b. An id known from an
    // earlier load but gone from disk stays gone, since only the changes of this storage are
    // applied.
    if (readNoteIndexFile(file, onDisk)) {
        ids = std::move(onDisk);
        ids.insert(added.begin(), added.end());
        for (auto const& id : deleted) ids.erase(id);
    }
    std::string bytes;
    // On failure added_ and deleted_ are untouched, so the next save carries the same changes
    // again.
    if (!encodeNoteIndex(ids, bytes) || !replaceFileDurably(file, bytes))
        return kLocalFileStorageIoError;
    settleSave(ids, added, deleted);
    return 0;
}

// ---- the storage factory ----

int StorageFactory::getInstance(std::shared_ptr<IDBStorage>& storage, std::string const& directory,
                                char const* name, eStorageType type, DBStorageConfig const& config,
                                unsigned flags) {
    constexpr int kMissing = 12;
    constexpr int kUnsupported = 19;
    constexpr int kDirectoryFailed = 28;
    if (name == nullptr) return kMissing;
    fs::path path = fs::path(directory) / name;
    boost::system::error_code error;
    fs::file_status status = fs::status(path, error);
    // The status call can set an error for a path that does not exist, so a missing folder is told
    // apart by its type and not by the error.
    bool missing = status.type() == fs::file_not_found;
    if ((flags & kOpenCreate) != 0) {
        if (error && !missing) return kDirectoryFailed;
        // Another process may make the folder meanwhile: whoever made it, a folder there once
        // the make returns is the storage's.
        if (missing) {
            fs::create_directories(path, error);
            boost::system::error_code made;
            if (!fs::is_directory(path, made)) return kDirectoryFailed;
        }
    } else {
        if ((error && !missing) || missing) return kMissing;
    }
    if (type == kLocalFileStorage) {
        // Read-only access is refused for this type: kOpenReadOnly alone gives 4 & 1, which is 0,
        // and the answer is 19.
        if ((flags & kOpenReadWrite) == 0) return kUnsupported;
        storage = std::make_shared<LocalFileStorage>(path.string(), name);
        return 0;
    }
    if (type == kLocalDBStorage) {
        // Either access mode will do, but kOpenCreate alone is refused: 2 & (1 | 4) is 0.
        if ((flags & (kOpenReadWrite | kOpenReadOnly)) == 0) return kUnsupported;
        fs::path file = path / "book.vzb";
        // A move into the folder cut short may have set its database aside.
        if (int rc = LocalDBStorage::finishMoveInto(file); rc != 0)
            return dbStorageResultToError(rc);
        // This test has to follow finishMoveInto, which may put the database file back; made
        // earlier, it could answer 12 for a database that was only set aside.
        if ((flags & kOpenCreate) == 0) {
            fs::file_status fileStatus = fs::status(file, error);
            if (fileStatus.type() == fs::file_not_found || error) return kMissing;
        }
        int rc = LocalDBStorage::open(storage, file, name, config, flags, "QZCustomVfs");
        return rc == 0 ? 0 : dbStorageResultToError(rc);
    }
    return kUnsupported;
}

}  // namespace qzsdk
