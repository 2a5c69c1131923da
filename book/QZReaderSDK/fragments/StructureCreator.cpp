// Readers of the three fragments that hold structures: structures, story lines and ruby
// content.
#include "fragments/StructureCreator.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "fragments/PlainTextEnd.h"
#include "fragments/StreamReaderUtils.h"
#include "fragments/StyleEventHandlers.h"
#include "fragments/VersionInfoReader.h"
#include "model/Plugin.h"
#include "model/VZTObjectInfo.h"
#include "qzio/InputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyList.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

namespace {

constexpr int kWordBoundariesUnreadable = 50;

// The structure fragments being read on this thread, innermost last. A content list that
// names a structure already being read would read it again without end.
thread_local std::vector<std::pair<IDigitalBook const*, SymbolID>> tReading;

class NestedRead {
  public:
    NestedRead(IDigitalBook const* book, SymbolID id) {
        if (tReading.size() >= static_cast<std::size_t>(StructureCreator::kMaxNestedReads)) {
            return;
        }
        for (auto const& [b, i] : tReading) {
            if (id != 0 && b == book && i == id) return;
        }
        tReading.emplace_back(book, id);
        admitted_ = true;
    }
    ~NestedRead() {
        if (admitted_) tReading.pop_back();
    }
    NestedRead(NestedRead const&) = delete;
    NestedRead& operator=(NestedRead const&) = delete;
    bool admitted() const { return admitted_; }

  private:
    bool admitted_ = false;
};

qzds::SharedUnicodeBuf utf8(std::string const& text) {
    return qzds::SharedUnicodeBuf(reinterpret_cast<unsigned char const*>(text.data()),
                                  static_cast<unsigned>(text.size()), qzds::UTF8);
}

// The `vzt_id` symbol of a structure's property list; 0 when it has none.
SymbolID vztIdOf(IStructure& structure) {
    PropertyValue id = structure.getRawPropertyList()->getProperty(qzSymbol("vzt_id"));
    return id.isSymbol() ? id.getPayload() : 0;
}

}  // namespace

// Structures.

StructureHandler::StructureHandler(IDigitalBook* book, std::shared_ptr<IStructure> structure,
                                   IStoryLine* owner)
    : AbstractParserHandler(book), structure_(std::move(structure)), owner_(owner) {}

int StructureHandler::handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                                        SymbolID field) {
    std::string text;
    int result = readStringValue(parser, text);
    if (result != 0) return result;
    if (field == qzSymbol("content")) {
        elements_.push_back(std::make_shared<TextElement>(utf8(text)));
        return 0;
    }
    int length = static_cast<int>(text.size());
    PropertyValue value = table != nullptr ? PropertyValue::fromString(table, text.data(), length)
                                           : PropertyValue::fromString(text.data(), length);
    return setProperty(parser, field, value);
}

int StructureHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    // An id that is not a symbol names nothing; it is kept as a property only.
    if (field == qzSymbol("vzt_id") && value.isSymbol()) {
        structure_->setVZTId(std::make_shared<VZTIdBase>(value.getPayload(), book_));
    }
    return StreamReaderUtils::copyPropertyInto(field, value, structure_->getRawPropertyList());
}

int StructureHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("set_parameters")) {
        // The struct's fields belong to this structure; the end of the struct is not the
        // end of the structure.
        ++parameterDepth_;
        int result = parser.parseContainer(this);
        --parameterDepth_;
        return result;
    }
    if (field == qzSymbol("content")) {
        ContentStructHandler reference(book_);
        if (parser.parseContainer(&reference) == 0) {
            elements_.push_back(std::make_shared<TextBlockElement>(
                book_, std::make_pair(reference.name(), reference.index())));
        }
        return 0;
    }
    if (field == qzSymbol("version_info")) {
        structure_->setVersion(readVersionInfo(book_, structure_->getType(), parser));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int StructureHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("content_list")) {
        ContentListHandler children(book_, structure_, owner_);
        int result = parser.parseContainer(&children);
        for (auto& element : children.elements()) elements_.push_back(std::move(element));
        return result;
    }
    if (field == qzSymbol("style_events")) {
        if (!events_) events_ = std::make_shared<std::vector<EventsData>>();
        StyleEventListHandler events(book_, events_.get());
        parser.parseContainer(&events);
        return 0;
    }
    if (field == qzSymbol("word_boundary_list")) return readWordBoundaries(parser);
    if (field > kLastQZSymbol) {
        // Lists under names of the book's own keep their strings out of the string table.
        bool interning = parser.internsStrings();
        parser.setInternStrings(false);
        int result = readListValue(parser, field, true);
        parser.setInternStrings(interning);
        return result;
    }
    return AbstractParserHandler::handleList(parser, field);
}

int StructureHandler::readWordBoundaries(StreamParser& parser) {
    __PropertyList* properties = structure_->getRawPropertyList();
    std::shared_ptr<IBookStorage> storage;
    bool noStorage = book_ == nullptr || book_->getBookStorage(storage) != 0 || !storage;
    bool deferrable =
        (noStorage || storage->getStorageType() == kBinaryContainerStorage) && parser.isBinary();
    if (deferrable) {
        auto location = std::make_shared<_stream_info>();
        structure_->setWordBoundaryLocation(location);
        properties->setProperty(qzSymbol("word_boundary_list"), PropertyValue::Unset);
        if (parser.getValueLocation(*location) == 0) return 0;
        // Without a location the list is read now; no stale location is left behind.
        structure_->setWordBoundaryLocation(nullptr);
    }
    std::vector<PropertyValue> values;
    WordBoundaryCreator reader(book_);
    if (reader.readWordBoundaries(parser, values) != 0) return kWordBoundariesUnreadable;
    properties->setProperty(qzSymbol("word_boundary_list"), PropertyValue::fromList(values));
    return 0;
}

int StructureHandler::finished(StreamParser&) {
    if (parameterDepth_ > 0) return 0;
    if (owner_ != nullptr && structure_->getType() == qzSymbol("plugin")) {
        SymbolID resource =
            structure_->getRawPropertyList()->getProperty(qzSymbol("resource_name")).getPayload();
        owner_->appendPlugin(
            std::make_shared<Plugin>(book_, resource, structure_->getPropertyList()));
    }
    for (auto const& element : elements_) structure_->appendContentElement(element);
    if (events_ && !events_->empty()) structure_->setEvents(events_);
    return StreamReaderUtils::applyStyleReferences(structure_->getRawPropertyList(), false);
}

// Content lists.

int ContentListHandler::handleStringValue(StreamParser& parser, qzds::IStringTable const*,
                                          SymbolID) {
    std::string text;
    int result = readStringValue(parser, text);
    if (result != 0) return result;
    elements_.push_back(std::make_shared<TextElement>(utf8(text)));
    return 0;
}

int ContentListHandler::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    if (!value.isSymbol()) return 0;
    // The same structure named twice would be its own sibling.
    if (!named_.insert(value.getPayload()).second) return kBadChild;
    std::shared_ptr<IBookContent> content;
    std::shared_ptr<IStructure> child;
    if (book_ == nullptr || book_->getBookContent(content) != 0 || !content ||
        content->getStructure(child, value.getPayload()) != 0 || !child) {
        return kBadChild;
    }
    int result = addChild(child);
    if (result != 0) return result;
    if (owner_ != nullptr) owner_->setStructuresInline(false);
    return 0;
}

int ContentListHandler::handleStruct(StreamParser& parser, SymbolID) {
    auto child = std::make_shared<Structure>(book_, 0);
    StructureHandler handler(book_, child, owner_);
    if (parser.parseContainer(&handler) == 0) addChild(child);
    if (SymbolID id = vztIdOf(*child); id != 0) {
        child->setVZTId(std::make_shared<VZTIdBase>(id, book_));
    }
    return 0;
}

int ContentListHandler::addChild(std::shared_ptr<IStructure> const& child) {
    // A structure is not its own child, and a child is not its own sibling.
    if (child.get() == parent_.get() || !added_.insert(child.get()).second) return kBadChild;
    parent_->appendChild(child);
    bool embed = !elements_.empty();
    if (!embed) {
        PropertyValue render = child->getRawPropertyList()->getProperty(qzSymbol("render"));
        embed = render.isNumber() && (render.asInt() & 1) != 0;
    }
    if (embed) elements_.push_back(std::make_shared<EmbeddedElement>(child));
    return 0;
}

int ContentStructHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == 4 && value.isSymbol()) {  // `name`, the Ion system symbol
        name_ = value.getPayload();
    } else if (field == qzSymbol("index") && value.isNumber()) {
        index_ = value.asUnsignedInt();
    }
    return 0;
}

// Creators.

int StructureCreator::createStructure(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                      std::shared_ptr<IStructure>& out, VZTObjectInfo const& info,
                                      IdRenameMap* renameMap) {
    NestedRead guard(book_, info.getId());
    if (!guard.admitted()) return AbstractParserHandler::kReadFailed;
    StreamParser parser(book_, stream, qzSymbol("structure"), info, renameMap);
    auto structure = std::make_shared<Structure>(book_, 0);
    StructureHandler handler(book_, structure, nullptr);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    if (SymbolID id = vztIdOf(*structure); id != 0) {
        structure->setVZTId(std::make_shared<VZTIdBase>(id, book_));
    }
    out = std::move(structure);
    return 0;
}

namespace {

bool sameText(_ion_string const& text, std::string_view wanted) {
    return text.value != nullptr && text.length == static_cast<int32_t>(wanted.size()) &&
           std::memcmp(text.value, wanted.data(), wanted.size()) == 0;
}

// What the fields of a structure fragment say about where its text ends.
struct TextEndWalk {
    SymbolID id = 0;      // the structure asked for
    std::string idText;   // and its name
    unsigned length = 0;  // characters of every `content` string
    bool named = false;   // its `vzt_id` was the one asked for
};

// Whether the `vzt_id` the parser stands on names the structure asked for: a symbol, or a
// string its one annotation marks as a name.
bool namesTheStructure(StreamParser& parser, ION_TYPE type, int annotations,
                       std::int32_t annotation, TextEndWalk const& walk) {
    if (type == tid_SYMBOL && annotations == 0) {
        SymbolID id = 0;
        return parser.readSymbolId(id) == 0 && id == walk.id;
    }
    _ion_string text;
    return type == tid_STRING && annotations == 1 &&
           annotation == static_cast<std::int32_t>(qzSymbol("vzt_id")) &&
           parser.readString(text) == 0 && sameText(text, walk.idText);
}

// A field name of the format, as text and as the book's id.
struct KnownFieldName {
    std::string_view text;
    SymbolID id;
};
consteval KnownFieldName knownField(std::string_view text) {
    return {text, qzSymbol(text)};
}

// The name of the field the parser stands on (none in a list), read as the parser reads every
// value's. A text reader's names are compared as text, which is what the parser turns them into
// the book's ids by (looked at here, not added to the book's table); a binary reader's are
// compared as the book's ids.
class TextEndFieldName {
  public:
    bool read(StreamParser& parser) {
        binary_ = parser.isBinary();
        if (binary_) return parser.readFieldName(id_) == 0;
        std::int32_t raw = 0;
        ion_string_init(&text_);
        return ion_reader_get_field_sid(parser.getReader(), &raw) == 0 &&
               ion_reader_get_field_name(parser.getReader(), &text_) == 0;
    }
    // A text reader's name that the reader did not give.
    bool missing() const { return !binary_ && text_.value == nullptr; }
    bool is(KnownFieldName known) const {
        return binary_ ? id_ == known.id : sameText(text_, known.text);
    }

  private:
    bool binary_ = false;
    SymbolID id_ = 0;
    _ion_string text_{};
};

// As many annotations as the reader's handlers look at for a `vzt_id` among them.
constexpr int kTextEndAnnotations = 5;

// Whether the reader takes the annotations of an integer or string (it reads at most five, and a
// text reader refuses a value with more) and, in `named`, whether one marks the value a name.
bool textEndAnnotationsTaken(StreamParser& parser, bool& named) {
    std::int32_t annotations[kTextEndAnnotations] = {};
    int count = 0;
    if (parser.readAnnotations(annotations, kTextEndAnnotations, count) != 0) return false;
    named = false;
    for (int i = 0; i < count && i < kTextEndAnnotations; ++i) {
        named = named || annotations[i] == static_cast<std::int32_t>(qzSymbol("vzt_id"));
    }
    return true;
}

// Whether the parser reads the symbol value: its id, and a text reader's text, which the parser
// names it by (looked at here, not added to the book's table).
bool textEndSymbolTaken(StreamParser& parser) {
    _ion_reader* reader = parser.getReader();
    std::int32_t raw = 0;
    if (ion_reader_read_symbol_sid(reader, &raw) != 0) return false;
    if (reader->kind != ION_READER_KIND_TEXT) return true;
    _ion_string text;
    ion_string_init(&text);
    return ion_reader_read_string(reader, &text) == 0;
}

// Whether the parser reads the blob or clob: a size beyond the input it drops unread; any other
// it reads whole, into as many bytes as the input holds at most.
bool textEndLobTaken(StreamParser& parser) {
    _ion_reader* reader = parser.getReader();
    std::int32_t size = 0;
    if (ion_reader_get_lob_size(reader, &size) != 0) return false;
    if (size <= 0 || static_cast<unsigned long long>(size) > parser.getInputLength()) return true;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    std::int32_t got = 0;
    return ion_reader_read_lob_bytes(reader, bytes.data(), size, &got) == 0;
}

// Whether the reader takes a string: one marked a name must not be empty (it names nothing).
bool textEndStringTaken(StreamParser& parser) {
    bool named = false;
    if (!textEndAnnotationsTaken(parser, named)) return false;
    _ion_string text;
    return parser.readString(text) == 0 && (!named || (text.value != nullptr && text.length > 0));
}

// Whether the Ion reader decodes the boolean, float, decimal or timestamp (true for any other
// type), with the call the parser decodes its type with.
bool textEndSimpleScalarTaken(_ion_reader* reader, ION_TYPE type) {
    switch (type) {
        case tid_BOOL: {
            int value = 0;
            return ion_reader_read_bool(reader, &value) == 0;
        }
        case tid_FLOAT: {
            double value = 0;
            return ion_reader_read_double(reader, &value) == 0;
        }
        case tid_DECIMAL: {
            decQuad value;
            return ion_reader_read_decimal(reader, &value) == 0;
        }
        case tid_TIMESTAMP: {
            _ion_timestamp value{};
            return ion_reader_read_timestamp(reader, &value) == 0;
        }
        default:
            return true;
    }
}

// Whether the reader takes a scalar the walk reads no text from. Each is decoded as the parser
// decodes its type, so that what the reader refuses (an integer beyond 64 bits, a damaged string,
// symbol, number, timestamp, blob or clob, an empty name) the walk refuses too.
bool textEndScalarTaken(StreamParser& parser, ION_TYPE type) {
    switch (type) {
        case tid_INT: {
            std::int64_t value = 0;
            bool named = false;
            return ion_reader_read_int64(parser.getReader(), &value) == 0 &&
                   textEndAnnotationsTaken(parser, named);
        }
        case tid_SYMBOL:
            return textEndSymbolTaken(parser);
        case tid_STRING:
            return textEndStringTaken(parser);
        case tid_CLOB:
        case tid_BLOB:
            return textEndLobTaken(parser);
        default:
            return textEndSimpleScalarTaken(parser.getReader(), type);
    }
}

bool textEndValueTaken(StreamParser& parser, ION_TYPE type, bool inKeepTogether);

// Whether the reader takes a list or struct the walk reads no text from, as it reads every value
// inside; a keep-together struct holds its two counts only. S-expressions, read as conditions or
// parameters, and containers deeper than the parser follows are left to the reader.
bool textEndContainerTaken(StreamParser& parser, ION_TYPE type, bool keepTogether) {
    _ion_reader* reader = parser.getReader();
    std::int32_t depth = 0;
    if (type == tid_SEXP || ion_reader_get_depth(reader, &depth) != 0 ||
        depth >= StreamParser::kMaxNestingDepth || ion_reader_step_in(reader) != 0) {
        return false;
    }
    for (;;) {
        ION_TYPE inner = tid_none;
        int isNull = 0;
        if (ion_reader_next(reader, &inner) != 0) return false;
        if (inner == tid_EOF) break;
        if (ion_reader_is_null(reader, &isNull) != 0) return false;
        if (!isNull && !textEndValueTaken(parser, inner, keepTogether)) return false;
    }
    return ion_reader_step_out(reader) == 0;
}

// Whether the reader takes a value the walk reads no text from (one of a keep-together struct
// when `inKeepTogether`).
bool textEndValueTaken(StreamParser& parser, ION_TYPE type, bool inKeepTogether) {
    TextEndFieldName name;
    if (!name.read(parser)) return false;
    if (inKeepTogether && !name.is(knownField("first")) && !name.is(knownField("last"))) {
        return false;
    }
    if (type != tid_STRUCT && type != tid_LIST && type != tid_SEXP) {
        return textEndScalarTaken(parser, type);
    }
    bool const keepTogether = type == tid_STRUCT && (name.is(knownField("keep_together")) ||
                                                     name.is(knownField("keep_lines_together")));
    return textEndContainerTaken(parser, type, keepTogether);
}

// The fields the walk tells apart.
enum class TextEndField { kContent, kVztId, kDecisive, kOther };

// The field the parser stands on.
bool textEndField(StreamParser& parser, TextEndField& out) {
    TextEndFieldName name;
    if (!name.read(parser) || name.missing()) return false;
    out = name.is(knownField("content"))  ? TextEndField::kContent
          : name.is(knownField("vzt_id")) ? TextEndField::kVztId
          : name.is(knownField("content_list")) || name.is(knownField("set_parameters")) ||
                  name.is(knownField("id"))
              ? TextEndField::kDecisive
              : TextEndField::kOther;
    return true;
}

// One field of the walk; false when the fragment needs reading whole.
bool walkTextEndField(StreamParser& parser, ION_TYPE type, TextEndWalk& walk) {
    TextEndField field = TextEndField::kOther;
    // Children, an element id or further content decide the structure's end otherwise.
    if (!textEndField(parser, field) || field == TextEndField::kDecisive) return false;
    // Any other field holds no text, but the reader may refuse what it holds.
    if (field == TextEndField::kOther) return textEndValueTaken(parser, type, false);
    bool const content = field == TextEndField::kContent;
    std::int32_t annotations[2] = {};
    int count = 0;
    if (parser.readAnnotations(annotations, 2, count) != 0) return false;
    if (!content) {
        if (walk.named || !namesTheStructure(parser, type, count, annotations[0], walk)) {
            return false;
        }
        walk.named = true;
        return true;
    }
    _ion_string text;
    if (count != 0 || type != tid_STRING || parser.readString(text) != 0) return false;
    // Counted as the text element made of it counts its characters.
    std::string bytes;
    if (text.value != nullptr && text.length > 0) {
        bytes.assign(reinterpret_cast<char const*>(text.value), static_cast<size_t>(text.length));
    }
    walk.length += utf8(bytes).charLength();
    return true;
}

}  // namespace

int StructureCreator::readLastTextPosition(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                           VZTObjectInfo const& info, Position& out) {
    ISymbolTable* symbols = book_ != nullptr ? book_->getSymbolTable() : nullptr;
    if (!stream || symbols == nullptr || info.getId() == 0) return kNeedsWholeStructure;
    TextEndWalk walk;
    walk.id = info.getId();
    walk.idText = symbols->getSymbolString(info.getId());
    if (walk.idText.empty()) return kNeedsWholeStructure;
    StreamParser parser(book_, stream, qzSymbol("structure"), info, nullptr);
    _ion_reader* reader = parser.getReader();
    ION_TYPE type = tid_none;
    if (parser.next() != 0 || reader == nullptr || ion_reader_get_type(reader, &type) != 0 ||
        type != tid_STRUCT || ion_reader_step_in(reader) != 0) {
        return kNeedsWholeStructure;
    }
    for (;;) {
        if (ion_reader_next(reader, &type) != 0) return kNeedsWholeStructure;
        if (type == tid_EOF) break;
        int isNull = 0;
        if (ion_reader_is_null(reader, &isNull) != 0) return kNeedsWholeStructure;
        // Null values are no values to the structure either.
        if (isNull) continue;
        if (!walkTextEndField(parser, type, walk)) return kNeedsWholeStructure;
    }
    if (!walk.named || walk.length == 0) return kNeedsWholeStructure;
    out = Position(info.getId(), ElementOffset::scalar(walk.length - 1));
    return 0;
}

int StructureCreator::readLastTextPosition(std::uint8_t const* data, unsigned size,
                                           VZTObjectInfo const& info, Position& out) {
    return readLastTextPosition(data, size, info, nullptr, out);
}

int StructureCreator::readLastTextPosition(std::uint8_t const* data, unsigned size,
                                           VZTObjectInfo const& info,
                                           std::string_view const* knownIdText, Position& out) {
    ISymbolTable* symbols = book_ != nullptr ? book_->getSymbolTable() : nullptr;
    if (data == nullptr || size == 0 || symbols == nullptr || info.getId() == 0) {
        return kNeedsWholeStructure;
    }
    unsigned idLength = 0;
    char const* idText = nullptr;
    if (knownIdText != nullptr) {
        idText = knownIdText->data();
        idLength = static_cast<unsigned>(knownIdText->size());
    } else {
        idText = symbols->symbolToString(info.getId(), &idLength);
    }
    unsigned characters = 0;
    if (idText != nullptr &&
        scanPlainTextEnd(data, size, std::string_view(idText, idLength), characters)) {
        out = Position(info.getId(), ElementOffset::scalar(characters - 1));
        return 0;
    }
    return readLastTextPosition(std::make_shared<qzio::__SimpleIStream_Buffer>(data, size, false),
                                info, out);
}

int StoryLineCreator::createStoryLine(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                      std::shared_ptr<IStoryLine>& out, VZTObjectInfo const& info,
                                      IdRenameMap* renameMap) {
    StreamParser parser(book_, stream, qzSymbol("storyline"), info, renameMap);
    // Named by the fragment's `story_name`, else by the id it was asked for.
    auto storyLine = std::make_shared<StoryLine>(book_, 0, true);
    StoryLineHandler handler(book_, storyLine.get());
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    if (storyLine->getStoryName() == 0 && info.getId() != 0) {
        storyLine->setProperty(qzSymbol("story_name"), PropertyValue::fromBookSymbol(info.getId()));
    }
    storyLine->setVZTId(std::make_shared<VZTIdBase>(storyLine->getIdSymbol(), book_));
    out = std::move(storyLine);
    return 0;
}

int RubyContentCreator::createRubyContent(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                          std::shared_ptr<IRubyContent>& out,
                                          VZTObjectInfo const& info, IdRenameMap* renameMap) {
    StreamParser parser(book_, stream, qzSymbol("ruby_content"), info, renameMap);
    auto ruby = std::make_shared<RubyContent>(book_, info.getId(), true);
    RubyContentHandler handler(book_, ruby.get());
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    ruby->setVZTId(std::make_shared<VZTIdBase>(ruby->getRubyName(), book_));
    out = std::move(ruby);
    return 0;
}

}  // namespace qzsdk
