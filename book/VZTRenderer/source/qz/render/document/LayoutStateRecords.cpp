// Saving a layout state where a page begins (completed with the split tables and extents as
// they stand after the page) and restoring a new state from that record, and the flow tables
// those records describe (finished iterators, element pairs).
#include <algorithm>

#include "model/StructureIterator.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/PageTemplateSelector.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Where the flow stands; false when neither its data nor its story can be told.
bool recordFlow(ContentFlowIterator& flow, uint32_t id, ElementStreamRecord& out) {
    // The story id is filled in before the iterator is asked, because the same field is passed to
    // getStructureIteratorData and is then tested for the fallback.
    out.storyId = flow.getStoryId();
    out.key = id;
    out.hasPendingContent = flow.hasPendingContent();
    const auto& iterator = flow.getStructureIterator();
    if (iterator && iterator->getStructureIteratorData(out.iteratorData, out.storyId) == 0 &&
        out.iteratorData)
        return true;
    if (out.storyId == 0) return false;
    out.iteratorData = std::make_shared<LeafStructureIteratorData>(out.storyId);
    return true;
}

// A flow that is null or cannot be recorded is left out altogether. That is fine here because
// these records are found again by key, unlike the flows of a table, which are matched by their
// place in the list.
void recordFlowTable(const std::unordered_map<qzsdk::ElementID, LayoutState::FlowPtr>& table,
                     std::vector<ElementStreamRecord>& out) {
    std::vector<qzsdk::ElementID> ids;
    for (const auto& entry : table) ids.push_back(entry.first);
    // In id order, so that equal states give equal records.
    std::sort(ids.begin(), ids.end());
    for (qzsdk::ElementID id : ids) {
        const auto& flow = table.at(id);
        ElementStreamRecord record;
        if (flow && recordFlow(*flow, id, record)) out.push_back(std::move(record));
    }
}

// One flow of a split table; a record without data stands for a flow that is absent.
void recordTableFlow(const std::shared_ptr<ContentFlowIterator>& flow, uint32_t key,
                     std::vector<ElementStreamRecord>& out) {
    ElementStreamRecord record;
    // A failed recordFlow has already written some fields, so the record is rebuilt from nothing.
    // It is still appended, since restoreTable matches flows by position and a gap would shift
    // every later one.
    if (!flow || !recordFlow(*flow, key, record))
        record = ElementStreamRecord{nullptr, 0, key, false};
    out.push_back(std::move(record));
}

// The settled columns of a table (its presets while it has none) as the record keeps them.
std::vector<TableColumnPreset> columnBands(const TableLayoutEnhancementData& data) {
    if (data.columns.empty()) return data.columnPresets;
    std::vector<TableColumnPreset> bands;
    bands.reserve(data.columns.size());
    for (const TableColumnEntry& column : data.columns) {
        bands.push_back({column.getWidth(), column.getExtra(),
                         static_cast<uint8_t>(column.isEmpty() ? 1 : 0), column.getStoredBoxExtra(),
                         column.getStoredMinOffset()});
    }
    return bands;
}

// The flows are written as records and then cleared in the copy, so the snapshot holds no live
// iterator. Clearing happens on the copy only; the table still being laid out keeps its flows. The
// order of the calls below has to match the order in which restoreTable reads them back.
CachedFlowBlock recordTable(uint32_t id, const TableLayoutEnhancementData& data) {
    CachedFlowBlock table;
    table.blockKey = id;
    auto copy = std::make_shared<TableLayoutEnhancementData>(data);
    recordTableFlow(data.headerPosition, 0, table.pairs);
    copy->headerPosition = nullptr;
    for (PendingRowSpan& span : copy->pendingRowSpans) {
        recordTableFlow(span.resumeIterator, 0, table.pairs);
        recordTableFlow(span.rowIterator, 0, table.pairs);
        span.resumeIterator = nullptr;
        span.rowIterator = nullptr;
    }
    // The content id goes in as the key, but restoreTable goes by position and does not look at
    // it.
    for (auto& [content, flow] : copy->resumeFlows) {
        recordTableFlow(flow, content, table.pairs);
        flow = nullptr;
    }
    table.bands = columnBands(data);
    table.layoutData = std::move(copy);
    return table;
}

// A table as it stands after a page, kept with the record of the page's start: its layout
// data without any flow, which the table cannot go on from.
CachedFlowBlock shortTableRecord(uint32_t id, const TableLayoutEnhancementData& data) {
    auto copy = std::make_shared<TableLayoutEnhancementData>(data);
    copy->headerPosition = nullptr;
    for (PendingRowSpan& span : copy->pendingRowSpans) {
        span.resumeIterator = nullptr;
        span.rowIterator = nullptr;
    }
    for (auto& entry : copy->resumeFlows) entry.second = nullptr;
    // With no flow records the count check in restoreTable fails anyway, as a table expects at
    // least the header's. Clearing the flag here makes the data itself say the same.
    copy->usable = 0;
    CachedFlowBlock table;
    table.blockKey = id;
    table.bands = columnBands(data);
    table.layoutData = std::move(copy);
    return table;
}

// The number of flow records a full table record must hold: one for the header, two for each
// pending row span and one for each resume flow. Two spans and one cut row give 1 + 4 + 1 = 6.
// Change it together with recordTable and restoreTable.
size_t tableFlowCount(const TableLayoutEnhancementData& data) {
    return 1 + 2 * data.pendingRowSpans.size() + data.resumeFlows.size();
}

}  // namespace

// Returns null while items are waiting for the next page, because the record has no field for them
// and a state restored from it would lose them. Callers have to cope with getting no record.
std::unique_ptr<PageLayoutSnapshot> LayoutState::saveRecord() const {
    if (!pending_.empty()) return nullptr;
    auto record = std::make_unique<PageLayoutSnapshot>();
    recordFlowTable(storyFlows_, record->elementStreams);
    recordFlowTable(activeFlows_, record->symbolStreams);
    // Pairs with the same first element lie next to each other, so comparing with the last group
    // is enough. The pairs (5,7), (5,9), (6,7) become 5 with 7 and 9, then 6 with 7.
    for (const auto& [first, second] : elementPairs_) {
        if (record->elementLists.empty() || record->elementLists.back().first != first)
            record->elementLists.emplace_back(first, std::vector<uint32_t>{});
        record->elementLists.back().second.push_back(second);
    }
    for (const auto& [id, data] : tableRecords_) {
        if (data) record->flowBlocks.push_back(recordTable(id, *data));
    }
    // The index is signed in the state and unsigned in the record; restoreFrom casts it back, so
    // -1 survives the round trip.
    record->valueB = static_cast<uint32_t>(pageStartIndex);
    record->position = startPosition_;
    // Without a selector the record keeps its defaults: an empty queue and -1 for both choices.
    if (templateFilter_) {
        PageTemplateSnapshot choices;
        templateFilter_->saveState(choices);
        record->pendingIds.assign(choices.queue.begin(), choices.queue.end());
        record->valueA = choices.previousIndex;
        record->valueC = choices.pendingIndex;
    }
    record->entryMap = extents_;
    return record;
}

// Tables already in the record keep the flows they had at the page's start, since replacing them
// would make a resumed page begin too late. Tables first met on the page are added without flows.
// Extents are overwritten with the newer values, and entries the state no longer has stay in the
// record.
void LayoutState::completeRecord(PageLayoutSnapshot& record) const {
    for (const auto& [id, data] : tableRecords_) {
        const auto known =
            std::find_if(record.flowBlocks.begin(), record.flowBlocks.end(),
                         [id = id](const CachedFlowBlock& table) { return table.blockKey == id; });
        if (data && known == record.flowBlocks.end())
            record.flowBlocks.push_back(shortTableRecord(id, *data));
    }
    for (const auto& [id, extent] : extents_) record.entryMap[id] = extent;
}

// Gives null both for a record without data and when no iterator can be built from the data, so
// callers must check. The new flow refers back to this state weakly, which needs the state to be
// owned by a shared_ptr already.
LayoutState::FlowPtr LayoutState::restoreFlow(const ElementStreamRecord& record) {
    if (!record.iteratorData) return nullptr;
    std::shared_ptr<qzsdk::__StructureIterator> iterator;
    qzsdk::__StructureIterator::getInstance(record.iteratorData, book_, iterator);
    if (!iterator) return nullptr;
    return ContentFlowIterator::ContentFlowIteratorAt(weak_from_this(), nullptr, iterator,
                                                      record.storyId, record.hasPendingContent);
}

// Replaces what the record describes and leaves the finished flows, the element order and the
// pending items alone; restoreForPage clears the last of these.
void LayoutState::restoreFrom(const PageLayoutSnapshot& record) {
    storyFlows_.clear();
    for (const ElementStreamRecord& r : record.elementStreams) {
        // A flow that cannot be rebuilt gets no entry, so a later lookup misses it instead of
        // finding a null flow.
        if (FlowPtr flow = restoreFlow(r)) storyFlows_.emplace(r.key, flow);
    }
    activeFlows_.clear();
    for (const ElementStreamRecord& r : record.symbolStreams) {
        if (FlowPtr flow = restoreFlow(r)) activeFlows_.emplace(r.key, flow);
    }
    elementPairs_.clear();
    for (const auto& [first, seconds] : record.elementLists) {
        for (uint32_t second : seconds) elementPairs_.emplace(first, second);
    }
    tableRecords_.clear();
    // Restoring in recorded order matters, because isFirstUsableTableRecord depends on the order
    // of the table records.
    for (const CachedFlowBlock& table : record.flowBlocks) restoreTable(table);
    pageStartIndex = static_cast<int32_t>(record.valueB);
    const std::shared_ptr<RenderDocSection> section = getSection();
    auto context = std::make_shared<RenderConditionContext>(
        weak_from_this(),
        section ? std::shared_ptr<const RenderPropertyList>(section->getPropertyList()) : nullptr);
    // The saved choices are handed to a new selector, so that page templates go on from the
    // recorded queue instead of from the start. A record saved without a selector yields one with
    // an empty queue and no previous or pending choice.
    const PageTemplateSnapshot choices{
        {record.pendingIds.begin(), record.pendingIds.end()}, record.valueA, record.valueC};
    templateFilter_ = std::make_unique<PageTemplateSelector>(section_, context, &choices);
    startPosition_ = record.position;
    extents_ = record.entryMap;
}

void LayoutState::restoreTable(const CachedFlowBlock& table) {
    // Without its layout data (a record read from a file) the table starts again.
    if (!table.layoutData) return;
    // Works on a copy, because the flows are put into it and the record must stay unchanged to be
    // restored from again.
    auto data = std::make_shared<TableLayoutEnhancementData>(*table.layoutData);
    // The count is checked before anything is read, which keeps the iterator below from running
    // past the end of the list.
    if (table.pairs.size() == tableFlowCount(*data)) {
        auto next = table.pairs.begin();
        data->headerPosition = restoreFlow(*next++);
        for (PendingRowSpan& span : data->pendingRowSpans) {
            span.resumeIterator = restoreFlow(*next++);
            span.rowIterator = restoreFlow(*next++);
        }
        for (auto& entry : data->resumeFlows) entry.second = restoreFlow(*next++);
    } else {
        // Kept without its flows: the table starts again where it is met.
        data->usable = 0;
    }
    addTableRecord(table.blockKey, std::move(data));
}

// The given index becomes the start of pagination, while the page's own start index comes from the
// record; the two may differ. The restore runs first, then the pending items are dropped and a new
// policy is set.
void LayoutState::restoreForPage(const PageLayoutSnapshot& record, int32_t startIndex) {
    restoreFrom(record);
    startPositionIndex = startIndex;
    pending_.clear();
    policy_ = std::make_shared<PaginationLayoutPolicy>();
    status = kStatusPaginating;
}

LayoutState::FlowPtr LayoutState::findFinishedIterator(qzsdk::ElementID structureId) const {
    const auto it = finishedFlows_.find(structureId);
    return it == finishedFlows_.end() ? nullptr : it->second;
}

// Forgets the flows whether they are still active or finished; ids without a flow are ignored.
// Story flows are not touched.
void LayoutState::dropIterators(const std::vector<qzsdk::ElementID>& ids) {
    for (qzsdk::ElementID id : ids) {
        activeFlows_.erase(id);
        finishedFlows_.erase(id);
    }
}

// The container accepts equal pairs, so a repeated one is looked for first. Direction counts:
// (5,7) and (7,5) are two different pairs.
void LayoutState::addElementPair(uint32_t element, uint32_t other) {
    const auto range = elementPairs_.equal_range(element);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == other) return;
    }
    elementPairs_.emplace(element, other);
}

void LayoutState::removePairsWithValue(uint32_t other) {
    for (auto it = elementPairs_.begin(); it != elementPairs_.end();) {
        // Erasing invalidates the current iterator, so the loop goes on from the one erase
        // returns.
        it = it->second == other ? elementPairs_.erase(it) : std::next(it);
    }
}

}  // namespace qz
