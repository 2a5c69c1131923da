// A small key/value store attached to another object of the book, kept in a fragment of
// its own.
#include "model/AuxiliaryData.h"

#include "model/SectionMetadata.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {
constexpr int kAuxiliaryDataWriteFailed = IonWriter::kWriteFailed;
constexpr std::size_t kBucketHint = 10;

// A value that shares no list, property list or blob with the one it copies.
PropertyValue copyValue(PropertyValue const& value) {
    // Copying a PropertyValue can leave both copies pointing at the same list, property list or
    // blob, so these three kinds are rebuilt; the other kinds are returned as they are.
    switch (value.getKind()) {
        case PropertyValue::kList: {
            std::vector<PropertyValue> elements;
            value.asListCopy(elements);
            // Each element goes through this function again, so a property list held in a list, or
            // a list in a list, is separated at every depth.
            for (PropertyValue& element : elements) element = copyValue(element);
            return PropertyValue::fromList(elements);
        }
        case PropertyValue::kPropertyList: {
            auto list = value.asPropertyList();
            // A null property list has nothing to duplicate, and the value itself is returned.
            return list ? PropertyValue::fromPropertyList(list->duplicate()) : value;
        }
        case PropertyValue::kBlob: {
            int length = 0;
            std::uint8_t const* bytes = value.asBlob(&length);
            return PropertyValue::fromBlob(bytes, length);
        }
        default:
            return value;
    }
}

}  // namespace

// Keys are ids of the book's string table, not texts, so access by name needs the book. The owner
// is used only for the section metadata fallback and handed on by duplicate().
AuxiliaryData::AuxiliaryData(IDigitalBook* book, SymbolID owner)
    : VZTObject(book), values_(kBucketHint), book_(book), owner_(owner) {}

AuxiliaryData::~AuxiliaryData() = default;

// The copy has the same book, owner and object id as this one; the values go through copyValue, so
// changing a list in one does not show in the other.
std::shared_ptr<IAuxiliaryData> AuxiliaryData::duplicate() const {
    auto copy = std::make_shared<AuxiliaryData>(book_, owner_);
    if (SymbolID id = getIdSymbol(); id != 0)
        copy->setVZTId(std::make_shared<VZTIdBase>(id, book_));
    for (auto const& [key, value] : values_) copy->values_.emplace(key, copyValue(value));
    return copy;
}

// The own values come first. Only a key that is absent there goes on to the section metadata
// stored under the owner's id, and only with the flag, an owner and a book.
int AuxiliaryData::getValue(char const* name, PropertyValue& value, bool useSectionMetadata) {
    int rc = getValue(name, value);
    if (rc != result::kNotFound || !useSectionMetadata || owner_ == 0 || book_ == nullptr)
        return rc;
    std::shared_ptr<IBookContent> content;
    // A book that cannot give its content reports its own code here, whereas missing section
    // metadata below counts as an absent key.
    if (int got = book_->getBookContent(content); got != 0) return got;
    std::shared_ptr<ISectionMetadata> metadata;
    if (!content || content->getSectionMetadata(owner_, metadata) != 0 || !metadata) {
        return result::kNotFound;
    }
    return metadata->getPropertyByName(name, value);
}

int AuxiliaryData::getNames(std::vector<qzds::ImmutableString>& out) {
    qzds::IStringTable* strings = book_ != nullptr ? book_->getStringTable() : nullptr;
    if (strings == nullptr) return result::kMissingArgument;
    // The names come in the order of the hash map, which is unspecified, and are added behind what
    // `out` already holds.
    for (auto const& [key, value] : values_) out.push_back(strings->stringFromIndex(key));
    return 0;
}

int AuxiliaryData::setNewVztID() {
    std::shared_ptr<IVZTId> id;
    return setNewVZTIDInternal(id);
}

int AuxiliaryData::getValue(char const* name, PropertyValue& value) {
    qzds::IStringTable* strings = book_ != nullptr ? book_->getStringTable() : nullptr;
    if (strings == nullptr || name == nullptr) return result::kNotFound;
    // A name without an index gives 0 here, which findValue answers as absent.
    PropertyValue const* found = findValue(strings->findStringIndex(name, -1, false));
    if (found == nullptr) return result::kNotFound;
    value = *found;
    return 0;
}

int AuxiliaryData::setValue(char const* name, PropertyValue const& value) {
    qzds::IStringTable* strings = book_ != nullptr ? book_->getStringTable() : nullptr;
    if (strings == nullptr || name == nullptr) return result::kNotFound;
    // The lookup passes true where getValue passes false. An unset value takes the same way and
    // ends in setValueById removing the key.
    return setValueById(strings->findStringIndex(name, -1, true), value);
}

int AuxiliaryData::setValueById(qzstl::StringID const& key, PropertyValue const& value) {
    if (value.isUnset()) {
        values_.erase(key);
    } else {
        values_[key] = value;
    }
    return 0;
}

// The pointer leads into the map: it holds through insertions of other keys, but not past the
// removal of its own key.
PropertyValue const* AuxiliaryData::findValue(qzstl::StringID key) const {
    if (key == 0) return nullptr;
    auto it = values_.find(key);
    return it != values_.end() ? &it->second : nullptr;
}

SymbolID AuxiliaryData::getObjectType() {
    return qzSymbol("auxiliary_data");
}

int AuxiliaryData::getDependencies(VZTObjectInfoList&) {
    return 0;
}

// Writes one annotated struct with the id and a `metadata` list, in which each value is a struct
// of `key` and `value`. Empty data returns before the writer is looked at, so it succeeds even
// with a null writer.
int AuxiliaryData::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    // Data without values is no fragment.
    if (values_.empty()) return 0;
    if (!writer) return result::kMissingArgument;
    qzds::IStringTable* strings = book_ != nullptr ? book_->getStringTable() : nullptr;
    if (strings == nullptr) return result::kMissingArgument;
    if (writer->addAnnotation(qzSymbol("auxiliary_data")) != 0 ||
        writer->startContainer(0, tid_STRUCT) != 0) {
        return kAuxiliaryDataWriteFailed;
    }
    if (int rc = writer->writeSymbolField(qzSymbol("vzt_id"), getIdSymbol()); rc != 0) return rc;
    if (writer->startContainer(qzSymbol("metadata"), tid_LIST) != 0)
        return kAuxiliaryDataWriteFailed;
    // Keys are written as text, since their ids belong to this book's string table. The order of
    // the entries is the map's and may differ from one writing to the next.
    for (auto const& [key, value] : values_) {
        int length = 0;
        char const* text = strings->getString(key, &length);
        // A key that is no longer in the table cannot be written under its name.
        if (text == nullptr || length < 0) return result::kMissingArgument;
        if (writer->startContainer(0, tid_STRUCT) != 0 ||
            writer->writeString(qzSymbol("key"), text, length) != 0 ||
            writer->writePropertyValue(qzSymbol("value"), value) != 0 ||
            writer->finishContainer() != 0) {
            return kAuxiliaryDataWriteFailed;
        }
    }
    // The first call closes the `metadata` list, the second the struct around it.
    if (writer->finishContainer() != 0 || writer->finishContainer() != 0)
        return kAuxiliaryDataWriteFailed;
    return 0;
}

// Values are keyed by string, not by property name: setting a property stores nothing, getting one
// leaves `out` as it was, and both answer 0.
int AuxiliaryData::setProperty(PropertyName, PropertyValue const&) {
    return 0;
}

int AuxiliaryData::getProperty(PropertyName, PropertyValue&) {
    return 0;
}

}  // namespace qzsdk
