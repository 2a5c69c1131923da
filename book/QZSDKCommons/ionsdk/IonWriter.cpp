// Ion values written into a byte stream, with field names and annotations as symbol ids.
#include "ionsdk/IonWriter.h"

#include "ionsdk/SymbolText.h"

namespace ionsdk {

namespace {

// Writes Ion values through one Ion library writer whose bytes end up in a caller's stream. The
// createIonWriter functions construct an object and open it, and until open has succeeded there is
// no Ion writer to write to. The value methods that take a field id send the field name first and
// the value second, so inside a struct both belong to one call. Errors of the Ion library are
// reduced to a single failure result. The end comes through close, which reports a failing stream,
// or through the destructor, which cannot.
constexpr int kIonWriterFailed = 2;

// Takes every byte and keeps none.
class DiscardingStream : public qzio::__ISimpleOStream {
  public:
    // Reports the full count as written, so that bytes still pending when the destructor swaps
    // this stream in pass as accepted.
    unsigned int writeBytes(unsigned char const*, unsigned int count) override { return count; }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long) override { return true; }
    unsigned long long position() const override { return 0; }
};

// The Ion error code is lost here: a caller can tell success from failure but not one failure from
// another.
int check(ion_error_code err) {
    return err == 0 ? 0 : kIonWriterFailed;
}

}  // namespace

// The symbol table is kept as a raw pointer and read again by symbolText, so it must outlive this
// object.
IonWriter::IonWriter(_ion_symbol_table* table, qzds::IStringTable const* strings,
                     _ion_writer_options options)
    : options_(options), symbolTable_(table), stringTable_(strings) {}

IonWriter::~IonWriter() {
    // The handle is null when open never succeeded or close has already ended the writer; then
    // only the stream reference is dropped.
    if (ionWriter_ != nullptr) {
        int32_t written = 0;
        ion_writer_flush(ionWriter_, &written);
        if (ionWriter_->output != nullptr && ion_stream_flush(ionWriter_->output) != 0) {
            // The stream refuses the pending bytes, and an Ion stream whose last flush fails
            // is not freed by its close: the bytes go nowhere so that everything is freed.
            streamState_.outStream = std::make_shared<DiscardingStream>();
        }
        ion_writer_close(ionWriter_);
    }
    ionWriter_ = nullptr;
    // The stream is released only after the Ion writer is closed, because the close may still push
    // bytes through streamState_.
    streamState_.outStream.reset();
}

int IonWriter::createIonWriter(IonWriter** out, _ion_symbol_table* table,
                               qzds::IStringTable const* strings,
                               std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                               _ion_writer_options options) {
    if (out == nullptr) return kIonWriterFailed;
    // Plain new, because the constructor is protected and std::make_unique could not call it. If
    // open fails, the smart pointer destroys the half-made writer and `*out` stays as it was.
    std::unique_ptr<IonWriter> writer(new IonWriter(table, strings, options));
    int result = writer->open(stream);
    if (result != 0) return result;
    *out = writer.release();
    return 0;
}

int IonWriter::createIonWriter(std::shared_ptr<IonWriter>& out, _ion_symbol_table* table,
                               qzds::IStringTable const* strings,
                               std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                               _ion_writer_options options) {
    // As above, std::make_shared could not reach the protected constructor. `out` is assigned only
    // once the writer is open.
    std::shared_ptr<IonWriter> writer(new IonWriter(table, strings, options));
    int result = writer->open(stream);
    if (result != 0) return result;
    out = std::move(writer);
    return 0;
}

int IonWriter::open(std::shared_ptr<qzio::__ISimpleOStream> const& stream) {
    // A second open is refused while an Ion writer exists, since overwriting the handle would lose
    // it.
    if (!stream || ionWriter_ != nullptr) return kIonWriterFailed;
    streamState_.outStream = stream;
    // The Ion library takes the options by non-const pointer, so it gets a copy and options_,
    // which writeFieldName consults, stays as given.
    _ion_writer_options options = options_;
    if (ion_writer_open_stream(&ionWriter_, ion_stream_writer_handler, &streamState_, &options) !=
        0) {
        // Cleared so that the destructor does not flush and close a writer that never opened.
        ionWriter_ = nullptr;
        return kIonWriterFailed;
    }
    // When this step fails the Ion writer is already open; it stays in ionWriter_ and the
    // destructor closes it.
    return check(ion_writer_set_symbol_table(ionWriter_, symbolTable_));
}

_ion_string* IonWriter::symbolText(SymbolID id) {
    return storedSymbolText(symbolTable_, id);
}

// Field names and annotations.

int IonWriter::writeFieldName(SymbolID field) {
    // Id 0 stands for no field name, as for a value in a list or at the top level, so there is
    // nothing to send and that is no error.
    if (field == 0) return 0;
    if (options_.binary_output == 1) {
        // The Ion library takes ids as signed 32-bit numbers: 2147483647 still passes, while
        // 2147483648 would turn negative and is refused.
        if (field > static_cast<uint32_t>(INT32_MAX)) return kIonWriterFailed;
        return check(ion_writer_write_field_sid(ionWriter_, static_cast<int32_t>(field)));
    }
    // Text output shows names instead of ids, so an id without text in the symbol table fails
    // here.
    _ion_string* text = symbolText(field);
    if (text == nullptr) return kIonWriterFailed;
    return check(ion_writer_write_field_name(ionWriter_, text));
}

int IonWriter::writeFieldName(_ion_string* name) {
    if (name == nullptr) return kIonWriterFailed;
    return check(ion_writer_write_field_name(ionWriter_, name));
}

int IonWriter::addAnnotation(_ion_string* text) {
    if (text == nullptr) return kIonWriterFailed;
    return check(ion_writer_add_annotation(ionWriter_, text));
}

int IonWriter::addAnnotation(char const* text, int length) {
    // The length counts the bytes to use, so the text needs no terminating NUL.
    if (text == nullptr || length < 0) return kIonWriterFailed;
    _ion_string s;
    ion_string_assign_cstr(&s, text, length);
    return addAnnotation(&s);
}

int IonWriter::addAnnotation(SymbolID annotation) {
    // Annotations go out by text in binary output too, unlike field names, so the id must have a
    // text in the symbol table.
    _ion_string* text = symbolText(annotation);
    if (text == nullptr) return kIonWriterFailed;
    return addAnnotation(text);
}

// Values. The field-name step's result is not looked at: the value's own call decides.

int IonWriter::startContainer(SymbolID field, ION_TYPE type) {
    // The type is checked before the field name is sent, so a refused call leaves no field name
    // waiting for a value.
    if (type != tid_STRUCT && type != tid_LIST && type != tid_SEXP) return kIonWriterFailed;
    writeFieldName(field);
    return check(ion_writer_start_container(ionWriter_, type));
}

int IonWriter::finishContainer() {
    // Ends the innermost open container, so calls must pair with startContainer in nested order.
    return check(ion_writer_finish_container(ionWriter_));
}

int IonWriter::writeFloat(SymbolID field, float value) {
    writeFieldName(field);
    // Widening to double is exact but shows the float's own rounding: 0.1f is passed on as about
    // 0.100000001490116.
    return check(ion_writer_write_double(ionWriter_, static_cast<double>(value)));
}

int IonWriter::writeInt64(SymbolID field, long long value) {
    writeFieldName(field);
    return check(ion_writer_write_int64(ionWriter_, static_cast<int64_t>(value)));
}

int IonWriter::writeBool(SymbolID field, bool value) {
    writeFieldName(field);
    return check(ion_writer_write_bool(ionWriter_, value ? 1 : 0));
}

int IonWriter::writeSymbol(SymbolID field, SymbolID value) {
    writeFieldName(field);
    if (value > static_cast<uint32_t>(INT32_MAX)) return kIonWriterFailed;
    // The symbol value is passed by id whatever the output format, whereas a field name is turned
    // into text for text output.
    return check(ion_writer_write_symbol_sid(ionWriter_, static_cast<int32_t>(value)));
}

int IonWriter::writeBlob(SymbolID field, unsigned char const* data, int length) {
    writeFieldName(field);
    // The cast only fits the Ion library's non-const parameter. Data and length are passed on as
    // they come, with no check here.
    return check(ion_writer_write_blob(ionWriter_, const_cast<unsigned char*>(data), length));
}

int IonWriter::writeTimestamp(SymbolID field, _ion_timestamp* value) {
    writeFieldName(field);
    return check(ion_writer_write_timestamp(ionWriter_, value));
}

int IonWriter::writeString(SymbolID field, char const* text, int length) {
    return writeText(field, text, length, false);
}

int IonWriter::writeText(SymbolID field, char const* text, int length, bool asSymbol) {
    // A null text counts as an absent value: the call succeeds and not even the field name is
    // written, so the field is simply missing from the struct.
    if (text == nullptr) return 0;
    if (length < 0) return kIonWriterFailed;
    writeFieldName(field);
    _ion_string s;
    ion_string_assign_cstr(&s, text, length);
    return writeIonString(&s, asSymbol);
}

// Sends no field name, so inside a struct writeFieldName has to come first.
int IonWriter::writeIonString(_ion_string* text, bool asSymbol) {
    if (text == nullptr) return kIonWriterFailed;
    return check(asSymbol ? ion_writer_write_symbol(ionWriter_, text)
                          : ion_writer_write_string(ionWriter_, text));
}

int IonWriter::close(bool withSymbolTable) {
    if (ionWriter_ == nullptr) return kIonWriterFailed;
    if (withSymbolTable) {
        // The flags are set ahead of the flush below, because that is where pending output is
        // produced.
        ionWriter_->owns_symbol_table = 1;
        ionWriter_->symbol_table_changed = 1;
    } else {
        // Detaches the table before the flush, so that neither the flush nor the close finds one
        // to write.
        ionWriter_->symbol_table = nullptr;
        ionWriter_->owns_symbol_table = 0;
        ionWriter_->symbol_table_changed = 0;
    }
    // The writer and its stream are flushed before the close, so that a stream refusing
    // bytes fails here with the writer still open (its destructor closes it later).
    int32_t written = 0;
    if (ion_writer_flush(ionWriter_, &written) != 0) return kIonWriterFailed;
    if (ionWriter_->output != nullptr && ion_stream_flush(ionWriter_->output) != 0)
        return kIonWriterFailed;
    // A close frees the Ion writer whatever it reports, so the handle is gone either way.
    ion_error_code closed = ion_writer_close(ionWriter_);
    // Keeps the destructor from closing the writer again. The stream itself stays referenced by
    // streamState_ until destruction.
    ionWriter_ = nullptr;
    return check(closed);
}

}  // namespace ionsdk
