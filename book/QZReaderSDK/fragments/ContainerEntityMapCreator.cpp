// Reads the container entity map fragment: which container holds each entity, and which
// entities each entity needs.
#include "fragments/ContainerEntityMapCreator.h"

#include <limits>
#include <string>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"

namespace qzsdk {

namespace {

constexpr int kBadData = 4;
constexpr unsigned long long kMaxFragmentLength = 64ull << 20;

struct ReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};

class MapReader {
  public:
    MapReader(_ion_reader* reader, ContainerEntityMapCreator::Translate const& translate,
              qzds::IStringTable* strings)
        : r_(reader), translate_(translate), strings_(strings) {}

    bool read(ContainerEntityMap& map) {
        ION_TYPE type = tid_none;
        if (ion_reader_next(r_, &type) != 0 || type != tid_STRUCT || ion_reader_step_in(r_) != 0) {
            return false;
        }
        while (next(type)) {
            SymbolID field = fieldId();
            if (field == qzSymbol("container_list")) {
                if (!eachStruct(type, [&] { return readContainer(map); })) return false;
            } else if (field == qzSymbol("entity_dependencies")) {
                if (!eachStruct(type, [&] { return readDependencies(map); })) return false;
            }
        }
        return ok_;
    }

  private:
    bool next(ION_TYPE& type) {
        if (ion_reader_next(r_, &type) != 0) {
            ok_ = false;
            return false;
        }
        return type != tid_EOF;
    }
    SymbolID fieldId() {
        int32_t sid = 0;
        if (ion_reader_get_field_sid(r_, &sid) != 0 || sid < 0) return 0;
        return static_cast<SymbolID>(sid);
    }
    bool readSymbol(ION_TYPE type, SymbolID& out) {
        int32_t sid = 0;
        if (type != tid_SYMBOL || ion_reader_read_symbol_sid(r_, &sid) != 0 || sid <= 0) {
            return false;
        }
        out = translate_(static_cast<SymbolID>(sid));
        return true;
    }
    template <typename Each>
    bool eachStruct(ION_TYPE type, Each&& each) {
        if (type != tid_LIST || ion_reader_step_in(r_) != 0) return false;
        while (next(type)) {
            if (type != tid_STRUCT || ion_reader_step_in(r_) != 0 || !each() ||
                ion_reader_step_out(r_) != 0) {
                return false;
            }
        }
        return ok_ && ion_reader_step_out(r_) == 0;
    }
    bool readSymbols(ION_TYPE type, std::vector<SymbolID>& out) {
        if (type != tid_LIST || ion_reader_step_in(r_) != 0) return false;
        while (next(type)) {
            SymbolID id = 0;
            if (!readSymbol(type, id)) return false;
            out.push_back(id);
        }
        return ok_ && ion_reader_step_out(r_) == 0;
    }
    bool readContainer(ContainerEntityMap& map) {
        ION_TYPE type = tid_none;
        std::string id;
        bool haveId = false;
        std::vector<SymbolID> contains;
        while (next(type)) {
            SymbolID field = fieldId();
            if (field == qzSymbol("id") && type == tid_STRING) {
                _ion_string text{};
                if (ion_reader_read_string(r_, &text) != 0) return false;
                id.assign(reinterpret_cast<char const*>(text.value), text.value ? text.length : 0);
                haveId = true;
            } else if (field == qzSymbol("contains")) {
                if (!readSymbols(type, contains)) return false;
            }
        }
        if (!ok_ || !haveId) return false;
        qzstl::StringID sid =
            strings_->findStringIndex(id.c_str(), static_cast<int>(id.size()), true);
        for (SymbolID entity : contains) map.containerOf.emplace(entity, sid);
        return true;
    }
    bool readDependencies(ContainerEntityMap& map) {
        ION_TYPE type = tid_none;
        SymbolID id = 0;
        std::vector<SymbolID> mandatory, optional;
        while (next(type)) {
            SymbolID field = fieldId();
            if (field == qzSymbol("id")) {
                if (!readSymbol(type, id)) return false;
            } else if (field == qzSymbol("mandatory_dependencies")) {
                if (!readSymbols(type, mandatory)) return false;
            } else if (field == qzSymbol("optional_dependencies")) {
                if (!readSymbols(type, optional)) return false;
            }
        }
        if (!ok_ || id == 0) return false;
        if (!mandatory.empty()) map.mandatory.emplace(id, std::move(mandatory));
        if (!optional.empty()) map.optional.emplace(id, std::move(optional));
        return true;
    }

    _ion_reader* r_;
    ContainerEntityMapCreator::Translate const& translate_;
    qzds::IStringTable* strings_;
    bool ok_ = true;
};

}  // namespace

int ContainerEntityMapCreator::create(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                      _ion_catalog* catalog, Translate const& translate,
                                      qzds::IStringTable* strings, ContainerEntityMap& out) {
    if (!stream || !strings || !translate) return kBadData;
    unsigned long long length = stream->dataLength();
    if (length == 0 || length > kMaxFragmentLength) return kBadData;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    stream->seekAbsolute(0);
    if (stream->readBytes(bytes.data(), static_cast<unsigned>(length)) != length) return kBadData;
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    options.catalog = catalog;
    _ion_reader* raw = nullptr;
    if (ion_reader_open_buffer(&raw, reinterpret_cast<char const*>(bytes.data()),
                               static_cast<int32_t>(bytes.size()), &options) != 0) {
        return kBadData;
    }
    std::unique_ptr<_ion_reader, ReaderCloser> reader(raw);
    ContainerEntityMap map;
    if (!MapReader(reader.get(), translate, strings).read(map)) return kBadData;
    out = std::move(map);
    return 0;
}

}  // namespace qzsdk
