// The book's answers about reading positions: position ids (PIDs, the book-wide running
// number of reading positions) to positions and back, locations, the section and reading
// order of a position, ranges, anchors and object-id texts. Each operation answers 15 (not
// supported by the interface), or 19 for those that change positions, unless an
// implementation gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/VZTObjectInfo.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IAnchor;
class __PropertyList;

// One entry of the PID map: its book-wide first PID, its element and that PID's offset.
struct PIDMapEntry {
    std::uint32_t pid = 0;
    ElementID elementId = 0;
    std::uint32_t offset = 0;
};

// One anchor: its target, its properties and its compatibility value.
class AnchorRecord {
  public:
    virtual ~AnchorRecord() = default;
    virtual unsigned getCompatibility() const { return compatibility; }

    Position position{0, ElementOffset::scalar(0)};
    std::shared_ptr<__PropertyList> properties;
    unsigned compatibility = 0;
};

class IBookPositionInfo {
  public:
    virtual ~IBookPositionInfo() = default;

    // Locations: the coarse 1-based reading units shown to a reader.
    virtual int getPositionForLocation(unsigned location, Position& out) {
        (void)location, (void)out;
        return 15;
    }
    virtual int getLocationForPosition(Position const& position, unsigned& location) {
        (void)position, (void)location;
        return 15;
    }
    virtual int getNumberOfLocations(unsigned& count) {
        (void)count;
        return 15;
    }
    // The position of a PID; 13 when the PID is beyond the book or not in its map.
    virtual int getPositionForPID(unsigned pid, Position& out) {
        (void)pid, (void)out;
        return 15;
    }
    virtual int getPIDForPosition(Position const& position, unsigned& pid) {
        (void)position, (void)pid;
        return 15;
    }
    // The PIDs of `count` positions, each with the code getPIDForPosition gives it, in
    // `codes`; a failed position leaves its PID as it was. An implementation may answer the
    // positions of one element together.
    virtual void getPIDsForPositions(Position const* positions, std::size_t count, unsigned* pids,
                                     int* codes) {
        for (std::size_t i = 0; i < count; ++i) {
            codes[i] = getPIDForPosition(positions[i], pids[i]);
        }
    }
    // 13 when the book has no PID map.
    virtual int getMaxPID(unsigned& pid) {
        (void)pid;
        return 15;
    }
    // The end of the book's last location range, which is its length in positions: one past
    // its largest PID. 13 when the book has no locations.
    virtual int getMaxPosition(unsigned& position) {
        unsigned locations = 0, largest = 0;
        if (getNumberOfLocations(locations) != 0 || locations == 0) return 13;
        if (int rc = getMaxPID(largest); rc != 0) return rc;
        if (largest == ~0u) return 13;
        position = largest + 1;
        return 0;
    }
    virtual int deserializeLocationMap(std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
        (void)stream;
        return 15;
    }
    virtual int serializeLocationMap(std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                     bool binary) const {
        (void)stream, (void)binary;
        return 15;
    }
    virtual int getLocationForPID(unsigned pid, unsigned& location) {
        (void)pid, (void)location;
        return 15;
    }
    // The location number itself; 1 for a section the book does not place.
    virtual unsigned getFirstLocationForSection(SymbolID section) {
        (void)section;
        return 1;
    }
    virtual int getPositionIdMapEntries(std::vector<PIDMapEntry>& out) {
        (void)out;
        return 15;
    }
    virtual int getAnchorRecord(SymbolID anchor, AnchorRecord& out) {
        (void)anchor, (void)out;
        return 15;
    }
    virtual int getAnchor(std::shared_ptr<IAnchor>& out, SymbolID anchor) {
        (void)out, (void)anchor;
        return 15;
    }
    // The section holding the position's element; 13 when none does.
    virtual int getSectionForPosition(Position const& position, SymbolID& section) {
        (void)position, (void)section;
        return 15;
    }
    virtual int findReadingOrderContaining(Position const& position, SymbolID& readingOrder) const {
        (void)position, (void)readingOrder;
        return 15;
    }
    virtual int getPositionRanges(Position const& start, Position const& end, __PositionSet& out) {
        (void)start, (void)end, (void)out;
        return 15;
    }
    // Only books whose positions change with their content can change them.
    virtual int resetSectionPositions(SymbolID section) {
        (void)section;
        return 19;
    }
    virtual int setLocations(std::vector<Position> const& locations) {
        (void)locations;
        return 19;
    }
    virtual int removeLocationMap() { return 19; }
    virtual int getDependencies(VZTObjectInfoList& out) const {
        (void)out;
        return 19;
    }
    virtual int getLastPositionForSection(SymbolID section, Position& out) {
        (void)section, (void)out;
        return 15;
    }
    virtual int getFirstPositionForReadingOrder(SymbolID readingOrder, Position& out) const {
        (void)readingOrder, (void)out;
        return 15;
    }
    virtual int getLastPositionForReadingOrder(SymbolID readingOrder, Position& out) const {
        (void)readingOrder, (void)out;
        return 15;
    }
    // Translation between object-id texts and element ids.
    virtual int getEIDForVZTIDString(std::string const& text, ElementID& out) {
        (void)text, (void)out;
        return 15;
    }
    virtual int getVZTIDStringForEID(ElementID element, std::string& out) {
        (void)element, (void)out;
        return 15;
    }
    // The same place in another reading order, from the section's switch map.
    virtual int getEquivalentPositionInTargetReadingOrder(SymbolID target, Position const& position,
                                                          Position& out) const {
        (void)target, (void)position, (void)out;
        return 15;
    }
    // The location list as far as it has been made; empty before that.
    virtual int getLocations(std::shared_ptr<std::vector<Position>>& out) {
        (void)out;
        return 15;
    }
};

}  // namespace qzsdk
