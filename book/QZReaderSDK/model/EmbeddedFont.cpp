// A font file carried inside the book with the face it provides. Its bytes are a resource
// of the book's storage named by its `location`.
#include "model/EmbeddedFont.h"

#include <string>

#include "model/PropertyStructWriter.h"
#include "qzio/FileUtils.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

namespace {}  // namespace

// A font is a property list plus a compatibility value, and its methods work by reading that list.
// This constructor delegates first, so that the list and the book are in place, then writes the
// record's face over the list it was given; an empty family or location leaves the existing entry
// alone. The location string is the key to everything outside the object: getFontStream and
// getFontRecord resolve it through the book's storage, and getDependencies turns it into a
// reference to the raw font.
EmbeddedFont::EmbeddedFont(SymbolID const& id, std::shared_ptr<__PropertyList> const& properties,
                           EmbeddedFontRecord const& record, IDigitalBook* book)
    : EmbeddedFont(id, properties, book) {
    setProperty(qzSymbol("font_weight"), PropertyValue::fromSymbol(record.weight));
    setProperty(qzSymbol("font_style"), PropertyValue::fromSymbol(record.style));
    setProperty(qzSymbol("font_stretch"), PropertyValue::fromSymbol(record.stretch));
    compatibility_ = record.compatibility;
    qzds::IStringTable const* strings = book ? book->getStringTable() : nullptr;
    if (record.family.length() > 0) {
        setProperty(qzSymbol("font_family"), PropertyValue::fromString(strings, record.family));
    }
    if (record.location.length() > 0) {
        setProperty(qzSymbol("location"), PropertyValue::fromString(strings, record.location));
    }
}

// The list is shared with the caller, not copied, so later changes to properties show on both
// sides. It may be null; setProperty then creates one on first use.
EmbeddedFont::EmbeddedFont(SymbolID const& id, std::shared_ptr<__PropertyList> const& properties,
                           IDigitalBook* book)
    : VZTObject(book, std::make_shared<VZTIdBase>(id, book)), properties_(properties) {}

// The copy gets a property list of its own, so changing the duplicate leaves this font as it was.
// IVZTObject is a virtual base, so it has to be initialized here by the most derived class.
EmbeddedFont::EmbeddedFont(EmbeddedFont const& other)
    : IVZTObject(other),
      IEmbeddedFont(other),
      VZTObject(other),
      properties_(other.properties_ ? other.properties_->duplicate() : nullptr),
      compatibility_(other.compatibility_) {}

std::shared_ptr<IEmbeddedFont> EmbeddedFont::duplicate() const {
    // The copy constructor is private, which std::make_shared could not reach, hence the plain
    // new.
    return std::shared_ptr<EmbeddedFont>(new EmbeddedFont(*this));
}

int EmbeddedFont::setProperty(PropertyName name, PropertyValue const& value) {
    if (!properties_) properties_ = createNewPropertyList(book_);
    properties_->setProperty(name, value);
    return 0;
}

// Without a list, out keeps whatever the caller had in it and the result is still 0.
int EmbeddedFont::getProperty(PropertyName name, PropertyValue& out) {
    if (properties_) out = properties_->getProperty(name);
    return 0;
}

// Shared by getFontStream and getFontRecord, so both treat a missing list, a missing location and
// a location that is not a string alike, as kNotFound.
int EmbeddedFont::locationText(qzds::ImmutableString& out) const {
    if (!properties_) return result::kNotFound;
    PropertyValue value = properties_->getProperty(qzSymbol("location"));
    if (!value.isString()) return result::kNotFound;
    return value.asString(book_ ? book_->getStringTable() : nullptr, out);
}

int EmbeddedFont::getFontStream(std::shared_ptr<qzio::__ISimpleIStream>& out) {
    qzds::ImmutableString location;
    int rc = locationText(location);
    if (rc != 0) return rc;
    std::shared_ptr<IBookStorage> storage;
    // A font without a book reports the same code, 1, as a book that hands out no storage.
    rc = book_ ? book_->getBookStorage(storage) : 1;
    if (rc != 0) return rc;
    if (!storage) return 1;
    return storage->getResourceStream(out, location);
}

// Filled in order of what each part needs: the face from the list alone, then the location, then
// the stream and path from the storage. An early return hands back what has been gathered so far,
// without an error code.
EmbeddedFontRecord EmbeddedFont::getFontRecord() {
    EmbeddedFontRecord record;
    if (!properties_) return record;
    // A value that is not a symbol leaves the record's default, normal, in place.
    auto symbolOf = [&](PropertyName name, SymbolID& out) {
        PropertyValue value = properties_->getProperty(name);
        if (value.getKind() == PropertyValue::kSymbol) out = value.getPayload();
    };
    symbolOf(qzSymbol("font_weight"), record.weight);
    symbolOf(qzSymbol("font_style"), record.style);
    symbolOf(qzSymbol("font_stretch"), record.stretch);
    qzds::IStringTable* strings = book_ ? book_->getStringTable() : nullptr;
    PropertyValue family = properties_->getProperty(qzSymbol("font_family"));
    if (family.isString()) family.asString(strings, record.family);
    qzds::ImmutableString location;
    if (locationText(location) != 0) return record;
    record.location = location;
    std::shared_ptr<IBookStorage> storage;
    if (!book_ || book_->getBookStorage(storage) != 0 || !storage) return record;
    std::shared_ptr<qzio::__ISimpleIStream> data;
    // The stream and the path are asked for separately, so either can be present without the
    // other.
    if (storage->getResourceStream(data, location) == 0) record.data = data;
    qzds::ImmutableString path;
    if (storage->resolveResourcePath(path, location) == 0) record.resolvedPath = path;
    return record;
}

// The new id is also stored in the vzt_id property, because serialize writes the property list and
// the id would otherwise not follow the object into the book.
int EmbeddedFont::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    return setProperty(qzSymbol("vzt_id"), PropertyValue::fromBookSymbol(symbol));
}

int EmbeddedFont::getDependencies(VZTObjectInfoList& out) {
    if (properties_ && properties_->hasProperty(qzSymbol("location"), true)) {
        PropertyValue value = properties_->getProperty(qzSymbol("location"));
        // A font with no location is accepted and just adds no raw font, but a location of another
        // kind is an error.
        if (!value.isString()) return result::kNotPossible;
        qzds::ImmutableString text;
        int rc = value.asString(book_ ? book_->getStringTable() : nullptr, text);
        if (rc != 0) return rc;
        std::string name(text.cstring(), text.length());
        boost::filesystem::path path;
        qzio::FilenameUtils::stringToPath(path, name);
        ISymbolTable* symbols = book_ ? book_->getSymbolTable() : nullptr;
        // Only a relative location names a resource of the book. For example, res/font1 is
        // registered as a symbol and reported as a bcRawFont, while /fonts/font1 has a root
        // directory and is passed over.
        if (!name.empty() && !path.has_root_directory() && symbols) {
            SymbolID id = symbols->registerSymbol(name.data(), static_cast<int>(name.size()));
            out.push_back(std::make_shared<VZTObjectInfo>(id, qzSymbol("bcRawFont")));
        }
    }
    return appendAuxiliaryDataDependencies(out);
}

// The annotated struct of the properties; the flag is unused, there are no children to write.
int EmbeddedFont::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    return writePropertyStruct(writer, qzSymbol("font"), properties_);
}

}  // namespace qzsdk
