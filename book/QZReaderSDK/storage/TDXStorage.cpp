// The book storage of a book kept in a database storage: every fragment is a row addressed
// by the text of its symbol id, with the book's local symbol table kept in the store.
#include "storage/TDXStorage.h"

#include "storage/DurableFile.h"

#include <boost/filesystem/operations.hpp>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ion_catalog.h"
#include "ion_reader.h"
#include "ion_symbol_table.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonWriter.h"
#include "ionsdk/SymbolTable.h"
#include "model/VZTObjectInfo.h"
#include "qzio/FileUtils.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/ResultCodes.h"
#include "storage/BinarySymbolManager.h"
#include "storage/NoteFragment.h"

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

// Returned by create both for a null database and for a symbol table that did not load; the
// underlying result code is dropped there.
constexpr int kCannotLoad = 17;
constexpr SymbolID kSymbolTableId = 3;  // the Ion system symbol "$ion_symbol_table"
constexpr SymbolID kMaxIdField = 8;     // the Ion system symbol "max_id"
// 64u << 20 is 67,108,864 bytes (64 MiB). tdxStorageReadAll applies it to the symbol table and
// also to the small "max_eid_in_sections" value.
constexpr std::size_t kMaxStoredTable = 64u << 20;

// Lets a unique_ptr own the reader, so that the early returns in readMaxEidInSections close it
// too.
struct TDXStorageReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};

// The stream of one stored fragment.
class StorageStream : public IObjectStream {
  public:
    explicit StorageStream(std::shared_ptr<qzio::__ISimpleIStream> stream)
        : stream_(std::move(stream)) {}
    // Hands out the same stream object on each call, rewound to the start. Two holders share one
    // read position, so a second call moves the stream under the first holder.
    int getStream(std::shared_ptr<qzio::__ISimpleIStream>& stream) const override {
        stream = stream_;
        stream_->seekAbsolute(0);
        return 0;
    }
    // The stream was looked up by name, so no symbol ids are at hand; 0 stands for "no symbol"
    // here as in the rest of the storage.
    SymbolID getType() const override { return 0; }
    SymbolID getId() const override { return 0; }

  private:
    std::shared_ptr<qzio::__ISimpleIStream> stream_;
};

// Reads a whole stream into memory. The declared length is checked before the resize, so an
// oversized fragment fails without allocating. On a short read the result is false and out keeps
// its new size, so callers must not use its contents.
bool tdxStorageReadAll(qzio::__ISimpleIStream& stream, std::vector<unsigned char>& out) {
    unsigned long long length = stream.dataLength();
    if (length > kMaxStoredTable) return false;
    out.resize(static_cast<std::size_t>(length));
    stream.seekAbsolute(0);
    // An empty stream is a success with an empty vector; readBytes is skipped because data() of an
    // empty vector may be null.
    return length == 0 || stream.readBytes(out.data(), static_cast<unsigned>(length)) ==
                              static_cast<unsigned>(length);
}

// Turns an id into an owned string. A null table, id 0 and an id without text all give the empty
// string, which callers treat as "has no name".
std::string tdxStorageTextOf(ISymbolTable* table, SymbolID id) {
    if (table == nullptr || id == 0) return {};
    unsigned length = 0;
    char const* text = table->symbolToString(id, &length);
    return text ? std::string(text, length) : std::string();
}

// Highest id in the underlying Ion table, or 0 when there is no table or the query fails. The 0
// still compares greater than the -1 that marks a table as not yet saved.
std::int32_t maxIdOf(qzsdk::SymbolTableImpl* table) {
    std::int32_t max = 0;
    if (table == nullptr || table->accessIonSymbolTable() == nullptr ||
        ion_symbol_table_get_max_sid(table->accessIonSymbolTable(), &max) != 0) {
        return 0;
    }
    return max;
}

// A path inside the directory, or empty: a relative path is taken under the directory, and
// an absolute one must already lie inside it.
fs::path insideDirectory(fs::path const& directory, std::string const& stored) {
    // A NUL inside the stored text would end the path early wherever it is passed on as a C
    // string, so the file opened could differ from the path checked here.
    if (stored.empty() || stored.find('\0') != std::string::npos) return {};
    fs::path base = directory.lexically_normal();
    fs::path candidate =
        fs::path(stored).has_root_directory() ? fs::path(stored) : directory / stored;
    // Dot segments are resolved before the comparison. With the directory /b/book, "res/a.jpg"
    // gives /b/book/res/a.jpg and is accepted, while "res/../../x" becomes /b/x, whose relative
    // form "../x" starts with ".." and is refused.
    candidate = candidate.lexically_normal();
    fs::path relative = candidate.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") return {};
    return candidate;
}

// Accepts a single path component. Refusing a leading dot excludes "." and "..", and also the
// names of the temporary files that putResourceStream creates beside the resources.
bool isPlainName(char const* name) {
    if (name == nullptr || *name == '\0' || *name == '.') return false;
    for (char const* c = name; *c; ++c) {
        if (*c == '/' || *c == '\\') return false;
    }
    return true;
}

}  // namespace

// Opens the content of one fragment. Kind 0 carries the bytes in the payload itself, kPathPayload
// carries the path of a file holding them, and other kinds count as not found. The stream argument
// is assigned on success alone, and database codes are converted to result codes.
int openFragmentPayloadStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                              std::string const& id, std::shared_ptr<IDBStorage> const& database) {
    if (!database) return result::kFailed;
    std::shared_ptr<IFragment> fragment;
    if (int rc = database->getFragment(id.c_str(), fragment); rc != 0) {
        return dbStorageResultToError(rc);
    }
    std::shared_ptr<IPayload> payload = fragment ? fragment->getPayload() : nullptr;
    if (!payload) return result::kNotFound;
    if (payload->getKind() == 0) {
        stream = std::make_shared<__SimpleIStream_NotePayload_Buffer>(payload);
        return 0;
    }
    if (payload->getKind() != kPathPayload || payload->getData() == nullptr)
        return result::kNotFound;
    // The size is passed explicitly because a stored path has no terminator: putResourceStream
    // writes "res/a.jpg" as exactly 9 bytes.
    std::string stored(reinterpret_cast<char const*>(payload->getData()), payload->getSize());
    // A stored path comes from the book file: it may only name a file beside the database.
    fs::path file = insideDirectory(database->getDirectory(), stored);
    if (file.empty()) return result::kNotFound;
    boost::system::error_code error;
    // Keeps two cases apart: a missing folder is kFileSystem, while a missing file in an existing
    // folder is kNotFound. Passing an error object keeps the query from throwing.
    if (!fs::is_directory(file.parent_path(), error)) return result::kFileSystem;
    // The file is opened and closed at once as a probe, so that a file that cannot be opened is
    // reported here and not handed out as a stream.
    std::FILE* opened = qzio::FilenameUtils::openFile(file.string().c_str(), "rb");
    if (opened == nullptr) return result::kNotFound;
    std::fclose(opened);
    stream = std::make_shared<qzio::__SimpleIStream_LazyFileLoad>(file.string());
    return 0;
}

// ---- the symbol table with id translations ----

TDXStorage::SymbolTableImpl::SymbolTableImpl(std::shared_ptr<ionsdk::SymbolTable> table)
    : qzsdk::SymbolTableImpl(std::move(table)),
      recentIds_(std::make_shared<qzstl::LRUCache<std::string, SymbolID, Hash, Equals>>(5)) {}

// Until a database is attached this table behaves like its base class. loadSymbolTable attaches
// one to the main table when the store has an id translation table.
void TDXStorage::SymbolTableImpl::attachIdTranslations(std::shared_ptr<IDBStorage> database) {
    database_ = std::move(database);
}

// Looks a text up in three steps: the in-memory table, the small cache of recent answers, then the
// database. A length of 0 or less means that the text is NUL-terminated. The result 0 means
// unknown; nothing is registered here.
SymbolID TDXStorage::SymbolTableImpl::stringToSymbol(char const* text, int length) {
    if (text == nullptr) return 0;
    if (length <= 0) length = static_cast<int>(std::strlen(text));
    if (SymbolID id = qzsdk::SymbolTableImpl::stringToSymbol(text, length); id != 0) return id;
    if (!database_) return 0;
    std::string key(text, static_cast<std::size_t>(length));
    SymbolID cached = 0;
    // Only ids that were found are put in the cache, so an unknown text goes to the database again
    // on each call.
    if (recentIds_->get(key, cached)) return cached;
    int eid = 0;
    if (database_->getEidForVztId(key.c_str(), eid) != 0 || eid == 0) return 0;
    recentIds_->put(key, static_cast<SymbolID>(eid));
    return static_cast<SymbolID>(eid);
}

// Reuses the id the database already has for the text, and otherwise adds the text to the
// in-memory table. Without a database it is plain base class registration.
SymbolID TDXStorage::SymbolTableImpl::registerSymbol(char const* text, int length) {
    if (!database_) return qzsdk::SymbolTableImpl::registerSymbol(text, length);
    if (text == nullptr) return 0;
    if (length <= 0) length = static_cast<int>(std::strlen(text));
    // Ids of the in-memory table must not run into the range of the database, since symbolToString
    // asks the database first for ids above kFirstTranslatedId. With a highest id of
    // kFirstTranslatedId - 1 one more symbol still fits; at kFirstTranslatedId registration stops
    // and gives 0.
    if (maxIdOf(this) >= static_cast<std::int32_t>(kFirstTranslatedId)) return 0;
    std::string key(text, static_cast<std::size_t>(length));
    int eid = 0;
    if (database_->getEidForVztId(key.c_str(), eid) == 0 && eid != 0) {
        return static_cast<SymbolID>(eid);
    }
    return qzsdk::SymbolTableImpl::registerSymbol(text, length);
}

// Returns the database's text for an id, keeping it in texts_ after the first lookup. Callers must
// have checked database_, which is used here without a test. symbolToString passes the characters
// on after the lock is released, so entries must stay in place and unchanged while the table
// lives.
std::string const* TDXStorage::SymbolTableImpl::translatedText(SymbolID id) {
    std::lock_guard lock(textsMutex_);
    auto found = texts_.find(id);
    if (found != texts_.end()) return &found->second;
    std::string text;
    // A failed or empty lookup is not remembered; the null result sends the caller to the base
    // class table.
    if (database_->getVztIdForEid(static_cast<int>(id), text) != 0 || text.empty()) return nullptr;
    return &texts_.emplace(id, std::move(text)).first->second;
}

char const* TDXStorage::SymbolTableImpl::symbolToString(SymbolID const& id, unsigned* length) {
    // The comparison is strict: kFirstTranslatedId itself still belongs to the in-memory table. An
    // id above it that the database does not know falls through to the base class as well.
    if (id > kFirstTranslatedId && database_) {
        if (std::string const* text = translatedText(id)) {
            if (length) *length = static_cast<unsigned>(text->size());
            return text->c_str();
        }
    }
    return qzsdk::SymbolTableImpl::symbolToString(id, length);
}

std::string TDXStorage::SymbolTableImpl::getSymbolString(SymbolID id) {
    if (id > kFirstTranslatedId && database_) {
        if (std::string const* text = translatedText(id)) return *text;
    }
    return qzsdk::SymbolTableImpl::getSymbolString(id);
}

// ---- the symbol manager ----

TDXStorage::SymbolManagerImpl::SymbolManagerImpl(TDXStorage* storage)
    : SymbolManager(true), storage_(storage) {
    // The main table is a table of this storage's own kind over the vocabulary.
    if (symbolTable_ && symbolTable_->getIonSdkSymbolTable()) {
        // The clone leaves the shared vocabulary table untouched by symbols registered for this
        // book. It is wrapped in the derived class because loadSymbolTable attaches id
        // translations only if its dynamic_cast to that class succeeds. If cloning fails, the base
        // table stays in use without translations.
        std::shared_ptr<ionsdk::SymbolTable> copy;
        if (symbolTable_->getIonSdkSymbolTable()->clone(allocationChain_.get(), copy) == 0 &&
            copy) {
            symbolTable_ = std::make_shared<TDXStorage::SymbolTableImpl>(std::move(copy));
        }
    }
    // The manager's own table is the main table until attachMainTable names another.
    main_ = symbolTable_.get();
    std::shared_ptr<qzsdk::SymbolTableImpl> format = getFormatSymbolTable();
    // The catalog offers the format's shared table, so that a stored local table that imports it
    // can be resolved when read. loadSymbolTable refuses to run without a catalog.
    if (format && format->accessIonSymbolTable() &&
        ion_catalog_open_with_owner(&catalog_, allocationChain_->get()) == 0) {
        ion_catalog_add_symbol_table(catalog_, format->accessIonSymbolTable());
    }
}

TDXStorage::SymbolManagerImpl::~SymbolManagerImpl() = default;

std::shared_ptr<qzsdk::SymbolTableImpl> TDXStorage::SymbolManagerImpl::getSymbolTable() {
    return attached_ ? attached_ : symbolTable_;
}

// Makes the caller's table the main side of all later translations. The table is not owned: it
// must outlive its use here. A null table makes translate return 0.
void TDXStorage::SymbolManagerImpl::attachMainTable(ISymbolTable* table) {
    std::lock_guard lock(translatorMutex_);
    main_ = table;
    auto* impl = dynamic_cast<qzsdk::SymbolTableImpl*>(table);
    // This shared_ptr shares ownership with an empty one, so it points at the table but never
    // deletes it. A table of another class leaves attached_ null, and getSymbolTable then falls
    // back to the manager's own table.
    attached_ = impl ? std::shared_ptr<qzsdk::SymbolTableImpl>(
                           std::shared_ptr<qzsdk::SymbolTableImpl>(), impl)
                     : nullptr;
    // The remembered pairs hold ids of the previous main table, which may mean other texts in the
    // new one.
    mainToLocal_.clear();
    localToMain_.clear();
}

// Fills the local symbol table from the stored fragment, or, if that is absent and
// createWhenMissing is set, from a clone of the main table. Other outcomes are returned as errors.
// A fragment that exists but cannot be read or parsed is a failure and is not replaced by a fresh
// table.
int TDXStorage::SymbolManagerImpl::loadSymbolTable(bool createWhenMissing) {
    if (!symbolTable_ || catalog_ == nullptr) return result::kFailed;
    std::shared_ptr<IObjectStream> stored;
    int found = storage_->getObjectStreamByName(stored, "$ion_symbol_table");
    if (found == 0 && stored) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        std::vector<unsigned char> bytes;
        if (stored->getStream(stream) != 0 || !stream || !tdxStorageReadAll(*stream, bytes))
            return result::kFailed;
        _ion_symbol_table* loaded = nullptr;
        if (loadLocalSymbolTable(bytes, catalog_, allocationChain_->get(), loaded) != 0) {
            return result::kFailed;
        }
        localSymbolTable_ = std::make_shared<TDXStorage::SymbolTableImpl>(
            std::make_shared<ionsdk::SymbolTable>(allocationChain_.get(), loaded, catalog_));
        // Remembers how far the stored table reaches, so that saveSymbolTable writes again only
        // after symbols were added.
        savedMaxSymbolId_ = maxIdOf(localSymbolTable_.get());
    } else if (found == result::kNotFound && createWhenMissing) {
        std::shared_ptr<ionsdk::SymbolTable> fresh;
        if (symbolTable_->getIonSdkSymbolTable()->clone(allocationChain_.get(), fresh) != 0 ||
            !fresh) {
            return result::kFailed;
        }
        localSymbolTable_ = std::make_shared<TDXStorage::SymbolTableImpl>(std::move(fresh));
        // -1 is below any highest id, even 0, so the first save of a fresh table is not skipped.
        savedMaxSymbolId_ = -1;
    } else {
        // Reached with kNotFound when creation was not asked for, with another lookup error, or
        // with a success that gave no stream, which is turned into kNotFound.
        return found == 0 ? result::kNotFound : found;
    }
    bool translations = false;
    // A failed query for the translation table is not a load error; the book then works with its
    // in-memory tables alone.
    if (storage_->dbStorage_->hasIdTranslationTable(translations) == 0 && translations) {
        if (auto* main = dynamic_cast<TDXStorage::SymbolTableImpl*>(symbolTable_.get())) {
            main->attachIdTranslations(storage_->dbStorage_);
        }
    }
    std::lock_guard lock(translatorMutex_);
    mainToLocal_.clear();
    localToMain_.clear();
    return 0;
}

// Translates between the main and the local table by way of the text: a remembered pair is used
// first, else the text of the id is read from the source and registered in the target. A new
// symbol can therefore be added to the target by a mere translation. The result 0 means that a
// table is missing, the id has no text or registration failed.
SymbolID TDXStorage::SymbolManagerImpl::translate(SymbolID id, bool toLocal) {
    ISymbolTable* source = toLocal ? main_ : localSymbolTable_.get();
    ISymbolTable* target = toLocal ? static_cast<ISymbolTable*>(localSymbolTable_.get()) : main_;
    if (source == nullptr || target == nullptr || id == 0) return 0;
    // When both sides are one table the ids already agree, and registering would be needless.
    if (source == target) return id;
    {
        // The lock covers the map lookup and not the registration below, so two threads may
        // translate the same id at once; the insertion therefore checks the maps again.
        std::lock_guard lock(translatorMutex_);
        auto& index = toLocal ? mainToLocal_ : localToMain_;
        if (auto found = index.find(id); found != index.end()) return found->second;
    }
    std::string text = tdxStorageTextOf(source, id);
    if (text.empty()) return 0;
    // In Ion text a dollar sign followed by digits denotes a symbol id, so such a name is
    // registered with another first character: "$12" becomes "#12". "$ion_symbol_table" has a
    // letter in second place and stays as it is.
    if (text.size() >= 2 && text[0] == '$' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        text[0] = '#';
    }
    SymbolID other = target->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    if (other == 0) return 0;
    std::lock_guard lock(translatorMutex_);
    SymbolID mainId = toLocal ? id : other;
    SymbolID localId = toLocal ? other : id;
    // A pair is stored only if neither side is known, which keeps the two maps exact inverses. If
    // main ids 900 "$7" and 901 "#7" both arrive at local id 40, the pair 900/40 is kept; 901
    // still gets 40 back but is translated anew each time.
    if (!mainToLocal_.count(mainId) && !localToMain_.count(localId)) {
        mainToLocal_.emplace(mainId, localId);
        localToMain_.emplace(localId, mainId);
    }
    return other;
}

SymbolID TDXStorage::SymbolManagerImpl::translateToLocal(SymbolID mainId) {
    return translate(mainId, true);
}

SymbolID TDXStorage::SymbolManagerImpl::translateToMain(SymbolID localId) {
    return translate(localId, false);
}

// Writes the local table and then its highest id, as two fragments. Symbols registered by
// translateToLocal reach the store through this call, so it has to follow the writing that used
// them.
int TDXStorage::SymbolManagerImpl::saveSymbolTable(bool binary) {
    if (!localSymbolTable_ || !localSymbolTable_->getIonSdkSymbolTable()) return result::kFailed;
    std::int32_t maxId = maxIdOf(localSymbolTable_.get());
    // Ids only grow, so an unchanged maximum means nothing new. After loading a table that ends at
    // 900 a save returns at once; one more symbol makes it 901 and the whole table is written
    // again.
    if (savedMaxSymbolId_ >= maxId) return 0;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    auto stream = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    if (localSymbolTable_->getIonSdkSymbolTable()->unloadToIonStream(stream, binary) != 0) {
        return result::kFailed;
    }
    // The same system symbol serves as id and type. storeFragment turns it into text through the
    // main table, and that text has to be the "$ion_symbol_table" loadSymbolTable asks for.
    auto info = std::make_shared<VZTObjectInfo>(kSymbolTableId, kSymbolTableId);
    if (int rc = storage_->storeNotePayloads(info, bytes, main_); rc != 0) return rc;
    savedMaxSymbolId_ = maxId;
    // "max_id": the largest stored id as an Ion integer under the system field "max_id".
    auto maxBytes = std::make_shared<std::vector<std::uint8_t>>();
    _ion_writer_options options{};
    options.binary_output = binary ? 1 : 0;
    std::shared_ptr<ionsdk::IonWriter> writer;
    // The conditions run in order and stop at the first failure, so the writer is used only once
    // it exists. The close must come before the bytes are stored, as it finishes the output in
    // maxBytes.
    if (ionsdk::IonWriter::createIonWriter(
            writer, localSymbolTable_->accessIonSymbolTable(), nullptr,
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(maxBytes), options) != 0 ||
        writer->writeInt64(kMaxIdField, maxId) != 0 || writer->close(false) != 0) {
        return result::kFailed;
    }
    // The writer goes before its buffer becomes a payload, so nothing can still append to those
    // bytes.
    writer.reset();
    auto maxInfo = std::make_shared<VZTObjectInfo>(kMaxIdField, kMaxIdField);
    return storage_->storeNotePayloads(maxInfo, maxBytes, main_);
}

// ---- the storage ----

TDXStorage::TDXStorage(char const* name, std::shared_ptr<IDBStorage> database)
    : name_(name ? name : ""), dbStorage_(std::move(database)), symbolManager_(this) {}

TDXStorage::~TDXStorage() {
    // The pooled readers use the symbol manager's tables.
    releaseIonReaderPool();
    // The pool was given the address of symbolManager_, so it is dropped while that member still
    // exists.
    ionWriterPool_.reset();
}

// Builds a storage and loads its symbol table before handing it out, so out is set only to a
// storage with a loaded table. Bit 2 of flags permits a book without a stored table: flags 2 and 3
// create one, flags 0 and 1 fail with kCannotLoad.
int TDXStorage::create(std::shared_ptr<IBookStorage>& out, char const* name,
                       std::shared_ptr<IDBStorage> const& database, int flags) {
    if (!database) return kCannotLoad;
    std::shared_ptr<TDXStorage> storage(new TDXStorage(name, database));
    if (storage->symbolManager_.loadSymbolTable((flags & 2) != 0) != 0) return kCannotLoad;
    out = std::move(storage);
    return 0;
}

// Has to run before writeMaxEidInSections, which takes its symbol table, string table and options
// from this pool. Any nonzero flag selects binary Ion, 0 selects text.
void TDXStorage::createIonWriterPool(ISymbolTable* symbolTable,
                                     qzds::IStringTable const* stringTable, int flag,
                                     std::shared_ptr<IdTranslationContext> shared) {
    _ion_writer_options options{};
    options.binary_output = flag != 0 ? 1 : 0;
    options.escape_non_ascii = 0;
    ionWriterPool_ = std::make_shared<IonWriterPool>(options, symbolTable, stringTable,
                                                     &symbolManager_, std::move(shared));
}

// Exchanges the database for later calls. Symbol tables already loaded are not read again; that
// happens in loadSymbolTable alone.
int TDXStorage::setDBStorage(std::shared_ptr<IDBStorage> const& database) {
    if (!database) return result::kFailed;
    dbStorage_ = database;
    return 0;
}

// Reads the single integer that writeMaxEidInSections stored. After the null check out holds 0 on
// each failure path, and an absent fragment gives the lookup's own code, so a caller can tell it
// from damaged content.
int TDXStorage::readMaxEidInSections(int* out) {
    if (out == nullptr) return result::kFailed;
    *out = 0;
    std::shared_ptr<IObjectStream> stored;
    if (int rc = getObjectStreamByName(stored, "max_eid_in_sections"); rc != 0) return rc;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    std::vector<unsigned char> bytes;
    if (stored->getStream(stream) != 0 || !stream || !tdxStorageReadAll(*stream, bytes))
        return result::kFailed;
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    options.catalog = symbolManager_.catalog();
    _ion_reader* raw = nullptr;
    if (ion_reader_open_buffer(&raw, reinterpret_cast<char const*>(bytes.data()),
                               static_cast<int32_t>(bytes.size()), &options) != 0) {
        return result::kFailed;
    }
    std::unique_ptr<_ion_reader, TDXStorageReaderCloser> reader(raw);
    ION_TYPE type = tid_none;
    int64_t value = 0;
    // The first value must be an integer. A fragment without values ends here as well, since the
    // reader then reports the end of input as the type.
    if (ion_reader_next(reader.get(), &type) != 0 || type != tid_INT ||
        ion_reader_read_int64(reader.get(), &value) != 0) {
        return result::kFailed;
    }
    *out = static_cast<int>(static_cast<std::uint32_t>(value & 0xffffffff));
    return 0;
}

// Stores the value as a bare Ion integer. It fails if createIonWriterPool has not been called.
int TDXStorage::writeMaxEidInSections(int value) {
    if (!ionWriterPool_) return result::kFailed;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    std::shared_ptr<ionsdk::IonWriter> writer;
    ISymbolTable* table = ionWriterPool_->getSymbolTable();
    // Field id 0 stands for no field name: the integer sits at top level, where
    // readMaxEidInSections expects the first value. As the bytes are complete only after close,
    // the payload is made from them afterwards.
    if (ionsdk::IonWriter::createIonWriter(
            writer, table ? table->accessIonSymbolTable() : nullptr,
            ionWriterPool_->getStringTable(),
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes),
            ionWriterPool_->getOptions()) != 0 ||
        writer->writeInt64(0, value) != 0 || writer->close(false) != 0) {
        return 20;
    }
    writer.reset();
    std::shared_ptr<IPayload> payload;
    makeVectorPayload(payload, bytes);
    return storeFragmentByName("max_eid_in_sections", payload);
}

// Serves just the types whose one fragment bears the name of the type, so the type's text doubles
// as the fragment id. Fragments are addressed by id, so other types, and an id without text, give
// kNotPossible. A found stream is appended; earlier entries of streams stay.
int TDXStorage::getObjectStreamsByType(ObjectStreams& streams, SymbolID type) {
    static char const* const kSingletons[] = {
        "metadata",           "book_metadata",    "document_data", "book_navigation",
        "section_navigation", "content_features", "location_map",  "qz.location_pid_map"};
    std::string text = tdxStorageTextOf(symbolManager_.mainTable(), type);
    for (char const* singleton : kSingletons) {
        if (text == singleton) {
            std::shared_ptr<IObjectStream> stream;
            int rc = getObjectStreamByName(stream, singleton);
            if (rc == 0) streams.push_back(stream);
            return rc;
        }
    }
    return result::kNotPossible;
}

// The id must belong to the main table; its text is the key of the fragment. An id without text is
// reported as not found without asking the database.
int TDXStorage::getObjectStream(std::shared_ptr<IObjectStream>& stream, SymbolID const& id) {
    std::string text = tdxStorageTextOf(symbolManager_.mainTable(), id);
    if (text.empty()) return result::kNotFound;
    return getObjectStreamByName(stream, text.c_str());
}

// The type is ignored because the id alone names the row. At most one stream is appended.
int TDXStorage::getObjectStreamsByIdAndType(ObjectStreams& streams, SymbolID, SymbolID const& id) {
    std::shared_ptr<IObjectStream> stream;
    int rc = getObjectStream(stream, id);
    if (rc == 0) streams.push_back(stream);
    return rc;
}

int TDXStorage::getObjectStreamByName(std::shared_ptr<IObjectStream>& stream, char const* name) {
    if (name == nullptr) return result::kNotFound;
    std::shared_ptr<qzio::__ISimpleIStream> payload;
    if (int rc = openFragmentPayloadStream(payload, name, dbStorage_); rc != 0) return rc;
    // A fragment that gives no usable stream counts as absent.
    if (!payload || !payload->isValid()) return result::kNotFound;
    stream = std::make_shared<StorageStream>(std::move(payload));
    return 0;
}

// Gives the "res" folder beside the database and creates it on first need. out is set only on
// success; a store without a directory fails.
int TDXStorage::mediaDirectory(fs::path& out) {
    fs::path directory = dbStorage_->getDirectory();
    if (directory.empty()) return result::kFailed;
    directory /= "res";
    boost::system::error_code error;
    if (!fs::is_directory(directory, error)) {
        std::lock_guard lock(mediaDirectoryMutex_);
        // Checked again under the lock, because another thread may have created the folder since
        // the first test. A missing folder can come with an error set and is the expected case, so
        // only other errors end the call.
        fs::file_status status = fs::status(directory, error);
        if (error && status.type() != fs::file_not_found) return result::kFileSystem;
        if (status.type() == fs::file_not_found) {
            fs::create_directories(directory, error);
            if (error) return result::kFileSystem;
        } else if (status.type() != fs::directory_file) {
            return result::kFileSystem;
        }
    }
    out = directory;
    return 0;
}

// Stores a media file and the fragment that names it. The order matters: the content goes to a
// temporary file, is moved to its final name, and only then is the row written, so a failed copy
// or move leaves no new row pointing at a missing file.
int TDXStorage::putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                  char const* name) {
    // The name comes from a book: it must be one plain file name inside the media folder.
    if (!stream || !isPlainName(name)) return result::kFailed;
    fs::path directory;
    if (mediaDirectory(directory) != 0) return result::kFileSystem;
    fs::path file = directory / name;
    // The temporary file lies in the target folder, so the move stays within one directory. The
    // random part keeps parallel writers apart, and the leading dot cannot clash with a resource,
    // as isPlainName refuses such names.
    fs::path temporary = directory / fs::unique_path(".%%%%-%%%%.tmp");
    if (!qzio::FileSystemUtils::copyInStreamToFile(stream, temporary)) {
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        return result::kFileSystem;
    }
    if (!moveFileDurably(temporary, file)) {
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        return result::kFileSystem;
    }
    // The path is stored relative to the database's directory, so it still resolves after the
    // book's folder has moved; insideDirectory puts the directory back in front when reading.
    std::string relative = std::string("res/") + name;
    auto* data = static_cast<std::uint8_t*>(std::malloc(relative.size()));
    if (data == nullptr) return result::kFailed;
    std::memcpy(data, relative.data(), relative.size());
    std::shared_ptr<IPayload> payload;
    // The buffer is handed over here and not freed afterwards. It has no terminator, so readers
    // must go by the size.
    makeBufferPayload(payload, data, static_cast<unsigned>(relative.size()), kPathPayload);
    auto fragment = std::make_shared<NoteFragment>(name, payload);
    fragment->addProperty(std::make_shared<NoteFragmentProperty>("element_type", "bcRawMedia"));
    return dbStorageResultToError(dbStorage_->putFragment(fragment));
}

// Turns a resource name into a full path. A name with a root directory is returned unchanged; any
// other name is the id of a fragment that must hold a path. Whether the file exists is not tested
// here but when getResourceStream opens it.
int TDXStorage::resolveResourcePath(qzds::ImmutableString& path,
                                    qzds::ImmutableString const& name) {
    char const* text = name.cstring();
    if (text == nullptr || *text == '\0') return result::kNotFound;
    if (fs::path(text).has_root_directory()) {
        path = name;
        return 0;
    }
    std::shared_ptr<IFragment> fragment;
    if (dbStorage_->getFragment(text, fragment) != 0 || !fragment) return result::kNotFound;
    std::shared_ptr<IPayload> payload = fragment->getPayload();
    if (!payload || payload->getKind() != kPathPayload || payload->getData() == nullptr ||
        payload->getSize() == 0) {
        return result::kNotFound;
    }
    std::string stored(reinterpret_cast<char const*>(payload->getData()), payload->getSize());
    fs::path file = insideDirectory(dbStorage_->getDirectory(), stored);
    if (file.empty()) return result::kNotFound;
    std::string resolved = file.string();
    // The text is registered in the string table because the local string is gone once the method
    // returns.
    path = stringTable_->registerString(resolved.c_str(), static_cast<int>(resolved.size()));
    return 0;
}

// Accepts both forms of a name: a full path, such as resolveResourcePath returns, is opened
// directly, and anything else is read as a fragment id, whose payload may hold the bytes or a
// path.
int TDXStorage::getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                  qzds::ImmutableString const& name) {
    char const* text = name.cstring();
    if (text == nullptr || *text == '\0') return result::kNotFound;
    fs::path file(text);
    if (!file.has_root_directory()) return openFragmentPayloadStream(stream, text, dbStorage_);
    boost::system::error_code error;
    if (!fs::is_directory(file.parent_path(), error)) return result::kFileSystem;
    std::FILE* opened = qzio::FilenameUtils::openFile(text, "rb");
    if (opened == nullptr) return result::kNotFound;
    std::fclose(opened);
    stream = std::make_shared<qzio::__SimpleIStream_LazyFileLoad>(std::string(text));
    return 0;
}

// Writes a fragment with the texts of its ids. The ids in info must belong to the given table, or
// to the main table if it is null; read against another table they would name other fragments. The
// id must have a text, while a type or dependency without one is left out.
int TDXStorage::storeFragment(std::shared_ptr<VZTObjectInfo> const& info,
                              std::shared_ptr<IPayload> const& payload, ISymbolTable* table) {
    if (!info || !payload) return result::kFailed;
    if (table == nullptr) table = symbolManager_.mainTable();
    std::string id = tdxStorageTextOf(table, info->id);
    if (id.empty()) return result::kFailed;
    auto fragment = std::make_shared<NoteFragment>(id, payload);
    if (std::string type = tdxStorageTextOf(table, info->type); !type.empty()) {
        fragment->addProperty(std::make_shared<NoteFragmentProperty>("element_type", type));
    }
    // Each dependency becomes its own "child" property; remapFragmentIds reads them back to rename
    // the references.
    for (SymbolID dependency : info->dependencies) {
        std::string child = tdxStorageTextOf(table, dependency);
        if (!child.empty())
            fragment->addProperty(std::make_shared<NoteFragmentProperty>("child", child));
    }
    return dbStorageResultToError(dbStorage_->putFragment(fragment));
}

// For fragments known by a fixed name; no type or child properties are attached.
int TDXStorage::storeFragmentByName(char const* id, std::shared_ptr<IPayload> const& payload) {
    if (id == nullptr || *id == '\0' || !payload) return result::kFailed;
    return dbStorageResultToError(
        dbStorage_->putFragment(std::make_shared<NoteFragment>(id, payload)));
}

int TDXStorage::storeNotePayload(std::shared_ptr<VZTObjectInfo> const& info, uint8_t* data,
                                 int size, int kind) {
    std::shared_ptr<IPayload> payload;
    // A negative size counts as empty; converted directly to unsigned it would become a huge
    // length.
    makeBufferPayload(payload, data, size > 0 ? static_cast<unsigned>(size) : 0, kind);
    return storeFragment(info, payload, nullptr);
}

int TDXStorage::storeNotePayloads(std::shared_ptr<VZTObjectInfo> const& info,
                                  std::shared_ptr<std::vector<uint8_t>> const& bytes,
                                  ISymbolTable* table) {
    if (!bytes) return result::kFailed;
    std::shared_ptr<IPayload> payload;
    makeVectorPayload(payload, bytes);
    return storeFragment(info, payload, table);
}

int TDXStorage::deleteObject(SymbolID const& id) {
    std::string text = tdxStorageTextOf(symbolManager_.mainTable(), id);
    // An id without text is reported through the same conversion as a database failure, so callers
    // see one family of codes.
    if (text.empty()) return dbStorageResultToError(3);
    return dbStorageResultToError(dbStorage_->deleteFragment(text.c_str()));
}

// Removes the file only; the fragment naming it is deleted through deleteObject. A file that is
// already gone still gives 0. Since mediaDirectory is used, the call may create an empty folder.
int TDXStorage::deleteResource(char const* name) {
    if (!isPlainName(name)) return result::kFailed;
    fs::path directory;
    if (int rc = mediaDirectory(directory); rc != 0) return rc;
    boost::system::error_code ignored;
    fs::remove(directory / name, ignored);
    return 0;
}

// The property index methods reduce each database failure to 1, so callers can test for success
// but not learn the cause.
int TDXStorage::createPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) {
    return dbStorage_->createIndex(index) == 0 ? 0 : 1;
}
int TDXStorage::queryPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                                   std::vector<std::pair<std::string, std::string>>& entries) {
    return dbStorage_->readIndex(index, entries) == 0 ? 0 : 1;
}
int TDXStorage::updatePropertyIndex(
    std::shared_ptr<IIndexIdentifier> const& index,
    std::vector<std::pair<std::string, std::string>> const& entries) {
    return dbStorage_->insertIndexEntries(index, entries) == 0 ? 0 : 1;
}
int TDXStorage::deleteFromPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index,
                                        std::vector<std::string> const& ids) {
    return dbStorage_->deleteIndexEntries(index, ids) == 0 ? 0 : 1;
}
int TDXStorage::listPropertyIndexes(std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) {
    return dbStorage_->getIndexes(indexes) == 0 ? 0 : 1;
}
int TDXStorage::listPropertyIndexesFor(std::string const& nameSpace,
                                       std::vector<std::shared_ptr<IIndexIdentifier>>& indexes) {
    return dbStorage_->getIndexesInNamespace(nameSpace, indexes) == 0 ? 0 : 1;
}
int TDXStorage::dropPropertyIndex(std::shared_ptr<IIndexIdentifier> const& index) {
    return dbStorage_->dropIndex(index) == 0 ? 0 : 1;
}

// Renames fragments and every reference the loops below cover. For example, if the mapper turns
// "a1" into "b1" and "a2" into "b2", fragment "a1" with child "a2" is written as "b1" with child
// "b2", and "a1" is then deleted.
int TDXStorage::remapFragmentIds(std::shared_ptr<IFragmentIdMapper> const& mapper) {
    if (!mapper) return result::kUnusableInput;
    // All of it or nothing: one transaction of the store.
    if (int rc = dbStorage_->beginTransaction(); rc != 0) return dbStorageResultToError(rc);
    // Exits on failure between the begin and the commit go through this helper, so that the
    // transaction does not stay open.
    auto fail = [&](int rc) {
        dbStorage_->rollbackTransaction();
        return rc;
    };
    std::vector<std::string> ids;
    // The ids are collected before anything is changed, so the loop does not meet the fragments it
    // writes itself.
    if (dbStorage_->getFragmentIds(ids) != 0) return fail(result::kFailed);
    for (auto const& id : ids) {
        std::string renamed;
        // A fragment the mapper does not know, or whose name stays the same, is not rewritten. The
        // equality test also matters for the end of the loop: writing and then deleting the same
        // id would lose the fragment.
        if (mapper->translate(id, renamed) != 0 || renamed == id) continue;
        std::shared_ptr<IFragment> old;
        std::vector<std::string> children, types;
        // Property number 0 yields the children and 1 the element types; both are put back under
        // their names below.
        if (dbStorage_->getFragment(id.c_str(), old) != 0 ||
            dbStorage_->getPropertyValues(id.c_str(), 0, children) != 0 ||
            dbStorage_->getPropertyValues(id.c_str(), 1, types) != 0) {
            return fail(result::kFailed);
        }
        auto fragment = std::make_shared<NoteFragment>(renamed, old->getPayload());
        for (auto const& type : types) {
            fragment->addProperty(std::make_shared<NoteFragmentProperty>("element_type", type));
        }
        for (auto const& child : children) {
            std::string mapped;
            // A child the mapper cannot translate is left out of the new fragment, whereas an
            // untranslatable index entry further down aborts the whole run.
            if (mapper->translate(child, mapped) == 0) {
                fragment->addProperty(std::make_shared<NoteFragmentProperty>("child", mapped));
            }
        }
        // The new fragment is written before the old one goes.
        if (dbStorage_->putFragment(fragment) != 0 || dbStorage_->deleteFragment(id.c_str()) != 0) {
            return fail(result::kFailed);
        }
    }
    // The index rows name fragments too: the second part of each entry is the id to translate, the
    // first part is kept.
    std::vector<std::shared_ptr<IIndexIdentifier>> indexes;
    if (listPropertyIndexes(indexes) != 0) return fail(result::kFailed);
    for (auto const& index : indexes) {
        std::vector<std::pair<std::string, std::string>> entries;
        if (queryPropertyIndex(index, entries) != 0) return fail(result::kFailed);
        for (auto& entry : entries) {
            std::string mapped;
            if (int rc = mapper->translate(entry.second, mapped); rc != 0) return fail(rc);
            entry.second = mapped;
        }
        // The index is rebuilt from nothing so that no entry with an old id survives. Its entries
        // had to be read before the drop, which discards them.
        if (dropPropertyIndex(index) != 0 || createPropertyIndex(index) != 0 ||
            updatePropertyIndex(index, entries) != 0) {
            return fail(result::kFailed);
        }
    }
    if (int rc = dbStorage_->commitTransaction(); rc != 0) return dbStorageResultToError(rc);
    return 0;
}

}  // namespace qzsdk
