// Ion values written into a byte stream, with field names and annotations as symbol ids.
#pragma once

#include <memory>

#include "ion_writer.h"
#include "ionsdk/IIonWriter.h"
#include "ionsdk/IonStreamState.h"
#include "qzds/StringTable.h"

namespace ionsdk {

// Drives one Ion writer (binary or text, as the options say) whose output goes to a byte
// stream through the user-stream writer handler. Symbol ids are turned into text through the
// writer's symbol table when the output is text. Book writers derive from it.
class IonWriter : public IIonWriter {
  public:
    static int createIonWriter(IonWriter** out, _ion_symbol_table* table,
                               qzds::IStringTable const* strings,
                               std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                               _ion_writer_options options);
    static int createIonWriter(std::shared_ptr<IonWriter>& out, _ion_symbol_table* table,
                               qzds::IStringTable const* strings,
                               std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                               _ion_writer_options options);

    int addAnnotation(SymbolID annotation) override;
    int addAnnotation(char const* text, int length) override;
    int addAnnotation(_ion_string* text) override;
    int startContainer(SymbolID field, ION_TYPE type) override;
    int finishContainer() override;
    int writeFieldName(SymbolID field) override;
    int writeFloat(SymbolID field, float value) override;
    int writeInt64(SymbolID field, long long value) override;
    int writeBool(SymbolID field, bool value) override;
    int writeString(SymbolID field, char const* text, int length) override;
    int writeSymbol(SymbolID field, SymbolID value) override;
    int writeBlob(SymbolID field, unsigned char const* data, int length) override;
    int writeTimestamp(SymbolID field, _ion_timestamp* value) override;
    int close(bool withSymbolTable) override;
    ~IonWriter() override;
    int writeFieldName(_ion_string* name) override;
    int open(std::shared_ptr<qzio::__ISimpleOStream> const& stream) override;
    int writeIonString(_ion_string* text, bool asSymbol) override;
    int writeText(SymbolID field, char const* text, int length, bool asSymbol) override;
    _ion_string* symbolText(SymbolID id) override;

    IonWriter(IonWriter const&) = delete;
    IonWriter& operator=(IonWriter const&) = delete;

  protected:
    // Not yet open: derived writers call open themselves.
    IonWriter(_ion_symbol_table* table, qzds::IStringTable const* strings,
              _ion_writer_options options);

    _ion_writer* ionWriter_ = nullptr;
    IonStreamState streamState_;
    _ion_writer_options options_;
    _ion_symbol_table* symbolTable_;         // not owned
    qzds::IStringTable const* stringTable_;  // not owned
};

}  // namespace ionsdk
