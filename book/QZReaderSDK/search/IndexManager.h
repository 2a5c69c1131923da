// The property indexes of a database book: lists, drops and plans lookups through them. The
// index tables themselves belong to the database storage.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"
#include "search/IndexIdentifier.h"

namespace qzsdk {

class IDigitalBook;
class ISearchResult;
class IStructure;
class IVZTObject;

// Property id -> the index over it.
using IndexTable = std::unordered_map<std::uint32_t, std::shared_ptr<IIndexIdentifier>>;
using Constraints = std::vector<std::pair<PropertyName, PropertyValue>>;

// A lookup that the database storage answers.
struct IndexQuery {
    int matchCriteria = kMatchEqual;
    std::string value;
    std::shared_ptr<IIndexIdentifier> index;
};

// The text of a symbol, symbol parameter or string value: 0; 1 for an unset value (the text
// stays); 15 for any other kind.
int propertyValueText(IDigitalBook& book, PropertyValue const& value, std::string& out);

class IndexManager {
  public:
    // The property type (the symbol "type") that the built-in index of the empty namespace
    // covers.
    static constexpr std::uint32_t kTypeProperty = 159;
    static constexpr PropertyName kParameterList = 509;

    explicit IndexManager(IDigitalBook* book) : book_(book) {}

    // A manager keeps the table of the namespace it planned for last, used again while the
    // storage lists the same index objects (a store that cannot change keeps them) and all of
    // them are plain IndexIdentifiers, whose properties never change. A manager shared by
    // several users is used under one lock.

    // The empty namespace holds only the built-in type index. 34 for a namespace that is not
    // all letters, 1 for an index of another implementation, or the storage's error.
    int getIndexes(std::string const& nameSpace, IndexTable& table);
    // Creates the index over the objects of the result and fills it, in one transaction. 34
    // for bad or taken names or an indexed property, 19 for a book outside a database or with
    // unsaved changes, 15 for a value without text, or the storage's error.
    int createIndex(std::string const& nameSpace, std::string const& indexName,
                    ElementTypeExt const& property, std::shared_ptr<ISearchResult> const& objects);
    // Drops the index of that name in one transaction; a name the namespace does not hold
    // commits an empty one. 34 for bad names, 19 for a book outside a database.
    int dropIndex(std::string const& nameSpace, std::string const& indexName);
    // The lookups of the constraints that an index covers, and whether all are covered.
    int resolveLookups(std::string const& nameSpace, Constraints const& constraints,
                       std::vector<IndexQuery>& queries, bool& allIndexed);

  private:
    int checkNewIndex(std::string const& nameSpace, std::string const& indexName,
                      ElementTypeExt const& property, IndexTable const& table);
    int collectEntries(ElementTypeExt const& property, ISearchResult& objects,
                       std::vector<std::pair<std::string, std::string>>& entries);
    int indexObject(IVZTObject& object, std::string const& id, ElementTypeExt const& property,
                    std::vector<std::pair<std::string, std::string>>& entries);
    int indexTree(IStructure& structure, ElementTypeExt const& property, bool wholeTree,
                  std::vector<std::pair<std::string, std::string>>& entries);
    struct IndexLookup {
        int matchCriteria;
        PropertyValue value;
        std::uint32_t property;
    };
    int planLookups(std::string const& nameSpace, Constraints const& constraints,
                    IndexTable const*& table, std::vector<IndexLookup>& lookups,
                    bool& allIndexed);
    // The namespace's table, the kept one while the storage lists the same indexes.
    int tableOf(std::string const& nameSpace, IndexTable const*& table);
    // The table of the listed indexes; `ownKind` tells whether all are plain IndexIdentifiers.
    int makeTable(std::vector<std::shared_ptr<IIndexIdentifier>> const& indexes, IndexTable& table,
                  bool& ownKind);

    IDigitalBook* book_;
    // The last namespace's listed indexes (held, so none of their addresses is reused while
    // kept) and its table.
    std::string keptNamespace_;
    std::vector<std::shared_ptr<IIndexIdentifier>> keptIndexes_;
    IndexTable keptTable_;
    bool keptValid_ = false;
};

}  // namespace qzsdk
