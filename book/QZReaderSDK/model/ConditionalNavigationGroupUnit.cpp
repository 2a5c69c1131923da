// A navigation entry whose units depend on the reading orientation: one group of units for
// each orientation.
#include "model/ConditionalNavigationGroupUnit.h"

#include "model/NavigationUnit.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// One orientation: `orientation` unless it is null, and the units under `entries`.
int writeOrientationGroup(std::shared_ptr<IonWriter>& writer,
                          IConditionalNavigationGroupUnitEntry& group) {
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    SymbolID orientation = group.getOrientation();
    if (orientation != 0 && orientation != qzSymbol("null")) {
        if (int rc = writer->writeSymbolField(qzSymbol("orientation"), orientation); rc != 0) {
            return rc;
        }
    }
    auto const& units = group.getUnits();
    if (!units.empty()) {
        if (writer->startContainer(qzSymbol("entries"), tid_LIST) != 0)
            return result::kWriterFailed;
        for (auto const& unit : units) {
            if (!unit) continue;
            if (int rc = unit->serialize(writer, false); rc != 0) return rc;
        }
        if (writer->finishContainer() != 0) return result::kWriterFailed;
    }
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace

int __ConditionalNavigationGroupUnitEntry::removeUnit(unsigned index) {
    if (index >= units_.size()) return result::kOutOfRange;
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
    return result::kNotFound;
}

int __ConditionalNavigationGroupUnit::serialize(std::shared_ptr<IonWriter>& writer) const {
    if (!writer) return result::kMissingArgument;
    if (entries_.empty()) return 0;
    if (writer->addAnnotation(qzSymbol("conditional_nav_group_unit")) != 0)
        return result::kWriterFailed;
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    // A group read inline without a name has none to write; it reads back nameless.
    if (id_ != 0) {
        if (int rc = writer->writeSymbolField(qzSymbol("nav_unit_name"), id_); rc != 0) return rc;
    }
    if (writer->startContainer(qzSymbol("entry_set"), tid_LIST) != 0) return result::kWriterFailed;
    for (auto const& group : entries_) {
        if (!group) continue;
        if (int rc = writeOrientationGroup(writer, *group); rc != 0) return rc;
    }
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace qzsdk
