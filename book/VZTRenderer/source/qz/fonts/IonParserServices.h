// What the font configuration reader needs of the book SDK's Ion pull parser: a parser that
// walks values and feeds the content of a container to a handler, one callback per value
// kind. The SDK's parser implements these; until a parser factory is installed, loading a
// configuration fails cleanly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qzio {
class __ISimpleIStream;
}

namespace ionsdk {

using SymbolID = uint32_t;

class IonParser;

// Ion symbol texts of the parser's current symbol table.
class SymbolTable {
  public:
    virtual ~SymbolTable() = default;
    // The text of a symbol id; false when the table does not know it.
    virtual bool symbolToString(SymbolID id, std::string& text) const = 0;
};

// The parser's event sink. Every callback gets the parser and the value's field-name symbol
// and returns 0 to go on; any other value ends the parse and is returned to its caller.
class ParserHandler {
  public:
    virtual ~ParserHandler() = default;
    virtual int handle(IonParser*, SymbolID, int64_t) { return 0; }
    virtual int handle(IonParser*, SymbolID, const std::string&) { return 0; }
    virtual int handleSymbol(IonParser*, SymbolID, SymbolID) { return 0; }
    virtual int handle(IonParser*, SymbolID, bool) { return 0; }
    virtual int handle(IonParser*, SymbolID, double) { return 0; }
    virtual int handleLob(IonParser*, SymbolID, const uint8_t*, size_t) { return 0; }
    virtual int handleTimeStamp(IonParser*, SymbolID) { return 0; }
    virtual int handleStruct(IonParser*, SymbolID) { return 0; }
    virtual int handleList(IonParser*, SymbolID) { return 0; }
    virtual int handleSExp(IonParser*, SymbolID) { return 0; }
    // The end of the container whose content was being parsed.
    virtual int finished(IonParser*) { return 0; }
};

class IonParser {
  public:
    virtual ~IonParser() = default;
    // Moves to the next value at the current depth; 0 also at the end of the stream.
    virtual int parseNext() = 0;
    // True once parseNext has passed the last value.
    virtual bool atEnd() = 0;
    // Steps into the current container, feeds each non-null value to handler, calls its
    // finished and steps out; the first non-zero code is returned. Fails for a value that is
    // not a container.
    virtual int parseNestedContent(ParserHandler& handler) = 0;
    // Null when there is none.
    virtual SymbolTable* accessSymbolTable() = 0;
};

// Makes a parser over a stream (no shared symbol table); non-zero on failure.
using IonParserFactory = std::function<int(std::shared_ptr<IonParser>& out,
                                           std::shared_ptr<qzio::__ISimpleIStream> stream)>;

// The factory the font configuration reader uses; empty until the SDK installs its parser.
void setIonParserFactory(IonParserFactory factory);
const IonParserFactory& ionParserFactory();

}  // namespace ionsdk
