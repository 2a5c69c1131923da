// A resource: media the book's content refers to by name. Its properties say where the
// bytes lie; the book's storage serves them.
#include "model/Resource.h"

#include <cstring>
#include <string>

#include "dbwrite/InteractiveElements.h"
#include "model/ObjectCache.h"
#include "model/PropertyStructWriter.h"
#include "qzio/FileUtils.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

namespace {

// Turns a resource's properties into the bytes, the path and the dependency list of its media.
// getLocation finds the name, which the book's storage then opens or resolves to a path; an
// interactive element is first sought in the object cache and serialised from there. A tiled
// resource holds a grid of names under `qz.tiles`, and each tile is opened through the same
// storage route. The property list is shared with whoever passed it in, while duplicate gives the
// copy a list of its own. As a dependency, a name counts only when it is not empty and has no root
// directory.
bool isRelativeName(std::string const& text) {
    boost::filesystem::path path;
    qzio::FilenameUtils::stringToPath(path, text);
    return !text.empty() && !path.has_root_directory();
}

}  // namespace

Resource::Resource(SymbolID const& name, std::shared_ptr<__PropertyList> const& properties,
                   IDigitalBook* book)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)), properties_(properties) {
    // A virtual call in a constructor reaches this class's own setProperty, which creates a list
    // if the given one is null. Otherwise the name is written into the caller's list, where its
    // other holders see it too.
    setProperty(qzSymbol("resource_name"), PropertyValue::fromBookSymbol(name));
}

Resource::Resource(std::shared_ptr<__PropertyList> const& properties, IDigitalBook* book)
    : VZTObject(book), properties_(properties) {}

// The virtual base IVZTObject has to be initialised here by the most derived class, or it would be
// default-constructed instead of copied. The property list is duplicated so that setting a
// property on the copy leaves the original's list alone.
Resource::Resource(Resource const& other)
    : IVZTObject(other),
      IResource(other),
      VZTObject(other),
      properties_(other.properties_ ? other.properties_->duplicate() : nullptr),
      compatibility_(other.compatibility_),
      path_(other.path_) {}

std::shared_ptr<IResource> Resource::duplicate() const {
    // The copy constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<Resource>(new Resource(*this));
}

char const* Resource::getLocation() const {
    if (!properties_ || !book_) return nullptr;
    PropertyName name = qzSymbol("location");
    // `manifest` is tried only when `location` is absent. A `location` that is present but not a
    // string gives null, without a second try.
    if (!properties_->hasProperty(name, true)) {
        name = qzSymbol("manifest");
        if (!properties_->hasProperty(name, true)) return nullptr;
    }
    PropertyValue value = properties_->getProperty(name);
    if (!value.isString()) return nullptr;
    qzds::IStringTable* strings = book_->getStringTable();
    if (!strings) return nullptr;
    qzstl::StringID id = value.asStringID();
    // A pointer to text held by the local value might not outlive this call, so inline text is
    // exchanged for its string table id and the table's text is returned.
    if (value.getKind() == PropertyValue::kInlineString) {
        char const* text = value.asRawString(strings);
        if (!text) return nullptr;
        id = strings->findStringIndex(text, static_cast<int>(std::strlen(text)), true);
    }
    if (!strings->isValidIndex(id)) return nullptr;
    return strings->getString(id, nullptr);
}

SymbolID Resource::getResourceName() const {
    if (!properties_ || !properties_->hasProperty(qzSymbol("resource_name"), true)) return 0;
    return properties_->getProperty(qzSymbol("resource_name")).getPayload();
}

int Resource::openByLocation(std::shared_ptr<qzio::__ISimpleIStream>& out,
                             char const* location) const {
    std::shared_ptr<IBookStorage> storage;
    // Without a book the code becomes 1, the same as for a book that reports success but hands out
    // no storage.
    int rc = book_ ? book_->getBookStorage(storage) : 1;
    if (rc != 0) return rc;
    if (!storage) return 1;
    qzds::IStringTable* strings = book_->getStringTable();
    qzds::ImmutableString name =
        strings ? strings->registerString(location, static_cast<int>(std::strlen(location)))
                : qzds::ImmutableString(location, std::strlen(location));
    return storage->getResourceStream(out, name);
}

int Resource::getResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out) {
    char const* location = getLocation();
    if (!location) return result::kNotFound;
    // The cached element is tried first because it can hold edits the storage lacks. A code other
    // than kNotInMemory, such as that of a malformed id, is final and does not lead to the
    // storage.
    if (isInMemoryObject()) {
        int rc = openInMemoryElement(out, location);
        // An element that is not held in memory is read from the storage.
        if (rc != kNotInMemory) return rc;
    }
    return openByLocation(out, location);
}

bool Resource::isInMemoryObject() const {
    if (!properties_ || !properties_->hasProperty(qzSymbol("format"), true)) return false;
    PropertyValue format = properties_->getProperty(qzSymbol("format"));
    // Only a symbol counts; a `format` stored as a string leaves the resource an ordinary one.
    return format.isSymbol() && format.getPayload() == qzSymbol("pobject");
}

int Resource::openInMemoryElement(std::shared_ptr<qzio::__ISimpleIStream>& out,
                                  char const* location) const {
    std::shared_ptr<ObjectCache> cache;
    std::shared_ptr<IEContent> elements;
    // A missing book, cache or interactive content is not reported as an error here, since the
    // caller can still turn to the storage.
    if (!book_ || book_->getObjectCache(cache) != 0 || !cache ||
        book_->getInteractiveContent(elements) != 0 || !elements) {
        return kNotInMemory;
    }
    std::shared_ptr<ICoreObjectID> id;
    // The cache is searched by the text of the id, so the location is first made into an id and
    // then written back as text.
    if (int rc = ICoreObjectID::getInstance(location, id); rc != 0) return rc;
    std::shared_ptr<ICoreObject> cached;
    if (cache->getByText(id->toString(), cached) != 0) return kNotInMemory;
    auto element = std::dynamic_pointer_cast<IInteractiveElement>(cached);
    if (!element) return kNotInMemory;
    std::shared_ptr<IESerializer> serializer;
    if (int rc = elements->getSerializer(serializer); rc != 0) return rc;
    if (!serializer) return kNotInMemory;
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<qzio::__ISimpleOStream> buffer =
        std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    // A failed serialisation falls back to the storage, whereas a failure to get the serialiser is
    // returned to the caller.
    if (serializer->serialize(element, buffer) != 0) return kNotInMemory;
    out = std::make_shared<qzio::__SimpleIStream_Buffer>(
        bytes->data(), static_cast<unsigned>(bytes->size()), true);
    return 0;
}

int Resource::setProperty(PropertyName name, PropertyValue const& value) {
    if (!properties_) properties_ = createNewPropertyList(book_);
    properties_->setProperty(name, value);
    // The kept path was resolved from the old name, so it is dropped and getResourcePath resolves
    // it anew. A path given through setResourcePath is dropped as well. Changes made directly on
    // the list from getPropertyList do not pass through here and leave the path as it is.
    if (name == qzSymbol("location") || name == qzSymbol("manifest")) path_ = {};
    return 0;
}

int Resource::getProperty(PropertyName name, PropertyValue& out) {
    // Without a list `out` keeps what the caller put in it and the code is still 0, so 0 does not
    // prove that the property exists.
    if (properties_) out = properties_->getProperty(name);
    return 0;
}

int Resource::getResourcePath(qzds::ImmutableString& out) {
    // An empty path means "not resolved yet", so a path set through setResourcePath is returned
    // without asking the storage. Only a success is kept; after a failure the next call tries
    // again.
    if (path_.length() == 0) {
        char const* location = getLocation();
        if (!location) return result::kNotFound;
        std::shared_ptr<IBookStorage> storage;
        int rc = book_ ? book_->getBookStorage(storage) : 1;
        if (rc != 0) return rc;
        if (!storage) return 1;
        qzds::ImmutableString resolved;
        rc = storage->resolveResourcePath(resolved,
                                          qzds::ImmutableString(location, std::strlen(location)));
        if (rc != 0) return rc;
        path_ = resolved;
    }
    out = path_;
    return 0;
}

int Resource::getTileResourceStream(std::shared_ptr<qzio::__ISimpleIStream>& out, unsigned row,
                                    unsigned column) const {
    if (!properties_ || !properties_->hasProperty(qzSymbol("qz.tiles"), true))
        return result::kNotFound;
    PropertyValue tiles = properties_->getProperty(qzSymbol("qz.tiles"));
    // The grid is a list of rows, each a list of names: row 1, column 2 is the third name of the
    // second list. Rows may differ in length, so the column is checked against its own row.
    std::vector<PropertyValue> const* rows = nullptr;
    if (tiles.getKind() != PropertyValue::kList || !tiles.asList(&rows) || !rows ||
        row >= rows->size()) {
        return result::kNotFound;
    }
    std::vector<PropertyValue> const* columns = nullptr;
    PropertyValue const& line = (*rows)[row];
    if (line.getKind() != PropertyValue::kList || !line.asList(&columns) || !columns ||
        column >= columns->size()) {
        return result::kNotFound;
    }
    PropertyValue const& tile = (*columns)[column];
    if (!tile.isString() || !book_) return result::kNotFound;
    char const* text = tile.asRawString(book_->getStringTable());
    if (!text) return result::kNotFound;
    return openByLocation(out, text);
}

bool Resource::isTiled() const {
    return properties_ && properties_->hasProperty(qzSymbol("qz.tiles"), true);
}

int Resource::getTileStringIDs(std::vector<qzstl::StringID>& out) const {
    if (!isTiled()) return result::kNotFound;
    PropertyValue tiles = properties_->getProperty(qzSymbol("qz.tiles"));
    std::vector<PropertyValue> const* rows = nullptr;
    // A value that is not a list still gives 0 and adds nothing.
    if (!tiles.asList(&rows) || !rows) return 0;
    for (PropertyValue const& line : *rows) {
        std::vector<PropertyValue> const* columns = nullptr;
        if (!line.asList(&columns) || !columns) continue;
        for (PropertyValue const& tile : *columns) {
            // Rows that are not lists and tiles of another kind are skipped, so a position in
            // `out` need not match a position in the grid.
            if (tile.getKind() == PropertyValue::kString) out.push_back(tile.asStringID());
        }
    }
    return 0;
}

int Resource::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    // getResourceName reads the property and not the object id, so both have to receive the new
    // symbol.
    return setProperty(qzSymbol("resource_name"), PropertyValue::fromBookSymbol(symbol));
}

// Relative text such as `img/a.jpg` is registered as a symbol and added as `bcRawMedia`; text with
// a root directory, such as `/img/a.jpg`, adds nothing and returns 0. The book must not be null,
// which getDependencies checks before it calls this.
int Resource::appendMediaDependency(PropertyValue const& value, VZTObjectInfoList& out) const {
    qzds::ImmutableString text;
    int rc = value.asString(book_->getStringTable(), text);
    if (rc != 0) return rc;
    std::string name(text.cstring(), text.length());
    if (!isRelativeName(name)) return 0;
    ISymbolTable* symbols = book_->getSymbolTable();
    if (!symbols) return 0;
    SymbolID id = symbols->registerSymbol(name.data(), static_cast<int>(name.size()));
    out.push_back(std::make_shared<VZTObjectInfo>(id, qzSymbol("bcRawMedia")));
    return 0;
}

int Resource::getDependencies(VZTObjectInfoList& out) {
    if (!properties_ || !book_) return appendAuxiliaryDataDependencies(out);
    // A property that is absent or not a list adds nothing, and elements that are not symbols are
    // passed over, so callers need no test of their own.
    auto symbolsOf = [&](PropertyName name) {
        std::vector<PropertyValue> const* elements = nullptr;
        PropertyValue value = properties_->getProperty(name);
        if (value.getKind() != PropertyValue::kList || !value.asList(&elements) || !elements)
            return;
        for (PropertyValue const& element : *elements) {
            if (element.isSymbol()) {
                out.push_back(std::make_shared<VZTObjectInfo>(element.getPayload(),
                                                              qzSymbol("external_resource")));
            }
        }
    };
    symbolsOf(qzSymbol("referred_resources"));
    if (properties_->hasProperty(qzSymbol("location"), true)) {
        PropertyValue location = properties_->getProperty(qzSymbol("location"));
        // Ends the collection early: what was appended before stays in `out`, while variants,
        // thumbnails, tiles and auxiliary data are not reached.
        if (!location.isString()) return result::kNotPossible;
        int rc = appendMediaDependency(location, out);
        if (rc != 0) return rc;
    }
    symbolsOf(qzSymbol("qz.variants"));
    if (properties_->hasProperty(qzSymbol("thumbnails"), true)) {
        out.push_back(std::make_shared<VZTObjectInfo>(
            properties_->getProperty(qzSymbol("thumbnails")).getPayload(),
            qzSymbol("external_resource")));
    }
    std::vector<PropertyValue> const* rows = nullptr;
    PropertyValue tiles = properties_->getProperty(qzSymbol("qz.tiles"));
    if (tiles.getKind() == PropertyValue::kList && tiles.asList(&rows) && rows) {
        for (PropertyValue const& line : *rows) {
            std::vector<PropertyValue> const* columns = nullptr;
            if (!line.asList(&columns) || !columns) continue;
            for (PropertyValue const& tile : *columns) {
                // The code is not looked at, so a tile whose text cannot be read does not stop the
                // others, unlike a failing `location`.
                if (tile.isString()) appendMediaDependency(tile, out);
            }
        }
    }
    return appendAuxiliaryDataDependencies(out);
}

// The annotated struct of the properties; the flag is unused, there are no children to write.
int Resource::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    return writePropertyStruct(writer, qzSymbol("external_resource"), properties_);
}

}  // namespace qzsdk
