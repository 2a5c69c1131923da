// Names of objects as a fragment spells them, mapped to the names they take in the book.
// Used when fragments of another book are read into this one: every name met is looked up,
// and a name seen for the first time gets a new one.
#pragma once

#include <string>
#include <unordered_map>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class ISymbolTable;

class IdRenameMap {
  public:
    // A map that holds nothing: names are taken as they stand.
    IdRenameMap() = default;
    // A map of names; `sourceTable` (not owned, may be null) names the symbol ids of the
    // fragments being read.
    explicit IdRenameMap(ISymbolTable* sourceTable) : holdsMap_(true), sourceTable_(sourceTable) {}

    bool holdsMap() const { return holdsMap_; }
    bool contains(std::string const& name) const { return names_.count(name) != 0; }
    // The new name of a name that the map holds; ask `contains` first.
    std::string const& mappedName(std::string const& name) const { return names_.at(name); }
    // Records name -> new name; 1 (nothing stored) when the object holds no map, else 0.
    int addMapping(std::string const& name, std::string const& newName);
    ISymbolTable* getSourceTable() const { return sourceTable_; }
    // The text of a fragment's symbol id through the source table; false without a table or
    // when the text is empty.
    bool sourceText(SymbolID id, std::string& out) const;

  private:
    bool holdsMap_ = false;
    ISymbolTable* sourceTable_ = nullptr;
    std::unordered_map<std::string, std::string> names_;
};

}  // namespace qzsdk
