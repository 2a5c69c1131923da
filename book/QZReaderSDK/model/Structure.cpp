#include "model/Structure.h"

#include <algorithm>
#include <set>

#include "fragments/StreamParser.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

constexpr int kOutOfRange = 1;
constexpr int kNotSupported = 15;
// Descendants deeper than this are not listed; content trees of books are far shallower,
// and a tree that is not one (a structure below itself) cannot run the walk without end.
constexpr int kMaxDescendantDepth = 256;

std::shared_ptr<std::vector<EventsData>> const& noEvents() {
    static auto const empty = std::make_shared<std::vector<EventsData>>();
    return empty;
}

int collect(IStructure& structure, std::vector<std::shared_ptr<IStructure>>& out, int depth) {
    if (depth > kMaxDescendantDepth) return kOutOfRange;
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
    if (id != 0) properties_->setProperty(qzSymbol("vzt_id"), PropertyValue::fromBookSymbol(id));
}

Structure::~Structure() = default;

SymbolID Structure::getType() {
    if (type_ != 0) return type_;
    PropertyValue type = properties_->getProperty(qzSymbol("type"));
    if (type.isSymbol() && type.getPayload() != 0) {
        type_ = type.getPayload();
        return type_;
    }
    return qzSymbol("container");
}

std::shared_ptr<std::vector<EventsData>> Structure::getEvents() const {
    return events_ ? events_ : noEvents();
}

std::shared_ptr<std::vector<EventsData>>& Structure::getMutableEvents() {
    if (!events_) events_ = std::make_shared<std::vector<EventsData>>();
    return events_;
}

void Structure::appendChild(std::shared_ptr<IStructure> const& child) {
    insertChild(child, static_cast<unsigned>(children_.size()));
}

void Structure::insertChild(std::shared_ptr<IStructure> const& child, unsigned index) {
    if (index >= children_.size()) {
        children_.push_back(child);
    } else {
        children_.insert(children_.begin() + index, child);
    }
}

int Structure::removeChild(unsigned index) {
    if (index >= children_.size()) return kOutOfRange;
    children_.erase(children_.begin() + index);
    return 0;
}

void Structure::appendText(qzds::SharedUnicodeBuf const& text) {
    appendContentElement(std::make_shared<TextElement>(text));
}

void Structure::appendText(unsigned length, unsigned char const* bytes) {
    appendContentElement(std::make_shared<TextElement>(
        qzds::SharedUnicodeBuf(bytes, bytes != nullptr ? length : 0, qzds::UTF8)));
}

void Structure::appendEmbeddedStructure(std::shared_ptr<IStructure> structure) {
    appendChild(structure);
    appendContentElement(std::make_shared<EmbeddedElement>(std::move(structure)));
}

void Structure::removeText() {
    std::erase_if(elements_, [](auto const& e) { return e->myType() == ParagraphElement::kText; });
}

void Structure::removeEmbeddedStructures() {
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
            if (!elements_.empty() || getType() == qzSymbol("text")) elements_.push_back(element);
            break;
        default:
            break;
    }
}

int Structure::collectDescendants(std::vector<std::shared_ptr<IStructure>>& out) {
    return collect(*this, out, 0);
}

void Structure::setWordBoundaryLocation(std::shared_ptr<_stream_info> const& location) {
    std::lock_guard<std::mutex> lock(wordBoundaryMutex_);
    wordBoundaryLocation_ = location;
}

std::shared_ptr<_stream_info> Structure::getWordBoundaryLocation() const {
    std::lock_guard<std::mutex> lock(wordBoundaryMutex_);
    return wordBoundaryLocation_;
}

SymbolID Structure::getObjectType() {
    return qzSymbol("structure");
}

namespace {

using Reference = std::pair<SymbolID, SymbolID>;  // property, fragment type it names

constexpr Reference kStructureReferences[] = {
    {qzSymbol("resource_name"), qzSymbol("external_resource")},
    {qzSymbol("story_name"), qzSymbol("storyline")},
    {qzSymbol("style"), qzSymbol("style")},
    {qzSymbol("backdrop_style"), qzSymbol("style")},
    {qzSymbol("alt_content"), qzSymbol("storyline")},
    {qzSymbol("link_to"), qzSymbol("anchor")}};
constexpr Reference kNestedStyleReferences[] = {{qzSymbol("style_name"), qzSymbol("style")}};
constexpr SymbolID kNestedProperties[] = {qzSymbol("qz.first_line_style"),
                                          qzSymbol("list_style_image"), qzSymbol("annotations")};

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

SymbolID idSymbolOf(std::shared_ptr<IStructure> const& structure) {
    std::shared_ptr<IVZTId> id;
    SymbolID symbol = 0;
    if (structure && structure->getVZTId(id) == 0 && id) id->getSymbol(symbol);
    return symbol;
}

}  // namespace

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
    return appendAuxiliaryDataDependencies(out);
}

int Structure::serialize(std::shared_ptr<IonWriter>&, bool) {
    return kNotSupported;
}

int Structure::setProperty(PropertyName name, PropertyValue const& value) {
    properties_->setProperty(name, value);
    return 0;
}

int Structure::getProperty(PropertyName name, PropertyValue& out) {
    out = properties_->getProperty(name);
    return 0;
}

int getOwnedStructureDependencies(IStructure& structure, bool inlineStructures,
                                  VZTObjectInfoList& out) {
    if (!inlineStructures) return structure.getDependencies(out);
    VZTObjectInfoList all;
    int result = structure.getDependencies(all);
    if (result != 0) return result;
    std::vector<std::shared_ptr<IStructure>> below;
    result = structure.collectDescendants(below);
    if (result != 0) return result;
    for (auto const& child : below) {
        result = child->getDependencies(all);
        if (result != 0) return result;
    }
    std::set<std::pair<SymbolID, SymbolID>> seen;
    for (auto const& info : all) {
        if (info->getType() == qzSymbol("structure")) continue;
        if (seen.emplace(info->getType(), info->getId()).second) out.push_back(info);
    }
    return 0;
}

}  // namespace qzsdk
