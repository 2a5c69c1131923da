// The font configuration reader: families with their faces, altered families and substitute
// names read from Ion data, installed into the font registry in place of the current
// configuration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ionsdk/IonParser.h"
#include "ionsdk/ParserHandler.h"
#include "ionsdk/SymbolID.h"
#include "qz/fonts/FontStream.h"
#include "qz/fonts/BuiltinFontConfig.h"
#include "qzio/SimpleStreams.h"

namespace qz::fontaccess {

// Handler result codes.
inline constexpr int kUnknownField = 2;
inline constexpr int kNotAContainer = 4;
inline constexpr int kNoParser = 8;

class FontDataBuilder : public ionsdk::ParserHandler {
  public:
    FontDataBuilder();

    int handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

    // Fills the tables from every top-level value of the stream; false on any error.
    bool parse(std::shared_ptr<qzio::__ISimpleIStream> stream);
    // Replaces the registry's configuration with the tables and registers their fonts.
    void apply();

    FontFamilyList families;
    AlteredFontFamilyList alteredFamilies;
    FontSubstituteMap substitutes;
};

// A font stream seen as an input stream of the book SDK.
class FontStreamAdapter : public qzio::__ISimpleIStream {
  public:
    explicit FontStreamAdapter(std::shared_ptr<FontStream> stream) : stream_(std::move(stream)) {}

    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override;
    bool isValid() const override;
    bool seekAbsolute(unsigned long long position) const override;
    unsigned long long position() const override;
    unsigned long long dataLength() const override;

  private:
    std::shared_ptr<FontStream> stream_;
};

// The text of a field-name symbol in the parser's symbol table ("" when unknown).
std::string fieldName(ionsdk::IonParser& parser, ionsdk::SymbolID field);

}  // namespace qz::fontaccess
