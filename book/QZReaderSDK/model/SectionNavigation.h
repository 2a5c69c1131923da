// The navigation of single sections: for each section id, the section's navigation
// containers by navigation type.
#pragma once

#include <memory>
#include <unordered_map>

#include "model/NavigationTypes.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

using SectionNavigationMap =
    std::unordered_map<SymbolID, std::shared_ptr<NavigationContainerMap>>;

class SectionNavigation {
  public:
    SectionNavigation() = default;
    explicit SectionNavigation(SectionNavigationMap sections) : sections_(std::move(sections)) {}

    // 0 with the section's containers; 13 when the section has none.
    int findSection(SymbolID section, std::shared_ptr<NavigationContainerMap>& out) const;
    // Files the containers unless the section already has an entry (the first stays); 0.
    int addSection(SymbolID section, std::shared_ptr<NavigationContainerMap> const& containers);
    SectionNavigationMap const& sections() const { return sections_; }

  private:
    SectionNavigationMap sections_{10};
};

}  // namespace qzsdk
