// Fragments for tests, written as Ion text with the format's symbol names, e.g.
// `{anchor_name: a1, position: {id: 5}}`, and the same values as binary Ion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "MemoryBookStorage.h"
#include "qzio/SimpleStreams.h"

namespace ionsdk {
class IonWriter;
}

namespace fragtest {

// The id a name is written with.
using SymbolNumbering = std::function<qzsdk::SymbolID(std::string const&)>;

// Writes the values of the Ion text into `writer`, numbering field names, annotations and
// symbols with `numbering`; false when the text does not parse or the writer fails.
bool copyText(std::string const& ion, SymbolNumbering const& numbering, ionsdk::IonWriter& writer);

// The Ion text as it stands.
Bytes textBytes(std::string const& ion);
std::shared_ptr<qzio::__ISimpleIStream> textFragment(std::string const& ion);

// The values of the Ion text as one binary Ion document written by the book's own Ion
// writer. Field names, annotations and symbols are numbered as in the storage's symbol
// table; names new to it are added first. Floats and decimals are written as 32-bit
// floats, clobs as blobs, and nulls are left out (a reader skips them anyway). Empty
// when the text does not parse.
Bytes binaryBytes(MemoryBookStorage& storage, std::string const& ion);
std::shared_ptr<qzio::__ISimpleIStream> binaryFragment(MemoryBookStorage& storage,
                                                       std::string const& ion);
// The same, with one value written as bytes no writer makes: the text's only string of
// `body.size()` '#' characters becomes a value of the type `type` (the high half of its type
// byte, e.g. 0x50 a decimal) holding `body`, its lengths unchanged. Empty when the text holds
// no such string or more than one.
Bytes binaryBytesWithRawValue(MemoryBookStorage& storage, std::string const& ion, std::uint8_t type,
                              Bytes const& body);
// The text as it stands, or its values as binary Ion.
std::shared_ptr<qzio::__ISimpleIStream> fragmentIn(MemoryBookStorage& storage, bool binary,
                                                   std::string const& ion);

}  // namespace fragtest
