// The receiver of one Ion container of a fragment, and the base of every fragment creator.
#include "fragments/AbstractParserHandler.h"

#include "fragments/IdRenameMap.h"
#include "model/IDGenerator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"

namespace qzsdk {

namespace {

// Turns each value of an Ion container into a PropertyValue and passes it to setProperty, which a
// derived handler overrides to keep what it needs. Integers and strings are first checked for the
// vzt_id annotation, which makes them book symbols; object names then pass through mapId and plain
// text through mapStringValue before the value is built. Nested containers are read by the shared
// readers and arrive as one value. A step that fails ends the handling of that value, so
// setProperty is not reached with half-read data.
constexpr int kMaxAnnotations = 5;
constexpr int kNameNotRegistered = 38;

}  // namespace

// Null or empty text gives an empty string and 0, so a caller that needs a name has to test for
// empty itself, as handleString does.
int readStringValue(StreamParser& parser, std::string& out) {
    _ion_string text;
    int err = parser.readString(text);
    if (err != 0) return err;
    if (text.value == nullptr || text.length <= 0) {
        out.clear();
    } else {
        out.assign(reinterpret_cast<char const*>(text.value), static_cast<size_t>(text.length));
    }
    return 0;
}

// False can also mean that reading failed, so callers look at `error` before they use the result.
bool AbstractParserHandler::hasAnnotation(StreamParser& parser, SymbolID annotation, int& error) {
    std::int32_t ids[kMaxAnnotations] = {};
    int count = 0;
    error = parser.readAnnotations(ids, kMaxAnnotations, count);
    if (error != 0) return false;
    // The second bound keeps the index inside the array should the count exceed the five slots.
    for (int i = 0; i < count && i < kMaxAnnotations; ++i) {
        if (ids[i] == static_cast<std::int32_t>(annotation)) return true;
    }
    return false;
}

int AbstractParserHandler::handleInt(StreamParser& parser, SymbolID field,
                                     PropertyValue const& value) {
    int error = 0;
    bool named = hasAnnotation(parser, qzSymbol("vzt_id"), error);
    if (error != 0) return error;
    if (named) {
        // The number is taken as a symbol id of the book as it stands; unlike an annotated string,
        // it does not go through mapId.
        return setProperty(parser, field, PropertyValue::fromBookSymbol(value.asUnsignedInt()));
    }
    return setProperty(parser, field, value);
}

int AbstractParserHandler::handleString(StreamParser& parser, qzds::IStringTable const* table,
                                        SymbolID field) {
    int error = 0;
    // Checked before the text is read, because handleStringValue expects to read the string
    // itself.
    bool named = hasAnnotation(parser, qzSymbol("vzt_id"), error);
    if (error != 0) return error;
    if (!named) return handleStringValue(parser, table, field);
    std::string name;
    if (readStringValue(parser, name) != 0 || name.empty()) return kBadName;
    std::string mapped;
    // Recorded, so later uses of the same name in the fragments lead to the same new name.
    int result = mapId(parser.getRenameMap(), name, mapped, true);
    if (result != 0) return result;
    ISymbolTable* symbols = book_ != nullptr ? book_->getSymbolTable() : nullptr;
    if (symbols == nullptr) return kNameNotRegistered;
    // The mapped name is registered, not the one read, so the value refers to the renamed object.
    SymbolID id = symbols->registerSymbol(mapped.data(), static_cast<int>(mapped.size()));
    if (id == 0) return kNameNotRegistered;
    return setProperty(parser, field, PropertyValue::fromBookSymbol(id));
}

int AbstractParserHandler::handleStringValue(StreamParser& parser,
                                             qzds::IStringTable const* table, SymbolID field) {
    std::string text;
    int result = readStringValue(parser, text);
    if (result != 0) return result;
    std::string mapped;
    result = mapStringValue(parser.getRenameMap(), field, text, mapped);
    if (result != 0) return result;
    int length = static_cast<int>(mapped.size());
    PropertyValue value = table != nullptr ? PropertyValue::fromString(table, mapped.data(), length)
                                           : PropertyValue::fromString(mapped.data(), length);
    return setProperty(parser, field, value);
}

// Accepts and drops the value, so fields a handler does not care about do not stop the container.
int AbstractParserHandler::setProperty(StreamParser&, SymbolID, PropertyValue const&) {
    return 0;
}

int AbstractParserHandler::handleTimeStamp(StreamParser& parser, SymbolID field,
                                           _ion_timestamp const* timestamp) {
    return setProperty(parser, field, PropertyValue::fromTimeStamp(TimeStamp(timestamp)));
}

int AbstractParserHandler::handleStruct(StreamParser& parser, SymbolID field) {
    PropertyValue value;
    int result = readStructValue(book_, parser, field, value);
    if (result != 0) return result;
    return setProperty(parser, field, value);
}

int AbstractParserHandler::handleList(StreamParser& parser, SymbolID field) {
    // No setProperty call follows here, because readListValue makes it; a second one would deliver
    // the list twice. The same holds for handleSExp.
    return readListValue(parser, field, true);
}

int AbstractParserHandler::handleSExp(StreamParser& parser, SymbolID field) {
    return readSExpValue(parser, field);
}

int AbstractParserHandler::finished(StreamParser&) {
    return 0;
}

int AbstractParserHandler::generateNewId(std::string& id) {
    IDGenerator generator(book_);
    return generator.generateID("z", id) != 0 ? kNoNewName : 0;
}

// Without an active map the name stays as it is. With one, a known name gives its recorded
// replacement and an unknown name gets a new one. If `record` is false that new name is not
// remembered, so asking again generates another.
int AbstractParserHandler::mapId(IdRenameMap* map, std::string const& name, std::string& out,
                                 bool record) {
    out = name;
    if (map == nullptr || !map->holdsMap()) return 0;
    if (map->contains(name)) {
        out = map->mappedName(name);
        return 0;
    }
    // Goes through the virtual generateNewId, so a derived handler can supply its own names.
    if (generateNewId(out) != 0) return kNoNewName;
    if (record) map->addMapping(name, out);
    return 0;
}

// The default leaves text unchanged; a derived handler can override it to rename object names held
// in plain strings, using the field to tell them apart.
int AbstractParserHandler::mapStringValue(IdRenameMap const*, SymbolID, std::string const& in,
                                          std::string& out) {
    out = in;
    return 0;
}

AbstractCreator::AbstractCreator(IDigitalBook* book) : book_(book) {
    // Without a book the table pointers keep their null defaults, so derived creators cannot count
    // on them being set.
    if (book == nullptr) return;
    symbolTable_ = book->getSymbolTable();
    stringTable_ = book->getStringTable();
}

}  // namespace qzsdk
