// The book storage over one or more binary container files.
#include "storage/BinaryStorage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>
#include <utility>

#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/SymbolTable.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolTableImpl.h"

namespace qzsdk {

namespace {}  // namespace

// Serves the objects of a book out of several open container files, all in the book's own symbol
// ids. addContainer reads a file and joins it under the exclusive lock; the first container is the
// default one, and idMap_ tells which of the others hold an id. Lookups take the lock shared and
// return streams from these containers. The container entity map is loaded on the first request
// under a mutex of its own, which has to be taken before the storage lock because loading it does
// a lookup. Calls that would write are refused.
BinaryStorage::BinaryStorage(std::shared_ptr<ContainerSource> source)
    : containerIds_(qzds::IStringTable::createNewStringTable()), source_(std::move(source)) {
    // The catalog lives in the symbol manager's allocation chain.
    std::shared_ptr<SymbolTableImpl> format = getFormatSymbolTable();
    ionsdk::IonAllocationChain* chain = symbolManager_.getIonAllocationChain();
    if (format && format->accessIonSymbolTable() && chain &&
        ion_catalog_open_with_owner(&formatCatalog_, chain->get()) == 0 &&
        ion_catalog_add_symbol_table(formatCatalog_, format->accessIonSymbolTable()) != 0) {
        // A catalog that opened but did not accept the format table is not kept, so readers get
        // none rather than one that cannot resolve that import.
        formatCatalog_ = nullptr;
    }
}

BinaryStorage::~BinaryStorage() {
    // Released first, while the containers, the symbol manager and its allocation chain still
    // exist.
    releaseIonReaderPool();
    std::unique_lock<ReadMostlyMutex> lock(mutex_);
    containers_.clear();
    if (containerIds_) containerIds_->release();
}

std::size_t BinaryStorage::containerCount() {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    return containers_.size();
}

std::vector<ContainerSummary> BinaryStorage::describeContainers() {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    std::vector<ContainerSummary> out;
    for (auto const& container : containers_) {
        out.push_back({container->header(), container->info(), container->formatCapabilities(),
                       container->entries()});
    }
    return out;
}

std::size_t BinaryStorage::documentSymbolCount() {
    std::unique_lock<ReadMostlyMutex> lock(mutex_);
    return symbolManager_.documentSymbolCount();
}

int BinaryStorage::readContainerRange(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                      unsigned short container, unsigned long long offset,
                                      unsigned long long length) {
    if (!source_) return result::kFailed;
    return source_->readRange(stream, container, offset, length);
}

// The caller holds mutex_, shared or alone. A null or empty id counts as new, and index 0 is the
// table's answer for a string it does not hold.
bool BinaryStorage::isNewContainerIdLocked(char const* containerId) const {
    if (containerId == nullptr || *containerId == '\0') return true;
    return containerIds_->findStringIndex(containerId, -1, false) == 0;
}

bool BinaryStorage::isNewContainerId(char const* containerId) {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    return isNewContainerIdLocked(containerId);
}

int BinaryStorage::addContainer(char const* path, qzds::ImmutableString& containerId) {
    if (!source_) return result::kFailed;
    unsigned short index = 0;
    if (int result = source_->openContainer(path, index); result != 0) return result;
    // Until the container has joined, every failure forgets it and leaves the storage as
    // it was.
    auto fail = [&](int result) {
        source_->closeContainer(index);
        return result;
    };

    if (source_->containerLength(index) < 4) return fail(result::kNotAContainer);
    std::shared_ptr<qzio::__ISimpleIStream> magic;
    if (int result = readContainerRange(magic, index, 0, 4); result != 0) return fail(result);
    unsigned char bytes[4] = {};
    if (magic->readBytes(bytes, 4) != 4 || std::memcmp(bytes, "CONT", 4) != 0) {
        return fail(result::kNotAContainer);
    }

    auto container = std::make_unique<BinaryContainer>(index, this);
    if (int result = container->readHeader(); result != 0) return fail(result);
    // A container without an id does not join: it is closed again, the answer is 0 and containerId
    // keeps its old value.
    if (!container->info().containerId) return fail(0);
    std::string const& id = *container->info().containerId;
    // Set before the duplicate checks, so the caller also learns the id when the answer is
    // kAlreadyPresent.
    containerId = stringTable_->registerString(id.c_str(), static_cast<int>(id.size()));
    if (int result = container->readFormatCapabilities(); result != 0) return fail(result);
    if (!isNewContainerId(id.c_str())) return fail(result::kAlreadyPresent);

    std::unique_lock<ReadMostlyMutex> lock(mutex_);
    // Asked again because the first check gave up its shared lock: another thread may have joined
    // the same container in between. The Locked variant is needed as mutex_ is already held here.
    if (!isNewContainerIdLocked(id.c_str())) return fail(result::kAlreadyPresent);

    // New document symbols change the translation of every container's index: the indexes
    // are re-read aside and only swapped in once all of them have been read.
    std::shared_ptr<qzio::__ISimpleIStream> symbolStream;
    int symbolsRead = container->readDocumentSymbols(symbolStream);
    // kFailed is read as a container without document symbols, which joins with the translation
    // already installed; other codes end the call.
    if (symbolsRead != 0 && symbolsRead != result::kFailed) return fail(symbolsRead);
    bool newSymbols = symbolsRead == 0;
    DocumentSymbols symbols;
    std::vector<SymbolID> map;
    if (newSymbols) {
        if (symbolManager_.loadDocumentSymbols(symbolStream, symbols) != 0)
            return fail(result::kFailed);
        map = symbols.map;
        for (auto& open : containers_) {
            if (int result = open->loadIndex(map); result != 0) return fail(result);
        }
    } else {
        // The installed translation, rebuilt from the manager.
        std::size_t count = symbolManager_.translationCount();
        // Entry 0 is unused, so 3 translated ids need 4 entries. With nothing installed the map
        // stays empty and ids pass through unchanged.
        map.assign(count == 0 ? 0 : count + 1, 0);
        for (std::size_t i = 1; i < map.size(); ++i) {
            map[i] = symbolManager_.localToGlobal(static_cast<SymbolID>(i));
        }
    }
    if (int result = container->loadIndex(map); result != 0) return fail(result);

    // Everything was read: swap it in.
    bool rebuild = newSymbols;
    if (newSymbols) {
        symbolManager_.install(std::move(symbols));
        for (auto& open : containers_) open->commitIndex();
        if (readerPool_) {
            if (auto table = symbolManager_.getLocalSymbolTable()) {
                ionsdk::SymbolTable* guarded = table->getIonSdkSymbolTable();
                readerPool_->updateIonSymbolTable(table->accessIonSymbolTable(),
                                                  guarded ? &guarded->accessMutex() : nullptr);
            }
        }
    }
    container->commitIndex();
    BinaryContainer* added = container.get();
    // The container with more ids becomes the default: if the first holds 40 ids and the new one
    // 100, the new one goes to the front. On a tie the old default stays. The change forces a
    // rebuild, since the old default now belongs in idMap_ and the new one does not.
    if (!containers_.empty() && containers_.front()->idCount() < added->idCount()) {
        containers_.insert(containers_.begin(), std::move(container));
        rebuild = true;
    } else {
        containers_.push_back(std::move(container));
    }
    // Registered only after joining, so an id whose container failed still counts as new and can
    // be added later.
    containerIds_->registerString(id.c_str(), static_cast<int>(id.size()));
    // New symbols can change the ids in every index, which makes the old keys of idMap_ stale.
    // Otherwise adding the new container's ids is enough, and a sole container needs no entries
    // because it is the default.
    if (rebuild) {
        rebuildIdMap();
    } else if (containers_.size() > 1) {
        addIds(added);
    }
    return 0;
}

void BinaryStorage::addIds(BinaryContainer* container) {
    for (SymbolID id : container->ids()) {
        auto& holders = idMap_[id];
        // An id may occur more than once in a container. Containers are indexed one after another,
        // so comparing with the last holder is enough to list each one once.
        if (holders.empty() || holders.back() != container) holders.push_back(container);
    }
}

void BinaryStorage::rebuildIdMap() {
    idMap_.clear();
    // Starts at 1 because the default container is the fallback of lookups and is not listed.
    for (std::size_t i = 1; i < containers_.size(); ++i) addIds(containers_[i].get());
}

int BinaryStorage::getObjectStreamsByType(ObjectStreams& streams, SymbolID type) {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    for (auto& container : containers_) {
        int result = container->findByType(streams, type);
        if (result != 0 && result != result::kNotFound) return result;
    }
    // Judged on the whole list: streams the caller passed in already also make the answer 0.
    return streams.empty() ? result::kNotFound : 0;
}

int BinaryStorage::getObjectStream(std::shared_ptr<IObjectStream>& stream, SymbolID const& id) {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    if (containers_.empty()) return result::kNotFound;
    BinaryContainer* container = containers_.front().get();
    // Another holder wins over the default container, and among several the last one listed wins.
    // If the default and two others hold an id, the stream comes from the second of those two;
    // there is no fallback when that container fails.
    if (auto found = idMap_.find(id); found != idMap_.end() && !found->second.empty()) {
        container = found->second.back();
    }
    ObjectStreams found;
    int result = container->findById(found, id);
    if (result != 0) return result;
    if (found.empty()) return result::kNotFound;
    stream = std::move(found.front());
    return 0;
}

// Gathers matches from the default container first, then from the other holders, last listed
// first. A container that answers with an error is passed over, so callers see kNotFound when no
// container delivers.
int BinaryStorage::getObjectStreamsByIdAndType(ObjectStreams& streams, SymbolID type,
                                               SymbolID const& id) {
    std::shared_lock<ReadMostlyMutex> lock(mutex_);
    if (!containers_.empty()) {
        ObjectStreams part;
        if (containers_.front()->findByIdAndType(part, id, type) == 0) {
            streams.insert(streams.end(), part.begin(), part.end());
        }
        if (auto found = idMap_.find(id); found != idMap_.end()) {
            for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
                // Emptied before each container, or the streams already appended would be appended
                // again.
                part.clear();
                if ((*it)->findByIdAndType(part, id, type) == 0) {
                    streams.insert(streams.end(), part.begin(), part.end());
                }
            }
        }
    }
    return streams.empty() ? result::kNotFound : 0;
}

int BinaryStorage::getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                     qzds::ImmutableString const& name) {
    ISymbolTable* table = getSymbolTable();
    char const* text = name.cstring();
    SymbolID id = table && text ? table->stringToSymbol(text, 0) : 0;
    // Symbol 0 stands for a name the symbol table does not know, so no container is searched.
    if (id == 0) return result::kNotFound;
    std::shared_ptr<IObjectStream> object;
    if (int result = getObjectStream(object, id); result != 0) return result;
    return object->getStream(stream);
}

int BinaryStorage::readResource(void** buffer, int* size, qzds::ImmutableString const& name) {
    if (buffer == nullptr || size == nullptr) return result::kFailed;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (int result = getResourceStream(stream, name); result != 0) return result;
    unsigned long long length = stream->dataLength();
    // The size handed back is an int: larger resources are refused, not cut short.
    if (length == 0 || length > static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
        return result::kFailed;
    }
    // Comes from malloc and goes to the caller, who has to free it. On every failure buffer and
    // size are left untouched.
    void* data = std::malloc(static_cast<std::size_t>(length));
    if (data == nullptr) return result::kFailed;
    stream->seekAbsolute(0);
    unsigned read =
        stream->readBytes(static_cast<unsigned char*>(data), static_cast<unsigned>(length));
    *buffer = data;
    *size = static_cast<int>(read);
    return 0;
}

int BinaryStorage::resolveResourcePath(qzds::ImmutableString&, qzds::ImmutableString const&) {
    return result::kNotFound;
}

// The caller holds entityMapMutex_. Success is remembered even when the book has no map, so the
// search is not repeated; a failure leaves the flag unset and the next call tries again. If
// several maps are found, the first is used.
int BinaryStorage::loadEntityMap() {
    if (entityMapLoaded_) return 0;
    ObjectStreams maps;
    int result = getObjectStreamsByType(maps, qzSymbol("container_entity_map"));
    if (result != 0 && result != result::kNotFound) return result;
    if (!maps.empty()) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (int got = maps.front()->getStream(stream); got != 0) return got;
        std::shared_ptr<ContainerEntityMap> map;
        result = ContainerEntityMapCreator(stringTable_, &symbolManager_, formatCatalog_)
                     .create(map, stream);
        if (result != 0) return result;
        entityMap_ = std::move(map);
    }
    entityMapLoaded_ = true;
    return 0;
}

// Follows the dependencies of id and appends the names of the containers holding the entities
// reached. Selector 0 follows mandatory dependencies, 1 optional ones and 2 both; with another
// value only id itself is looked up.
int BinaryStorage::getContainerEntities(std::vector<qzds::ImmutableString>& names,
                                        SymbolID const& id, int selector) {
    std::lock_guard<std::mutex> lock(entityMapMutex_);
    if (int result = loadEntityMap(); result != 0) return result;
    if (!entityMap_) return result::kFailed;
    std::vector<SymbolID> entities{id};
    std::unordered_set<SymbolID> visited;
    auto take = [&](std::unordered_map<SymbolID, std::vector<SymbolID>> const& from,
                    SymbolID entity) {
        auto found = from.find(entity);
        if (found == from.end()) return;
        for (SymbolID dependency : found->second) {
            if (!visited.count(dependency)) entities.push_back(dependency);
        }
    };
    // The list grows while it is walked, hence the index and the copied entity: push_back may move
    // the elements. If 10 needs 11 and 12, and 11 needs 12, the list becomes 10, 11, 12, 12; the
    // second 12 is skipped, so cycles end too.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        SymbolID entity = entities[i];
        // An entity met again has had its dependencies taken already.
        if (!visited.insert(entity).second) continue;
        if (selector == 0 || selector == 2) take(entityMap_->mandatory, entity);
        if (selector == 1 || selector == 2) take(entityMap_->optional, entity);
    }
    std::vector<qzstl::StringID> containers;
    for (SymbolID entity : entities) {
        auto found = entityMap_->containerOf.find(entity);
        if (found == entityMap_->containerOf.end()) continue;
        // Keeps each container once, in the order first met, although the entity list can hold
        // repeats.
        if (std::find(containers.begin(), containers.end(), found->second) == containers.end()) {
            containers.push_back(found->second);
        }
    }
    for (qzstl::StringID container : containers) {
        names.push_back(stringTable_->stringFromIndex(container));
    }
    return 0;
}

// The storage is read-only, so this and the other modifying calls answer kNotPossible without
// touching a container.
int BinaryStorage::putResourceStream(std::shared_ptr<qzio::__ISimpleIStream> const&, char const*) {
    return result::kNotPossible;
}
int BinaryStorage::storeNotePayload(std::shared_ptr<VZTObjectInfo> const&, uint8_t* data, int,
                                    int) {
    // The storage takes over the buffer even when it cannot store it.
    std::free(data);
    return result::kNotPossible;
}
int BinaryStorage::storeNotePayloads(std::shared_ptr<VZTObjectInfo> const&,
                                     std::shared_ptr<std::vector<uint8_t>> const&, ISymbolTable*) {
    return result::kNotPossible;
}
int BinaryStorage::deleteObject(SymbolID const&) {
    return result::kNotPossible;
}
int BinaryStorage::deleteResource(char const*) {
    return result::kNotPossible;
}

int openBinaryStorage(std::shared_ptr<IBookStorage>& storage, char const* path) {
    auto binary = std::make_shared<BinaryStorage>();
    qzds::ImmutableString id;
    int result = binary->addContainer(path, id);
    storage = binary;
    return result;
}

}  // namespace qzsdk
