// Properties the layout works out for book elements as it goes (a table's column summary, for
// one), kept by element id so that a later layout of the same content can start from them.
// Several layouts may write to one store, so it carries its own lock.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class GeneratedElementProperties {
  public:
    // Applies the properties over the element's entry; a copy of them becomes the entry when
    // the element has none yet.
    void put(qzsdk::ElementID element, const qzsdk::__PropertyList& properties);
    // A copy of the element's entry; null when there is none.
    std::shared_ptr<qzsdk::__PropertyList> get(qzsdk::ElementID element) const;
    size_t size() const;

  private:
    mutable std::mutex mutex_;
    std::map<qzsdk::ElementID, std::shared_ptr<qzsdk::__PropertyList>> entries_;
};

}  // namespace qz
