// Readers of the location map (positions) and the location position-id map (pids), each
// a list of structs, one per reading order.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/Position.h"

namespace qzsdk {

using LocationMap = std::unordered_map<SymbolID, std::shared_ptr<std::vector<Position>>>;
using LocationPIDMap = std::unordered_map<SymbolID, std::shared_ptr<std::vector<unsigned int>>>;

// Each element struct of `locations` is a position.
class LocationListHandler : public AbstractParserHandler {
  public:
    LocationListHandler(IDigitalBook* book, std::vector<Position>* positions)
        : AbstractParserHandler(book), positions_(positions) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    std::vector<Position>* positions_;
};

// Each element of `locations` is a pid; a float is truncated, any other value gives its
// payload word.
class LocationPIDListHandler : public AbstractParserHandler {
  public:
    LocationPIDListHandler(IDigitalBook* book, std::vector<unsigned int>* pids)
        : AbstractParserHandler(book), pids_(pids) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::vector<unsigned int>* pids_;
};

// One reading order: its name (`default` when none) and its locations. The first struct
// of a name stays in the map.
template <class Entry, class ElementHandler>
class LocationStructHandler : public AbstractParserHandler {
  public:
    using Map = std::unordered_map<SymbolID, std::shared_ptr<std::vector<Entry>>>;
    LocationStructHandler(IDigitalBook* book, Map* map)
        : AbstractParserHandler(book),
          entries_(std::make_shared<std::vector<Entry>>()),
          map_(map) {}
    int setProperty(StreamParser&, SymbolID field, PropertyValue const& value) override {
        if (field == qzSymbol("reading_order_name") && value.isSymbol()) key_ = value.getPayload();
        return 0;
    }
    int handleList(StreamParser& parser, SymbolID field) override {
        if (field != qzSymbol("locations")) return 0;
        ElementHandler handler(book_, entries_.get());
        return parser.parseContainer(&handler);
    }
    int finished(StreamParser&) override {
        map_->emplace(key_, entries_);
        return 0;
    }

  private:
    SymbolID key_ = qzSymbol("default");
    std::shared_ptr<std::vector<Entry>> entries_;
    Map* map_;
};

using LocationMapStructHandler = LocationStructHandler<Position, LocationListHandler>;
using LocationPIDMapStructHandler = LocationStructHandler<unsigned int, LocationPIDListHandler>;

template <class StructHandler>
class LocationListOfStructsHandler : public AbstractParserHandler {
  public:
    LocationListOfStructsHandler(IDigitalBook* book, typename StructHandler::Map* map)
        : AbstractParserHandler(book), map_(map) {}
    int handleStruct(StreamParser& parser, SymbolID) override {
        StructHandler handler(book_, map_);
        return parser.parseContainer(&handler);
    }

  private:
    typename StructHandler::Map* map_;
};

using LocationMapListHandler = LocationListOfStructsHandler<LocationMapStructHandler>;
using LocationPIDMapListHandler = LocationListOfStructsHandler<LocationPIDMapStructHandler>;

class LocationMapCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // Adds the reading orders of the fragment (entries already in the map stay); 0, or 4
    // (entries added before the failure stay).
    int createLocationMap(LocationMap& map, std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

class LocationPIDMapCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    int createLocationPIDMap(LocationPIDMap& map,
                             std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
