// The cursor over the structures of a list of sections in reading order.
#pragma once

#include <memory>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IStructure;

class IContentIterator {
  public:
    virtual ~IContentIterator() = default;
    // The structure under the cursor; empty past the last one.
    virtual std::shared_ptr<IStructure> current() const = 0;
    virtual bool hasNext() const = 0;
    // 0 when the cursor now stands on the structure, 1 when it is not found.
    virtual int seek(ElementID element) = 0;
    virtual std::shared_ptr<IStructure> next() = 0;
    virtual bool hasPrevious() const = 0;
    virtual std::shared_ptr<IStructure> previous() = 0;
    virtual int seekBegin() = 0;
    virtual int seekEnd() = 0;
};

}  // namespace qzsdk
