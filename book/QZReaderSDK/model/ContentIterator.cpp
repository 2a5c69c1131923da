// Loading one section's structures in walk order, and moving through them and on into the
// neighbouring sections.
#include "model/ContentIterator.h"

#include <algorithm>

#include "model/ComponentImpl.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/EventsData.h"
#include "model/LayoutImpl.h"
#include "model/ReadingOrderWrapper.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "search/ConditionEvaluator.h"

namespace qzsdk {

namespace {

// A value that is not a symbol yields 0, which walkStructure and walkComponent take to mean that
// there is nothing to follow.
SymbolID symbolProperty(__PropertyList const& list, PropertyName name) {
    PropertyValue value = list.getProperty(name);
    return value.isSymbol() ? value.getPayload() : 0;
}

}  // namespace

int ContentIterator::getInstance(IDigitalBook* book, std::vector<SymbolID> const& sections,
                                 ContextPtr const& context, std::shared_ptr<IContentIterator>& out,
                                 bool withoutInlineStructures, bool freshObjects) {
    if (book == nullptr || sections.empty()) return result::kMissingArgument;
    std::shared_ptr<ContentIterator> iterator =
        withoutInlineStructures
            ? std::make_shared<ContentIteratorWithoutInlineStructures>(book, sections, context,
                                                                       freshObjects)
            : std::make_shared<ContentIterator>(book, sections, context, freshObjects);
    // Loading runs after construction so that its failure can be returned as a code.
    int rc = iterator->initialise();
    // `out` is set even when loading failed. Such an iterator has no section loaded: current()
    // gives null and hasNext() gives false.
    out = std::move(iterator);
    return rc == 0 ? 0 : result::kMissingArgument;
}

int ContentIterator::getInstance(IDigitalBook* book, std::shared_ptr<IReadingOrder> const& order,
                                 ContextPtr const& context, std::shared_ptr<IContentIterator>& out,
                                 bool withoutInlineStructures, bool freshObjects) {
    if (book == nullptr || !order) return result::kMissingArgument;
    return getInstance(book, order->getSections(), context, out, withoutInlineStructures,
                       freshObjects);
}

ContentIterator::ContentIterator(IDigitalBook* book, std::vector<SymbolID> sections,
                                 ContextPtr context, bool freshObjects)
    : sections_(std::move(sections)),
      inlineOwner_(10),
      structures_(10),
      walkedStoryLines_(10),
      components_(10),
      componentLayouts_(10),
      componentStoryLines_(10),
      book_(book),
      context_(std::move(context)),
      freshObjects_(freshObjects) {
    // A section cursor equal to the list's size marks that nothing is loaded; sectionLoaded()
    // tests for it. The size must come from the member, because the parameter has been moved from
    // by now.
    sectionCursor_ = sections_.size();
}

int ContentIterator::initialise() {
    if (book_ == nullptr) return result::kFailed;
    // The content has to be in place before seekBegin, since loadSection fails without it.
    if (int rc = book_->getBookContent(content_); rc != 0) return rc;
    if (!content_) return result::kFailed;
    reset();
    return seekBegin();
}

// Drops what belongs to one section but keeps the section list, the content and the context.
// Clearing currentOwner_ matters after an aborted walk: a leftover id would make the next
// section's structures count as inline.
void ContentIterator::reset() {
    order_.clear();
    inlineOwner_.clear();
    structures_.clear();
    walkedStoryLines_.clear();
    components_.clear();
    componentLayouts_.clear();
    componentStoryLines_.clear();
    componentStack_.clear();
    embeddedComponents_.clear();
    section_.reset();
    currentOwner_ = 0;
    sectionCursor_ = sections_.size();
    cursor_ = 0;
}

// Loading.

int ContentIterator::loadSection(SymbolID id, bool forwards) {
    // A section that is already loaded is not walked again; only the cursor moves. Backwards it
    // goes one past the end, so that a following decrement reaches the last structure: with 5
    // structures it becomes 5, then 4.
    if (sectionLoaded() && sections_[sectionCursor_] == id) {
        cursor_ = forwards ? 0 : order_.size();
        return 0;
    }
    reset();
    auto found = std::find(sections_.begin(), sections_.end(), id);
    if (found == sections_.end() || !content_) return result::kFailed;
    std::shared_ptr<IDocSection> section;
    if (content_->getDocSection(section, id, freshObjects_) != 0 || !section)
        return result::kFailed;
    ParentList parent;
    // Fresh objects are given their parent properties during the walk, starting from the
    // document's own list. Otherwise `parent` stays null and the walk sets no parents.
    if (freshObjects_) {
        std::shared_ptr<IDocumentData> data;
        if (int rc = content_->getDocumentData(data); rc != 0) return rc;
        if (!data) return result::kFailed;
        if (int rc = data->getPropertyList(parent); rc != 0) return rc;
    }
    section_ = section;
    auto const& templates = section->getPageTemplates();
    for (auto const& layout : templates) {
        if (!layout) continue;
        if (int rc = walkStructure(layout->getStructure(), parent, false); rc != 0) {
            reset();
            return rc;
        }
    }
    // Every template excluded: the last one is shown all the same.
    if (order_.empty() && !templates.empty() && templates.back()) {
        // Skipping conditions applies to the template's top structure alone; the structures below
        // it are still tested.
        if (int rc = walkStructure(templates.back()->getStructure(), parent, true); rc != 0) {
            reset();
            return rc;
        }
    }
    // A section without structures counts as a failure, so a successfully loaded section has at
    // least one entry in order_.
    if (order_.empty()) {
        reset();
        return result::kFailed;
    }
    std::set<SymbolID> embedded;
    // Walking a component can add further ids to embeddedComponents_, so the loop runs over a
    // separate set. Ids added meanwhile are cleared afterwards and not walked. Embedded components
    // thus come after all the templates, in ascending order of id.
    embedded.swap(embeddedComponents_);
    for (SymbolID component : embedded) walkComponent(component, parent);
    embeddedComponents_.clear();
    // Set only now, so that the section counts as loaded once its walk has succeeded; each failure
    // above leaves the iterator with nothing loaded.
    sectionCursor_ = static_cast<std::size_t>(found - sections_.begin());
    cursor_ = forwards ? 0 : order_.size();
    return 0;
}

int ContentIterator::walkStructure(std::shared_ptr<IStructure> const& structure,
                                   ParentList const& parent, bool skipConditions) {
    if (!structure) return result::kFailed;
    ElementID id = structure->getElementID();
    if (id == 0) return result::kFailed;
    // Exclusion is not an error: returning 0 skips this structure with all below it, and the
    // caller goes on to the next sibling.
    if (!skipConditions && context_ &&
        !ConditionEvaluator::evaluate(structure.get(), context_.get())) {
        return 0;
    }
    std::shared_ptr<__PropertyList> properties = structure->getPropertyList();
    if (freshObjects_ && parent && properties) properties->setParentProperties(parent);
    // Conditional content is resolved into a clone that current() later hands out, while the walk
    // itself goes on reading the original structure. If no clone results, the original is used.
    structures_[id] = context_ && structure->hasConditionalContent()
                          ? structure->cloneResolved(context_.get())
                          : structure;
    if (!structures_[id]) structures_[id] = structure;
    order_.push_back(id);
    // This comes before currentOwner_ may be set to this same id, so an owner is not recorded as
    // inline to itself.
    if (currentOwner_ != 0) inlineOwner_[id] = currentOwner_;
    if (auto events = structure->getEvents()) {
        for (EventsData const& event : *events) {
            auto const& list = event.getProperties();
            if (!list) continue;
            // Components embedded by events are only collected here; loadSection walks them once
            // the templates are done.
            if (SymbolID component = symbolProperty(*list, qzSymbol("embed")); component != 0) {
                embeddedComponents_.insert(component);
            }
        }
    }
    // Only the outermost structure with content elements becomes the owner. If text 7 holds span
    // 8, and 8 holds span 9, then both 8 and 9 map to 7.
    if (!structure->getContentElements().empty() && currentOwner_ == 0) currentOwner_ = id;
    // A copy: walking a story line may not change this structure, but nothing is taken
    // for granted about what its children hold.
    std::vector<std::shared_ptr<IStructure>> children = structure->getChildList();
    // The structure was added before its children, so order_ lists a parent first, then its
    // children, its alternate content, and last its story line or component.
    for (auto const& child : children) {
        if (int rc = walkStructure(child, properties, false); rc != 0) return rc;
    }
    if (properties) {
        if (int rc = walkAnnotations(*structure, properties); rc != 0) return rc;
    }
    // Ownership ends after the annotations and before the story line or component. Alternate
    // content therefore counts as inline to a text structure, while its story line does not.
    if (currentOwner_ == id) currentOwner_ = 0;
    if (!properties) return 0;
    if (SymbolID story = symbolProperty(*properties, qzSymbol("story_name")); story != 0) {
        // The result is not used, so a story line that is missing or already walked does not stop
        // the section from loading. A story line also takes precedence: a component is considered
        // only when there is none.
        walkStoryLine(story, properties);
    } else if (SymbolID component = symbolProperty(*properties, qzSymbol("component_name"));
               component != 0) {
        walkComponent(component, properties);
    }
    return 0;
}

int ContentIterator::walkAnnotations(IStructure& structure, ParentList const& parent) {
    PropertyValue annotations = parent->getProperty(qzSymbol("annotations"));
    std::vector<PropertyValue> const* list = nullptr;
    if (!annotations.asList(&list) || list == nullptr) return 0;
    (void)structure;
    for (PropertyValue const& annotation : *list) {
        auto entry = annotation.asPropertyList();
        // Annotations without alternate content add nothing to the walk.
        if (!entry || !entry->hasProperty(qzSymbol("alt_content"), false)) continue;
        SymbolID story = symbolProperty(*entry, qzSymbol("alt_content"));
        if (int rc = walkStoryLine(story, parent); rc != 0) return rc;
    }
    return 0;
}

int ContentIterator::walkStoryLine(SymbolID id, ParentList const& parent) {
    // A story line taken from the book is walked once per section. This also ends the recursion
    // when a story line leads back to itself, since it is registered before its children are
    // walked.
    if (walkedStoryLines_.count(id) != 0) return result::kAlreadyPresent;
    std::shared_ptr<IStoryLine> story;
    if (!componentStack_.empty() && componentStack_.back()) {
        IComponent& component = *componentStack_.back();
        SymbolID name = 0;
        if (auto properties = component.getPropertyList()) {
            name = symbolProperty(*properties, qzSymbol("component_name"));
        }
        // Inside a component the key includes the component's name, because two components may
        // supply different story lines for the same id.
        if (componentStoryLines_.count({name, id}) != 0) return result::kAlreadyPresent;
        // The innermost component is asked first; the book's content serves as the fallback.
        story = component.getParameterStoryLine(id);
        if (story) componentStoryLines_[{name, id}] = story;
    }
    if (!story) {
        if (!content_ || content_->getStoryLine(story, id, freshObjects_) != 0) story.reset();
        if (story) walkedStoryLines_[id] = story;
    }
    if (!story) return result::kNotFound;
    std::shared_ptr<IStructure> own = story->getStructure();
    if (!own) return 0;
    std::vector<std::shared_ptr<IStructure>> children = own->getChildList();
    // The story line's own structure stays out of order_; only its children are walked, with the
    // properties of the referring structure as their parent.
    for (auto const& child : children) {
        if (int rc = walkStructure(child, parent, false); rc != 0) return rc;
    }
    return 0;
}

int ContentIterator::walkComponent(SymbolID id, ParentList const& parent) {
    std::shared_ptr<IComponent> component;
    if (!content_ || content_->getComponent(component, id) != 0 || !component)
        return result::kFailed;
    // While the layouts are walked, walkStoryLine looks at the top of this stack for parameters,
    // so each exit below has to pop it again.
    componentStack_.push_back(component);
    components_[id] = component;
    auto properties = component->getPropertyList();
    SymbolID layoutId = properties ? symbolProperty(*properties, qzSymbol("layout")) : 0;
    if (layoutId != 0) {
        std::shared_ptr<ComponentLayoutImpl> layout;
        if (auto cached = componentLayouts_.find(layoutId); cached != componentLayouts_.end()) {
            layout = cached->second;
        } else if (content_->getComponentLayout(layout, layoutId) == 0 && layout) {
            componentLayouts_[layoutId] = layout;
        }
        if (!layout) {
            componentStack_.pop_back();
            return result::kNotFound;
        }
        std::vector<std::shared_ptr<IConditionalLayout>> entries = layout->getLayouts();
        for (auto const& entry : entries) {
            // Each entry whose conditions hold is walked, not just the first, and a failing one
            // does not keep the others out.
            if (entry) walkStructure(entry->getStructure(), parent, false);
        }
    }
    componentStack_.pop_back();
    return 0;
}

// Moving.

std::shared_ptr<IStructure> ContentIterator::current() const {
    // Null when nothing is loaded or when a failed seek has left the cursor past the end.
    if (cursor_ >= order_.size()) return nullptr;
    auto found = structures_.find(order_[cursor_]);
    return found == structures_.end() ? nullptr : found->second;
}

bool ContentIterator::hasNext() const {
    if (!sectionLoaded()) return false;
    if (cursor_ + 1 < order_.size()) return true;
    if (sectionCursor_ + 1 >= sections_.size()) return false;
    // The following section is only checked for page templates, not walked, so next() can still
    // return null after a true answer if that section fails to load.
    std::shared_ptr<IDocSection> following;
    if (!content_ || content_->getDocSection(following, sections_[sectionCursor_ + 1]) != 0 ||
        !following) {
        return false;
    }
    return !following->getPageTemplates().empty();
}

std::shared_ptr<IStructure> ContentIterator::next() {
    if (!hasNext()) return nullptr;
    ++cursor_;
    // Reaching the end here means that hasNext() found a following section, so the index is in
    // range. loadSection puts the cursor on 0; if it fails, nothing is loaded any more and a seek
    // is needed to go on.
    if (cursor_ >= order_.size() && loadSection(sections_[sectionCursor_ + 1], true) != 0) {
        return nullptr;
    }
    return current();
}

bool ContentIterator::hasPrevious() const {
    if (!sectionLoaded()) return false;
    // Unlike hasNext(), this does not look into the neighbouring section, so previous() may still
    // return null.
    return cursor_ > 0 || sectionCursor_ > 0;
}

std::shared_ptr<IStructure> ContentIterator::previous() {
    if (!hasPrevious()) return nullptr;
    // Loading backwards leaves the cursor one past the last structure, and the shared decrement
    // below then lands on it.
    if (cursor_ == 0 && loadSection(sections_[sectionCursor_ - 1], false) != 0) return nullptr;
    // The cursor is unsigned, so a decrement from 0 would wrap around.
    if (cursor_ == 0) return nullptr;
    --cursor_;
    return current();
}

int ContentIterator::seekBegin() {
    if (sections_.empty()) return result::kFailed;
    return loadSection(sections_.front(), true);
}

int ContentIterator::seekEnd() {
    if (sections_.empty()) return result::kFailed;
    if (int rc = loadSection(sections_.back(), false); rc != 0) return rc;
    // Steps back from the position past the end, so that current() gives the last structure.
    if (cursor_ > 0) --cursor_;
    return 0;
}

int ContentIterator::seek(ElementID element) {
    // An element of the loaded section needs only a cursor move; otherwise the content is asked
    // which section holds it.
    if (structures_.count(element) == 0) {
        if (!content_) return result::kFailed;
        SymbolID section = 0;
        if (int rc = content_->getSectionForPosition(Position(element, ElementOffset()), section);
            rc != 0) {
            return rc;
        }
        // If that section is not in this iterator's list, the load fails after the former section
        // has been dropped, so the old position is lost.
        if (int rc = loadSection(section, true); rc != 0) return rc;
    }
    auto found = std::find(order_.begin(), order_.end(), element);
    // When the element is not found, the cursor ends up past the last structure and current()
    // gives null.
    cursor_ = static_cast<std::size_t>(found - order_.begin());
    return found == order_.end() ? result::kFailed : 0;
}

// Without inline structures.

int ContentIteratorWithoutInlineStructures::seek(ElementID element) {
    // The base seek has to come first, because the owner map covers only the loaded section. The
    // owner lies in that same section, so the second seek loads nothing.
    if (int rc = ContentIterator::seek(element); rc != 0) return rc;
    return isInline(element) ? ContentIterator::seek(ownerOf(element)) : 0;
}

// Inline structures are passed over even across a section change, since loading replaces the owner
// map too. With the order 7, 8, 9, 12 and 8 and 9 inline to 7, the step from 7 leads to 12.
std::shared_ptr<IStructure> ContentIteratorWithoutInlineStructures::next() {
    std::shared_ptr<IStructure> structure = ContentIterator::next();
    while (structure && isInline(currentId())) structure = ContentIterator::next();
    return structure;
}

// Going back from 12 in that order passes 9 and 8 and stops on their owner 7, which precedes them
// in the walk.
std::shared_ptr<IStructure> ContentIteratorWithoutInlineStructures::previous() {
    std::shared_ptr<IStructure> structure = ContentIterator::previous();
    while (structure && isInline(currentId())) {
        structure = ContentIterator::previous();
    }
    return structure;
}

}  // namespace qzsdk
