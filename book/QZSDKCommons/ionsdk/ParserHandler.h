// The event sink of the Ion parser: one callback per kind of value.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "ion_timestamp.h"
#include "ionsdk/SymbolID.h"

namespace ionsdk {

class IonParser;
class BlobStream;

// Frees a LOB buffer that a handler took over; the parser allocates it on the C heap.
struct BlobRefDeleter {
    void operator()(unsigned char* data) const noexcept { std::free(data); }
};

// Receives the values of one level of Ion data. `field` is the field-name symbol id of a
// value inside a struct and 0 elsewhere. Every callback returns 0 to go on; any other
// result stops the parse and is handed back to its caller unchanged. The default bodies
// ignore the value and go on.
class ParserHandler {
  public:
    virtual ~ParserHandler();

    virtual int handle(IonParser* parser, SymbolID field, long long value);
    virtual int handle(IonParser* parser, SymbolID field, std::string const& value);
    virtual int handleSymbol(IonParser* parser, SymbolID field, SymbolID value);
    virtual int handle(IonParser* parser, SymbolID field, bool value);
    // Floats and decimals.
    virtual int handle(IonParser* parser, SymbolID field, double value);
    // Blob or clob bytes, valid only during the call.
    virtual int handleLob(IonParser* parser, SymbolID field, unsigned char const* data,
                          unsigned int length);
    // The same bytes offered for ownership: a handler that moves them out of `data` keeps
    // them, and handleLob is then not called. Its result is not looked at.
    virtual int handleLobRef(IonParser* parser, SymbolID field,
                             std::unique_ptr<unsigned char, BlobRefDeleter>& data,
                             unsigned int length);
    // A blob or clob read straight from the input.
    virtual int handleLobStream(IonParser* parser, SymbolID field,
                                std::shared_ptr<BlobStream> stream);
    virtual int handleTimeStamp(IonParser* parser, SymbolID field, _ion_timestamp const* value);
    // Containers arrive with the parser on the container; a handler that wants the contents
    // calls parser->parseNestedContent, otherwise the container is skipped.
    virtual int handleStruct(IonParser* parser, SymbolID field);
    virtual int handleList(IonParser* parser, SymbolID field);
    virtual int handleSExp(IonParser* parser, SymbolID field);
    // The end of the level.
    virtual int finished(IonParser* parser);
};

}  // namespace ionsdk
