// Structure searches, pruning, properties and position-set order over the book's objects.
#include "qz/render/layout/SDKUtils.h"

#include <deque>
#include <set>

#include "content/IContentIterator.h"
#include "model/BookLandmarks.h"
#include "model/BookMetadata.h"
#include "model/BookNavigationInfo.h"
#include "model/CategorisedMetadata.h"
#include "model/IBookPositionInfo.h"
#include "model/NavigationUnit.h"
#include "model/Paragraph.h"
#include "model/ParagraphElement.h"
#include "model/Structure.h"
#include "model/VZTObject.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace SDKUtils {

using qzsdk::PropertyValue;

namespace {

// Works on the book's structure trees: finds structures by id or type, copies or prunes subtrees,
// reads properties and turns structures into positions. Searches by id, removal and the subtree
// walk all compare ids from getStructureId, so they agree on what identifies a structure. Failures
// surface in two ways: getStructureByID throws, while the landmark and position-set functions
// answer false or null. getStructurePositionSet shows the parts together: it seeks an iterator,
// lets findLastPosition walk the subtree, and asks the book for the ranges between the two ends.
// Nothing is kept between calls.
constexpr qzsdk::PropertyName kId = qzsdk::qzSymbol("id");
constexpr qzsdk::PropertyName kIgnore = qzsdk::qzSymbol("ignore");
constexpr qzsdk::PropertyName kMainContentId = qzsdk::qzSymbol("main_content_id");
constexpr qzsdk::PropertyName kAltContent = qzsdk::qzSymbol("alt_content");
constexpr qzsdk::SymbolID kCoverPage = qzsdk::qzSymbol("cover_page");

// Visits the tree level by level from a queue seeded with the children, so the match nearest to
// the top wins, and among equals the first in child order. The queue holds shared pointers, which
// keep waiting structures alive while the predicate runs.
StructurePtr breadthFirst(qzsdk::IStructure& structure,
                          const std::function<bool(qzsdk::IStructure&)>& predicate) {
    std::deque<StructurePtr> queue(structure.getChildList().begin(),
                                   structure.getChildList().end());
    while (!queue.empty()) {
        StructurePtr s = queue.front();
        queue.pop_front();
        // An empty child pointer is skipped here, so predicates can take a reference.
        if (!s) continue;
        if (predicate(*s)) return s;
        queue.insert(queue.end(), s->getChildList().begin(), s->getChildList().end());
    }
    return nullptr;
}

// Gathers the ids of the structure itself and everything below it; findLastPosition uses the set
// to tell when an iterator has left the subtree.
void collectIds(qzsdk::IStructure& s, std::set<qzsdk::ElementID>& ids) {
    ids.insert(getStructureId(s));
    for (const StructurePtr& child : s.getChildList()) {
        if (child) collectIds(*child, ids);
    }
}

}  // namespace

qzsdk::ElementID getStructureId(qzsdk::IStructure& structure) {
    const PropertyValue id = structure.getRawPropertyList()->getProperty(kId);
    // The id may be stored as a plain number or as a symbol; both are read as the same unsigned
    // value.
    if (id.isNumber() || id.isSymbol()) return id.asUnsignedInt();
    if (auto* object = dynamic_cast<qzsdk::VZTObject*>(&structure)) return object->getIdSymbol();
    // 0 means that neither source gave an id, so structures without one compare equal to each
    // other.
    return 0;
}

StructurePtr getStructureByID(qzsdk::IDigitalBook* book, qzsdk::ElementID id) {
    // Code 17 is passed where there is no error code from a call to report: for a null book, and
    // for calls that succeeded but left their result empty.
    if (book == nullptr) qz::throwIfError(17, "getStructureByID", 77);
    std::shared_ptr<qzsdk::IBookContent> content;
    qz::throwIfError(book->getBookContent(content), "getStructureByID", 77);
    if (!content) qz::throwIfError(17, "getStructureByID", 77);
    std::shared_ptr<qzsdk::IReadingOrder> order;
    qz::throwIfError(content->getDefaultReadingOrder(order), "getStructureByID", 80);
    std::shared_ptr<qzsdk::IContentIterator> iterator;
    qz::throwIfError(content->createContentIterator(order, iterator, nullptr, false),
                     "getStructureByID", 83);
    if (!iterator) qz::throwIfError(17, "getStructureByID", 83);
    // The iterator has to be moved to the id before current() can stand for the structure asked
    // for.
    qz::throwIfError(iterator->seek(id), "getStructureByID", 85);
    return iterator->current();
}

StructurePtr getMainContentStructure(qzsdk::IDigitalBook* book, qzsdk::IStructure& structure) {
    const PropertyValue v = structure.getRawPropertyList()->getProperty(kMainContentId);
    // Checked before the lookup, so a structure without a usable reference gives an empty result
    // instead of the exception getStructureByID may throw.
    if (!v.isNumber() && !v.isSymbol()) return nullptr;
    return getStructureByID(book, v.asUnsignedInt());
}

StructurePtr findDescendantByType(qzsdk::IStructure& structure, qzsdk::SymbolID type) {
    return breadthFirst(structure, [type](qzsdk::IStructure& s) { return s.getType() == type; });
}

StructurePtr findDescendantByID(qzsdk::IStructure& structure, qzsdk::ElementID id) {
    return breadthFirst(structure, [id](qzsdk::IStructure& s) { return getStructureId(s) == id; });
}

namespace {

// A new structure of the same book with a copy of the properties, the type, the content
// elements and the events; no children.
StructurePtr duplicateWithoutChildren(qzsdk::IStructure& s) {
    auto copy = std::make_shared<qzsdk::Structure>(s.getBook(), 0);
    // The property list is duplicated, so setting or removing a property on the copy leaves the
    // original alone.
    copy->getPropertyList() = s.getRawPropertyList()->duplicate();
    copy->setType(s.getType());
    // Only the element pointers are copied; both structures refer to the same elements, so a
    // change to one element shows in both.
    for (const auto& element : s.getContentElements())
        copy->getContentElements().push_back(element);
    copy->setEvents(s.getEvents());
    return copy;
}

}  // namespace

// Tests the structure before copying it, then rebuilds the tree from the children that survive.
// One matching exclusion is enough to drop a structure, and its descendants are then never looked
// at. The original tree is not changed.
StructurePtr filterStructure(
    qzsdk::IStructure& structure,
    const std::vector<std::pair<qzsdk::PropertyName, PropertyValue>>& exclusions) {
    for (const auto& [name, value] : exclusions) {
        // A missing property is compared as symbol 0, so an exclusion whose value is symbol 0 also
        // matches structures that lack the property.
        const PropertyValue v =
            structure.getRawPropertyList()->getPropertyDefault(name, PropertyValue::fromSymbol(0));
        if (v == value) return nullptr;
    }
    StructurePtr copy = duplicateWithoutChildren(structure);
    for (const StructurePtr& child : structure.getChildList()) {
        if (!child) continue;
        // An excluded child comes back empty and is simply not appended, which removes its whole
        // subtree from the copy.
        if (StructurePtr filtered = filterStructure(*child, exclusions))
            copy->appendChild(filtered);
    }
    return copy;
}

void removeDescendantsByID(qzsdk::IStructure& structure, qzsdk::ElementID id) {
    // A copy of the list, because removeChild changes the structure's own list while the loop
    // runs.
    const std::vector<StructurePtr> children = structure.getChildList();
    unsigned removed = 0;
    for (unsigned i = 0; i < children.size(); ++i) {
        if (!children[i]) continue;
        if (getStructureId(*children[i]) == id) {
            // Earlier removals shift the later children down. With A, B, C and both A and C
            // matching, A goes at 0 and C at 2 - 1 = 1. A removal that fails is not counted, since
            // nothing moved.
            if (structure.removeChild(i - removed) == 0) ++removed;
        } else {
            removeDescendantsByID(*children[i], id);
        }
    }
}

// The structure's own value wins; otherwise each child is searched to its full depth before the
// next, so a deep value under the first child comes before a direct value on the second.
PropertyValue findPropertyInStructure(qzsdk::IStructure& structure, qzsdk::PropertyName name) {
    const PropertyValue own = structure.getRawPropertyList()->getProperty(name);
    if (!own.isUnset()) return own;
    for (const StructurePtr& child : structure.getChildList()) {
        if (!child) continue;
        const PropertyValue v = findPropertyInStructure(*child, name);
        if (!v.isUnset()) return v;
    }
    return PropertyValue::Unset;
}

// When the source lacks the property the target keeps whatever value it had; nothing is cleared.
void copyPropertyIfPresent(qzsdk::PropertyName name, const qzsdk::__PropertyList& from,
                           qzsdk::__PropertyList& to) {
    if (!from.hasProperty(name, true)) return;
    to.setProperty(name, from.getProperty(name));
}

// Walks the whole subtree but leaves the flag of the structure passed in untouched. Flags that are
// set to false are removed too, without affecting the result.
bool clearIgnoreFlags(qzsdk::IStructure& structure) {
    bool anyTrue = false;
    for (const StructurePtr& child : structure.getChildList()) {
        if (!child) continue;
        qzsdk::__PropertyList* list = child->getRawPropertyList();
        const PropertyValue v = list->getProperty(kIgnore);
        if (!v.isUnset()) {
            // The value must be taken into account before the next line removes it.
            anyTrue = anyTrue || v.asBool();
            list->unsetProperty(kIgnore, false);
        }
        // The recursive call stands left of the || on purpose: the other way round, a true anyTrue
        // would skip it and leave flags in the deeper structures.
        anyTrue = clearIgnoreFlags(*child) || anyTrue;
    }
    return anyTrue;
}

bool hasChildStructures(qzsdk::IStructure& structure) {
    return !structure.getChildList().empty();
}

StructurePtr getFirstChildStructure(qzsdk::IStructure& structure) {
    const auto& children = structure.getChildList();
    return children.empty() ? nullptr : children.front();
}

StructurePtr getLastChildStructure(qzsdk::IStructure& structure) {
    const auto& children = structure.getChildList();
    return children.empty() ? nullptr : children.back();
}

bool hasAltContent(const PropertyValue& value) {
    std::vector<PropertyValue> const* items = nullptr;
    // A value that is not a list, or an empty list, counts as having no alternative; after that
    // only the first item is examined.
    if (!value.asList(&items) || items == nullptr || items->empty()) return false;
    const std::shared_ptr<qzsdk::__PropertyList> first = items->front().asPropertyList();
    return first && first->hasProperty(kAltContent, false);
}

// Adds up the text elements and ignores other kinds of content. Elements of 3 and 2 characters
// give 4, the zero-based offset of the last character; the zero check keeps the subtraction from
// wrapping.
uint32_t getLastTextOffset(qzsdk::IStructure& structure) {
    uint64_t length = 0;
    for (const auto& element : structure.getContentElements()) {
        if (auto* text = dynamic_cast<const qzsdk::TextElement*>(element.get())) {
            length += text->getText().charLength();
        }
    }
    return length == 0 ? 0u : static_cast<uint32_t>(length - 1);
}

// Expects an iterator already placed on the structure. It steps forward as long as the structures
// belong to the subtree, then builds the position from the last one and its last text offset. The
// iterator is moved by this, so a caller that needs the old place must seek again. With no current
// structure it returns 0 and leaves out unchanged.
int findLastPosition(qzsdk::IContentIterator& iterator, qzsdk::Position& out) {
    StructurePtr start = iterator.current();
    if (!start) return 0;
    std::set<qzsdk::ElementID> subtree;
    collectIds(*start, subtree);
    StructurePtr last = start;
    while (iterator.hasNext()) {
        last = iterator.current();
        StructurePtr next = iterator.next();
        // The first structure whose id is outside the subtree ends the walk; last still names the
        // one before it.
        if (!next || subtree.count(getStructureId(*next)) == 0) break;
        last = next;
    }
    out = qzsdk::Position(getStructureId(*last),
                          qzsdk::ElementOffset::scalar(getLastTextOffset(*last)));
    return 0;
}

// Compares the id with the targets of the paragraph's events and stops at the first match. The
// offset is written only on success, so callers must not read it after false.
bool findEmbeddedStructure(qzsdk::ElementID id, const qzsdk::__Paragraph& paragraph,
                           uint32_t* offset) {
    for (const qzsdk::EventsData& entry : paragraph.getEvents()) {
        const StructurePtr& target = entry.getTarget();
        if (!target || getStructureId(*target) != id) continue;
        if (offset) {
            const qzsdk::ElementOffset& at = entry.getOffset();
            *offset = at.kind() == qzsdk::ElementOffset::Scalar ? at.value() : 0u;
        }
        return true;
    }
    return false;
}

namespace {

bool landmarkPosition(qzsdk::IBookNavigationInfo& navigation, qzsdk::SymbolID type,
                      qzsdk::Position& position) {
    std::shared_ptr<qzsdk::BookLandmarks> landmarks;
    if (navigation.getBookLandmarks(landmarks) != 0 || !landmarks) return false;
    std::shared_ptr<qzsdk::INavigationUnit> unit;
    if (landmarks->getLandmark(unit, type) != 0 || !unit) return false;
    // Read into a local first, so the caller's position changes only when the whole lookup
    // succeeds.
    qzsdk::Position at;
    if (unit->getTargetPosition(at) != 0) return false;
    position = at;
    return true;
}

// Folds a null book and a failed call into one empty result, which the callers test before using
// it.
std::shared_ptr<qzsdk::IBookNavigationInfo> navigationOf(qzsdk::IDigitalBook* book) {
    std::shared_ptr<qzsdk::IBookNavigationInfo> navigation;
    if (book == nullptr || book->getBookNavigationInfo(navigation) != 0) return nullptr;
    return navigation;
}

}  // namespace

bool getLandmarkPosition(qzsdk::IDigitalBook* book, qzsdk::SymbolID landmarkType,
                         qzsdk::Position& position) {
    const auto navigation = navigationOf(book);
    return navigation && landmarkPosition(*navigation, landmarkType, position);
}

bool isInCoverPage(qzsdk::IBookNavigationInfo& navigation, const qzsdk::Position& position) {
    qzsdk::Position cover;
    return landmarkPosition(navigation, kCoverPage, cover) &&
           cover.getElementID() == position.getElementID();
}

bool isInCoverPage(qzsdk::IDigitalBook* book, const qzsdk::Position& position) {
    const auto navigation = navigationOf(book);
    return navigation && isInCoverPage(*navigation, position);
}

std::shared_ptr<qzsdk::__PositionSet> getStructurePositionSet(qzsdk::IDigitalBook* book,
                                                              qzsdk::SymbolID section,
                                                              qzsdk::ElementID id) {
    if (book == nullptr) return nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    if (book->getBookContent(content) != 0 || !content) return nullptr;
    std::shared_ptr<qzsdk::IContentIterator> iterator;
    if (content->createContentIterator(std::vector<qzsdk::SymbolID>{section}, iterator, nullptr,
                                       false) != 0 ||
        !iterator) {
        return nullptr;
    }
    // findLastPosition starts from the iterator's current structure, so the seek has to come
    // first.
    if (iterator->seek(id) != 0) return nullptr;
    // The range runs from the first character of the structure to the last position found in its
    // subtree, both ends taken from this one section.
    const qzsdk::Position start(id, qzsdk::ElementOffset::scalar(0));
    qzsdk::Position end;
    if (findLastPosition(*iterator, end) != 0) return nullptr;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    if (book->getBookPositionInfo(info) != 0 || !info) return nullptr;
    auto set = std::make_shared<qzsdk::__PositionSet>();
    if (info->getPositionRanges(start, end, *set) != 0) return nullptr;
    return set;
}

bool isLegacyPeriodical(qzsdk::IDigitalBook* book, std::shared_ptr<qzsdk::IMetadata>* metadata) {
    if (book == nullptr) return false;
    std::shared_ptr<qzsdk::IMetadata> meta;
    if (book->getBookMetadata(meta) != 0 || !meta) return false;
    // Handed out before the content type is tested, so a caller can receive the metadata even when
    // the answer is false.
    if (metadata) *metadata = meta;
    PropertyValue type;
    if (meta->getMetadataValue("cde_content_type", type, false) != 0 || !type.isString())
        return false;
    if (!(type.asString(book->getStringTable()) == "MAGZ")) return false;
    std::shared_ptr<qzsdk::ICategorisedMetadata> title;
    // From here on the content type has matched, so missing title metadata, a missing entry or an
    // unreadable value all mean true.
    if (book->getCategorisedMetadata("pruvet_title_metadata", title) != 0 || !title) return true;
    std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>> entries;
    if (title->getMetadata("periodicals_generation_V2", entries) != 0 || entries.empty() ||
        !entries.front()) {
        return true;
    }
    PropertyValue first;
    // Only an entry that is set and true makes the answer false.
    if (entries.front()->getValue(first) != 0 || first.isUnset() || !first.asBool()) return true;
    return false;
}

bool getTitleMetadatum(qzsdk::IDigitalBook* book, const char* key, PropertyValue& out) {
    std::shared_ptr<qzsdk::ICategorisedMetadata> title;
    if (book == nullptr || book->getCategorisedMetadata("pruvet_title_metadata", title) != 0 ||
        !title) {
        return false;
    }
    std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>> entries;
    if (title->getMetadata(key, entries) != 0 || entries.empty() || !entries.front()) return false;
    // Of several entries for the key only the first is read, and its own status decides the
    // result.
    return entries.front()->getValue(out) == 0;
}

// Compares range by range: the key first, then the two parts of its value, and the first
// difference decides. Equal sets give false in both directions, as an ordering for sorted
// containers or std::sort requires.
bool positionSetLess(const qzsdk::__PositionSet& a, const qzsdk::__PositionSet& b) {
    auto ia = a.ranges().begin();
    auto ib = b.ranges().begin();
    for (; ia != a.ranges().end() && ib != b.ranges().end(); ++ia, ++ib) {
        if (ia->first != ib->first) return ia->first < ib->first;
        if (ia->second.first != ib->second.first) return ia->second.first < ib->second.first;
        if (ia->second.second != ib->second.second) return ia->second.second < ib->second.second;
    }
    // Reached when all shared ranges are equal. The set that ran out first is the smaller, so a
    // set with one range sorts before the same range followed by another; if both ran out they are
    // equal.
    if (ia == a.ranges().end()) return ib != b.ranges().end();
    return false;
}

}  // namespace SDKUtils
