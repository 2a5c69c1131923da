#include "model/ConditionalNavigationGroupUnit.h"

namespace qzsdk {

namespace {

constexpr int kOutOfRange = 2;
constexpr int kNotFound = 13;

}  // namespace

int __ConditionalNavigationGroupUnitEntry::removeUnit(unsigned index) {
    if (index >= units_.size()) return kOutOfRange;
    units_.erase(units_.begin() + index);
    return 0;
}

int __ConditionalNavigationGroupUnit::getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out,
                                               SymbolID orientation) const {
    for (auto const& entry : entries_) {
        if (entry && entry->getOrientation() == orientation) {
            auto& units = entry->getUnits();
            out.insert(out.end(), units.begin(), units.end());
            return 0;
        }
    }
    return kNotFound;
}

}  // namespace qzsdk
