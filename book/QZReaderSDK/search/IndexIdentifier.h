// The names of a property index: its namespace, its index name and the text of the property
// it maps from values to object ids; and the rules those names follow.
#pragma once

#include <memory>
#include <string>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;

// How a search term compares: the whole value, a prefix, a suffix or a substring.
enum eMatchCriteria : int {
    kMatchEqual = 0,
    kMatchPrefix = 1,
    kMatchSuffix = 2,
    kMatchContains = 3
};

class IIndexIdentifier {
  public:
    virtual ~IIndexIdentifier() = default;
    virtual std::string const& getNamespace() const = 0;
    virtual std::string const& getIndexName() const = 0;
    virtual int getProperty(std::shared_ptr<IDigitalBook> const& book,
                            ElementTypeExt& property) const {
        return getProperty(book.get(), property);
    }
    // The id of the property's text in the book's symbol table (registered when new); 38
    // without a book.
    virtual int getProperty(IDigitalBook const* book, ElementTypeExt& property) const = 0;

    // 34 unless the book is given, both names are valid and the property is not 0.
    static int getInstance(std::shared_ptr<IIndexIdentifier>& out,
                           std::shared_ptr<IDigitalBook> const& book, std::string const& nameSpace,
                           std::string const& indexName, ElementTypeExt const& property);
};

class IndexIdentifier : public IIndexIdentifier {
  public:
    IndexIdentifier(std::string nameSpace, std::string indexName, std::string property)
        : nameSpace_(std::move(nameSpace)),
          indexName_(std::move(indexName)),
          property_(std::move(property)) {}
    std::string const& getNamespace() const override { return nameSpace_; }
    std::string const& getIndexName() const override { return indexName_; }
    using IIndexIdentifier::getProperty;
    int getProperty(IDigitalBook const* book, ElementTypeExt& property) const override;
    // The property's text.
    std::string const& getPropertyName() const { return property_; }

  private:
    std::string nameSpace_;
    std::string indexName_;
    std::string property_;
};

// Non-empty and ASCII letters only.
bool isIndexNamespace(std::string const& text);
// Non-empty and ASCII letters or underscores only.
bool isIndexName(std::string const& text);

}  // namespace qzsdk
