// The navigation of a book's reading orders: for each reading-order name, its navigation
// containers by navigation type. It writes itself as the book's `book_navigation` value.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "model/NavigationTypes.h"
#include "model/VZTObject.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class BookNavigation : public VZTObject {
  public:
    // Known by the id `book_navigation`, the key its fragment is stored under.
    BookNavigation();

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

    SymbolID getObjectType() override { return qzSymbol("book_navigation"); }
    // The dependencies of every container of every reading order, in reading-order order;
    // the first container error is returned.
    int getDependencies(VZTObjectInfoList& out) override;
    // Nothing at all when no reading order has containers. Otherwise the `book_navigation`
    // list: per reading order with containers its name and `nav_containers`. With
    // `writeInline` the containers are written inside; otherwise named containers are
    // written by name and then each as a value of its own after the list. 17 without a
    // writer, 20 on a writer failure, else a container's own code.
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    // The navigation has no properties: 1.
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;

  private:
    std::unordered_map<SymbolID, std::shared_ptr<NavigationContainerMap>> tables_{10};
    std::vector<SymbolID> order_;
};

}  // namespace qzsdk
