// A mutex-guarded Ion symbol table with its catalog.
#include "ionsdk/SymbolTable.h"

#include <cstring>

#include "ion_writer.h"
#include "ionsdk/IonStreamState.h"
#include "ionsdk/SymbolTableIon.h"
#include "ionsdk/SymbolText.h"

namespace ionsdk {

namespace {

// Pairs one Ion symbol table with one catalog and offers lookups, registration, imports, loading
// and storing on them. The factories allocate both in the owner held by the allocation chain,
// which therefore has to outlive the object made from it. Lookups, registrations and imports take
// mutex_; the remaining operations do not. A load replaces the wrapped table and keeps its reader
// and input state alive beside it, since the table may depend on them.
constexpr int kSymbolTableFailed = 4;
constexpr int kLoadFailed = 1;

// Opens a catalog in the chain's owner; null when there is no owner or no memory.
_ion_catalog* openCatalog(void* owner) {
    _ion_catalog* catalog = nullptr;
    if (owner == nullptr || ion_catalog_open_with_owner(&catalog, owner) != 0) return nullptr;
    return catalog;
}

// The result points at the caller's bytes and is valid only as long as they are. With length 0 the
// text is measured: ("name", 0) gives 4 bytes, and ("names", 4) gives the same text.
_ion_string makeText(char const* text, unsigned int length) {
    if (length == 0) length = static_cast<unsigned int>(std::strlen(text));
    _ion_string s;
    ion_string_assign_cstr(&s, text, static_cast<int32_t>(length));
    return s;
}

}  // namespace

SymbolTable::SymbolTable(IonAllocationChain const* chain, _ion_symbol_table* table,
                         _ion_catalog* catalog)
    : ionSymbolTable_(table), ionCatalog_(catalog), allocationChain_(chain) {}

// Only the load reader is closed here; tables and catalogs made by the factories belong to the
// chain's owner. loadState_ is destroyed after this body, so the reader still has its input while
// it closes.
SymbolTable::~SymbolTable() {
    if (loadReader_ != nullptr) ion_reader_close(loadReader_);
}

int SymbolTable::createSharedSymbolTable(IonAllocationChain const* chain,
                                         std::shared_ptr<SymbolTable>& out) {
    if (chain == nullptr) return kSymbolTableFailed;
    void* owner = chain->get();
    if (owner == nullptr) return kSymbolTableFailed;
    _ion_symbol_table* table = nullptr;
    // The null argument is the system table. Without it the numbering does not start behind the
    // Ion system symbols.
    if (_ion_symbol_table_open_helper(&table, owner, nullptr) != 0) return kSymbolTableFailed;
    _ion_catalog* catalog = openCatalog(owner);
    if (catalog == nullptr) return kSymbolTableFailed;
    out = std::make_shared<SymbolTable>(chain, table, catalog);
    return 0;
}

int SymbolTable::createSharedSymbolTable(IonAllocationChain const* chain, char const* name,
                                         int version, std::shared_ptr<SymbolTable>& out) {
    // Versions of shared Ion tables start at 1, so 0 and negative numbers are refused.
    if (name == nullptr || version < 1 || chain == nullptr) return kSymbolTableFailed;
    // Built in a local pointer, so `out` changes only when the table carries its name and version.
    std::shared_ptr<SymbolTable> made;
    int result = createSharedSymbolTable(chain, made);
    if (result != 0) return result;
    _ion_string text;
    ion_string_assign_cstr(&text, name, static_cast<int32_t>(std::strlen(name)));
    ion_symbol_table_set_name(made->ionSymbolTable_, &text);
    ion_symbol_table_set_version(made->ionSymbolTable_, version);
    out = std::move(made);
    return 0;
}

int SymbolTable::createLocalSymbolTable(IonAllocationChain const* chain,
                                        std::shared_ptr<SymbolTable>& out) {
    if (chain == nullptr) return kSymbolTableFailed;
    void* owner = chain->get();
    if (owner == nullptr) return kSymbolTableFailed;
    _ion_symbol_table* table = nullptr;
    // This open includes the nine system symbols of Ion 1.0, so the first text registered in an
    // empty local table gets id 10.
    if (ion_symbol_table_open(&table, owner) != 0) return kSymbolTableFailed;
    _ion_catalog* catalog = openCatalog(owner);
    if (catalog == nullptr) return kSymbolTableFailed;
    out = std::make_shared<SymbolTable>(chain, table, catalog);
    return 0;
}

int SymbolTable::createLocalSymbolTable(IonAllocationChain const* chain, _ion_symbol_table* source,
                                        std::shared_ptr<SymbolTable>& out) {
    if (source == nullptr || chain == nullptr) return kSymbolTableFailed;
    void* owner = chain->get();
    // A null owner needs no check of its own: openCatalog returns null for it, and the next line
    // fails.
    _ion_catalog* catalog = openCatalog(owner);
    if (catalog == nullptr) return kSymbolTableFailed;
    _ion_symbol_table* table = nullptr;
    if (ion_symbol_table_clone_with_owner(source, &table, owner) != 0) return kSymbolTableFailed;
    out = std::make_shared<SymbolTable>(chain, table, catalog);
    return 0;
}

// Takes no lock, so a caller copying a table that others use holds accessMutex meanwhile. The copy
// gets a newly opened catalog; the tables added to this one's catalog are not carried over.
int SymbolTable::clone(IonAllocationChain const* chain, std::shared_ptr<SymbolTable>& out) const {
    if (chain == nullptr || ionSymbolTable_ == nullptr) return kSymbolTableFailed;
    void* owner = chain->get();
    _ion_catalog* catalog = openCatalog(owner);
    if (catalog == nullptr) return kSymbolTableFailed;
    _ion_symbol_table* table = nullptr;
    if (ion_symbol_table_clone_with_owner(ionSymbolTable_, &table, owner) != 0)
        return kSymbolTableFailed;
    out = std::make_shared<SymbolTable>(chain, table, catalog);
    return 0;
}

// The caller must hold mutex_.
SymbolID SymbolTable::findLocked(char const* text, unsigned int length) const {
    _ion_string name = makeText(text, length);
    int32_t id = 0;
    // A text the table does not have comes back with a negative id, which becomes 0 like a failed
    // lookup.
    if (ion_symbol_table_find_by_name(ionSymbolTable_, &name, &id) != 0 || id < 0) return 0;
    return static_cast<uint32_t>(id);
}

SymbolID SymbolTable::stringToSymbol(char const* text, unsigned int length) {
    if (text == nullptr) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return findLocked(text, length);
}

SymbolID SymbolTable::registerSymbol(char const* text, unsigned int length) {
    if (text == nullptr) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Search and add happen under one lock, so two threads registering the same text get the same
    // id. findLocked is used because stringToSymbol would lock mutex_ a second time, and
    // std::mutex is not recursive.
    SymbolID found = findLocked(text, length);
    if (found != 0) return found;
    _ion_string name = makeText(text, length);
    int32_t id = 0;
    // Adding fails on a table made read-only by lock(), so new texts then yield 0 while known ones
    // are still found above.
    if (ion_symbol_table_add_symbol(ionSymbolTable_, &name, &id) != 0 || id < 0) return 0;
    return static_cast<uint32_t>(id);
}

char const* SymbolTable::symbolToString(SymbolID id, unsigned int* length) const {
    if (id == 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    _ion_string* text = storedSymbolText(ionSymbolTable_, id);
    if (text == nullptr) return nullptr;
    // The length is set only on success; callers need it because the returned text has no
    // terminating NUL.
    if (length != nullptr) *length = static_cast<unsigned int>(text->length);
    return reinterpret_cast<char const*>(text->value);
}

int SymbolTable::symbolToString(_ion_symbol_table* table, SymbolID id, std::string& text) {
    if (id == 0) return 0;
    _ion_string* found = storedSymbolText(table, id);
    if (found == nullptr) return kSymbolTableFailed;
    // Inserts in front of what is already there: with "b" in `text` and a symbol "a", the result
    // is "ab".
    text.insert(0, reinterpret_cast<char const*>(found->value), static_cast<size_t>(found->length));
    return 0;
}

int SymbolTable::addSymbolTableToCatalog(SymbolTable const* other) {
    if (ionCatalog_ == nullptr || other == nullptr || other->ionSymbolTable_ == nullptr) {
        return kSymbolTableFailed;
    }
    ion_error_code added = ion_catalog_add_symbol_table(ionCatalog_, other->ionSymbolTable_);
    // Points the Ion table at this catalog whatever the add returned; the outcome of the add is
    // reported afterwards.
    if (ionSymbolTable_ != nullptr) ionSymbolTable_->catalog = ionCatalog_;
    return added != 0 ? kSymbolTableFailed : 0;
}

int SymbolTable::import(SymbolTable const* other) {
    if (other == nullptr || other->ionSymbolTable_ == nullptr) return kSymbolTableFailed;
    // Only this table's mutex is taken, so `other` must not be changed by another thread during
    // the import.
    std::lock_guard<std::mutex> lock(mutex_);
    if (ion_symbol_table_import_symbol_table(ionSymbolTable_, other->ionSymbolTable_) != 0) {
        return kSymbolTableFailed;
    }
    return 0;
}

int SymbolTable::lock() {
    // This is the Ion library's read-only mark and has nothing to do with mutex_.
    return ion_symbol_table_lock(ionSymbolTable_) != 0 ? kSymbolTableFailed : 0;
}

int SymbolTable::loadFromIonStream(std::shared_ptr<qzio::__ISimpleIStream> stream, bool shared) {
    if (!stream || allocationChain_ == nullptr) return kLoadFailed;
    // The state must outlive the load reader, which may read further on a later call.
    auto state = std::make_unique<IonStreamState>();
    state->stream = std::move(stream);
    _ion_reader_options options{};
    // Asks the reader to hand over a shared table as a value, so that ion_symbol_table_load can
    // read it below.
    options.return_shared_symbol_tables = 1;
    options.catalog = ionCatalog_;
    // The old reader is closed before its state is released, because it reads through that state.
    if (loadReader_ != nullptr) {
        ion_reader_close(loadReader_);
        loadReader_ = nullptr;
        loadState_.reset();
    }
    _ion_reader* reader = nullptr;
    if (ion_reader_open_stream(&reader, state.get(), ion_stream_reader_handler, &options) != 0) {
        return kLoadFailed;
    }
    ION_TYPE type = tid_none;
    // Steps to the first value. For a shared load that is the table itself; for a local one the
    // reader takes in the table standing before the value on the way.
    ion_error_code err = ion_reader_next(reader, &type);
    // The end of the input arrives as a success with type tid_EOF. It is turned into an error, so
    // an empty stream fails, and so does a local table with no value after it.
    if (err == 0 && type == tid_EOF) err = ION_ERR_EOF;
    _ion_symbol_table* loaded = nullptr;
    if (err == 0) {
        if (shared) {
            err = ion_symbol_table_load(reader, allocationChain_->get(), &loaded);
        } else {
            // This table belongs to the reader, not to the chain's owner, which is why the reader
            // must stay open after a successful load.
            err = ion_reader_get_symbol_table(reader, &loaded);
        }
    }
    if (err != 0 || loaded == nullptr) {
        // The reader is not yet in loadReader_, so it has to be closed here; `state` still exists
        // at this point.
        ion_reader_close(reader);
        return kLoadFailed;
    }
    ionSymbolTable_ = loaded;
    loadReader_ = reader;
    // Moving the pointer leaves the state object at its address, so the pointer given to the
    // reader stays valid.
    loadState_ = std::move(state);
    return 0;
}

int SymbolTable::unloadToIonStream(std::shared_ptr<qzio::__ISimpleOStream> stream, bool binary) {
    if (!stream || ionSymbolTable_ == nullptr) return kSymbolTableFailed;
    auto state = std::make_unique<IonStreamState>();
    state->outStream = std::move(stream);
    _ion_writer_options options{};
    options.binary_output = binary ? 1 : 0;
    _ion_writer* writer = nullptr;
    if (ion_writer_open_stream(&writer, ion_stream_writer_handler, state.get(), &options) != 0) {
        return kSymbolTableFailed;
    }
    ion_error_code err = writeIonSymbolTable(ionSymbolTable_, writer);
    int32_t written = 0;
    if (err == 0) err = ion_writer_flush(writer, &written);
    // The writer is closed even after an error, so that it is freed, and before `state` goes out
    // of scope. A failure of the close alone also makes the result 4.
    ion_error_code closed = ion_writer_close(writer);
    return err != 0 || closed != 0 ? kSymbolTableFailed : 0;
}

void SymbolTable::print() const {
    int32_t maxId = 0;
    if (ionSymbolTable_ == nullptr || ion_symbol_table_get_max_sid(ionSymbolTable_, &maxId) != 0) {
        return;
    }
    for (int32_t id = 1; id <= maxId; ++id) {
        _ion_string* text = storedSymbolText(ionSymbolTable_, static_cast<uint32_t>(id));
        // Ids without text, or with an empty one, have nothing to look up and are passed over.
        if (text == nullptr || text->length <= 0) continue;
        int32_t back = 0;
        ion_symbol_table_find_by_name(ionSymbolTable_, text, &back);
    }
}

}  // namespace ionsdk
