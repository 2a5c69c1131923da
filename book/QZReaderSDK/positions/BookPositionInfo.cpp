// Conversions between positions and PIDs over the book's PID map.
#include "positions/BookPositionInfo.h"

#include <algorithm>
#include <cstdint>

#include "content/VZTIDToEIDMap.h"
#include "fragments/AnchorCreator.h"
#include "model/DocSection.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"
#include "storage/IObjectStream.h"
#include "storage/QZTextStorage.h"

namespace qzsdk {

namespace {

// The offset's one 32-bit number, 0 when it holds another size.
std::uint32_t offsetValue(ElementOffset const& offset) {
    // The size is tested first so that an offset stored in any other size never reaches value().
    // getPIDForPosition then treats such an offset as 0, the start of the element.
    return offset.storage().size() == 4 ? offset.value() : 0;
}

}  // namespace

// The location info gets plain pointers to the book and to this object and owns neither. It calls
// back here to turn PIDs into positions and back, so it can be used only while both are alive.
BookPositionInfo::BookPositionInfo(IDigitalBook* book)
    : book_(book),
      positionMap_(book),
      pidMap_(book),
      locationInfo_(std::make_shared<LocationInfo>(book, this)) {}

// The map gives a signed number, and a negative last PID means there is none. The other methods
// call this first to bound their PIDs; on failure the output keeps its old value.
int BookPositionInfo::getMaxPID(unsigned& pid) {
    std::int32_t last = 0;
    if (int rc = pidMap_.getLastPid(last); rc != 0) return rc;
    if (last < 0) return result::kNotFound;
    pid = static_cast<unsigned>(last);
    return 0;
}

int BookPositionInfo::getSectionForPosition(Position const& position, SymbolID& section) {
    return positionMap_.findSection(position.getElementID(), section);
}

// Finds the section range that holds the PID, then the entry that covers it, and adds the distance
// into that entry to the entry's offset. The position comes back with a raw 32-bit offset, which
// getPIDForPosition reads through offsetValue.
int BookPositionInfo::getPositionForPID(unsigned pid, Position& out) {
    unsigned max = 0;
    if (getMaxPID(max) != 0 || pid > max) return result::kNotFound;
    PidSectionRange range;
    if (pidMap_.getRangeForPid(static_cast<std::int32_t>(pid), range) != 0 || !range.accessor) {
        return result::kNotFound;
    }
    // PIDs of the entries within a range count from the range's first PID, so the PID asked for is
    // made relative before the search. The subtraction is done in 64 bits because the PID is
    // unsigned.
    std::int64_t relative = std::int64_t{pid} - range.firstPid;
    // The entries run in PID order: the last one not past the PID, by bisection.
    auto const& entries = range.accessor->entries;
    // The search finds the first entry past the PID and the code steps back one, so where several
    // entries share a PID the last of them is used.
    auto after = std::upper_bound(entries.begin(), entries.end(), relative,
                                  [](std::int64_t p, PidEntry const& e) { return p < e.pid; });
    if (after == entries.begin()) return result::kNotFound;
    PidEntry const* found = &*(after - 1);
    // For a range starting at PID 1000 and an entry with PID 20 and offset 5, PID 1025 is relative
    // 25 and lies 5 into the entry, which gives offset 10.
    auto value = static_cast<std::uint32_t>(static_cast<std::int64_t>(found->offset) +
                                            (relative - found->pid));
    out = Position(found->elementId,
                   ElementOffset(ElementOffset::Raw, ElementOffset::OffsetStorage(value)));
    return 0;
}

// Works in three steps: find the range that holds the element, choose the element's entry at or
// before the offset, then add the distance from that entry to its PID. The checks in between
// refuse offsets past the element or in a gap, since the sum alone would give a PID for them too.
int BookPositionInfo::getPIDForPosition(Position const& position, unsigned& pid) {
    ElementID element = position.getElementID();
    PidSectionRange range;
    SymbolID section = 0;
    // The range is looked up through the element's section first. The lookup by position is tried
    // only when the section or its range is not found.
    bool found = positionMap_.findSection(element, section) == 0 &&
                 pidMap_.getRangeForSection(section, range) == 0;
    if (!found && pidMap_.getRangeForPosition(position, range) != 0) return result::kNotFound;
    if (!range.accessor) return result::kNotFound;
    auto const& entries = range.accessor->entries;
    // One element may have several entries, one for each stretch of its offsets, and byElement
    // gives their indexes into the entry list.
    auto [first, last] = range.accessor->byElement.equal_range(element);
    if (first == last) return result::kNotFound;

    ElementOffset const& offset = position.getElementOffset();
    std::uint32_t d = offsetValue(offset);
    std::size_t chosen = entries.size();
    // The highest index is tracked apart from the chosen one because the end of the element is
    // measured from its last entry, whichever entry covers the offset. Taking the maximum means
    // the order in which byElement yields the indexes does not matter.
    std::size_t lastOfElement = 0;
    for (auto it = first; it != last; ++it) {
        std::size_t index = it->second;
        lastOfElement = std::max(lastOfElement, index);
        auto start = static_cast<std::uint32_t>(entries[index].offset);
        // Keeps the entry with the largest start not past the offset. With starts 0, 50 and 100,
        // offset 70 chooses the entry at 50. Offsets are compared as unsigned, so large ones do
        // not turn negative.
        if (start <= d && (chosen == entries.size() ||
                           start >= static_cast<std::uint32_t>(entries[chosen].offset))) {
            chosen = index;
        }
    }
    // An offset before every entry of its element lies outside it.
    if (chosen == entries.size()) return result::kNotFound;
    // The book-wide PID at which the chosen entry begins: the range's first PID plus the entry's
    // relative one.
    std::int64_t provisional = std::int64_t{range.firstPid} + entries[chosen].pid;
    bool bare = offset.kind() == ElementOffset::Raw && offset.storage().data() == nullptr;
    // These forms get the PID of the entry itself. No distance is added and the end of the element
    // is not checked.
    if (offset.kind() == ElementOffset::Point || offset.kind() == ElementOffset::Complex || bare) {
        if (provisional < 0 || provisional > UINT32_MAX) return result::kNotFound;
        pid = static_cast<unsigned>(provisional);
        return 0;
    }
    // The extent of an entry is known only from the one after it, so an offset in the range's last
    // entry cannot be placed. The test also makes reading entries[chosen + 1] below valid.
    if (chosen + 1 >= entries.size()) return result::kNotFound;
    PidEntry const& tail = entries[lastOfElement];
    // Entries that share the last entry's PID say nothing about its length, so they are skipped
    // until the PID changes or the list's last entry is reached.
    std::size_t next = lastOfElement + 1;
    while (next + 1 < entries.size() && entries[next].pid == tail.pid) ++next;
    if (next >= entries.size()) return result::kNotFound;
    // Counted in 64 bits: the span of the last element may end near 2^32.
    std::int64_t bound = std::int64_t{static_cast<std::uint32_t>(tail.offset)} +
                         (std::int64_t{entries[next].pid} - tail.pid) - 1;
    if (std::int64_t{d} > bound) return result::kNotFound;
    // Within the element, an offset in a gap between two entries (the later one's offset
    // jumps ahead of its PID) has no PID of its own; the plain sum would name a PID of
    // another element.
    std::int64_t step = std::int64_t{d} - static_cast<std::uint32_t>(entries[chosen].offset);
    // With one entry at offset 0 and PID 100 and the next at offset 50 and PID 120, offset 19
    // gives PID 119, while offset 30 is 30 steps into an entry of 20 PIDs and is refused.
    if (chosen != lastOfElement &&
        step >= std::int64_t{entries[chosen + 1].pid} - entries[chosen].pid) {
        return result::kNotFound;
    }
    std::int64_t result =
        provisional + (std::int64_t{d} - static_cast<std::uint32_t>(entries[chosen].offset));
    if (result < 0 || result > UINT32_MAX) return result::kNotFound;
    pid = static_cast<unsigned>(result);
    return 0;
}

// The iterator yields book-wide PIDs, unlike the relative ones inside a range. The list is cleared
// first, so it is empty after a failure.
int BookPositionInfo::getPositionIdMapEntries(std::vector<PIDMapEntry>& out) {
    out.clear();
    unsigned max = 0;
    if (getMaxPID(max) != 0) return 1;
    PositionIdMap::PidIterator it(pidMap_, 0, static_cast<std::int32_t>(max));
    if (it.isEmpty()) return 1;
    PidEntry entry;
    while (it.next(entry) == 0) {
        // An entry outside 0 to the largest PID ends the walk, and what was collected up to there
        // still counts as success.
        if (entry.pid < 0 || static_cast<unsigned>(entry.pid) > max) break;
        out.push_back({static_cast<std::uint32_t>(entry.pid), entry.elementId,
                       static_cast<std::uint32_t>(entry.offset)});
    }
    return 0;
}

// Turns both ends into PIDs, walks the entries between them and adds one piece for each stretch.
// For PIDs 10 to 40 with entries at 0 and 25, the pieces are 15 long from PID 10 and 16 long from
// PID 25.
int BookPositionInfo::getPositionRanges(Position const& start, Position const& end,
                                        __PositionSet& out) {
    constexpr int kInvalid = 10;
    out.clear();
    unsigned max = 0, a = 0, b = 0;
    if (getMaxPID(max) != 0 || getPIDForPosition(start, a) != 0 || getPIDForPosition(end, b) != 0 ||
        a > max || b > max || b < a) {
        return kInvalid;
    }
    PositionIdMap::PidIterator it(pidMap_, static_cast<std::int32_t>(a),
                                  static_cast<std::int32_t>(b));
    PidEntry current;
    // The first entry becomes the current one without adding a piece, since it may begin before
    // the start PID. addPiece makes up for that by counting the offset from the entry's own PID.
    if (it.isEmpty() || it.next(current) != 0) return result::kNotFound;
    auto addPiece = [&](std::int64_t from, std::int64_t length) {
        auto offset = static_cast<std::uint32_t>(current.offset + (from - current.pid));
        out.add(PositionRange(Position(current.elementId, ElementOffset::scalar(offset)),
                              ElementOffset::scalar(static_cast<std::uint32_t>(length))));
    };
    std::int64_t pieceStart = a;
    PidEntry next;
    while (it.next(next) == 0 && next.pid <= static_cast<std::int64_t>(b)) {
        // No piece is added when an entry begins exactly where the current piece does, as this
        // would give a range of length 0. The later entry then takes over.
        if (next.pid != pieceStart) addPiece(pieceStart, next.pid - pieceStart);
        current = next;
        pieceStart = next.pid;
    }
    // The loop adds a piece only when the next one begins, so the last is added here. The + 1
    // includes the end position itself.
    addPiece(pieceStart, std::int64_t{b} - pieceStart + 1);
    return 0;
}

// Answers from the cache or reads the anchor fragment and keeps it. The output is written only on
// success, and failures are not kept, so a later call tries the read again.
int BookPositionInfo::findAnchor(SymbolID id, CachedAnchor& out) {
    constexpr int kNoAnchor = 2;
    if (id == 0 || book_ == nullptr) return kNoAnchor;
    {
        // The entry is copied while the lock is held, because another thread that read the same
        // anchor may be overwriting it.
        std::lock_guard lock(anchorMutex_);
        if (auto found = anchors_.find(id); found != anchors_.end()) {
            out = found->second;
            return 0;
        }
    }
    // Read outside the lock: two threads may both read one anchor, the later one is kept.
    std::shared_ptr<IBookStorage> storage;
    std::shared_ptr<IObjectStream> object;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (book_->getBookStorage(storage) != 0 || !storage ||
        storage->getObjectStreamByIdAndType(object, qzSymbol("anchor"), id) != 0 || !object ||
        object->getStream(stream) != 0 || !stream) {
        return kNoAnchor;
    }
    CachedAnchor entry;
    if (AnchorCreator(book_).createAnchor(stream, entry.anchor, nullptr) != 0 || !entry.anchor) {
        return kNoAnchor;
    }
    entry.anchor->getPosition(entry.record.position);  // an anchor without target keeps none
    entry.record.properties = entry.anchor->getPropertyList();
    entry.record.compatibility = entry.anchor->getCompatibility();
    {
        std::lock_guard lock(anchorMutex_);
        anchors_[object->getId()] = entry;
    }
    out = std::move(entry);
    return 0;
}

int BookPositionInfo::getAnchorRecord(SymbolID anchor, AnchorRecord& out) {
    CachedAnchor entry;
    int rc = findAnchor(anchor, entry);
    // The output is replaced on failure as well, so no record of an earlier call is left in it.
    out = rc == 0 ? entry.record : AnchorRecord();
    return rc;
}

int BookPositionInfo::getAnchor(std::shared_ptr<IAnchor>& out, SymbolID anchor) {
    CachedAnchor entry;
    int rc = findAnchor(anchor, entry);
    out = rc == 0 ? entry.anchor : nullptr;
    return rc;
}

int BookPositionInfo::getLastPositionForSection(SymbolID section, Position& out) {
    return pidMap_.getLastPositionOfSection(section, out);
}

// Locations.

int BookPositionInfo::getPositionForLocation(unsigned location, Position& out) {
    return locationInfo_->getPositionForLocation(location, out);
}

int BookPositionInfo::getLocationForPosition(Position const& position, unsigned& location) {
    return locationInfo_->getLocationForPosition(position, location);
}

int BookPositionInfo::getNumberOfLocations(unsigned& count) {
    return locationInfo_->getNumberOfLocations(count);
}

int BookPositionInfo::getLocationForPID(unsigned pid, unsigned& location) {
    unsigned max = 0;
    if (int rc = getMaxPID(max); rc != 0) return rc;
    // The check belongs here: the location info would answer a PID past the end with the last
    // location.
    if (pid > max) return result::kNotFound;
    return locationInfo_->getLocationForPID(pid, location);
}

int BookPositionInfo::getLocations(std::shared_ptr<std::vector<Position>>& out) {
    // A book with stored PIDs has no position list, so the caller gets a new empty one. Otherwise
    // the result is the location info's own list, not a copy, and nothing is generated for it.
    out = locationInfo_->isPidMode() ? std::make_shared<std::vector<Position>>()
                                     : locationInfo_->getLocationPositions(false);
    return 0;
}

int BookPositionInfo::buildSectionLocations() {
    unsigned count = 0, max = 0;
    if (getNumberOfLocations(count) != 0) return 1;
    if (getMaxPID(max) != 0) return result::kNotFound;
    std::vector<PIDMapEntry> entries;
    if (getPositionIdMapEntries(entries) != 0 || entries.empty()) return result::kNotFound;
    // A section's first location is the location of its first entry's PID, so sections
    // that begin inside the last location, or after several locations within one long
    // element, are placed too.
    for (PIDMapEntry const& entry : entries) {
        SymbolID section = 0;
        unsigned location = 0;
        // Elements without a section are passed over, and so are sections already placed. As the
        // entries come in PID order, the first one met for a section is where it begins.
        if (getSectionForPosition(Position(entry.elementId, ElementOffset::scalar(0)), section) !=
                0 ||
            locationInfo_->findSectionLocation(section, location)) {
            continue;
        }
        if (getLocationForPID(entry.pid, location) != 0) return 1;
        locationInfo_->recordSectionLocation(section, std::max(location, 1u));
    }
    return 0;
}

unsigned BookPositionInfo::getFirstLocationForSection(SymbolID section) {
    {
        // Built once: two first calls at once would both walk the whole map.
        std::lock_guard lock(sectionLocationsMutex_);
        // The mutex stays held while the location info calls back into this object, so nothing on
        // that path may call this method: the mutex is not recursive.
        if (!locationInfo_->hasSectionLocations()) buildSectionLocations();
    }
    // A failed lookup leaves the variable alone, so a section that was not placed answers 1.
    unsigned location = 1;
    locationInfo_->findSectionLocation(section, location);
    return location;
}

// Reading orders.

int BookPositionInfo::findReadingOrderContaining(Position const& position,
                                                 SymbolID& readingOrder) const {
    return pidMap_.findReadingOrderContaining(position, readingOrder);
}

int BookPositionInfo::getFirstPositionForReadingOrder(SymbolID readingOrder, Position& out) const {
    return pidMap_.getFirstPositionForReadingOrder(readingOrder, out);
}

int BookPositionInfo::getLastPositionForReadingOrder(SymbolID readingOrder, Position& out) const {
    return pidMap_.getLastPositionForReadingOrder(readingOrder, out);
}

int BookPositionInfo::getEquivalentPositionInTargetReadingOrder(SymbolID target,
                                                                Position const& position,
                                                                Position& out) const {
    // The conversions only read the maps, which load themselves once.
    auto* self = const_cast<BookPositionInfo*>(this);
    return equivalentPositionInReadingOrder(*self, book_, target, position, out);
}

int equivalentPositionInReadingOrder(IBookPositionInfo& positions, IDigitalBook* book,
                                     SymbolID target, Position const& position, Position& out) {
    SymbolID sectionId = 0;
    if (int rc = positions.getSectionForPosition(position, sectionId); rc != 0) return rc;
    std::shared_ptr<IBookContent> content;
    if (book == nullptr || book->getBookContent(content) != 0 || !content) return 1;
    std::shared_ptr<IDocSection> found;
    content->getDocSection(found, sectionId);
    // The switch maps are reached through DocSection, so a section of any other class is treated
    // as missing.
    auto section = std::dynamic_pointer_cast<DocSection>(found);
    if (!section) return 1;
    ReadingOrderSwitchMap& maps = section->getReadingOrderSwitchMapWrapper()->getSwitchMaps();
    unsigned pid = 0;
    if (int rc = positions.getPIDForPosition(position, pid); rc != 0) return rc;
    auto list = maps.find(target);
    if (list == maps.end() || !list->second || list->second->empty()) return result::kNotFound;
    PositionPairs const& pairs = *list->second;
    // The search needs the pairs ordered by the PID of their source. A null pair, or one whose
    // source has no PID, counts as passed, so the search goes on behind it.
    auto after = std::partition_point(pairs.begin(), pairs.end(), [&](auto const& pair) {
        unsigned source = 0;
        return !pair || positions.getPIDForPosition(pair->first, source) != 0 || source <= pid;
    });
    // With switches at PIDs 100, 200 and 300, PID 250 stops at the third and steps back to the
    // second. PID 50 stops at the first, which is used as it is.
    if (after != pairs.begin()) --after;
    if (!*after) return result::kNotFound;
    out = (*after)->second;
    return 0;
}

// Object-id texts.

int BookPositionInfo::idMapOf(std::shared_ptr<VZTIDToEIDMap>& out) {
    std::shared_ptr<IBookStorage> storage;
    if (book_ == nullptr) return 1;
    if (int rc = book_->getBookStorage(storage); rc != 0) return rc;
    // A null storage fails this cast too and gets the same answer as a storage of another kind.
    auto text = std::dynamic_pointer_cast<QZTextStorage>(storage);
    if (!text) return result::kNotPossible;
    if (int rc = text->getIdToEidMap(out); rc != 0) return rc;
    return out ? 0 : result::kNotFound;
}

int BookPositionInfo::getEIDForVZTIDString(std::string const& text, ElementID& out) {
    std::shared_ptr<VZTIDToEIDMap> map;
    if (int rc = idMapOf(map); rc != 0) return rc;
    std::int64_t id = 0;
    if (int rc = map->getEID(text, id); rc != 0) return rc;
    // An element id is 32 bits: a larger number names no element.
    if (id < 0 || id > UINT32_MAX) return result::kNotFound;
    out = static_cast<ElementID>(id);
    return 0;
}

int BookPositionInfo::getVZTIDStringForEID(ElementID element, std::string& out) {
    std::shared_ptr<VZTIDToEIDMap> map;
    if (int rc = idMapOf(map); rc != 0) return rc;
    return map->getVZTID(element, out);
}

}  // namespace qzsdk
