#include "model/CategorisedMetadata.h"

#include <cstring>
#include <utility>

#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

namespace {

constexpr int kFailed = 1;
constexpr int kValueNotFound = 7;
constexpr int kNotFound = 13;
constexpr int kNotOffered = 19;
constexpr char kBookIdKey[] = "book_id";

}  // namespace

CategorisedMetadatum::CategorisedMetadatum(std::shared_ptr<__Metadatum> metadatum)
    : metadatum_(std::move(metadatum)) {}

int CategorisedMetadatum::getValue(PropertyValue& out) const {
    if (!metadatum_ || metadatum_->value.isUnset()) return kValueNotFound;
    out = metadatum_->value;
    return 0;
}

int CategorisedMetadatum::getPriority() const { return metadatum_ ? metadatum_->priority : -1; }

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
    if (name_.cstring() == nullptr) return kFailed;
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
    if (key == nullptr) return kNotFound;
    qzstl::StringID id = keyId(key, static_cast<unsigned>(std::strlen(key)), false);
    if (id == 0) return kNotFound;
    auto range = entries_.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out.empty() ? kNotFound : 0;
}

int CategorisedMetadata::setMetadata(
    char const* key, std::vector<std::shared_ptr<ICategorisedMetadatum>> const& list) {
    if (key == nullptr) return kFailed;
    qzstl::StringID id = keyId(key, static_cast<unsigned>(std::strlen(key)), true);
    if (id == 0) return kFailed;
    if (protectedKeys_.count(id) != 0) return kNotOffered;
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
    if (!metadatum) return kFailed;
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

}  // namespace qzsdk
