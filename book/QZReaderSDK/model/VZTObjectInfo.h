// The key of a stored fragment: its id and type symbols and the ids it depends on.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <set>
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

// Orders infos by fragment type (as a signed number), then by id, so that a set keeps each
// object once.
struct VZTObjectInfoOrder {
    bool operator()(std::shared_ptr<VZTObjectInfo> const& a,
                    std::shared_ptr<VZTObjectInfo> const& b) const {
        auto typeA = static_cast<std::int32_t>(a->getType());
        auto typeB = static_cast<std::int32_t>(b->getType());
        return typeA != typeB ? typeA < typeB : a->getId() < b->getId();
    }
};
using VZTObjectInfoSet = std::set<std::shared_ptr<VZTObjectInfo>, VZTObjectInfoOrder>;

}  // namespace qzsdk
