// The book's table of navigation objects loaded by id, shared by every reference to an id,
// which also refuses navigation data that names itself or nests without end.
#include "model/NavigationContainerTable.h"

#include <algorithm>
#include <utility>

#include "model/ConditionalNavigationGroupUnit.h"

namespace qzsdk {

namespace {

constexpr int kEmptyTable = 1;
constexpr int kAbsent = 2;

}  // namespace

std::shared_ptr<__NavigationContainerEntry> __NavigationContainerEntry::ofUnit(
    std::shared_ptr<__NavigationUnit> unit) {
    auto entry = std::make_shared<__NavigationContainerEntry>();
    entry->kind = kUnit;
    entry->unit = std::move(unit);
    return entry;
}

std::shared_ptr<__NavigationContainerEntry> __NavigationContainerEntry::ofGroup(
    std::shared_ptr<__ConditionalNavigationGroupUnit> group) {
    auto entry = std::make_shared<__NavigationContainerEntry>();
    entry->kind = kConditionalGroup;
    entry->group = std::move(group);
    return entry;
}

std::shared_ptr<__NavigationContainerEntry> __NavigationContainerEntry::ofContainer(
    std::shared_ptr<__NavigationContainer> container) {
    auto entry = std::make_shared<__NavigationContainerEntry>();
    entry->kind = kContainer;
    entry->container = std::move(container);
    return entry;
}

int NavigationContainerTable::find(SymbolID id,
                                   std::shared_ptr<__NavigationContainerEntry>& out) const {
    if (entries_.empty()) return kEmptyTable;
    auto it = entries_.find(id);
    if (it == entries_.end()) return kAbsent;
    out = it->second;
    return 0;
}

void NavigationContainerTable::add(SymbolID id,
                                   std::shared_ptr<__NavigationContainerEntry> const& entry) {
    entries_.emplace(id, entry);
}

bool NavigationContainerTable::beginRead(SymbolID id) {
    if (reading_.size() >= kMaxNesting) return false;
    if (std::find(reading_.begin(), reading_.end(), id) != reading_.end()) return false;
    if (!enterLevel()) return false;
    reading_.push_back(id);
    return true;
}

void NavigationContainerTable::endRead(SymbolID id) {
    auto it = std::find(reading_.rbegin(), reading_.rend(), id);
    if (it == reading_.rend()) return;
    reading_.erase(std::next(it).base());
    leaveLevel();
}

bool NavigationContainerTable::enterLevel() {
    if (depth_ >= kMaxNesting) return false;
    ++depth_;
    return true;
}

void NavigationContainerTable::leaveLevel() {
    if (depth_ > 0) --depth_;
}

}  // namespace qzsdk
