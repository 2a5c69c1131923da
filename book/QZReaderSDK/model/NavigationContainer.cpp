#include "model/NavigationContainer.h"

#include <algorithm>

#include "model/ConditionalNavigationGroupUnit.h"
#include "model/NavigationUnit.h"

namespace qzsdk {

namespace {

constexpr int kFailed = 1;
constexpr int kOutOfRange = 2;
constexpr int kNotOffered = 15;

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

__NavigationContainer::__NavigationContainer(IDigitalBook* book, SymbolID name)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)),
      name_(name),
      properties_(createNewPropertyList(book)) {
    if (name != 0) {
        properties_->setProperty(qzSymbol("nav_container_name"),
                                 PropertyValue::fromBookSymbol(name));
    }
}

int __NavigationContainer::getNavType(eNavType& out) {
    PropertyValue value = properties_->getProperty(qzSymbol("nav_type"));
    if (value.getKind() != PropertyValue::kSymbol) {
        out = qzSymbol("null");
        return kFailed;
    }
    out = value.getPayload();
    return 0;
}

int __NavigationContainer::removeEntry(unsigned index) {
    if (index >= entries_.size()) return kOutOfRange;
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
        return kFailed;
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
        }
    }
    return appendAuxiliaryDataDependencies(out);
}

int __NavigationContainer::serialize(std::shared_ptr<IonWriter>& writer, bool flag) {
    (void)writer;
    (void)flag;
    return kNotOffered;
}

}  // namespace qzsdk
