#include "model/SectionNavigation.h"

namespace qzsdk {

namespace {

constexpr int kNotFound = 13;

}  // namespace

int SectionNavigation::findSection(SymbolID section,
                                   std::shared_ptr<NavigationContainerMap>& out) const {
    auto it = sections_.find(section);
    if (it == sections_.end()) return kNotFound;
    out = it->second;
    return 0;
}

int SectionNavigation::addSection(SymbolID section,
                                  std::shared_ptr<NavigationContainerMap> const& containers) {
    sections_.emplace(section, containers);
    return 0;
}

}  // namespace qzsdk
