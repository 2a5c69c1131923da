// The navigation of a book's reading orders: for each reading-order name, its navigation
// containers by navigation type.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "model/NavigationTypes.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class BookNavigation {
  public:
    // 0 with the reading order's containers. The name `default` falls back to the first
    // reading order entered when it has none of its own. 13 when there is none.
    int find(SymbolID name, std::shared_ptr<NavigationContainerMap>& out) const;
    // Files the containers under the name unless it is already there (the first stays).
    // True when filed.
    bool insert(SymbolID name, std::shared_ptr<NavigationContainerMap> const& containers);
    // 13 when the name is not there.
    int erase(SymbolID name);
    bool empty() const { return tables_.empty(); }
    std::size_t size() const { return tables_.size(); }
    // Reading-order names in the order they were entered.
    std::vector<SymbolID> const& names() const { return order_; }

  private:
    std::unordered_map<SymbolID, std::shared_ptr<NavigationContainerMap>> tables_{10};
    std::vector<SymbolID> order_;
};

}  // namespace qzsdk
