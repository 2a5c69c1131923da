// The book's table of navigation objects loaded by id (units, conditional groups and
// containers), so that every reference to an id shares one object. It also tracks the ids
// whose fragments are being read, so that navigation data naming itself, directly or through
// other fragments, and nesting without end are refused instead of followed.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/NavigationTypes.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class __ConditionalNavigationGroupUnit;

struct __NavigationContainerEntry {
    enum Kind : int { kUnit = 0, kConditionalGroup = 1, kContainer = 2 };

    static std::shared_ptr<__NavigationContainerEntry> ofUnit(
        std::shared_ptr<__NavigationUnit> unit);
    static std::shared_ptr<__NavigationContainerEntry> ofGroup(
        std::shared_ptr<__ConditionalNavigationGroupUnit> group);
    static std::shared_ptr<__NavigationContainerEntry> ofContainer(
        std::shared_ptr<__NavigationContainer> container);

    int kind = kUnit;
    std::shared_ptr<__NavigationUnit> unit;
    std::shared_ptr<__NavigationContainer> container;
    std::shared_ptr<__ConditionalNavigationGroupUnit> group;
};

class NavigationContainerTable {
  public:
    // Navigation nested deeper than this, inline or through fragments, is refused.
    static constexpr std::size_t kMaxNesting = 64;

    // 0 with the entry; 1 when the table is empty; 2 when the id is not there.
    int find(SymbolID id, std::shared_ptr<__NavigationContainerEntry>& out) const;
    // Files the entry unless the id is already there (the first entry stays).
    void add(SymbolID id, std::shared_ptr<__NavigationContainerEntry> const& entry);
    std::size_t size() const { return entries_.size(); }

    // Marks the fragment of `id` as being read. False, leaving nothing marked, when it is
    // already being read (the data refers to itself) or the reads are nested too deep.
    bool beginRead(SymbolID id);
    void endRead(SymbolID id);
    // One level of nesting inside a fragment; false when that would go too deep.
    bool enterLevel();
    void leaveLevel();

  private:
    std::unordered_map<SymbolID, std::shared_ptr<__NavigationContainerEntry>> entries_{10};
    std::vector<SymbolID> reading_;
    std::size_t depth_ = 0;
};

// Holds one mark of NavigationContainerTable::beginRead for a scope.
class NavigationReadMark {
  public:
    NavigationReadMark(NavigationContainerTable& table, SymbolID id)
        : table_(table), id_(id), held_(table.beginRead(id)) {}
    ~NavigationReadMark() {
        if (held_) table_.endRead(id_);
    }
    NavigationReadMark(NavigationReadMark const&) = delete;
    NavigationReadMark& operator=(NavigationReadMark const&) = delete;
    bool held() const { return held_; }

  private:
    NavigationContainerTable& table_;
    SymbolID id_;
    bool held_;
};

// Holds one level of NavigationContainerTable::enterLevel for a scope.
class NavigationLevel {
  public:
    explicit NavigationLevel(NavigationContainerTable& table)
        : table_(table), held_(table.enterLevel()) {}
    ~NavigationLevel() {
        if (held_) table_.leaveLevel();
    }
    NavigationLevel(NavigationLevel const&) = delete;
    NavigationLevel& operator=(NavigationLevel const&) = delete;
    bool held() const { return held_; }

  private:
    NavigationContainerTable& table_;
    bool held_;
};

}  // namespace qzsdk
