// Writes a book directory's manifest: a small Ion document whose field names, annotations
// and symbols are given and written as texts, with no symbol table of the format.
#include "writers/ManifestWriter.h"

namespace qzsdk {

namespace {

// Takes every byte and keeps none: a writer whose stream refuses its last bytes is still
// closed and freed.
class DiscardingStream : public qzio::__ISimpleOStream {
  public:
    unsigned int writeBytes(unsigned char const*, unsigned int count) override { return count; }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long) override { return true; }
    unsigned long long position() const override { return 0; }
};

// Folds every nonzero Ion error into 20, so callers learn that a write failed but not which Ion
// code caused it.
int manifestWriterIonResult(ion_error_code err) {
    return err == 0 ? 0 : ManifestWriter::kWriteFailed;
}

}  // namespace

int ManifestWriter::createManifestWriter(std::shared_ptr<ManifestWriter>& out,
                                         std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                         _ion_writer_options options) {
    // The writer reaches the caller's pointer only after open has succeeded, which is what keeps
    // out untouched on failure.
    std::shared_ptr<ManifestWriter> writer(new ManifestWriter(options));
    if (int rc = writer->open(stream); rc != 0) return rc;
    out = std::move(writer);
    return 0;
}

ManifestWriter::~ManifestWriter() {
    // After a completed close the pointer is null and this block is skipped; it runs for a writer
    // that was never closed or whose close stopped at a flush.
    if (ionWriter_ != nullptr) {
        int32_t written = 0;
        ion_writer_flush(ionWriter_, &written);
        if (ionWriter_->output != nullptr && ion_stream_flush(ionWriter_->output) != 0) {
            // The Ion stream handler was given the address of streamState_, so swapping outStream
            // here redirects whatever ion_writer_close still tries to deliver.
            streamState_.outStream = std::make_shared<DiscardingStream>();
        }
        ion_writer_close(ionWriter_);
        ionWriter_ = nullptr;
    }
    // Released only now, because closing the Ion writer can still send bytes through the stream.
    streamState_.outStream.reset();
}

int ManifestWriter::open(std::shared_ptr<qzio::__ISimpleOStream> const& stream) {
    // A second open is refused while an Ion writer exists, since overwriting the pointer would
    // lose the first one. After a close the object can be opened again.
    if (!stream || ionWriter_ != nullptr) return kWriteFailed;
    streamState_.outStream = stream;
    // The Ion call takes a non-const pointer, so it gets a copy and options_ stays as given.
    _ion_writer_options options = options_;
    if (ion_writer_open_stream(&ionWriter_, ionsdk::ion_stream_writer_handler, &streamState_,
                               &options) != 0) {
        ionWriter_ = nullptr;
        return kWriteFailed;
    }
    return 0;
}

int ManifestWriter::close() {
    if (ionWriter_ == nullptr) return kWriteFailed;
    // Both fields are cleared ahead of the flush, because that is where the Ion writer would
    // otherwise put out a symbol table of its own.
    ionWriter_->owns_symbol_table = 0;
    ionWriter_->symbol_table_changed = 0;
    int32_t written = 0;
    if (ion_writer_flush(ionWriter_, &written) != 0) return kWriteFailed;
    if (ionWriter_->output != nullptr && ion_stream_flush(ionWriter_->output) != 0) {
        return kWriteFailed;
    }
    ion_error_code closed = ion_writer_close(ionWriter_);
    // Cleared whatever the close returned, so neither a second close nor the destructor touches
    // the released writer.
    ionWriter_ = nullptr;
    return manifestWriterIonResult(closed);
}

int ManifestWriter::addAnnotation(_ion_string* text) {
    if (text == nullptr || ionWriter_ == nullptr) return kWriteFailed;
    return manifestWriterIonResult(ion_writer_add_annotation(ionWriter_, text));
}

// Takes no field name: inside a struct, writeFieldName has to come first, and annotations must
// also be added before the container starts.
int ManifestWriter::startContainer(ION_TYPE type) {
    if (ionWriter_ == nullptr) return kWriteFailed;
    return manifestWriterIonResult(ion_writer_start_container(ionWriter_, type));
}

int ManifestWriter::finishContainer() {
    if (ionWriter_ == nullptr) return kWriteFailed;
    return manifestWriterIonResult(ion_writer_finish_container(ionWriter_));
}

int ManifestWriter::writeFieldName(_ion_string* field) {
    if (field == nullptr || ionWriter_ == nullptr) return kWriteFailed;
    return manifestWriterIonResult(ion_writer_write_field_name(ionWriter_, field));
}

int ManifestWriter::writeInt64(_ion_string* field, long long value) {
    if (int rc = writeFieldName(field); rc != 0) return rc;
    return manifestWriterIonResult(ion_writer_write_int64(ionWriter_, static_cast<int64_t>(value)));
}

// Needs a field, as writeFieldName rejects null; list elements go through writeStringValue
// instead.
int ManifestWriter::writeString(_ion_string* field, char const* text, int length) {
    if (int rc = writeFieldName(field); rc != 0) return rc;
    return writeStringValue(text, length);
}

int ManifestWriter::writeStringValue(char const* text, int length) {
    if (text == nullptr || length < 0) return kWriteFailed;
    _ion_string s;
    // The Ion string only points at the caller's characters, which must therefore stay alive until
    // the write returns. A length of 0 writes an empty string.
    ion_string_assign_cstr(&s, const_cast<char*>(text), length);
    return writeIonString(s, false);
}

int ManifestWriter::writeSymbol(_ion_string* text) {
    if (text == nullptr) return kWriteFailed;
    return writeIonString(*text, true);
}

int ManifestWriter::writeIonString(_ion_string text, bool asSymbol) {
    if (ionWriter_ == nullptr) return kWriteFailed;
    return manifestWriterIonResult(asSymbol ? ion_writer_write_symbol(ionWriter_, &text)
                                            : ion_writer_write_string(ionWriter_, &text));
}

}  // namespace qzsdk
