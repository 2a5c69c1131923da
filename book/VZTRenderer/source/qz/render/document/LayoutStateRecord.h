// What a layout state looked like when a page began: where each flow and each continuing
// structure stood, the element pairs and split tables still open, the position indices, the
// page-template choices and the element extents. Kept with the page, so that pagination can
// resume there in a new layout state.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "model/StructureIteratorData.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

// Where one flow stood: its structure iterator's state, the story it walks, the key under
// which the layout state keeps it and whether it had content pending.
template <typename K>
struct StreamRecord {
    std::shared_ptr<qzsdk::IStructureIteratorData> iteratorData;
    qzsdk::SymbolID storyId = 0;
    K key = 0;
    bool hasPendingContent = false;
};
// The layout state keeps its flows by element id.
using ElementStreamRecord = StreamRecord<qzsdk::ElementID>;

struct TableLayoutEnhancementData;

// A split table and how far it was laid out.
struct CachedFlowBlock {
    // The table's id.
    uint32_t blockKey = 0;
    // A copy of the table's layout data without its flows; kept in memory only.
    std::shared_ptr<const TableLayoutEnhancementData> layoutData;
    // Where the table's flows stood, in a fixed order: the header, then for each pending row
    // span its resume and its row flow, then the resume flows of cut rows by content id. A
    // flow that was absent or cannot describe itself leaves a record without data. The cache
    // file keeps each as the first stream of a pair whose two values are 0.
    std::vector<ElementStreamRecord> pairs;
    // The table's settled columns (width, extra, empty flag, box extra, minimum offset).
    std::vector<TableColumnPreset> bands;
};

struct PageLayoutSnapshot {
    // The flows the layout state was walking, by element id (the cache file keeps their keys as
    // text).
    std::vector<ElementStreamRecord> symbolStreams;
    // The stories' flows.
    std::vector<ElementStreamRecord> elementStreams;
    // Each element and the elements paired with it.
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> elementLists;
    // The split tables.
    std::vector<CachedFlowBlock> flowBlocks;
    // The page-template selector's queue (front first; a vector, which costs nothing while
    // empty), its previous and its pending choice (-1: none).
    std::vector<uint32_t> pendingIds;
    int32_t valueA = -1;
    // The position index the page starts at.
    uint32_t valueB = 0;
    int32_t valueC = -1;
    qzsdk::Position position;
    // The element extents known so far: the extent and whether it is final.
    std::map<uint32_t, std::pair<float, uint8_t>> entryMap;
};

// Stands for the start of a section when a flow cannot describe where it stands.
class LeafStructureIteratorData : public qzsdk::IStructureIteratorData {
  public:
    explicit LeafStructureIteratorData(qzsdk::SymbolID section) : section_(section) {}
    qzsdk::SymbolID getStoryName() const override { return section_; }
    qzsdk::ElementID getElementId() const override { return 0; }
    int getCharacterOffset() const override { return 0; }
    bool hasOnlyTextContent() const override { return false; }
    unsigned getStructureIndex() const override { return 0; }
    unsigned getParagraphIndex() const override { return 0; }
    bool isAtEnd() const override { return true; }
    bool isIdFromProperty() const override { return false; }

  private:
    qzsdk::SymbolID section_;
};

}  // namespace qz
