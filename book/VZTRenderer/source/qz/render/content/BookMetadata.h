// The book's categorised metadata as the renderer reads it: the first value of a key in a named
// category, that value as text, and the content features a book declares enabled.
#pragma once

#include <string>

namespace qzsdk {
class IDigitalBook;
class PropertyValue;
}  // namespace qzsdk

namespace qz {

// The category that holds the book's content features ("nested_span", "selection", ...).
inline constexpr const char* kEbookMetadataCategory = "pruvet_ebook_metadata";

// The first value of the key in the category; false when the book has no such value.
bool readBookMetadataValue(qzsdk::IDigitalBook& book, const char* category, const char* key,
                           qzsdk::PropertyValue& out);
// The same value as text (through the book's string table); false when it is not a string.
bool readBookMetadataString(qzsdk::IDigitalBook& book, const char* category, const char* key,
                            std::string& out);
// Whether the book declares the content feature: its ebook metadata gives the key the value
// "enabled".
bool bookFeatureEnabled(qzsdk::IDigitalBook& book, const char* key);

}  // namespace qz
