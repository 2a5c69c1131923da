// The lazily loaded maps through which a book converts between positions and position
// ids: which section holds which elements, and which pid is which element and offset.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "positions/PositionIdMapCreator.h"
#include "positions/PositionMapCreator.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class IDigitalBook;

// Loads its map once, on first use, under its mutex; a failed load is not repeated and
// leaves the map as far as it got.
class LazyLoadedMap {
  public:
    virtual ~LazyLoadedMap() = default;
    int ensureLoaded();
    bool isLoaded();

  protected:
    virtual int load() = 0;
    std::mutex mutex_;

  private:
    bool loaded_ = false;
    int loadResult_ = 0;
};

// The sections' element runs, sorted by first element id.
class PositionMap : public LazyLoadedMap {
  public:
    explicit PositionMap(IDigitalBook* book) : book_(book) {}
    std::vector<PositionMapping> const& mappings() {
        ensureLoaded();
        return mappings_;
    }
    // The section holding the element; 13 when none does.
    int findSection(ElementID element, SymbolID& section);

  protected:
    int load() override;

  private:
    IDigitalBook* book_;
    std::vector<PositionMapping> mappings_;
};

class PositionIdMap : public LazyLoadedMap {
  public:
    using _PidAccessor = PidAccessor;

    explicit PositionIdMap(IDigitalBook* book) : book_(book) {}

    // 0 when the section's detailed map is present (or the map needs none).
    int loadSection(SymbolID section);
    int getLastPid(std::int32_t& out);
    // The first range whose first or last pid is not below the pid.
    int getRangeForPid(std::int32_t pid, PidSectionRange& out);
    int getRangeForSection(SymbolID section, PidSectionRange& out);
    // The one range of a whole-book map, else the range of the section that the book's
    // position information gives for the position; 13 when there is none.
    int getRangeForPosition(Position const& position, PidSectionRange& out);
    // From the section's detailed map; 13 when it has none (or, for the last position,
    // only its end marker).
    int getFirstPositionOfSection(SymbolID section, Position& out);
    int getLastPositionOfSection(SymbolID section, Position& out);

    // The pid entries from one pid to another, across section ranges.
    class PidIterator {
      public:
        PidIterator(PositionIdMap& map, std::int32_t firstPid, std::int32_t lastPid);
        bool isEmpty() const { return empty_; }
        // 0 and the next entry (pid made absolute); 13 when exhausted.
        int next(PidEntry& out);

      private:
        PositionIdMap& map_;
        bool empty_ = true;
        std::size_t range_ = 0;
        std::size_t end_ = 0;
        std::size_t entry_ = 0;
    };

  protected:
    int load() override;

  private:
    int loadSectionLocked(std::size_t rangeIndex);
    // The index of the range of the pid; ranges.size() when none.
    std::size_t rangeIndexForPid(std::int32_t pid) const;
    int sectionRange(SymbolID section, PidSectionRange& out);

    IDigitalBook* book_;
    PidSectionIndex index_;
    std::vector<PidSectionRange> ranges_;
    std::map<SymbolID, Position> sectionEnds_;
};

}  // namespace qzsdk
