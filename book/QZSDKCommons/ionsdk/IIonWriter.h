// The writing interface of the Ion object wrapper.
#pragma once

#include <memory>

#include "ion_string.h"
#include "ion_timestamp.h"
#include "ion_types.h"
#include "ionsdk/SymbolID.h"
#include "qzio/SimpleStreams.h"

namespace ionsdk {

// Writes Ion values with field names and annotations given as symbol ids. A `field` of 0
// writes no field name (a value outside a struct). Every operation returns 0, or 2 when the
// Ion writer fails or an argument is missing.
class IIonWriter {
  public:
    virtual int addAnnotation(SymbolID annotation) = 0;
    virtual int addAnnotation(char const* text, int length) = 0;
    virtual int addAnnotation(_ion_string* text) = 0;
    // type: tid_STRUCT, tid_LIST or tid_SEXP.
    virtual int startContainer(SymbolID field, ION_TYPE type) = 0;
    virtual int finishContainer() = 0;
    virtual int writeFieldName(SymbolID field) = 0;
    virtual int writeFloat(SymbolID field, float value) = 0;
    virtual int writeInt64(SymbolID field, long long value) = 0;
    virtual int writeBool(SymbolID field, bool value) = 0;
    virtual int writeString(SymbolID field, char const* text, int length) = 0;
    virtual int writeSymbol(SymbolID field, SymbolID value) = 0;
    virtual int writeBlob(SymbolID field, unsigned char const* data, int length) = 0;
    virtual int writeTimestamp(SymbolID field, _ion_timestamp* value) = 0;
    // Flushes and closes; with `withSymbolTable` the writer's symbol table goes out ahead of
    // the values, without it no symbol table is written.
    virtual int close(bool withSymbolTable) = 0;
    virtual ~IIonWriter() = default;
    virtual int writeFieldName(_ion_string* name) = 0;
    virtual int open(std::shared_ptr<qzio::__ISimpleOStream> const& stream) = 0;
    virtual int writeIonString(_ion_string* text, bool asSymbol) = 0;
    virtual int writeText(SymbolID field, char const* text, int length, bool asSymbol) = 0;
    // The text of a symbol id in the writer's table; null for 0 and ids without text.
    virtual _ion_string* symbolText(SymbolID id) = 0;
};

}  // namespace ionsdk
