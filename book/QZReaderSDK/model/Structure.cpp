// One element of a book's content tree: its properties, child structures, content
// elements (text, text-block references, inline structures) and style events.
#include "model/Structure.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_set>

#include "fragments/StreamParser.h"
#include "model/BookContent.h"
#include "model/IDGenerator.h"
#include "model/StoryLine.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"
#include "search/ConditionEvaluator.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Holds one content element as two lists: children_, the child structures, and elements_, the run
// of texts and embedded structures in reading order. Paragraphs are built from elements_ on
// request until an edit stores them in paragraphs_, which then takes precedence. Element id, type
// and word boundaries are found on first use and kept. serialize completes a missing id and the
// word boundaries before it writes properties, events and content, while getDependencies lists the
// fragments these refer to. Walks that list or write the tree stop with an error at a fixed depth.
constexpr int kStructureOutOfRange = 1;
// Base of the ids getElementID makes up when the properties give none: a counter value of 5
// becomes 1000005.
constexpr ElementID kGeneratedElementIds = 1000000;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr int kStructureWriteFailed = IonWriter::kWriteFailed;
constexpr PropertyName kWordBoundaryList = qzSymbol("word_boundary_list");
constexpr PropertyName kVztId = qzSymbol("vzt_id");
// Descendants deeper than this are not listed; content trees of books are far shallower,
// and a tree that is not one (a structure below itself) cannot run the walk without end.
constexpr int kMaxDescendantDepth = 256;

// How deep the structures being written on this thread sit inside each other. A structure
// that contains itself would otherwise be written without end.
thread_local int tWriteDepth = 0;

// Counts one serialize call for as long as the object lives. The destructor takes the count back
// on early returns too, and copying is deleted because a copy would count down a second time for a
// single step up.
class WriteDepth {
  public:
    WriteDepth() { ++tWriteDepth; }
    ~WriteDepth() { --tWriteDepth; }
    WriteDepth(WriteDepth const&) = delete;
    WriteDepth& operator=(WriteDepth const&) = delete;
    // The guard has already counted its own call, so 256 nested structures pass and the 257th is
    // refused.
    bool tooDeep() const { return tWriteDepth > kMaxDescendantDepth; }
};

// One empty list is shared by the structures that have no events, so nothing may be added to it.
// Changes go through getMutableEvents, which gives the structure a list of its own.
std::shared_ptr<std::vector<EventsData>> const& noEvents() {
    static auto const empty = std::make_shared<std::vector<EventsData>>();
    return empty;
}

// Lists a child before its own children and leaves out the structure the walk starts from: with
// children B and D, and C below B, the result is B, C, D. When the depth limit stops the walk,
// `out` keeps what was gathered so far.
int collect(IStructure& structure, std::vector<std::shared_ptr<IStructure>>& out, int depth) {
    if (depth > kMaxDescendantDepth) return kStructureOutOfRange;
    for (auto const& child : structure.getChildList()) {
        if (!child) continue;
        out.push_back(child);
        int result = collect(*child, out, depth + 1);
        if (result != 0) return result;
    }
    return 0;
}

}  // namespace

Structure::Structure(IDigitalBook* book, SymbolID id)
    : VZTObject(book, std::make_shared<VZTIdBase>(id, book)),
      properties_(std::make_shared<__PropertyList>(book)) {
    // Id 0 means that none was given. The property is then left out, which serialize takes as the
    // sign to generate one if autoGenerateId_ is set.
    if (id != 0) properties_->setProperty(qzSymbol("vzt_id"), PropertyValue::fromBookSymbol(id));
}

// The property list is duplicated, but events_ and paragraphs_ are copied as pointers to the same
// lists, and children and elements are the same objects as in the original. Whoever changes events
// in a copy must first give it a new list, as cloneResolved does. The type and element id are
// atomics, which cannot be copied directly, hence the loads.
Structure::Structure(Structure const& other)
    : IVZTObject(other),
      IStructure(other),
      VZTObject(other),
      properties_(other.properties_->duplicate()),
      children_(other.children_),
      events_(other.events_),
      parent_(other.parent_),
      type_(other.type_.load()),
      elementId_(other.elementId_.load()),
      elements_(other.elements_),
      paragraphs_(other.paragraphs_),
      version_(other.version_) {}

Structure::~Structure() = default;

std::shared_ptr<IStructure> Structure::duplicate() const {
    return std::shared_ptr<Structure>(new Structure(*this));
}

// Tries the id found earlier, then the number in `id`, then the symbol in `vzt_id`, and last a
// number from the book's counter. A floating-point `id` loses its fraction, so 12.7 becomes 12.
ElementID Structure::getElementID() {
    if (const ElementID known = elementId_.load(); known != 0) return known;
    ElementID id = 0;
    PropertyValue value = properties_->getProperty(qzSymbol("id"));
    if (value.isNumber()) {
        id = static_cast<ElementID>(value.isFloat() ? static_cast<long long>(value.asFloat())
                                                    : value.asInt());
    } else {
        value = properties_->getProperty(kVztId);
        if (value.isSymbol()) id = value.getPayload();
    }
    // An `id` number of 0 comes here as well, without a look at `vzt_id`. Without a book, `next`
    // stays 0 and the id is the base itself.
    if (id == 0) {
        unsigned next = 0;
        IDigitalBook* book = getBook();
        if (book != nullptr) book->nextElementId(next);
        id = kGeneratedElementIds + next;
    }
    // The first id stored wins, so that every caller sees one id.
    ElementID expected = 0;
    // When another thread was first, the failed exchange puts its id into `expected`, and that one
    // is returned. The id made here is then dropped.
    if (!elementId_.compare_exchange_strong(expected, id)) return expected;
    return id;
}

// A type found in the properties is cached and not read again. The fallback `container` is not
// cached, so a `type` set later is still picked up.
SymbolID Structure::getType() {
    if (const SymbolID known = type_.load(); known != 0) return known;
    PropertyValue type = properties_->getProperty(qzSymbol("type"));
    if (type.isSymbol() && type.getPayload() != 0) {
        type_.store(type.getPayload());
        return type.getPayload();
    }
    return qzSymbol("container");
}

std::shared_ptr<std::vector<EventsData>> Structure::getEvents() const {
    return events_ ? events_ : noEvents();
}

// Hands out a reference to the pointer itself, so a caller can replace the list as well as edit
// it.
std::shared_ptr<std::vector<EventsData>>& Structure::getMutableEvents() {
    if (!events_) events_ = std::make_shared<std::vector<EventsData>>();
    return events_;
}

void Structure::appendChild(std::shared_ptr<IStructure> const& child) {
    insertChild(child, static_cast<unsigned>(children_.size()));
}

// An index at or past the end appends: with three children, index 3 and index 9 both put the child
// fourth. elements_ is not touched, so the child gets no place in the text from this call.
void Structure::insertChild(std::shared_ptr<IStructure> const& child, unsigned index) {
    if (index >= children_.size()) {
        children_.push_back(child);
    } else {
        children_.insert(children_.begin() + index, child);
    }
}

// Unlike insertChild, this refuses an index past the end. An element that embeds the removed child
// stays in elements_.
int Structure::removeChild(unsigned index) {
    if (index >= children_.size()) return kStructureOutOfRange;
    children_.erase(children_.begin() + index);
    return 0;
}

void Structure::appendText(qzds::SharedUnicodeBuf const& text) {
    appendContentElement(std::make_shared<TextElement>(text));
}

// Null bytes give an empty text whatever the length says, and the element is appended all the
// same.
void Structure::appendText(unsigned length, unsigned char const* bytes) {
    appendContentElement(std::make_shared<TextElement>(
        qzds::SharedUnicodeBuf(bytes, bytes != nullptr ? length : 0, qzds::UTF8)));
}

// The structure goes into children_ for walks over the tree and into elements_ for its place in
// the text. appendContentElement may turn it down, and it then remains a plain child. appendChild
// has to come first, since the pointer is moved away afterwards.
void Structure::appendEmbeddedStructure(std::shared_ptr<IStructure> structure) {
    appendChild(structure);
    appendContentElement(std::make_shared<EmbeddedElement>(std::move(structure)));
}

void Structure::removeText() {
    std::erase_if(elements_, [](auto const& e) { return e->myType() == ParagraphElement::kText; });
}

void Structure::removeEmbeddedStructures() {
    // Tested before the erase below, which may empty elements_. With elements present the whole
    // child list goes, including children that no element embeds; without elements the children
    // stay.
    if (!elements_.empty()) children_.clear();
    std::erase_if(elements_,
                  [](auto const& e) { return e->myType() == ParagraphElement::kEmbedded; });
}

void Structure::appendContentElement(std::shared_ptr<ParagraphElement> const& element) {
    if (!element) return;
    switch (element->myType()) {
        case ParagraphElement::kText:
        case ParagraphElement::kTextBlock:
            elements_.push_back(element);
            break;
        case ParagraphElement::kEmbedded:
            // An embedded structure gets a place among the elements only where there is text to
            // sit in: after an earlier element, or in a structure of type `text`. In an empty
            // `container` it is passed over here and is known only as a child, if the caller added
            // it as one.
            if (!elements_.empty() || getType() == qzSymbol("text")) elements_.push_back(element);
            break;
        default:
            break;
    }
}

// Without stored paragraphs each call builds new objects, so changes to them do not reach this
// structure. With stored ones the list is a copy, but its pointers lead to the structure's own
// paragraphs.
ParagraphList Structure::getParagraphs() {
    if (paragraphs_) return *paragraphs_;
    ParagraphList paragraphs;
    buildParagraphs(paragraphs);
    return paragraphs;
}

// Cuts the text after each carriage return and asks currentParagraph for the target of each piece.
// Starting from no paragraphs, "ab", a carriage return and "cd" give a piece of three bytes and
// one of two, and the second opens a new paragraph. Text without bytes adds nothing, not even an
// empty paragraph.
void Structure::appendTextToParagraphs(ParagraphList& paragraphs,
                                       qzds::SharedUnicodeBuf const& text) {
    unsigned char const* bytes = text.getRawData();
    unsigned remaining = bytes != nullptr ? text.byteLength() : 0;
    while (remaining != 0) {
        auto const* cr =
            static_cast<unsigned char const*>(std::memchr(bytes, kCarriageReturn, remaining));
        // The added 1 keeps the carriage return in its paragraph, where currentParagraph looks for
        // it to tell that the paragraph is finished.
        unsigned piece = cr != nullptr ? static_cast<unsigned>(cr - bytes) + 1 : remaining;
        currentParagraph(paragraphs)->getText().appendText(bytes, piece);
        bytes += piece;
        remaining -= piece;
    }
}

void Structure::appendEmbeddedToParagraphs(ParagraphList& paragraphs,
                                           std::shared_ptr<IStructure> structure) {
    // A structure that follows a finished paragraph opens a new one, just as text does.
    currentParagraph(paragraphs)->appendEmbeddedObject(std::move(structure));
}

std::shared_ptr<__Paragraph> Structure::currentParagraph(ParagraphList& paragraphs) {
    if (!paragraphs.empty()) {
        qzds::SharedUnicodeBuf const& last = paragraphs.back()->getText();
        unsigned length = last.byteLength();
        // A one-byte paragraph stays open even when that byte is a carriage return.
        if (length <= 1 || last.getRawData()[length - 1] != kCarriageReturn) {
            return paragraphs.back();
        }
    }
    // Starts are counted in characters, not bytes, and run on from the previous paragraph: one
    // that starts at 10 with 5 characters is followed by one at 15.
    unsigned start =
        paragraphs.empty() ? 0 : paragraphs.back()->getStart() + paragraphs.back()->charLength();
    auto paragraph = std::make_shared<__Paragraph>(start, getPropertyList(), getElementID());
    paragraphs.push_back(paragraph);
    return paragraph;
}

// Works in three steps: elements become paragraphs, events are merged into them, and word
// boundaries are handed out. The boundaries come last because they are divided by the length of
// each finished paragraph.
void Structure::buildParagraphs(ParagraphList& paragraphs) {
    for (auto const& element : elements_) {
        switch (element->myType()) {
            case ParagraphElement::kText:
                appendTextToParagraphs(paragraphs,
                                       static_cast<TextElement const&>(*element).getText());
                break;
            case ParagraphElement::kTextBlock:
                appendTextToParagraphs(paragraphs,
                                       static_cast<TextBlockElement const&>(*element).buffer());
                break;
            case ParagraphElement::kEmbedded:
                appendEmbeddedToParagraphs(
                    paragraphs, static_cast<EmbeddedElement const&>(*element).getStructure());
                break;
            default:
                break;
        }
    }
    if (!paragraphs.empty()) {
        // Only read here: layouts on several threads build a structure's paragraphs at once.
        const auto events = getEvents();
        SymbolID type = getType();
        // For other types the events stay in events_ and do not reach the paragraphs.
        if (type == qzSymbol("text") || type == qzSymbol("listitem")) {
            __Paragraph::mergeEvents(paragraphs, events.get());
        }
    }
    PropertyValue boundaries;
    // The code is not used: after a failed load `boundaries` is unset, and the paragraphs are
    // built without word boundaries.
    loadWordBoundaryList(boundaries);
    std::vector<PropertyValue> const* values = nullptr;
    if (!paragraphs.empty() && boundaries.asList(&values) && values != nullptr) {
        attachWordBoundaryInfoWithParagraphs(paragraphs, *values);
    }
}

// The first edit of paragraphs turns them from a derived view into stored data. From then on
// getParagraphs returns this list, and text appended to the structure no longer shows up in it.
ParagraphList& Structure::explicitParagraphs() {
    if (!paragraphs_) {
        paragraphs_ = std::make_shared<ParagraphList>();
        buildParagraphs(*paragraphs_);
    }
    return *paragraphs_;
}

void Structure::insertParagraph(std::shared_ptr<__Paragraph> const& paragraph, unsigned index) {
    ParagraphList& paragraphs = explicitParagraphs();
    if (index >= paragraphs.size()) {
        paragraphs.push_back(paragraph);
    } else {
        paragraphs.insert(paragraphs.begin() + index, paragraph);
    }
}

// The list is made explicit before the index is checked, so a refused call has that effect too.
int Structure::removeParagraph(unsigned index) {
    ParagraphList& paragraphs = explicitParagraphs();
    if (index >= paragraphs.size()) return kStructureOutOfRange;
    paragraphs.erase(paragraphs.begin() + index);
    return 0;
}

// An empty stored list is not the same as none: with a null pointer getParagraphs would build the
// paragraphs from the elements again.
void Structure::removeAllParagraphs() {
    if (!paragraphs_) paragraphs_ = std::make_shared<ParagraphList>();
    paragraphs_->clear();
}

void Structure::insertEvent(EventsData const& event, unsigned index) {
    auto& events = *getMutableEvents();
    if (index >= events.size()) {
        events.push_back(event);
    } else {
        events.insert(events.begin() + index, event);
    }
}

int Structure::removeEvent(unsigned index) {
    // events_ is tested directly, because getMutableEvents would create a list just to refuse the
    // index.
    if (!events_ || index >= events_->size()) return kStructureOutOfRange;
    events_->erase(events_->begin() + index);
    return 0;
}

// The values are pairs: the gap since the end of the previous word, then the word's length. For a
// paragraph of 11 characters, the values 0, 5, 1, 5 give words at 0 and 6, each 5 long. `pos` runs
// on across paragraphs, while `end` starts from 0 in each.
void Structure::attachWordBoundaryInfoWithParagraphs(ParagraphList& paragraphs,
                                                     std::vector<PropertyValue> const& values) {
    unsigned carry = 0;
    std::size_t pos = 0;
    for (auto const& paragraph : paragraphs) {
        unsigned length = paragraph->charLength();
        unsigned end = 0;
        std::vector<WordBoundary> words;
        // Both halves of a pair must be there, so a single value left at the end is ignored.
        while (pos + 1 < values.size()) {
            int raw = values[pos].asInt();
            // A negative value counts as a gap of 0. The subtraction may wrap below zero, which is
            // well defined for unsigned numbers, and adding `end` wraps it back.
            unsigned delta = raw >= 0 ? static_cast<unsigned>(raw) - carry : 0u - carry;
            unsigned start = end + delta;
            unsigned wordLength = values[pos + 1].asUnsignedInt();
            unsigned wordEnd = start + wordLength;
            // This leaves before setWordBoundaryList, so the words gathered for this paragraph are
            // dropped and later paragraphs are not visited.
            if (wordEnd > length && start < length) return;  // the word crosses the paragraph end
            if (wordEnd > length) {
                // The word belongs further on. `pos` stays on its pair, and `carry` notes how much
                // of the gap lay in this paragraph. With length 6, a last word ending at 5 and the
                // pair 3, 4, the start would be 8; carry becomes 1, and in the next paragraph the
                // word starts at 3 - 1 = 2.
                carry = length - end;
                break;
            }
            // A negative value is stored as it stands in place of the start, so readers of the
            // list can still see it.
            words.emplace_back(raw < 0 ? raw : static_cast<int>(start), wordLength);
            end = wordEnd;
            carry = 0;
            pos += 2;
        }
        paragraph->setWordBoundaryList(words);
    }
}

// Gives the first child of the story line named by the first annotation that has an `include`
// condition which holds. The book comes from the context, not from this structure, so without a
// context there is no alternative. `out` is written only on success.
int Structure::getAlternateContent(std::shared_ptr<ICondition::IConditionContext> const& context,
                                   std::shared_ptr<IStructure>& out) {
    std::vector<PropertyValue> const* annotations = nullptr;
    if (!properties_->getProperty(qzSymbol("annotations")).asList(&annotations) ||
        annotations == nullptr) {
        return result::kNoAlternative;
    }
    IDigitalBook* book = context ? context->getBook() : nullptr;
    std::shared_ptr<IBookContent> content;
    if (book == nullptr || book->getBookContent(content) != 0 || !content)
        return result::kNoAlternative;
    for (PropertyValue const& annotation : *annotations) {
        auto entry = annotation.asPropertyList();
        if (!entry) continue;
        ICondition const* include = entry->getProperty(qzSymbol("include")).asCondition();
        if (include == nullptr || !ConditionEvaluator::isTrue(include->evaluate(context.get()))) {
            continue;
        }
        std::shared_ptr<IStoryLine> story;
        SymbolID name = entry->getProperty(qzSymbol("alt_content")).getPayload();
        // A story line that cannot be found only skips this annotation, while one that is found
        // but empty ends the search.
        if (content->getStoryLine(story, name) != 0 || !story) continue;
        auto structure = story->getStructure();
        // An alternative without content offers nothing to show.
        if (!structure || structure->getChildList().empty()) return result::kNoAlternative;
        out = structure->getChildList().front();
        return 0;
    }
    return result::kNoAlternative;
}

namespace {

bool listIsConditional(std::shared_ptr<__PropertyList> const& list) {
    return list && (list->hasConditionalExpressions() || list->hasConditionalProperties());
}

}  // namespace

// Looks at the properties, the events and the embedded structures, and goes down through the
// latter. Children that no element embeds are not examined. cloneResolved uses the answer to
// decide which embedded structures need a copy.
bool Structure::hasConditionalContent() {
    if (properties_->hasConditionalProperties()) return true;
    if (events_) {
        for (EventsData const& event : *events_) {
            if (listIsConditional(event.getProperties())) return true;
        }
    }
    for (auto const& element : elements_) {
        if (element->myType() != ParagraphElement::kEmbedded) continue;
        auto const& inner = static_cast<EmbeddedElement const&>(*element).getStructure();
        if (!inner) continue;
        // The recursive call asks the inner structure about conditional properties but not about
        // conditional expressions in its list, so those are tested here.
        if (inner->getRawPropertyList()->hasConditionalExpressions() ||
            inner->hasConditionalContent()) {
            return true;
        }
    }
    return false;
}

// Makes a copy and replaces in it the parts that depend on the context: conditional properties,
// events and embedded structures. Replacing an entry of the copy's elements_ leaves the original's
// list as it was.
std::shared_ptr<IStructure> Structure::cloneResolved(ICondition::IConditionContext const* context) {
    auto copy = std::shared_ptr<Structure>(new Structure(*this));
    if (copy->properties_->hasConditionalProperties()) {
        copy->properties_ = copy->properties_->duplicate();
        copy->properties_->resolveConditionalProperties(context);
    }
    if (events_) {
        // The copied pointer still leads to the original's events, so the copy needs a new list
        // before the ones that apply are added.
        copy->events_ = std::make_shared<std::vector<EventsData>>();
        for (EventsData const& event : *events_) {
            if (ConditionEvaluator::evaluate(event, context)) {
                copy->events_->push_back(EventsData::cloneResolved(event, context));
            }
        }
    }
    for (std::size_t i = 0; i < copy->elements_.size(); ++i) {
        if (copy->elements_[i]->myType() != ParagraphElement::kEmbedded) continue;
        auto inner = static_cast<EmbeddedElement const&>(*copy->elements_[i]).getStructure();
        if (!ConditionEvaluator::evaluate(inner.get(), context)) {
            // The place in the text stays; only the content is dropped.
            copy->elements_[i] = std::make_shared<EmbeddedElement>(nullptr);
        } else if (inner->hasConditionalContent()) {
            // Only embedded structures with conditions are cloned in turn; the others stay shared
            // by the original and the copy.
            copy->elements_[i] = std::make_shared<EmbeddedElement>(inner->cloneResolved(context));
        }
    }
    return copy;
}

int Structure::collectDescendants(std::vector<std::shared_ptr<IStructure>>& out) {
    return collect(*this, out, 0);
}

void Structure::setWordBoundaryLocation(std::shared_ptr<_stream_info> const& location) {
    // loadWordBoundaryList reads the location under the same mutex, so it sees either the old
    // pointer or the new one.
    std::lock_guard<std::mutex> lock(wordBoundaryMutex_);
    wordBoundaryLocation_ = location;
}

// Returns the pointer by value, so the location stays alive for the caller after the lock is
// released, even if another one is set.
std::shared_ptr<_stream_info> Structure::getWordBoundaryLocation() const {
    std::lock_guard<std::mutex> lock(wordBoundaryMutex_);
    return wordBoundaryLocation_;
}

SymbolID Structure::getObjectType() {
    return qzSymbol("structure");
}

namespace {

using Reference = std::pair<SymbolID, SymbolID>;  // property, fragment type it names

// The payload of each of these properties is reported as the name of a fragment of the type beside
// it. The table serves the structure's own properties and also the lists nested in them, so a new
// row takes effect in both.
constexpr Reference kStructureReferences[] = {
    {qzSymbol("resource_name"), qzSymbol("external_resource")},
    {qzSymbol("story_name"), qzSymbol("storyline")},
    {qzSymbol("style"), qzSymbol("style")},
    {qzSymbol("backdrop_style"), qzSymbol("style")},
    {qzSymbol("alt_content"), qzSymbol("storyline")},
    {qzSymbol("link_to"), qzSymbol("anchor")}};
constexpr Reference kNestedStyleReferences[] = {{qzSymbol("style_name"), qzSymbol("style")}};
// The values of these properties are property lists, or lists of them, with references of their
// own. getDependencies looks one level into each.
constexpr SymbolID kNestedProperties[] = {qzSymbol("qz.first_line_style"),
                                          qzSymbol("list_style_image"), qzSymbol("annotations")};

// Taking the array by reference lets the compiler deduce its size, so rows can be added without a
// count to keep in step.
template <std::size_t N>
void appendReferences(__PropertyList const& list, Reference const (&table)[N],
                      VZTObjectInfoList& out) {
    for (auto const& [property, type] : table) {
        if (list.hasProperty(property, true)) {
            out.push_back(
                std::make_shared<VZTObjectInfo>(list.getProperty(property).getPayload(), type));
        }
    }
}

// The path bundle a shape or clip path draws: the `name` of its `path` property list.
void appendPathBundle(PropertyValue const& element, VZTObjectInfoList& out) {
    auto entry = element.asPropertyList();
    if (!entry) return;
    auto path = entry->getProperty(qzSymbol("path")).asPropertyList();
    if (!path) return;
    PropertyValue name = path->getProperty(4);  // `name`, the Ion system symbol
    // A name of any other kind gives no dependency.
    if (name.getKind() == PropertyValue::kBookSymbol) {
        out.push_back(std::make_shared<VZTObjectInfo>(name.getPayload(), qzSymbol("path_bundle")));
    }
}

std::vector<PropertyValue> const* listOf(PropertyValue const& value) {
    std::vector<PropertyValue> const* elements = nullptr;
    return value.asList(&elements) ? elements : nullptr;
}

// 0 stands for an empty pointer, a structure without an id, or an id that yields no symbol.
SymbolID idSymbolOf(std::shared_ptr<IStructure> const& structure) {
    std::shared_ptr<IVZTId> id;
    SymbolID symbol = 0;
    if (structure && structure->getVZTId(id) == 0 && id) id->getSymbol(symbol);
    return symbol;
}

}  // namespace

// Lists what this structure names directly, without going into its children; collectBelow does
// that. One fragment can appear more than once: a structure added by appendEmbeddedStructure may
// be listed both as a child and as an element. The first error from an event ends the call, with
// the earlier entries still in `out`.
int Structure::getDependencies(VZTObjectInfoList& out) {
    appendReferences(*properties_, kStructureReferences, out);
    for (SymbolID name : kNestedProperties) {
        PropertyValue nested = properties_->getProperty(name);
        if (auto list = nested.asPropertyList()) {
            appendReferences(*list, kNestedStyleReferences, out);
            appendReferences(*list, kStructureReferences, out);
        } else if (std::vector<PropertyValue> const* elements = nullptr;
                   nested.asList(&elements) && elements != nullptr) {
            for (PropertyValue const& element : *elements) {
                auto entry = element.asPropertyList();
                // Within a list, an entry counts only if it has `alt_content`. Its other
                // references from the table are then taken as well.
                if (entry && entry->hasProperty(qzSymbol("alt_content"), false)) {
                    appendReferences(*entry, kStructureReferences, out);
                }
            }
        }
    }
    for (auto const& child : children_) {
        out.push_back(std::make_shared<VZTObjectInfo>(idSymbolOf(child), qzSymbol("structure")));
    }
    for (auto const& element : elements_) {
        if (element->myType() != ParagraphElement::kEmbedded) continue;
        auto const& embedded = static_cast<EmbeddedElement const&>(*element).getStructure();
        out.push_back(std::make_shared<VZTObjectInfo>(idSymbolOf(embedded), qzSymbol("structure")));
    }
    if (events_) {
        for (EventsData const& event : *events_) {
            int result = event.getEventDependencies(out);
            if (result != 0) return result;
        }
    }
    if (auto const* shapes = listOf(properties_->getProperty(qzSymbol("shape_list")))) {
        for (PropertyValue const& shape : *shapes) appendPathBundle(shape, out);
    }
    if (auto const* clips = listOf(properties_->getProperty(qzSymbol("clip_path_list")))) {
        // Clip paths lie one level deeper than shapes: each entry holds a `clip_path` list, and it
        // is the elements of that list that have a `path`.
        for (PropertyValue const& element : *clips) {
            auto entry = element.asPropertyList();
            if (!entry || !entry->hasProperty(qzSymbol("clip_path"), false)) continue;
            auto const* paths = listOf(entry->getProperty(qzSymbol("clip_path")));
            if (paths == nullptr) continue;
            for (PropertyValue const& path : *paths) appendPathBundle(path, out);
        }
    }
    return appendAuxiliaryDataDependencies(out);
}

// Writes one struct with the properties first, then `style_events`, then the content. A failing
// step returns at once and leaves the containers opened so far unfinished in the writer.
int Structure::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return result::kMissingArgument;
    WriteDepth depth;
    if (depth.tooDeep()) return kStructureOutOfRange;
    // A story line writes its own annotation in place of this one.
    if (getType() != qzSymbol("storyline") && writer->addAnnotation(qzSymbol("structure")) != 0) {
        return kStructureWriteFailed;
    }
    if (writer->startContainer(0, tid_STRUCT) != 0) return kStructureWriteFailed;
    if (autoGenerateId_) {
        PropertyValue id = properties_->getProperty(kVztId);
        if (!id.isSymbol() || id.getPayload() == 0) {
            // The id must exist before the property list is written, since it goes out as one of
            // the properties.
            if (int rc = generateNewID(); rc != 0) return rc;
        }
    }
    // A word-boundary list left in the fragment is read now, so that it is written too.
    PropertyValue boundaries;
    // This must go through getProperty and come before writePropertyList: the call stores a
    // freshly read list in properties_, and that side effect is what counts here. The local value
    // is not used again.
    if (int rc = getProperty(kWordBoundaryList, boundaries); rc != 0) return rc;
    if (int rc = writer->writePropertyList(0, properties_, false); rc != 0) return rc;
    // An empty event list is treated like none, so no empty `style_events` field is written.
    if (events_ && !events_->empty()) {
        if (writer->startContainer(qzSymbol("style_events"), tid_LIST) != 0)
            return kStructureWriteFailed;
        for (EventsData const& event : *events_) {
            if (int rc = event.writeEvent(writer); rc != 0) return rc;
        }
        if (writer->finishContainer() != 0) return kStructureWriteFailed;
    }
    if (int rc = writeContent(writer, writeInline); rc != 0) return rc;
    return writer->finishContainer() == 0 ? 0 : kStructureWriteFailed;
}

// Has three outcomes: nothing without content, a `content` field for a lone text, and otherwise a
// `content_list` with the loose children ahead of the elements. With `writeInline` the loose
// children are written in full, else by the symbol of their id.
int Structure::writeContent(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    // Children that no element shows inline: all of them without elements; with elements,
    // those read before the first one. They lead the list, so that none is lost.
    std::unordered_set<IStructure const*> shown;
    // Children are matched by address, so one counts as shown only if an element holds the very
    // same object, not an equal copy.
    for (auto const& element : elements_) {
        if (element->myType() == ParagraphElement::kEmbedded) {
            shown.insert(static_cast<EmbeddedElement const&>(*element).getStructure().get());
        }
    }
    std::vector<std::shared_ptr<IStructure>> loose;
    for (auto const& child : children_) {
        if (shown.count(child.get()) == 0) loose.push_back(child);
    }
    if (elements_.empty() && loose.empty()) return 0;
    // A lone text (or text-block text, written as text) is the structure's `content`.
    if (loose.empty() && elements_.size() == 1 &&
        elements_.front()->myType() != ParagraphElement::kEmbedded) {
        if (writer->writeFieldName(qzSymbol("content")) != 0) return kStructureWriteFailed;
        return elements_.front()->serialize(writer, writeInline);
    }
    if (writer->startContainer(qzSymbol("content_list"), tid_LIST) != 0)
        return kStructureWriteFailed;
    for (auto const& child : loose) {
        // An empty child has neither content nor an id to write, so it ends the call.
        if (!child) return result::kMissingArgument;
        int rc = writeInline ? child->serialize(writer, true)
                             : writer->writeSymbolField(0, idSymbolOf(child));
        if (rc != 0) return rc;
    }
    for (auto const& element : elements_) {
        if (int rc = element->serialize(writer, writeInline); rc != 0) return rc;
    }
    return writer->finishContainer() == 0 ? 0 : kStructureWriteFailed;
}

int Structure::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    // Only a structure that already has a `vzt_id` gets the new one as a property. One built with
    // id 0 changes its object id and nothing else here.
    if (!properties_->hasProperty(kVztId, false)) return 0;
    return setProperty(kVztId, PropertyValue::fromBookSymbol(symbol));
}

// Makes a text id, registers it as a symbol of the book, and uses that symbol both as the object
// id and as `vzt_id`, so the two agree. Without a book or its symbol table the result is 1, and
// the structure is unchanged.
int Structure::generateNewID() {
    IDigitalBook* book = getBook();
    ISymbolTable* symbols = book != nullptr ? book->getSymbolTable() : nullptr;
    if (symbols == nullptr) return kStructureOutOfRange;
    std::string text;
    if (int rc = IDGenerator(book).generateID("i", text); rc != 0) return rc;
    SymbolID symbol = symbols->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    setVZTId(std::make_shared<VZTIdBase>(symbol, book));
    if (symbol == 0) return kStructureOutOfRange;
    properties_->setProperty(kVztId, PropertyValue::fromBookSymbol(symbol));
    return 0;
}

// The first call that finds no list in the properties reads it from the fragment and stores it
// there, so later calls need no reading. A missing location, book or content is no error: the
// result is 0 with `out` unset.
int Structure::loadWordBoundaryList(PropertyValue& out) {
    // Held to the end, so that two threads do not both read the fragment. The mutex is not
    // recursive, so the location is used directly below; calling getWordBoundaryLocation here
    // would lock it twice.
    std::lock_guard<std::mutex> lock(wordBoundaryMutex_);
    out = properties_->getProperty(kWordBoundaryList);
    if (!out.isUnset() || !wordBoundaryLocation_ || wordBoundaryLocation_->fragmentType == 0) {
        return 0;
    }
    IDigitalBook* book = getBook();
    std::shared_ptr<IBookContent> content;
    if (book == nullptr || book->getBookContent(content) != 0) return 0;
    // Only the library's own book content knows where a structure's fragment lies.
    auto* own = dynamic_cast<BookContent*>(content.get());
    if (own == nullptr) return 0;
    std::vector<PropertyValue> values;
    if (int rc = own->readWordBoundaries(wordBoundaryLocation_, values); rc != 0) return rc;
    out = PropertyValue::fromList(values);
    properties_->setProperty(kWordBoundaryList, out);
    return 0;
}

int Structure::setProperty(PropertyName name, PropertyValue const& value) {
    properties_->setProperty(name, value);
    return 0;
}

int Structure::getProperty(PropertyName name, PropertyValue& out) {
    // The one property that may still lie unread in the fragment, so a plain look into the list
    // could miss it. This is also the one name for which the call can return an error.
    if (name == kWordBoundaryList) return loadWordBoundaryList(out);
    out = properties_->getProperty(name);
    return 0;
}

namespace {

// Adds the structure's own dependencies and then those of each child, depth first. Only
// getChildList is followed, so an embedded structure that is not also a child is named by
// getDependencies but not entered.
int collectBelow(IStructure& structure, VZTObjectInfoSet& out, int depth) {
    if (depth > kMaxDescendantDepth) return kStructureOutOfRange;
    // getDependencies appends to a list, so each structure fills one of its own, which is then
    // merged into the set shared by the whole walk.
    VZTObjectInfoList own;
    if (int rc = structure.getDependencies(own); rc != 0) return rc;
    out.insert(own.begin(), own.end());
    for (auto const& child : structure.getChildList()) {
        if (!child) continue;
        if (int rc = collectBelow(*child, out, depth + 1); rc != 0) return rc;
    }
    return 0;
}

}  // namespace

// An empty pointer gives 0 and adds nothing.
int collectStructureDependencies(std::shared_ptr<IStructure> const& structure,
                                 VZTObjectInfoSet& out) {
    return structure ? collectBelow(*structure, out, 0) : 0;
}

// Without inlining, the children are fragments of their own, and naming them is enough. With
// inlining the whole tree is walked, since the owner's fragment then also contains what the
// children refer to. For an owner whose one child uses style S, the first case lists the child,
// and the second lists S in its place.
int getOwnedStructureDependencies(IStructure& structure, bool inlineStructures,
                                  VZTObjectInfoList& out) {
    if (!inlineStructures) return structure.getDependencies(out);
    VZTObjectInfoSet all;
    if (int rc = collectBelow(structure, all, 0); rc != 0) return rc;
    // Structures below are written inside the owner's fragment: no fragments of their own.
    for (auto const& info : all) {
        if (info->getType() != qzSymbol("structure")) out.push_back(info);
    }
    return 0;
}

}  // namespace qzsdk
