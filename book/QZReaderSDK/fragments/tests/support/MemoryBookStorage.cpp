// A book storage held in memory, for tests: fragments and resources added by the test,
// symbols in one table whose ids need no translation.
#include "MemoryBookStorage.h"

#include <cstdlib>
#include <cstring>

#include "ion_catalog.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonReaderPool.h"
#include "qzio/InputStreams.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolTableImpl.h"

namespace fragtest {

namespace {

// Serves a book's fragments and resources from two maps, one keyed by fragment id and one by
// resource name. The stored byte buffers are immutable and shared, so an object stream already
// handed out keeps its bytes when the entry is replaced or deleted. Symbols live in the manager's
// table, and the constructor builds the reader pool on that table, so the pool must be gone before
// the manager is.
constexpr unsigned short kPoolSize = 5;

class MemoryObjectStream : public qzsdk::IObjectStream {
  public:
    MemoryObjectStream(qzsdk::SymbolID type, qzsdk::SymbolID id, std::shared_ptr<Bytes const> bytes)
        : type_(type), id_(id), bytes_(std::move(bytes)) {}
    int getStream(std::shared_ptr<qzio::__ISimpleIStream>& stream) const override {
        // Each call opens a new stream, so two readers of one fragment do not share a position.
        stream = streamOver(*bytes_);
        return 0;
    }
    qzsdk::SymbolID getType() const override { return type_; }
    qzsdk::SymbolID getId() const override { return id_; }

  private:
    qzsdk::SymbolID type_, id_;
    std::shared_ptr<Bytes const> bytes_;
};

// A string without text becomes the empty name, so lookups need no null check of their own.
std::string textOf(qzds::ImmutableString const& name) {
    char const* text = name.cstring();
    return text ? std::string(text, name.length()) : std::string();
}

}  // namespace

std::shared_ptr<qzio::__ISimpleIStream> streamOver(Bytes const& bytes) {
    return std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes.data(), static_cast<unsigned>(bytes.size()), true);
}

MemoryBookStorage::MemoryBookStorage(int storageType) : storageType_(storageType) {
    auto table = symbolManager_.getLocalSymbolTable();
    // Binary fragments written by the book's writer import the format's shared table; the
    // catalog lets readers find it.
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    auto format = qzsdk::getFormatSymbolTable();
    ionsdk::IonAllocationChain* chain = symbolManager_.getIonAllocationChain();
    _ion_catalog* catalog = nullptr;
    // The catalog is allocated on the symbol manager's chain and lives as long as that does. If a
    // step fails, the options stay without a catalog and the pool is still built.
    if (format && chain && ion_catalog_open_with_owner(&catalog, chain->get()) == 0 &&
        ion_catalog_add_symbol_table(catalog, format->accessIonSymbolTable()) == 0) {
        options.catalog = catalog;
    }
    readerPool_ = std::make_unique<ionsdk::IonReaderPool>(
        kPoolSize, table ? table->accessIonSymbolTable() : nullptr, options, true);
}

// The pool is inherited, so without this reset it would be destroyed after symbolManager_, a
// member of this class.
MemoryBookStorage::~MemoryBookStorage() {
    // Pooled readers use the tables and catalog of the symbol manager, which goes first.
    readerPool_.reset();
}

void MemoryBookStorage::addFragment(qzsdk::SymbolID type, qzsdk::SymbolID id, Bytes bytes) {
    // The id alone is the key: adding id 7 again under another type replaces the first fragment.
    fragments_[id] = Fragment{type, id, std::make_shared<Bytes const>(std::move(bytes))};
}

void MemoryBookStorage::addResource(std::string const& name, Bytes bytes) {
    resources_[name] = std::make_shared<Bytes const>(std::move(bytes));
}

qzsdk::SymbolID MemoryBookStorage::symbol(std::string const& name) {
    auto table = symbolManager_.getSymbolTable();
    return table ? table->registerSymbol(name.data(), static_cast<int>(name.size())) : 0;
}

std::string MemoryBookStorage::symbolText(qzsdk::SymbolID id) {
    auto table = symbolManager_.getSymbolTable();
    return table ? table->getSymbolString(id) : std::string();
}

// The three fragment lookups all come through here, which keeps the count complete. It counts
// object streams, not the byte streams opened from them.
std::shared_ptr<qzsdk::IObjectStream> MemoryBookStorage::streamOf(Fragment const& fragment) {
    ++streamRequests_;
    return std::make_shared<MemoryObjectStream>(fragment.type, fragment.id, fragment.bytes);
}

int MemoryBookStorage::getObjectStreamsByType(
    std::vector<std::shared_ptr<qzsdk::IObjectStream>>& streams, qzsdk::SymbolID type) {
    // A flag is needed because results are appended to the caller's vector, which may not be
    // empty. They come in ascending id order, the order of the map.
    bool found = false;
    for (auto const& [id, fragment] : fragments_) {
        if (fragment.type != type) continue;
        streams.push_back(streamOf(fragment));
        found = true;
    }
    return found ? 0 : qzsdk::result::kNotFound;
}

int MemoryBookStorage::getObjectStream(std::shared_ptr<qzsdk::IObjectStream>& stream,
                                       qzsdk::SymbolID const& id) {
    auto it = fragments_.find(id);
    if (it == fragments_.end()) return qzsdk::result::kNotFound;
    stream = streamOf(it->second);
    return 0;
}

int MemoryBookStorage::getObjectStreamsByIdAndType(
    std::vector<std::shared_ptr<qzsdk::IObjectStream>>& streams, qzsdk::SymbolID type,
    qzsdk::SymbolID const& id) {
    auto it = fragments_.find(id);
    // A fragment with the right id but another type is reported like a missing one.
    if (it == fragments_.end() || it->second.type != type) return qzsdk::result::kNotFound;
    streams.push_back(streamOf(it->second));
    return 0;
}

int MemoryBookStorage::putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                         char const* name) {
    if (!stream || name == nullptr) return 1;
    Bytes bytes(static_cast<size_t>(stream->dataLength()));
    // The whole stream is stored wherever its position was. A short read returns 1 before anything
    // is added, so an existing resource of that name survives.
    stream->seekAbsolute(0);
    if (!bytes.empty() &&
        stream->readBytes(bytes.data(), static_cast<unsigned>(bytes.size())) != bytes.size()) {
        return 1;
    }
    addResource(name, std::move(bytes));
    return 0;
}

int MemoryBookStorage::readResource(void** buffer, int* size, qzds::ImmutableString const& name) {
    auto it = resources_.find(textOf(name));
    if (it == resources_.end() || buffer == nullptr || size == nullptr)
        return qzsdk::result::kNotFound;
    // The caller receives this copy and has to release it with free(). An empty resource still
    // takes one byte, because malloc(0) may return null, which the next line would report as a
    // failure; the size handed back is 0.
    void* copy = std::malloc(it->second->empty() ? 1 : it->second->size());
    if (copy == nullptr) return 1;
    if (!it->second->empty()) std::memcpy(copy, it->second->data(), it->second->size());
    *buffer = copy;
    *size = static_cast<int>(it->second->size());
    return 0;
}

int MemoryBookStorage::getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                         qzds::ImmutableString const& name) {
    auto it = resources_.find(textOf(name));
    if (it == resources_.end()) return qzsdk::result::kNotFound;
    stream = streamOver(*it->second);
    return 0;
}

int MemoryBookStorage::resolveResourcePath(qzds::ImmutableString& path,
                                           qzds::ImmutableString const& name) {
    if (resources_.count(textOf(name)) == 0) return qzsdk::result::kNotFound;
    // Resources have no file behind them, so the name itself serves as the path.
    path = name;
    return 0;
}

int MemoryBookStorage::deleteObject(qzsdk::SymbolID const& id) {
    return fragments_.erase(id) ? 0 : qzsdk::result::kNotFound;
}

int MemoryBookStorage::deleteResource(char const* name) {
    // The null test must come first, as erase would build a std::string from the pointer.
    return name != nullptr && resources_.erase(name) ? 0 : qzsdk::result::kNotFound;
}

}  // namespace fragtest
