// Reads the container entity map fragment: which container holds each entity, and which
// entities each entity needs.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ion_catalog.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

struct ContainerEntityMap {
    // Entity id to the string id of the container id that holds it.
    std::unordered_map<SymbolID, qzstl::StringID> containerOf;
    std::unordered_map<SymbolID, std::vector<SymbolID>> mandatory;
    std::unordered_map<SymbolID, std::vector<SymbolID>> optional;
};

class ContainerEntityMapCreator {
  public:
    using Translate = std::function<SymbolID(SymbolID)>;
    // Parses the fragment's Ion value into `out`: 0, or 4 when it is not the expected
    // structure. Symbol ids are passed through `translate`; container ids are registered in
    // `strings`. `out` is untouched on failure.
    static int create(std::shared_ptr<qzio::__ISimpleIStream> const& stream, _ion_catalog* catalog,
                      Translate const& translate, qzds::IStringTable* strings,
                      ContainerEntityMap& out);
};

}  // namespace qzsdk
