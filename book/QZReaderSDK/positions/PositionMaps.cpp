// The lazily loaded maps through which a book converts between positions and position
// ids: which section holds which elements, and which pid is which element and offset.
#include "positions/PositionMaps.h"

#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "model/ReadingOrderWrapper.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

namespace {

// Pids are 32-bit counts from outside input: sums wrap rather than overflow.
std::int32_t addPids(std::int32_t a, std::int32_t b) {
    // Also used to subtract, by passing a negated pid. The addition is done unsigned because
    // signed overflow is undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// First positions carry this raw offset without bytes, while last positions carry a scalar offset.
ElementOffset emptyOffset() {
    return ElementOffset(ElementOffset::Raw, ElementOffset::OffsetStorage(nullptr, 0));
}

int storageOf(IDigitalBook* book, std::shared_ptr<IBookStorage>& out) {
    if (book == nullptr) return result::kFailed;
    if (int rc = book->getBookStorage(out); rc != 0) return rc;
    // A call that succeeds but yields no storage counts as a failure, so callers can use the
    // pointer after checking the result alone.
    return out ? 0 : result::kFailed;
}

}  // namespace

// Runs load() once, on first use, and keeps its result: a failed load is not tried again, and
// later calls return the same code. load() runs with mutex_ held, so it must not call
// ensureLoaded() or lock mutex_ itself.
int LazyLoadedMap::ensureLoaded() {
    if (loaded_.load(std::memory_order_acquire)) return loadResult_;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again under the lock, because another thread may have finished the load while this
    // one waited.
    if (!loaded_.load(std::memory_order_relaxed)) {
        loadResult_ = load();
        // Stored last. The release pairs with the acquire on the fast path, so a thread that sees
        // true also sees loadResult_ and the data the load wrote.
        loaded_.store(true, std::memory_order_release);
    }
    return loadResult_;
}

bool LazyLoadedMap::isLoaded() {
    // True after a failed load as well; it tells that the load has ended, not that there is data.
    return loaded_.load(std::memory_order_acquire);
}

// Position map.

int PositionMap::load() {
    std::shared_ptr<IBookStorage> storage;
    if (int rc = storageOf(book_, storage); rc != 0) return rc;
    ObjectStreams streams;
    if (int rc = storage->getObjectStreamsByType(streams, qzSymbol("position_map")); rc != 0) {
        return rc;
    }
    int result = 0;
    PositionMapCreator creator(book_);
    for (auto const& object : streams) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (!object || object->getStream(stream) != 0) continue;
        // A new vector for each fragment, because the creator empties the one it is given on
        // failure and would otherwise wipe the mappings of earlier fragments.
        std::vector<PositionMapping> read;
        result = creator.createPositionMap(stream, read);
        mappings_.insert(mappings_.end(), read.begin(), read.end());
    }
    // Each fragment is sorted by itself, but findSection searches across all of them and needs one
    // common order.
    std::sort(mappings_.begin(), mappings_.end(),
              [](PositionMapping const& a, PositionMapping const& b) { return a.first < b.first; });
    return result;
}

int PositionMap::findSection(ElementID element, SymbolID& section) {
    // The mappings are written only by the load, which has run when this returns.
    ensureLoaded();
    // Finds the first mapping that starts past the element; the one before it is the only
    // candidate. With mappings 1 to 10 and 20 to 30, element 25 gets the second, while 15 gets the
    // first and fails the check against its last id.
    auto after =
        std::upper_bound(mappings_.begin(), mappings_.end(), element,
                         [](ElementID e, PositionMapping const& m) { return e < m.first; });
    if (after == mappings_.begin()) return result::kNotFound;
    auto const& mapping = *(after - 1);
    if (element > mapping.last) return result::kNotFound;
    section = mapping.section;
    return 0;
}

// Position-id map.

int PositionIdMap::load() {
    std::shared_ptr<IBookStorage> storage;
    if (int rc = storageOf(book_, storage); rc != 0) return rc;
    ObjectStreams streams;
    if (int rc = storage->getObjectStreamsByType(streams, qzSymbol("position_id_map")); rc != 0) {
        return rc;
    }
    // A book without this fragment loads as an empty map, and the lookups then answer kNotFound.
    if (streams.empty() || !streams.front()) return 0;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (int rc = streams.front()->getStream(stream); rc != 0) return rc;
    PositionIdMapCreator creator(book_);
    const int rc = creator.createPositionIdMap(stream, index_, ranges_);
    // One flag for each range, starting as false, so that sectionRange can test a range without
    // the lock. It must be sized after the creator has filled ranges_, which does not grow later.
    rangeReady_ = std::make_unique<std::atomic<bool>[]>(ranges_.size());
    return rc;
}

// Reads the detailed map of one range unless it is there already. The caller must hold mutex_,
// since this writes to the range that other threads copy under the same lock.
int PositionIdMap::loadSectionLocked(std::size_t at) {
    if (at >= ranges_.size()) return result::kNotFound;
    PidSectionRange& range = ranges_[at];
    if (range.loaded) return 0;
    std::shared_ptr<IBookStorage> storage;
    if (int rc = storageOf(book_, storage); rc != 0) return rc;
    std::shared_ptr<IObjectStream> object;
    if (int rc = storage->getObjectStreamByIdAndType(object, qzSymbol("section_position_id_map"),
                                                     range.section);
        rc != 0) {
        return rc;
    }
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // Without a stream the range stays unloaded and the result is still 0, so callers must test
    // the accessor before using it. The next call tries again.
    if (!object || object->getStream(stream) != 0 || !stream) return 0;
    // Parsed into a local pointer, so a failure midway leaves no partial map in the range.
    std::shared_ptr<PidAccessor> accessor;
    SectionPositionIDMapCreator creator(book_);
    if (int rc = creator.createSectionPositionIDMap(stream, accessor); rc != 0) return rc;
    range.accessor = accessor;
    range.loaded = true;
    // Must come after the accessor and loaded are set: the release publishes both to sectionRange,
    // which copies the range without the lock once it sees the flag.
    if (rangeReady_) rangeReady_[at].store(true, std::memory_order_release);
    return 0;
}

int PositionIdMap::loadSection(SymbolID section) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty index with a range present is a whole-book map, whose entries came with the load.
    // This method does not start the load, so before it the ranges are empty and the answer is
    // kNotFound.
    if (index_.empty()) return ranges_.empty() ? result::kNotFound : 0;
    auto found = index_.find(section);
    std::size_t at = found == index_.end() ? 0 : found->second;
    return loadSectionLocked(at);
}

std::size_t PositionIdMap::rangeIndexForPid(std::int32_t pid) const {
    // Skips the ranges that lie wholly below the pid, which needs ranges in ascending pid order.
    // With ranges 0 to 99 and 100 to 149, pid 100 gives index 1 and pid 150 gives 2, the size,
    // which callers must check for. A pid in a gap gives the range after it.
    auto found = std::lower_bound(
        ranges_.begin(), ranges_.end(), pid,
        [](PidSectionRange const& r, std::int32_t p) { return r.firstPid < p && r.lastPid < p; });
    return static_cast<std::size_t>(found - ranges_.begin());
}

int PositionIdMap::getLastPid(std::int32_t& out) {
    ensureLoaded();
    std::lock_guard<std::mutex> lock(mutex_);
    if (ranges_.empty()) return result::kNotFound;
    out = ranges_.back().lastPid;
    return 0;
}

int PositionIdMap::getRangeForPid(std::int32_t pid, PidSectionRange& out) {
    ensureLoaded();
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t at = rangeIndexForPid(pid);
    if (at >= ranges_.size()) return result::kNotFound;
    // A whole-book map has no section fragments to read, which the empty index shows.
    if (!index_.empty() && loadSectionLocked(at) != 0) return result::kNotFound;
    // The copy shares the accessor, so the entries themselves are not duplicated and outlive the
    // lock.
    out = ranges_[at];
    return 0;
}

int PositionIdMap::getRangeForSection(SymbolID section, PidSectionRange& out) {
    ensureLoaded();
    return sectionRange(section, out);
}

int PositionIdMap::getRangeForPosition(Position const& position, PidSectionRange& out) {
    // The index and the ranges of a whole-book map are written only by the load (a whole-book
    // range has no map of its own to read later), so it is copied without the lock.
    ensureLoaded();
    if (index_.empty() && ranges_.size() == 1) {
        out = ranges_.front();
        return 0;
    }
    // The book is asked with mutex_ free: the mutex is not recursive, so a lookup that came back
    // into this map would block on it.
    std::shared_ptr<IBookPositionInfo> info;
    SymbolID section = 0;
    if (book_ == nullptr || book_->getBookPositionInfo(info) != 0 || !info ||
        info->getSectionForPosition(position, section) != 0) {
        return result::kNotFound;
    }
    return sectionRange(section, out);
}

int PositionIdMap::sectionRange(SymbolID section, PidSectionRange& out) {
    if (isLoaded()) {
        // A range whose own map is read never changes again: it is copied without the lock.
        auto found = index_.find(section);
        // After the load the index no longer changes, so it can be read without the lock. A
        // whole-book map ends here too, as its index is empty, and the callers for first and last
        // positions then search its entries instead.
        if (found == index_.end()) return result::kNotFound;
        if (rangeReady_ && rangeReady_[found->second].load(std::memory_order_acquire)) {
            out = ranges_[found->second];
            return 0;
        }
    }
    // The slow path, for a range whose own map is not read yet. The lock keeps two threads from
    // reading the same fragment at once.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = index_.find(section);
    if (found == index_.end() || loadSectionLocked(found->second) != 0) return result::kNotFound;
    out = ranges_[found->second];
    return 0;
}

int PositionIdMap::getFirstPositionOfSection(SymbolID section, Position& out) {
    ensureLoaded();
    PidSectionRange range;
    // With a detailed map the section starts at its first entry. Otherwise the whole-book list is
    // searched for the first entry at or past the section's place.
    if (sectionRange(section, range) == 0 && range.accessor && !range.accessor->entries.empty()) {
        out = Position(range.accessor->entries.front().elementId, emptyOffset());
        return 0;
    }
    std::shared_ptr<PidAccessor const> whole;
    if (!wholeBookEntries(whole)) return result::kNotFound;
    std::size_t at = 0;
    if (int rc = searchBySection(whole->entries, section, true, at); rc != 0) return rc;
    // The end marker starts no section.
    if (at + 1 >= whole->entries.size()) return result::kNotFound;
    out = Position(whole->entries[at].elementId, emptyOffset());
    return 0;
}

bool PositionIdMap::wholeBookEntries(std::shared_ptr<PidAccessor const>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Two entries are the least that is useful: one position and the end marker. Sharing the
    // accessor lets the caller search after the lock is released, as whole-book entries do not
    // change after the load.
    if (!index_.empty() || ranges_.size() != 1 || !ranges_.front().accessor ||
        ranges_.front().accessor->entries.size() < 2) {
        return false;
    }
    out = ranges_.front().accessor;
    return true;
}

// Finds a section's edge in the whole-book list: its first entry with `orAt`, or the first entry
// past it without. For entries at places (0,0), (0,0), (0,1), (0,2) and the end marker, target
// (0,1) gives index 2 with `orAt` and 3 without. Target (0,2) without `orAt` gives 4, the end
// marker.
int PositionIdMap::searchBySection(std::vector<PidEntry> const& entries, SymbolID section,
                                   bool orAt, std::size_t& out) {
    std::shared_ptr<IBookContent> content;
    std::shared_ptr<IBookPositionInfo> info;
    if (book_ == nullptr || book_->getBookContent(content) != 0 || !content ||
        book_->getBookPositionInfo(info) != 0 || !info) {
        return result::kFailed;
    }
    // A section's place: the index of the first reading order holding it, then its index
    // in that order.
    auto placeOf = [&](SymbolID id, std::pair<unsigned, int>& place) {
        unsigned order = 0;
        std::shared_ptr<IReadingOrder> readingOrder;
        if (content->findReadingOrderOfSection(id, order) != 0 ||
            content->getReadingOrderAt(order, readingOrder) != 0 || !readingOrder) {
            return false;
        }
        place = {order, readingOrder->getSectionIndex(id)};
        return true;
    };
    std::pair<unsigned, int> target;
    if (!placeOf(section, target)) return result::kFailed;
    // Entries run in reading order, so their places only grow: a binary search finds the
    // first entry past the target. An entry without a place counts as past it when
    // searching for the first position, as before it when searching for the last.
    auto before = [&](PidEntry const& entry) {
        SymbolID own = 0;
        std::pair<unsigned, int> place;
        if (info->getSectionForPosition(Position(entry.elementId, ElementOffset::scalar(0)), own) !=
                0 ||
            !placeOf(own, place)) {
            return !orAt;
        }
        // Pairs compare by reading order first and by section index second.
        return orAt ? place < target : place <= target;
    };
    // The last entry is the end marker, in no section: it is the answer only when every
    // other entry lies before the target.
    if (entries.empty()) return result::kNotFound;
    // Stops short of the end marker, which has no place to compare. The check above also keeps
    // end() - 1 valid.
    out = static_cast<std::size_t>(
        std::partition_point(entries.begin(), entries.end() - 1, before) - entries.begin());
    return 0;
}

int PositionIdMap::getLastPositionOfSection(SymbolID section, Position& out) {
    ensureLoaded();
    PidSectionRange range;
    if (sectionRange(section, range) == 0 && range.accessor &&
        range.accessor->entries.size() >= 2) {
        auto const& entries = range.accessor->entries;
        PidEntry const& end = entries.back();
        PidEntry const& before = entries[entries.size() - 2];
        // The last position lies one pid before the end marker, so the offset is before.offset +
        // (end.pid - before.pid) - 1. With an entry at pid 40, offset 10, and the end at pid 55,
        // that is 10 + 15 - 1 = 24.
        std::int32_t offset = addPids(addPids(before.offset, end.pid), -before.pid - 1);
        out = Position(before.elementId, ElementOffset::scalar(static_cast<std::uint32_t>(offset)));
        // sectionRange has released mutex_ by now, so it can be taken again here.
        std::lock_guard<std::mutex> lock(mutex_);
        sectionEnds_[section] = out;
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Saves repeating the whole-book search, which asks the book for a section at each probe.
        if (auto cached = sectionEnds_.find(section); cached != sectionEnds_.end()) {
            out = cached->second;
            return 0;
        }
    }
    std::shared_ptr<PidAccessor const> whole;
    if (!wholeBookEntries(whole)) return result::kNotFound;
    auto const& entries = whole->entries;
    std::size_t at = 0;
    if (int rc = searchBySection(entries, section, false, at); rc != 0) return rc;
    if (at >= entries.size()) at = entries.size() - 1;
    // No entry comes before the edge, so there is none to measure the end from.
    if (at == 0) return result::kNotFound;
    // The first entry past the section, either the start of a later one or the end marker. It
    // closes the section's last entry as the end marker does above, with the same offset sum.
    PidEntry const& end = entries[at];
    PidEntry const& before = entries[at - 1];
    std::int32_t offset = addPids(addPids(before.offset, end.pid), -before.pid - 1);
    out = Position(before.elementId, ElementOffset::scalar(static_cast<std::uint32_t>(offset)));
    std::lock_guard<std::mutex> lock(mutex_);
    sectionEnds_[section] = out;
    return 0;
}

// Fills the first and last position of each reading order from its first and last sections.
// Callers hold boundsMutex_, and the position lookups take mutex_ inside it, so code holding
// mutex_ must not go on to take boundsMutex_.
int PositionIdMap::buildReadingOrderBounds() {
    std::shared_ptr<IBookContent> content;
    if (book_ == nullptr || book_->getBookContent(content) != 0 || !content) return result::kFailed;
    unsigned count = content->getReadingOrderCount();
    for (unsigned i = 0; i < count; ++i) {
        std::shared_ptr<IReadingOrder> order;
        if (content->getReadingOrderAt(i, order) != 0 || !order) return result::kFailed;
        unsigned sections = order->getSectionCount();
        // An order without sections has no bounds and ends the build; orders added before it stay.
        if (sections == 0) return result::kFailed;
        std::pair<Position, Position> bounds;
        if (getFirstPositionOfSection(order->getFirstSection(), bounds.first) != 0 ||
            getLastPositionOfSection(order->getSection(static_cast<int>(sections - 1)),
                                     bounds.second) != 0) {
            return result::kFailed;
        }
        readingOrderBounds_.emplace(order->getName(), std::move(bounds));
    }
    return 0;
}

int PositionIdMap::readingOrderBounds(SymbolID readingOrder, std::pair<Position, Position>& out) {
    ensureLoaded();
    std::lock_guard<std::mutex> lock(boundsMutex_);
    // Built while empty; what a failed build kept stays.
    if (readingOrderBounds_.empty()) {
        if (int rc = buildReadingOrderBounds(); rc != 0) return rc;
    }
    auto found = readingOrderBounds_.find(readingOrder);
    if (found == readingOrderBounds_.end()) return result::kNotFound;
    out = found->second;
    return 0;
}

int PositionIdMap::getFirstPositionForReadingOrder(SymbolID readingOrder, Position& out) {
    std::pair<Position, Position> bounds;
    if (int rc = readingOrderBounds(readingOrder, bounds); rc != 0) return rc;
    out = bounds.first;
    return 0;
}

int PositionIdMap::getLastPositionForReadingOrder(SymbolID readingOrder, Position& out) {
    std::pair<Position, Position> bounds;
    if (int rc = readingOrderBounds(readingOrder, bounds); rc != 0) return rc;
    out = bounds.second;
    return 0;
}

int PositionIdMap::findReadingOrderContaining(Position const& position, SymbolID& readingOrder) {
    std::shared_ptr<IBookPositionInfo> info;
    if (book_ == nullptr || book_->getBookPositionInfo(info) != 0 || !info) return result::kFailed;
    unsigned pid = 0;
    if (info->getPIDForPosition(position, pid) != 0) return result::kInvalidArgument;
    ensureLoaded();
    std::map<SymbolID, std::pair<Position, Position>> bounds;
    {
        // The bounds are copied so that boundsMutex_ is not held while the book converts positions
        // to pids below.
        std::lock_guard<std::mutex> lock(boundsMutex_);
        if (readingOrderBounds_.empty()) buildReadingOrderBounds();
        bounds = readingOrderBounds_;
    }
    for (auto const& [name, range] : bounds) {
        unsigned first = 0, last = 0;
        if (info->getPIDForPosition(range.first, first) != 0 ||
            info->getPIDForPosition(range.second, last) != 0) {
            return result::kFailed;
        }
        // Both ends belong to the order. If ranges overlap, the lowest symbol id wins, since the
        // map is walked in key order.
        if (first <= pid && pid <= last) {
            readingOrder = name;
            return 0;
        }
    }
    return result::kNotFound;
}

PositionIdMap::PidIterator::PidIterator(PositionIdMap& map, std::int32_t firstPid,
                                        std::int32_t lastPid)
    : map_(map) {
    map.ensureLoaded();
    std::lock_guard<std::mutex> lock(map.mutex_);
    std::size_t count = map.ranges_.size();
    range_ = map.rangeIndexForPid(firstPid);
    end_ = map.rangeIndexForPid(lastPid);
    // Turns the index of the range holding lastPid into an exclusive end. A lastPid past the last
    // range already gives the count and is left alone.
    if (end_ < count) ++end_;
    if (range_ >= end_ || range_ >= count) return;
    // mutex_ is already held, so the locked variant is called; loadSection would lock it a second
    // time.
    if (!map.index_.empty() && map.loadSectionLocked(range_) != 0) return;
    PidSectionRange const& range = map.ranges_[range_];
    if (!range.accessor || range.accessor->entries.empty()) return;
    // Entry pids count from the start of their range: pid 130 in a range starting at 100 is looked
    // up as 30.
    std::int32_t relative = addPids(firstPid, -range.firstPid);
    auto const& entries = range.accessor->entries;
    entry_ = 0;
    // Picks the last entry at or below the pid, the one that contains it. With entries at 0, 12,
    // 28 and 35, a relative pid of 30 starts at 28, so the first pid yielded can be lower than the
    // one asked for.
    for (std::size_t i = 0; i < entries.size() && entries[i].pid <= relative; ++i) entry_ = i;
    // Cleared last, so the early returns above leave the flag as it was initialised.
    empty_ = false;
}

// Yields entries up to the end of the range that holds lastPid; it does not stop at lastPid
// itself, so callers must compare pids if they need the exact limit.
int PositionIdMap::PidIterator::next(PidEntry& out) {
    if (empty_) return result::kNotFound;
    std::lock_guard<std::mutex> lock(map_.mutex_);
    while (range_ < end_) {
        PidSectionRange const& range = map_.ranges_[range_];
        std::size_t size = range.accessor ? range.accessor->entries.size() : 0;
        // The end marker closes a range; only the last range yields its own.
        std::size_t limit = range_ + 1 < end_ && size > 0 ? size - 1 : size;
        if (entry_ < limit) {
            out = range.accessor->entries[entry_++];
            // Back to a pid of the whole book: entry 28 in a range starting at 100 becomes 128.
            out.pid = addPids(range.firstPid, out.pid);
            return 0;
        }
        ++range_;
        entry_ = 0;
        // The next section's map is read when the walk reaches it. A failed read ends the walk for
        // good through empty_, while a range left without an accessor counts as size 0 and is
        // passed over.
        if (range_ < end_ && !map_.index_.empty() && map_.loadSectionLocked(range_) != 0) break;
    }
    empty_ = true;
    return result::kNotFound;
}

}  // namespace qzsdk
