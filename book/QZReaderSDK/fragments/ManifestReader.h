// Reader of a book directory's manifest: the struct annotated "digital_content_manifest",
// its names compared as texts, without the format's symbol table.
#pragma once

#include <memory>

#include "ionsdk/ParserHandler.h"
#include "model/Manifest.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class ManifestHandler : public ionsdk::ParserHandler {
  public:
    explicit ManifestHandler(Manifest* manifest) : manifest_(manifest) {}
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) override;
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field,
               std::string const& value) override;
    int handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

  private:
    Manifest* manifest_;
};

// 0 when the stream was read; 34 when no parser can be made (`out` unchanged) or the
// parse fails (`out` then holds what was read before the failure).
int readManifest(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                 std::shared_ptr<Manifest>& out);

}  // namespace qzsdk
