// Locations from the stored location list, or generated every 128 PIDs.
#include "positions/LocationInfo.h"

#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "positions/LocationMapCreator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SerializedPosition.h"
#include "storage/IBookStorage.h"
#include "storage/IObjectStream.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// The list of the reading order `default`, else the first one the map holds.
template <class Map>
typename Map::mapped_type chooseList(Map const& map) {
    // Gives null for an empty map, and also when the chosen entry holds no list, so readStored
    // tests the result.
    if (map.empty()) return nullptr;
    auto found = map.find(qzSymbol("default"));
    return found != map.end() ? found->second : map.begin()->second;
}

// Reads every fragment of the type into one map; the first reader failure ends it.
template <class Map, class Read>
int readFragments(IBookStorage& storage, SymbolID type, Map& map, bool& listed, Read read) {
    std::vector<std::shared_ptr<IObjectStream>> objects;
    int rc = storage.getObjectStreamsByType(objects, type);
    // The flag tells apart a type without fragments and one whose fragments cannot be read.
    // readStored moves on to the next form only in the first case.
    listed = rc == 0 && !objects.empty();
    if (!listed) return rc != 0 ? rc : result::kNotFound;
    for (auto const& object : objects) {
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (!object || object->getStream(stream) != 0 || !stream) return result::kFailed;
        if (int read_rc = read(map, stream); read_rc != 0) return read_rc;
    }
    return 0;
}

// Positions made from PIDs hold their offset as one bare 32-bit word, which the position
// writer would leave out: written as the scalar offset it is.
Position scalarForm(Position const& position) {
    ElementOffset const& offset = position.getElementOffset();
    if (offset.kind() != ElementOffset::Raw || offset.storage().size() != 4) return position;
    return Position(position.getElementID(), ElementOffset::scalar(offset.value()));
}

}  // namespace

// The position info is not owned and may be null, so the methods test it before use. Nothing is
// read from the book's storage here.
LocationInfo::LocationInfo(IDigitalBook* book, IBookPositionInfo* positionInfo)
    : VZTObject(book, std::make_shared<VZTIdBase>(qzSymbol("location_map"), book)),
      positionInfo_(positionInfo) {}

LocationInfo::~LocationInfo() = default;

// Copies the shared pointers and the mode together under the lock, so they belong to one state.
// The lists are not copied; a caller's snapshot keeps its list alive when another thread replaces
// it.
LocationInfo::Lists LocationInfo::snapshot() {
    std::lock_guard lock(listMutex_);
    return lists_;
}

// Tries the PID list first and the position list only when the book has no PID fragments. Fills
// just the given lists and leaves the shared state to loadStored.
int LocationInfo::readStored(Lists& out) {
    std::shared_ptr<IBookStorage> storage;
    if (book_ == nullptr) return result::kFailed;
    if (int rc = book_->getBookStorage(storage); rc != 0 || !storage)
        return rc != 0 ? rc : result::kFailed;

    LocationPIDMap pidMap;
    bool listed = false;
    int rc =
        readFragments(*storage, qzSymbol("qz.location_pid_map"), pidMap, listed,
                      [&](LocationPIDMap& map, auto const& stream) {
                          return LocationPIDMapCreator(book_).createLocationPIDMap(map, stream);
                      });
    if (listed) {
        // Once PID fragments exist, a failure to read them is final; the position list is not
        // tried in their place.
        if (rc != 0) return rc;
        out.pids = chooseList(pidMap);
        if (!out.pids) return result::kFailed;
        out.pidMode = true;
        return 0;
    }
    LocationMap positionMap;
    rc = readFragments(*storage, qzSymbol("location_map"), positionMap, listed,
                       [&](LocationMap& map, auto const& stream) {
                           return LocationMapCreator(book_).createLocationMap(map, stream);
                       });
    if (rc != 0) return rc;
    out.positions = chooseList(positionMap);
    return out.positions ? 0 : result::kFailed;
}

int LocationInfo::loadStored() {
    // Read into a local first, so a failed read leaves the lists already held as they were, and
    // the list lock is not held during storage access.
    Lists read;
    int rc = readStored(read);
    if (rc == 0) {
        std::lock_guard lock(listMutex_);
        lists_ = std::move(read);
    }
    return rc;
}

int LocationInfo::load() {
    // A book without a usable stored list simply has generated locations.
    loadStored();
    return 0;
}

// Takes the position of every kPidsPerLocation-th PID from 0 on. With 128 PIDs to a location and a
// largest PID of 300, these are PIDs 0, 128 and 256, three locations.
void LocationInfo::generatePositions() {
    std::lock_guard lock(mutex_);
    // Tested again under the lock: a thread that waited here while another generated the list
    // finds it ready and does no work.
    if (Lists current = snapshot(); current.positions && !current.positions->empty()) return;
    auto generated = std::make_shared<PositionList>();
    unsigned max = 0;
    if (positionInfo_ != nullptr && positionInfo_->getMaxPID(max) == 0) {
        // Counted in 64 bits: the last step may pass 2^32.
        for (std::uint64_t pid = 0; pid <= max; pid += kPidsPerLocation) {
            Position position;
            // Ends at the first PID without a position. Skipping it would shift the number of each
            // later location, as the number is the index plus one.
            if (positionInfo_->getPositionForPID(static_cast<unsigned>(pid), position) != 0) break;
            generated->push_back(std::move(position));
        }
    }
    // The list lock is taken after mutex_, in the same order as in setLocationPositions, and only
    // now, so readers are not held up while the positions are computed. An empty result is stored
    // too.
    std::lock_guard listLock(listMutex_);
    lists_.positions = std::move(generated);
}

// Never returns null, so callers use the result without a test. An empty list means that there are
// no stored positions and none were generated.
std::shared_ptr<LocationInfo::PositionList> LocationInfo::getLocationPositions(bool generate) {
    ensureLoaded();
    Lists current = snapshot();
    if (current.positions && !current.positions->empty()) return current.positions;
    if (generate) {
        generatePositions();
        current = snapshot();
    }
    if (current.positions) return current.positions;
    std::lock_guard lock(listMutex_);
    // Tested once more under the lock, since another thread may have stored a list after the
    // snapshot was taken.
    if (!lists_.positions) lists_.positions = std::make_shared<PositionList>();
    return lists_.positions;
}

// Like the position list this is never null; it is empty for a book whose locations are positions.
std::shared_ptr<LocationInfo::PidList> LocationInfo::getLocationPIDs() {
    ensureLoaded();
    std::lock_guard lock(listMutex_);
    if (!lists_.pids) lists_.pids = std::make_shared<PidList>();
    return lists_.pids;
}

bool LocationInfo::isPidMode() {
    ensureLoaded();
    return snapshot().pidMode;
}

// Replaces whatever list was in use and switches to position mode. The caller's list is shared,
// not copied, so changing it later would change the locations too. A null or empty list is
// refused.
int LocationInfo::setLocationPositions(std::shared_ptr<PositionList> const& positions) {
    if (!positions || positions->empty()) return result::kFailed;
    // Loading comes first because a load that ran afterwards would put the stored list in place of
    // the new one.
    ensureLoaded();
    std::lock_guard lock(mutex_);
    setVZTId(std::make_shared<VZTIdBase>(qzSymbol("location_map"), book_));
    std::lock_guard listLock(listMutex_);
    lists_.positions = positions;
    // The PIDs have to go along with the mode: serialize writes PIDs whenever there are some, and
    // so would ignore the new positions.
    lists_.pids.reset();
    lists_.pidMode = false;
    return 0;
}

int LocationInfo::getPositionForLocation(unsigned location, Position& out) {
    unsigned index = location - 1;  // location 0 wraps past every list
    if (isPidMode()) {
        Lists current = snapshot();
        if (!current.pids || index >= current.pids->size()) return result::kNotFound;
        // A stored PID is turned into a position on each call. Location 1 is index 0 of the list.
        return positionInfo_ ? positionInfo_->getPositionForPID((*current.pids)[index], out)
                             : result::kFailed;
    }
    std::shared_ptr<PositionList> positions = getLocationPositions(true);
    if (index >= positions->size()) return result::kNotFound;
    out = (*positions)[index];
    return 0;
}

// Finds the last location that begins at or before the PID. This needs the stored PIDs in
// ascending order.
int LocationInfo::getLocationForPID(unsigned pid, unsigned& location) {
    if (!isPidMode()) return locationForPidInPositions(pid, location);
    std::shared_ptr<PidList> pids = snapshot().pids;
    if (!pids || pids->empty()) return result::kNotFound;
    auto found = std::lower_bound(pids->begin(), pids->end(), pid);
    // With PIDs 0, 150 and 300, PID 200 finds 300 and steps back to 150, which is location 2; PID
    // 150 matches exactly and is not moved. A PID past the end steps back to the last location,
    // and one before the first stays at location 1.
    if (found == pids->end() || (found != pids->begin() && *found != pid)) --found;
    location = static_cast<unsigned>(found - pids->begin()) + 1;
    return 0;
}

// The same search over a position list. The positions are converted to PIDs only as they are
// probed, so the whole list is not converted for one lookup.
int LocationInfo::locationForPidInPositions(unsigned pid, unsigned& location) {
    if (positionInfo_ == nullptr) return result::kFailed;
    std::shared_ptr<PositionList> positions = getLocationPositions(true);
    if (positions->empty()) return result::kNotFound;
    // The first position whose PID is not below the one asked for; a position without a
    // PID counts as not below.
    auto found =
        std::partition_point(positions->begin(), positions->end(), [&](Position const& position) {
            unsigned probed = 0;
            return positionInfo_->getPIDForPosition(position, probed) == 0 && probed < pid;
        });
    // Used when each position begins before the PID: the place is then in the last location.
    std::size_t chosen = positions->size() - 1;
    if (found != positions->end()) {
        chosen = static_cast<std::size_t>(found - positions->begin());
        if (chosen > 0) {
            unsigned probed = 0;
            // The search may have stopped at a position only because it has no PID. Then it is
            // unknown whether to step back, so the call fails.
            if (positionInfo_->getPIDForPosition(*found, probed) != 0) return result::kFailed;
            // With positions at PIDs 0, 128 and 256, PID 200 stops at 256 and steps back to 128,
            // location 2, while PID 128 stops at its own position and also gives 2.
            if (probed != pid) --chosen;
        }
    }
    location = static_cast<unsigned>(chosen) + 1;
    return 0;
}

int LocationInfo::getLocationForPosition(Position const& position, unsigned& location) {
    if (positionInfo_ == nullptr) return result::kFailed;
    unsigned pid = 0;
    if (int rc = positionInfo_->getPIDForPosition(position, pid); rc != 0) return rc;
    return getLocationForPID(pid, location);
}

int LocationInfo::getNumberOfLocations(unsigned& count) {
    std::size_t stored = 0;
    if (isPidMode()) {
        std::shared_ptr<PidList> pids = snapshot().pids;
        stored = pids ? pids->size() : 0;
    } else {
        // Asks without generating, so a mere count does not build the whole list.
        stored = getLocationPositions(false)->size();
    }
    if (stored != 0) {
        count = static_cast<unsigned>(stored);
        return 0;
    }
    unsigned max = 0;
    if (positionInfo_ == nullptr || positionInfo_->getMaxPID(max) != 0) return result::kNotFound;
    count = static_cast<unsigned>((std::uint64_t{max} + kPidsPerLocation - 1) / kPidsPerLocation);
    return 0;
}

// On a miss the output is not touched; getFirstLocationForSection relies on this for its default
// of 1.
bool LocationInfo::findSectionLocation(SymbolID section, unsigned& location) {
    std::lock_guard lock(sectionMutex_);
    auto found = sectionLocations_.find(section);
    if (found == sectionLocations_.end()) return false;
    location = found->second;
    return true;
}

void LocationInfo::recordSectionLocation(SymbolID section, unsigned location) {
    std::lock_guard lock(sectionMutex_);
    // emplace keeps an existing entry, so the first location recorded for a section stays.
    sectionLocations_.emplace(section, location);
}

bool LocationInfo::hasSectionLocations() {
    std::lock_guard lock(sectionMutex_);
    return !sectionLocations_.empty();
}

SymbolID LocationInfo::getObjectType() {
    // Read without loading: an object not loaded yet names the position form.
    if (!isLoaded()) return qzSymbol("location_map");
    return snapshot().pidMode ? qzSymbol("qz.location_pid_map") : qzSymbol("location_map");
}

int LocationInfo::getDependencies(VZTObjectInfoList&) {
    return 0;
}

int LocationInfo::setProperty(PropertyName, PropertyValue const&) {
    return result::kNotSupported;
}

int LocationInfo::getProperty(PropertyName, PropertyValue&) {
    return result::kNotSupported;
}

// Writes a list holding one struct, with the reading order name and the locations. It works from
// the lists held at the moment and loads nothing; when both are empty it succeeds without needing
// a writer.
int LocationInfo::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    Lists current = snapshot();
    bool hasPids = current.pids && !current.pids->empty();
    bool hasPositions = current.positions && !current.positions->empty();
    if (!hasPids && !hasPositions) return 0;
    if (!writer) return result::kWriterFailed;
    SymbolID annotation =
        current.pidMode ? qzSymbol("qz.location_pid_map") : qzSymbol("location_map");
    if (writer->addAnnotation(annotation) != 0 || writer->startContainer(0, tid_LIST) != 0 ||
        writer->startContainer(0, tid_STRUCT) != 0 ||
        writer->writeSymbolField(qzSymbol("reading_order_name"), qzSymbol("default")) != 0 ||
        writer->startContainer(qzSymbol("locations"), tid_LIST) != 0) {
        return result::kWriterFailed;
    }
    if (hasPids) {
        for (unsigned pid : *current.pids) {
            // Written as 64 bits because an unsigned PID may not fit a signed 32-bit number.
            if (writer->writeInt64(0, static_cast<long long>(pid)) != 0)
                return result::kWriterFailed;
        }
    } else {
        for (Position const& position : *current.positions) {
            if (int rc = writePosition(scalarForm(position), *writer); rc != 0) return rc;
        }
    }
    // Closes the three containers opened above, from the inside out: the locations list, the
    // struct and the outer list. The count must match the startContainer calls.
    for (int i = 0; i < 3; ++i) {
        if (writer->finishContainer() != 0) return result::kWriterFailed;
    }
    return 0;
}

}  // namespace qzsdk
