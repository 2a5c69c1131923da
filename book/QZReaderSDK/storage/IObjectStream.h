// One stored fragment of a book: its Ion bytes, its type and its id.
#pragma once

#include <memory>
#include <vector>

#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IObjectStream {
  public:
    virtual ~IObjectStream() = default;
    // A stream positioned at the fragment's first byte and exactly as long as its data.
    virtual int getStream(std::shared_ptr<qzio::__ISimpleIStream>& stream) const = 0;
    virtual SymbolID getType() const = 0;
    virtual SymbolID getId() const = 0;
};

using ObjectStreams = std::vector<std::shared_ptr<IObjectStream>>;

}  // namespace qzsdk
