#include "model/BookNavigation.h"

#include <algorithm>

namespace qzsdk {

namespace {

constexpr int kNotFound = 13;

}  // namespace

int BookNavigation::find(SymbolID name, std::shared_ptr<NavigationContainerMap>& out) const {
    auto it = tables_.find(name);
    if (it == tables_.end() && name == qzSymbol("default") && !order_.empty()) {
        it = tables_.find(order_.front());
    }
    if (it == tables_.end()) return kNotFound;
    out = it->second;
    return 0;
}

bool BookNavigation::insert(SymbolID name,
                            std::shared_ptr<NavigationContainerMap> const& containers) {
    if (!tables_.emplace(name, containers).second) return false;
    order_.push_back(name);
    return true;
}

int BookNavigation::erase(SymbolID name) {
    if (tables_.erase(name) == 0) return kNotFound;
    order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
    return 0;
}

}  // namespace qzsdk
