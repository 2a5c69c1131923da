// Writes a book directory's manifest: a small Ion document whose field names, annotations
// and symbols are given and written as texts, with no symbol table of the format.
#pragma once

#include <memory>

#include "ion_string.h"
#include "ion_writer.h"
#include "ionsdk/IonStreamState.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

// Every operation gives 0, or 20 on an Ion failure or a missing argument.
class ManifestWriter {
  public:
    static constexpr int kWriteFailed = result::kWriterFailed;

    // Opens a writer on the stream; 20 (out untouched) when it cannot be opened.
    static int createManifestWriter(std::shared_ptr<ManifestWriter>& out,
                                    std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                                    _ion_writer_options options);

    virtual int addAnnotation(_ion_string* text);
    virtual int startContainer(ION_TYPE type);
    virtual int finishContainer();
    // A failing field name is returned and the value not written.
    virtual int writeInt64(_ion_string* field, long long value);
    virtual int writeString(_ion_string* field, char const* text, int length);
    virtual int writeStringValue(char const* text, int length);
    virtual int writeSymbol(_ion_string* text);
    // Flushes and closes; on failure the writer stays open and its destructor closes it.
    virtual int close();
    // Closes a writer still open, so that what was written reaches the stream.
    virtual ~ManifestWriter();
    virtual int open(std::shared_ptr<qzio::__ISimpleOStream> const& stream);
    virtual int writeIonString(_ion_string text, bool asSymbol);
    virtual int writeFieldName(_ion_string* field);

    ManifestWriter(ManifestWriter const&) = delete;
    ManifestWriter& operator=(ManifestWriter const&) = delete;

  private:
    explicit ManifestWriter(_ion_writer_options options) : options_(options) {}

    _ion_writer* ionWriter_ = nullptr;
    ionsdk::IonStreamState streamState_{};
    _ion_writer_options options_;
};

}  // namespace qzsdk
