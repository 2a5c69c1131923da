// Walks the Ion value of one book fragment and hands every value to a parser handler,
// converted to a property value, with field names and symbols in the book's numbering.
#include "fragments/StreamParser.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "fragments/IdRenameMap.h"
#include "ion_decimal.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/IonReaderPool.h"
#include "model/VZTObjectInfo.h"
#include "qzio/InputStreams.h"
#include "qzsdk/ComplexValues.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolManager.h"
#include "qzsdk/SymbolTableImpl.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

namespace {

// Feeds an Ion reader from a byte stream through a fixed window and turns each non-null value into
// a typed callback on a handler. Nesting is mutual recursion: parseValues offers a container to
// the handler, which may call parseContainer on the same parser to descend. Field names and symbol
// values share one translation step that applies the rename map and the symbol manager. The book,
// pool, tables and rename map are held as raw pointers and must outlive the parser. If no reader
// could be opened, reader_ stays null and the reading calls return kNoReader.
constexpr ion_error_code kStreamEnd = 4;

// Containers being parsed on this thread, by every parser together.
thread_local int tOpenContainers = 0;

// Counts a container for as long as the guard lives, so every return from parseContainer, error or
// not, lowers the count again. Copying is deleted because a copy would lower the count without
// having raised it.
class OpenContainer {
  public:
    OpenContainer() { ++tOpenContainers; }
    ~OpenContainer() { --tOpenContainers; }
    OpenContainer(OpenContainer const&) = delete;
    OpenContainer& operator=(OpenContainer const&) = delete;
};

// The Ion user-stream handler: refills the window from the parser's input state.
ion_error_code readStreamCallback(_ion_user_stream* userStream) {
    auto* state = static_cast<StreamParserInputStreamState*>(userStream->handler_state);
    if (state == nullptr) return kStreamEnd;
    userStream->curr = state->buffer();
    unsigned count = state->readMore();
    // A count larger than the window is treated like the end of input, so limit can never point
    // past the buffer.
    if (count == 0 || count > StreamParserInputStreamState::kBufferSize) {
        userStream->limit = nullptr;
        return kStreamEnd;
    }
    userStream->limit = state->buffer() + count;
    return 0;
}

// Narrows a double to a float; values beyond the float range become infinities.
float streamParserNarrow(double value) {
    if (std::isnan(value)) return static_cast<float>(value);
    // The range is checked before the cast because converting a finite double outside the float
    // range is undefined in C++. For example, 1e39 becomes positive infinity and -1e39 negative
    // infinity.
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

// The book's storage, or null.
IBookStorage* streamParserStorageOf(IDigitalBook* book) {
    if (book == nullptr) return nullptr;
    std::shared_ptr<IBookStorage> storage;
    if (book->getBookStorage(storage) != 0) return nullptr;
    // The book keeps its storage for as long as it lives; the parser lives shorter.
    return storage.get();
}

}  // namespace

unsigned SimpleStreamInputState::readMore() {
    if (!stream_) return 0;
    return stream_->readBytes(buffer(), kBufferSize);
}

unsigned long long SimpleStreamInputState::inputLength() const {
    return stream_ ? stream_->dataLength() : 0;
}

// Construction.

StreamParser::StreamParser(IDigitalBook* book,
                           std::shared_ptr<qzio::__ISimpleIStream> const& stream, bool noPool,
                           IdRenameMap* renameMap)
    : book_(book) {
    IBookStorage* storage = streamParserStorageOf(book);
    if (book != nullptr) {
        symbolManager_ = book->getSymbolManager();
        if (!noPool) readerPool_ = book->getIonReaderPool();
        stringTable_ = book->getStringTable();
    }
    if (storage != nullptr) {
        if (symbolManager_ == nullptr) symbolManager_ = storage->getSymbolManager();
        if (!noPool && readerPool_ == nullptr) readerPool_ = storage->getIonReaderPool();
    }
    // The manager and the pool must be settled by now, since setUp takes the local symbol table
    // from the one and may open the reader from the other. The rename map can follow, as it is
    // consulted only when a symbol is translated.
    setUp(stream);
    renameMap_ = renameMap;
}

StreamParser::StreamParser(IDigitalBook* book,
                           std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                           SymbolID fragmentType, VZTObjectInfo const& info, IdRenameMap* renameMap)
    : StreamParser(book, stream, fragmentType, info.getId(), renameMap) {}

StreamParser::StreamParser(IDigitalBook* book,
                           std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                           SymbolID fragmentType, SymbolID fragmentID, IdRenameMap* renameMap)
    : StreamParser(book, stream, false, renameMap) {
    // The delegated constructor has already opened the reader, which does not need these two.
    // getValueLocation does, and treats 0 in either as unknown.
    fragmentType_ = fragmentType;
    fragmentID_ = fragmentID;
}

StreamParser::StreamParser(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                           qzds::IStringTable* stringTable, ionsdk::IonReaderPool* pool,
                           SymbolManager* manager, _ion_catalog* catalog)
    : symbolManager_(manager), stringTable_(stringTable), readerPool_(pool), catalog_(catalog) {
    // The catalog reaches only a reader opened directly; a pool checkout is not passed the reader
    // options.
    setUp(stream);
}

StreamParser::StreamParser(IDigitalBook* book,
                           std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                           std::shared_ptr<_stream_info> const& location)
    : book_(book) {
    IBookStorage* storage = streamParserStorageOf(book);
    if (book != nullptr) {
        symbolManager_ = book->getSymbolManager();
        stringTable_ = book->getStringTable();
    }
    if (storage != nullptr && symbolManager_ == nullptr) {
        symbolManager_ = storage->getSymbolManager();
    }
    // The recorded value starts without an Ion version marker, so the reader is opened as
    // binary rather than by looking at the first bytes.
    binaryOnly_ = true;
    // Stays null when the stream or the location is missing; setUp then opens no reader, and next
    // returns kNoReader. Otherwise the chunk, not the whole fragment, is the input whose length
    // limits blob sizes.
    std::shared_ptr<qzio::__ISimpleIStream> chunk;
    if (stream && location) {
        chunk = std::make_shared<qzio::__SimpleIStream_Chunk>(stream, location->offset,
                                                              location->length);
    }
    setUp(chunk);
}

StreamParser::~StreamParser() {
    // Runs before the members are destroyed, so the input state that the reader points to still
    // exists while the reader is checked in or closed.
    releaseReader();
}

void StreamParser::setUp(std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    if (symbolManager_ != nullptr) localSymbolTable_ = symbolManager_->getLocalSymbolTable();
    readerOptions_ = ionsdk::IonParser::defaultReaderOptions();
    if (catalog_ != nullptr) readerOptions_.catalog = catalog_;
    // Must exist before openReader, which gives its raw pointer to the reader as callback state.
    // It is made even for a null stream.
    inputState_ = std::make_unique<SimpleStreamInputState>(stream);
    if (stream) openReader();
}

// Tries the pool first and falls back to opening a reader directly. Failure is not returned:
// reader_ simply stays null, and later calls report kNoReader.
void StreamParser::openReader() {
    reader_ = nullptr;
    if (readerPool_ != nullptr && !binaryOnly_ &&
        readerPool_->checkOutIonReader(&reader_, inputState_.get(), readStreamCallback) == 0) {
        return;
    }
    reader_ = nullptr;
    _ion_reader* reader = nullptr;
    ion_error_code err =
        binaryOnly_ ? ion_reader_open_stream_of_type(&reader, inputState_.get(), readStreamCallback,
                                                     &readerOptions_, 1)
                    : ion_reader_open_stream(&reader, inputState_.get(), readStreamCallback,
                                             &readerOptions_);
    if (err != 0) {
        if (reader != nullptr) ion_reader_close(reader);
        return;
    }
    // Installed before the first value is read, so that ids in the data can be resolved against
    // the book's local names. A reader that does not accept the table is closed rather than used
    // without it.
    _ion_symbol_table* table =
        localSymbolTable_ ? localSymbolTable_->accessIonSymbolTable() : nullptr;
    if (table != nullptr && ion_reader_set_symbol_table(reader, table) != 0) {
        ion_reader_close(reader);
        return;
    }
    reader_ = reader;
}

void StreamParser::releaseReader() {
    if (reader_ == nullptr) return;
    // A non-zero check-in result means the pool did not take the reader, so it is closed here
    // instead.
    if (readerPool_ == nullptr || readerPool_->checkInIonReader(reader_) != 0) {
        ion_reader_close(reader_);
    }
    reader_ = nullptr;
}

// Operations.

int StreamParser::next() {
    if (reader_ == nullptr) return kNoReader;
    ION_TYPE type = tid_none;
    ion_error_code err = ion_reader_next(reader_, &type);
    if (err != 0) return err;
    // The end applies to the current level: inside a container, kEndOfStream means that its last
    // value has been passed, not that the input is used up.
    return type == tid_EOF ? kEndOfStream : 0;
}

int StreamParser::depth() const {
    int32_t depth = 0;
    if (reader_ == nullptr || ion_reader_get_depth(reader_, &depth) != 0) return -1;
    return depth;
}

int StreamParser::parseContainer(AbstractParserHandler* handler) {
    if (reader_ == nullptr) return kNoReader;
    // Taken before stepping in, because this is the level that error recovery must return to.
    // Top-level values are at depth 0, so containers at levels 0 to 99 may be entered and one at
    // level 100 is refused. A level of -1 means the depth could not be read.
    int level = depth();
    if (level < 0 || level >= kMaxNestingDepth || tOpenContainers >= kMaxOpenContainers) {
        return kTooDeep;
    }
    // Created after the limit check, so a refused container is never counted.
    OpenContainer open;
    ion_error_code err = ion_reader_step_in(reader_);
    if (err != 0) return err;
    int result = parseValues(handler);
    if (result != 0) {
        // Back to the container's own level; if the data is too broken to step out, the
        // reader's next move fails and ends the read.
        for (int d = depth(); d > level; --d) {
            if (ion_reader_step_out(reader_) != 0) break;
        }
        return result;
    }
    // A failure to step out is returned even though all values were delivered, since the reader is
    // then not back among the container's siblings.
    return ion_reader_step_out(reader_);
}

int StreamParser::parseValues(AbstractParserHandler* handler) {
    if (reader_ == nullptr) return kNoReader;
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(reader_, &type);
        if (err != 0) return err;
        if (type == tid_EOF) break;
        int isNull = 0;
        err = ion_reader_is_null(reader_, &isNull);
        if (err != 0) return err;
        // Nulls of any type are skipped, so to a handler a null field looks the same as an absent
        // one.
        if (isNull) continue;
        int32_t rawField = 0;
        err = ion_reader_get_field_sid(reader_, &rawField);
        if (err != 0) return err;
        // Without a handler the values are only passed over; containers among them are not
        // entered.
        if (handler == nullptr) continue;
        SymbolID field = 0;
        int result = translateSymbol(rawField, true, field);
        if (result != 0) return result;
        result = dispatch(handler, type, field);
        if (result != 0) return result;
    }
    // Reached only when every value was accepted. The result of finished becomes the result of the
    // container, which lets a handler reject a struct that lacks required fields.
    return handler != nullptr ? handler->finished(*this) : 0;
}

int StreamParser::registerText(_ion_string const& text, SymbolID& out) {
    out = 0;
    // An empty name or a missing local table gives id 0 and still counts as success; values
    // without a field name in text input, such as list elements, end up here.
    if (text.value == nullptr || text.length <= 0 || !localSymbolTable_) return 0;
    out = localSymbolTable_->registerSymbol(reinterpret_cast<char const*>(text.value), text.length);
    return 0;
}

// A field name (isField) or the symbol value the reader stands on, in the book's ids.
int StreamParser::translateSymbol(int32_t raw, bool isField, SymbolID& out) {
    // Non-positive raw ids become 0, which the steps below treat as no name.
    SymbolID id = raw > 0 ? static_cast<SymbolID>(raw) : 0;
    bool text = reader_->kind == ION_READER_KIND_TEXT;
    if (text && raw > 0 && renameMap_ != nullptr && renameMap_->getSourceTable() == nullptr) {
        // Names read for another book need the table that names their ids.
        return kUnnamedSymbol;
    }
    if (text) {
        // A text reader numbers names it meets for the first time in a table of its own, so
        // its ids for them say nothing about the book's; every name is looked up by its text
        // and a new one is given an id in the local table.
        _ion_string name;
        ion_string_init(&name);
        ion_error_code err = isField ? ion_reader_get_field_name(reader_, &name)
                                     : ion_reader_read_string(reader_, &name);
        if (err != 0) return err;
        registerText(name, id);
        // The id now belongs to the local table. Clearing raw keeps the rename step below from
        // taking it for a source id and translating it a second time.
        raw = 0;
    }
    if (raw > 0 && renameMap_ != nullptr) {
        std::string name;
        // Ids of the source are carried over by name. For example, raw id 12 is looked up as text,
        // and the local table may number that text 900; 900, not 12, then goes to the symbol
        // manager.
        if (!renameMap_->sourceText(id, name) || !localSymbolTable_) return kUnnamedSymbol;
        id = localSymbolTable_->registerSymbol(name.data(), static_cast<int>(name.size()));
    }
    if (symbolManager_ != nullptr && id != 0) id = symbolManager_->fromStorageSymbol(id);
    out = id;
    return 0;
}

int StreamParser::dispatch(AbstractParserHandler* handler, ION_TYPE type, SymbolID field) {
    ion_error_code err = 0;
    switch (type) {
        case tid_BOOL: {
            int value = 0;
            err = ion_reader_read_bool(reader_, &value);
            if (err != 0) return err;
            return handler->setProperty(*this, field,
                                        value ? PropertyValue::True : PropertyValue::False);
        }
        case tid_INT: {
            int64_t value = 0;
            err = ion_reader_read_int64(reader_, &value);
            if (err != 0) return err;
            auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
            // Values above 2147483647 do not fit a signed 32-bit integer and are stored as
            // unsigned: 3000000000 keeps its value that way, while -1 is stored as the bits
            // 0xFFFFFFFF marked as a signed integer.
            PropertyValue converted = value > 2147483647LL
                                          ? PropertyValue::fromUnsignedInt(low)
                                          : PropertyValue(PropertyValue::kIntegerBit, low);
            return handler->handleInt(*this, field, converted);
        }
        case tid_FLOAT: {
            double value = 0;
            err = ion_reader_read_double(reader_, &value);
            if (err != 0) return err;
            return handler->setProperty(
                *this, field,
                PropertyValue::fromFloat(streamParserNarrow(value), PropertyValue::px));
        }
        case tid_DECIMAL: {
            decQuad value;
            err = ion_reader_read_decimal(reader_, &value);
            if (err != 0) return err;
            // The decimal passes through a double so that it gets the same narrowing as a float
            // value; digits beyond float precision are lost.
            double number = decQuadToDouble(&value, &reader_->decimal_context);
            return handler->setProperty(
                *this, field,
                PropertyValue::fromFloat(streamParserNarrow(number), PropertyValue::px));
        }
        case tid_TIMESTAMP: {
            _ion_timestamp value{};
            err = ion_reader_read_timestamp(reader_, &value);
            if (err != 0) return err;
            return handler->handleTimeStamp(*this, field, &value);
        }
        case tid_SYMBOL:
            return readSymbolValue(handler, field);
        case tid_STRING:
            // The text has not been read yet: the reader still stands on the string, and the
            // handler fetches it through the parser.
            return handler->handleString(*this, internStrings_ ? stringTable_ : nullptr, field);
        case tid_CLOB:
        case tid_BLOB:
            return readLob(handler, field);
        case tid_STRUCT:
            // The reader stands on the container but has not entered it. A handler that wants the
            // contents calls parseContainer; if it returns 0 without doing so, the next move skips
            // the whole container.
            return handler->handleStruct(*this, field);
        case tid_LIST:
            return handler->handleList(*this, field);
        case tid_SEXP:
            return handler->handleSExp(*this, field);
        default:
            // Types without a case are passed over as success, so they do not end the walk.
            return 0;
    }
}

int StreamParser::readSymbolValue(AbstractParserHandler* handler, SymbolID field) {
    int32_t raw = 0;
    ion_error_code err = ion_reader_read_symbol_sid(reader_, &raw);
    if (err != 0) return err;
    SymbolID id = 0;
    int result = translateSymbol(raw, false, id);
    if (result != 0) return result;
    // Checked on the translated id, because the symbol manager knows symbols by the book's
    // numbering and not by the reader's.
    bool local = symbolManager_ != nullptr && symbolManager_->isLocalSymbol(id);
    PropertyValue value = local ? PropertyValue::fromBookSymbol(id) : PropertyValue::fromSymbol(id);
    return handler->setProperty(*this, field, value);
}

int StreamParser::readLob(AbstractParserHandler* handler, SymbolID field) {
    int32_t size = 0;
    ion_error_code err = ion_reader_get_lob_size(reader_, &size);
    if (err != 0) return err;
    // A value cannot be longer than the input that holds it: a larger claim is broken data,
    // and nothing is allocated for it.
    if (size < 0 || static_cast<unsigned long long>(size) > inputState_->inputLength()) return 0;
    // At least one byte is requested, since malloc(0) may return null and an empty blob would then
    // be mistaken for lack of memory.
    char* bytes = static_cast<char*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
    if (bytes == nullptr) return ION_ERR_NO_MEMORY;
    int32_t got = 0;
    // An empty blob skips the read; got stays 0 and equals size, so the handler still receives an
    // empty value.
    err = size > 0 ? ion_reader_read_lob_bytes(reader_, bytes, size, &got) : 0;
    if (err != 0 || got != size) {
        std::free(bytes);
        return err;  // a short value is dropped
    }
    PropertyValue value = makeAdoptedBlobValue(bytes, size);
    std::free(bytes);  // null unless the value did not take the buffer
    return handler->setProperty(*this, field, value);
}

// Ends the reader instead of offering it to the pool as the destructor does, so a caller that
// closes after a failed parse does not put that reader back into circulation. With no further
// input reader_ stays null, and the destructor has nothing left to release.
int StreamParser::close() {
    if (reader_ != nullptr) ion_reader_close(reader_);
    reader_ = nullptr;
    if (inputState_ && inputState_->nextInput()) openReader();
    return 0;
}

int StreamParser::getValueLocation(_stream_info& out) {
    if (reader_ == nullptr || reader_->kind != ION_READER_KIND_BINARY) return -1;
    int64_t offset = 0;
    ion_error_code err = ion_reader_get_value_offset(reader_, &offset);
    if (err != 0) return err;
    int32_t length = 0;
    err = ion_reader_get_value_length(reader_, &length);
    if (err != 0) return err;
    // The record holds 32-bit fields, so an offset beyond that range is refused rather than cut
    // short.
    if (offset < 0 || offset > UINT32_MAX || length < 0) return -1;
    out.offset = static_cast<std::uint32_t>(offset);
    out.length = static_cast<std::uint32_t>(length);
    // Offset and length are already written at this point, so callers must go by the result and
    // not by the contents of out.
    if (fragmentType_ == 0 || fragmentID_ == 0) return -1;
    out.fragmentType = fragmentType_;
    out.fragmentID = fragmentID_;
    return 0;
}

int StreamParser::getValueContentLength() {
    if (reader_ == nullptr || reader_->kind != ION_READER_KIND_BINARY) return -1;
    return reader_->binary.length;
}

bool StreamParser::isBinary() const {
    return reader_ != nullptr && reader_->kind == ION_READER_KIND_BINARY;
}

unsigned long long StreamParser::getInputLength() const {
    return inputState_ ? inputState_->inputLength() : 0;
}

int StreamParser::readString(_ion_string& out) {
    if (reader_ == nullptr) return kNoReader;
    ion_string_init(&out);
    return ion_reader_read_string(reader_, &out);
}

int StreamParser::readFieldName(SymbolID& out) {
    return readCurrentSymbol(true, out);
}

int StreamParser::readSymbolId(SymbolID& out) {
    return readCurrentSymbol(false, out);
}

int StreamParser::readCurrentSymbol(bool isField, SymbolID& out) {
    // Cleared first, so that a failed read or translation leaves 0 and not an older id.
    out = 0;
    if (reader_ == nullptr) return kNoReader;
    int32_t raw = 0;
    ion_error_code err = isField ? ion_reader_get_field_sid(reader_, &raw)
                                 : ion_reader_read_symbol_sid(reader_, &raw);
    if (err != 0) return err;
    return translateSymbol(raw, isField, out);
}

int StreamParser::readAnnotations(std::int32_t* ids, int max, int& count) {
    count = 0;
    if (reader_ == nullptr) return kNoReader;
    int has = 0;
    ion_error_code err = ion_reader_has_any_annotations(reader_, &has);
    // A value without annotations returns here with err at 0, which is success with a count of 0.
    if (err != 0 || !has) return err;
    int32_t got = 0;
    // These ids are the reader's own: unlike field names and symbol values, they do not go through
    // translateSymbol.
    err = ion_reader_get_annotation_sids(reader_, ids, max, &got);
    if (err != 0) return err;
    count = got;
    return 0;
}

}  // namespace qzsdk
