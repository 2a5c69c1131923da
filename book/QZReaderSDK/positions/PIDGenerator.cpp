// Walking a section's templates, stories, components and alternate contents to count
// their PIDs.
#include "positions/PIDGenerator.h"

#include <algorithm>

#include "model/ComponentImpl.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/EventsData.h"
#include "model/LayoutImpl.h"
#include "model/ParagraphElement.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "positions/PositionConditions.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Numbers a section's content by walking its structures depth first, with nextPid_ as the running
// count and map entries marking where pieces of content start. generateSection resets the
// per-section state and classifies the page templates. Without position conditions they are
// counted directly; otherwise a second generator first measures the content, and generateTemplates
// solves the conditions against that provisional map and copies the measured PIDs into the final
// one. Structures, stories and components lead into one another, and the sets of ids already met
// keep repeated content from being counted twice.
constexpr int kNoPositionConditions = 58;
// This value and the one above must equal what classifyTemplates returns, since it declares its
// own copies.
constexpr int kMixedConditions = 59;
constexpr unsigned kBuckets = 67;

// Returns 0 for a null list and for a value that is not a symbol, so a caller can use the result
// directly as a test for presence.
SymbolID symbolProperty(__PropertyList const* list, PropertyName name) {
    if (list == nullptr) return 0;
    PropertyValue value = list->getProperty(name);
    return value.isSymbol() ? value.getPayload() : 0;
}

// Whatever is not kText is cast to a text block unchecked, so call this for the two text kinds
// only, as the switch in countContent does.
std::uint32_t textLength(ParagraphElement const& element) {
    if (element.myType() == ParagraphElement::kText) {
        return static_cast<TextElement const&>(element).getText().charLength();
    }
    return static_cast<TextBlockElement const&>(element).buffer().charLength();
}

}  // namespace

// The text "ab" sums to 97 + 98 = 195 and lands in bucket 195 % 67 = 61. Without a book, a symbol
// table or a text the bucket is 0.
unsigned eidHash(IDigitalBook* book, ElementID element) {
    ISymbolTable* table = book ? book->getSymbolTable() : nullptr;
    unsigned length = 0;
    char const* text = table ? table->symbolToString(element, &length) : nullptr;
    unsigned sum = 0;
    for (unsigned i = 0; text != nullptr && i < length; ++i) {
        // The cast keeps bytes above 127 positive where char is signed; otherwise the same id
        // could hash differently between platforms.
        sum += static_cast<unsigned char>(text[i]);
    }
    return sum % kBuckets;
}

PIDGenerator::PIDGenerator(IDigitalBook* book, std::unordered_set<ElementID>& elements,
                           std::vector<PIDMapEntry>& map, ElementBuckets& buckets,
                           std::uint32_t nextPid)
    : book_(book), elements_(elements), map_(map), buckets_(buckets), nextPid_(nextPid) {}

// Each pair of element and offset has one PID. Repeating it with the same PID succeeds and adds
// nothing, which is what happens after a zero-length text; a different PID returns 1. The index is
// kept from section to section for as long as the generator lives.
int PIDGenerator::addEntry(std::uint32_t pid, ElementID element, std::uint32_t offset) {
    auto& offsets = entryIndex_[element];
    if (auto held = offsets.find(offset); held != offsets.end()) return held->second == pid ? 0 : 1;
    offsets.emplace(offset, pid);
    map_.push_back({pid, element, offset});
    return 0;
}

// Being in elements_ also makes countContent pass over the element. A later registration from
// another section replaces the recorded section.
void PIDGenerator::registerElement(ElementID element) {
    elements_.insert(element);
    ElementBucket& bucket = buckets_[eidHash(book_, element)];
    bucket.sections[element] = section_;
    bucket.changed = true;
}

int PIDGenerator::ensureContent() {
    if (content_) return 0;
    if (book_ == nullptr) return result::kFailed;
    if (int rc = book_->getBookContent(content_); rc != 0) return rc;
    return content_ ? 0 : result::kFailed;
}

int PIDGenerator::countContent(IStructure& structure) {
    ElementID element = structure.getElementID();
    // An element that is already registered takes no further PIDs, however many paths lead to it.
    if (elements_.count(element) != 0) return 0;
    if (auto events = structure.getEvents()) {
        for (EventsData const& event : *events) {
            if (SymbolID component =
                    symbolProperty(event.getProperties().get(), qzSymbol("embed"))) {
                // Only collected here; generateSection walks these components after the templates,
                // so their PIDs do not fall in the middle of this structure.
                embeddedComponents_.insert(component);
            }
        }
    }
    // A copy: walking an embedded structure may not change this one's list.
    std::vector<std::shared_ptr<ParagraphElement>> contents = structure.getContentElements();
    if (contents.empty()) {
        if (int rc = addEntry(nextPid_, element, 0); rc != 0) return rc;
        ++nextPid_;
        return 0;
    }
    // The offset counts within this element, while nextPid_ counts over everything. With 10
    // characters from PID 100, then an embedded structure of 20 characters, then more text, the
    // entries of this element are offset 0 at 100, offset 10 at 110 and offset 11 at 130.
    std::uint32_t offset = 0;
    for (auto const& content : contents) {
        if (!content) return result::kFailed;
        if (int rc = addEntry(nextPid_, element, offset); rc != 0) return rc;
        switch (content->myType()) {
            case ParagraphElement::kText:
            case ParagraphElement::kTextBlock: {
                std::uint32_t length = textLength(*content);
                nextPid_ += length;
                offset += length;
                break;
            }
            case ParagraphElement::kEmbedded: {
                auto const& embedded = static_cast<EmbeddedElement const&>(*content).getStructure();
                if (int rc = walkStructure(embedded, true, true, false); rc != 0) return rc;
                // The embedded structure takes one offset in its parent, whatever number of PIDs
                // its own walk has added to nextPid_.
                offset += 1;
                break;
            }
            default:
                return result::kFailed;
        }
    }
    return 0;
}

// The order fixes the numbering: own content, alternate contents of annotations, children, the
// named story, then the component. `count` covers the structure and its children, but stories
// reached from them are counted even when it is false.
int PIDGenerator::walkStructure(std::shared_ptr<IStructure> const& structure, bool count,
                                bool doRegister, bool skipStory) {
    if (!structure) return 0;
    if (int rc = ensureContent(); rc != 0) return rc;
    if (count && countContent(*structure) != 0) return result::kFailed;
    if (int rc = walkAnnotations(*structure); rc != 0) return rc;
    std::vector<std::shared_ptr<IStructure>> children = structure->getChildList();
    for (auto const& child : children) {
        if (int rc = walkStructure(child, count, doRegister, skipStory); rc != 0) return rc;
    }
    __PropertyList const* properties = structure->getPropertyList().get();
    if (!skipStory) {
        if (SymbolID story = symbolProperty(properties, qzSymbol("story_name")); story != 0) {
            if (int rc = walkStory(story); rc != 0) return rc;
        }
    }
    if (SymbolID component = symbolProperty(properties, qzSymbol("component_name"))) {
        if (int rc = walkComponent(component); rc != 0) return rc;
    }
    // Registration follows counting because countContent skips registered elements; done earlier,
    // it would leave the structure without PIDs.
    if (doRegister) registerElement(structure->getElementID());
    return 0;
}

int PIDGenerator::walkAnnotations(IStructure& structure) {
    std::shared_ptr<__PropertyList> const& properties = structure.getPropertyList();
    if (!properties) return 0;
    PropertyValue annotations = properties->getProperty(qzSymbol("annotations"));
    std::vector<PropertyValue> const* list = nullptr;
    if (!annotations.asList(&list) || list == nullptr) return 0;
    for (PropertyValue const& annotation : *list) {
        auto entry = annotation.asPropertyList();
        if (!entry || !entry->hasProperty(qzSymbol("alt_content"), false)) continue;
        if (int rc = walkStory(symbolProperty(entry.get(), qzSymbol("alt_content"))); rc != 0) {
            return rc;
        }
    }
    return 0;
}

int PIDGenerator::walkComponent(SymbolID id) {
    std::shared_ptr<IComponent> component;
    // A component that cannot be found is passed over as having no content, whereas a layout that
    // is named but cannot be loaded is an error.
    if (ensureContent() != 0 || content_->getComponent(component, id) != 0 || !component) {
        return 0;
    }
    // While the component is on the stack, walkStory asks it first for a story. Every return below
    // must pop it again, or later stories would be looked up in the wrong component.
    componentStack_.push_back(component);
    SymbolID layoutId = symbolProperty(component->getPropertyList().get(), qzSymbol("layout"));
    if (layoutId != 0) {
        std::shared_ptr<ComponentLayoutImpl> layout;
        if (int rc = content_->getComponentLayout(layout, layoutId); rc != 0 || !layout) {
            componentStack_.pop_back();
            return rc != 0 ? rc : result::kFailed;
        }
        std::vector<std::shared_ptr<IConditionalLayout>> entries = layout->getLayouts();
        for (auto const& entry : entries) {
            if (!entry) continue;
            // The layout's own structures are neither counted nor registered; only the stories and
            // alternate contents they lead to take PIDs.
            if (int rc = walkStructure(entry->getStructure(), false, false, false); rc != 0) {
                componentStack_.pop_back();
                return rc;
            }
        }
    }
    componentStack_.pop_back();
    return 0;
}

int PIDGenerator::walkStory(SymbolID id) {
    if (walkedStories_.count(id) != 0) return 0;
    std::shared_ptr<IStoryLine> story;
    if (!componentStack_.empty() && componentStack_.back()) {
        IComponent& component = *componentStack_.back();
        SymbolID name =
            symbolProperty(component.getPropertyList().get(), qzSymbol("component_name"));
        // Stories passed as parameters are remembered per component name, because the same id can
        // stand for a different story in another component.
        if (walkedComponentStories_.count({name, id}) != 0) return 0;
        story = component.getParameterStoryLine(id);
        if (story) walkedComponentStories_.insert({name, id});
    }
    if (!story) {
        if (ensureContent() != 0 || content_->getStoryLine(story, id) != 0) story.reset();
        // Marked before its children are walked, so a story that leads back to itself ends here,
        // and marked even when the lookup failed, so it is not tried again.
        walkedStories_.insert(id);
    }
    if (!story || !story->getStructure()) return 0;
    // Only the children are walked; the story's root structure gets no PID and no registration.
    std::vector<std::shared_ptr<IStructure>> children = story->getStructure()->getChildList();
    for (auto const& child : children) {
        if (int rc = walkStructure(child, true, true, false); rc != 0) return rc;
    }
    return 0;
}

int PIDGenerator::generateSection(SymbolID sectionId, bool restart) {
    walkedStories_.clear();
    walkedComponentStories_.clear();
    componentStack_.clear();
    elements_.clear();
    // Without a restart the section continues from the PID after the previous one. Entries already
    // in the caller's map are kept either way.
    if (restart) nextPid_ = 1;
    section_ = sectionId;
    if (int rc = ensureContent(); rc != 0) return rc;
    std::shared_ptr<IDocSection> section;
    if (int rc = content_->getDocSection(section, sectionId); rc != 0) return rc;
    if (!section) return result::kFailed;
    std::vector<std::shared_ptr<IConditionalLayout>> layouts = section->getPageTemplates();
    int kind = classifyTemplates(layouts);
    if (kind == kMixedConditions) return kMixedConditions;

    std::unordered_set<ElementID> measuredElements;
    std::vector<PIDMapEntry> measured;
    // The measuring pass has its own elements and map, so the final pass can count the same
    // elements again. It starts at PID 0 because the condition sets start at 0. The buckets are
    // shared, hence the section id set on the next line.
    PIDGenerator measuring(book_, measuredElements, measured, buckets_, 0);
    measuring.section_ = sectionId;
    for (auto const& layout : layouts) {
        if (!layout) continue;
        int rc = kind == kNoPositionConditions
                     ? walkStructure(layout->getStructure(), true, true, false)
                     : measuring.walkStructure(layout->getStructure(), false, true, false);
        if (rc != 0) return rc;
    }
    std::set<SymbolID> embedded;
    // Swapped out first, so that components found during these walks go into the emptied member
    // and not into the set being iterated.
    embedded.swap(embeddedComponents_);
    for (SymbolID component : embedded) walkComponent(component);

    int result = 0;
    // Closes the measured map with an entry at its largest PID, which generateTemplates reads as
    // maxPid. If the last entry is PID 200 at offset 0 and holds 50 characters, nextPid_ is 250
    // and the added entry is PID 249 at offset 49. When the last entry holds one PID, or an empty
    // text, nothing is added.
    if (kind == 0 && !measured.empty()) {
        PIDMapEntry const& last = measured.back();
        std::uint32_t lastPid = measuring.nextPid_ - 1;
        std::uint32_t offset = last.offset + (lastPid >= last.pid ? lastPid - last.pid : 0);
        measuring.addEntry(lastPid, last.elementId, std::max(offset, last.offset));
        // A failure here is reported: the section's map is then incomplete.
        result = generateTemplates(measured);
    }
    registerElement(sectionId);
    return result;
}

// `measured` must not be empty, since its last entry gives the largest PID.
int PIDGenerator::generateTemplates(std::vector<PIDMapEntry> const& measured) {
    if (int rc = ensureContent(); rc != 0) return rc;
    std::shared_ptr<IDocSection> section;
    if (int rc = content_->getDocSection(section, section_); rc != 0) return rc;
    if (!section) return result::kFailed;
    std::vector<std::shared_ptr<IConditionalLayout>> layouts = section->getPageTemplates();
    AnchorConditionContext context(book_, &measured);
    std::uint32_t maxPid = measured.back().pid;
    std::vector<TemplateRange> ranges;
    if (int rc = selectTemplateRanges(layouts, &context, maxPid, ranges); rc != 0) return rc;
    auto firstPid = [](TemplateRange const& r) -> std::int64_t {
        return r.set && !r.set->ranges().empty() ? std::int64_t{r.set->ranges().front().first} : -1;
    };
    // Sets without a range sort to the front as -1, so any set after one with a range has a range
    // too.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [&](auto const& a, auto const& b) { return firstPid(a) < firstPid(b); });
    // Each set reaches up to the next one's start; the last one up to the end.
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // With maxPid 400, the ranges 0 to 99 and 150 to 300 become 0 to 149 and 150 to 400,
        // leaving no measured PID between them without a template.
        if (firstPid(ranges[i]) < 0) continue;
        std::uint32_t start = ranges[i].set->ranges().front().first;
        std::uint32_t end = ranges[i].set->ranges().front().last;
        if (i + 1 < ranges.size() && firstPid(ranges[i + 1]) >= 0) {
            auto next = static_cast<std::uint32_t>(firstPid(ranges[i + 1]));
            if (next != end && next != end + 1 && next > start) {
                *ranges[i].set = qzds::ValueSet(start, next - 1);
            }
        } else if (i + 1 == ranges.size() && end < maxPid) {
            *ranges[i].set = qzds::ValueSet(start, maxPid);
        }
    }
    for (TemplateRange const& range : ranges) {
        auto const& layout =
            range.layout >= 0 && static_cast<std::size_t>(range.layout) < layouts.size()
                ? layouts[range.layout]
                : nullptr;
        if (!layout) continue;
        // The template's own structures are numbered first. Its story is skipped because mapRange
        // brings in that content from the measured map.
        if (int rc = walkStructure(layout->getStructure(), true, true, true); rc != 0) return rc;
        if (range.set && !range.set->ranges().empty()) {
            qzds::Range const& first = range.set->ranges().front();
            if (int rc = mapRange(first.first, first.last, measured); rc != 0) return rc;
        }
    }
    if (!map_.empty()) nextPid_ = map_.back().pid + 1;
    return 0;
}

// Shifts the measured PIDs `first` to `last` so that they start at nextPid_. With nextPid_ 500 and
// the range 150 to 400, a measured entry at 200 goes to 550 and nextPid_ ends at 751.
int PIDGenerator::mapRange(std::uint32_t first, std::uint32_t last,
                           std::vector<PIDMapEntry> const& measured) {
    Position from, to;
    if (int rc = pidToPosition(measured, first, from); rc != 0) return rc;
    if (int rc = pidToPosition(measured, last, to); rc != 0) return rc;
    std::uint32_t const start = nextPid_;
    // A range may begin inside a run of text, so its first entry is computed: if the run starts at
    // PID 140 with offset 0, PID 150 gives offset 10. The loop therefore takes only entries after
    // `first`.
    if (int rc = addEntry(start, from.getElementID(), from.getElementOffset().value()); rc != 0) {
        return rc;
    }
    for (PIDMapEntry const& entry : measured) {
        if (entry.pid <= first || entry.pid > last) continue;
        if (int rc = addEntry(start + (entry.pid - first), entry.elementId, entry.offset);
            rc != 0) {
            return rc;
        }
    }
    nextPid_ = start + (last - first) + 1;
    return 0;
}

}  // namespace qzsdk
