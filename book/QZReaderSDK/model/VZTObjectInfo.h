// The key of a stored fragment: its id and type symbols and the ids it depends on.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class VZTObjectInfo {
  public:
    VZTObjectInfo() = default;
    VZTObjectInfo(SymbolID id, SymbolID type) : id(id), type(type) {}

    SymbolID getId() const { return id; }
    SymbolID getType() const { return type; }

    SymbolID id = 0;
    SymbolID type = 0;
    std::vector<SymbolID> dependencies;
};

using VZTObjectInfoList = std::list<std::shared_ptr<VZTObjectInfo>>;

}  // namespace qzsdk
