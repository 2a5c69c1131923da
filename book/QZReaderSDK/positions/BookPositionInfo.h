// The read-only position answers of a container or text-storage book: positions to
// position ids (PIDs) and back, locations, the section and reading order of a position,
// the bounds of sections and reading orders, ranges, anchors and object-id texts.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "model/Anchor.h"
#include "model/IBookPositionInfo.h"
#include "positions/LocationInfo.h"
#include "positions/PositionMaps.h"

namespace qzsdk {

class IDigitalBook;
class VZTIDToEIDMap;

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

    // Locations, from the book's location info.
    int getPositionForLocation(unsigned location, Position& out) override;
    int getLocationForPosition(Position const& position, unsigned& location) override;
    int getNumberOfLocations(unsigned& count) override;
    // 13 when the PID is past the largest one.
    int getLocationForPID(unsigned pid, unsigned& location) override;
    // 1 for a section that no location reaches (as for one that starts in location 1).
    unsigned getFirstLocationForSection(SymbolID section) override;
    // The generated or stored position list as far as it exists; 0.
    int getLocations(std::shared_ptr<std::vector<Position>>& out) override;
    // The stored location map belongs to books whose positions can change.
    int deserializeLocationMap(std::shared_ptr<qzio::__ISimpleIStream> const&) override {
        return 19;
    }
    int serializeLocationMap(std::shared_ptr<qzio::__ISimpleOStream> const&, bool) const override {
        return 19;
    }

    int findReadingOrderContaining(Position const& position, SymbolID& readingOrder) const override;
    int getFirstPositionForReadingOrder(SymbolID readingOrder, Position& out) const override;
    int getLastPositionForReadingOrder(SymbolID readingOrder, Position& out) const override;
    // Text-storage books only (19 for others): the storage's object-id map.
    int getEIDForVZTIDString(std::string const& text, ElementID& out) override;
    int getVZTIDStringForEID(ElementID element, std::string& out) override;
    // From the switch map of the position's section: the target of the last switch at or
    // before the position (the first switch's target before every switch).
    int getEquivalentPositionInTargetReadingOrder(SymbolID target, Position const& position,
                                                  Position& out) const override;

    std::shared_ptr<LocationInfo> const& getLocationInfo() const { return locationInfo_; }

  private:
    struct CachedAnchor {
        AnchorRecord record;
        std::shared_ptr<IAnchor> anchor;
    };
    int findAnchor(SymbolID id, CachedAnchor& out);

    int buildSectionLocations();
    int idMapOf(std::shared_ptr<VZTIDToEIDMap>& out);

    IDigitalBook* book_;
    std::mutex anchorMutex_;
    std::unordered_map<SymbolID, CachedAnchor> anchors_;
    // Shared by the const reading-order queries: the maps load on first use.
    mutable PositionMap positionMap_;
    mutable PositionIdMap pidMap_;
    std::shared_ptr<LocationInfo> locationInfo_;
    std::mutex sectionLocationsMutex_;
};

// The same place in another reading order, from the switch map of the position's section:
// the target of the last switch at or before the position (the first switch's target before
// every switch), with the sections and position ids the given position info answers. 1
// without the book's content or the section, 13 when the section does not switch to the
// target, or the position info's failure.
int equivalentPositionInReadingOrder(IBookPositionInfo& positions, IDigitalBook* book,
                                     SymbolID target, Position const& position, Position& out);

}  // namespace qzsdk
