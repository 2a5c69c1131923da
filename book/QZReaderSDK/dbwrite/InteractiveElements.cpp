// The interactive elements of a database book: creating, finding, saving and committing them.
#include "dbwrite/InteractiveElements.h"

#include <string_view>

#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/SymbolTable.h"
#include "model/ObjectCache.h"
#include "model/VZTIdBase.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IDBStorage.h"
#include "storage/NoteFragment.h"

namespace qzsdk {

namespace {

// Keeps a book's interactive elements as objects in a shared cache and as fragments in its
// database, under the same id text. Names come from one symbol table for the process, which the
// serializer and the deserializer use too. A new element is created by the content, adds itself to
// the cache and is marked modified; a commit then walks the cache and stores or deletes each
// marked element. Lookup tries the cache first and the database second. The coordinator holds the
// cache and the storage that these paths share.
constexpr SymbolID kFirstKind = 10;
// The first six names are the kinds a content lists as its types: video is 10, audio 11, button
// 12, scrollable 13, slideshow 14 and webview 15. A new kind must stand directly after webview for
// this range to cover it, which moves all later ids.
constexpr SymbolID kLastRegisteredKind = 15;

// Ids 10 onward, in this order.
constexpr std::string_view kElementNames[] = {"video",
                                              "audio",
                                              "button",
                                              "scrollable",
                                              "slideshow",
                                              "webview",
                                              "zoomable",
                                              "figure",
                                              "specifi"
                                              "cation_version",
                                              "id",
                                              "binding_id",
                                              "facets",
                                              "media",
                                              "uri",
                                              "type",
                                              "player",
                                              "properties",
                                              "play_context",
                                              "view_mode",
                                              "user_interaction",
                                              "events",
                                              "completed",
                                              "images",
                                              "role",
                                              "click",
                                              "target",
                                              "state",
                                              "change_state",
                                              "children",
                                              "initial_visibility",
                                              "scroll_direction",
                                              "scroll_indicators",
                                              "circular_view",
                                              "transition_effect",
                                              "duration",
                                              "value",
                                              "unit",
                                              "zoom",
                                              "min",
                                              "max",
                                              "fade",
                                              "em",
                                              "ex",
                                              "lh",
                                              "vw",
                                              "vh",
                                              "vmin",
                                              "percent",
                                              "cm",
                                              "mm",
                                              "in",
                                              "pt",
                                              "px",
                                              "ms",
                                              "vertical",
                                              "horizontal",
                                              "show",
                                              "hide",
                                              "upstate",
                                              "downstate",
                                              "image_based",
                                              "enabled",
                                              "disabled",
                                              "inline",
                                              "fullscreen",
                                              "close",
                                              "default",
                                              "mp4",
                                              "mp3",
                                              "orientation_lock",
                                              "portrait",
                                              "landscape",
                                              "event_propagation",
                                              "bubble",
                                              "pass_through",
                                              "bounds",
                                              "x",
                                              "y",
                                              "w",
                                              "h",
                                              "stop",
                                              "editor_title",
                                              "editor_description",
                                              "editor_alttext",
                                              "editor_uri",
                                              "z_index",
                                              "zoom_lock",
                                              "play_images",
                                              "pause_images",
                                              "crop_region",
                                              "color",
                                              "inherit",
                                              "swipe_nav_order",
                                              "alt_text",
                                              "allow",
                                              "annotatable",
                                              "none",
                                              "editor_player",
                                              "editor_toggle",
                                              "editor_popup",
                                              "editor_single_button",
                                              "play_pause",
                                              "loop_count",
                                              "pause_in_new_page",
                                              "enter_view",
                                              "start",
                                              "poster",
                                              "png",
                                              "image_sequence",
                                              "toggle",
                                              "event",
                                              "exit_view",
                                              "jpg",
                                              "gif",
                                              "webp",
                                              "pause",
                                              "first_frame"};
// Ids follow from position, so the 117 names take 10 to 126, and `first_frame` is 126. Adjacent
// literals without a comma join into one entry; a comma lost by accident would shift every later
// id, and this count catches it. Two names swapped keep the count and pass unnoticed.
static_assert(std::size(kElementNames) == 117);

// The cache's key for an element: its id text.
class CoreIdText : public IVZTId {
  public:
    explicit CoreIdText(std::string text) : text_(std::move(text)) {}
    void toString(std::string& out) const override { out = text_; }
    bool equals(std::shared_ptr<ICoreObjectID> const& other) const override {
        return other && other->toString() == text_;
    }
    int getSymbol(SymbolID& out) const override {
        out = 0;
        return result::kNotFound;
    }

  private:
    std::string text_;
};

// The member order matters: the table is created on the chain, and members are destroyed in
// reverse, so the table goes before the memory it was made from.
struct ElementVocabulary {
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::SymbolTable> table;
};

// Gives the empty string both for an id without a name and for a vocabulary that could not be
// made. Callers treat empty as an unknown kind.
std::string interactiveElementsTextOf(SymbolID id) {
    unsigned length = 0;
    ionsdk::SymbolTable* table = interactiveElementSymbols();
    char const* text = table ? table->symbolToString(id, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

}  // namespace

// The returned pointer belongs to the static vocabulary and must not be deleted. It is null when
// the table could not be created.
ionsdk::SymbolTable* interactiveElementSymbols() {
    // Made once for the process, also when several books make their contents at once.
    static ElementVocabulary vocabulary;
    static std::once_flag made;
    std::call_once(made, [] {
        // Leaving early still counts as done for call_once, so a failed creation isn't tried again
        // in this process. Each later IEContent::create then fails as well.
        if (ionsdk::SymbolTable::createLocalSymbolTable(&vocabulary.chain, vocabulary.table) != 0)
            return;
        // Registration order sets the ids, so the names must go in exactly as the array lists
        // them.
        for (std::string_view name : kElementNames) {
            vocabulary.table->registerSymbol(name.data(), static_cast<unsigned>(name.size()));
        }
    });
    return vocabulary.table.get();
}

// ---- coordinator ----

SDKCoordinator::SDKCoordinator(std::shared_ptr<ICoreStorage> storage,
                               std::shared_ptr<ObjectCache> cache)
    : storage_(std::move(storage)),
      cache_(cache ? std::move(cache) : std::make_shared<ObjectCache>()) {}

// The caller receives its own shared reference. A storage replaced meanwhile through setStorage
// stays alive until the caller lets go of it.
int SDKCoordinator::getStorage(std::shared_ptr<ICoreStorage>& out) {
    std::lock_guard lock(mutex_);
    out = storage_;
    return 0;
}

int SDKCoordinator::setStorage(std::shared_ptr<ICoreStorage> const& storage) {
    std::lock_guard lock(mutex_);
    storage_ = storage;
    return 0;
}

int SDKCoordinator::getObjectCache(std::shared_ptr<ObjectCache>& out) {
    // Read without the mutex, unlike the storage: the cache is set in the constructor, and there
    // is no setter for it among these methods.
    out = cache_;
    return 0;
}

// ---- elements ----

InteractiveElement::InteractiveElement(IEContent* content, std::shared_ptr<ICoreObjectType> type,
                                       std::shared_ptr<ICoreObjectID> id,
                                       std::shared_ptr<CorePropertyList> properties)
    : CoreObject(std::move(type), std::move(id)), content_(content) {
    // A null list leaves the member as its declaration set it up. A list that is passed in is
    // shared with the caller, not copied.
    if (properties) properties_ = std::move(properties);
}

// Marks the element modified and puts it under its id text, which is what makes the next commit
// store it. The element must be owned by a shared_ptr, as the factory makes it, because
// shared_from_this throws otherwise. It also needs its content to be alive, since it holds only a
// plain pointer to it.
int InteractiveElement::addToObjectCache() {
    std::shared_ptr<ObjectCache> cache;
    if (!content_ || content_->getObjectCache(cache) != 0 || !cache) return result::kFailed;
    setModified();
    std::string text;
    if (id_) id_->toString(text);
    return cache->put(std::make_shared<CoreIdText>(text),
                      std::static_pointer_cast<IInteractiveElement>(shared_from_this()));
}

// Takes away the cache entry alone and clears the marks, so a commit no longer sees the element. A
// fragment already stored stays in the database, and getObject can read it from there again.
int InteractiveElement::removeFromObjectCache() {
    std::shared_ptr<ObjectCache> cache;
    if (!content_ || content_->getObjectCache(cache) != 0 || !cache) return result::kFailed;
    clearState();
    std::string text;
    if (id_) id_->toString(text);
    return cache->remove(std::make_shared<CoreIdText>(text));
}

// Writes to the property list and doesn't call setModified itself. A caller who wants the change
// stored can use addToObjectCache, which sets the mark.
int InteractiveElement::setProperty(PropertyName name, PropertyValue const& value) {
    return properties_->setProperty(name, value);
}

int InteractiveElement::getProperty(PropertyName name, PropertyValue& out) {
    return properties_->getProperty(name, out);
}

int InteractiveElement::getPropertyList(std::shared_ptr<CorePropertyList>& out) {
    // Hands out the element's own list, so changes made through it show in the element at once.
    out = properties_;
    return 0;
}

// ---- factory and serialisers ----

int IESDKFactory::createObject(std::shared_ptr<ICoreObjectType> const& type,
                               std::shared_ptr<ICoreObjectID> const& id,
                               std::shared_ptr<ICoreObject>& out) {
    return createObject(type, id, nullptr, out);
}

int IESDKFactory::createObject(std::shared_ptr<ICoreObjectType> const& type,
                               std::shared_ptr<ICoreObjectID> const& id,
                               std::shared_ptr<CorePropertyList> const& properties,
                               std::shared_ptr<ICoreObject>& out) {
    // The object must be made with make_shared, since it later calls shared_from_this. It is
    // handed out by way of IInteractiveElement, the interface to which the content casts it back.
    auto made = std::make_shared<InteractiveElement>(content_, type, id, properties);
    out = std::static_pointer_cast<IInteractiveElement>(made);
    return 0;
}

int IESerializer::serialize(std::shared_ptr<ICoreObject> const& object,
                            std::shared_ptr<qzio::__ISimpleOStream>& stream) {
    // Set on every call, so a serializer whose setting was changed in between still writes
    // elements in the same form.
    setAnnotate(true);
    return CoreSerializer::serialize(object, stream);
}

// ---- content ----

IEContent::IEContent(std::shared_ptr<SDKCoordinator> coordinator,
                     std::shared_ptr<IESerializer> serializer,
                     std::shared_ptr<IEDeserializer> deserializer)
    : coordinator_(std::move(coordinator)),
      serializer_(std::move(serializer)),
      deserializer_(std::move(deserializer)),
      factory_(std::make_shared<IESDKFactory>(this)),
      strings_(qzds::IStringTable::create()) {}

int IEContent::create(std::shared_ptr<SDKCoordinator> const& coordinator,
                      std::shared_ptr<IEContent>& out) {
    ionsdk::SymbolTable* symbols = interactiveElementSymbols();
    // Nothing can be read or written without the vocabulary, so this is tested before any part is
    // built.
    if (!symbols) return result::kFailed;
    auto serializer = std::make_shared<IESerializer>(nullptr, symbols->accessIonSymbolTable());
    auto deserializer = std::make_shared<IEDeserializer>(nullptr, symbols->accessIonSymbolTable());
    std::shared_ptr<IEContent> content(new IEContent(coordinator, serializer, deserializer));
    std::shared_ptr<IESDKFactory> factory;
    if (int rc = content->getFactory(factory); rc != 0) return rc;
    out = content;
    for (SymbolID id = kFirstKind; id <= kLastRegisteredKind; ++id) {
        std::string const name = interactiveElementsTextOf(id);
        // An empty name means that the vocabulary doesn't reach this id. For the range 10 to 15
        // that happens only if registering the names went wrong.
        if (name.empty()) return result::kNothingToWrite;
        content->kinds_.push_back(std::make_shared<CoreObjectType>(name.c_str()));
    }
    std::shared_ptr<qzds::IStringTable> strings;
    content->getStringTable(strings);
    // The content, the serializer and the deserializer all work on one string table. The
    // deserializer also gets the content's factory, so that the objects it builds are elements
    // tied to this content.
    serializer->setStringTable(strings);
    deserializer->setStringTable(strings);
    deserializer->setFactory(factory);
    return 0;
}

int IEContent::getObjectTypes(std::vector<std::shared_ptr<ICoreObjectType>>& out) {
    out = kinds_;
    return 0;
}

int IEContent::getFactory(std::shared_ptr<IESDKFactory>& out) {
    out = factory_;
    return 0;
}

int IEContent::getSerializer(std::shared_ptr<IESerializer>& out) {
    out = serializer_;
    return 0;
}

int IEContent::getDeserializer(std::shared_ptr<IEDeserializer>& out) {
    out = deserializer_;
    return 0;
}

int IEContent::getNamespace(std::string& out) {
    out = kNamespace;
    return 0;
}

int IEContent::getStringTable(std::shared_ptr<qzds::IStringTable>& out) {
    out = strings_;
    return 0;
}

int IEContent::getObjectCache(std::shared_ptr<ObjectCache>& out) {
    // This test also serves getObject, which uses the coordinator afterwards without a check of
    // its own.
    if (!coordinator_) return result::kFailed;
    return coordinator_->getObjectCache(out);
}

// Makes an element with a fresh id but neither caches nor stores it; until addToObjectCache is
// called, a commit won't see it. The kind isn't held to the six listed types: 16 gives an element
// of type `zoomable`. An id without a name ends with kNothingToWrite, and `out` is set only on
// success.
int IEContent::createObject(SymbolID kind, std::shared_ptr<IInteractiveElement>& out) {
    std::string const name = interactiveElementsTextOf(kind);
    if (name.empty()) return result::kNothingToWrite;
    auto type = std::make_shared<CoreObjectType>(name.c_str());
    std::string text;
    if (int rc = ids_.generateID(nullptr, text); rc != 0) return rc;
    std::shared_ptr<ICoreObjectID> id;
    if (int rc = ICoreObjectID::getInstance(text, id); rc != 0) return rc;
    std::shared_ptr<ICoreObject> made;
    if (int rc = factory_->createObject(type, id, made); rc != 0) return rc;
    auto element = std::dynamic_pointer_cast<IInteractiveElement>(made);
    if (!element) return result::kMissingArgument;
    out = element;
    return 0;
}

// Looks in the cache first, so that unsaved changes win over the stored state. An element read
// from the database isn't put into the cache by this method, so a caller who wants to change and
// commit it must add it.
int IEContent::getObject(std::shared_ptr<ICoreObjectID> const& id,
                         std::shared_ptr<IInteractiveElement>& out) {
    if (!id) return result::kMissingArgument;
    std::shared_ptr<ObjectCache> cache;
    if (int rc = getObjectCache(cache); rc != 0) return rc;
    std::string text;
    id->toString(text);
    std::shared_ptr<ICoreObject> cached;
    if (cache && cache->get(std::make_shared<CoreIdText>(text), cached) == 0) {
        // The cache can hold other kinds of object as well. An entry that isn't an interactive
        // element is passed over, and the database is asked instead.
        if (auto element = std::dynamic_pointer_cast<IInteractiveElement>(cached)) {
            out = element;
            return 0;
        }
    }
    std::shared_ptr<ICoreStorage> storage;
    coordinator_->getStorage(storage);
    auto database = std::dynamic_pointer_cast<IDBStorage>(storage);
    if (!database) return result::kFailed;
    std::shared_ptr<IFragment> fragment;
    if (int rc = database->getFragment(text.c_str(), fragment); rc != 0) {
        // A storage code may translate to 0, which would look like success with no element in
        // `out`. Such a case is turned into kNotFound; other failures keep their translated code.
        return dbStorageResultToError(rc) == 0 ? result::kNotFound : dbStorageResultToError(rc);
    }
    // This reference stays until the method returns, which keeps the bytes alive while the stream
    // below reads them. A missing fragment, a missing payload and a payload kind other than 0 all
    // end in kNotFound.
    std::shared_ptr<IPayload> payload = fragment ? fragment->getPayload() : nullptr;
    if (!payload || payload->getKind() != 0) return result::kNotFound;
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(payload->getData(),
                                                                 payload->getSize(), true);
    std::shared_ptr<ICoreObject> read;
    if (int rc = deserializer_->deserialize(stream, id, read); rc != 0) return rc;
    auto element = std::dynamic_pointer_cast<IInteractiveElement>(read);
    if (!element) return result::kMissingArgument;
    out = element;
    return 0;
}

// Writes one element to the database, or removes it. The marks on the element stay as they are;
// commit clears them once the write counts as final.
int IEContent::storeElement(std::shared_ptr<IInteractiveElement> const& element) {
    std::shared_ptr<ICoreStorage> storage;
    if (coordinator_) coordinator_->getStorage(storage);
    auto database = std::dynamic_pointer_cast<IDBStorage>(storage);
    if (!database || !element) return result::kFailed;
    std::shared_ptr<ICoreObjectID> id;
    if (int rc = element->getID(id); rc != 0) return rc;
    std::string text;
    if (id) id->toString(text);
    // Deletion is tested first, so an element both modified and deleted is removed and never
    // serialized. The code 14 from the delete is accepted like 0.
    if (element->isDeleted()) {
        int rc = database->deleteFragment(text.c_str());
        return rc != 0 && rc != 14 ? dbStorageResultToError(rc) : 0;
    }
    std::shared_ptr<qzio::__ISimpleOStream> stream;
    if (int rc = serializer_->serialize(element, stream); rc != 0) return rc;
    // Only this stream class gives access to its bytes, so a serializer that returned another kind
    // of stream ends in kFailed.
    auto* buffer = dynamic_cast<qzio::__SimpleOStream_SharedBuffer*>(stream.get());
    if (!buffer) return result::kFailed;
    auto payload = std::make_shared<VectorNotePayload>(
        std::make_shared<std::vector<std::uint8_t>>(*buffer->getBuffer()));
    auto fragment = std::make_shared<NoteFragment>(text, payload);
    if (int rc = database->putFragment(fragment); rc != 0) return dbStorageResultToError(rc);
    return 0;
}

// Stores the marked elements but opens no transaction itself. A caller that has one passes
// `afterCommit` and runs the collected steps after its own commit succeeds; if it rolls back and
// drops them, the marks remain and the next commit writes the elements again. With null the steps
// run here before the return.
int IEContent::commit(bool purge, std::vector<std::function<void()>>* afterCommit) {
    std::shared_ptr<ICoreStorage> storage;
    if (coordinator_) coordinator_->getStorage(storage);
    // Tested before the walk, so that a storage that is no database fails even when no element has
    // changed.
    if (!std::dynamic_pointer_cast<IDBStorage>(storage)) return result::kFailed;
    std::shared_ptr<ObjectCache> cache;
    if (int rc = getObjectCache(cache); rc != 0) return rc;
    std::vector<std::function<void()>> steps;
    {
        auto view = cache->getIterableObjectMap();
        for (auto const& [key, object] : *view) {
            auto element = std::dynamic_pointer_cast<IInteractiveElement>(object);
            // Anything else in the shared cache, and elements without a mark, are left alone.
            if (!element || !(element->isDeleted() || element->isModified())) continue;
            // The first failure returns with the steps not yet run, so even elements stored
            // earlier in the loop keep their marks and are taken up again next time.
            if (int rc = storeElement(element); rc != 0) return rc;
            if (!element->isDeleted()) {
                // Three cases follow the write. A modified element loses its mark, a deleted one
                // leaves the cache if `purge` is set, and a deleted one without `purge` stays
                // cached with its mark. The lambdas hold shared references, so the element and the
                // cache live until the step has run.
                steps.push_back([element] { element->clearState(); });
            } else if (purge) {
                steps.push_back(
                    [cache, text = key] { cache->remove(std::make_shared<CoreIdText>(text)); });
            }
        }
    }
    // The view's block has ended here, so a step may remove entries without changing the map under
    // the loop.
    if (afterCommit) {
        // Appended behind the steps already in the list, so one caller can gather those of several
        // commits.
        for (auto& step : steps) afterCommit->push_back(std::move(step));
    } else {
        for (auto const& step : steps) step();
    }
    return 0;
}

}  // namespace qzsdk
