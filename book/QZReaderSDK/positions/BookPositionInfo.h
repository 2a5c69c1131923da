// The read-only position answers of a container or text-storage book: positions to
// position ids (PIDs) and back, the largest PID, the section of a position, the entries
// of the PID map and the last position of a section.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "model/Anchor.h"
#include "model/IBookPositionInfo.h"
#include "positions/PositionMaps.h"

namespace qzsdk {

class IDigitalBook;

class BookPositionInfo : public IBookPositionInfo {
  public:
    // Nothing is read until first use.
    explicit BookPositionInfo(IDigitalBook* book);

    // 13 when the PID is past the largest one or before every entry of its range.
    int getPositionForPID(unsigned pid, Position& out) override;
    // 13 when the element has no entry or the offset lies outside it.
    int getPIDForPosition(Position const& position, unsigned& pid) override;
    // 13 when the book has no PID map.
    int getMaxPID(unsigned& pid) override;
    int getSectionForPosition(Position const& position, SymbolID& section) override;
    // Every entry from PID 0 to the largest, in PID order; 1 when there are none.
    int getPositionIdMapEntries(std::vector<PIDMapEntry>& out) override;
    int getLastPositionForSection(SymbolID section, Position& out) override;
    // The element ranges from start to end, both included; 10 when either has no PID or
    // end comes before start.
    int getPositionRanges(Position const& start, Position const& end, __PositionSet& out) override;
    // The anchor of that id, read once and then kept; 2 on any failure (the record is then
    // a default one, the anchor empty).
    int getAnchorRecord(SymbolID anchor, AnchorRecord& out) override;
    int getAnchor(std::shared_ptr<IAnchor>& out, SymbolID anchor) override;

  private:
    struct CachedAnchor {
        AnchorRecord record;
        std::shared_ptr<IAnchor> anchor;
    };
    int findAnchor(SymbolID id, CachedAnchor& out);

    IDigitalBook* book_;
    std::mutex anchorMutex_;
    std::unordered_map<SymbolID, CachedAnchor> anchors_;
    PositionMap positionMap_;
    PositionIdMap pidMap_;
};

}  // namespace qzsdk
