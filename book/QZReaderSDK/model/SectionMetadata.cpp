// Free metadata of one section: title, kicker, author, flags. Values the fragment does not
// hold are looked up in the section's auxiliary data.
#include "model/SectionMetadata.h"

#include <cstring>

#include "model/AuxiliaryData.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

// Answers questions about one section from two sources, in this order: the property list made with
// the object, then the auxiliary data that the book's content holds for the section's id. The
// string and bool getters send a fixed property name through stringValue or boolValue to lookup,
// which turns to lookupAuxiliaryValue when the list has no such value. The auxiliary data is kept
// in auxiliaryData_ once fetched, so what a getter without fallback finds depends on the calls
// made before it.
constexpr int kSectionMetadataNotFound = 7;
constexpr int kSectionMetadataWrongKind = 8;

}  // namespace

SectionMetadata::SectionMetadata(IDigitalBook* book, SymbolID id)
    : book_(book), properties_(createNewPropertyList(book)), id_(id) {}

void SectionMetadata::setMetadataProperty(PropertyName name, PropertyValue const& value) {
    if (properties_) properties_->setProperty(name, value, true, nullptr);
}

int SectionMetadata::getId(SymbolID& out) {
    out = id_;
    return 0;
}

// A value set in the property list wins over the auxiliary data. The code of the auxiliary lookup
// is not passed on; callers judge by whether the value is still unset.
PropertyValue SectionMetadata::lookup(PropertyName name, bool withFallback) {
    PropertyValue value = properties_ ? properties_->getProperty(name) : PropertyValue::Unset;
    if (!value.isUnset()) return value;
    // `mime` consults auxiliary data only once another getter has loaded it.
    if (!withFallback && !auxiliaryData_) return value;
    std::string key(qzSymbolText(name));
    lookupAuxiliaryValue(key, value);
    return value;
}

// The text is read into a local first, so `out` changes only on success. On 7, 8 or a code from
// asString the caller's string keeps its old content.
int SectionMetadata::stringValue(PropertyName name, qzds::ImmutableString& out,
                                 bool withFallback) {
    PropertyValue value = lookup(name, withFallback);
    if (value.isUnset()) return kSectionMetadataNotFound;
    if (!value.isString()) return kSectionMetadataWrongKind;
    qzds::ImmutableString text;
    int rc = value.asString(book_ ? book_->getStringTable() : nullptr, text);
    if (rc != 0) return rc;
    out = text;
    return 0;
}

// Unlike stringValue this makes no check of the kind: whatever value is set goes through asBool,
// so the result is 0 or 7.
int SectionMetadata::boolValue(PropertyName name, bool& out) {
    PropertyValue value = lookup(name, true);
    if (value.isUnset()) return kSectionMetadataNotFound;
    out = value.asBool();
    return 0;
}

int SectionMetadata::getSectionTitle(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("section_title"), out);
}
int SectionMetadata::getMime(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("mime"), out, false);
}
int SectionMetadata::getSectionKicker(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("section_kicker"), out);
}
int SectionMetadata::getSectionDescription(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("section_description"), out);
}
int SectionMetadata::getSectionAuthor(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("section_author"), out);
}
int SectionMetadata::getSectionDateCreated(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("section_date_created"), out);
}
int SectionMetadata::getSectionTags(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("section_tags"), out);
}
int SectionMetadata::isAdvertisement(bool& out) {
    return boolValue(qzSymbol("is_advertisement"), out);
}
int SectionMetadata::getSmoothScrolling(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("smooth_scrolling"), out);
}
int SectionMetadata::isHiddenFromToc(bool& out) {
    return boolValue(qzSymbol("hide_from_toc"), out);
}
int SectionMetadata::getSectionLayout(qzds::ImmutableString& out) {
    return stringValue(qzSymbol("section_layout"), out);
}
int SectionMetadata::hasAudio(bool& out) { return boolValue(qzSymbol("has_audio"), out); }
int SectionMetadata::hasVideo(bool& out) { return boolValue(qzSymbol("has_video"), out); }
int SectionMetadata::hasSlideshow(bool& out) { return boolValue(qzSymbol("has_slideshow"), out); }

// The missing list is tested first, so an object without one answers 1 even for a null name.
int SectionMetadata::getPropertyByName(char const* name, PropertyValue& out) {
    if (!properties_) return 1;
    if (!name || !book_ || !book_->getSymbolTable()) return 13;
    SymbolID id = book_->getSymbolTable()->stringToSymbol(name, static_cast<int>(std::strlen(name)));
    // Symbol 0 means the table gave no symbol for the name. It is treated as an absent property
    // and ends as 13.
    PropertyValue value = id == 0 ? PropertyValue::Unset : properties_->getProperty(id);
    if (value.isUnset()) return 13;
    out = value;
    return 0;
}

// A missing book, content or auxiliary data gives 0 with `out` untouched, so a caller has to test
// the value as well as the code. A miss is not remembered: while auxiliaryData_ is empty, each
// call asks the book again.
int SectionMetadata::lookupAuxiliaryValue(std::string const& key, PropertyValue& out) {
    if (!auxiliaryData_) {
        if (!book_) return 0;
        std::shared_ptr<IBookContent> content;
        int rc = book_->getBookContent(content);
        if (rc != 0) return rc;
        if (!content) return 0;
        std::shared_ptr<IAuxiliaryData> data;
        rc = content->getAuxiliaryDataFor(id_, data);
        if (rc != 0) return rc;
        // Only the book's own auxiliary data is kept; it answers for the section from now on.
        if (std::dynamic_pointer_cast<AuxiliaryData>(data)) auxiliaryData_ = std::move(data);
    }
    if (!auxiliaryData_) return 0;
    return auxiliaryData_->getValue(key.c_str(), out);
}

}  // namespace qzsdk
