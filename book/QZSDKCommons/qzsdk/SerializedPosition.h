// Reading positions as opaque bytes and Base64 text, as the renderer keeps them in
// bookmarks, reading progress and annotations; and positions inside book fragments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qzio/SimpleStreams.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class IonWriter;

// Byte form: a version header (v = versionPairToInt(major, minor) as floor(v / 255) bytes
// 0xFF and one byte v mod 255), then for version 1 the element id (4 bytes little-endian)
// and the offset's bytes, for version 2 the binary Ion form of the position.
class __SerializedPosition {
  public:
    static constexpr int kBroken = 10;
    static constexpr int kUnknownVersion = 18;

    // A null position gives no bytes; a failed serialisation too.
    explicit __SerializedPosition(Position const* position);
    __SerializedPosition(std::uint8_t const* bytes, unsigned length);
    // Base64 text; characters outside the alphabet are skipped.
    explicit __SerializedPosition(char const* text);

    std::vector<std::uint8_t> const& getBytes() const { return bytes_; }
    // The Base64 form, empty until encodeString.
    std::string const& getText() const { return text_; }
    std::uint16_t getMajorVersion() const { return major_; }
    std::uint8_t getMinorVersion() const { return minor_; }

    void encodeString();
    // 0 and the position; 10 for missing or broken bytes (the position untouched); 18 for
    // a version other than 1 or 2 (the position becomes element 0 at scalar 0). Every
    // length is checked against the bytes held; nothing is read past their end.
    int deserialize(Position& position);

  private:
    bool serializeVersion1(Position const& position);
    bool serializeVersion2(Position const& position);
    void writeHeader(std::uint16_t major, std::uint8_t minor);

    std::vector<std::uint8_t> bytes_;
    std::string text_;
    std::uint16_t major_ = 1;
    std::uint8_t minor_ = 0;
};

// The Ion form of a position with a complex offset, through a position writer.
class PositionIonWriter;
int writePositionIon(Position const& position, PositionIonWriter& writer);

// Reads the Ion form of a position; 0, or 4 when it cannot be parsed.
int deserializePositionIon(std::shared_ptr<qzio::__ISimpleIStream> const& stream, Position& out);

// The form the model's serialisers write: {id: element (a book symbol), offset: scalar}.
// 20 when the struct or the offset cannot be written; the symbol write's own failure.
int writePosition(Position const& position, IonWriter& writer);

}  // namespace qzsdk
