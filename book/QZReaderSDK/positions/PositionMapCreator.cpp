// Reader of the position map: which runs of element ids each section holds.
#include "positions/PositionMapCreator.h"

#include <algorithm>

namespace qzsdk {

namespace {

// Reads a list of sections with the element ids they contain and flattens it into inclusive id
// ranges, sorted by first id for a binary search. Single ids and [first, count] pairs are gathered
// as runs, the runs are normalised when a `contains` list ends, and they become mappings once
// their section struct has been read. A section that fails to parse is dropped and the others go
// on, while a fragment that is not a list fails as a whole.
constexpr SymbolID kPositionMapCreatorSectionName = qzSymbol("section_name");
constexpr SymbolID kContains = qzSymbol("contains");

// One past the run's last id, without wrapping.
std::uint64_t endOf(ElementRun const& run) {
    // Widened before the addition: first 0xFFFFFFFF with count 1 ends at 0x100000000, not at 0.
    return static_cast<std::uint64_t>(run.first) + run.count;
}

}  // namespace

void normaliseRuns(std::vector<ElementRun>& runs) {
    if (runs.size() < 2) return;
    std::sort(runs.begin(), runs.end(),
              [](ElementRun const& a, ElementRun const& b) { return a.first < b.first; });
    std::vector<ElementRun> merged{runs.front()};
    for (std::size_t i = 1; i < runs.size(); ++i) {
        ElementRun& previous = merged.back();
        // Only a real gap starts a new run. {1, 3} ends at 4, so {4, 2} touches it and the two
        // become {1, 5}.
        if (endOf(previous) < runs[i].first) {
            merged.push_back(runs[i]);
            continue;
        }
        // The larger end counts because a run can lie inside the one before it: {1, 10} and {3, 2}
        // stay {1, 10}.
        std::uint64_t end = std::max(endOf(previous), endOf(runs[i]));
        // Runs covering the full 32-bit id space would need a count of 2^32, which would wrap to
        // 0, so the count is capped.
        previous.count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(end - previous.first, 0xFFFFFFFFu));
    }
    runs.swap(merged);
}

int handler_ElementIDList::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    if (!value.isNumber()) return 0;
    auto element = static_cast<std::uint32_t>(value.asInt());
    // Consecutive ids grow the last run, even one read as a pair: 5, 6, 7 become {5, 3}. A
    // repeated id starts a run of its own, which normaliseRuns merges later.
    if (!runs_.empty() && endOf(runs_.back()) == element) {
        ++runs_.back().count;
    } else {
        runs_.push_back({element, 1});
    }
    return 0;
}

int handler_ElementIDList::handleList(StreamParser& parser, SymbolID) {
    ElementRun run;
    handler_ElementIDListCompressed handler(book_, run);
    if (int rc = parser.parseContainer(&handler); rc != 0) return rc;
    runs_.push_back(run);
    return 0;
}

int handler_ElementIDListCompressed::setProperty(StreamParser&, SymbolID,
                                                 PropertyValue const& value) {
    // A value that is not a number still uses up its place. Numbers after the first place
    // overwrite the count.
    int at = element_ == 0 ? element_++ : 1;
    if (!value.isNumber()) return 0;
    if (at == 0) {
        run_.first = static_cast<std::uint32_t>(value.asInt());
    } else {
        run_.count = static_cast<std::uint32_t>(value.asInt());
    }
    return 0;
}

int handler_PositionMapStruct::setProperty(StreamParser&, SymbolID field,
                                           PropertyValue const& value) {
    if (field == kPositionMapCreatorSectionName && value.isSymbol()) section_ = value.getPayload();
    return 0;
}

int handler_PositionMapStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field != kContains) return 0;  // other lists are skipped unread
    handler_ElementIDList handler(book_, runs_);
    parser.parseContainer(&handler);  // runs read before a failure are kept
    // Runs from an earlier `contains` list of the same section are still in runs_ and are merged
    // with the new ones.
    normaliseRuns(runs_);
    return 0;
}

int handler_PositionMappingList::handleStruct(StreamParser& parser, SymbolID) {
    SymbolID section = 0;
    std::vector<ElementRun> runs;
    handler_PositionMapStruct handler(book_, section, runs);
    if (parser.parseContainer(&handler) != 0) return 0;  // the section is skipped
    // Waits until the struct has been read, since the section name may follow the list.
    for (ElementRun const& run : runs) {
        // The last id is inclusive: {5, 3} gives 5 to 7. For a run ending at 0xFFFFFFFF the sum
        // wraps to 0 and the subtraction brings it back.
        mappings_.push_back({section, run.first, run.first + run.count - 1u});
    }
    return 0;
}

int handler_PositionMappingList::finished(StreamParser&) {
    std::sort(mappings_.begin(), mappings_.end(),
              [](PositionMapping const& a, PositionMapping const& b) { return a.first < b.first; });
    return 0;
}

int PositionMapCreator::createPositionMap(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                          std::vector<PositionMapping>& mappings) {
    StreamParser parser(book_, stream, false, nullptr);
    handler_PositionMappingList handler(book_, mappings);
    ION_TYPE type = tid_none;
    if (parser.next() != 0 || ion_reader_get_type(parser.getReader(), &type) != 0 ||
        type != tid_LIST || parser.parseContainer(&handler) != 0) {
        // The handler appends straight to this vector, so a failure midway would otherwise leave
        // part of a fragment in it.
        mappings.clear();
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    return 0;
}

}  // namespace qzsdk
