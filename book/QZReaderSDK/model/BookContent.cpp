// Typed access to the model objects of one open book, through the book's object cache, a
// per-type cache of its own, or the matching creator over the storage's fragment.
#include "model/BookContent.h"

#include "model/AuxiliaryData.h"
#include "model/ContentIterator.h"
#include "model/IBookPositionInfo.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "model/ObjectCache.h"
#include "model/ObjectFactory.h"
#include "model/PathBundle.h"
#include "model/PreviewImages.h"
#include "model/TextBlock.h"
#include "model/VZTObject.h"
#include "storage/IDBStorage.h"
#include "storage/NoteFragment.h"
#include "fragments/AuxiliaryDataCreator.h"
#include "fragments/PathBundleCreator.h"
#include "fragments/PreviewImagesCreator.h"
#include "fragments/StructureCreator.h"
#include "fragments/StyleEventHandlers.h"
#include "fragments/StreamParser.h"
#include "fragments/ComponentCreator.h"
#include "fragments/DocumentDataCreator.h"
#include "fragments/LayoutsCreator.h"
#include "fragments/SectionCreator.h"
#include "fragments/FontCreator.h"
#include "fragments/GradientCreator.h"
#include "fragments/ResourceCreator.h"
#include "fragments/SectionMetadataCreator.h"
#include "fragments/StyleCreator.h"
#include "fragments/TextBlockCreator.h"
#include "model/ComponentImpl.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFont.h"
#include "model/GradientDefinition.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "model/SectionMetadata.h"
#include "model/Style.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "storage/IBookStorage.h"
#include "words/ICUWordIterator.h"

namespace qzsdk {

// Getters such as getStyle, getDocSection and getStoryLine ask the book's object cache first, then
// a cache kept here, and only then read the storage's fragment through a creator. The caches here
// have mutexes of their own, mostly held just for the lookup and the store and not while a
// fragment is read, so two threads may read the same object at once. A book opened from editable
// storage skips several of these caches, as its objects may change.
BookContent::BookContent(IDigitalBook* book, std::shared_ptr<IBookStorage> const& storage)
    : book_(book), storage_(storage), gradients_(10), styles_(10), resourceLocations_(10),
      sections_(10), storyLines_(10) {
    // With a load factor of 1 a table grows once it would hold more entries than buckets; the 10
    // given above is the bucket count it starts from.
    gradients_.max_load_factor(1.0f);
    styles_.max_load_factor(1.0f);
    resourceLocations_.max_load_factor(1.0f);
    sections_.max_load_factor(1.0f);
    storyLines_.max_load_factor(1.0f);
}

BookContent::~BookContent() = default;

// Decides whether styles, sections and story lines read from fragments are kept here. Without a
// storage the answer is false, so nothing is kept on that ground.
bool BookContent::readOnly() const {
    return storage_ && (storage_->getCapabilities() & kStorageReadOnly) != 0;
}

int BookContent::lookupFragment(SymbolID type, SymbolID id,
                                std::shared_ptr<qzio::__ISimpleIStream>& out) {
    // 1 means there is no storage and 13 that the storage succeeded without giving an object.
    // Codes of the storage and of the stream pass through unchanged.
    if (!storage_) return 1;
    std::shared_ptr<IObjectStream> object;
    int rc = storage_->getObjectStreamByIdAndType(object, type, id);
    if (rc != 0) return rc;
    if (!object) return 13;
    return object->getStream(out);
}

// Null stands for every kind of miss: no book, no cache, an unknown id, or an object of another
// type, which the cast turns into null. Callers then go on to their own cache or the fragment.
template <class T>
std::shared_ptr<T> BookContent::fromObjectCache(SymbolID id) {
    std::shared_ptr<ObjectCache> cache;
    if (!book_ || book_->getObjectCache(cache) != 0 || !cache) return nullptr;
    std::shared_ptr<ICoreObject> object;
    if (cache->get(std::make_shared<VZTIdBase>(id, book_), object) != 0) return nullptr;
    return std::dynamic_pointer_cast<T>(object);
}

// ---- document data ----

int BookContent::initialise() {
    if (documentDataReady_.load()) return 0;
    std::shared_ptr<IDocumentData> data;
    // The result is not looked at: getDocumentData leaves an object in place even when the
    // fragment cannot be read.
    getDocumentData(data);
    documentDataReady_.store(true);
    return 0;
}

int BookContent::getDocumentData(std::shared_ptr<IDocumentData>& out) {
    // Held during the whole read, unlike the locks of the object getters. The first call always
    // leaves documentData_ set, so the storage is asked only once.
    std::lock_guard lock(documentDataMutex_);
    int rc = 0;
    if (!documentData_ && storage_) {
        ObjectStreams streams;
        rc = storage_->getObjectStreamsByType(streams, qzSymbol("document_data"));
        if (rc == 0 && !streams.empty()) {
            std::shared_ptr<qzio::__ISimpleIStream> stream;
            rc = streams.front()->getStream(stream);
            std::shared_ptr<DocumentData> data;
            if (rc == 0) rc = DocumentDataCreator(book_).createDocumentData(data, stream);
            // Data that the creator filled before failing is kept. The call that read it returns
            // the error; later calls find the object and return 0.
            if (data) documentData_ = data;
        } else {
            rc = 0;  // a book without document data gets an empty one
        }
    }
    bool loaded = documentData_ != nullptr;
    if (!documentData_) documentData_ = std::make_shared<DocumentData>(book_);
    out = documentData_;
    return loaded ? rc : 0;
}

// ---- reading orders ----

int BookContent::getDefaultReadingOrder(std::shared_ptr<IReadingOrder>& out) {
    {
        // This scope must end before the default order is added below, because
        // addReadingOrderEntry takes the same mutex.
        std::lock_guard lock(readingOrderMutex_);
        // A single order is the default whatever its name; names matter only when there are
        // several.
        if (readingOrders_.size() == 1) {
            out = readingOrders_.front().second;
            return 0;
        }
        if (readingOrders_.size() > 1) {
            for (auto const& [name, order] : readingOrders_) {
                if (name == qzSymbol("default")) {
                    out = order;
                    return 0;
                }
            }
            // None of the orders is named `default`, so the first one stands in.
            out = readingOrders_.front().second;
            return 0;
        }
    }
    // A book without reading orders gets an empty one named `default`.
    if (book_) book_->addReadingOrder(qzSymbol("default"), qzds::ImmutableString(), {});
    else addReadingOrderEntry(qzSymbol("default"), qzds::ImmutableString(), {});
    // Locked again to read the list after the addition. Another thread may have added an order in
    // between, so the first entry is taken and not necessarily the one named `default`.
    std::lock_guard lock(readingOrderMutex_);
    if (!readingOrders_.empty()) out = readingOrders_.front().second;
    return 0;
}

unsigned BookContent::getReadingOrderCount() {
    std::lock_guard lock(readingOrderMutex_);
    return static_cast<unsigned>(readingOrders_.size());
}

int BookContent::getReadingOrderAt(unsigned index, std::shared_ptr<IReadingOrder>& out) {
    std::lock_guard lock(readingOrderMutex_);
    // An index past the end gives 2. A loop that took the count earlier can meet this when an
    // order is removed meanwhile, since the count and the access lock separately.
    if (index >= readingOrders_.size()) return 2;
    out = readingOrders_[index].second;
    return 0;
}

int BookContent::getReadingOrder(SymbolID name, std::shared_ptr<IReadingOrder>& out) {
    {
        std::lock_guard lock(readingOrderMutex_);
        for (auto const& [orderName, order] : readingOrders_) {
            if (orderName == name) {
                out = order;
                return 0;
            }
        }
    }
    // The name `default` is answered even if no order bears it: by the first order there is, or by
    // a new empty one. Other unknown names give 13.
    if (name == qzSymbol("default")) return getDefaultReadingOrder(out);
    return 13;
}

// A negative index or one past the end appends. With three orders, index 1 puts the new one
// second, while -1 and 3 both put it last. A null order gives 38 and a name already present 3.
int BookContent::addReadingOrder(int index, std::shared_ptr<ReadingOrderWrapper> const& order) {
    if (!order) return 38;
    std::lock_guard lock(readingOrderMutex_);
    SymbolID name = order->getName();
    for (auto const& entry : readingOrders_) {
        if (entry.first == name) return 3;
    }
    auto at = index < 0 || static_cast<std::size_t>(index) >= readingOrders_.size()
                  ? readingOrders_.end()
                  : readingOrders_.begin() + index;
    readingOrders_.emplace(at, name, order);
    return 0;
}

// The order leaves the list before the sections are visited, so an error from the loop below does
// not mean that it is still there.
int BookContent::removeReadingOrder(SymbolID name) {
    {
        std::lock_guard lock(readingOrderMutex_);
        auto it = std::find_if(readingOrders_.begin(), readingOrders_.end(),
                               [name](auto const& entry) { return entry.first == name; });
        if (it == readingOrders_.end()) return 13;
        readingOrders_.erase(it);
    }
    // The sections of the remaining orders lose their switches into the removed one and
    // have their positions counted again.
    for (unsigned i = 0; i < getReadingOrderCount(); ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (getReadingOrderAt(i, order) != 0) break;
        // A copy of the ids is walked, taken without the reading order lock, which must be free
        // while sections are loaded and the count is asked again.
        std::vector<SymbolID> sections = order->getSections();
        for (SymbolID id : sections) {
            std::shared_ptr<IDocSection> section;
            int rc = getDocSection(section, id);
            if (rc != 0) return rc;
            rc = section->removeReadingOrderSwitches(name);
            // 13 is the code for something not found: a section that has no switch into the
            // removed order is no failure.
            if (rc != 0 && rc != 13) return rc;
            std::shared_ptr<IBookPositionInfo> positions;
            rc = book_ ? book_->getBookPositionInfo(positions) : 1;
            if (rc != 0) return rc;
            // A file book's position information cannot count positions again: it says so.
            if (rc = positions->resetSectionPositions(id); rc != 0) return rc;
            // In an editable book getDocSection may have built this object only for the present
            // call. Without the object cache nothing would hold it, and the changed switches would
            // go with it.
            section->addToObjectCache();
            section->setModified();
        }
    }
    return 0;
}

void BookContent::addReadingOrderEntry(SymbolID name, qzds::ImmutableString const& title,
                                       std::vector<SymbolID> const& sections) {
    // The wrapper is built before the lock is taken. If the name already exists, the new wrapper
    // is dropped without a code and the first order stays, unlike in addReadingOrder, which
    // answers 3.
    auto order = std::make_shared<ReadingOrderWrapper>(name, title, sections);
    std::lock_guard lock(readingOrderMutex_);
    for (auto const& entry : readingOrders_) {
        if (entry.first == name) return;
    }
    readingOrders_.emplace_back(name, order);
}

int BookContent::indexOfReadingOrder(SymbolID name) {
    std::lock_guard lock(readingOrderMutex_);
    for (std::size_t i = 0; i < readingOrders_.size(); ++i) {
        if (readingOrders_[i].first == name) return static_cast<int>(i);
    }
    // -1 tells an absent name from index 0, the first order.
    return -1;
}

// The first reading order that lists the section wins, and `index` is written only then. 1 means
// that an order could not be fetched, 13 that none lists the section.
int BookContent::findReadingOrderOfSection(SymbolID section, unsigned& index) {
    unsigned count = getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (getReadingOrderAt(i, order) != 0 || !order) return 1;
        if (order->getSectionIndex(section) >= 0) {
            index = i;
            return 0;
        }
    }
    return 13;
}

int BookContent::getAllSectionIds(std::vector<SymbolID>& out) {
    unsigned count = getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        int rc = getReadingOrderAt(i, order);
        if (rc != 0) return rc;
        std::vector<SymbolID> sections = order->getSections();
        // Sections are appended order by order and repeats are kept: orders with sections 1, 2 and
        // 2, 3 give 1, 2, 2, 3.
        out.insert(out.end(), sections.begin(), sections.end());
    }
    return 0;
}

// ---- styles ----

void BookContent::preloadStyles() {
    // Once the groups are loaded, style lookups pass here without taking the lock.
    if (stylesPreloaded_.load()) return;
    // Other threads wait here until the groups are in. The loading thread can come back while it
    // holds this lock, so the mutex has to be one that its owner may lock again.
    std::lock_guard preload(stylePreloadMutex_);
    // Set first: a failing preload is not repeated, and the loading thread's own lookups
    // of based-on styles come back here and return at once.
    if (stylesPreloadStarted_) return;
    stylesPreloadStarted_ = true;
    loadStyleGroups();
    stylesPreloaded_.store(true);
}

// Works in two passes: the first puts every named style of the groups into styles_, the second
// links each to its parents. A parent may stand in a later group than its child, so one pass could
// miss it.
void BookContent::loadStyleGroups() {
    if (!storage_) return;
    ObjectStreams groups;
    if (storage_->getObjectStreamsByType(groups, qzSymbol("style_group")) != 0) return;
    std::vector<std::shared_ptr<__PropertyList>> named;
    for (auto const& group : groups) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        // A group that cannot be opened or read is passed over, and the styles of the other groups
        // are still loaded.
        if (group->getStream(stream) != 0) continue;
        std::vector<std::shared_ptr<__PropertyList>> lists;
        if (StyleCreator(book_).readStyleGroup(stream, lists) != 0) continue;
        for (auto const& list : lists) {
            PropertyValue name = list ? list->getProperty(qzSymbol("style_name")) : PropertyValue();
            // The name is the key of the map, so a list without a symbol as its name cannot be
            // kept.
            if (!name.isSymbol()) continue;
            auto style = std::make_shared<Style>(name.getPayload(), list, book_);
            std::lock_guard lock(styleMutex_);
            // Assignment, not emplace: when two groups hold a style of the same name, the later
            // one stays.
            styles_[name.getPayload()] = style;
            named.push_back(list);
        }
    }
    // Based-on styles are resolved once every style of the groups is known.
    for (auto const& list : named) {
        PropertyValue parent = list->getProperty(qzSymbol("parent_style"));
        std::vector<PropertyValue> parents;
        // A single parent comes as a plain symbol, several as a list; both forms end up in
        // `parents`, in their order.
        if (parent.isSymbol()) parents.push_back(parent);
        else parent.asListCopy(parents);
        for (auto const& each : parents) {
            // styleMutex_ is not held here, because finding the parent can lead back into
            // getStyle, which takes it.
            if (each.isSymbol()) list->setBasedOnStyle(each.getPayload());
        }
    }
}

int BookContent::getStyle(std::shared_ptr<IStyle>& out, SymbolID id) {
    if (id == 0) return 2;
    // Comes before the lookups so that the styles of the groups are in styles_ by the time it is
    // searched.
    preloadStyles();
    // The object cache goes before styles_, so an object the book holds there is preferred to the
    // one read from the storage.
    if (auto cached = fromObjectCache<IStyle>(id)) {
        out = cached;
        return 0;
    }
    {
        std::lock_guard lock(styleMutex_);
        auto it = styles_.find(id);
        if (it != styles_.end()) {
            out = it->second;
            return 0;
        }
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("style"), id, stream);
    if (rc != 0) return rc;
    auto list = createNewPropertyList(book_);
    rc = StyleCreator(book_).readStyle(stream, list, nullptr);
    if (rc != 0) return rc;
    // The style shares the list that was just read; no other copy of it is made here.
    auto style = std::make_shared<Style>(id, list, book_);
    // Only styles of a read-only book are kept. In an editable one each call that misses the
    // caches reads the fragment anew and gives a separate object.
    if (readOnly()) {
        // Two threads may read the same style; the first one kept wins.
        std::lock_guard lock(styleMutex_);
        // emplace leaves an existing entry alone, so `out` takes the entry of the map and not the
        // style read here; both threads then share one object.
        auto [it, added] = styles_.emplace(id, style);
        out = it->second;
        return 0;
    }
    out = style;
    return 0;
}

int BookContent::getStyleProperties(std::shared_ptr<__PropertyList>& out, SymbolID id) {
    std::shared_ptr<IStyle> style;
    int rc = getStyle(style, id);
    if (rc != 0) return rc;
    out = style->getPropertyList();
    return 0;
}

// ---- fonts ----

int BookContent::getEmbeddedFont(std::shared_ptr<IEmbeddedFont>& out, SymbolID id) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<IEmbeddedFont>(id)) {
        out = cached;
        return 0;
    }
    // Single fonts can be fetched only from a database storage, 19 being the answer for others.
    // The fonts of a file book are reached through getEmbeddedFontRecords.
    if (!storage_ || storage_->getStorageType() != kDatabaseStorage) return 19;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("font"), id, stream);
    if (rc != 0) return rc;
    EmbeddedFontRecord record;
    rc = FontCreator(book_).createEmbeddedFont(record, stream);
    if (rc != 0) return rc;
    // The property list is a new one; what was read from the fragment is in the record.
    out = std::make_shared<EmbeddedFont>(id, createNewPropertyList(book_), record, book_);
    return 0;
}

// `out` points at the member list and is no copy. In a database book the next call clears and
// refills that list, so the caller must be done with it by then.
int BookContent::getEmbeddedFontRecords(std::vector<EmbeddedFontRecord> const*& out) {
    if (!storage_) return 1;
    if (storage_->getStorageType() == kDatabaseStorage) {
        // An editable book's fonts may change: the list is built again on every call.
        std::lock_guard preload(fontRecordPreloadMutex_);
        {
            // The record lock is taken just for the clearing, because loadDatabaseFontRecords
            // takes it again for each record. The preload lock above keeps two rebuilds from
            // mixing.
            std::lock_guard lock(fontRecordMutex_);
            fontRecords_.clear();
        }
        loadDatabaseFontRecords();
        fontRecordsLoaded_.store(true);
    } else if (!fontRecordsLoaded_.load()) {
        std::lock_guard preload(fontRecordPreloadMutex_);
        // Tested again under the lock: a thread that waited for another one's loading finds the
        // list filled and must not append every font a second time.
        if (!fontRecordsLoaded_.load()) {
            loadFileFontRecords();
            fontRecordsLoaded_.store(true);
        }
    }
    std::lock_guard lock(fontRecordMutex_);
    out = &fontRecords_;
    return 0;
}

void BookContent::loadFileFontRecords() {
    ObjectStreams fonts;
    // When the storage fails the list stays empty, and the caller still marks it as loaded, so it
    // is not tried again. A single unreadable font is skipped.
    if (storage_->getObjectStreamsByType(fonts, qzSymbol("font")) != 0) return;
    for (auto const& font : fonts) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (font->getStream(stream) != 0) continue;
        EmbeddedFontRecord record;
        if (FontCreator(book_).createEmbeddedFont(record, stream) != 0) continue;
        std::lock_guard lock(fontRecordMutex_);
        fontRecords_.push_back(record);
    }
}

void BookContent::loadDatabaseFontRecords() {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    std::vector<std::string> ids;
    if (table == nullptr || getObjectIdsOfType(qzSymbol("font"), ids) != 0) return;
    for (auto const& id : ids) {
        // The database names its objects by text, while getEmbeddedFont wants a symbol, so each id
        // is registered first.
        SymbolID symbol = table->registerSymbol(id.c_str(), static_cast<int>(id.size()));
        std::shared_ptr<IEmbeddedFont> font;
        // Going through getEmbeddedFont lets a font in the object cache take precedence over its
        // stored fragment.
        if (getEmbeddedFont(font, symbol) != 0 || !font) continue;
        EmbeddedFontRecord record = font->getFontRecord();
        std::lock_guard lock(fontRecordMutex_);
        fontRecords_.push_back(record);
    }
}

// ---- resources ----

int BookContent::getResource(std::shared_ptr<IResource>& out, SymbolID id) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<IResource>(id)) {
        out = cached;
        return 0;
    }
    if (!storage_) return 1;
    std::shared_ptr<IObjectStream> object;
    // Looked up by id alone, since a resource may be stored under more than one type; the type is
    // checked afterwards.
    int rc = storage_->getObjectStream(object, id);
    if (rc != 0) return rc;
    if (!object) return 13;
    SymbolID type = object->getType();
    // An object of type 0, one that states no type, is let through to the creator. Any other type
    // besides the two named gives 1.
    if (type != qzSymbol("external_resource") && type != qzSymbol("plugin") && type != 0) return 1;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    rc = object->getStream(stream);
    if (rc != 0) return rc;
    return ResourceCreator(book_).createResource(out, stream, nullptr);
}

int BookContent::getResourceIds(std::vector<SymbolID>& out) {
    ObjectStreams streams;
    int rc = storage_ ? storage_->getObjectStreamsByType(streams, qzSymbol("external_resource")) : 1;
    if (rc != 0) return rc;
    // Only fragments of type `external_resource` are listed; a plugin can be fetched by
    // getResource but does not appear here.
    for (auto const& stream : streams) out.push_back(stream->getId());
    return 0;
}

// A location is entered as written and, if different, in lower case. "Images/A.png" gives entries
// for itself and for "images/a.png", both leading to the same resource, which lets
// findResourceByLocation match other spellings.
int BookContent::addResourceLocation(char const* location, SymbolID resource) {
    qzds::IStringTable* table = book_ ? book_->getStringTable() : nullptr;
    if (!location || !table) return 1;
    std::string text(location);
    std::string lower(text);
    // The character passes as unsigned char because tolower is undefined for negative values,
    // which a plain char can have outside ASCII.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    unsigned index = table->registerString(text.c_str(), static_cast<int>(text.size())).id();
    if (lower != text) {
        // Both strings are registered before the lock is taken, so locationMutex_ covers only the
        // map.
        unsigned lowerIndex = table->registerString(lower.c_str(), static_cast<int>(lower.size())).id();
        std::lock_guard lock(locationMutex_);
        // emplace keeps an entry that is already there, so a mixed-case location does not displace
        // an earlier one. A location that is all lower case replaces the entry in the other
        // branch.
        resourceLocations_.emplace(index, resource);
        resourceLocations_.emplace(lowerIndex, resource);
    } else {
        std::lock_guard lock(locationMutex_);
        resourceLocations_[index] = resource;
    }
    return 0;
}

void BookContent::loadResourceLocations() {
    if (locationsLoaded_.load()) return;
    std::lock_guard preload(locationPreloadMutex_);
    // A second test for threads that waited at the lock while another one did the loading.
    if (locationsLoaded_.load()) return;
    // Set before the reading, so a failed read is not repeated and a call that comes back during
    // it returns at the first test.
    locationsLoaded_.store(true);
    if (!storage_) return;
    ResourcePathCreator reader(book_);
    ObjectStreams paths;
    // The path table is preferred. Without one, the locations are gathered from the resources
    // themselves, which means opening every `external_resource` fragment.
    if (storage_->getObjectStreamsByType(paths, qzSymbol("resource_path")) != 0 || paths.empty()) {
        ObjectStreams resources;
        if (storage_->getObjectStreamsByType(resources, qzSymbol("external_resource")) != 0) return;
        for (auto const& resource : resources) {
            std::shared_ptr<qzio::__ISimpleIStream> stream;
            if (resource->getStream(stream) == 0) reader.readResourcePathEntry(stream);
        }
        return;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // Only the first path fragment is read, even when the storage has several.
    if (paths.front()->getStream(stream) == 0) reader.readResourcePath(stream);
}

int BookContent::findResourceByLocation(SymbolID& out, char const* location) {
    if (!location) return 13;
    // The map is filled on the first search, not when the book is opened.
    loadResourceLocations();
    qzds::IStringTable* table = book_ ? book_->getStringTable() : nullptr;
    if (!table) return 13;
    std::string text(location);
    unsigned index = table->findStringIndex(text.c_str(), static_cast<int>(text.size()), false);
    // Lower case is tried only when the text as given has no index. If "images/a.png" was
    // registered and "IMAGES/A.png" is asked for, the first lookup gives 0 and the second finds
    // the entry.
    if (index == 0) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        index = table->findStringIndex(text.c_str(), static_cast<int>(text.size()), false);
    }
    if (index == 0) return 13;
    std::lock_guard lock(locationMutex_);
    auto it = resourceLocations_.find(index);
    // A string may be in the book's table for other reasons, so having an index does not yet make
    // it a location.
    if (it == resourceLocations_.end()) return 13;
    out = it->second;
    return 0;
}

// ---- symbols ----

int BookContent::lookupSymbol(SymbolID& out, char const* text) {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    // `out` is written in every case: a missing table, a null text and an unknown name all leave 0
    // in it and give 13.
    out = table && text ? table->stringToSymbol(text, -1) : 0;
    return out == 0 ? 13 : 0;
}

SymbolID BookContent::registerSymbol(char const* text, int length) {
    ISymbolTable* table = book_ ? book_->getSymbolTable() : nullptr;
    // Without a symbol table the answer is 0, the id that the getters of this class refuse.
    return table ? table->registerSymbol(text, length) : 0;
}

// ---- objects built by creators ----

int BookContent::getComponentLayout(std::shared_ptr<ComponentLayoutImpl>& out, SymbolID id) {
    // Neither this method nor getComponent looks in a cache or keeps its result, so each call
    // reads the fragment and builds a new object.
    if (id == 0) return 2;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("component_layout"), id, stream);
    if (rc != 0) return rc;
    return LayoutsCreator(book_).createComponentLayout(out, stream);
}

int BookContent::getComponent(std::shared_ptr<IComponent>& out, SymbolID id) {
    if (id == 0) return 2;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("component"), id, stream);
    if (rc != 0) return rc;
    return ComponentCreator(book_).create(out, stream);
}

int BookContent::getGradient(std::shared_ptr<__GradientDefinition>& out, SymbolID id) {
    if (id == 0) return 2;
    {
        // Gradients are kept for editable books too, and the object cache is not asked: once read,
        // a gradient is answered from here for as long as this content lives.
        std::lock_guard lock(gradientMutex_);
        auto it = gradients_.find(id);
        if (it != gradients_.end()) {
            out = it->second;
            return 0;
        }
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("gradient"), id, stream);
    if (rc != 0) return rc;
    std::shared_ptr<__GradientDefinition> gradient;
    GradientCreator(book_).createGradient(gradient, stream);
    // The creator's code is not looked at; whether it gave an object decides.
    if (!gradient) return 13;
    {
        std::lock_guard lock(gradientMutex_);
        // If two threads read the same gradient at once, the later one replaces the entry and each
        // caller keeps the object it read.
        gradients_[id] = gradient;
    }
    out = gradient;
    return 0;
}

int BookContent::getSectionMetadata(SymbolID id, std::shared_ptr<ISectionMetadata>& out) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // Every failure of the lookup becomes 13, even a missing storage, so callers see one code for
    // a section without metadata. Errors while reading the fragment keep their own code.
    if (lookupFragment(qzSymbol("section_metadata"), id, stream) != 0) return 13;
    std::shared_ptr<SectionMetadata> metadata;
    int rc = SectionMetadataCreator(book_).createSectionMetadata(
        VZTObjectInfo(id, qzSymbol("section_metadata")), metadata, stream);
    if (rc != 0) return rc;
    out = metadata;
    return 0;
}

int BookContent::getStructure(std::shared_ptr<IStructure>& out, SymbolID id) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<IStructure>(id)) {
        out = cached;
        return 0;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("structure"), id, stream);
    if (rc != 0) return rc;
    // The structure is not kept here: unless it is in the object cache, a second call builds
    // another object.
    return StructureCreator(book_).createStructure(stream, out,
                                                   VZTObjectInfo(id, qzSymbol("structure")), nullptr);
}

int BookContent::getPathBundle(SymbolID id, std::shared_ptr<IPathBundle>& out) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<IPathBundle>(id)) {
        out = cached;
        return 0;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("path_bundle"), id, stream);
    if (rc != 0) return rc;
    return PathBundleCreator(book_).createPathBundle(stream, out, nullptr);
}

int BookContent::getPreviewImages(SymbolID section, SymbolID orientation,
                                  std::shared_ptr<PreviewImages>& out) {
    if (!storage_) return 13;
    std::vector<std::shared_ptr<IObjectStream>> objects;
    // Several fragments may be stored under one section id, so all of them are fetched and the
    // orientation is looked for inside each.
    if (storage_->getObjectStreamsByIdAndType(objects, qzSymbol("preview_images"), section) != 0 ||
        objects.empty()) {
        return 13;
    }
    for (auto const& object : objects) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (!object || object->getStream(stream) != 0 || !stream) continue;
        std::shared_ptr<PreviewImages> images;
        // A fragment that cannot be read is skipped; a later one may still match.
        if (PreviewImagesCreator(book_).createPreviewImages(stream, images) != 0 || !images) {
            continue;
        }
        // Both start at 0 because the codes of the two getters are not checked; a name or
        // orientation that is not given stays 0.
        SymbolID name = 0;
        SymbolID imageOrientation = 0;
        images->getSectionName(name);
        images->getOrientation(imageOrientation);
        // The section is compared too, not only the orientation; the first fragment that matches
        // both is taken.
        if (name == section && imageOrientation == orientation) {
            out = images;
            return 0;
        }
    }
    return 13;
}

int BookContent::getTextBlock(std::shared_ptr<__TextBlock>& out, SymbolID id) {
    if (id == 0) return 2;
    {
        std::lock_guard lock(textBlockMutex_);
        // A hit does not move the block, so age counts from loading and not from use: after
        // loading 1 and 2 and asking for 1 again, loading 3 drops 1.
        for (auto const& [blockId, block] : textBlocks_) {
            if (blockId == id) {
                out = block;
                return 0;
            }
        }
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("content"), id, stream);
    if (rc != 0) return rc;
    std::shared_ptr<__TextBlock> block;
    TextBlockCreator(book_).createTextBlock(stream, block);
    // As with gradients, a missing object is the sign of failure here, and nothing is stored for
    // it.
    if (!block) return 13;
    {
        // Only the two most recently loaded blocks are kept.
        std::lock_guard lock(textBlockMutex_);
        while (textBlocks_.size() >= 2) textBlocks_.erase(textBlocks_.begin());
        textBlocks_.emplace_back(id, block);
    }
    out = block;
    return 0;
}

// Sections are remembered by weak pointers, so the map does not keep them alive: a second call
// shares the object only while someone still holds it. `noCache` goes round this map for both
// reading and storing, but the object cache is still asked first.
int BookContent::getDocSection(std::shared_ptr<IDocSection>& out, SymbolID id, bool noCache) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<DocSection>(id)) {
        out = cached;
        return 0;
    }
    bool keep = !noCache && readOnly();
    if (keep) {
        std::lock_guard lock(sectionMutex_);
        auto it = sections_.find(id);
        if (it != sections_.end()) {
            // An entry whose section is gone gives null here; the section is then read again and
            // the entry overwritten below.
            if (auto alive = it->second.lock()) {
                out = alive;
                return 0;
            }
        }
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("section"), id, stream);
    if (rc != 0) return rc;
    std::shared_ptr<IDocSection> section;
    rc = SectionCreator(book_).createDocSection(section, stream,
                                                VZTObjectInfo(id, qzSymbol("section")), nullptr);
    if (rc != 0) return rc;
    // The creator can report success without giving a section, which counts as not found.
    if (!section) return 13;
    if (keep) {
        std::lock_guard lock(sectionMutex_);
        sections_[id] = section;
    }
    out = section;
    return 0;
}

// storyLines_ finds a story by id through weak pointers, while recentStoryLines_ holds the last
// used ones alive, each with the thread that read it. A story pushed out by another thread waits
// in leftStoryLines_ for its own reader to come back and release it, so that a thread does not
// usually pay for freeing what another one read.
int BookContent::getStoryLine(std::shared_ptr<IStoryLine>& out, SymbolID id, bool noCache) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<StoryLine>(id)) {
        out = cached;
        return 0;
    }
    bool keep = !noCache && readOnly();
    // Story lines no longer kept are let go outside the lock: their structures take a while.
    StoryLines letGo;
    if (keep) {
        std::lock_guard lock(storyLineMutex_);
        // Stories that wait for this thread are moved into letGo. It is declared outside the
        // locked scopes, so they are destroyed at the end of the method, after the lock is gone.
        takeLeftStoryLines(letGo);
        if (auto alive = liveStoryLine(id, letGo)) {
            out = alive;
            return 0;
        }
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("storyline"), id, stream);
    if (rc != 0) return rc;
    std::shared_ptr<IStoryLine> story;
    rc = StoryLineCreator(book_).createStoryLine(stream, story,
                                                 VZTObjectInfo(id, qzSymbol("storyline")), nullptr);
    if (rc != 0) return rc;
    if (!story) return 13;
    if (keep) {
        std::lock_guard lock(storyLineMutex_);
        // Another thread may have read the same story meanwhile: everyone shares the first.
        if (auto alive = liveStoryLine(id, letGo)) {
            out = alive;
            return 0;
        }
        // Reached when the id is new or its earlier story has died, so the assignment never
        // displaces a story still in use.
        storyLines_[id] = story;
        keepRecentStoryLine(story, std::this_thread::get_id(), letGo);
    }
    out = story;
    return 0;
}

// The caller must hold storyLineMutex_. A story found alive counts as used and moves to the recent
// end, which may push another one out into letGo.
std::shared_ptr<IStoryLine> BookContent::liveStoryLine(SymbolID id, StoryLines& letGo) {
    auto it = storyLines_.find(id);
    if (it == storyLines_.end()) return nullptr;
    auto alive = it->second.lock();
    if (alive) keepRecentStoryLine(alive, std::this_thread::get_id(), letGo);
    return alive;
}

// The caller holds storyLineMutex_ and owns letGo, which must outlive the lock. The list runs from
// the longest unused story at the front to the latest at the back.
void BookContent::keepRecentStoryLine(std::shared_ptr<IStoryLine> const& story,
                                      std::thread::id reader, StoryLines& letGo) {
    auto at = std::find_if(recentStoryLines_.begin(), recentStoryLines_.end(),
                           [&](KeptStoryLine const& kept) { return kept.story == story; });
    if (at != recentStoryLines_.end()) {
        // With stories A, B, C and a hit on A the list becomes B, C, A. The entry keeps the reader
        // it was first stored with, even when another thread has the hit.
        std::rotate(at, at + 1, recentStoryLines_.end());  // the latest use goes last
        return;
    }
    if (recentStoryLines_.size() >= kRecentStoryLines) {
        KeptStoryLine out = std::move(recentStoryLines_.front());
        recentStoryLines_.erase(recentStoryLines_.begin());
        // A story read by this thread can be released by it at once; one read by another thread is
        // set aside for that thread.
        if (out.reader == std::this_thread::get_id()) {
            letGo.push_back(std::move(out.story));
        } else {
            // The waiting list is bounded, since a reader may never come back. When it is full,
            // the oldest entry is released by the present thread after all.
            if (leftStoryLines_.size() >= kLeftStoryLines) {
                letGo.push_back(std::move(leftStoryLines_.front().story));
                leftStoryLines_.erase(leftStoryLines_.begin());
            }
            leftStoryLines_.push_back(std::move(out));
        }
    }
    // Room was made above, so the list does not grow beyond kRecentStoryLines.
    recentStoryLines_.push_back({story, reader});
}

// Needs storyLineMutex_ held by the caller. Only entries of the calling thread are taken; the
// others keep their order.
void BookContent::takeLeftStoryLines(StoryLines& letGo) {
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = leftStoryLines_.begin(); it != leftStoryLines_.end();) {
        if (it->reader != self) {
            ++it;
            continue;
        }
        letGo.push_back(std::move(it->story));
        // erase gives the iterator of the next entry, so the loop must not advance it as well.
        it = leftStoryLines_.erase(it);
    }
}

int BookContent::getRubyContent(std::shared_ptr<IRubyContent>& out, SymbolID id, bool* fromCache,
                                bool noCache) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<IRubyContent>(id)) {
        out = cached;
        // `fromCache` is set for a hit in either cache; the pointer may be null when the caller
        // does not care.
        if (fromCache) *fromCache = true;
        return 0;
    }
    if (!noCache) {
        std::lock_guard lock(rubyMutex_);
        for (auto it = rubyContents_.begin(); it != rubyContents_.end(); ++it) {
            if ((*it)->getRubyName() == id) {
                // The pointer is copied before the erase, which destroys the element that `it`
                // refers to. The hit then goes to the front, the place of the latest use.
                auto hit = *it;
                rubyContents_.erase(it);
                rubyContents_.insert(rubyContents_.begin(), hit);
                out = hit;
                if (fromCache) *fromCache = true;
                return 0;
            }
        }
    }
    // Set before the fragment is looked up, so it is false on every failing path below too.
    if (fromCache) *fromCache = false;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("ruby_content"), id, stream);
    if (rc != 0) return rc;
    std::shared_ptr<IRubyContent> ruby;
    rc = RubyContentCreator(book_).createRubyContent(
        stream, ruby, VZTObjectInfo(id, qzSymbol("ruby_content")), nullptr);
    if (rc != 0) return rc;
    if (!ruby) return 13;
    if (!noCache) {
        // The three most recently used ruby contents are kept.
        std::lock_guard lock(rubyMutex_);
        // The last entry is the one unused for longest. With C, B, A kept, reading D drops A and
        // leaves D, C, B.
        if (rubyContents_.size() >= 3) rubyContents_.pop_back();
        rubyContents_.insert(rubyContents_.begin(), ruby);
    }
    out = ruby;
    return 0;
}

// The location names the fragment to open and is also handed to the creator along with the stream.
// A null location gives 17.
int BookContent::readWordBoundaries(std::shared_ptr<_stream_info> const& location,
                                    std::vector<PropertyValue>& out) {
    if (!location) return 17;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(location->fragmentType, location->fragmentID, stream);
    if (rc != 0) return rc;
    return WordBoundaryCreator(book_).create(stream, location, out);
}

// ---- auxiliary data ----

int BookContent::getAuxiliaryData(std::shared_ptr<IAuxiliaryData>& out, SymbolID id, SymbolID owner) {
    if (id == 0) return 2;
    if (auto cached = fromObjectCache<IAuxiliaryData>(id)) {
        out = cached;
        return 0;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    int rc = lookupFragment(qzSymbol("auxiliary_data"), id, stream);
    if (rc != 0) return rc;
    // The owner counts only when the data is built here; an object from the object cache keeps the
    // owner it was made with.
    return AuxiliaryDataCreator(book_).createAuxiliaryData(owner, stream, out);
}

int BookContent::getAuxiliaryDataFor(SymbolID object, std::shared_ptr<IAuxiliaryData>& out) {
    if (object == 0) return 2;
    // The id of the data is worked out from the object's id, so the object need not be loaded to
    // find it. A result of 0 means that no id could be derived.
    SymbolID derived = derivedAuxiliaryDataId(book_, object);
    if (derived == 0) return 1;
    return getAuxiliaryData(out, derived, object);
}

int BookContent::getOrCreateAuxiliaryDataFor(SymbolID object, std::shared_ptr<IAuxiliaryData>& out) {
    int rc = getAuxiliaryDataFor(object, out);
    // Any failure leads on to creating the data, not only 13. When there is no factory, the code
    // of the first lookup is returned.
    if (rc == 0) return 0;
    std::shared_ptr<ObjectFactory> factory;
    if (!book_ || book_->getObjectFactory(factory) != 0 || !factory) return rc;
    return factory->createAuxiliaryData(object, out, false);
}

// ---- database books and position information ----

int BookContent::getObjectIdsOfType(SymbolID type, std::vector<std::string>& out) {
    // Only the local database of an editable book lists objects by type.
    std::shared_ptr<IDBStorage> database;
    // The tests run from left to right, so the book is asked for its database only when it exists
    // and the storage is of that kind.
    if (!book_ || !storage_ || storage_->getStorageType() != kDatabaseStorage ||
        book_->getDatabaseStorage(database) != 0 || !database) {
        return 19;
    }
    ISymbolTable* table = book_->getSymbolTable();
    // Types are compared as text from here on, because both the database property and the cached
    // objects give them in that form.
    std::string typeText = table ? table->getSymbolString(type) : std::string();
    if (typeText.empty()) return 13;
    auto property = std::make_shared<NoteFragmentProperty>("element_type", typeText);
    if (int rc = database->findFragmentsByProperty(property, out); rc != 0) {
        // Codes of the database have a numbering of their own and are translated before they leave
        // this class.
        return dbStorageResultToError(rc);
    }
    std::shared_ptr<ObjectCache> cache;
    // Without an object cache there are no unsaved changes to add, and the stored ids are the
    // whole answer.
    if (book_->getObjectCache(cache) != 0 || !cache) return 0;
    // New objects not saved yet are listed, deleted ones are not.
    auto objects = cache->getIterableObjectMap();
    for (auto const& [id, object] : *objects) {
        std::shared_ptr<ICoreObjectType> objectType;
        std::string text;
        if (!object || object->getType(objectType) != 0 || !objectType) continue;
        objectType->toString(text);
        if (text != typeText) continue;
        // If the database lists a and b, while the cache holds b as deleted and c as new, the
        // result is a and c. An object both stored and cached is not listed twice.
        auto at = std::find(out.begin(), out.end(), id);
        if (object->isDeleted()) {
            if (at != out.end()) out.erase(at);
        } else if (at == out.end()) {
            out.push_back(id);
        }
    }
    return 0;
}

int BookContent::getAnchorRecord(SymbolID anchor, AnchorRecord& out) {
    std::shared_ptr<IBookPositionInfo> positions;
    int rc = book_ ? book_->getBookPositionInfo(positions) : 1;
    if (rc != 0) return rc;
    // 1 stands for a missing book as well as for a book that succeeds without giving position
    // information.
    return positions ? positions->getAnchorRecord(anchor, out) : 1;
}

int BookContent::getSectionForPosition(Position const& position, SymbolID& section) {
    std::shared_ptr<IBookPositionInfo> positions;
    int rc = book_ ? book_->getBookPositionInfo(positions) : 1;
    if (rc != 0) return rc;
    return positions->getSectionForPosition(position, section);
}

int BookContent::createContentIterator(std::shared_ptr<IReadingOrder> order,
                                       std::shared_ptr<IContentIterator>& out,
                                       ConditionContextPtr context, bool freshObjects) {
    // A context given by the caller goes before the book's own, which is only the fallback; the
    // overload for a list of sections does the same.
    if (!context && book_) context = book_->getConditionContext();
    return ContentIterator::getInstance(book_, order, context, out, false, freshObjects);
}

int BookContent::createContentIterator(std::vector<SymbolID> const& sections,
                                       std::shared_ptr<IContentIterator>& out,
                                       ConditionContextPtr context, bool freshObjects) {
    if (!context && book_) context = book_->getConditionContext();
    return ContentIterator::getInstance(book_, sections, context, out, false, freshObjects);
}

int BookContent::createICUWordIterator(std::shared_ptr<IStructure> structure, int option,
                                       std::shared_ptr<IWordIterator>& out) {
    std::shared_ptr<ICUWordIterator> iterator;
    // When no iterator can be made, `out` is left untouched.
    if (int result = ICUWordIterator::getInstance(book_, option, iterator); result != 0) {
        return result;
    }
    // The caller gets the iterator even when it cannot be placed on the structure.
    int result = iterator->setStructure(structure, true, nullptr);
    out = std::move(iterator);
    // A code from this line comes with `out` already replaced, so the caller cannot take a
    // non-zero result to mean that there is no iterator.
    return result;
}

}  // namespace qzsdk
