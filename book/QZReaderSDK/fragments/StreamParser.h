// Walks the Ion value of one book fragment and hands every value to a parser handler,
// converted to a property value, with field names and symbols in the book's numbering.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ion_reader.h"
#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"

namespace ionsdk {
class IonReaderPool;
}

namespace qzsdk {

class AbstractParserHandler;
class IDigitalBook;
class IdRenameMap;
class SymbolManager;
class SymbolTableImpl;
class VZTObjectInfo;

// Where one value lies inside a fragment: the fragment's type and id, and the value's byte
// offset and length (type descriptor and length field included).
struct _stream_info {
    SymbolID fragmentType = 0;
    SymbolID fragmentID = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The source of the bytes that the parser's reader pulls.
class StreamParserInputStreamState {
  public:
    static constexpr unsigned kBufferSize = 4096;

    virtual ~StreamParserInputStreamState() = default;
    // Fills the buffer; the number of bytes, 0 at the end.
    virtual unsigned readMore() = 0;
    // Moves to a further input; true when there is one.
    virtual bool nextInput() = 0;
    // The whole length of the current input, an upper bound for any value inside it.
    virtual unsigned long long inputLength() const = 0;

    unsigned char* buffer() { return buffer_; }

  private:
    unsigned char buffer_[kBufferSize];
};

// One byte stream, read in 4096-byte steps.
class SimpleStreamInputState : public StreamParserInputStreamState {
  public:
    explicit SimpleStreamInputState(std::shared_ptr<qzio::__ISimpleIStream> stream)
        : stream_(std::move(stream)) {}
    unsigned readMore() override;
    bool nextInput() override { return false; }
    unsigned long long inputLength() const override;

  private:
    std::shared_ptr<qzio::__ISimpleIStream> stream_;
};

// Results: 0 success; 2 when no reader could be opened; 4 at the end of the stream in
// `next`, or when containers nest deeper than kMaxNestingDepth; 38 when the rename map
// cannot name a symbol; Ion reader errors and handler results unchanged.
class StreamParser {
  public:
    // Containers nested deeper than this are refused rather than followed, so that a
    // fragment cannot drive the handlers' recursion without end.
    static constexpr int kMaxNestingDepth = 100;
    // Containers open at once on one thread across every parser: a fragment whose reading
    // reads further fragments (a content list naming structures) adds their depths.
    static constexpr int kMaxOpenContainers = 256;
    static constexpr int kNoReader = 2;
    static constexpr int kEndOfStream = 4;
    static constexpr int kTooDeep = 4;
    static constexpr int kUnnamedSymbol = 38;

    // A parser over the book's fragment; the reader comes from the book's reader pool
    // (else its storage's) unless `noPool`. Symbols are translated by the book's symbol
    // manager, else its storage's.
    StreamParser(IDigitalBook* book, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                 bool noPool, IdRenameMap* renameMap);
    // The same, remembering the fragment's type and id so that values can record where
    // they lie (getValueLocation).
    StreamParser(IDigitalBook* book, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                 SymbolID fragmentType, SymbolID fragmentID, IdRenameMap* renameMap);
    StreamParser(IDigitalBook* book, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                 SymbolID fragmentType, VZTObjectInfo const& info, IdRenameMap* renameMap);
    // A parser without a book. Without a pool, its own reader finds the shared symbol
    // tables the input imports in `catalog` (none when null).
    StreamParser(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                 qzds::IStringTable* stringTable, ionsdk::IonReaderPool* pool,
                 SymbolManager* manager, _ion_catalog* catalog = nullptr);
    // A parser over the one value that `location` recorded inside `stream`; the value is
    // read as binary Ion.
    StreamParser(IDigitalBook* book, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                 std::shared_ptr<_stream_info> const& location);
    virtual ~StreamParser();
    StreamParser(StreamParser const&) = delete;
    StreamParser& operator=(StreamParser const&) = delete;

    // Moves to the next value of the current level.
    int next();
    // Steps into the container the reader stands on, feeds its values to the handler and
    // steps out. On failure the reader is brought back to the container's level, so that a
    // caller that drops the failure goes on with the container's next sibling.
    int parseContainer(AbstractParserHandler* handler);
    // Feeds every value of the current level to the handler, then its finished.
    int parseValues(AbstractParserHandler* handler);
    // Closes the reader (and opens one on a further input, if any); 0.
    int close();
    // Offset and length of the current value of a binary reader; -1 for a text reader or
    // a parser that does not know its fragment's type and id.
    int getValueLocation(_stream_info& out);
    // The length of the current value's content (binary readers); -1 otherwise.
    int getValueContentLength();
    bool isBinary() const;
    // The length of the input being read; no value inside it can be longer.
    unsigned long long getInputLength() const;

    // The text of the current string or symbol value, valid until the reader moves.
    int readString(_ion_string& out);
    // The current value's field name, or its symbol value, in the book's ids as handlers get
    // them.
    int readFieldName(SymbolID& out);
    int readSymbolId(SymbolID& out);
    // The first annotation ids of the current value (at most `max`); `count` receives how
    // many were read.
    int readAnnotations(std::int32_t* ids, int max, int& count);

    IDigitalBook* getBook() const { return book_; }
    IdRenameMap* getRenameMap() const { return renameMap_; }
    qzds::IStringTable* getStringTable() const { return stringTable_; }
    SymbolManager* getSymbolManager() const { return symbolManager_; }
    _ion_reader* getReader() const { return reader_; }
    bool internsStrings() const { return internStrings_; }
    void setInternStrings(bool intern) { internStrings_ = intern; }
    SymbolID getFragmentType() const { return fragmentType_; }
    SymbolID getFragmentID() const { return fragmentID_; }

  private:
    void setUp(std::shared_ptr<qzio::__ISimpleIStream> const& stream);
    void openReader();
    void releaseReader();
    int translateSymbol(std::int32_t raw, bool isField, SymbolID& out);
    int readCurrentSymbol(bool isField, SymbolID& out);
    int registerText(_ion_string const& text, SymbolID& out);
    int dispatch(AbstractParserHandler* handler, ION_TYPE type, SymbolID field);
    int readSymbolValue(AbstractParserHandler* handler, SymbolID field);
    int readLob(AbstractParserHandler* handler, SymbolID field);
    int depth() const;

    _ion_reader* reader_ = nullptr;
    IDigitalBook* book_ = nullptr;
    std::shared_ptr<SymbolTableImpl> localSymbolTable_;
    IdRenameMap* renameMap_ = nullptr;
    SymbolManager* symbolManager_ = nullptr;
    qzds::IStringTable* stringTable_ = nullptr;
    ionsdk::IonReaderPool* readerPool_ = nullptr;
    _ion_reader_options readerOptions_{};
    _ion_catalog* catalog_ = nullptr;
    bool internStrings_ = true;
    bool binaryOnly_ = false;
    std::unique_ptr<StreamParserInputStreamState> inputState_;
    SymbolID fragmentType_ = 0;
    SymbolID fragmentID_ = 0;
};

}  // namespace qzsdk
