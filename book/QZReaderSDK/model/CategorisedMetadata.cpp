// Metadata of a book grouped by category: each category maps keys to one or more metadata
// entries, each with a value and a priority.
#include "model/CategorisedMetadata.h"

#include <cstring>
#include <utility>

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr int kCategorisedMetadataValueNotFound = 7;
constexpr char kBookIdKey[] = "book_id";

int writeText(IonWriter& writer, SymbolID field, qzds::ImmutableString const& text) {
    char const* chars = text.cstring();
    return writer.writeString(field, chars != nullptr ? chars : "",
                              static_cast<int>(chars != nullptr ? text.length() : 0)) == 0
               ? 0
               : result::kWriterFailed;
}

// An optional number of an entry: -1 is absent and not written.
int writeOptional(IonWriter& writer, SymbolID field, int value) {
    if (value == -1) return 0;
    return writer.writeInt64(field, value) == 0 ? 0 : result::kWriterFailed;
}

}  // namespace

CategorisedMetadatum::CategorisedMetadatum(std::shared_ptr<__Metadatum> metadatum)
    : metadatum_(std::move(metadatum)) {}

int CategorisedMetadatum::getValue(PropertyValue& out) const {
    if (!metadatum_ || metadatum_->value.isUnset()) return kCategorisedMetadataValueNotFound;
    out = metadatum_->value;
    return 0;
}

int CategorisedMetadatum::getPriority() const {
    return metadatum_ ? metadatum_->priority : -1;
}

int CategorisedMetadatum::write(std::shared_ptr<IonWriter>& writer) const {
    if (!writer) return 17;
    if (!metadatum_) return result::kFailed;
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (int rc = writeText(*writer, qzSymbol("key"), metadatum_->key); rc != 0) return rc;
    if (!metadatum_->value.isUnset()) {
        if (int rc = writer->writePropertyValue(qzSymbol("value"), metadatum_->value); rc != 0) {
            return rc;
        }
    }
    // Refinement, priority and id are read back with the entry: they are kept.
    if (int rc = writeOptional(*writer, qzSymbol("refines"), metadatum_->refines); rc != 0) {
        return rc;
    }
    if (int rc = writeOptional(*writer, qzSymbol("priority"), metadatum_->priority); rc != 0) {
        return rc;
    }
    if (int rc = writeOptional(*writer, qzSymbol("id"), metadatum_->id); rc != 0) return rc;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

CategorisedMetadata::CategorisedMetadata(IDigitalBook* book) : book_(book) {
    qzstl::StringID id = keyId(kBookIdKey, sizeof kBookIdKey - 1, true);
    if (id != 0) protectedKeys_.insert(id);
}

qzds::IStringTable* CategorisedMetadata::strings() const {
    return book_ != nullptr ? book_->getStringTable() : nullptr;
}

qzstl::StringID CategorisedMetadata::keyId(char const* text, unsigned length, bool add) const {
    qzds::IStringTable* table = strings();
    if (table == nullptr || text == nullptr) return 0;
    return table->findStringIndex(text, static_cast<int>(length), add);
}

int CategorisedMetadata::getCategory(qzds::ImmutableString& out) const {
    if (name_.cstring() == nullptr) return result::kFailed;
    out = name_;
    return 0;
}

int CategorisedMetadata::setCategory(qzds::ImmutableString const& name) {
    name_ = name;
    return 0;
}

int CategorisedMetadata::getMetadata(
    char const* key, std::vector<std::shared_ptr<ICategorisedMetadatum>>& out) const {
    out.clear();
    if (key == nullptr) return result::kNotFound;
    qzstl::StringID id = keyId(key, static_cast<unsigned>(std::strlen(key)), false);
    if (id == 0) return result::kNotFound;
    auto range = entries_.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out.empty() ? result::kNotFound : 0;
}

int CategorisedMetadata::setMetadata(
    char const* key, std::vector<std::shared_ptr<ICategorisedMetadatum>> const& list) {
    if (key == nullptr) return result::kFailed;
    qzstl::StringID id = keyId(key, static_cast<unsigned>(std::strlen(key)), true);
    if (id == 0) return result::kFailed;
    if (protectedKeys_.count(id) != 0) return result::kNotPossible;
    entries_.erase(id);
    for (auto const& metadatum : list) entries_.emplace(id, metadatum);
    return 0;
}

int CategorisedMetadata::getKeys(std::vector<qzds::ImmutableString>& out) const {
    qzds::IStringTable* table = strings();
    for (auto it = entries_.begin(); it != entries_.end(); it = entries_.upper_bound(it->first)) {
        out.emplace_back(table, it->first);
    }
    return 0;
}

int CategorisedMetadata::addMetadatum(qzds::ImmutableString const& key,
                                      std::shared_ptr<ICategorisedMetadatum> const& metadatum) {
    if (!metadatum) return result::kFailed;
    qzstl::StringID id = key.table() == strings() && key.id() != 0
                             ? key.id()
                             : keyId(key.cstring(), key.length(), true);
    // A key without text files under the empty string's id 0.
    auto first = entries_.find(id);
    if (first == entries_.end()) {
        entries_.emplace(id, metadatum);
        return 0;
    }
    int oldPriority = first->second->getPriority();
    int newPriority = metadatum->getPriority();
    if (oldPriority < newPriority) {
        entries_.erase(id);
        entries_.emplace(id, metadatum);
    } else if (oldPriority == newPriority) {
        entries_.emplace(id, metadatum);
    }
    return 0;
}

int CategorisedMetadata::write(std::shared_ptr<IonWriter>& writer) const {
    if (!writer) return 17;
    if (entries_.empty()) return 0;
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (name_.cstring() != nullptr) {
        if (int rc = writeText(*writer, qzSymbol("category"), name_); rc != 0) return rc;
    }
    if (writer->startContainer(qzSymbol("metadata"), tid_LIST) != 0) return result::kWriterFailed;
    for (auto const& [key, metadatum] : entries_) {
        if (!metadatum) continue;
        if (int rc = metadatum->write(writer); rc != 0) return rc;
    }
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

int writeCategorisedMetadata(std::shared_ptr<IonWriter>& writer,
                             std::vector<std::shared_ptr<ICategorisedMetadata>> const& categories) {
    if (!writer) return 17;
    // Only a book without categories has no value; empty categories write nothing of
    // their own inside it.
    if (categories.empty()) return 0;
    if (writer->addAnnotation(qzSymbol("book_metadata")) != 0 ||
        writer->startContainer(0, tid_STRUCT) != 0 ||
        writer->startContainer(qzSymbol("categorised_metadata"), tid_LIST) != 0) {
        return result::kWriterFailed;
    }
    for (auto const& category : categories) {
        if (!category) continue;
        if (int rc = category->write(writer); rc != 0) return rc;
    }
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace qzsdk
