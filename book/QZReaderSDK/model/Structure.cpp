#include "model/Structure.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "fragments/StreamParser.h"
#include "model/BookContent.h"
#include "model/IDGenerator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

constexpr int kOutOfRange = 1;
constexpr int kNoWriter = 17;
constexpr int kWriteFailed = IonWriter::kWriteFailed;
constexpr PropertyName kWordBoundaryList = qzSymbol("word_boundary_list");
constexpr PropertyName kVztId = qzSymbol("vzt_id");
// Descendants deeper than this are not listed; content trees of books are far shallower,
// and a tree that is not one (a structure below itself) cannot run the walk without end.
constexpr int kMaxDescendantDepth = 256;

// How deep the structures being written on this thread sit inside each other. A structure
// that contains itself would otherwise be written without end.
thread_local int tWriteDepth = 0;

class WriteDepth {
  public:
    WriteDepth() { ++tWriteDepth; }
    ~WriteDepth() { --tWriteDepth; }
    WriteDepth(WriteDepth const&) = delete;
    WriteDepth& operator=(WriteDepth const&) = delete;
    bool tooDeep() const { return tWriteDepth > kMaxDescendantDepth; }
};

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

// The path bundle a shape or clip path draws: the `name` of its `path` property list.
void appendPathBundle(PropertyValue const& element, VZTObjectInfoList& out) {
    auto entry = element.asPropertyList();
    if (!entry) return;
    auto path = entry->getProperty(qzSymbol("path")).asPropertyList();
    if (!path) return;
    PropertyValue name = path->getProperty(4);  // `name`, the Ion system symbol
    if (name.getKind() == PropertyValue::kBookSymbol) {
        out.push_back(std::make_shared<VZTObjectInfo>(name.getPayload(), qzSymbol("path_bundle")));
    }
}

std::vector<PropertyValue> const* listOf(PropertyValue const& value) {
    std::vector<PropertyValue> const* elements = nullptr;
    return value.asList(&elements) ? elements : nullptr;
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
    if (auto const* shapes = listOf(properties_->getProperty(qzSymbol("shape_list")))) {
        for (PropertyValue const& shape : *shapes) appendPathBundle(shape, out);
    }
    if (auto const* clips = listOf(properties_->getProperty(qzSymbol("clip_path_list")))) {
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

int Structure::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer) return kNoWriter;
    WriteDepth depth;
    if (depth.tooDeep()) return kOutOfRange;
    // A story line writes its own annotation in place of this one.
    if (getType() != qzSymbol("storyline") && writer->addAnnotation(qzSymbol("structure")) != 0) {
        return kWriteFailed;
    }
    if (writer->startContainer(0, tid_STRUCT) != 0) return kWriteFailed;
    if (autoGenerateId_) {
        PropertyValue id = properties_->getProperty(kVztId);
        if (!id.isSymbol() || id.getPayload() == 0) {
            if (int rc = generateNewID(); rc != 0) return rc;
        }
    }
    // A word-boundary list left in the fragment is read now, so that it is written too.
    PropertyValue boundaries;
    if (int rc = getProperty(kWordBoundaryList, boundaries); rc != 0) return rc;
    if (int rc = writer->writePropertyList(0, properties_, false); rc != 0) return rc;
    if (events_ && !events_->empty()) {
        if (writer->startContainer(qzSymbol("style_events"), tid_LIST) != 0) return kWriteFailed;
        for (EventsData const& event : *events_) {
            if (int rc = event.writeEvent(writer); rc != 0) return rc;
        }
        if (writer->finishContainer() != 0) return kWriteFailed;
    }
    if (int rc = writeContent(writer, writeInline); rc != 0) return rc;
    return writer->finishContainer() == 0 ? 0 : kWriteFailed;
}

int Structure::writeContent(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    // Children that no element shows inline: all of them without elements; with elements,
    // those read before the first one. They lead the list, so that none is lost.
    std::unordered_set<IStructure const*> shown;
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
        if (writer->writeFieldName(qzSymbol("content")) != 0) return kWriteFailed;
        return elements_.front()->serialize(writer, writeInline);
    }
    if (writer->startContainer(qzSymbol("content_list"), tid_LIST) != 0) return kWriteFailed;
    for (auto const& child : loose) {
        if (!child) return kNoWriter;
        int rc = writeInline ? child->serialize(writer, true)
                             : writer->writeSymbolField(0, idSymbolOf(child));
        if (rc != 0) return rc;
    }
    for (auto const& element : elements_) {
        if (int rc = element->serialize(writer, writeInline); rc != 0) return rc;
    }
    return writer->finishContainer() == 0 ? 0 : kWriteFailed;
}

int Structure::setNewVztID() {
    SymbolID symbol = 0;
    if (int rc = setNewVZTIDSymbol(symbol); rc != 0) return rc;
    if (!properties_->hasProperty(kVztId, false)) return 0;
    return setProperty(kVztId, PropertyValue::fromBookSymbol(symbol));
}

int Structure::generateNewID() {
    IDigitalBook* book = getBook();
    ISymbolTable* symbols = book != nullptr ? book->getSymbolTable() : nullptr;
    if (symbols == nullptr) return kOutOfRange;
    std::string text;
    if (int rc = IDGenerator(book).generateID("i", text); rc != 0) return rc;
    SymbolID symbol = symbols->registerSymbol(text.c_str(), static_cast<int>(text.size()));
    setVZTId(std::make_shared<VZTIdBase>(symbol, book));
    if (symbol == 0) return kOutOfRange;
    properties_->setProperty(kVztId, PropertyValue::fromBookSymbol(symbol));
    return 0;
}

int Structure::loadWordBoundaryList(PropertyValue& out) {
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
    if (name == kWordBoundaryList) return loadWordBoundaryList(out);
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
