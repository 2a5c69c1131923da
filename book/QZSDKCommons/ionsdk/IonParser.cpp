// A pull parser over an Ion byte stream that reports each value to a handler.
#include "ionsdk/IonParser.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ion_alloc.h"
#include "ion_decimal.h"
#include "ionsdk/BlobStream.h"
#include "qzio/InputStreams.h"

namespace ionsdk {

namespace {

// Pulls values one at a time from an Ion reader, text or binary, and hands them to a handler by
// type. Initialisation records where the stream stands, then borrows a reader from a pool or opens
// one and gives it a symbol table. The sequence loop reads the field id, drops nulls and
// dispatches the value; containers are only announced, and a handler descends by calling back into
// the parser, so nesting is recursion bounded by a depth limit. Blobs and clobs go out as a stream
// or as a buffer, depending on the configuration and the input. Results are 0 on success,
// otherwise a local code, an Ion error or whatever the handler returned.
constexpr int kFailed = 4;

// Result of a parse that met containers nested deeper than the parser follows.
constexpr int kTooDeep = 4;

}  // namespace

IonParser::IonParser() = default;

// The raw pointer is for access, while the shared pointer keeps the configuration alive as long as
// the parser.
IonParser::IonParser(std::shared_ptr<IonParserConfig>& config)
    : configRaw_(config.get()), config_(config) {
    // The pool itself is a plain pointer. It must outlive the parser, because the destructor hands
    // the reader back to it.
    if (configRaw_ != nullptr) readerPool_ = configRaw_->readerPool;
}

// Offers the reader to the pool first and closes it only when there is no pool or the pool refuses
// it. A reader that initReader opened after a failed checkout is offered in the same way.
IonParser::~IonParser() {
    if (reader_ != nullptr) {
        if (readerPool_ == nullptr || readerPool_->checkInIonReader(reader_) != 0) {
            ion_reader_close(reader_);
        }
        reader_ = nullptr;
    }
}

// Returned by value, so a caller can change single settings and pass the result to the overload
// that takes options. The struct starts zeroed, which leaves an option not named here at zero.
_ion_reader_options IonParser::defaultReaderOptions() {
    _ion_reader_options options{};
    options.return_local_symbol_tables = 0;
    options.return_shared_symbol_tables = 0;
    options.reserved_count_1 = 10;
    options.reserved_count_2 = 15;
    options.max_annotation_count = 5;
    options.annotation_buffer_size = 256;
    options.field_name_buffer_size = 256;
    options.value_buffer_size = 16384;
    options.reserved_size_1 = 16384;
    options.reserved_size_2 = 32768;
    options.skip_utf8_check = 0;
    options.catalog = nullptr;
    return options;
}

// Instances.

int IonParser::getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream, IonReaderPool* pool) {
    // A missing stream is refused before out is touched. If init fails later, out already holds a
    // parser that is not usable, so callers must check the result and not the pointer.
    if (!stream) return kFailed;
    out = std::make_shared<IonParser>();
    return out->init(std::move(stream), pool);
}

int IonParser::getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           IonAllocationChain* chain, SymbolTable const* table) {
    if (!stream) return kFailed;
    out = std::make_shared<IonParser>();
    return out->init(std::move(stream), chain, table);
}

int IonParser::getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           IonAllocationChain* chain, _ion_symbol_table* table) {
    if (!stream) return kFailed;
    out = std::make_shared<IonParser>();
    return out->init(std::move(stream), chain, table);
}

int IonParser::getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           IonAllocationChain* chain, SymbolTable const* table,
                           _ion_reader_options options) {
    if (!stream) return kFailed;
    out = std::make_shared<IonParser>();
    return out->init(std::move(stream), chain, table, options);
}

// Builds the parser on the configuration, then uses its pool if there is one. Without a pool the
// configuration still matters, since it decides about blob streaming.
int IonParser::getInstance(std::shared_ptr<IonParser>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> stream,
                           std::shared_ptr<IonParserConfig> config) {
    if (!stream) return kFailed;
    out = std::make_shared<IonParser>(config);
    if (config && config->readerPool != nullptr) {
        return out->init(std::move(stream), config->readerPool);
    }
    // The cast picks the SymbolTable overload of init; a bare nullptr would match the
    // _ion_symbol_table one equally well and not compile.
    return out->init(std::move(stream), nullptr, static_cast<SymbolTable const*>(nullptr));
}

// Initialisation.

int IonParser::initCommon(std::shared_ptr<qzio::__ISimpleIStream> stream) {
    // Comes before a reader is opened, so that the page pool is in place when the reader starts
    // allocating.
    ion_initialize_page_pool(10240, 4);
    if (!stream) return kFailed;
    streamState_.stream = std::move(stream);
    // The stream need not start at 0. This base is used to rewind after a failed checkout and to
    // turn reader offsets into stream offsets in readLob.
    startOffset_ = streamState_.stream->position();
    nestingDepth_ = 0;
    return 0;
}

int IonParser::init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonReaderPool* pool) {
    // Set ahead of initReader, which decides by this member whether to try a checkout.
    readerPool_ = pool;
    int result = initCommon(std::move(stream));
    if (result != 0) return result;
    if (pool == nullptr) return initReader(nullptr, defaultReaderOptions());
    return initReader(pool->symbolTable(), pool->options());
}

int IonParser::init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonAllocationChain* chain,
                    SymbolTable const* table, _ion_reader_options options) {
    // Stored before initReader, which builds the local symbol table on this chain, or on a
    // temporary one when it is null.
    allocationChain_ = chain;
    int result = initCommon(std::move(stream));
    if (result != 0) return result;
    // A null table is allowed; initReader then gives the reader a new local one.
    return initReader(table != nullptr ? table->accessIonSymbolTable() : nullptr, options);
}

int IonParser::init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonAllocationChain* chain,
                    SymbolTable const* table) {
    return init(std::move(stream), chain, table, defaultReaderOptions());
}

int IonParser::init(std::shared_ptr<qzio::__ISimpleIStream> stream, IonAllocationChain* chain,
                    _ion_symbol_table* table) {
    allocationChain_ = chain;
    int result = initCommon(std::move(stream));
    if (result != 0) return result;
    return initReader(table, defaultReaderOptions());
}

int IonParser::initReader(_ion_symbol_table* table, _ion_reader_options options) {
    if (reader_ != nullptr) return kFailed;  // one reader per parser; reset to reuse it
    if (readerPool_ != nullptr) {
        // A pooled reader is used as it comes: on this path neither table nor options is applied.
        if (readerPool_->checkOutIonReader(&reader_, &streamState_, ion_stream_reader_handler) ==
            0) {
            return 0;
        }
        // The failed checkout may already have consumed input, so the stream goes back to its
        // starting point before another reader is opened on it.
        streamState_.stream->seekAbsolute(startOffset_);
    }
    // The read callback gets the address of streamState_, so this member has to stay in place for
    // as long as the reader uses it.
    ion_error_code err =
        ion_reader_open_stream(&reader_, &streamState_, ion_stream_reader_handler, &options);
    if (err != 0) {
        // Cleared so that the destructor does not close or check in a reader that was not opened.
        reader_ = nullptr;
        return kFailed;
    }
    // A caller's table is used only for text input. Binary input, and text without a table, get a
    // newly made local table.
    if (table != nullptr && isTextReader()) {
        err = ion_reader_set_symbol_table(reader_, table);
    } else {
        // The reader keeps its own copy of the table, so a temporary chain may go away.
        IonAllocationChain temporary;
        // Declared after the temporary chain and therefore destroyed before it, as tables must be
        // gone before the chain that owns their memory.
        std::shared_ptr<SymbolTable> local;
        IonAllocationChain* chain = allocationChain_ != nullptr ? allocationChain_ : &temporary;
        if (SymbolTable::createLocalSymbolTable(chain, local) != 0) return kFailed;
        err = ion_reader_set_symbol_table(reader_, local->accessIonSymbolTable());
    }
    return err == 0 ? 0 : kFailed;
}

// Points the existing reader at a new stream instead of opening another. It needs a reader from an
// earlier init, and a refused call leaves the current stream in place.
int IonParser::resetParserWithStream(std::shared_ptr<qzio::__ISimpleIStream> stream,
                                     long long length) {
    if (!stream || reader_ == nullptr) return kFailed;
    streamState_.stream = std::move(stream);
    // Taken before the reader is reset, because the reset may begin reading and move the cursor.
    startOffset_ = streamState_.stream->position();
    nestingDepth_ = 0;
    ion_error_code err = ion_reader_reset_stream_with_length(&reader_, &streamState_,
                                                             ion_stream_reader_handler, length);
    return err == 0 ? 0 : kFailed;
}

// Closes the reader rather than returning it to the pool, so one left in a bad state is not
// reused. Afterwards parseIonSequence and resetParserWithStream return kFailed until init has
// opened a new reader.
void IonParser::recoverFromError() {
    if (reader_ != nullptr) ion_reader_close(reader_);
    reader_ = nullptr;
}

// The current value.

bool IonParser::isTextReader() const {
    return reader_ != nullptr && reader_->kind == ION_READER_KIND_TEXT;
}

// The offset is counted from where the reader began, not from the start of the stream; readLob
// adds startOffset_ for that reason. On failure bytes is left unchanged.
int IonParser::getCurrentPosition(unsigned long long& bytes) {
    if (reader_ == nullptr) return kFailed;
    int64_t offset = 0;
    int32_t line = 0, column = 0;
    ion_error_code err = ion_reader_get_position(reader_, &offset, &line, &column);
    if (err == 0) bytes = static_cast<unsigned long long>(offset);
    return err;
}

int IonParser::getCurrentAnnotation(int& id) {
    int32_t count = 0;
    ion_error_code err = ion_reader_get_annotation_count(reader_, &count);
    // A value without annotations returns 0 and leaves id as it was, so callers must preset it, as
    // readLob does with 0.
    if (err != 0 || count <= 0) return err;
    // The reader already holds every annotation id in memory, so the count is real.
    std::vector<int32_t> ids(static_cast<size_t>(count));
    int32_t got = 0;
    err = ion_reader_get_annotation_sids(reader_, ids.data(), count, &got);
    // Only the first annotation is reported, even though all ids were fetched.
    if (err == 0 && got > 0) id = ids[0];
    return err;
}

int IonParser::getCurrentAnnotation(std::string& text) {
    int32_t count = 0;
    ion_error_code err = ion_reader_get_annotation_count(reader_, &count);
    if (err != 0) return err;
    // Cleared only once the count is known: a value without annotations gives an empty text, while
    // a failed count leaves the old text.
    text.clear();
    if (count <= 0) return 0;
    _ion_string first;
    ion_string_init(&first);
    err = ion_reader_get_an_annotation(reader_, 0, &first);
    if (err == 0 && first.value != nullptr && first.length > 0) {
        text.assign(reinterpret_cast<char const*>(first.value), static_cast<size_t>(first.length));
    }
    return err;
}

// Without annotations the two outputs differ: id keeps its old value and text becomes empty. If
// the id lookup fails, text is not touched.
int IonParser::getCurrentAnnotation(int& id, std::string& text) {
    int result = getCurrentAnnotation(id);
    if (result != 0) return result;
    return getCurrentAnnotation(text);
}

_ion_symbol_table* IonParser::accessSymbolTable() {
    _ion_symbol_table* table = nullptr;
    if (reader_ == nullptr || ion_reader_get_symbol_table(reader_, &table) != 0) return nullptr;
    return table;
}

namespace {

// Gives `text` an id in the reader's current symbol table and puts it in front of *out.
ion_error_code registerText(_ion_reader* reader, _ion_string& text, std::string* out, int& id) {
    // Absent or empty text is no error; id keeps the caller's value, which is how 0 comes to mean
    // no symbol.
    if (text.value == nullptr || text.length <= 0) return 0;
    // Existing content is kept behind the new text: with "b" in out and "a" read, out becomes
    // "ab". This happens before the table is used, so it stays even if registration fails.
    out->insert(0, reinterpret_cast<char const*>(text.value), static_cast<size_t>(text.length));
    _ion_symbol_table* table = nullptr;
    ion_error_code err = ion_reader_get_symbol_table(reader, &table);
    if (err != 0) return err;
    int32_t sid = 0;
    err = ion_symbol_table_add_symbol(table, &text, &sid);
    if (err == 0) id = sid;
    return err;
}

}  // namespace

// A null out turns the call into a no-op that succeeds, and nothing is registered.
int IonParser::readAndRegisterFieldName(std::string* out, int& id) {
    if (out == nullptr) return 0;
    _ion_string name;
    ion_string_init(&name);
    ion_error_code err = ion_reader_get_field_name(reader_, &name);
    if (err != 0) return err;
    return registerText(reader_, name, out, id);
}

// Works like readAndRegisterFieldName but reads the current value, whose text then gets an id.
int IonParser::readAndRegisterStringValue(std::string* out, int& id) {
    if (out == nullptr) return 0;
    _ion_string value;
    ion_string_init(&value);
    ion_error_code err = ion_reader_read_string(reader_, &value);
    if (err != 0) return err;
    return registerText(reader_, value, out, id);
}

// Parsing.

int IonParser::parseNext() {
    ION_TYPE type = tid_none;
    // The type is dropped, so a result of 0 can mean either a new value or the end of the
    // sequence.
    return ion_reader_next(reader_, &type);
}

int IonParser::readFieldId(SymbolID& field) {
    int32_t sid = 0;
    ion_error_code err = ion_reader_get_field_sid(reader_, &sid);
    if (err != 0) return err;
    // Text input may carry a name with no id yet, so the name is registered to get one. In binary
    // input a missing id simply becomes 0, as does a value outside a struct, which has no name.
    if (sid <= 0 && isTextReader()) {
        std::string name;
        int registered = 0;
        err = readAndRegisterFieldName(&name, registered);
        if (err != 0) return err;
        sid = registered;
    }
    field = sid > 0 ? static_cast<uint32_t>(sid) : 0u;
    return 0;
}

// Resolves a symbol value as readFieldId resolves a name: the reader's id if positive, else for
// text input the id from registering its text, else 0.
int IonParser::readSymbolValue(SymbolID& value) {
    int32_t sid = 0;
    ion_error_code err = ion_reader_read_symbol_sid(reader_, &sid);
    if (err != 0) return err;
    if (sid <= 0 && isTextReader()) {
        std::string text;
        int registered = 0;
        err = readAndRegisterStringValue(&text, registered);
        if (err != 0) return err;
        sid = registered;
    }
    value = sid > 0 ? static_cast<uint32_t>(sid) : 0u;
    return 0;
}

int IonParser::parseIonSequence(ParserHandler* handler) {
    if (reader_ == nullptr) return kFailed;
    int32_t depth = 0;
    // A depth equal to the limit is accepted, because parseNestedContent admits a step that ends
    // exactly there. kTooDeep and kFailed are both 4, so callers cannot tell them apart by value.
    if (ion_reader_get_depth(reader_, &depth) == 0 && depth > kMaxNestingDepth) return kTooDeep;
    for (;;) {
        ION_TYPE type = tid_none;
        ion_error_code err = ion_reader_next(reader_, &type);
        if (err != 0) return err;
        // The reader reports tid_EOF at the end of a container as well as of the input, so
        // finished runs once for each sequence parsed to its end.
        if (type == tid_EOF) return handler != nullptr ? handler->finished(this) : 0;
        // Without a handler the loop only advances, which still brings up reader errors.
        if (handler == nullptr) continue;
        SymbolID field;
        err = readFieldId(field);
        if (err != 0) return err;
        int isNull = 0;
        err = ion_reader_is_null(reader_, &isNull);
        if (err != 0) return err;
        // Nulls are dropped without telling the handler, and before dispatch, since the typed
        // reads below expect a real value.
        if (isNull) continue;
        int result = dispatchValue(handler, type, field);
        // A non-zero result from the handler stops the parse and goes back unchanged; the reader
        // stays at that value.
        if (result != 0) return result;
    }
}

int IonParser::dispatchValue(ParserHandler* handler, ION_TYPE type, SymbolID field) {
    ion_error_code err = 0;
    switch (type) {
        case tid_BOOL: {
            int value = 0;
            err = ion_reader_read_bool(reader_, &value);
            return err != 0 ? err : handler->handle(this, field, value != 0);
        }
        case tid_INT: {
            int64_t value = 0;
            err = ion_reader_read_int64(reader_, &value);
            return err != 0 ? err : handler->handle(this, field, static_cast<long long>(value));
        }
        case tid_FLOAT: {
            double value = 0;
            err = ion_reader_read_double(reader_, &value);
            return err != 0 ? err : handler->handle(this, field, value);
        }
        case tid_DECIMAL: {
            decQuad value;
            err = ion_reader_read_decimal(reader_, &value);
            if (err != 0) return err;
            // The conversion can lose digits, since a decQuad carries up to 34 and a double about
            // 15 to 17.
            return handler->handle(this, field, decQuadToDouble(&value, &reader_->decimal_context));
        }
        case tid_TIMESTAMP: {
            _ion_timestamp value{};
            err = ion_reader_read_timestamp(reader_, &value);
            // The handler gets a pointer to a local, valid only during the call.
            return err != 0 ? err : handler->handleTimeStamp(this, field, &value);
        }
        case tid_SYMBOL: {
            SymbolID value;
            err = readSymbolValue(value);
            return err != 0 ? err : handler->handleSymbol(this, field, value);
        }
        case tid_STRING: {
            _ion_string value;
            ion_string_init(&value);
            err = ion_reader_read_string(reader_, &value);
            if (err != 0) return err;
            // Copied by length, so embedded zero bytes survive; an empty string reaches the
            // handler as empty text.
            std::string text;
            if (value.value != nullptr && value.length > 0) {
                text.assign(reinterpret_cast<char const*>(value.value),
                            static_cast<size_t>(value.length));
            }
            return handler->handle(this, field, text);
        }
        case tid_CLOB:
        case tid_BLOB:
            return readLob(handler, field);
        case tid_STRUCT:
            // The content is not read here. A handler that wants it calls parseNestedContent;
            // otherwise the next ion_reader_next passes over the container.
            return handler->handleStruct(this, field);
        case tid_LIST:
            return handler->handleList(this, field);
        case tid_SEXP:
            return handler->handleSExp(this, field);
        default:
            // Types without a case are skipped and count as success.
            return 0;
    }
}

int IonParser::parseNestedContent(ParserHandler* handler) {
    if (reader_ == nullptr) return kFailed;
    int32_t depth = 0;
    // Uses >= because the step below adds one level: at limit minus one it may still go in, at the
    // limit it may not. This also bounds the recursion through the handler.
    if (ion_reader_get_depth(reader_, &depth) == 0 && depth >= kMaxNestingDepth) return kTooDeep;
    ion_error_code err = ion_reader_step_in(reader_);
    if (err != 0) return err;
    int result = parseIonSequence(handler);
    // Leaves without stepping out, so after an error the reader is still inside the container and
    // must not be used as if it stood at the parent level.
    if (result != 0) return result;
    return ion_reader_step_out(reader_);
}

// Blobs and clobs.

bool IonParser::streamingEnabled(SymbolID field, SymbolID annotation) const {
    return configRaw_ != nullptr && configRaw_->blobStreamConfig != nullptr &&
           configRaw_->blobStreamConfig->isBlobStreamingEnabledForSymbolWithAnnotation(field,
                                                                                       annotation);
}

int IonParser::readLobBytes(int32_t size, std::unique_ptr<unsigned char, BlobRefDeleter>& out,
                            unsigned int& length) {
    // A declared size is only a claim about the input: small values are allocated at once,
    // larger ones grow with the bytes that actually arrive.
    auto total = static_cast<size_t>(size);
    size_t capacity = std::min<size_t>(total, kLobDirectAllocation);
    // Allocated with malloc because the block may later grow through realloc. At least one byte is
    // requested, since malloc(0) may return null and would look like lack of memory.
    std::unique_ptr<unsigned char, BlobRefDeleter> buffer(
        static_cast<unsigned char*>(std::malloc(capacity > 0 ? capacity : 1)));
    if (!buffer) return ION_ERR_NO_MEMORY;
    size_t have = 0;
    if (total <= kLobDirectAllocation) {
        int32_t count = 0;
        ion_error_code err =
            ion_reader_read_lob_bytes(reader_, reinterpret_cast<char*>(buffer.get()), size, &count);
        if (err != 0) return err;
        have = count > 0 ? static_cast<size_t>(count) : 0;
    } else {
        while (have < total) {
            if (have == capacity) {
                // Doubles up to the declared size: starting at C with a total of 5C, the capacity
                // goes C, 2C, 4C, 5C.
                size_t grown = std::min(total, capacity * 2);
                void* moved = std::realloc(buffer.get(), grown);
                if (moved == nullptr) return ION_ERR_NO_MEMORY;
                // realloc has already freed or reused the old block, so ownership is given up
                // before reset; otherwise reset would free it a second time.
                buffer.release();
                buffer.reset(static_cast<unsigned char*>(moved));
                capacity = grown;
            }
            int32_t count = 0;
            ion_error_code err = ion_reader_read_lob_partial_bytes(
                reader_, reinterpret_cast<char*>(buffer.get() + have),
                static_cast<int32_t>(capacity - have), &count);
            if (err != 0) return err;
            // The input ended before the declared size. This is no error here; the caller sees a
            // length smaller than the size.
            if (count <= 0) break;
            have += static_cast<size_t>(count);
        }
    }
    out = std::move(buffer);
    length = static_cast<unsigned int>(have);
    return 0;
}

int IonParser::readLob(ParserHandler* handler, SymbolID field) {
    int32_t size = 0;
    ion_error_code err = ion_reader_get_lob_size(reader_, &size);
    if (err != 0) return err;
    if (size < 0) return ION_ERR_INVALID_LOB;
    int annotation = 0;
    getCurrentAnnotation(annotation);  // a value without a readable annotation counts as none
    bool streaming =
        streamingEnabled(field, annotation > 0 ? static_cast<uint32_t>(annotation) : 0u);

    // Streaming straight from the input works only for binary Ion, where the bytes lie unencoded
    // in the stream. Text lobs are base64 or escaped text and have to be decoded into a buffer.
    if (streaming && reader_->kind == ION_READER_KIND_BINARY &&
        streamState_.stream->isCloneable()) {
        unsigned long long position = 0;
        // Taken before lob bytes are read, because reading them would move the position past the
        // start of the blob.
        err = getCurrentPosition(position);
        if (err != 0) return err;
        std::shared_ptr<qzio::__ISimpleIStream> clone;
        // A clone result of 1, or no clone, falls through to the buffered path below, so the
        // handler still gets a stream.
        if (streamState_.stream->clone(clone) != 1 && clone) {
            // With a stream that stood at 100 when the reader started and a reader offset of 40,
            // the blob begins at 140.
            auto blob = std::make_shared<BlobStream>(std::move(clone), startOffset_ + position,
                                                     static_cast<unsigned long long>(size));
            return handler->handleLobStream(this, field, std::move(blob));
        }
    }

    std::unique_ptr<unsigned char, BlobRefDeleter> bytes;
    unsigned int length = 0;
    err = readLobBytes(size, bytes, length);
    if (err != 0) return err;
    if (length < static_cast<unsigned int>(size)) return 0;  // short value: dropped

    if (streaming) {
        // The handler may keep the stream after this call, while bytes is freed on return, so the
        // stream works on a copy.
        auto copy = std::make_shared<qzio::__SimpleIStream_Buffer>(bytes.get(), length, true);
        auto blob = std::make_shared<BlobStream>(std::move(copy), 0, length);
        return handler->handleLobStream(this, field, std::move(blob));
    }
    // Offers the buffer itself first: a handler that moves it out becomes its owner. The result of
    // this call is ignored; only whether bytes is now empty counts.
    handler->handleLobRef(this, field, bytes, length);
    if (!bytes) return 0;  // the handler took the buffer
    // The buffer was not taken, so the handler gets a borrowed pointer that is valid only until it
    // returns.
    return handler->handleLob(this, field, bytes.get(), length);
}

}  // namespace ionsdk
