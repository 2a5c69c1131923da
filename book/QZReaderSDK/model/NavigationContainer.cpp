// A navigation container of a reading order or section (table of contents, landmarks, page
// list, ...): an ordered list of units, conditional groups and nested containers.
#include "model/NavigationContainer.h"

#include <algorithm>

#include "model/ConditionalNavigationGroupUnit.h"
#include "model/NavigationUnit.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr int kTooDeep = 1;

bool sameObject(__NavigationContainerEntry const& a, __NavigationContainerEntry const& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case __NavigationContainerEntry::kUnit:
            return a.unit == b.unit;
        case __NavigationContainerEntry::kConditionalGroup:
            return a.group == b.group;
        default:
            return a.container == b.container;
    }
}

}  // namespace

namespace {

// The position id that orders a unit; a unit without one sorts first.
unsigned positionIdOf(std::shared_ptr<INavigationUnit> const& unit) {
    int id = 0;
    if (!unit || unit->getPositionId(id) != 0) return 0;
    return static_cast<unsigned>(id);
}

void chain(std::vector<std::shared_ptr<INavigationUnit>>& units,
           std::shared_ptr<INavigationUnit> const& unit) {
    if (!unit) return;
    if (!units.empty()) {
        if (auto last = std::dynamic_pointer_cast<__NavigationUnit>(units.back()))
            last->setNext(unit);
        if (auto added = std::dynamic_pointer_cast<__NavigationUnit>(unit)) {
            added->setPrevious(units.back());
        }
    }
    units.push_back(unit);
}

}  // namespace

void __NavigationContainer::collectUnits(std::vector<std::shared_ptr<INavigationUnit>>& out,
                                         SymbolID orientation, std::size_t depth) {
    // Containers nested deeper than the readers accept give no further units.
    if (depth >= NavigationContainerTable::kMaxNesting) return;
    for (auto const& entry : entries_) {
        if (!entry) continue;
        std::vector<std::shared_ptr<INavigationUnit>> units;
        switch (entry->kind) {
            case __NavigationContainerEntry::kUnit:
                chain(out, entry->unit);
                break;
            case __NavigationContainerEntry::kConditionalGroup:
                if (entry->group) entry->group->getUnits(units, orientation);
                for (auto const& unit : units) chain(out, unit);
                break;
            default:
                if (entry->container) entry->container->collectUnits(units, orientation, depth + 1);
                for (auto const& unit : units) chain(out, unit);
                break;
        }
    }
}

int __NavigationContainer::getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out) {
    return getUnits(out, qzSymbol("null"));
}

int __NavigationContainer::getUnits(std::vector<std::shared_ptr<INavigationUnit>>& out,
                                    SymbolID orientation) {
    out.clear();
    collectUnits(out, orientation, 0);
    return 0;
}

int __NavigationContainer::findUnit(std::shared_ptr<INavigationUnit>& out, int positionId) {
    return findUnit(out, positionId, qzSymbol("null"));
}

int __NavigationContainer::findUnit(std::shared_ptr<INavigationUnit>& out, int positionId,
                                    SymbolID orientation) {
    out.reset();
    std::vector<std::shared_ptr<INavigationUnit>> units;
    getUnits(units, orientation);
    auto const target = static_cast<unsigned>(positionId);
    for (std::size_t depth = 0; !units.empty() && depth < NavigationContainerTable::kMaxNesting;
         ++depth) {
        auto found = std::lower_bound(units.begin(), units.end(), target,
                                      [](std::shared_ptr<INavigationUnit> const& unit,
                                         unsigned id) { return positionIdOf(unit) < id; });
        if (found == units.end()) {
            out = units.back();
        } else if (positionIdOf(*found) == target) {
            out = *found;
        } else if (found == units.begin()) {
            break;
        } else {
            out = *(found - 1);
        }
        std::vector<std::shared_ptr<INavigationUnit>> children;
        if (out->getChildren(children) != 0) break;
        units = std::move(children);
    }
    return out ? 0 : result::kNotFound;
}

void __NavigationContainer::insertEntry(std::shared_ptr<__NavigationContainerEntry> const& entry,
                                        unsigned index) {
    if (index >= entries_.size()) {
        entries_.push_back(entry);
    } else {
        entries_.insert(entries_.begin() + index, entry);
    }
}

int __NavigationContainer::insertUnit(std::shared_ptr<IVZTObject> const& object, unsigned index) {
    auto unit = std::dynamic_pointer_cast<__NavigationUnit>(object);
    if (!unit) return result::kFailed;
    insertEntry(__NavigationContainerEntry::ofUnit(unit), index);
    return 0;
}

int __NavigationContainer::insertConditionalGroup(std::shared_ptr<IVZTObject> const& object,
                                                  unsigned index) {
    (void)object;
    (void)index;
    return result::kFailed;
}

int __NavigationContainer::insertConditionalGroup(
    std::shared_ptr<IConditionalNavigationGroupUnit> const& object, unsigned index) {
    auto group = std::dynamic_pointer_cast<__ConditionalNavigationGroupUnit>(object);
    if (!group) return result::kFailed;
    insertEntry(__NavigationContainerEntry::ofGroup(group), index);
    return 0;
}

__NavigationContainer::__NavigationContainer(IDigitalBook* book, SymbolID name)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)),
      name_(name),
      properties_(createNewPropertyList(book)) {
    if (name != 0) {
        properties_->setProperty(qzSymbol("nav_container_name"),
                                 PropertyValue::fromBookSymbol(name));
    }
}

__NavigationContainer::__NavigationContainer(__NavigationContainer const& other)
    : IVZTObject(other),
      INavigationContainer(other),
      VZTObject(other),
      name_(other.name_),
      entries_(other.entries_),
      hasConditionalGroups_(other.hasConditionalGroups_),
      properties_(other.properties_ ? other.properties_->duplicate() : nullptr) {}

std::shared_ptr<INavigationContainer> __NavigationContainer::duplicate() const {
    return std::shared_ptr<__NavigationContainer>(new __NavigationContainer(*this));
}

int __NavigationContainer::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    if (!properties_) properties_ = createNewPropertyList(book_);
    properties_->setProperty(qzSymbol("nav_container_name"), PropertyValue::fromBookSymbol(symbol));
    name_ = symbol;
    return 0;
}

int __NavigationContainer::getNavType(eNavType& out) {
    PropertyValue value = properties_->getProperty(qzSymbol("nav_type"));
    if (value.getKind() != PropertyValue::kSymbol) {
        out = qzSymbol("null");
        return result::kFailed;
    }
    out = value.getPayload();
    return 0;
}

int __NavigationContainer::removeEntry(unsigned index) {
    if (index >= entries_.size()) return result::kOutOfRange;
    entries_.erase(entries_.begin() + index);
    return 0;
}

int __NavigationContainer::clearEntries() {
    entries_.clear();
    return 0;
}

int __NavigationContainer::getProperty(PropertyName name, PropertyValue& out) {
    if (!properties_->hasProperty(name, false)) {
        out = PropertyValue::Unset;
        return result::kFailed;
    }
    out = properties_->getProperty(name);
    return 0;
}

int __NavigationContainer::setProperty(PropertyName name, PropertyValue const& value) {
    properties_->setProperty(name, value);
    return 0;
}

void __NavigationContainer::addEntry(std::shared_ptr<__NavigationContainerEntry> const& entry) {
    if (!entry) return;
    entries_.push_back(entry);
    if (entry->kind == __NavigationContainerEntry::kConditionalGroup ||
        (entry->kind == __NavigationContainerEntry::kContainer && entry->container &&
         entry->container->hasConditionalGroups())) {
        hasConditionalGroups_ = true;
    }
}

bool __NavigationContainer::holdsObjectOf(__NavigationContainerEntry const& entry) const {
    if (entry.kind == __NavigationContainerEntry::kContainer && entry.container.get() == this) {
        return true;
    }
    return std::any_of(entries_.begin(), entries_.end(),
                       [&entry](auto const& held) { return held && sameObject(*held, entry); });
}

SymbolID __NavigationContainer::getName() {
    if (name_ != 0) return name_;
    PropertyValue value = properties_->getProperty(qzSymbol("nav_container_name"));
    if (value.isSymbol()) name_ = value.getPayload();
    return name_;
}

void __NavigationContainer::applyProperties(__PropertyList const* list) {
    if (list != nullptr) properties_->applyPropertiesExcept(list, nullptr, true);
}

int __NavigationContainer::getDependencies(VZTObjectInfoList& out) {
    if (int rc = entryDependencies(out, 0); rc != 0) return rc;
    return appendAuxiliaryDataDependencies(out);
}

int __NavigationContainer::entryDependencies(VZTObjectInfoList& out, std::size_t depth) {
    if (depth >= NavigationContainerTable::kMaxNesting) return kTooDeep;
    for (auto const& entry : entries_) {
        if (!entry) continue;
        if (entry->kind == __NavigationContainerEntry::kUnit && entry->unit) {
            int result = entry->unit->getDependencies(out);
            if (result != 0) return result;
        } else if (entry->kind == __NavigationContainerEntry::kConditionalGroup && entry->group) {
            std::vector<std::shared_ptr<INavigationUnit>> portrait;
            std::vector<std::shared_ptr<INavigationUnit>> landscape;
            entry->group->getUnits(portrait, qzSymbol("portrait"));
            entry->group->getUnits(landscape, qzSymbol("landscape"));
            for (auto const& unit : landscape) {
                if (std::find(portrait.begin(), portrait.end(), unit) == portrait.end()) {
                    portrait.push_back(unit);
                }
            }
            for (auto const& unit : portrait) {
                if (!unit) continue;
                VZTObjectInfoList own;
                if (unit->getDependencies(own) == 0) out.splice(out.end(), own);
            }
        } else if (entry->kind == __NavigationContainerEntry::kContainer && entry->container) {
            // A nested container's units are written in this container's place.
            int result = entry->container->entryDependencies(out, depth + 1);
            if (result != 0) return result;
        }
    }
    return 0;
}

int __NavigationContainer::serialize(std::shared_ptr<IonWriter>& writer, bool /*flag*/) {
    if (!writer) return result::kMissingArgument;
    if (writer->addAnnotation(qzSymbol("nav_container")) != 0) return result::kWriterFailed;
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (int rc = writer->writePropertyList(0, properties_, false); rc != 0) return rc;
    // A container named through setName alone still carries its name.
    SymbolID nameField = qzSymbol("nav_container_name");
    SymbolID name = getName();
    if (name != 0 && !(properties_ && properties_->hasProperty(nameField, false))) {
        if (int rc = writer->writeSymbolField(nameField, name); rc != 0) return rc;
    }
    if (writer->startContainer(qzSymbol("entries"), tid_LIST) != 0) return result::kWriterFailed;
    if (int rc = writeEntries(writer, 0); rc != 0) return rc;
    if (writer->finishContainer() != 0) return result::kWriterFailed;
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

int __NavigationContainer::writeEntries(std::shared_ptr<IonWriter>& writer, std::size_t depth) {
    // A container nested in itself would be written without end.
    if (depth >= NavigationContainerTable::kMaxNesting) return kTooDeep;
    for (auto const& entry : entries_) {
        if (!entry) continue;
        int rc = 0;
        if (entry->kind == __NavigationContainerEntry::kUnit && entry->unit) {
            rc = entry->unit->serialize(writer, false);
        } else if (entry->kind == __NavigationContainerEntry::kConditionalGroup && entry->group) {
            rc = entry->group->serialize(writer);
        } else if (entry->kind == __NavigationContainerEntry::kContainer && entry->container) {
            // An inline entry that is a container would read back as a unit with children:
            // the nested container's entries go in its place, giving the same units.
            rc = entry->container->writeEntries(writer, depth + 1);
        }
        if (rc != 0) return rc;
    }
    return 0;
}

int writeNavContainers(std::shared_ptr<IonWriter>& writer, NavigationContainerMap const& containers,
                       bool writeInline,
                       std::vector<std::shared_ptr<__NavigationContainer>>& named) {
    if (writer->startContainer(qzSymbol("nav_containers"), tid_LIST) != 0)
        return result::kWriterFailed;
    for (auto const& [type, container] : containers) {
        if (!container) continue;
        SymbolID name = writeInline ? 0 : container->getName();
        if (name == 0) {
            if (int rc = container->serialize(writer, true); rc != 0) return rc;
            continue;
        }
        if (writer->writeSymbolField(0, name) != 0) return result::kWriterFailed;
        if (std::find(named.begin(), named.end(), container) == named.end()) {
            named.push_back(container);
        }
    }
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

int writeNavigationStruct(std::shared_ptr<IonWriter>& writer, SymbolID nameField, SymbolID name,
                          NavigationContainerMap const* containers, bool writeInline,
                          std::vector<std::shared_ptr<__NavigationContainer>>& named) {
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (int rc = writer->writeSymbolField(nameField, name); rc != 0) return rc;
    if (containers && !containers->empty()) {
        if (int rc = writeNavContainers(writer, *containers, writeInline, named); rc != 0) {
            return rc;
        }
    }
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

int writeNamedContainers(std::shared_ptr<IonWriter>& writer,
                         std::vector<std::shared_ptr<__NavigationContainer>> const& named) {
    for (auto const& container : named) {
        if (int rc = container->serialize(writer, false); rc != 0) return rc;
    }
    return 0;
}

int appendContainerDependencies(NavigationContainerMap const& containers, VZTObjectInfoList& out) {
    for (auto const& entry : containers) {
        if (!entry.second) continue;
        VZTObjectInfoList own;
        if (int rc = entry.second->getDependencies(own); rc != 0) return rc;
        out.splice(out.end(), own);
    }
    return 0;
}

}  // namespace qzsdk
