// Encoding and decoding page records and their restore points for the pagination cache file.
#include "qz/render/document/PageRecordCodec.h"

#include <charconv>

#include "qz/render/document/LayoutStateRecord.h"
#include "qz/render/document/PageRecord.h"
#include "qz/render/document/PaginationCacheFile_generated.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/SerializedPosition.h"

namespace qz {

namespace fb = flatbuffers;

// A linear search that gives the first match. With sections 40, 55 and 61, id 55 becomes number 1,
// and getSectionIdForNumber turns 1 back into 55. The stored number has meaning only against the
// same reading order.
int64_t PageCacheIdTranslator::getSectionNumberForId(uint32_t sectionId) const {
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i] == sectionId) return static_cast<int64_t>(i);
    }
    return -1;
}

uint32_t PageCacheIdTranslator::getSectionIdForNumber(uint32_t number) const {
    // The number comes from the file, so it is checked against the list first: with three
    // sections, number 3 gives 0, which decodePageRecord takes as failure.
    return number < sections_.size() ? sections_[number] : 0;
}

std::string PageCacheIdTranslator::symbolText(qzsdk::SymbolID id) const {
    // Id 0 stands for no symbol and is answered without asking the table, as is a translator built
    // with a null table.
    if (symbols_ == nullptr || id == 0) return {};
    unsigned length = 0;
    const char* text = symbols_->symbolToString(id, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

qzsdk::SymbolID PageCacheIdTranslator::symbolFor(std::string_view text) const {
    // The table takes the length as an int, so a text longer than the largest int is refused
    // before the cast could change its size.
    if (symbols_ == nullptr || text.empty() || text.size() > 0x7fffffffu) return 0;
    return symbols_->stringToSymbol(text.data(), static_cast<int>(text.size()));
}

std::string PageCacheIdTranslator::elementText(uint32_t id) {
    return std::to_string(id);
}

bool PageCacheIdTranslator::elementFor(std::string_view text, uint32_t& id) {
    // The largest 32-bit value, 4294967295, has ten digits, so a longer text is refused at once,
    // even if it only has leading zeros.
    if (text.empty() || text.size() > 10) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Ten digits can still be too large: 4294967296 passes the checks above, but from_chars
    // reports it out of range and id keeps its old value. The end test makes sure the whole text
    // was used.
    return error == std::errc() && end == text.data() + text.size();
}

// Takes the values over one by one, so the copy does not depend on the other iterator afterwards.
// Whether the id came from a property is not carried over; the copy answers false to that.
DeserializedIteratorData::DeserializedIteratorData(const qzsdk::IStructureIteratorData& other)
    : story_(other.getStoryName()),
      element_(other.getElementId()),
      offset_(other.getCharacterOffset()),
      onlyText_(other.hasOnlyTextContent()),
      structureIndex_(other.getStructureIndex()),
      paragraphIndex_(other.getParagraphIndex()),
      atEnd_(other.isAtEnd()) {}

namespace {

// Encoding.

fb::Offset<pgnc::IteratorEntry> encodeIteratorData(fb::FlatBufferBuilder& builder,
                                                   const qzsdk::IStructureIteratorData& data,
                                                   const PageCacheIdTranslator& ids) {
    // FlatBuffers does not allow a string, vector or table to be started while another table is
    // being built, so the string is finished before the entry that refers to it. The encoders
    // below keep the same order: children first, then the parent.
    const auto story = builder.CreateString(ids.symbolText(data.getStoryName()));
    return pgnc::CreateIteratorEntry(builder, story, data.getElementId(), data.getCharacterOffset(),
                                     data.hasOnlyTextContent(), data.getStructureIndex(),
                                     data.getParagraphIndex(), data.isAtEnd());
}

// A flow keyed by symbol text: the layout state's active flows keep element ids as keys, which
// travel as their text form.
fb::Offset<pgnc::FlowEntry> encodeSymbolStream(fb::FlatBufferBuilder& builder,
                                               const ElementStreamRecord& flow,
                                               const PageCacheIdTranslator& ids) {
    // The iterator data is dereferenced without a test; encodeFlows has already passed over flows
    // that have none.
    const auto iterator = encodeIteratorData(builder, *flow.iteratorData, ids);
    const auto story = builder.CreateString(ids.symbolText(flow.storyId));
    const auto key = builder.CreateString(PageCacheIdTranslator::elementText(flow.key));
    return pgnc::CreateFlowEntry(builder, iterator, story, key, flow.hasPendingContent);
}

// Differs from encodeSymbolStream only in the key, which is stored here as a number. Each has its
// own decoder, and a pair must change together.
fb::Offset<pgnc::StoryEntry> encodeElementStream(fb::FlatBufferBuilder& builder,
                                                 const ElementStreamRecord& flow,
                                                 const PageCacheIdTranslator& ids) {
    const auto iterator = encodeIteratorData(builder, *flow.iteratorData, ids);
    const auto story = builder.CreateString(ids.symbolText(flow.storyId));
    return pgnc::CreateStoryEntry(builder, iterator, story, flow.key, flow.hasPendingContent);
}

// An element and the elements paired with it.
fb::Offset<pgnc::IdGroupEntry> encodeElementList(fb::FlatBufferBuilder& builder, uint32_t listKey,
                                                 const std::vector<uint32_t>& values) {
    return pgnc::CreateIdGroupEntry(builder, listKey, builder.CreateVector(values));
}

// One settled column of a split table.
fb::Offset<pgnc::SpanEntry> encodeBand(fb::FlatBufferBuilder& builder,
                                       const TableColumnPreset& band) {
    // The five values come back in decodeBand as a, b, flag, c and d. The extra travels as a
    // float, which holds whole numbers exactly up to 16777216.
    return pgnc::CreateSpanEntry(builder, band.width, static_cast<float>(band.extra),
                                 band.empty != 0, band.storedBoxExtra, band.storedMinOffset);
}

// Where one row flow of a split table stood; the pair's two values are not used.
fb::Offset<pgnc::LinkEntry> encodePair(fb::FlatBufferBuilder& builder,
                                       const ElementStreamRecord& row,
                                       const PageCacheIdTranslator& ids) {
    return pgnc::CreateLinkEntry(builder, 0, 0, encodeElementStream(builder, row, ids));
}

// A split table: its id, its columns as bands and, as pairs, where each of its row flows
// stood. The rest of its layout data stays in memory only.
fb::Offset<pgnc::BlockEntry> encodeFlowBlock(fb::FlatBufferBuilder& builder,
                                             const CachedFlowBlock& table,
                                             const PageCacheIdTranslator& ids) {
    std::vector<fb::Offset<pgnc::SpanEntry>> bands;
    bands.reserve(table.bands.size());
    for (const TableColumnPreset& band : table.bands) bands.push_back(encodeBand(builder, band));
    const auto bandVector = builder.CreateVector(bands);
    std::vector<fb::Offset<pgnc::LinkEntry>> links;
    for (const ElementStreamRecord& row : table.pairs) {
        // Rows without iterator data are dropped, so the stored links can be fewer than the pairs:
        // three rows with the second one empty give two links, and the third row comes back as the
        // second.
        if (row.iteratorData) links.push_back(encodePair(builder, row, ids));
    }
    const auto linkVector = builder.CreateVector(links);
    // The zeros and the false fill fields that decodeFlowBlock does not read back.
    return pgnc::CreateBlockEntry(builder, table.blockKey, 0, 0, 0, false, bandVector, linkVector);
}

// Shared by both kinds of flow: Entry selects the stored table and encode writes one flow into it.
// Flows without iterator data are left out, and an empty list still gives a vector, of length
// zero.
template <typename Entry, typename Encode>
auto encodeFlows(fb::FlatBufferBuilder& builder, const std::vector<ElementStreamRecord>& flows,
                 const PageCacheIdTranslator& ids, Encode encode) {
    std::vector<fb::Offset<Entry>> entries;
    for (const ElementStreamRecord& flow : flows) {
        if (flow.iteratorData) entries.push_back(encode(builder, flow, ids));
    }
    return builder.CreateVector(entries);
}

fb::Offset<pgnc::RestorePointEntry> encodeSnapshot(fb::FlatBufferBuilder& builder,
                                                   const PageLayoutSnapshot& point,
                                                   const PageCacheIdTranslator& ids) {
    const auto flows =
        encodeFlows<pgnc::FlowEntry>(builder, point.symbolStreams, ids, encodeSymbolStream);
    const auto stories =
        encodeFlows<pgnc::StoryEntry>(builder, point.elementStreams, ids, encodeElementStream);
    std::vector<fb::Offset<pgnc::IdGroupEntry>> groupList;
    for (const auto& [id, paired] : point.elementLists) {
        groupList.push_back(encodeElementList(builder, id, paired));
    }
    const auto groups = builder.CreateVector(groupList);
    std::vector<fb::Offset<pgnc::BlockEntry>> blockList;
    for (const CachedFlowBlock& table : point.flowBlocks) {
        blockList.push_back(encodeFlowBlock(builder, table, ids));
    }
    const auto blocks = builder.CreateVector(blockList);
    const auto pending = builder.CreateVector(point.pendingIds);
    fb::Offset<fb::Vector<uint8_t>> position;
    // A default position is not written. Its offset stays null, the field is then absent, and
    // decodeSnapshot leaves the position at its default, so both sides agree.
    if (point.position != qzsdk::Position()) {
        const qzsdk::__SerializedPosition serialized(&point.position);
        position = builder.CreateVector(serialized.getBytes());
    }
    std::vector<fb::Offset<pgnc::KeyValueEntry>> valueList;
    for (const auto& [key, value] : point.entryMap) {
        // Each value is stored with its second part reduced to a flag, so anything but zero reads
        // back as 1.
        valueList.push_back(
            pgnc::CreateKeyValueEntry(builder, key, value.first, value.second != 0));
    }
    const auto values = builder.CreateVector(valueList);
    return pgnc::CreateRestorePointEntry(builder, flows, stories, groups, blocks, pending,
                                         point.valueA, point.valueB, point.valueC, position,
                                         values);
}

// Decoding. Every stored part the writer always writes must be there.

std::shared_ptr<DeserializedIteratorData> decodeIteratorData(const pgnc::IteratorEntry* entry,
                                                             const PageCacheIdTranslator& ids) {
    // A missing entry or story, or a story text that gives no symbol, yields null, which
    // decodeFlowCommon turns into failure for the whole record.
    if (entry == nullptr || entry->story() == nullptr) return nullptr;
    const qzsdk::SymbolID story = ids.symbolFor(entry->story()->string_view());
    if (story == 0) return nullptr;
    return std::make_shared<DeserializedIteratorData>(
        story, entry->element_id(), entry->character_offset(), entry->only_text(),
        entry->structure_index(), entry->paragraph_index(), entry->at_end());
}

// The part that both kinds of flow share. The story is stored twice, inside the iterator and
// beside it, and each text must lead to a symbol. On false the output may be partly filled, and
// the callers discard it.
bool decodeFlowCommon(const pgnc::IteratorEntry* iterator, const fb::String* story,
                      const PageCacheIdTranslator& ids, ElementStreamRecord& out) {
    out.iteratorData = decodeIteratorData(iterator, ids);
    if (!out.iteratorData || story == nullptr) return false;
    out.storyId = ids.symbolFor(story->string_view());
    return out.storyId != 0;
}

bool decodeSymbolStream(const pgnc::FlowEntry* entry, const PageCacheIdTranslator& ids,
                        ElementStreamRecord& out) {
    if (entry == nullptr || entry->key() == nullptr) return false;
    out.hasPendingContent = entry->pending();
    // The key was written as decimal text by elementText, so it has to pass elementFor; a key such
    // as "12a" makes the flow fail.
    return decodeFlowCommon(entry->iterator(), entry->story(), ids, out) &&
           PageCacheIdTranslator::elementFor(entry->key()->string_view(), out.key);
}

bool decodeElementStream(const pgnc::StoryEntry* entry, const PageCacheIdTranslator& ids,
                         ElementStreamRecord& out) {
    if (entry == nullptr) return false;
    out.key = entry->key();
    out.hasPendingContent = entry->pending();
    return decodeFlowCommon(entry->iterator(), entry->story(), ids, out);
}

template <typename Entry, typename Decode>
bool decodeFlows(const fb::Vector<fb::Offset<Entry>>* entries, const PageCacheIdTranslator& ids,
                 Decode decode, std::vector<ElementStreamRecord>& out) {
    // An absent vector counts as an empty list, but one bad entry inside a vector fails the whole
    // list. Entries decoded before it stay in the output, so a caller must not use the output
    // after false.
    if (entries == nullptr) return true;
    out.reserve(entries->size());
    for (const Entry* entry : *entries) {
        ElementStreamRecord flow;
        if (!decode(entry, ids, flow)) return false;
        out.push_back(std::move(flow));
    }
    return true;
}

// A band's extra as the column keeps it: a stored value that is no count reads as 0.
uint32_t bandExtra(float stored) {
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // ends up as 0. Values from 2 to the power 32 upward are caught too, because converting them
    // to uint32_t is undefined. A stored 2.75 reads as 2.
    if (!(stored >= 0.0f) || stored >= 4294967296.0f) return 0;
    return static_cast<uint32_t>(stored);
}

bool decodeBand(const pgnc::SpanEntry* entry, TableColumnPreset& out) {
    if (entry == nullptr) return false;
    out = {entry->a(), bandExtra(entry->b()), entry->flag() ? uint8_t{1} : uint8_t{0}, entry->c(),
           entry->d()};
    return true;
}

// A pair without a first stream stands for no row flow: false with `present` cleared.
bool decodePair(const pgnc::LinkEntry* entry, const PageCacheIdTranslator& ids,
                ElementStreamRecord& out, bool& present) {
    // Set before decoding, so the caller can tell two kinds of false apart: no stream at all, or a
    // stream that could not be read.
    present = entry != nullptr && entry->first() != nullptr;
    return present && decodeElementStream(entry->first(), ids, out);
}

bool decodeFlowBlock(const pgnc::BlockEntry* entry, const PageCacheIdTranslator& ids,
                     CachedFlowBlock& out) {
    if (entry == nullptr) return false;
    out.blockKey = entry->key();
    if (entry->spans() != nullptr) {
        // Sized first and filled by index, so each band keeps its column's place; an unreadable
        // band therefore fails the block instead of being skipped.
        out.bands.resize(entry->spans()->size());
        for (size_t i = 0; i < out.bands.size(); ++i) {
            if (!decodeBand(entry->spans()->Get(static_cast<fb::uoffset_t>(i)), out.bands[i])) {
                return false;
            }
        }
    }
    if (entry->links() == nullptr) return true;
    for (const pgnc::LinkEntry* link : *entry->links()) {
        ElementStreamRecord row;
        bool present = false;
        if (decodePair(link, ids, row, present)) {
            out.pairs.push_back(std::move(row));
        } else if (present) {
            // The stream was there but could not be decoded, which spoils the table; a link
            // without a stream is simply passed over.
            return false;
        }
    }
    return true;
}

bool decodeElementList(const pgnc::IdGroupEntry* entry,
                       std::pair<uint32_t, std::vector<uint32_t>>& out) {
    // An empty list of paired elements is valid and is stored as a vector of length zero. Only a
    // missing vector is an error.
    if (entry == nullptr || entry->paired() == nullptr) return false;
    out = {entry->id(), std::vector<uint32_t>(entry->paired()->begin(), entry->paired()->end())};
    return true;
}

bool decodeGroups(const pgnc::RestorePointEntry& entry, PageLayoutSnapshot& point) {
    if (entry.groups() == nullptr) return true;
    for (const pgnc::IdGroupEntry* group : *entry.groups()) {
        std::pair<uint32_t, std::vector<uint32_t>> list;
        if (!decodeElementList(group, list)) return false;
        point.elementLists.push_back(std::move(list));
    }
    return true;
}

// Fills the point step by step and stops at the first failure, leaving it half filled.
// decodePageRecord therefore hands in a fresh point and drops it on false.
bool decodeSnapshot(const pgnc::RestorePointEntry& entry, const PageCacheIdTranslator& ids,
                    PageLayoutSnapshot& point) {
    if (!decodeFlows(entry.flows(), ids, decodeSymbolStream, point.symbolStreams) ||
        !decodeFlows(entry.stories(), ids, decodeElementStream, point.elementStreams) ||
        !decodeGroups(entry, point)) {
        return false;
    }
    if (entry.blocks() != nullptr) {
        for (const pgnc::BlockEntry* block : *entry.blocks()) {
            CachedFlowBlock table;
            if (!decodeFlowBlock(block, ids, table)) return false;
            point.flowBlocks.push_back(std::move(table));
        }
    }
    if (entry.pending() != nullptr) {
        point.pendingIds.assign(entry.pending()->begin(), entry.pending()->end());
    }
    point.valueA = entry.value_a();
    point.valueB = entry.value_b();
    point.valueC = entry.value_c();
    if (entry.position() != nullptr) {
        qzsdk::__SerializedPosition serialized(entry.position()->data(), entry.position()->size());
        // Any result but 0 means the stored bytes gave no position, and the page could not be laid
        // out again from the right place.
        if (serialized.deserialize(point.position) != 0) return false;
    }
    if (entry.values() != nullptr) {
        for (const pgnc::KeyValueEntry* value : *entry.values()) {
            if (value == nullptr) return false;
            // Assigned by key, so if the file holds the same key twice, the later entry wins.
            point.entryMap[value->key()] = {value->value(), value->flag() ? 1 : 0};
        }
    }
    return true;
}

}  // namespace

uint32_t encodePageRecord(const PageRecord& record, fb::FlatBufferBuilder& builder,
                          const PageCacheIdTranslator& ids) {
    fb::Offset<pgnc::RestorePointEntry> point;
    // Without a snapshot the offset stays null and the entry is written with no restore point;
    // decodePageRecord refuses such an entry.
    if (record.hasSnapshot()) point = encodeSnapshot(builder, *record.snapshot, ids);
    const int64_t section = ids.getSectionNumberForId(record.sectionRef);
    return pgnc::CreatePageEntry(builder, point, record.getRecordKey(), record.startPositionId,
                                 record.endPositionId,
                                 section < 0 ? 0 : static_cast<uint32_t>(section), record.isBlank(),
                                 record.isLastPageOfSection())
        .o;
}

bool decodePageRecord(const pgnc::PageEntry& entry, const PageCacheIdTranslator& ids,
                      PageRecord& record) {
    if (entry.restore_point() == nullptr) return false;
    // Decoded into a local point first, so a restore point that fails to decode leaves the record
    // untouched, including any snapshot it already had.
    auto point = std::make_unique<PageLayoutSnapshot>();
    if (!decodeSnapshot(*entry.restore_point(), ids, *point)) return false;
    record.sectionRef = ids.getSectionIdForNumber(entry.section());
    // No section goes by 0, so a number outside the reading order ends here. The record's section
    // has been overwritten by then, but its snapshot and positions have not.
    if (record.sectionRef == 0) return false;
    record.snapshot = std::move(point);
    record.recordKey = entry.pagination_origin();
    record.startPositionId = entry.first_position();
    record.endPositionId = entry.last_position();
    // The ids count as valid only if the range is not reversed: 120 to 180 gives 1, a single
    // position 120 to 120 also gives 1, and a record's starting values of 1 and 0 give 0.
    record.positionIdsValid = record.endPositionId >= record.startPositionId ? 1 : 0;
    record.virtualPanelContainerId = 0;
    record.ordinalPanel = 0;
    record.restoredFromCache = 1;
    // Panel data is not part of the stored entry, so the panel fields and this flag are reset. All
    // three flags are set explicitly, which keeps a record that was used before from carrying old
    // bits over.
    record.setFlag(PageRecord::kVirtualPanelPage, false);
    record.setFlag(PageRecord::kBlankPage, entry.blank());
    record.setFlag(PageRecord::kLastPageOfSection, entry.last_in_section());
    return true;
}

}  // namespace qz
