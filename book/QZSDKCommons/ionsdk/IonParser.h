// A pull parser over an Ion byte stream that reports each value to a handler.
#pragma once

#include <memory>
#include <string>

#include "ion_reader.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParserConfig.h"
#include "ionsdk/IonReaderPool.h"
#include "ionsdk/IonStreamState.h"
#include "ionsdk/ParserHandler.h"
#include "ionsdk/SymbolID.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/SimpleStreams.h"

namespace ionsdk {

// Owns one Ion reader over a byte stream and walks one level of the data at a time,
// calling the handler once per value. Handlers descend into containers by calling
// parseNestedContent with a handler of their own.
//
// Results: 0 success; 4 when the stream is missing or the reader cannot be opened or
// reset; inside a parse, Ion reader errors and handler results pass through unchanged.
class IonParser {
  public:
    // Containers nested deeper than this are refused with 4 rather than followed, so that
    // input cannot drive handler recursion without end.
    static constexpr int kMaxNestingDepth = 128;
    // Blobs and clobs larger than this are gathered as their bytes arrive rather than
    // allocated at their declared size up front.
    static constexpr unsigned int kLobDirectAllocation = 1u << 20;

    IonParser();
    explicit IonParser(std::shared_ptr<IonParserConfig>& config);
    virtual ~IonParser();
    IonParser(IonParser const&) = delete;
    IonParser& operator=(IonParser const&) = delete;

    // Each makes a new parser in `out` (which keeps it even when initialisation fails) and
    // returns the result of initialising it; 4 at once without a stream.
    static int getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream, IonReaderPool* pool);
    static int getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           IonAllocationChain* chain, SymbolTable const* table);
    static int getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           IonAllocationChain* chain, _ion_symbol_table* table);
    static int getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           IonAllocationChain* chain, SymbolTable const* table,
                           _ion_reader_options options);
    static int getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           std::shared_ptr<IonParserConfig> config);

    // The reader options the parser uses unless it is given others.
    static _ion_reader_options defaultReaderOptions();

    int init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonReaderPool* pool);
    int init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonAllocationChain* chain,
             SymbolTable const* table, _ion_reader_options options);
    int init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonAllocationChain* chain,
             SymbolTable const* table);
    int init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonAllocationChain* chain,
             _ion_symbol_table* table);
    int initReader(_ion_symbol_table* table, _ion_reader_options options);

    // Rebinds the reader to another stream, read up to `length` bytes.
    virtual int resetParserWithStream(std::shared_ptr<qzio::__ISimpleIStream> stream,
                                      long long length);
    // The byte position of the current value in the reader's input.
    virtual int getCurrentPosition(unsigned long long& bytes);
    // The first annotation of the current value: its id, then its text.
    virtual int getCurrentAnnotation(int& id, std::string& text);
    // The id of the first annotation; `id` is untouched when the value has none.
    virtual int getCurrentAnnotation(int& id);
    // Reports every value of the current level to `handler`, then its finished.
    virtual int parseIonSequence(ParserHandler* handler);
    // Steps into the current container, parses it with `handler` and steps out.
    virtual int parseNestedContent(ParserHandler* handler);
    // Moves to the next value without reporting it.
    virtual int parseNext();

    // The text of the first annotation, empty when there is none.
    int getCurrentAnnotation(std::string& text);
    _ion_symbol_table* accessSymbolTable();
    _ion_reader* accessIonReader() const { return reader_; }
    // Read the current field name or symbol text, insert it at the start of *out and give it
    // an id in the reader's symbol table; nothing and 0 when out is null.
    int readAndRegisterFieldName(std::string* out, int& id);
    int readAndRegisterStringValue(std::string* out, int& id);
    // Closes the reader and forgets it.
    void recoverFromError();

  protected:
    IonStreamState streamState_;
    unsigned long long startOffset_ = 0;
    _ion_reader* reader_ = nullptr;
    IonAllocationChain* allocationChain_ = nullptr;
    IonReaderPool* readerPool_ = nullptr;
    IonParserConfig* configRaw_ = nullptr;
    std::shared_ptr<IonParserConfig> config_;

  private:
    int initCommon(std::shared_ptr<qzio::__ISimpleIStream> stream);
    bool isTextReader() const;
    int readFieldId(SymbolID& field);
    int dispatchValue(ParserHandler* handler, ION_TYPE type, SymbolID field);
    int readSymbolValue(SymbolID& value);
    int readLob(ParserHandler* handler, SymbolID field);
    int readLobBytes(int32_t size, std::unique_ptr<unsigned char, BlobRefDeleter>& out,
                     unsigned int& length);
    bool streamingEnabled(SymbolID field, SymbolID annotation) const;

    int nestingDepth_ = 0;
};

}  // namespace ionsdk
