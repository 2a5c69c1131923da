// The layout state's smaller tables: the order in which elements were first seen, element
// extents, the items carried to the next page, the layout flags, mode and additional data,
// the story the section's default page template names, and the records of tables that go on
// on the next page.
#include "model/DocSection.h"
#include "model/LayoutImpl.h"
#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableLayoutData.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kTablesStoryName = qzsdk::qzSymbol("story_name");

// Removes the structure's own extent and those of its descendants. The depth limit bounds the
// recursion: a structure at the limit still loses its extent, but its children are not visited.
void eraseExtentsBelow(std::map<uint32_t, std::pair<float, uint8_t>>& extents,
                       qzsdk::IStructure& structure, int depth) {
    extents.erase(structure.getElementID());
    if (depth >= ContentFlowIterator::kMaxParentDepth) return;
    for (const auto& child : structure.getChildList()) {
        if (child) eraseExtentsBelow(extents, *child, depth + 1);
    }
}

}  // namespace

void LayoutState::noteElementOrder(uint32_t element) {
    if (elementOrder_.count(element) != 0) return;
    // The entry is inserted first so that the size below already counts it. The first element gets
    // 1 + 1 = 2, the next one 3. Only the relative order of these numbers is used, and an element
    // seen again keeps its first number.
    elementOrder_[element] = 0;
    elementOrder_[element] = static_cast<uint32_t>(elementOrder_.size()) + 1;
}

// True when some active flow belongs to an element seen earlier than this one. With 40 seen before
// 41 and a flow active for 40, the answer is true for 41 and false for 40, as the comparison is
// strict. Elements without a number never count.
bool LayoutState::isActiveElementBefore(uint32_t element) const {
    const auto own = elementOrder_.find(element);
    if (own == elementOrder_.end()) return false;
    for (const auto& [id, flow] : activeFlows_) {
        const auto it = elementOrder_.find(id);
        if (it != elementOrder_.end() && it->second < own->second) return true;
    }
    return false;
}

bool LayoutState::isPairedElementBefore(uint32_t element) const {
    const auto own = elementOrder_.find(element);
    if (own == elementOrder_.end()) return false;
    // It is the second element of each pair whose order is compared; the first plays no part.
    for (const auto& [first, second] : elementPairs_) {
        const auto it = elementOrder_.find(second);
        if (it != elementOrder_.end() && it->second < own->second) return true;
    }
    return false;
}

// On a miss the two outputs are left as they were, so the caller must go by the return value.
bool LayoutState::findElementExtent(uint32_t element, float& extent, uint8_t& continued) const {
    const auto it = extents_.find(element);
    if (it == extents_.end()) return false;
    extent = it->second.first;
    continued = it->second.second;
    return true;
}

void LayoutState::eraseElementExtentsTree(const StructurePtr& structure) {
    if (structure) eraseExtentsBelow(extents_, *structure, 0);
}

// Puts the item ahead of those already waiting, so popPending returns it next. Null is dropped
// silently here, whereas pushPendingBack can log it.
void LayoutState::pushPendingFront(std::shared_ptr<const void> item) {
    if (item) pending_.insert(pending_.begin(), std::move(item));
}

void LayoutState::pushPendingBack(std::shared_ptr<const void> item) {
    if (!item) {
        if (isLogLevelEnabled(4)) logError("null item not kept for the next page");
        return;
    }
    pending_.push_back(std::move(item));
}

// Takes the oldest item from the front. Null means that nothing is waiting, since both push
// methods refuse null items.
std::shared_ptr<const void> LayoutState::popPending() {
    if (pending_.empty()) return nullptr;
    std::shared_ptr<const void> item = std::move(pending_.front());
    pending_.erase(pending_.begin());
    return item;
}

// The template is chosen under the section's current conditions, so the answer can change with
// them. Zero stands for every failure: no section, no template, no properties or a value that is
// not a symbol.
qzsdk::SymbolID LayoutState::getStoryName() {
    const std::shared_ptr<RenderDocSection> section = getSection();
    if (!section || !section->getDocSection()) return 0;
    RenderConditionContext context(weak_from_this(), section->getPropertyList().get());
    std::shared_ptr<qzsdk::IConditionalLayout> layout;
    section->getDocSection()->getPageTemplate(layout, &context);
    const auto structure = layout ? layout->getStructure() : nullptr;
    if (!structure || !structure->getPropertyList()) return 0;
    const qzsdk::PropertyValue story = structure->getPropertyList()->getProperty(kTablesStoryName);
    return story.isSymbol() ? story.getPayload() : 0;
}

void LayoutState::addTableRecord(qzsdk::ElementID table,
                                 std::shared_ptr<TableLayoutEnhancementData> data) {
    if (!data) return;
    for (TableRecord& record : tableRecords_) {
        if (record.first != table) continue;
        // Replaced in place, so the table keeps its rank among the records. Null data was refused
        // above and does not remove an existing record.
        record.second = std::move(data);
        return;
    }
    tableRecords_.emplace_back(table, std::move(data));
}

bool LayoutState::findTableRecord(qzsdk::ElementID table,
                                  std::shared_ptr<TableLayoutEnhancementData>& data) const {
    for (const TableRecord& record : tableRecords_) {
        if (record.first != table) continue;
        // The data is shared, not copied: changes made through it show up in the state's record.
        // Use takeTableRecord to remove the record as well.
        data = record.second;
        return true;
    }
    return false;
}

bool LayoutState::takeTableRecord(qzsdk::ElementID table,
                                  std::shared_ptr<TableLayoutEnhancementData>& data) {
    for (auto it = tableRecords_.begin(); it != tableRecords_.end(); ++it) {
        if (it->first != table) continue;
        data = std::move(it->second);
        tableRecords_.erase(it);
        return true;
    }
    return false;
}

// A record marked as not usable still counts when a flow exists for its table, so the answer can
// change without the record being touched.
bool LayoutState::isTableRecordUsable(const TableRecord& record) const {
    return (record.second && record.second->usable != 0) ||
           findFlowIterator(record.first) != nullptr;
}

bool LayoutState::hasUsableTableRecord() const {
    for (const TableRecord& record : tableRecords_) {
        if (isTableRecordUsable(record)) return true;
    }
    return false;
}

// Records that cannot be used are passed over. With 10 unusable and 20 and 30 usable, only 20
// gives true; with no usable record every table gives false.
bool LayoutState::isFirstUsableTableRecord(qzsdk::ElementID table) const {
    for (const TableRecord& record : tableRecords_) {
        if (isTableRecordUsable(record)) return record.first == table;
    }
    return false;
}

// Each table's data object is duplicated, so replacing values in the state's records later does
// not alter the copies. Handing them to restoreTableRecords brings the earlier records back.
LayoutState::TableRecords LayoutState::copyTableRecords() const {
    TableRecords copies;
    copies.reserve(tableRecords_.size());
    for (const auto& [table, data] : tableRecords_) {
        if (data) copies.emplace_back(table, std::make_shared<TableLayoutEnhancementData>(*data));
    }
    return copies;
}

// Replaces the whole list, so records added since the copy was taken are gone and the order is
// that of the given list.
void LayoutState::restoreTableRecords(TableRecords tables) {
    tableRecords_ = std::move(tables);
}

}  // namespace qz
