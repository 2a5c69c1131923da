// A navigation entry whose units depend on the reading orientation: one group of units for
// each orientation.
#include "model/ConditionalNavigationGroupUnit.h"

#include "model/NavigationUnit.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr int kOutOfRange = 2;
constexpr int kConditionalNavigationGroupUnitNotFound = 13;
constexpr int kConditionalNavigationGroupUnitNoWriter = 17;
constexpr int kConditionalNavigationGroupUnitWriteFailed = 20;

// One orientation: `orientation` unless it is null, and the units under `entries`.
int writeOrientationGroup(std::shared_ptr<IonWriter>& writer,
                          IConditionalNavigationGroupUnitEntry& group) {
    if (writer->startContainer(0, tid_STRUCT) != 0)
        return kConditionalNavigationGroupUnitWriteFailed;
    SymbolID orientation = group.getOrientation();
    if (orientation != 0 && orientation != qzSymbol("null")) {
        if (int rc = writer->writeSymbolField(qzSymbol("orientation"), orientation); rc != 0) {
            return rc;
        }
    }
    auto const& units = group.getUnits();
    if (!units.empty()) {
        if (writer->startContainer(qzSymbol("entries"), tid_LIST) != 0)
            return kConditionalNavigationGroupUnitWriteFailed;
        for (auto const& unit : units) {
            if (!unit) continue;
            if (int rc = unit->serialize(writer, false); rc != 0) return rc;
        }
        if (writer->finishContainer() != 0) return kConditionalNavigationGroupUnitWriteFailed;
    }
    return writer->finishContainer() == 0 ? 0 : kConditionalNavigationGroupUnitWriteFailed;
}

}  // namespace

int __ConditionalNavigationGroupUnitEntry::removeUnit(unsigned index) {
    if (index >= units_.size()) return kOutOfRange;
    units_.erase(units_.begin() + index);
    return 0;
}

int __ConditionalNavigationGroupUnit::getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out,
                                               SymbolID orientation) const {
    for (auto const& entry : entries_) {
        if (entry && entry->getOrientation() == orientation) {
            auto& units = entry->getUnits();
            out.insert(out.end(), units.begin(), units.end());
            return 0;
        }
    }
    return kConditionalNavigationGroupUnitNotFound;
}

int __ConditionalNavigationGroupUnit::serialize(std::shared_ptr<IonWriter>& writer) const {
    if (!writer) return kConditionalNavigationGroupUnitNoWriter;
    if (entries_.empty()) return 0;
    if (writer->addAnnotation(qzSymbol("conditional_nav_group_unit")) != 0)
        return kConditionalNavigationGroupUnitWriteFailed;
    if (writer->startContainer(0, tid_STRUCT) != 0)
        return kConditionalNavigationGroupUnitWriteFailed;
    // A group read inline without a name has none to write; it reads back nameless.
    if (id_ != 0) {
        if (int rc = writer->writeSymbolField(qzSymbol("nav_unit_name"), id_); rc != 0) return rc;
    }
    if (writer->startContainer(qzSymbol("entry_set"), tid_LIST) != 0)
        return kConditionalNavigationGroupUnitWriteFailed;
    for (auto const& group : entries_) {
        if (!group) continue;
        if (int rc = writeOrientationGroup(writer, *group); rc != 0) return rc;
    }
    if (writer->finishContainer() != 0) return kConditionalNavigationGroupUnitWriteFailed;
    return writer->finishContainer() == 0 ? 0 : kConditionalNavigationGroupUnitWriteFailed;
}

}  // namespace qzsdk
