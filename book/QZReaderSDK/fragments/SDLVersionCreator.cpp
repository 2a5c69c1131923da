// Reads the "qz.sdl_version" fragment: the SDL names a book declares, with their numbers.
#include "fragments/SDLVersionCreator.h"

#include <cmath>
#include <limits>

#include "fragments/StreamParser.h"
#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "qzsdk/ResultCodes.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

namespace {

constexpr unsigned long long kSDLVersionCreatorMaxFragmentLength = 16ull << 20;

struct SDLVersionCreatorReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};

bool readNumber(_ion_reader* reader, ION_TYPE type, unsigned& out) {
    if (type == tid_INT) {
        int64_t value = 0;
        if (ion_reader_read_int64(reader, &value) != 0) return false;
        out = static_cast<unsigned>(value);
        return true;
    }
    if (type == tid_FLOAT) {
        double value = 0;
        if (ion_reader_read_double(reader, &value) != 0) return false;
        // The fraction is dropped; negative and out-of-range numbers count as 0.
        out = std::isfinite(value) && value > 0 && value < 4294967296.0
                  ? static_cast<unsigned>(value)
                  : 0;
        return true;
    }
    return false;
}

int parse(_ion_reader* reader, qzds::IStringTable* strings, SDLVersionList& out) {
    ION_TYPE type = tid_none;
    if (ion_reader_next(reader, &type) != 0 || type != tid_LIST ||
        ion_reader_step_in(reader) != 0) {
        return result::kBadData;
    }
    for (;;) {
        if (ion_reader_next(reader, &type) != 0) return result::kBadData;
        if (type == tid_EOF) break;
        if (type != tid_STRUCT || ion_reader_step_in(reader) != 0) return result::kBadData;
        qzstl::StringID name = 0;
        unsigned number = 0;
        for (;;) {
            if (ion_reader_next(reader, &type) != 0) return result::kBadData;
            if (type == tid_EOF) break;
            int32_t field = 0;
            if (ion_reader_get_field_sid(reader, &field) != 0) return result::kBadData;
            if (static_cast<SymbolID>(field) == qzSymbol("major_version") &&
                (type == tid_STRING || type == tid_SYMBOL)) {
                _ion_string text{};
                if (ion_reader_read_string(reader, &text) != 0) return result::kBadData;
                name = strings->findStringIndex(reinterpret_cast<char const*>(text.value),
                                                text.value ? text.length : 0, true);
            } else if (static_cast<SymbolID>(field) == qzSymbol("minor_version")) {
                if (!readNumber(reader, type, number)) return result::kBadData;
            }
        }
        if (ion_reader_step_out(reader) != 0) return result::kBadData;
        out.emplace_back(name, number);
    }
    return 0;
}

}  // namespace

int SDLVersionCreator::create(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                              _ion_catalog* catalog, qzds::IStringTable* strings,
                              SDLVersionList& out) {
    out.clear();
    if (!stream || !strings) return result::kBadData;
    unsigned long long length = stream->dataLength();
    if (length == 0 || length > kSDLVersionCreatorMaxFragmentLength) return result::kBadData;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    stream->seekAbsolute(0);
    if (stream->readBytes(bytes.data(), static_cast<unsigned>(length)) != length)
        return result::kBadData;
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    options.catalog = catalog;
    _ion_reader* raw = nullptr;
    if (ion_reader_open_buffer(&raw, reinterpret_cast<char const*>(bytes.data()),
                               static_cast<int32_t>(bytes.size()), &options) != 0) {
        return result::kBadData;
    }
    std::unique_ptr<_ion_reader, SDLVersionCreatorReaderCloser> reader(raw);
    int result = parse(reader.get(), strings, out);
    if (result != 0) out.clear();
    return result;
}

int SDLVersionListHandler::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    SDLVersionStructHandler handler(book_);
    if (int result = parser.parseContainer(&handler); result != 0) return result;
    versions_->push_back(handler.getVersion());
    return 0;
}

int SDLVersionStructHandler::setProperty(StreamParser& parser, SymbolID field,
                                         PropertyValue const& value) {
    if (field == qzSymbol("major_version") && value.isString()) {
        if (value.getKind() == PropertyValue::kString) {
            version_.first = value.asStringID();
            return 0;
        }
        // A text kept outside the table is entered into it.
        qzds::IStringTable* strings = parser.getStringTable();
        int length = 0;
        char const* text = value.asRawString(strings, length);
        if (strings != nullptr && text != nullptr) {
            version_.first = strings->findStringIndex(text, length, true);
        }
    } else if (field == qzSymbol("minor_version") && value.isInteger()) {
        version_.second = value.asUnsignedInt();
    } else if (field == qzSymbol("minor_version") && value.isFloat()) {
        double number = static_cast<double>(value.asFloat());
        version_.second = std::isfinite(number) && number > 0 && number < 4294967296.0
                              ? static_cast<unsigned>(number)
                              : 0;
    }
    return 0;
}

int SDLVersionCreator::readSDLVersions(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                       SDLVersionList& versions) {
    if (!stream) {
        versions.clear();
        return result::kBadData;
    }
    StreamParser parser(book_, stream, false, nullptr);
    SDLVersionListHandler handler(book_, &versions);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        versions.clear();
        parser.close();
        return result::kBadData;
    }
    return 0;
}

int checkBookSDLVersions(IBookStorage& storage, std::map<std::string, unsigned> const& supported,
                         _ion_catalog* catalog) {
    if (supported.empty()) return 0;
    ObjectStreams fragments;
    int found = storage.getObjectStreamsByType(fragments, qzSymbol("qz.sdl_version"));
    if (found == result::kNotFound || fragments.empty()) return 0;
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (fragments.front()->getStream(stream) != 0) return result::kBadData;
    qzds::IStringTable* strings = storage.getStringTable();
    SDLVersionList versions;
    if (SDLVersionCreator::create(stream, catalog, strings, versions) != 0) return result::kBadData;
    for (auto const& [name, number] : versions) {
        int length = 0;
        char const* text = strings->getString(name, &length);
        if (text == nullptr) return result::kFailed;
        if (supported.count(std::string(text, static_cast<std::size_t>(length)))) return 0;
    }
    return result::kUnsupportedVersion;
}

}  // namespace qzsdk
