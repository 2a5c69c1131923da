// An embedded font described without the font object: where its data lies, its family,
// weight, style and stretch, and the compatibility value of its fragment.
#pragma once

#include <memory>

#include "qzds/StringTable.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class EmbeddedFontRecord {
  public:
    EmbeddedFontRecord() = default;
    EmbeddedFontRecord(EmbeddedFontRecord const&) = default;
    EmbeddedFontRecord& operator=(EmbeddedFontRecord const&) = default;
    virtual ~EmbeddedFontRecord() = default;

    unsigned getCompatibility() const { return compatibility; }

    // The file name under which the storage keeps the font data.
    qzds::ImmutableString resolvedPath;
    qzds::ImmutableString location;
    qzds::ImmutableString family;
    SymbolID weight = qzSymbol("normal");
    SymbolID style = qzSymbol("normal");
    SymbolID stretch = qzSymbol("normal");
    // A stream over the font data; empty when the storage has none.
    std::shared_ptr<qzio::__ISimpleIStream> data;
    unsigned compatibility = 0;
};

}  // namespace qzsdk
