// Reads the `qz.vztid_eid_map` fragment (object id texts and their element ids) into a map.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "content/VZTIDToEIDMap.h"
#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

// The map's struct and its `entries`: each entry struct gives one mapping from its `id`
// and `vzt_id`; an entry lacking either gives none.
class IntegerVZTIDMapHandler : public AbstractParserHandler {
  public:
    // Entry structs nested deeper than this are refused.
    static constexpr int kMaxDepth = 16;
    static constexpr int kEntryFailed = 49;

    IntegerVZTIDMapHandler(IDigitalBook* book, VZTIDToEIDMap* map)
        : AbstractParserHandler(book), map_(map) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                          SymbolID field) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    VZTIDToEIDMap* map_;
    std::int64_t id_ = 0;
    bool haveId_ = false;
    std::string text_;
    int depth_ = 0;
};

class IntegerVZTIDMapCreator : public AbstractCreator {
  public:
    explicit IntegerVZTIDMapCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // Adds the mappings of the fragment to `map`, none of them referenced. 0, or 4 when the
    // fragment cannot be read (mappings read before the failure stay).
    int read(VZTIDToEIDMap& map, std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
