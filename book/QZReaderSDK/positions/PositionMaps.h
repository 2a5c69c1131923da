// The lazily loaded maps through which a book converts between positions and position
// ids: which section holds which elements, and which pid is which element and offset.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "positions/PositionIdMapCreator.h"
#include "positions/PositionMapCreator.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class IDigitalBook;

// Loads its map once, on first use, under its mutex; a failed load is not repeated and
// leaves the map as far as it got. Once loaded, asking again takes no lock: layout threads
// ask for every page, and a shared lock taken that often costs each of them a cache miss.
class LazyLoadedMap {
  public:
    virtual ~LazyLoadedMap() = default;
    int ensureLoaded();
    bool isLoaded();

  protected:
    virtual int load() = 0;
    std::mutex mutex_;

  private:
    // Set, after the result, once the load has run; what load() wrote is read after it.
    std::atomic<bool> loaded_{false};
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
    // The reading order, in name order, whose first and last positions hold the position's
    // PID; 10 when the position has no PID, 1 when a bound has none or the bounds cannot
    // be built, 13 when no reading order holds it.
    int findReadingOrderContaining(Position const& position, SymbolID& readingOrder);
    // The first position of the order's first section and the last of its last, kept
    // once found; 13 for an order the book does not have, 1 when they cannot be found.
    int getFirstPositionForReadingOrder(SymbolID readingOrder, Position& out);
    int getLastPositionForReadingOrder(SymbolID readingOrder, Position& out);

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
    // A whole-book map: one range holding every entry of the book.
    bool wholeBookEntries(std::shared_ptr<PidAccessor const>& out);
    // The first entry whose section comes after the target section in reading order (or,
    // with `orAt`, at it); entries.size() when none does; 1 when the target has no place.
    int searchBySection(std::vector<PidEntry> const& entries, SymbolID section, bool orAt,
                        std::size_t& out);
    int readingOrderBounds(SymbolID readingOrder, std::pair<Position, Position>& out);
    int buildReadingOrderBounds();

    IDigitalBook* book_;
    PidSectionIndex index_;
    std::vector<PidSectionRange> ranges_;
    // One mark a range, set once the range's own map is read: the range no longer changes
    // and is copied without the lock.
    std::unique_ptr<std::atomic<bool>[]> rangeReady_;
    std::map<SymbolID, Position> sectionEnds_;
    std::mutex boundsMutex_;
    std::map<SymbolID, std::pair<Position, Position>> readingOrderBounds_;
};

}  // namespace qzsdk
