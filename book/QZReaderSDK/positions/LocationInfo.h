// The book's locations: the coarse 1-based reading units shown to a reader. They come from
// the stored location list (as positions or as PIDs) or, when the book stores none, one
// location every 128 PIDs. Loaded on first use; written back as the `location_map`
// fragment.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "model/VZTObject.h"
#include "positions/PositionMaps.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class IBookPositionInfo;

class LocationInfo : public VZTObject, public virtual LazyLoadedMap {
  public:
    // The PIDs between two generated locations.
    static constexpr unsigned kPidsPerLocation = 128;

    using PositionList = std::vector<Position>;
    using PidList = std::vector<unsigned>;

    // `positionInfo` answers PIDs, positions and the largest PID; it must outlive this
    // object (it owns it).
    LocationInfo(IDigitalBook* book, IBookPositionInfo* positionInfo);
    ~LocationInfo() override;

    // The stored list, read directly: 0 when a list was taken, 1 when the fragments read
    // held none, or the storage's or a reader's code. The lazy load runs the same and
    // always counts as done.
    int loadStored();

    // 13 when the location is 0 or past the last one.
    int getPositionForLocation(unsigned location, Position& out);
    int getLocationForPID(unsigned pid, unsigned& location);
    int getLocationForPosition(Position const& position, unsigned& location);
    int getNumberOfLocations(unsigned& count);
    // The position list, generated first when asked and empty; never null.
    std::shared_ptr<PositionList> getLocationPositions(bool generate);
    // The PID list; never null.
    std::shared_ptr<PidList> getLocationPIDs();
    // Makes the positions the list in force (position mode, new id); 1 when absent or empty.
    int setLocationPositions(std::shared_ptr<PositionList> const& positions);
    bool isPidMode();

    // The first location of each section, as the position info records it.
    bool findSectionLocation(SymbolID section, unsigned& location);
    void recordSectionLocation(SymbolID section, unsigned location);
    bool hasSectionLocations();

    SymbolID getObjectType() override;
    int getDependencies(VZTObjectInfoList& out) override;
    int setProperty(PropertyName name, PropertyValue const& value) override;
    int getProperty(PropertyName name, PropertyValue& out) override;
    // Writes nothing (0) while both lists are empty.
    int serialize(std::shared_ptr<IonWriter>& writer, bool flag) override;

  protected:
    int load() override;

  private:
    struct Lists {
        std::shared_ptr<PositionList> positions;
        std::shared_ptr<PidList> pids;
        bool pidMode = false;
    };
    // A consistent copy of the list pointers.
    Lists snapshot();
    int readStored(Lists& out);
    void generatePositions();
    int locationForPidInPositions(unsigned pid, unsigned& location);

    IBookPositionInfo* positionInfo_;
    // Guards the list pointers; loading and generation also hold the map's own mutex.
    std::mutex listMutex_;
    Lists lists_;
    std::mutex sectionMutex_;
    std::unordered_map<SymbolID, unsigned> sectionLocations_;
};

}  // namespace qzsdk
