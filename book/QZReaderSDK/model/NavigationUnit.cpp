// One item of a navigation container: a target position with its representation (label,
// icon, ...) and, for nested tables of contents, child units.
#include "model/NavigationUnit.h"

#include <algorithm>
#include <unordered_set>

#include "model/IBookPositionInfo.h"
#include "model/NavigationContainerTable.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SerializedPosition.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr int kNavigationUnitTooDeep = 1;

bool isRepresentationProperty(PropertyName name) {
    return name >= qzSymbol("designation") && name <= qzSymbol("icon");
}

int lockUnit(std::weak_ptr<INavigationUnit> const& link, std::shared_ptr<INavigationUnit>& out) {
    out = link.lock();
    return out ? 0 : result::kFailed;
}

}  // namespace

__NavigationUnit::__NavigationUnit(IDigitalBook* book)
    : VZTObject(book),
      representation_(createNewPropertyList(book)),
      properties_(createNewPropertyList(book)) {}

int __NavigationUnit::representationText(PropertyName name, qzds::ImmutableString& out) {
    if (!representation_ || !representation_->hasProperty(name, false)) return result::kFailed;
    PropertyValue value = representation_->getProperty(name);
    return value.asString(book_ != nullptr ? book_->getStringTable() : nullptr, out);
}

int __NavigationUnit::getDesignation(qzds::ImmutableString& out) {
    return representationText(qzSymbol("designation"), out);
}

int __NavigationUnit::getEnumeration(qzds::ImmutableString& out) {
    return representationText(qzSymbol("enumeration"), out);
}

int __NavigationUnit::getLabel(qzds::ImmutableString& out) {
    return representationText(qzSymbol("label"), out);
}

int __NavigationUnit::getDescription(qzds::ImmutableString& out) {
    if (!properties_ || !properties_->hasProperty(qzSymbol("description"), false))
        return result::kFailed;
    PropertyValue value = properties_->getProperty(qzSymbol("description"));
    return value.asString(book_ != nullptr ? book_->getStringTable() : nullptr, out);
}

int __NavigationUnit::getIcon(SymbolID& out) {
    if (!representation_) return result::kFailed;
    PropertyValue value = representation_->getProperty(qzSymbol("icon"));
    if (!value.isSymbol()) return result::kFailed;
    out = value.getPayload();
    return 0;
}

int __NavigationUnit::getTargetPosition(Position& out) {
    if (targetPosition_.getElementID() == 0) return result::kFailed;
    out = targetPosition_;
    return 0;
}

int __NavigationUnit::setTargetPosition(Position const& position) {
    targetPosition_ = position;
    positionId_ = -1;
    return 0;
}

int __NavigationUnit::getParent(std::shared_ptr<INavigationUnit>& out) {
    return lockUnit(parent_, out);
}

int __NavigationUnit::getNext(std::shared_ptr<INavigationUnit>& out) {
    return lockUnit(next_, out);
}

int __NavigationUnit::getPrevious(std::shared_ptr<INavigationUnit>& out) {
    return lockUnit(previous_, out);
}

int __NavigationUnit::getChildren(std::vector<std::shared_ptr<INavigationUnit>>& out) {
    out.clear();
    if (children_.empty()) return result::kFailed;
    out.assign(children_.begin(), children_.end());
    return 0;
}

int __NavigationUnit::getPositionId(int& out) {
    if (targetPosition_.getElementID() == 0) return result::kFailed;
    if (positionId_ == -1) {
        IDigitalBook* book = getBook();
        std::shared_ptr<IBookPositionInfo> positions;
        if (book == nullptr) return result::kFailed;
        if (int rc = book->getBookPositionInfo(positions); rc != 0) return rc;
        if (!positions) return result::kFailed;
        unsigned pid = 0;
        if (int rc = positions->getPIDForPosition(targetPosition_, pid); rc != 0) return rc;
        positionId_ = static_cast<int>(pid);
    }
    out = positionId_;
    return 0;
}

int __NavigationUnit::insertChild(std::shared_ptr<IVZTObject> const& object, unsigned index) {
    auto child = std::dynamic_pointer_cast<__NavigationUnit>(object);
    if (!child) return result::kFailed;
    child->parent_ = std::static_pointer_cast<__NavigationUnit>(
        std::dynamic_pointer_cast<INavigationUnit>(shared_from_this()));
    if (index >= children_.size()) {
        addChild(child);
        return 0;
    }
    child->next_ = children_[index];
    children_[index]->previous_ = child;
    if (index > 0) {
        children_[index - 1]->next_ = child;
        child->previous_ = children_[index - 1];
    }
    children_.insert(children_.begin() + index, child);
    return 0;
}

int __NavigationUnit::removeChild(unsigned index) {
    if (index >= children_.size()) return result::kOutOfRange;
    if (index > 0 && index + 1 < children_.size()) {
        children_[index - 1]->next_ = children_[index + 1];
        children_[index + 1]->previous_ = children_[index - 1];
    }
    children_.erase(children_.begin() + index);
    return 0;
}

void __NavigationUnit::addChild(std::shared_ptr<__NavigationUnit> const& child) {
    if (!children_.empty()) {
        children_.back()->next_ = child;
        child->previous_ = children_.back();
    }
    children_.push_back(child);
}

bool __NavigationUnit::hasChild(__NavigationUnit const* unit) const {
    return unit == this || std::any_of(children_.begin(), children_.end(),
                                       [unit](auto const& child) { return child.get() == unit; });
}

int __NavigationUnit::getProperty(PropertyName name, PropertyValue& out) {
    if (representation_ && representation_->hasProperty(name, false)) {
        out = representation_->getProperty(name);
        return 0;
    }
    if (properties_ && properties_->hasProperty(name, false)) {
        out = properties_->getProperty(name);
        return 0;
    }
    out = PropertyValue::Unset;
    return result::kFailed;
}

int __NavigationUnit::setProperty(PropertyName name, PropertyValue const& value) {
    auto& list = isRepresentationProperty(name) ? representation_ : properties_;
    if (!list) return result::kFailed;
    list->setProperty(name, value);
    return 0;
}

int __NavigationUnit::getDependencies(VZTObjectInfoList& out) {
    std::unordered_set<__NavigationUnit const*> visited;
    return collectDependencies(out, visited);
}

int __NavigationUnit::collectDependencies(VZTObjectInfoList& out,
                                          std::unordered_set<__NavigationUnit const*>& visited) {
    // Units shared by several parents are listed once.
    if (!visited.insert(this).second) return 0;
    int result = appendAuxiliaryDataDependencies(out);
    if (result != 0) return result;
    PropertyValue icon =
        representation_ ? representation_->getProperty(qzSymbol("icon")) : PropertyValue::Unset;
    if (icon.getKind() == PropertyValue::kBookSymbol) {
        out.push_back(
            std::make_shared<VZTObjectInfo>(icon.getPayload(), qzSymbol("external_resource")));
    }
    for (auto const& child : children_) child->collectDependencies(out, visited);
    return 0;
}

int __NavigationUnit::serialize(std::shared_ptr<IonWriter>& writer, bool /*flag*/) {
    if (!writer) return result::kMissingArgument;
    return writeUnit(*writer, 0);
}

int __NavigationUnit::writeUnit(IonWriter& writer, std::size_t depth) const {
    // Deeper nesting would not be read back; a unit that is its own descendant would be
    // written without end.
    if (depth >= NavigationContainerTable::kMaxNesting) return kNavigationUnitTooDeep;
    if (writer.addAnnotation(qzSymbol("nav_unit")) != 0) return result::kWriterFailed;
    if (writer.startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (properties_) {
        if (int rc = writer.writePropertyList(0, properties_, false); rc != 0) return rc;
    }
    // A unit named through setName alone still carries its name.
    SymbolID nameField = qzSymbol("nav_unit_name");
    if (id_ != 0 && !(properties_ && properties_->hasProperty(nameField, false))) {
        if (int rc = writer.writeSymbolField(nameField, id_); rc != 0) return rc;
    }
    if (int rc = writer.writePropertyList(qzSymbol("representation"), representation_, true);
        rc != 0) {
        return rc;
    }
    // Without a target there is no element to name: the field is left out, which reads
    // back as no target.
    if (targetPosition_.getElementID() != 0) {
        if (writer.writeFieldName(qzSymbol("target_position")) != 0) return result::kWriterFailed;
        if (int rc = writePosition(targetPosition_, writer); rc != 0) return rc;
    }
    if (!children_.empty()) {
        if (writer.startContainer(qzSymbol("entries"), tid_LIST) != 0) return result::kWriterFailed;
        for (auto const& child : children_) {
            if (!child) continue;
            if (int rc = child->writeUnit(writer, depth + 1); rc != 0) return rc;
        }
        if (writer.finishContainer() != 0) return result::kWriterFailed;
    }
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace qzsdk
