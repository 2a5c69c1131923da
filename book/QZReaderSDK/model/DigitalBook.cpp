// The one object through which clients and model objects reach an opened book: its
// storage, content, tables, object factory, observers, metadata and content features.
#include "model/DigitalBook.h"

#include <array>
#include <cstring>

#include "export/BookExportSource.h"
#include "fragments/ContentFeaturesCreator.h"
#include "fragments/MetadataCreator.h"
#include "model/Anchor.h"
#include "model/AuxiliaryData.h"
#include "model/BookContent.h"
#include "model/BookMetadata.h"
#include "model/BookNavigationInfo.h"
#include "model/BookNotifier.h"
#include "model/CategorisedMetadata.h"
#include "model/ContentFeatures.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFont.h"
#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "model/PathBundle.h"
#include "model/Resource.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/Style.h"
#include "model/VersionInfo.h"
#include "positions/BookPositionInfo.h"
#include "positions/LocationInfo.h"
#include "qzio/FileUtils.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "search/SearchManager.h"
#include "storage/IBookStorage.h"
#include "storage/IDBStorage.h"
#include "storage/TDXStorage.h"

namespace qzsdk {

namespace {

// Ion's own system symbol "max_id", under which the document data keeps the element count.
constexpr PropertyName kMaxId = 8;

// The database storage's answer for an operation it does not offer.
constexpr int kDatabaseNotSupported = 10;

}  // namespace

DigitalBook::DigitalBook() : categories_(10) {}

// The explicit resets fix the release order, because members left to themselves would go in
// reverse order of declaration. Each reset drops only the book's own reference. The content,
// navigation info and object factory are built with a plain pointer to this book, so they belong
// to its lifetime even when a client still holds one of them.
DigitalBook::~DigitalBook() {
    // Released in this order: what refers to the content and storage goes first.
    bookMetadata_.reset();
    navigationInfo_.reset();
    positionInfo_.reset();
    content_.reset();
    storage_.reset();
    contentFeatures_.reset();
    supportedFeatures_.reset();
    versionInfoProvider_.reset();
    extraFeatureNamespaces_.clear();
    conditionContext_.reset();
    categories_.clear();
    objectCache_.reset();
    notifier_.reset();
    objectFactory_.reset();
}

// Fills in the parts that every kind of book has. Both load paths call it first, and storage_ must
// already be set because each table is fetched from it. Parts that differ by kind, such as the
// position info and the object cache, are added by the caller afterwards.
void DigitalBook::initialise() {
    symbolTable_ = storage_->getSymbolTable();
    symbolManager_ = storage_->getSymbolManager();
    stringTable_ = storage_->getStringTable();
    allocationChain_ = storage_->getAllocationChain();
    // The pool is created before it is fetched on the next line, so readerPool_ refers to the pool
    // made for this book.
    storage_->createIonReaderPool();
    readerPool_ = storage_->getIonReaderPool();
    content_ = std::make_shared<BookContent>(this, storage_);
    navigationInfo_ = std::make_shared<BookNavigationInfo>(this);
    objectFactory_ = std::make_shared<ObjectFactory>(this);
    notifier_ = std::make_shared<BookNotifier>();
}

// Opens a storage for the path and passes it on to loadFromStorage, which does the real loading. A
// null or empty path gives 38, and a storage that cannot be opened leaves the book untouched, so
// another load can still be tried.
int DigitalBook::loadFromPath(char const* path) {
    if (!path || !*path) return 38;
    std::shared_ptr<IBookStorage> storage;
    int rc = openBookStorage(storage, path);
    if (rc != 0) return rc;
    return loadFromStorage(storage, path);
}

// Takes over the storage and picks the load path by its type. The path is used only for a file
// book, to work out its directory and name; a database book ignores it. Once storage_ is set it
// stays set even if the rest fails, so a second call on the same book gives 3.
int DigitalBook::loadFromStorage(std::shared_ptr<IBookStorage> const& storage, char const* path) {
    if (!storage) return 38;
    if (storage_) return 3;  // a book is loaded once
    storage_ = storage;
    int rc = storage_->getStorageType() == kDatabaseStorage ? loadFromDatabase(databaseOf())
                                                            : loadFromFile(path);
    if (rc != 0) return rc;
    // This has to follow the load, because stringTable_ is set in initialise(). isUnsupported()
    // later passes the registered name to the feature comparison.
    if (stringTable_) sdkFeatureNamespace_ = stringTable_->registerString("vzt.sdk", -1);
    return 0;
}

// Wraps a bare database in a TDXStorage and loads from that. storage_ is assigned before
// loadFromDatabase is called, since that method refuses to run without a database storage in
// place. If the wrapper cannot be created, storage_ stays empty and the load can be repeated.
int DigitalBook::loadFromDatabaseStorage(std::shared_ptr<IDBStorage> const& database,
                                         std::string const& name) {
    if (!database) return result::kUnusableInput;
    if (storage_) return 3;
    name_ = name;
    std::shared_ptr<IBookStorage> storage;
    if (int rc = TDXStorage::create(storage, name.c_str(), database, 2); rc != 0) return rc;
    storage_ = std::move(storage);
    return loadFromDatabase(database);
}

int DigitalBook::loadFromFile(char const* path) {
    initialise();
    // A file book's positions never change: the read-only position info answers for them.
    positionInfo_ = std::make_shared<BookPositionInfo>(this);
    // The path is optional. A book loaded from a storage alone keeps its directory and file name
    // as they were, and the load still succeeds.
    if (path && *path) {
        // One byte more than the path helpers' buffers: they may fill all of them.
        std::array<char, qzio::FileSystemUtils::kPathBufferSize + 1> directory{}, name{};
        qzio::FileSystemUtils::splitCompletePath(directory.data(), name.data(), path);
        bookDirectory_ = directory.data();
        bookFileName_ = name.data();
    }
    return 0;
}

// Sets up a database book: the common parts first, then the cache, then the positions, and last
// the question about staged changes. By the time result::kStagedChanges is returned all these
// parts are in place, so that code reports a state of the database and not a failed setup.
int DigitalBook::loadFromDatabase(std::shared_ptr<IDBStorage> const& database) {
    if (!storage_ || storage_->getStorageType() != kDatabaseStorage || !database) {
        return result::kUnusableInput;
    }
    initialise();
    // Objects that are read and edited stay live in the cache until the book goes.
    objectCache_ = std::make_shared<ObjectCache>();
    if (int rc = createPositionInfo(); rc != 0) return rc;
    bool staged = false;
    int rc = database->hasStagedChanges(staged);
    // A database that does not offer the staged-changes query counts as one without staged
    // changes, so the load succeeds. Other codes are translated into the book's own error codes.
    if (rc == kDatabaseNotSupported) return 0;
    if (rc != 0) return dbStorageResultToError(rc);
    return staged ? result::kStagedChanges : 0;
}

// Gives an empty pointer when the storage is not a TDXStorage. The result code of getDBStorage is
// not looked at, so callers test the pointer: loadFromDatabase and getDatabaseStorage both check
// for an empty one.
std::shared_ptr<IDBStorage> DigitalBook::databaseOf() const {
    auto const* storage = dynamic_cast<TDXStorage const*>(storage_.get());
    std::shared_ptr<IDBStorage> database;
    if (storage) storage->getDBStorage(database);
    return database;
}

// ---- parts of the book ----

int DigitalBook::getBookStorage(std::shared_ptr<IBookStorage>& out) {
    if (!storage_) return 1;
    out = storage_;
    return 0;
}

int DigitalBook::ensureContentFeatures() {
    // The read runs outside featuresMutex_: reading a feature's version information asks the
    // book for its version-info provider, which takes that mutex.
    std::lock_guard lock(featuresLoadMutex_);
    // The flag is tested with the mutex held, so a second thread waits for the first read to
    // finish instead of going on with features that are only half loaded. The locks are taken in
    // the order metadataMutex_, featuresLoadMutex_, featuresMutex_; new code must keep that order
    // to avoid a deadlock.
    if (featuresLoaded_.load()) return 0;
    int rc = readContentFeatures();
    // A failed read is reported once; later calls see no features.
    featuresLoaded_.store(true);
    return rc;
}

// Copies the shared pointers and the namespace list under the lock, then compares outside it, so
// the comparison may call back into the book. If the book has no features fragment or the client
// has declared no features, there is nothing to compare and the answer is false.
bool DigitalBook::isUnsupported() {
    std::shared_ptr<IContentFeatures> required, supported;
    std::vector<qzds::ImmutableString> namespaces;
    {
        std::lock_guard lock(featuresMutex_);
        required = contentFeatures_;
        supported = supportedFeatures_;
        namespaces = extraFeatureNamespaces_;
    }
    if (!required || !supported) return false;
    if (areFeaturesSupported(required, supported, sdkFeatureNamespace_)) return true;
    return areFeaturesSupportedInNamespaces(required, supported, namespaces);
}

// Runs the one-time load in a fixed order: content features, the feature check, then the metadata.
// Only a run that gets past all three sets metadataLoaded_. Code 18 and kMetadataReadFailed leave
// it unset, so the next call tries again. A book with neither metadata nor categories returns 13
// from the first call; the flag is set by then, so the second call returns 0.
int DigitalBook::loadMetadata() {
    std::lock_guard lock(metadataMutex_);
    if (metadataLoaded_.load()) return 0;
    int rc = ensureContentFeatures();
    if (rc != 0) return rc;
    // Nothing is marked, so a client that declares more features later can load the book.
    if (isUnsupported()) return 18;
    rc = readMetadata();
    if (rc == kMetadataReadFailed) return rc;
    // A book that can be saved carries an id of its own from its first load on.
    if (storage_ && storage_->getStorageType() == kDatabaseStorage && storage_->isWritable()) {
        // Called with metadataMutex_ held, as giveTitleBookId() needs. Its result is ignored, so a
        // book that cannot be given an id still loads.
        giveTitleBookId();
    }
    metadataLoaded_.store(true);
    return rc;
}

// The first call loads the metadata and then initialises the content. Only code 18 from the
// metadata stops it, before out is set and before contentReady_ is marked. Any other metadata
// code, such as 13 for a book without metadata, is overwritten by the result of the content's own
// initialise(). Later calls skip both steps and return 0.
int DigitalBook::getBookContent(std::shared_ptr<IBookContent>& out) {
    if (!content_) return 1;
    int rc = 0;
    if (!contentReady_.load()) {
        rc = loadMetadata();
        if (rc == 18) return rc;
        rc = content_->initialise();
        contentReady_.store(true);
    }
    out = content_;
    return rc;
}

int DigitalBook::getBookPositionInfo(std::shared_ptr<IBookPositionInfo>& out) {
    if (!positionInfo_) return 1;
    out = positionInfo_;
    return 0;
}

int DigitalBook::getBookNavigationInfo(std::shared_ptr<IBookNavigationInfo>& out) {
    if (!navigationInfo_) return 1;
    // Loaded on first use; what cannot be read is left out.
    navigationInfo_->ensureLoaded();
    out = navigationInfo_;
    return 0;
}

// Calls loadMetadata() before taking metadataMutex_, because the load takes that mutex itself. A
// book refused with 18 passes that code on. If nothing was read, an empty metadata object is made
// and kept: a book without a metadata fragment loads with 13, yet this returns the empty object
// and 0, and later callers share it.
int DigitalBook::getBookMetadata(std::shared_ptr<IMetadata>& out) {
    int rc = loadMetadata();
    std::lock_guard lock(metadataMutex_);
    if (bookMetadata_ || rc == 18) {
        out = bookMetadata_;
        return rc;
    }
    bookMetadata_ = std::make_shared<BookMetadata>(this, createNewPropertyList(this));
    out = bookMetadata_;
    return 0;
}

int DigitalBook::getCategorisedMetadata(char const* category,
                                        std::shared_ptr<ICategorisedMetadata>& out) {
    if (!category || !stringTable_) return 17;
    // The result is ignored on purpose of the lookup below: a category is handed out whether or
    // not the stored metadata could be read.
    loadMetadata();
    qzds::ImmutableString name = stringTable_->registerString(category, -1);
    std::lock_guard lock(metadataMutex_);
    auto it = categories_.find(name.id());
    // An id of 0 is not accepted as a match, and neither is an entry holding an empty pointer.
    // Both cases go on to make a new category.
    if (name.id() != 0 && it != categories_.end() && it->second) {
        out = it->second;
        return 0;
    }
    // A category the book lacks is made empty.
    auto created = std::make_shared<CategorisedMetadata>(this);
    created->setCategory(name);
    // The new category is kept in the map, so the next request for the same name gets the same
    // object along with anything added to it in the meantime.
    categories_[name.id()] = created;
    out = created;
    return 0;
}

int DigitalBook::getContentFeatures(std::shared_ptr<IContentFeatures>& out) {
    int rc = ensureContentFeatures();
    if (rc != 0) return rc;
    std::lock_guard lock(featuresMutex_);
    // A book without a content-features fragment has an empty set.
    if (!contentFeatures_) contentFeatures_ = std::make_shared<ContentFeatures>(this);
    out = contentFeatures_;
    return 0;
}

// Reads the first content_features fragment only. Having no storage or no such fragment is not an
// error: 0 is returned and contentFeatures_ stays empty, which isUnsupported() treats as nothing
// required. Called from ensureContentFeatures(), which makes sure it runs once.
int DigitalBook::readContentFeatures() {
    if (!storage_) return 0;
    ObjectStreams streams;
    if (storage_->getObjectStreamsByType(streams, qzSymbol("content_features")) != 0 ||
        streams.empty()) {
        return 0;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = streams.front()->getStream(stream);
    if (rc != 0) return rc;
    std::shared_ptr<IContentFeatures> features;
    rc = ContentFeaturesCreator(this).create(features, stream);
    // Whatever set the creator hands back is kept, even when it reports an error too.
    // featuresMutex_ is taken just for this assignment, so the creator above can ask the book for
    // its version-info provider without blocking on it.
    if (features) {
        std::lock_guard lock(featuresMutex_);
        contentFeatures_ = features;
    }
    return rc;
}

// Reads two separate fragments: the book metadata and the categories. The caller must hold
// metadataMutex_, since bookMetadata_ and categories_ are changed here without a lock of their
// own. A metadata fragment that exists but cannot be read ends the method before the categories
// are touched.
int DigitalBook::readMetadata() {
    if (bookMetadata_) return 0;
    // 13 stands until something is found. It is the result without a storage, and it is set again
    // below when the lookup succeeds but yields no stream. A categories fragment then replaces it:
    // no metadata but readable categories turns 13 into 0.
    int result = 13;
    ObjectStreams streams;
    if (storage_) result = storage_->getObjectStreamsByType(streams, qzSymbol("metadata"));
    if (result == 0 && !streams.empty()) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        result = streams.front()->getStream(stream);
        std::shared_ptr<BookMetadata> metadata;
        if (result == 0) result = MetadataCreator(this).createBookMetadata(metadata, stream);
        // A failed read is reported and tried again on the next request.
        if (result != 0) return kMetadataReadFailed;
        bookMetadata_ = metadata;
    } else if (result == 0) {
        result = 13;
    }
    ObjectStreams categories;
    if (storage_ && storage_->getObjectStreamsByType(categories, qzSymbol("book_metadata")) == 0 &&
        !categories.empty()) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        int const opened = categories.front()->getStream(stream);
        // Older saves stored a book without categories as an empty record: no categories, and
        // the next save writes the record in full.
        if (opened != 0) {
            result = opened;
        } else if (stream && stream->dataLength() > 0) {
            result = MetadataCreator(this).createCategorisedMetadata(categories_, stream);
        }
    }
    if (stringTable_) {
        qzds::ImmutableString title = stringTable_->registerString("pruvet_title_metadata", -1);
        // A title category that was read from the book is left alone; only a missing one is added,
        // empty.
        if (!categories_.count(title.id())) {
            auto category = std::make_shared<CategorisedMetadata>(this);
            category->setCategory(title);
            categories_[title.id()] = category;
        }
    }
    return result;
}

// All three values change under one lock, so isUnsupported() cannot see a new feature set with old
// namespaces. Call it before the metadata or content is first requested: once loadMetadata() has
// succeeded, it returns early and the check is not made again.
int DigitalBook::setSupportedFeatures(std::shared_ptr<IContentFeatures> const& features,
                                      std::vector<qzds::ImmutableString> const& namespaces,
                                      std::shared_ptr<IVersionInfoProvider> const& provider) {
    std::lock_guard lock(featuresMutex_);
    supportedFeatures_ = features;
    extraFeatureNamespaces_ = namespaces;
    versionInfoProvider_ = provider;
    return 0;
}

std::shared_ptr<IVersionInfoProvider> DigitalBook::getVersionInfoProvider() {
    std::lock_guard lock(featuresMutex_);
    return versionInfoProvider_;
}

int DigitalBook::getObjectFactory(std::shared_ptr<ObjectFactory>& out) {
    out = objectFactory_;
    return 0;
}

int DigitalBook::getBookNotifier(std::shared_ptr<BookNotifier>& out) {
    if (!notifier_) return 1;
    out = notifier_;
    return 0;
}

// Asks the storage each time and gives null before a storage is set, so it can be called on a book
// that has not been loaded.
SymbolManager* DigitalBook::getSymbolManager() {
    return storage_ ? storage_->getSymbolManager() : nullptr;
}

ConditionContextPtr DigitalBook::getConditionContext() {
    std::lock_guard lock(contextMutex_);
    return conditionContext_;
}

int DigitalBook::setConditionContext(ConditionContextPtr const& context) {
    std::lock_guard lock(contextMutex_);
    conditionContext_ = context;
    return 0;
}

// ---- containers and resources ----

int DigitalBook::attachContainer(char const* path) {
    if (!storage_) return 1;
    qzds::ImmutableString containerId;
    int rc = storage_->addContainer(path, containerId);
    auto data = createNewPropertyList(this);
    data->setProperty(qzSymbol("asset_id"),
                      PropertyValue::fromString(stringTable_, containerId.cstring(),
                                                static_cast<int>(containerId.length())));
    // Observers are told about failures as well as successes. The first argument carries the
    // result of addContainer, so they must look at it before they use the asset_id in the data.
    if (notifier_) notifier_->notify(rc, kContainerAttachedEvent, data);
    return rc;
}

int DigitalBook::isNewContainerId(char const* containerId) {
    if (!containerId) return 1;
    if (!storage_) return 1;
    return storage_->isNewContainerId(containerId) ? 1 : 0;
}

int DigitalBook::getContainerEntities(std::vector<qzds::ImmutableString>& out, SymbolID id,
                                      int selector) {
    if (!storage_) return 1;
    return storage_->getContainerEntities(out, id, selector);
}

// Finds the container in two steps: from the resource to the entity that holds its data, then from
// the entity to its containers. A resource with location "r7" is looked up as the entity whose
// symbol is "r7". A symbol that names no resource is taken as an entity itself, which is why
// entity starts out as the argument. A step that yields nothing gives 1 and leaves out unchanged.
int DigitalBook::getResourceLocation(qzds::ImmutableString& out, SymbolID resource) {
    if (!storage_ || !content_) return 1;
    SymbolID entity = resource;
    std::shared_ptr<IResource> found;
    if (content_->getResource(found, resource) == 0 && found) {
        // The entity that holds the resource's data: its location, else its first tile.
        char const* location = found->getLocation();
        std::string text;
        if (location && *location) {
            text = location;
        } else {
            auto* concrete = dynamic_cast<Resource*>(found.get());
            std::vector<qzstl::StringID> tiles;
            if (!concrete || concrete->getTileStringIDs(tiles) != 0 || tiles.empty() ||
                !stringTable_) {
                return 1;
            }
            qzds::ImmutableString tile = stringTable_->stringFromIndex(tiles.front());
            if (tile.cstring()) text.assign(tile.cstring(), tile.length());
        }
        entity = symbolTable_ && !text.empty() ? symbolTable_->stringToSymbol(text.c_str(), -1) : 0;
    }
    if (entity == 0) return 1;
    std::vector<qzds::ImmutableString> containers;
    if (storage_->getContainerEntities(containers, entity, 2) != 0 || containers.empty()) return 1;
    out = containers.front();
    return 0;
}

void DigitalBook::addReadingOrder(SymbolID name, qzds::ImmutableString const& title,
                                  std::vector<SymbolID> const& sections) {
    if (content_) content_->addReadingOrderEntry(name, title, sections);
}

int DigitalBook::addResourceLocation(SymbolID resource, char const* location) {
    if (!content_) return 1;
    return content_->addResourceLocation(location, resource);
}

// The streams found are dropped again; callers get only the result code of the lookup.
int DigitalBook::findFragmentsOfType(SymbolID type) {
    if (!storage_) return 1;
    ObjectStreams streams;
    return storage_->getObjectStreamsByType(streams, type);
}

// ---- element ids ----

int DigitalBook::nextElementId(unsigned& out) {
    // The counter starts from the document's stored max_id on first use. It is tested once without
    // the lock, to keep later calls cheap, and again under it, so that only one thread loads the
    // stored value. 0 means not loaded yet. If the document has no usable value, counting simply
    // starts at 0.
    if (nextElementId_.load() == 0) {
        std::lock_guard lock(elementIdMutex_);
        std::shared_ptr<IDocumentData> data;
        std::shared_ptr<__PropertyList> list;
        if (nextElementId_.load() == 0 && content_ && content_->getDocumentData(data) == 0 &&
            data && data->getPropertyList(list) == 0 && list) {
            PropertyValue stored = list->getProperty(kMaxId);
            std::uint32_t kind = stored.getKind();
            // Accepts an integer or a floating-point number, but not a value whose complex bit is
            // set.
            if ((kind & (PropertyValue::kIntegerBit | PropertyValue::kFloatBit)) != 0 &&
                (kind & PropertyValue::kComplexBit) == 0) {
                nextElementId_.store(stored.asUnsignedInt());
            }
        }
    }
    // Hands out the current value and then steps on, atomically, so two threads cannot get the
    // same id. With a stored value of 100 the first three calls give 100, 101 and 102, and the
    // counter stands at 103.
    out = nextElementId_.fetch_add(1);
    return 0;
}

// Writes the counter back to the document data, so ids handed out now are not given again after
// the book is saved and reopened. With 100 stored and 103 as the next id, 103 is written, and the
// reopened book continues from there. The stored value is never lowered: an unused counter is 0
// and changes nothing. A missing value counts as 0.
void DigitalBook::raiseDocumentMaxId(IDocumentData& data) {
    std::shared_ptr<__PropertyList> list;
    if (data.getPropertyList(list) != 0 || !list) return;
    PropertyValue stored = list->getPropertyDefault(kMaxId, PropertyValue::fromUnsignedInt(0));
    unsigned next = nextElementId_.load();
    if (stored.asUnsignedInt() < next) {
        list->setProperty(kMaxId, PropertyValue::fromUnsignedInt(next));
    }
}

// ---- object lookup ----

int DigitalBook::getObjectCache(std::shared_ptr<ObjectCache>& out) {
    // Only database books keep an object cache.
    if (!objectCache_) return 1;
    out = objectCache_;
    return 0;
}

// Looks in the cache first, so a caller gets the live object with its edits and not a second copy
// read from storage. Otherwise the type selects the matching lookup. For most types the lookup's
// own code is ignored and an empty pointer becomes 13, as does a type not listed here; path
// bundles and ruby content pass their own code on. A missing info gives 17.
int DigitalBook::getObject(std::shared_ptr<VZTObjectInfo> const& info,
                           std::shared_ptr<IVZTObject>& out) {
    if (!info) return 17;
    std::shared_ptr<ObjectCache> cache;
    if (getObjectCache(cache) == 0 && cache) {
        std::shared_ptr<ICoreObject> cached;
        cache->get(std::make_shared<VZTIdBase>(info->id, this), cached);
        if (auto object = std::dynamic_pointer_cast<IVZTObject>(cached)) {
            out = object;
            return 0;
        }
    }
    std::shared_ptr<IBookContent> content;
    // The first request may trigger the whole metadata and content load, so its codes, 18 among
    // them, can come back from here.
    int rc = getBookContent(content);
    if (rc != 0) return rc;
    std::shared_ptr<IVZTObject> found;
    SymbolID const id = info->id, type = info->type;
    if (type == qzSymbol("style")) {
        std::shared_ptr<IStyle> style;
        content->getStyle(style, id);
        found = std::dynamic_pointer_cast<IVZTObject>(style);
    } else if (type == qzSymbol("external_resource")) {
        std::shared_ptr<IResource> resource;
        content->getResource(resource, id);
        found = resource;
    } else if (type == qzSymbol("storyline")) {
        std::shared_ptr<IStoryLine> story;
        content->getStoryLine(story, id);
        found = story;
    } else if (type == qzSymbol("section")) {
        std::shared_ptr<IDocSection> section;
        content->getDocSection(section, id);
        found = section;
    } else if (type == qzSymbol("font")) {
        std::shared_ptr<IEmbeddedFont> font;
        content->getEmbeddedFont(font, id);
        found = font;
    } else if (type == qzSymbol("anchor") || type == qzSymbol("location_map")) {
        // Anchors and locations come from the position info; a book without one (a
        // database book before its positions are counted) finds neither.
        std::shared_ptr<IBookPositionInfo> positions;
        if (int got = getBookPositionInfo(positions); got != 0 || !positions) return 13;
        if (type == qzSymbol("anchor")) {
            std::shared_ptr<IAnchor> anchor;
            positions->getAnchor(anchor, id);
            found = std::dynamic_pointer_cast<IVZTObject>(anchor);
        } else {
            auto locations = std::make_shared<LocationInfo>(this, positions.get());
            if (locations->loadStored() == 0) found = locations;
        }
    } else if (type == qzSymbol("auxiliary_data")) {
        std::shared_ptr<IAuxiliaryData> data;
        content->getAuxiliaryData(data, id, 0);
        found = data;
    } else if (type == qzSymbol("structure")) {
        std::shared_ptr<IStructure> structure;
        content->getStructure(structure, id);
        found = structure;
    } else if (type == qzSymbol("path_bundle")) {
        std::shared_ptr<IPathBundle> bundle;
        rc = content->getPathBundle(id, bundle);
        if (rc != 0) return rc;
        found = bundle;
    } else if (type == qzSymbol("ruby_content")) {
        std::shared_ptr<IRubyContent> ruby;
        rc = content->getRubyContent(ruby, id, nullptr);
        if (rc != 0) return rc;
        found = ruby;
    }
    if (!found) return 13;
    out = found;
    return 0;
}

// Collects everything reachable from info, depth first. Each info goes into the set before its
// dependencies are followed, so a cycle such as A to B to A ends at the second A. An object that
// cannot be found stays in the set without dependencies and is not an error, while a failing
// getDependencies stops the whole walk.
int DigitalBook::collectDependencies(VZTObjectInfoSet& set,
                                     std::shared_ptr<VZTObjectInfo> const& info) {
    if (!info || !set.insert(info).second) return 0;
    std::shared_ptr<IVZTObject> object;
    getObject(info, object);
    if (!object) return 0;
    VZTObjectInfoList dependencies;
    if (int rc = object->getDependencies(dependencies); rc != 0) return rc;
    info->dependencies.reserve(info->dependencies.size() + dependencies.size());
    for (auto const& dependency : dependencies) {
        if (!dependency) continue;
        // The id is recorded before the check against the set, so each info lists its direct
        // dependencies even when they were visited by another route. If A needs B and C, and B
        // needs C, then C is collected through B, and A still lists both B and C.
        info->dependencies.push_back(dependency->getId());
        if (set.count(dependency) != 0) continue;
        if (int rc = collectDependencies(set, dependency); rc != 0) return rc;
    }
    return 0;
}

// Also false for a book without a cache, so false does not prove that something was modified.
bool DigitalBook::cacheHasNoModifiedObject() {
    std::shared_ptr<ObjectCache> cache;
    if (getObjectCache(cache) != 0 || !cache) return false;
    return cache->allUnchanged();
}

// The load comes first and outside the lock, because loadMetadata() takes metadataMutex_ itself.
// Its result is ignored: giveTitleBookId() can make the title category on its own.
int DigitalBook::ensureBookId() {
    loadMetadata();
    std::lock_guard lock(metadataMutex_);
    return giveTitleBookId();
}

// Adds a generated book_id to the title category unless the key is already there, so repeated
// calls keep the first id. The caller must hold metadataMutex_, since categories_ may be changed
// here.
int DigitalBook::giveTitleBookId() {
    if (!stringTable_) return 1;
    qzds::ImmutableString name = stringTable_->registerString(BookMetadata::kTitleCategory, -1);
    auto entry = categories_.find(name.id());
    if (entry == categories_.end() || !entry->second) {
        // The load puts the title category in place; a book that could not load makes it here.
        auto created = std::make_shared<CategorisedMetadata>(this);
        created->setCategory(name);
        // insert_or_assign also replaces an entry that exists but holds an empty pointer, which a
        // plain insert would leave as it is.
        entry = categories_.insert_or_assign(name.id(), created).first;
    }
    std::shared_ptr<ICategorisedMetadata> const& title = entry->second;
    std::vector<qzds::ImmutableString> keys;
    if (int rc = title->getKeys(keys); rc != 0) return rc;
    for (auto const& key : keys) {
        if (key == "book_id") return 0;
    }
    auto* own = dynamic_cast<CategorisedMetadata*>(title.get());
    if (own == nullptr) return 1;
    std::string id;
    if (int rc = IDGenerator(22).generateID(nullptr, id); rc != 0) return rc;
    auto metadatum = std::make_shared<__Metadatum>();
    metadatum->key = stringTable_->registerString("book_id", -1);
    metadatum->value =
        PropertyValue::fromString(stringTable_, id.c_str(), static_cast<int>(id.size()));
    return own->addMetadatum(metadatum->key, std::make_shared<CategorisedMetadatum>(metadatum));
}

namespace {

// Setting and removing the marker both build their lookup from these two names, so they must stay
// the same in both places.
constexpr char kMarkerNamespace[] = "SDK.Marker";
constexpr char kMarkerKey[] = "CanonicalFormat";

}  // namespace

// Replaces the marker feature with one of the given version. The new feature is built completely
// before the old one is removed, so a failure while building it leaves the existing marker in
// place. The book must be loaded, because stringTable_ is used unchecked.
int DigitalBook::setMarkerFeature(int major, int minor) {
    qzds::ImmutableString nameSpace = stringTable_->registerString(kMarkerNamespace, -1);
    qzds::ImmutableString key = stringTable_->registerString(kMarkerKey, -1);
    std::shared_ptr<IFeature> feature;
    if (int rc = createFeature(nameSpace, key, feature); rc != 0) return rc;
    std::shared_ptr<IVersionInfo> info;
    if (int rc = IVersionInfo::createInstance(std::make_shared<Version>(major, minor), info);
        rc != 0) {
        return rc;
    }
    if (int rc = feature->setVersionInfo(info); rc != 0) return rc;
    std::shared_ptr<IContentFeatures> features;
    if (int rc = getContentFeatures(features); rc != 0) return rc;
    if (!features) return 1;
    // 13 only means that there was no earlier marker to remove, as on the first call, so it does
    // not stop the new one from being added.
    if (int rc = features->removeFeature(nameSpace, key); rc != 0 && rc != 13) return rc;
    return features->addFeature(feature);
}

// Passes the result of the removal straight on. Unlike setMarkerFeature(), it does not filter out
// 13, so callers see when there was no marker.
int DigitalBook::removeMarkerFeature() {
    qzds::ImmutableString nameSpace = stringTable_->registerString(kMarkerNamespace, -1);
    qzds::ImmutableString key = stringTable_->registerString(kMarkerKey, -1);
    std::shared_ptr<IContentFeatures> features;
    if (int rc = getContentFeatures(features); rc != 0) return rc;
    if (!features) return 1;
    return features->removeFeature(nameSpace, key);
}

// Finds an object by its id text alone. The cache is tried first; after that only a local database
// book can go on, because the type has to be asked from the database. A null id and an empty text
// both give 38.
int DigitalBook::getObjectById(std::shared_ptr<VZTIdBase> const& id,
                               std::shared_ptr<IVZTObject>& out) {
    std::string text;
    if (id) id->toString(text);
    if (text.empty()) return 38;
    if (objectCache_) {
        std::shared_ptr<ICoreObject> cached;
        objectCache_->get(id, cached);
        if (auto object = std::dynamic_pointer_cast<IVZTObject>(cached)) {
            out = object;
            return 0;
        }
    }
    if (!storage_ || storage_->getStorageType() != kDatabaseStorage) return result::kNotPossible;
    std::shared_ptr<IDBStorage> database;
    if (int rc = getDatabaseStorage(database); rc != 0) return rc;
    // The stored fragment names its own type.
    std::vector<std::string> types;
    if (int rc = database->getPropertyValues(text.c_str(), 1, types); rc != 0) {
        return dbStorageResultToError(rc);
    }
    // The type decides which lookup getObject() uses, so exactly one value is needed; none or
    // several give 25.
    if (types.size() != 1) return 25;
    SymbolID const type =
        symbolTable_->registerSymbol(types.front().c_str(), static_cast<int>(types.front().size()));
    SymbolID const symbol =
        symbolTable_->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    return getObject(std::make_shared<VZTObjectInfo>(symbol, type), out);
}

int DigitalBook::purgeObjectCache(int mode) {
    if (!objectCache_) return 1;
    return objectCache_->purge(mode);
}

void DigitalBook::visitObjectCache() {
    if (objectCache_) objectCache_->visitTypes();
}

namespace {

// Puts the object into the book's cache (a file book has none) and marks it deleted.
void markObjectDeleted(IVZTObject& object) {
    // The order matters: adding to the cache marks the object as modified, and the deleted mark is
    // put on top. In a CoreObject that makes the state 1 | 2 = 3. The result of the first call is
    // ignored, so an object of a book without a cache is still marked deleted.
    object.addToObjectCache();
    object.setDeleted();
}

}  // namespace

// Marks the object and, on request, everything it depends on, directly or through others. The
// whole set is collected before any dependency is marked, so a failing walk leaves only the object
// itself marked. There is no check whether something outside the set still uses a dependency, so
// callers must know that before they pass true. The object is in the set too and is marked twice,
// which changes nothing.
int DigitalBook::markDeleted(std::shared_ptr<IVZTObject> const& object, bool withDependencies) {
    if (!object) return 17;
    markObjectDeleted(*object);
    if (!withDependencies) return 0;
    std::shared_ptr<VZTObjectInfo> info;
    if (int rc = object->getObjectInfo(info); rc != 0) return rc;
    VZTObjectInfoSet set;
    if (int rc = collectDependencies(set, info); rc != 0) return rc;
    for (auto const& each : set) {
        std::shared_ptr<IVZTObject> found;
        // Entries that cannot be found are skipped, since collectDependencies() keeps them in the
        // set.
        if (getObject(each, found) == 0 && found) markObjectDeleted(*found);
    }
    return 0;
}

// ---- operations of database books ----

int DigitalBook::exportToDatabase(std::shared_ptr<IDBStorage> const& target, bool copyResources,
                                  bool binary) {
    // One export of the book at a time; the exporter reads the book through its content.
    std::lock_guard lock(exportMutex_);
    // A book copied into a local database leaves with an id of its own.
    if (target && target->getStorageType() == kLocalDBStorage) ensureBookId();
    return exportBookToStorage(*this, target, copyResources, binary);
}
// Returns 0 only for a local database. For another kind of database out is filled in but the code
// is kNotPossible, so callers must go by the code and not by the pointer.
int DigitalBook::getDatabaseStorage(std::shared_ptr<IDBStorage>& out) {
    if (!storage_ || storage_->getStorageType() != kDatabaseStorage) return result::kNotPossible;
    std::shared_ptr<IDBStorage> database = databaseOf();
    if (!database) return result::kNotPossible;
    out = database;
    return database->getStorageType() == kLocalDBStorage ? 0 : result::kNotPossible;
}

bool DigitalBook::isLocalDatabaseBook() {
    std::shared_ptr<IDBStorage> database;
    return getDatabaseStorage(database) == 0;
}

int DigitalBook::getSearchManager(std::shared_ptr<ISearchManager>& out) {
    // The searches share what the index manager keeps of the book's indexes.
    std::call_once(indexManagerMade_,
                   [this] { indexManager_ = std::make_shared<IndexManager>(this); });
    // Each call makes a new search manager, but all of them share the book's store mutex and index
    // manager. They hold a plain pointer to that mutex, which is a member of the book, so the book
    // has to outlive them.
    out = std::make_shared<SearchManager>(this, &storeMutex_, indexManager_);
    return 0;
}

// ---- opening ----

int openBook(std::shared_ptr<IDigitalBook>& out, char const* path) {
    // out is set before loading and so holds a book object even when the load fails. Callers must
    // check the code, and with kStagedChanges they can still use the book they were given.
    auto book = std::make_shared<DigitalBook>();
    out = book;
    return book->loadFromPath(path);
}

int openBook(std::shared_ptr<IDigitalBook>& out, std::shared_ptr<IBookStorage> const& storage,
             char const* path) {
    auto book = std::make_shared<DigitalBook>();
    out = book;
    return book->loadFromStorage(storage, path);
}

int openBook(std::shared_ptr<IDigitalBook>& out, std::shared_ptr<IDBStorage> const& storage,
             std::string const& name) {
    auto book = std::make_shared<DigitalBook>();
    out = book;
    return book->loadFromDatabaseStorage(storage, name);
}

// Tests a single capability bit. A null book or one without a storage gives false, so false alone
// does not mean that the book can be written.
bool storageIsReadOnly(IDigitalBook* book) {
    std::shared_ptr<IBookStorage> storage;
    if (!book || book->getBookStorage(storage) != 0 || !storage) return false;
    return (storage->getCapabilities() & kStorageReadOnly) != 0;
}

}  // namespace qzsdk
