// The navigation of single sections: for each section id, the section's navigation
// containers by navigation type. It writes itself as the book's `section_navigation` value.
#pragma once

#include <memory>
#include <unordered_map>

#include "model/NavigationTypes.h"
#include "model/VZTObject.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

using SectionNavigationMap = std::unordered_map<SymbolID, std::shared_ptr<NavigationContainerMap>>;

class SectionNavigation : public VZTObject {
  public:
    // Known by the id `section_navigation`, the key its fragment is stored under.
    SectionNavigation();
    explicit SectionNavigation(SectionNavigationMap sections);

    // 0 with the section's containers; 13 when the section has none.
    int findSection(SymbolID section, std::shared_ptr<NavigationContainerMap>& out) const;
    // Files the containers unless the section already has an entry (the first stays); 0.
    int addSection(SymbolID section, std::shared_ptr<NavigationContainerMap> const& containers);
    SectionNavigationMap const& sections() const { return sections_; }

    SymbolID getObjectType() override { return qzSymbol("section_navigation"); }
    // The dependencies of every container of every section, in map order; the first
    // container error is returned.
    int getDependencies(VZTObjectInfoList& out) override;
    // Writes the `section_navigation` list: per section its name and, when it has
    // containers, `nav_containers`. With `writeInline` the containers are written inside;
    // otherwise named containers are written by name and then each as a value of its own
    // after the list. 17 without a writer, 20 on a writer failure, else a container's code.
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    // The navigation has no properties: 1.
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;

  private:
    SectionNavigationMap sections_{10};
};

}  // namespace qzsdk
