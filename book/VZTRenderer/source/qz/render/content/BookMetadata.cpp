// Reading the book's categorised metadata: a key's first value, as text, and feature switches.
#include "qz/render/content/BookMetadata.h"

#include <memory>
#include <vector>

#include "model/CategorisedMetadata.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

// Looks up book metadata in three layers, each built on the one before: the raw first value, that
// value as text, and a feature switch that compares the text. A null name, a failed lookup, an
// empty list or a null first entry all end as false, so callers can't tell a missing value from a
// failed read.
bool readBookMetadataValue(qzsdk::IDigitalBook& book, const char* category, const char* key,
                           qzsdk::PropertyValue& out) {
    if (category == nullptr || key == nullptr) return false;
    std::shared_ptr<qzsdk::ICategorisedMetadata> metadata;
    if (book.getCategorisedMetadata(category, metadata) != 0 || !metadata) return false;
    std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>> values;
    if (metadata->getMetadata(key, values) != 0 || values.empty() || !values.front()) return false;
    return values.front()->getValue(out) == 0;
}

bool readBookMetadataString(qzsdk::IDigitalBook& book, const char* category, const char* key,
                            std::string& out) {
    qzsdk::PropertyValue value;
    if (!readBookMetadataValue(book, category, key, value) || !value.isString()) return false;
    int length = 0;
    // The text is copied by its returned length, not up to a terminator, and out is written only
    // once every check has passed.
    const char* text = value.asRawString(book.getStringTable(), length);
    if (text == nullptr || length < 0) return false;
    out.assign(text, static_cast<size_t>(length));
    return true;
}

// The comparison is exact: a missing key, a value that is not a string or "Enabled" all read as
// off.
bool bookFeatureEnabled(qzsdk::IDigitalBook& book, const char* key) {
    std::string value;
    return readBookMetadataString(book, kEbookMetadataCategory, key, value) && value == "enabled";
}

}  // namespace qz
