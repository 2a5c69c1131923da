// The book-wide document settings (language, hyphenation, orientation, target dimensions)
// of the `document_data` fragment.
#include "model/DocumentData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/BookMetadata.h"
#include "model/DigitalBook.h"
#include "model/ReadingOrderWrapper.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {}  // namespace

// Each setting is looked up in the document's own property list first; one that is missing or of
// the wrong kind is taken from the book metadata, stored in that list and noted in borrowed_. The
// typed lookups feed the borrow helpers, which serve most of the getters, and getPropertyList runs
// the getters once to fill the gaps. Serializing depends on the notes: the borrowed names are
// taken out of the list again before it is written. Hyphen dictionaries stand apart, as they are
// read from the list alone.
DocumentData::DocumentData(IDigitalBook* book)
    : VZTObject(book), properties_(createNewPropertyList(book)) {}

// Leaves out untouched when the value is not a symbol, so a caller can go on to the metadata with
// its output still unchanged.
int DocumentData::symbolSetting(PropertyName name, SymbolID& out) const {
    PropertyValue value = properties_->getProperty(name);
    if (!value.isSymbol()) return result::kFailed;
    out = value.getPayload();
    return 0;
}

// Accepts integers and floats; a float loses its fraction toward zero, so 1072.9 gives 1072 and
// -0.5 gives 0. The unit of the value is not looked at.
int DocumentData::dimensionSetting(PropertyName name, int& out) const {
    PropertyValue value = properties_->getProperty(name);
    if (value.isInteger()) {
        out = value.asInt();
        return 0;
    }
    if (!value.isFloat()) return result::kFailed;
    double number = std::trunc(static_cast<double>(value.asFloat()));
    // The range test comes before the cast because converting an out-of-range double to int is
    // undefined behaviour. It is written as a negated "inside" test so that NaN, which fails both
    // comparisons, is rejected too.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())) {
        return result::kFailed;
    }
    out = static_cast<int>(number);
    return 0;
}

// A missing book and a failed lookup both come back as null, and the lookup's own code is dropped;
// the getters turn null into kFailed.
std::shared_ptr<IMetadata> DocumentData::metadata() const {
    std::shared_ptr<IMetadata> found;
    if (book_ == nullptr || book_->getBookMetadata(found) != 0) return nullptr;
    return found;
}

// The name is recorded once however often the setting is borrowed, so getBorrowedProperties lists
// each name at its first borrowing.
void DocumentData::borrow(PropertyName name, PropertyValue const& value) {
    properties_->setProperty(name, value);
    if (std::find(borrowed_.begin(), borrowed_.end(), name) == borrowed_.end()) {
        borrowed_.push_back(name);
    }
}

// The member pointer lets one body serve every symbol setting whose metadata getter fills an int.
// On failure neither out nor the list changes, and the getter's own code is passed on.
int DocumentData::borrowSymbol(PropertyName name, int (IMetadata::*getter)(int&), SymbolID& out) {
    if (symbolSetting(name, out) == 0) return 0;
    std::shared_ptr<IMetadata> source = metadata();
    if (!source) return result::kFailed;
    int value = 0;
    int rc = (source.get()->*getter)(value);
    if (rc != 0) return rc;
    out = static_cast<SymbolID>(value);
    borrow(name, PropertyValue::fromSymbol(out));
    return 0;
}

// Same path as borrowSymbol, but the borrowed number is stored as an integer with the unit px.
int DocumentData::borrowDimension(PropertyName name, int (IMetadata::*getter)(int&), int& out) {
    if (dimensionSetting(name, out) == 0) return 0;
    std::shared_ptr<IMetadata> source = metadata();
    if (!source) return result::kFailed;
    int value = 0;
    int rc = (source.get()->*getter)(value);
    if (rc != 0) return rc;
    out = value;
    borrow(name, PropertyValue::fromInt(value, PropertyValue::px));
    return 0;
}

int DocumentData::getHyphens(SymbolID& out) {
    return borrowSymbol(qzSymbol("hyphens"), &IMetadata::getHyphens, out);
}

int DocumentData::getLanguage(qzds::ImmutableString& out) {
    PropertyName const name = qzSymbol("language");
    qzds::IStringTable* strings = book_ ? book_->getStringTable() : nullptr;
    PropertyValue value = properties_->getProperty(name);
    // A string in the list settles the matter: if its text cannot be had, that error is returned
    // and the metadata is not tried. Both branches read into a local first, so out changes only on
    // success.
    if (value.isString()) {
        qzds::ImmutableString text;
        int rc = value.asString(strings, text);
        if (rc != 0) return rc;
        out = text;
        return 0;
    }
    std::shared_ptr<IMetadata> source = metadata();
    if (!source) return result::kFailed;
    qzds::ImmutableString text;
    if (int rc = source->getLanguage(text); rc != 0) return rc;
    out = text;
    borrow(name, PropertyValue::fromString(strings, text));
    return 0;
}

// Appends to out without clearing it, so the caller's earlier elements stay in front. Nothing is
// borrowed here: a missing list is simply a failure.
int DocumentData::getHyphenDictionaries(std::vector<PropertyValue>& out) {
    PropertyValue value = properties_->getProperty(qzSymbol("hyphen_dictionary"));
    std::vector<PropertyValue> const* elements = nullptr;
    if (value.getKind() != PropertyValue::kList || !value.asList(&elements) || !elements) {
        return result::kFailed;
    }
    out.insert(out.end(), elements->begin(), elements->end());
    return 0;
}

int DocumentData::getPageProgressionDirection(SymbolID& out) {
    PropertyName const name = qzSymbol("page_progression_direction");
    if (symbolSetting(name, out) == 0) return 0;
    std::shared_ptr<IMetadata> source = metadata();
    if (!source) return result::kFailed;
    PropertyValue value;
    int rc = source->getMetadataValue("page_progression_direction", value, true);
    // Anything but the symbol rtl counts as ltr, including a failed metadata lookup. The caller
    // therefore gets a usable direction even with an error code, but only a successful lookup is
    // stored as borrowed.
    out = rc == 0 && value.isSymbol() && value.getPayload() == qzSymbol("rtl") ? qzSymbol("rtl")
                                                                               : qzSymbol("ltr");
    if (rc != 0) return rc;
    borrow(name, PropertyValue::fromSymbol(out));
    return 0;
}

int DocumentData::getOrientation(SymbolID& out) {
    return borrowSymbol(qzSymbol("orientation"), &IMetadata::getOrientation, out);
}

int DocumentData::getTargetWideDimension(int& out) {
    return borrowDimension(qzSymbol("target_WideDimension"), &IMetadata::getTargetWideDimension,
                           out);
}

int DocumentData::getTargetNarrowDimension(int& out) {
    return borrowDimension(qzSymbol("target_NarrowDimension"), &IMetadata::getTargetNarrowDimension,
                           out);
}

// A setting that is present with the wrong kind does not count as lacking, so it stays as it is
// here, whereas calling its getter directly would replace it from the metadata. The flag is set
// even if some getters failed, so later calls do not ask again.
int DocumentData::getPropertyList(std::shared_ptr<__PropertyList>& out) {
    if (!completed_) {
        // Each setting the document lacks is asked for once, borrowing it when the
        // metadata has it; what the getters answer does not matter here.
        auto lacks = [this](PropertyName name) { return !properties_->hasProperty(name, true); };
        SymbolID symbol = 0;
        int number = 0;
        qzds::ImmutableString text;
        if (lacks(qzSymbol("language"))) getLanguage(text);
        if (lacks(qzSymbol("hyphens"))) getHyphens(symbol);
        if (lacks(qzSymbol("orientation"))) getOrientation(symbol);
        if (lacks(qzSymbol("page_progression_direction"))) getPageProgressionDirection(symbol);
        if (lacks(qzSymbol("target_WideDimension"))) getTargetWideDimension(number);
        if (lacks(qzSymbol("target_NarrowDimension"))) getTargetNarrowDimension(number);
        completed_ = true;
    }
    out = properties_;
    return 0;
}

int DocumentData::getDependencies(VZTObjectInfoList& out) {
    return appendAuxiliaryDataDependencies(out);
}

int DocumentData::setProperty(PropertyName name, PropertyValue const& value) {
    properties_->setProperty(name, value);
    return 0;
}

// Reads the list as it stands, without borrowing, and returns 0 whether or not the setting is
// there.
int DocumentData::getProperty(PropertyName name, PropertyValue& out) {
    out = properties_->getProperty(name);
    return 0;
}

int DocumentData::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    if (!writer) return 17;
    if (writer->addAnnotation(qzSymbol("document_data")) != 0 ||
        writer->startContainer(0, tid_STRUCT) != 0) {
        return result::kWriterFailed;
    }
    // This has to come before the property list is written, since max_id goes out as part of that
    // list.
    if (auto* digital = dynamic_cast<DigitalBook*>(book_)) digital->raiseDocumentMaxId(*this);
    // Settings borrowed from the metadata belong to the metadata: the file keeps only its own.
    for (PropertyName name : borrowed_) properties_->unsetProperty(name, false);
    if (int rc = writer->writePropertyList(0, properties_, false); rc != 0) return rc;
    // The reading orders go into the same struct as the properties, as a list field after them.
    if (writer->startContainer(qzSymbol("reading_orders"), tid_LIST) != 0)
        return result::kWriterFailed;
    if (book_ == nullptr) return result::kFailed;
    std::shared_ptr<IBookContent> content;
    if (int rc = book_->getBookContent(content); rc != 0) return rc;
    if (!content) return result::kFailed;
    if (int rc = writeReadingOrders(*content, writer); rc != 0) return rc;
    // Two containers are open at this point: the first call closes the reading_orders list, the
    // second the struct around it.
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace qzsdk
