// Translates the symbol ids stored in binary containers into the book's symbol ids.
#include "storage/BinarySymbolManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "ion_catalog.h"
#include "ion_collection.h"
#include "ion_reader.h"
#include "ion_symbol_table.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/SymbolTable.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Turns a container's document symbol table into a map from the container's ids to those of the
// book's main table. loadDocumentSymbols reads the table through a catalog holding the format's
// shared table and builds the map aside in a DocumentSymbols. Only install makes it current; from
// then on localToGlobal and globalToLocal answer from it. Before that, ids pass through unchanged
// and the main table also serves as the local one.
constexpr SymbolID kSystemSymbolCount = 9;
// A document table naming more symbols than this is refused rather than translated.
constexpr std::int32_t kMaxDocumentSymbols = 1 << 20;

struct BinarySymbolManagerReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};

// Reads the whole stream; false when it does not deliver every byte.
bool readAll(qzio::__ISimpleIStream& stream, std::vector<unsigned char>& bytes) {
    unsigned long long length = stream.dataLength();
    // The limit of 1 GiB also keeps the length within the unsigned and int32_t values it is cast
    // to later.
    if (length == 0 || length > (1ull << 30)) return false;
    bytes.resize(static_cast<size_t>(length));
    stream.seekAbsolute(0);
    return stream.readBytes(bytes.data(), static_cast<unsigned>(length)) == length;
}

bool findFormatImport(_ion_symbol_table* table, std::int32_t& maxId) {
    _ion_collection* imports = nullptr;
    if (ion_symbol_table_get_imports(table, &imports) != 0 || imports == nullptr) return false;
    for (_ion_collection_node* n = imports->head; n != nullptr; n = n->next) {
        auto* import = static_cast<_ion_import*>(ION_COLLECTION_PAYLOAD(n));
        // Ion strings carry a length and no ending zero, so the length is compared before the
        // bytes. maxId is left alone when no import matches.
        if (import->name.length == 10 && import->name.value != nullptr &&
            std::memcmp(import->name.value, "QZ_symbols", 10) == 0) {
            maxId = import->max_id;
            return true;
        }
    }
    return false;
}

}  // namespace

int loadLocalSymbolTable(std::vector<unsigned char> const& bytes, _ion_catalog* catalog,
                         void* owner, _ion_symbol_table*& out) {
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    // Without this option the reader would process the symbol table itself and not hand it out as
    // a struct to load.
    options.return_local_symbol_tables = 1;
    options.catalog = catalog;
    _ion_reader* raw = nullptr;
    if (ion_reader_open_buffer(&raw, reinterpret_cast<char const*>(bytes.data()),
                               static_cast<int32_t>(bytes.size()), &options) != 0) {
        return result::kFailed;
    }
    std::unique_ptr<_ion_reader, BinarySymbolManagerReaderCloser> reader(raw);
    ION_TYPE type = tid_none;
    _ion_symbol_table* loaded = nullptr;
    if (ion_reader_next(reader.get(), &type) != 0 || type != tid_STRUCT ||
        ion_symbol_table_load(reader.get(), owner, &loaded) != 0 || loaded == nullptr) {
        return result::kFailed;
    }
    out = loaded;
    return 0;
}

BinarySymbolManager::BinarySymbolManager() : SymbolManager(true) {
    localSymbolTable_ = symbolTable_;
}

BinarySymbolManager::~BinarySymbolManager() = default;

int BinarySymbolManager::resetLocalSymbols() {
    localSymbolTable_ = symbolTable_;
    return 0;
}

// Searches from id 1 upwards, so the cost grows with the number of translated symbols.
SymbolID BinarySymbolManager::globalToLocal(SymbolID const& id) const {
    for (std::size_t i = 1; i < map_.size(); ++i) {
        if (map_[i] == id) return static_cast<SymbolID>(i);
    }
    return id;
}

SymbolID BinarySymbolManager::translate(std::vector<SymbolID> const& map, SymbolID id) {
    // With the map 0, 1, 2, 500, id 3 becomes 500, while 0 and 4 come back as they are.
    if (id != 0 && id < map.size()) return map[id];
    return id;
}

SymbolID BinarySymbolManager::localToGlobal(SymbolID const& id) const {
    return translate(map_, id);
}

void BinarySymbolManager::install(DocumentSymbols symbols) {
    map_ = std::move(symbols.map);
    added_ = symbols.added;
    // Symbols without a table of their own fall back to the main table, so the local table is not
    // lost.
    localSymbolTable_ = symbols.localTable ? symbols.localTable : symbolTable_;
}

int BinarySymbolManager::loadDocumentSymbols(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                             DocumentSymbols& out) {
    std::shared_ptr<SymbolTableImpl> format = getFormatSymbolTable();
    if (!stream || !format || !format->accessIonSymbolTable() || !symbolTable_)
        return result::kFailed;
    std::vector<unsigned char> bytes;
    if (!readAll(*stream, bytes)) return result::kFailed;

    // The catalog and the loaded table are allocated from the manager's chain, because the table
    // outlives this call inside the result.
    void* owner = allocationChain_->get();
    _ion_catalog* catalog = nullptr;
    if (ion_catalog_open_with_owner(&catalog, owner) != 0 ||
        ion_catalog_add_symbol_table(catalog, format->accessIonSymbolTable()) != 0) {
        return result::kFailed;
    }
    _ion_symbol_table* loaded = nullptr;
    if (loadLocalSymbolTable(bytes, catalog, owner, loaded) != 0) return result::kFailed;

    std::int32_t importMax = 0;
    if (!findFormatImport(loaded, importMax)) return result::kFailed;
    std::int32_t formatMax = 0;
    if (ion_symbol_table_get_max_sid(format->accessIonSymbolTable(), &formatMax) != 0) {
        return result::kFailed;
    }
    std::int32_t sharedTop = formatMax + static_cast<std::int32_t>(kSystemSymbolCount);
    // Ids up to this bound mean the same in the container and the book and need no lookup by text.
    // With formatMax 800 and importMax 700, sharedTop is 809 and common is 700.
    std::int32_t common = std::min(sharedTop, importMax);
    std::int32_t localMax = 0;
    if (ion_symbol_table_get_max_sid(loaded, &localMax) != 0 || localMax < 0 ||
        localMax > kMaxDocumentSymbols) {
        return result::kFailed;
    }

    DocumentSymbols result;
    result.localTable = std::make_shared<SymbolTableImpl>(
        std::make_shared<ionsdk::SymbolTable>(allocationChain_.get(), loaded, catalog));
    // A table holding no more than the system symbols translates nothing.
    std::int32_t count = localMax > static_cast<std::int32_t>(kSystemSymbolCount)
                             ? localMax - static_cast<std::int32_t>(kSystemSymbolCount)
                             : 0;
    result.map.assign(static_cast<std::size_t>(count) + 1, 0);
    // With localMax 729 and importMax 700, count is 720 and 20 symbols are the container's own.
    if (count > importMax) result.added = static_cast<std::size_t>(count - std::max(importMax, 0));
    for (std::int32_t i = 1; i <= count; ++i) {
        if (i <= common && common > 0) {
            result.map[i] = static_cast<SymbolID>(i);
            continue;
        }
        // Own symbols follow the 9 system symbols and the imports in the loaded table. With
        // importMax 700, id 701 is read from 710, and id 720 from 729.
        std::int32_t source = importMax > 0 && i > importMax ? i + 9 : i;
        std::string text;
        // One symbol without text fails the whole load, as a gap in the map would turn that id
        // into 0.
        if (source > localMax || ionsdk::SymbolTable::symbolToString(loaded, source, text) != 0 ||
            text.empty()) {
            return result::kFailed;
        }
        // In Ion text a dollar sign followed by digits denotes a symbol id, not a name, so "$12"
        // is registered as "#12". "$x" stays as it is.
        if (text.size() > 1 && text[0] == '$' &&
            std::isdigit(static_cast<unsigned char>(text[1]))) {
            text[0] = '#';
        }
        SymbolID id = symbolTable_->registerSymbol(text.data(), static_cast<int>(text.size()));
        if (id == 0) return result::kFailed;
        result.map[i] = id;
    }
    out = std::move(result);
    return 0;
}

}  // namespace qzsdk
