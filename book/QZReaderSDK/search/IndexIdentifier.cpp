// The names of a property index: its namespace, its index name and the text of the property
// it maps from values to object ids; and the rules those names follow.
#include "search/IndexIdentifier.h"

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Compares with the ASCII ranges themselves, so the locale has no say and bytes of other scripts
// fail.
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool isIndexNamespace(std::string const& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!isAsciiLetter(c)) return false;
    }
    return true;
}

// Differs from isIndexNamespace only by the underscore: "by_type" passes here and fails there,
// while a digit fails in both.
bool isIndexName(std::string const& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!isAsciiLetter(c) && c != '_') return false;
    }
    return true;
}

// The id is looked up in the book passed in and not kept, because the identifier holds only text.
// On failure `property` keeps its old value.
int IndexIdentifier::getProperty(IDigitalBook const* book, ElementTypeExt& property) const {
    if (book == nullptr) return result::kUnusableInput;
    // The cast is needed because registering a symbol may add to the table, while the interface
    // takes a const book.
    ISymbolTable* table = const_cast<IDigitalBook*>(book)->getSymbolTable();
    if (table == nullptr) return result::kUnusableInput;
    property = static_cast<ElementTypeExt>(
        table->registerSymbol(property_.c_str(), static_cast<int>(property_.size())));
    return 0;
}

int IIndexIdentifier::getInstance(std::shared_ptr<IIndexIdentifier>& out,
                                  std::shared_ptr<IDigitalBook> const& book,
                                  std::string const& nameSpace, std::string const& indexName,
                                  ElementTypeExt const& property) {
    if (!book || !isIndexNamespace(nameSpace) || !isIndexName(indexName) || property == 0) {
        return result::kInvalid;
    }
    ISymbolTable* table = book->getSymbolTable();
    if (table == nullptr) return result::kInvalid;
    // Turns the id back into text, so the identifier doesn't depend on this book's numbering.
    std::string text = table->getSymbolString(static_cast<SymbolID>(property));
    out = std::make_shared<IndexIdentifier>(nameSpace, indexName, text);
    return 0;
}

}  // namespace qzsdk
