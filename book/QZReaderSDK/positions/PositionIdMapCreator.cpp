// Readers of the position-id map: pids of the whole book as one list, or an index of
// section ranges whose detailed maps are fragments of their own.
#include "positions/PositionIdMapCreator.h"

namespace qzsdk {

namespace {

// Parses the position-id fragment, which comes in one of two shapes, into pid ranges. A struct
// fills an index from section to range and leaves each section's entries to a later call on that
// section's own fragment. A list is read at once into a single range while the index stays empty,
// and that empty index marks the whole-book form. Handlers nest as the data does: a container
// handler makes the handler of the next level and gives it a reference to the entry, range or
// accessor to fill. The last entry of a pid list is its end marker, one past the last pid covered.
constexpr SymbolID kPid = qzSymbol("pid");
constexpr SymbolID kEid = qzSymbol("eid");
constexpr SymbolID kOffset = qzSymbol("offset");
constexpr SymbolID kSectionName = qzSymbol("section_name");
constexpr SymbolID kLength = qzSymbol("length");

// Gives tid_none for a missing reader or a failed read, so both callers reject it in the same way
// as a value of the wrong type.
ION_TYPE currentType(StreamParser& parser) {
    ION_TYPE type = tid_none;
    if (parser.getReader() == nullptr || ion_reader_get_type(parser.getReader(), &type) != 0) {
        return tid_none;
    }
    return type;
}

}  // namespace

void PidAccessor::add(PidEntry const& entry) {
    // The size before push_back is the index the new entry will get, so this line must come first.
    byElement.emplace(entry.elementId, entries.size());
    entries.push_back(entry);
}

// Pids are 32-bit counts; steps from the fragment wrap rather than overflow.
void handler_PositionIdMapsList::add(PidEntry entry, std::uint32_t step, bool stepped) {
    // An unstepped entry keeps the pid it was read with. Both kinds become the base of the next
    // step: after a struct with pid 10, a step of 4 gives pid 14.
    if (stepped) {
        entry.pid =
            static_cast<std::int32_t>(accessor_.entries.empty() ? step : previousPid_ + step);
    }
    accessor_.add(entry);
    previousPid_ = static_cast<std::uint32_t>(entry.pid);
    previousElement_ = entry.elementId;
}

int handler_PositionIdMapsList::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    if (!value.isNumber()) return 0;
    PidEntry entry;
    // A bare number moves one element on: after pid 10 and element 7, the number 4 adds pid 14,
    // element 8, offset 0.
    entry.elementId = previousElement_ + 1;
    add(entry, static_cast<std::uint32_t>(value.asInt()), true);
    return 0;
}

int handler_PositionIdMapsList::handleStruct(StreamParser& parser, SymbolID) {
    PidEntry entry;
    handler_PositionIdMapEntryStruct handler(book_, entry);
    if (parser.parseContainer(&handler) != 0) return 0;  // the element is skipped
    add(entry, 0, false);
    return 0;
}

int handler_PositionIdMapsList::handleList(StreamParser& parser, SymbolID) {
    PidEntry entry;
    handler_PositionIdMapEntryList handler(book_, entry);
    if (parser.parseContainer(&handler) != 0) return 0;
    // The list handler has left the raw step in entry.pid, and add() replaces it with the running
    // sum: [3, 20, 5] after pid 10 becomes pid 13, element 20, offset 5.
    add(entry, static_cast<std::uint32_t>(entry.pid), true);
    return 0;
}

int handler_PositionIdMapEntryStruct::setProperty(StreamParser&, SymbolID field,
                                                  PropertyValue const& value) {
    if (!value.isNumber()) return 0;
    if (field == kPid) entry_.pid = value.asInt();
    if (field == kEid) entry_.elementId = static_cast<ElementID>(value.asInt());
    if (field == kOffset) entry_.offset = value.asInt();
    return 0;
}

int handler_PositionIdMapEntryList::setProperty(StreamParser&, SymbolID,
                                                PropertyValue const& value) {
    // The place advances before the type check, so a value that is not a number still uses up its
    // place.
    int at = element_ < 2 ? element_++ : 2;
    if (!value.isNumber()) return 0;
    if (at == 0) entry_.pid = value.asInt();
    if (at == 1) entry_.elementId = static_cast<ElementID>(value.asInt());
    if (at == 2) entry_.offset = value.asInt();
    return 0;
}

int handleROPositionIDMapStruct::handleList(StreamParser& parser, SymbolID) {
    handlerROPositionIDMapList handler(book_, index_, ranges_);
    return parser.parseContainer(&handler);
}

int handlerROPositionIDMapList::handleStruct(StreamParser& parser, SymbolID) {
    PidSectionRange range;
    handlerROPositionIDMapEntry handler(book_, range);
    // A bad entry ends the whole index, unlike in a pid list, where it is skipped.
    if (int rc = parser.parseContainer(&handler); rc != 0) return rc;
    // Taken before push_back, so it is the new range's index. If a section occurs twice, the index
    // points to the later range and both stay in the vector.
    index_[range.section] = ranges_.size();
    ranges_.push_back(range);
    return 0;
}

int handlerROPositionIDMapEntry::setProperty(StreamParser&, SymbolID field,
                                             PropertyValue const& value) {
    if (field == kSectionName && value.isSymbol()) range_.section = value.getPayload();
    if (field == kPid && value.isNumber()) range_.firstPid = value.asInt();
    if (field == kLength && value.isNumber()) length_ = value.asInt();
    return 0;
}

int handlerROPositionIDMapEntry::finished(StreamParser&) {
    // Computed at the end because pid and length may come in either order. Pid 100 and length 50
    // give last pid 149.
    range_.lastPid = static_cast<std::int32_t>(static_cast<std::uint32_t>(range_.firstPid) +
                                               static_cast<std::uint32_t>(length_) - 1u);
    return 0;
}

int handlerSectionPositionIDMapStruct::handleList(StreamParser& parser, SymbolID) {
    // Each list gets a new handler, so the running pid and element start again from 0 while
    // entries are still appended to the same accessor.
    handler_PositionIdMapsList handler(book_, *accessor_);
    return parser.parseContainer(&handler);
}

int PositionIdMapCreator::createPositionIdMap(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                              PidSectionIndex& index,
                                              std::vector<PidSectionRange>& ranges) {
    index.clear();
    ranges.clear();
    StreamParser parser(book_, stream, false, nullptr);
    if (parser.next() == 0) {
        ION_TYPE type = currentType(parser);
        if (type == tid_STRUCT) {
            handleROPositionIDMapStruct handler(book_, index, ranges);
            if (parser.parseContainer(&handler) == 0) return 0;
        } else if (type == tid_LIST) {
            auto accessor = std::make_shared<PidAccessor>();
            handler_PositionIdMapsList handler(book_, *accessor);
            if (parser.parseContainer(&handler) == 0) {
                // A list without entries covers no pid: the map stays empty.
                if (!accessor->entries.empty()) {
                    PidSectionRange range;
                    // The back entry is the end marker: with its pid at 120 the book covers pids 0
                    // to 119.
                    range.lastPid = static_cast<std::int32_t>(
                        static_cast<std::uint32_t>(accessor->entries.back().pid) - 1u);
                    range.section = PidSectionRange::kWholeBook;
                    range.accessor = accessor;
                    // The entries are already here, so no section fragment is looked up for this
                    // range.
                    range.loaded = true;
                    ranges.push_back(range);
                }
                return 0;
            }
        }
    }
    // A parse that failed midway may have left some ranges behind.
    index.clear();
    ranges.clear();
    parser.close();
    return AbstractParserHandler::kReadFailed;
}

int SectionPositionIDMapCreator::createSectionPositionIDMap(
    std::shared_ptr<qzio::__ISimpleIStream> const& stream, std::shared_ptr<PidAccessor>& accessor) {
    accessor = std::make_shared<PidAccessor>();
    StreamParser parser(book_, stream, false, nullptr);
    handlerSectionPositionIDMapStruct handler(book_, accessor);
    if (parser.next() != 0 || currentType(parser) != tid_STRUCT ||
        parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    return 0;
}

}  // namespace qzsdk
