// Reading positions as opaque bytes and Base64 text, as the renderer keeps them in
// bookmarks, reading progress and annotations; and positions inside book fragments.
#include "qzsdk/SerializedPosition.h"

#include <cstring>

#include "ionsdk/IonParser.h"
#include "qzds/Base64.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"
#include "writers/PositionIonWriter.h"

namespace qzsdk {

namespace {

constexpr int kUnreadable = 4;
constexpr unsigned kElementIdBytes = 4;

// The position-type symbol of an offset kind.
SymbolID positionTypeOf(ElementOffset::Kind kind) {
    switch (kind) {
        case ElementOffset::Scalar:
            return kPositionScalar;
        case ElementOffset::Point:
            return kPositionCoordinate;
        case ElementOffset::Raw:
            return kPositionUnknown;
        default:
            return kPositionV2;
    }
}

// A float element id truncated; a value outside the 32-bit range (or not a number) gives 0.
ElementID truncatedId(float f) {
    if (!(f > -1.0f && f < 4294967296.0f)) return 0;
    return static_cast<ElementID>(f);
}

// Values of a position's Ion form, each built as a data-structure value and handed to
// setValue with its field.
class GenericStructHandler : public ionsdk::ParserHandler {
  public:
    virtual int setValue(ionsdk::IonParser*, SymbolID field, qzds::PropertyValue const& value) {
        if (!properties_) properties_ = std::make_shared<PositionPropertyList>();
        properties_->setProperty(field, value);
        return 0;
    }
    std::shared_ptr<PositionPropertyList> const& properties() const { return properties_; }

    int handle(ionsdk::IonParser* p, ionsdk::SymbolID field, long long v) override {
        qzds::PropertyValue value;
        value.createInt(static_cast<int>(static_cast<std::uint32_t>(v)), qzds::PropertyValue::none);
        return setValue(p, field, value);
    }
    int handle(ionsdk::IonParser* p, ionsdk::SymbolID field, std::string const& v) override {
        qzds::PropertyValue value;
        value.createString(v.data(), static_cast<int>(v.size()));
        return setValue(p, field, value);
    }
    int handleSymbol(ionsdk::IonParser* p, ionsdk::SymbolID field, ionsdk::SymbolID v) override {
        qzds::PropertyValue value;
        value.createSymbol(v.value());
        return setValue(p, field, value);
    }
    int handle(ionsdk::IonParser* p, ionsdk::SymbolID field, bool v) override {
        qzds::PropertyValue value;
        value.createBool(v);
        return setValue(p, field, value);
    }
    int handle(ionsdk::IonParser* p, ionsdk::SymbolID field, double v) override {
        qzds::PropertyValue value;
        value.createFloat(static_cast<float>(v), qzds::PropertyValue::none);
        return setValue(p, field, value);
    }
    int handleLob(ionsdk::IonParser* p, ionsdk::SymbolID field, unsigned char const* data,
                  unsigned int length) override {
        qzds::PropertyValue value;
        value.createBlob(data, static_cast<int>(length));
        return setValue(p, field, value);
    }
    int handleStruct(ionsdk::IonParser* p, ionsdk::SymbolID field) override;
    int handleList(ionsdk::IonParser* p, ionsdk::SymbolID field) override;

  private:
    std::shared_ptr<PositionPropertyList> properties_;
};

class GenericListHandler : public GenericStructHandler {
  public:
    explicit GenericListHandler(std::vector<qzds::PropertyValue>& values) : values_(values) {}
    int setValue(ionsdk::IonParser*, SymbolID, qzds::PropertyValue const& value) override {
        values_.push_back(value);
        return 0;
    }

  private:
    std::vector<qzds::PropertyValue>& values_;
};

int GenericStructHandler::handleStruct(ionsdk::IonParser* p, ionsdk::SymbolID field) {
    GenericStructHandler nested;
    if (int rc = p->parseNestedContent(&nested); rc != 0) return rc;
    qzds::PropertyValue value;
    if (nested.properties()) value.createPropertyList(nested.properties());
    return setValue(p, field, value);
}

int GenericStructHandler::handleList(ionsdk::IonParser* p, ionsdk::SymbolID field) {
    std::vector<qzds::PropertyValue> values;
    GenericListHandler nested(values);
    if (int rc = p->parseNestedContent(&nested); rc != 0) return rc;
    qzds::PropertyValue value;
    value.createList(values);
    return setValue(p, field, value);
}

// The top struct of a position's Ion form.
class PositionV2Handler : public GenericStructHandler {
  public:
    PositionV2Handler()
        : offset_(ElementOffset::Raw, ElementOffset::OffsetStorage(nullptr, 0)),
          positionProperties_(std::make_shared<PositionPropertyList>()) {}

    int setValue(ionsdk::IonParser*, SymbolID field, qzds::PropertyValue const& value) override {
        if (field == kPositionId) {
            element_ = (value.kind() & 0xF00) == qzds::kKindFloat ? truncatedId(value.asFloat())
                                                                  : value.payload();
        } else if (field == kPositionOffset) {
            ElementOffset::createComplexElementOffset(offset_, value, false);
        } else {
            positionProperties_->setProperty(field, value);
        }
        return 0;
    }

    ElementID element_ = 0;
    ElementOffset offset_;
    std::shared_ptr<PositionPropertyList> positionProperties_;
};

}  // namespace

int deserializePositionIon(std::shared_ptr<qzio::__ISimpleIStream> const& stream, Position& out) {
    ionsdk::IonReaderPool* pool = getPositionReaderPool();
    if (pool == nullptr) return kUnreadable;
    std::shared_ptr<ionsdk::IonParser> parser;
    if (ionsdk::IonParser::getInstance(parser, stream, pool) != 0) return kUnreadable;
    if (parser->parseNext() != 0) return kUnreadable;
    ION_TYPE type = tid_none;
    if (ion_reader_get_type(parser->accessIonReader(), &type) != 0 || type != tid_STRUCT) {
        return kUnreadable;
    }
    PositionV2Handler handler;
    if (parser->parseNestedContent(&handler) != 0) return kUnreadable;
    out.setElementID(handler.element_);
    out.setElementOffset(handler.offset_);
    out.setProperties(handler.positionProperties_);
    return 0;
}

int writePositionIon(Position const& position, PositionIonWriter& writer) {
    if (writer.addAnnotation(static_cast<SymbolID>(kPositionPosition)) != 0)
        return result::kWriterFailed;
    if (writer.startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (writer.writeSymbol(kPositionId, position.getElementID()) != 0) return result::kWriterFailed;
    ElementOffset const& offset = position.getElementOffset();
    std::shared_ptr<PositionPropertyList> const& properties = position.getProperties();
    if (properties && properties->hasProperty(kPositionType) &&
        writer.writeSymbol(kPositionType, positionTypeOf(offset.kind())) != 0) {
        return result::kWriterFailed;
    }
    if (properties) {
        if (int rc = writer.writePropertyList(0, properties, false); rc != 0) return rc;
    }
    if (ComplexOffsetHolder const* complex = offset.storage().complex(); complex != nullptr) {
        if (int rc = writer.writePropertyValue(kPositionOffset, complex->data()); rc != 0) {
            return rc;
        }
    }
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

int writePosition(Position const& position, IonWriter& writer) {
    if (writer.startContainer(0, tid_STRUCT) != 0) return result::kWriterFailed;
    if (int rc = writer.writeSymbolField(qzSymbol("id"), position.getElementID()); rc != 0) {
        return rc;
    }
    ElementOffset const& offset = position.getElementOffset();
    if (offset.kind() == ElementOffset::Scalar &&
        writer.writeInt64(qzSymbol("offset"), static_cast<long long>(offset.value())) != 0) {
        return result::kWriterFailed;
    }
    return writer.finishContainer() == 0 ? 0 : result::kWriterFailed;
}

__SerializedPosition::__SerializedPosition(Position const* position) {
    if (position == nullptr) return;
    bool written = position->getElementOffset().kind() == ElementOffset::Complex
                       ? serializeVersion2(*position)
                       : serializeVersion1(*position);
    if (!written) bytes_.clear();
}

__SerializedPosition::__SerializedPosition(std::uint8_t const* bytes, unsigned length) {
    if (bytes != nullptr && length > 0) bytes_.assign(bytes, bytes + length);
}

__SerializedPosition::__SerializedPosition(char const* text) {
    if (text == nullptr) return;
    text_ = text;
    if (text_.empty()) return;
    std::size_t capacity = 3 * ((text_.size() + 3) / 4) + 1;
    std::vector<char> decoded(capacity, 0);
    qzds::Base64DecodeState state;
    qzds::base64InitDecodeState(&state);
    int count = qzds::base64DecodeBlock(text_.data(), static_cast<int>(text_.size()),
                                        decoded.data(), &state);
    if (count > 0) {
        bytes_.assign(reinterpret_cast<std::uint8_t*>(decoded.data()),
                      reinterpret_cast<std::uint8_t*>(decoded.data()) + count);
    }
}

void __SerializedPosition::writeHeader(std::uint16_t major, std::uint8_t minor) {
    unsigned v = versionPairToInt({major, minor});
    bytes_.insert(bytes_.end(), v / 255, 0xFF);
    bytes_.push_back(static_cast<std::uint8_t>(v % 255));
    major_ = major;
    minor_ = minor;
}

bool __SerializedPosition::serializeVersion1(Position const& position) {
    writeHeader(1, 1);
    ElementID element = position.getElementID();
    for (unsigned i = 0; i < kElementIdBytes; ++i) {
        bytes_.push_back(static_cast<std::uint8_t>(element >> (8 * i)));
    }
    ElementOffset::OffsetStorage const& storage = position.getElementOffset().storage();
    if (std::uint8_t const* data = storage.data(); data != nullptr) {
        bytes_.insert(bytes_.end(), data, data + storage.size());
    }
    return true;
}

bool __SerializedPosition::serializeVersion2(Position const& position) {
    auto ion = std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<ionsdk::SymbolTable> table = getPositionSymbolTable();
    if (!table) return false;
    _ion_writer_options options{};
    options.binary_output = 1;
    std::shared_ptr<PositionIonWriter> writer;
    if (PositionIonWriter::createPositionIonWriter(
            writer, table.get(), nullptr, std::make_shared<qzio::__SimpleOStream_SharedBuffer>(ion),
            options) != 0) {
        return false;
    }
    if (writePositionIon(position, *writer) != 0) return false;
    if (writer->close(true) != 0) return false;
    writeHeader(2, 1);
    bytes_.insert(bytes_.end(), ion->begin(), ion->end());
    return true;
}

void __SerializedPosition::encodeString() {
    std::size_t capacity = 4 * ((bytes_.size() + 2) / 3) + 5;
    std::vector<char> encoded(capacity, 0);
    qzds::Base64EncodeState state;
    qzds::base64InitEncodeState(&state);
    int count = qzds::base64EncodeBlock(reinterpret_cast<char const*>(bytes_.data()),
                                        static_cast<int>(bytes_.size()), encoded.data(), &state);
    qzds::base64EncodeBlockEnd(encoded.data() + count, &state);
    text_ = encoded.data();
}

int __SerializedPosition::deserialize(Position& position) {
    std::size_t size = bytes_.size();
    std::size_t at = 0;
    while (at < size && bytes_[at] == 0xFF) ++at;
    if (at == size) return kBroken;  // empty, or a header without its last byte
    std::uint64_t v = 255ull * at + bytes_[at];
    ++at;
    std::uint64_t major = (v >> 4) + 1;
    major_ = static_cast<std::uint16_t>(major);
    minor_ = static_cast<std::uint8_t>(v & 0xF);
    if (major == 1) {
        if (size - at < kElementIdBytes) return kBroken;
        ElementID element = 0;
        for (unsigned i = 0; i < kElementIdBytes; ++i) {
            element |= static_cast<ElementID>(bytes_[at + i]) << (8 * i);
        }
        at += kElementIdBytes;
        auto rest = static_cast<unsigned>(size - at);
        ElementOffset::Kind kind = rest == 4   ? ElementOffset::Scalar
                                   : rest == 8 ? ElementOffset::Point
                                               : ElementOffset::Raw;
        position.setElementID(element);
        position.setElementOffset(
            ElementOffset(kind, ElementOffset::OffsetStorage(bytes_.data() + at, rest)));
        return 0;
    }
    if (major == 2) {
        auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
            bytes_.data() + at, static_cast<unsigned>(size - at), false);
        // Bytes whose Ion cannot be read are a broken serialized position like any other.
        return deserializePositionIon(stream, position) == 0 ? 0 : kBroken;
    }
    position.setElementID(0);
    position.setElementOffset(ElementOffset::scalar(0));
    return kUnknownVersion;
}

}  // namespace qzsdk
