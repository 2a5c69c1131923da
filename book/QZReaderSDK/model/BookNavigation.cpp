// The navigation of a book's reading orders: for each reading-order name, its navigation
// containers by navigation type. It writes itself as the book's `book_navigation` value.
#include "model/BookNavigation.h"

#include <algorithm>

#include "model/NavigationContainer.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {}  // namespace

// Keeps the containers of each reading order in a hash table, with a separate list of names that
// preserves the order of entry. insert and erase change both together, so a name is in the list
// exactly when it is in the table. Dependencies and output walk the list, which makes their order
// repeatable; the table alone would not.
BookNavigation::BookNavigation()
    : VZTObject(nullptr, std::make_shared<VZTIdBase>(qzSymbol("book_navigation"), nullptr)) {}

int BookNavigation::find(SymbolID name, std::shared_ptr<NavigationContainerMap>& out) const {
    auto it = tables_.find(name);
    // An entry filed under `default` itself wins; any other unknown name gets no fallback.
    if (it == tables_.end() && name == qzSymbol("default") && !order_.empty()) {
        it = tables_.find(order_.front());
    }
    if (it == tables_.end()) return result::kNotFound;
    out = it->second;
    return 0;
}

bool BookNavigation::insert(SymbolID name,
                            std::shared_ptr<NavigationContainerMap> const& containers) {
    // A refused name returns before order_ is touched, which keeps each name in the list once.
    if (!tables_.emplace(name, containers).second) return false;
    order_.push_back(name);
    return true;
}

int BookNavigation::erase(SymbolID name) {
    if (tables_.erase(name) == 0) return result::kNotFound;
    order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
    return 0;
}

int BookNavigation::getDependencies(VZTObjectInfoList& out) {
    for (SymbolID name : order_) {
        auto it = tables_.find(name);
        if (it == tables_.end() || !it->second) continue;
        if (int rc = appendContainerDependencies(*it->second, out); rc != 0) return rc;
    }
    return 0;
}

int BookNavigation::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return result::kMissingArgument;
    // A reading order with a null or empty container map counts as having none and is left out of
    // the list.
    auto hasContainers = [this](SymbolID name) {
        auto it = tables_.find(name);
        return it != tables_.end() && it->second && !it->second->empty();
    };
    // Decided before the first write, so an empty navigation leaves neither a stray annotation nor
    // an empty list in the output.
    if (std::none_of(order_.begin(), order_.end(), hasContainers)) return 0;
    if (writer->addAnnotation(qzSymbol("book_navigation")) != 0) return result::kWriterFailed;
    if (writer->startContainer(0, tid_LIST) != 0) return result::kWriterFailed;
    std::vector<std::shared_ptr<__NavigationContainer>> named;
    for (SymbolID name : order_) {
        if (!hasContainers(name)) continue;
        if (int rc = writeNavigationStruct(writer, qzSymbol("reading_order_name"), name,
                                           tables_.at(name).get(), writeInline, named);
            rc != 0) {
            return rc;
        }
    }
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    // The containers gathered in `named` wait until the list is closed, because each has to be a
    // value beside the list and not an element of it.
    return writeNamedContainers(writer, named);
}

int BookNavigation::setProperty(PropertyName /*name*/, PropertyValue const& /*value*/) {
    return result::kFailed;
}

int BookNavigation::getProperty(PropertyName /*name*/, PropertyValue& out) {
    out = PropertyValue::Unset;
    return result::kFailed;
}

}  // namespace qzsdk
