// The book's answers about reading positions: position ids (PIDs, the book-wide running
// number of reading positions) to positions and back, and the section of a position.
// Each operation answers 15 (not supported) unless an implementation gives it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
    // The position of a PID; 13 when the PID is beyond the book or not in its map.
    virtual int getPositionForPID(unsigned pid, Position& out) {
        (void)pid, (void)out;
        return 15;
    }
    virtual int getPIDForPosition(Position const& position, unsigned& pid) {
        (void)position, (void)pid;
        return 15;
    }
    // The section holding the position's element; 13 when none does.
    virtual int getSectionForPosition(Position const& position, SymbolID& section) {
        (void)position, (void)section;
        return 15;
    }
    // 13 when the book has no PID map.
    virtual int getMaxPID(unsigned& pid) {
        (void)pid;
        return 15;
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
    virtual int getPositionRanges(Position const& start, Position const& end, __PositionSet& out) {
        (void)start, (void)end, (void)out;
        return 15;
    }
    virtual int getLastPositionForSection(SymbolID section, Position& out) {
        (void)section, (void)out;
        return 15;
    }
    // Only books whose positions change with their content can reset them.
    virtual int resetSectionPositions(SymbolID section) {
        (void)section;
        return 19;
    }
    virtual int removeLocationMap() { return 19; }
};

}  // namespace qzsdk
