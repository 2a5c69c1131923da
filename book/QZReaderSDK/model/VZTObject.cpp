// The common implementation of the model objects: the book, the id, the modification
// state and the auxiliary-data references held in the property `auxiliary_data`.
#include "model/VZTObject.h"

#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "model/VZTObjectType.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/IonWriterPool.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "storage/TDXStorage.h"
#include "writers/QZIonWriter.h"

namespace qzsdk {

namespace {

// Holds what model objects have in common: the id guarded by idMutex_, membership in the book's
// object cache, writing through the storage's writers, and references to auxiliary data. The
// property `auxiliary_data` comes in two shapes, a single symbol or a property list from names to
// symbols. Readers accept both, and setAuxiliaryDataId turns the first into the second when an
// entry is added. Properties are reached through getProperty and setProperty, so the object's own
// storage of them is used.
constexpr PropertyName kAuxiliaryData = qzSymbol("auxiliary_data");
constexpr PropertyName kDefault = qzSymbol("default");

PropertyValue readAuxiliaryData(VZTObject& object) {
    PropertyValue value;
    // A failed read becomes an unset value, so callers need to test only the value's kind.
    if (object.getProperty(kAuxiliaryData, value) != 0) return PropertyValue();
    return value;
}

}  // namespace

SymbolID derivedAuxiliaryDataId(IDigitalBook* book, SymbolID objectId) {
    // An object id with the text `cover` gives `cover-ad`. A missing book yields an empty text, so
    // `book` is not null once past the next check.
    std::string text = symbolText(book, objectId);
    if (text.empty()) return 0;
    text += "-ad";
    ISymbolTable* table = book->getSymbolTable();
    return table ? table->registerSymbol(text.c_str(), static_cast<int>(text.size())) : 0;
}

// The copy gets a mutex of its own, and only the source's is locked while its id is read. Copying
// enable_shared_from_this does not carry ownership over, so the copy needs its own shared pointer
// before it can be put in a cache.
VZTObject::VZTObject(VZTObject const& other)
    : IVZTObject(other),
      std::enable_shared_from_this<VZTObject>(other),
      book_(other.book_),
      state_(other.state_.load()) {
    std::lock_guard lock(other.idMutex_);
    id_ = other.id_;
}

int VZTObject::getID(std::shared_ptr<ICoreObjectID>& out) {
    std::shared_ptr<IVZTId> id;
    getVZTId(id);
    out = std::move(id);
    return 0;
}

int VZTObject::getType(std::shared_ptr<ICoreObjectType>& out) {
    out = std::make_shared<VZTObjectType>(getObjectType(), book_);
    return 0;
}

int VZTObject::addToObjectCache() {
    std::shared_ptr<ObjectCache> cache;
    if (!book_ || book_->getObjectCache(cache) != 0 || !cache) return 1;
    // An object that no shared pointer owns cannot be shared with the cache.
    std::shared_ptr<VZTObject> self = weak_from_this().lock();
    if (!self) return 1;
    std::shared_ptr<IVZTId> id;
    getVZTId(id);
    int rc = cache->put(id, std::static_pointer_cast<IVZTObject>(self));
    // The state changes only once the cache has taken the object; a refused put leaves it as it
    // was.
    if (rc == 0) setModified();
    return rc;
}

int VZTObject::removeFromObjectCache() {
    std::shared_ptr<ObjectCache> cache;
    if (!book_ || book_->getObjectCache(cache) != 0 || !cache) return 1;
    std::shared_ptr<IVZTId> id;
    getVZTId(id);
    // The state is cleared only after the cache has let the object go.
    if (cache->remove(id) != 0) return 1;
    clearState();
    return 0;
}

int VZTObject::getVZTId(std::shared_ptr<IVZTId>& out) {
    std::lock_guard lock(idMutex_);
    out = id_;
    return 0;
}

int VZTObject::setVZTId(std::shared_ptr<IVZTId> const& id) {
    std::lock_guard lock(idMutex_);
    id_ = id;
    return 0;
}

SymbolID VZTObject::getIdSymbol() const {
    std::shared_ptr<IVZTId> id;
    {
        // The lock covers just the copying of the pointer; the id is then asked for its symbol
        // without holding the mutex, and the local pointer keeps it alive.
        std::lock_guard lock(idMutex_);
        id = id_;
    }
    SymbolID symbol = 0;
    if (id) id->getSymbol(symbol);
    return symbol;
}

int VZTObject::getObjectInfo(std::shared_ptr<VZTObjectInfo>& out) {
    std::shared_ptr<IVZTId> id;
    getVZTId(id);
    // An object without an id has no key.
    if (!id) return 1;
    SymbolID symbol = 0;
    int rc = id->getSymbol(symbol);
    if (rc != 0) return rc;
    out = std::make_shared<VZTObjectInfo>(symbol, getObjectType());
    return 0;
}

int VZTObject::serializeToStream(std::shared_ptr<qzio::__ISimpleOStream>& stream, bool binary) {
    // The body runs before this call returns, so capturing `this` does not outlive the object.
    return writeThroughStorageWriter(
        book_, binary, stream,
        [this](std::shared_ptr<IonWriter>& writer) { return serialize(writer, false); });
}

// Makes a writer over a memory buffer, lets the body fill it, closes it and only then copies the
// bytes to the stream. A failure in the body or on closing therefore leaves the stream untouched.
// It works only with a book whose storage is a TDXStorage.
int writeThroughStorageWriter(IDigitalBook* book, bool binary,
                              std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                              std::function<int(std::shared_ptr<IonWriter>&)> const& body) {
    std::shared_ptr<IBookStorage> storage;
    if (!book || book->getBookStorage(storage) != 0) return result::kUnusableInput;
    auto* database = dynamic_cast<TDXStorage*>(storage.get());
    if (!database) return result::kUnusableInput;
    if (!stream) return 17;
    // The pool is created with the requested format before it is fetched below.
    database->createIonWriterPool(book->getSymbolTable(), book->getStringTable(), binary ? 1 : 0,
                                  nullptr);
    std::shared_ptr<IonWriterPool> pool;
    if (int rc = database->getIonWriterPool(pool); rc != 0) return rc;
    if (!pool) return result::kWriterFailed;
    // The storage's writers fill a buffer of their own, which then goes to the stream.
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    auto buffer = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    std::shared_ptr<QZIonWriter> made;
    if (int rc = pool->createQZIonWriter(buffer, made, nullptr); rc != 0) return rc;
    if (!made) return result::kWriterFailed;
    // The body gets a pointer of its own by reference; `made` still holds the writer for closing
    // even if the body resets that pointer.
    std::shared_ptr<IonWriter> writer = made;
    if (int rc = body(writer); rc != 0) return rc;
    if (made->close(false) != 0) return result::kWriterFailed;
    // Read after the close, so that bytes put out on closing are counted.
    auto const size = static_cast<unsigned>(bytes->size());
    // Empty output counts as success without touching the stream; a short write is a failure.
    if (size != 0 && stream->writeBytes(bytes->data(), size) != size) return result::kWriterFailed;
    return 0;
}

SymbolID VZTObject::getAuxiliaryDataId(PropertyName name) {
    PropertyValue value;
    if (getProperty(kAuxiliaryData, value) != 0) return 0;
    // A single symbol answers for any name, while a list answers only for names it holds.
    if (value.isSymbol()) return value.getPayload();
    if (auto list = value.asPropertyList()) {
        PropertyValue entry = list->getProperty(name);
        if (entry.isSymbol()) return entry.getPayload();
    }
    return 0;
}

int VZTObject::setAuxiliaryData(PropertyName name, std::shared_ptr<IAuxiliaryData> const& data) {
    SymbolID symbol = 0;
    // Any failure to find the symbol is reported as 1, whatever code came back.
    if (auxiliaryDataSymbol(data, symbol) != 0) return 1;
    return setAuxiliaryDataId(name, symbol);
}

int VZTObject::setAuxiliaryDataId(PropertyName name, SymbolID symbol) {
    PropertyValue value = readAuxiliaryData(*this);
    // Without the property an empty list is attached first, and the list branch below then adds
    // the entry to it.
    if (value.isUnset()) {
        value = PropertyValue::fromPropertyList(createNewPropertyList(book_));
        setProperty(kAuxiliaryData, value);
    }
    if (value.isSymbol()) {
        auto list = createNewPropertyList(book_);
        // The old symbol is kept under `default`: with symbol A stored, setting B for another name
        // gives a list with `default` A and that name B. It is written first, so when the name is
        // `default` itself the new symbol wins.
        list->setProperty(kDefault, PropertyValue::fromBookSymbol(value.getPayload()));
        list->setProperty(name, PropertyValue::fromBookSymbol(symbol));
        return setProperty(kAuxiliaryData, PropertyValue::fromPropertyList(list));
    }
    if (auto list = value.asPropertyList()) {
        // The entry is added in place and the property is not set again, so this counts on the
        // value sharing the object's list.
        list->setProperty(name, PropertyValue::fromBookSymbol(symbol));
        return 0;
    }
    return 1;
}

int VZTObject::removeAuxiliaryData(PropertyName name) {
    PropertyValue value;
    if (getProperty(kAuxiliaryData, value) != 0) return 13;
    if (value.isSymbol()) {
        // A single symbol stands for the `default` entry, so it can be removed under that name
        // alone.
        if (name != kDefault) return 13;
        setProperty(kAuxiliaryData, PropertyValue());
        return 0;
    }
    if (auto list = value.asPropertyList()) {
        if (!list->hasProperty(name, false)) return 13;
        list->unsetProperty(name, false);
        // An emptied list is not kept: the property is set to an unset value, which
        // setAuxiliaryDataId treats as absent.
        if (list->count() == 0) setProperty(kAuxiliaryData, PropertyValue());
        return 0;
    }
    return 13;
}

int VZTObject::appendDerivedAuxiliaryDataInfo(VZTObjectInfoList& out) {
    // Deriving the id registers its text with the book's symbol table, so this is more than a
    // read.
    out.push_back(std::make_shared<VZTObjectInfo>(derivedAuxiliaryDataId(book_, getIdSymbol()),
                                                  kAuxiliaryData));
    return 0;
}

int VZTObject::appendAuxiliaryDataDependencies(VZTObjectInfoList& out) {
    PropertyValue value = readAuxiliaryData(*this);
    // A single symbol gives one dependency and a list gives one for each local entry; an unset
    // value adds none.
    if (value.isSymbol()) {
        out.push_back(std::make_shared<VZTObjectInfo>(value.getPayload(), kAuxiliaryData));
    } else if (auto list = value.asPropertyList()) {
        std::vector<std::pair<PropertyName, PropertyValue>> entries;
        list->getLocalProperties(entries);
        for (auto const& [entryName, entry] : entries) {
            (void)entryName;
            out.push_back(std::make_shared<VZTObjectInfo>(entry.getPayload(), kAuxiliaryData));
        }
    }
    return 0;
}

// Changes the object's id only. A class that also stores the id as a property has to write the
// returned symbol there itself, as Style does with `style_name`.
int VZTObject::setNewVZTIDSymbol(SymbolID& out) {
    std::shared_ptr<IVZTId> id;
    int rc = setNewVZTIDInternal(id);
    if (rc != 0) return rc;
    return id->getSymbol(out);
}

int VZTObject::setNewVZTIDInternal(std::shared_ptr<IVZTId>& out) {
    std::shared_ptr<ObjectFactory> factory;
    if (!book_) return 1;
    int rc = book_->getObjectFactory(factory);
    if (rc != 0) return rc;
    if (!factory) return 1;
    std::shared_ptr<IVZTId> id;
    rc = factory->newId("z", id);
    // Up to this point nothing has been changed, so a failing factory leaves both the old id and
    // `out` as they were.
    if (rc != 0) return rc;
    out = id;
    return setVZTId(id);
}

}  // namespace qzsdk
