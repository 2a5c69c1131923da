// Readers of the location map (positions) and the location position-id map (pids), each
// a list of structs, one per reading order.
#include "positions/LocationMapCreator.h"

#include "fragments/AnchorCreator.h"

namespace qzsdk {

namespace {

// Turns a stored location fragment into one vector per reading order, for positions and PIDs
// alike. The top value must be a list; each struct in it fills its own vector, which joins the map
// when the struct ends. Any parse failure becomes the single code kReadFailed, and reading orders
// finished before it stay in the map.
template <class ListHandler, class Map>
int readLocations(IDigitalBook* book, Map& map,
                  std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book, stream, false, nullptr);
    ListHandler handler(book, &map);
    ION_TYPE type = tid_none;
    if (parser.next() != 0 || ion_reader_get_type(parser.getReader(), &type) != 0 ||
        type != tid_LIST || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    return 0;
}

}  // namespace

int LocationListHandler::handleStruct(StreamParser& parser, SymbolID) {
    handler_PositionStruct handler(book_);
    if (int rc = parser.parseContainer(&handler); rc != 0) return rc;
    positions_->emplace_back(handler.elementId(), handler.offset());
    return 0;
}

int LocationPIDListHandler::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    unsigned pid = value.getPayload();
    if (value.isFloat()) {
        float f = value.asFloat();
        // The bounds are tested first because casting a float outside the unsigned range is
        // undefined. 300.7 gives 300, while -0.5 and NaN both give 0.
        pid = f > -1.0f && f < 4294967296.0f ? static_cast<unsigned>(f) : 0;
    }
    // A 0 is pushed too, so the elements after it keep their place in the list.
    pids_->push_back(pid);
    return 0;
}

int LocationMapCreator::createLocationMap(LocationMap& map,
                                          std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    return readLocations<LocationMapListHandler>(book_, map, stream);
}

int LocationPIDMapCreator::createLocationPIDMap(
    LocationPIDMap& map, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    return readLocations<LocationPIDMapListHandler>(book_, map, stream);
}

}  // namespace qzsdk
