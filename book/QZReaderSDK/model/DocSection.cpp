// A section, the unit of page composition: its page templates (conditional layouts) and
// the switch maps that say where its positions continue in other reading orders.
#include "model/DocSection.h"

#include <set>

#include "model/ComponentLayoutImpl.h"
#include "model/LayoutImpl.h"
#include "model/Structure.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SerializedPosition.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// The same number stands for a missing database in DigitalBook::loadFromDatabaseStorage, so a
// caller has to read it together with the call that returned it.
constexpr int kUnknownReadingOrder = 38;

}  // namespace

int ReadingOrderSwitchMapWrapper::addSwitch(SymbolID readingOrder, Position const& source,
                                            Position const& target) {
    std::lock_guard lock(mutex_);
    // A reading order seen for the first time gets a null entry from operator[], filled on the
    // next line. Pairs are appended without a duplicate check, so adding one pair twice stores it
    // twice.
    auto& pairs = map_[readingOrder];
    if (!pairs) pairs = std::make_shared<PositionPairs>();
    pairs->push_back(std::make_shared<PositionPair>(source, target));
    return 0;
}

// Drops all pairs of the reading order at once; there is no way here to remove a single pair.
int ReadingOrderSwitchMapWrapper::removeSwitches(SymbolID readingOrder) {
    std::lock_guard lock(mutex_);
    return map_.erase(readingOrder) == 0 ? result::kNotFound : 0;
}

namespace {

// {source_position: {...}, target_position: {...}}
int writePositionPair(IonWriter& writer, PositionPair const& pair) {
    if (writer.startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (writer.writeFieldName(qzSymbol("source_position")) != 0) return result::kWriterFailed;
    // The code of writePosition is passed on as it is, while failures of the writer itself become
    // kWriterFailed. After either, the struct stays open, so the output cannot be continued.
    if (int rc = writePosition(pair.first, writer); rc != 0) return rc;
    if (writer.writeFieldName(qzSymbol("target_position")) != 0) return result::kWriterFailed;
    if (int rc = writePosition(pair.second, writer); rc != 0) return rc;
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

// {target_reading_order: <order>, switch_map: [pairs...]}
int writeSwitchEntry(IonWriter& writer, SymbolID readingOrder, PositionPairs const* pairs) {
    if (writer.startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (writer.writeSymbolField(qzSymbol("target_reading_order"), readingOrder) != 0) {
        return result::kWriterFailed;
    }
    if (writer.startContainer(qzSymbol("switch_map"), tid_LIST) != 0) return result::kWriterFailed;
    // A reading order without a pair list still gets its entry, with an empty switch_map.
    if (pairs) {
        for (auto const& pair : *pairs) {
            if (!pair) continue;
            if (int rc = writePositionPair(writer, *pair); rc != 0) return rc;
        }
    }
    // Two containers are open at this point: this closes the list, the next call the struct around
    // it.
    if (writer.finishContainer() != 0) return result::kWriterFailed;
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace

// Writes one entry for each reading order, so three pairs for the same order share one switch_map
// list. The list is opened as a named field, which requires the writer to be inside a struct, as
// it is when DocSection::serialize calls this.
int ReadingOrderSwitchMapWrapper::serialize(std::shared_ptr<IonWriter>& writer) {
    if (!writer) return result::kMissingArgument;
    if (writer->startContainer(qzSymbol("reading_order_switch_map"), tid_LIST) != 0) {
        return result::kWriterFailed;
    }
    for (auto const& [readingOrder, pairs] : map_) {
        if (int rc = writeSwitchEntry(*writer, readingOrder, pairs.get()); rc != 0) return rc;
    }
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

DocSection::DocSection(IDigitalBook* book, SymbolID const& name)
    : VZTObject(book, std::make_shared<VZTIdBase>(name, book)), name_(name) {
    // serialize writes the property list and not name_, so the name has to be kept as a property
    // too. Name 0 means unnamed and leaves the property out.
    if (name != 0) setProperty(qzSymbol("section_name"), PropertyValue::fromBookSymbol(name));
}

// The property list is duplicated so that edits to the copy do not reach the original. The page
// templates and cached component layouts are shared pointers, so both sections refer to the same
// layout objects.
DocSection::DocSection(DocSection const& other)
    : IVZTObject(other),
      IDocSection(other),
      VZTObject(other),
      layoutCache_(other.layoutCache_),
      pageTemplates_(other.pageTemplates_),
      properties_(other.properties_ ? other.properties_->duplicate() : nullptr),
      name_(other.name_),
      compatibility_(other.compatibility_) {}

std::shared_ptr<IDocSection> DocSection::duplicate() const {
    return std::shared_ptr<DocSection>(new DocSection(*this));
}

// The property is consulted only while name_ is 0, and a symbol found there is remembered in
// name_. Without one the result is 0 and the next call looks again.
SymbolID DocSection::getSectionName() const {
    if (name_ == 0 && properties_) {
        PropertyValue value = properties_->getProperty(qzSymbol("section_name"));
        if (value.isSymbol()) name_ = value.getPayload();
    }
    return name_;
}

PropertyValue DocSection::getProperty(PropertyName name) const {
    return properties_ ? properties_->getProperty(name) : PropertyValue::Unset;
}

// Returns 0 even when the section has no property list, and then leaves `out` as it was; a caller
// should set it to a known value first.
int DocSection::getProperty(PropertyName name, PropertyValue& out) {
    if (properties_) out = properties_->getProperty(name);
    return 0;
}

int DocSection::setProperty(PropertyName name, PropertyValue const& value) {
    getMutablePropertyList()->setProperty(name, value);
    return 0;
}

// The list is made on first use, so properties_ may be null until something is set, and the
// reading methods test for that.
std::shared_ptr<__PropertyList> DocSection::getMutablePropertyList() {
    if (!properties_) properties_ = createNewPropertyList(book_);
    return properties_;
}

// The section's own templates win; only without them is the component layout named by `layout`
// used. The reference returned may therefore belong to that component layout, and changing the
// vector through it changes the layout for its other users as well.
std::vector<std::shared_ptr<IConditionalLayout>>& DocSection::getPageTemplates() {
    if (!pageTemplates_.empty() || !properties_) return pageTemplates_;
    PropertyValue layout = properties_->getProperty(qzSymbol("layout"));
    if (!layout.isSymbol()) return pageTemplates_;
    SymbolID name = layout.getPayload();
    // A null entry records a lookup that produced nothing; it yields the empty own list without
    // asking the content again.
    for (auto const& [cached, componentLayout] : layoutCache_) {
        if (cached == name) return componentLayout ? componentLayout->getLayouts() : pageTemplates_;
    }
    // The entry is added before the fetch, so that a failed fetch is remembered too. The content
    // then fills it in place.
    layoutCache_.emplace_back(name, nullptr);
    std::shared_ptr<IBookContent> content;
    if (book_ && book_->getBookContent(content) == 0 && content) {
        content->getComponentLayout(layoutCache_.back().second, name);
    }
    auto const& fetched = layoutCache_.back().second;
    return fetched ? fetched->getLayouts() : pageTemplates_;
}

// Takes the first template whose condition yields a set, non-zero value: with results unset, 0 and
// 1 the third one is returned with code 0. Order in the list therefore decides between several
// matches.
int DocSection::getPageTemplate(std::shared_ptr<IConditionalLayout>& out,
                                ICondition::IConditionContext const* context) {
    for (auto const& layout : getPageTemplates()) {
        if (!layout) continue;
        PropertyValue applies = layout->evaluate(context);
        if (!applies.isUnset() && applies.getPayload() != 0) {
            out = layout;
            return 0;
        }
    }
    // Without a match the last own template is still handed out along with kNotFound, so a caller
    // can fall back on it. Templates borrowed through `layout` offer no such fallback, and `out`
    // then stays unchanged.
    if (!pageTemplates_.empty()) out = pageTemplates_.back();
    return result::kNotFound;
}

// Setting an empty list makes getPageTemplates turn to the `layout` property again.
int DocSection::setPageTemplates(std::vector<std::shared_ptr<IConditionalLayout>> const& t) {
    pageTemplates_ = t;
    return 0;
}

// The first template added here hides the ones borrowed through `layout`, since these are used
// only while the own list is empty.
int DocSection::addPageTemplate(std::shared_ptr<IConditionalLayout> const& layout) {
    pageTemplates_.push_back(layout);
    return 0;
}

int DocSection::addReadingOrderSwitch(SymbolID readingOrder, Position const& source,
                                      Position const& target) {
    // Element id 0 is refused at either end, before the book is asked for anything.
    if (source.getElementID() == 0 || target.getElementID() == 0) return result::kInvalidArgument;
    std::shared_ptr<IBookContent> content;
    int rc = book_ ? book_->getBookContent(content) : result::kFailed;
    if (rc != 0) return rc;
    if (!content) return result::kFailed;
    // A negative index means that the content does not know the reading order, so a switch can be
    // added only after its order exists.
    if (content->indexOfReadingOrder(readingOrder) < 0) return kUnknownReadingOrder;
    return switchMaps_.addSwitch(readingOrder, source, target);
}

int DocSection::removeReadingOrderSwitches(SymbolID readingOrder) {
    return switchMaps_.removeSwitches(readingOrder);
}

void DocSection::setReadingOrderSwitchMaps(ReadingOrderSwitchMap const& map) {
    switchMaps_.setSwitchMaps(map);
}

// Changes name_ and the section_name property together, so that getSectionName and the written
// section agree. If no new symbol can be had, both keep their old values.
int DocSection::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    name_ = symbol;
    return setProperty(qzSymbol("section_name"), PropertyValue::fromBookSymbol(symbol));
}

namespace {

using DependencySet = std::set<std::pair<SymbolID, SymbolID>>;  // (type, id)

// Conditions name anchors as (anchor <name>); the walk stops at a depth no fragment reaches.
void walkCondition(ICondition const* condition, VZTObjectInfoList& out, int depth) {
    if (!condition || depth > 256) return;
    auto const* operands = condition->getExpression();
    if (!operands) return;
    for (std::size_t i = 0; i < operands->size(); ++i) {
        ICondition const* operand = (*operands)[i];
        if (!operand) continue;
        // Nesting comes in two forms, an operand with its own expression and an operand whose
        // value is a condition, and both are followed.
        if (operand->getExpression()) walkCondition(operand, out, depth + 1);
        PropertyValue value = operand->getValue();
        if (value.getKind() == PropertyValue::kCondition) {
            walkCondition(value.asCondition(), out, depth + 1);
        } else if (value.isSymbol() && value.getPayload() == qzSymbol("anchor") &&
                   i + 1 < operands->size() && (*operands)[i + 1]) {
            // For the operands (anchor, note1) the match at index 0 records note1 as an anchor.
            // The bounds test above keeps a trailing `anchor` from reading past the end.
            PropertyValue next = (*operands)[i + 1]->getValue();
            if (next.isSymbol()) {
                out.push_back(
                    std::make_shared<VZTObjectInfo>(next.getPayload(), qzSymbol("anchor")));
            }
        }
    }
}

// Every dependency of the structure and of the structures below it, each once. A
// structure met again below itself is not visited twice.
int docSectionCollectStructureDependencies(std::shared_ptr<IStructure> const& structure,
                                           DependencySet& set,
                                           std::set<IStructure const*>& visited) {
    // One visited set serves the whole walk, so a structure reached by two paths contributes once
    // and a cycle ends here.
    if (!structure || !visited.insert(structure.get()).second) return 0;
    VZTObjectInfoList own;
    int rc = structure->getDependencies(own);
    if (rc != 0) return rc;
    for (auto const& info : own) {
        // Pairs are stored type first, so they come out grouped by type; the VZTObjectInfo
        // constructor takes the id first, and the two must not be mixed up.
        if (info) set.emplace(info->getType(), info->getId());
    }
    for (auto const& child : structure->getChildList()) {
        rc = docSectionCollectStructureDependencies(child, set, visited);
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace

int DocSection::getDependencies(VZTObjectInfoList& out) {
    // Maps a property of a template's root structure to the type of object its value names, since
    // the property holds only the id.
    static constexpr std::pair<PropertyName, SymbolID> kReferences[] = {
        {qzSymbol("story_name"), qzSymbol("storyline")},
        {qzSymbol("resource_name"), qzSymbol("external_resource")},
        {qzSymbol("style"), qzSymbol("style")},
    };
    // Reads the own templates directly, so what a component layout borrowed through `layout`
    // refers to is not listed here. On an error `out` keeps what was added so far.
    for (auto const& layout : pageTemplates_) {
        std::shared_ptr<IStructure> structure = layout ? layout->getStructure() : nullptr;
        if (!structure) continue;
        if (__PropertyList* list = structure->getRawPropertyList()) {
            for (auto const& [property, type] : kReferences) {
                if (!list->hasProperty(property, true)) continue;
                out.push_back(std::make_shared<VZTObjectInfo>(
                    list->getProperty(property).getPayload(), type));
            }
            PropertyValue condition = list->getProperty(qzSymbol("condition"));
            if (condition.getKind() == PropertyValue::kCondition) {
                walkCondition(condition.asCondition(), out, 0);
            }
        }
        for (auto const& child : structure->getChildList()) {
            // A new set for each child means that a style used under two children is appended
            // twice; collectDependencies in DigitalBook does not visit an object again once it is
            // in its set.
            DependencySet set;
            // The root counts as visited from the start, so a child leading back to it does not
            // pull it into the walk.
            std::set<IStructure const*> visited{structure.get()};
            int rc = docSectionCollectStructureDependencies(child, set, visited);
            if (rc != 0) return rc;
            for (auto const& [type, id] : set) {
                // Structures are left out of the result, because the walk has already gathered
                // what the child structures refer to.
                if (type != qzSymbol("structure")) {
                    out.push_back(std::make_shared<VZTObjectInfo>(id, type));
                }
            }
        }
    }
    int rc = appendDerivedAuxiliaryDataInfo(out);
    if (rc != 0) return rc;
    return appendAuxiliaryDataDependencies(out);
}

// The section as one struct: its own properties, its own page templates (a template
// borrowed through `layout` belongs to the component layout and is not written) and its
// switch maps.
int DocSection::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return result::kMissingArgument;
    // An Ion annotation applies to the value written next, so it must come before the struct is
    // opened.
    if (writer->addAnnotation(qzSymbol("section")) != 0) return result::kWriterFailed;
    if (writer->startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    // The section's name reaches the output through this list, as the section_name property.
    if (properties_) {
        if (int rc = writer->writePropertyList(0, properties_, false); rc != 0) return rc;
    }
    // An empty list is omitted altogether, so a section that borrows its templates is written with
    // its `layout` property and no page_templates field.
    if (!pageTemplates_.empty()) {
        if (writer->startContainer(qzSymbol("page_templates"), tid_LIST) != 0) {
            return result::kWriterFailed;
        }
        for (auto const& layout : pageTemplates_) {
            if (!layout) continue;
            if (int rc = layout->writeBody(writer, writeInline); rc != 0) return rc;
        }
        if (writer->finishContainer() != 0) return result::kWriterFailed;
    }
    if (!switchMaps_.getSwitchMaps().empty()) {
        if (int rc = switchMaps_.serialize(writer); rc != 0) return rc;
    }
    return writer->finishContainer() == 0 ? 0 : result::kWriterFailed;
}

}  // namespace qzsdk
