// The receiver of one Ion container of a fragment, and the base of every fragment creator.
#pragma once

#include <string>

#include "fragments/StreamParser.h"
#include "ion_timestamp.h"
#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;
class IdRenameMap;
class ISymbolTable;

// Receives the values of one container, already converted to property values, field by
// field. Every operation returns 0 to go on; any other result stops the container and
// travels back unchanged through every enclosing handler. The defaults store nothing: a
// handler keeps what it wants in setProperty, and the container defaults turn nested
// structs, lists and s-expressions into one value for setProperty.
class AbstractParserHandler {
  public:
    explicit AbstractParserHandler(IDigitalBook* book) : book_(book) {}
    virtual ~AbstractParserHandler() = default;

    // An integer; annotated `vzt_id` it becomes a book-symbol value.
    virtual int handleInt(StreamParser& parser, SymbolID field, PropertyValue const& value);
    // A string not yet read; annotated `vzt_id` it names an object and becomes a
    // book-symbol value, otherwise it goes to handleStringValue. `table` is null when the
    // parser does not intern strings.
    virtual int handleString(StreamParser& parser, qzds::IStringTable const* table, SymbolID field);
    virtual int handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                                  SymbolID field);
    virtual int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value);
    virtual int handleTimeStamp(StreamParser& parser, SymbolID field,
                                _ion_timestamp const* timestamp);
    virtual int handleStruct(StreamParser& parser, SymbolID field);
    virtual int handleList(StreamParser& parser, SymbolID field);
    virtual int handleSExp(StreamParser& parser, SymbolID field);
    // A new object name from the book's id generator; 50 when none can be made.
    virtual int generateNewId(std::string& id);
    virtual int finished(StreamParser& parser);
    // The book's name for an object name of the fragment (see IdRenameMap).
    virtual int mapId(IdRenameMap* map, std::string const& name, std::string& out, bool record);
    virtual int mapStringValue(IdRenameMap const* map, SymbolID field, std::string const& in,
                               std::string& out);

    // Readers of nested containers (the container defaults use them): the struct the
    // parser stands on as one value; the list, handed to setProperty; the s-expression, as
    // a condition or a parameter, handed to setProperty.
    int readStructValue(IDigitalBook* book, StreamParser& parser, SymbolID field,
                        PropertyValue& out);
    int readListValue(StreamParser& parser, SymbolID field, bool stepIn);
    int readSExpValue(StreamParser& parser, SymbolID field);

    IDigitalBook* getBook() const { return book_; }

    // Result codes shared by the handlers.
    static constexpr int kReadFailed = result::kBadData;
    static constexpr int kListFailed = 5;
    static constexpr int kNoPropertyList = 8;
    static constexpr int kBadKeepTogether = 14;
    static constexpr int kBadOffset = 22;
    static constexpr int kBadName = 24;
    static constexpr int kNoNewName = result::kNoNewId;

  protected:
    // Whether the current value carries the annotation among its first five.
    static bool hasAnnotation(StreamParser& parser, SymbolID annotation, int& error);

    IDigitalBook* book_;
};

// The base of every fragment creator: the book and its tables.
class AbstractCreator {
  public:
    explicit AbstractCreator(IDigitalBook* book);
    virtual ~AbstractCreator() = default;

  protected:
    ISymbolTable* symbolTable_ = nullptr;
    qzds::IStringTable* stringTable_ = nullptr;
    IDigitalBook* book_ = nullptr;
};

// Reads the text of the current string value into `out`; the reader's error otherwise,
// `out` then unchanged.
int readStringValue(StreamParser& parser, std::string& out);

}  // namespace qzsdk
