// Readers of an editable book's stored position data.
#include "dbwrite/RWBookPositionInfoCreator.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbwrite/RWBookPositionInfo.h"
#include "fragments/StreamParser.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/ResultCodes.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

namespace {

// Stored maps nest three containers deep; anything deeper is damaged.
constexpr int kMaxDepth = 8;

// An integer value, floats truncated; 0 for anything else.
std::uint32_t integerOf(PropertyValue const& value) {
    if (value.isInteger()) {
        return value.getKind() == PropertyValue::kUnsignedInt
                   ? value.getPayload()
                   : static_cast<std::uint32_t>(value.asInt());
    }
    if (value.isFloat()) {
        float number = std::trunc(value.asFloat());
        return number >= 0.0f && number < 4294967296.0f ? static_cast<std::uint32_t>(number) : 0;
    }
    return 0;
}

// Steps into a container below the depth limit.
template <typename Handler>
int descend(StreamParser& parser, Handler* handler, int& depth) {
    if (depth >= kMaxDepth) return result::kBadData;
    ++depth;
    int rc = parser.parseContainer(handler);
    --depth;
    return rc;
}

}  // namespace

// ---- section PID map ----

int SectionPIDMapHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == qzSymbol("section_name") && depth_ == 0) {
        section_ = value.getPayload();
        if (config_ && (config_->flags & 2u) != 0) info_->sectionElements(section_).clear();
        // Entries read before without naming their elements are named before any is added.
        info_->nameElements(info_->sectionRecord(section_));
        return 0;
    }
    if (depth_ < 2) return 0;  // fields of the map itself, or stray values of the list
    switch (index_) {
        case 0:
            pid_ = integerOf(value);
            index_ = 1;
            break;
        case 1:
            element_ = value.getPayload();
            index_ = 2;
            break;
        default:
            offset_ = integerOf(value);
            index_ = 0;
            break;
    }
    return 0;
}

int SectionPIDMapHandler::handleList(StreamParser& parser, SymbolID field) {
    if (depth_ == 0) {
        if (field != qzSymbol("contains")) return 0;
        return descend(parser, this, depth_);
    }
    if (depth_ != 1) return result::kBadData;
    index_ = 0;
    if (int rc = descend(parser, this, depth_); rc != 0) return rc;
    std::uint32_t const flags = config_ ? config_->flags : 0;
    if ((flags & 2u) != 0) info_->sectionElements(section_).insert(element_);
    info_->sectionRecord(section_).entries.push_back(PIDMapEntry{pid_, element_, offset_});
    if ((flags & 1u) != 0) info_->bucket(info_->bucketOf(element_)).sections[element_] = section_;
    offset_ = 0;
    index_ = 0;
    return 0;
}

int SectionPIDMapHandler::handleStruct(StreamParser&, SymbolID) {
    // No struct belongs in a section map; it is passed over.
    return 0;
}

// ---- section PID counts ----

int SectionPIDCountMapHandler::setProperty(StreamParser&, SymbolID field,
                                           PropertyValue const& value) {
    if (depth_ != 2) return 0;
    if (field == qzSymbol("section_name")) section_ = value.getPayload();
    if (field == qzSymbol("length")) count_ = integerOf(value);
    return 0;
}

int SectionPIDCountMapHandler::handleList(StreamParser& parser, SymbolID field) {
    if (depth_ != 0 || field != qzSymbol("contains")) return 0;
    return descend(parser, this, depth_);
}

int SectionPIDCountMapHandler::handleStruct(StreamParser& parser, SymbolID) {
    if (depth_ != 1) return 0;
    section_ = 0;
    count_ = 0;
    if (int rc = descend(parser, this, depth_); rc != 0) return rc;
    if (section_ != 0) info_->sectionCounts()[section_] = count_;
    section_ = 0;
    count_ = 0;
    return 0;
}

// ---- element buckets ----

int EIDSectionMapHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (depth_ != 2) return 0;
    if (field == qzSymbol("section_name")) section_ = value.getPayload();
    if (field == qzSymbol("eid")) element_ = value.getPayload();
    return 0;
}

int EIDSectionMapHandler::handleList(StreamParser& parser, SymbolID field) {
    if (depth_ != 0 || field != qzSymbol("contains")) return 0;
    return descend(parser, this, depth_);
}

int EIDSectionMapHandler::handleStruct(StreamParser& parser, SymbolID) {
    if (depth_ != 1) return 0;
    element_ = 0;
    section_ = 0;
    if (int rc = descend(parser, this, depth_); rc != 0) return rc;
    // The first section named for an element stays.
    if (element_ != 0) info_->bucket(bucket_).sections.emplace(element_, section_);
    element_ = 0;
    section_ = 0;
    return 0;
}

// ---- the creator ----

RWBookPositionInfoCreator::RWBookPositionInfoCreator(IDigitalBook* book)
    : AbstractCreator(nullptr), owner_(book), config_(std::make_shared<PIDGeneratorConfig>()) {
    std::shared_ptr<IBookStorage> storage;
    bool readOnly = true;
    if (book && book->getBookStorage(storage) == 0 && storage) {
        readOnly = (storage->getCapabilities() & kStorageReadOnly) != 0;
    }
    config_->flags = readOnly ? 0u : 0xFFFFFFFFu;
}

int RWBookPositionInfoCreator::read(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                    AbstractParserHandler& handler) {
    if (!stream) return result::kBadData;
    StreamParser parser(owner_, stream, false, nullptr);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return result::kBadData;
    }
    return 0;
}

int RWBookPositionInfoCreator::readSectionPIDMap(
    RWBookPositionInfo& info, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    SectionPIDMapHandler handler(owner_, &info, config_.get());
    return read(stream, handler);
}

int RWBookPositionInfoCreator::readSectionPIDCountMap(
    RWBookPositionInfo& info, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    SectionPIDCountMapHandler handler(owner_, &info);
    return read(stream, handler);
}

namespace {

// Steps to the next field of the struct the reader is in: 1 with its type and name, 0 at the
// struct's end, -1 on a failure.
int nextField(StreamParser& parser, ION_TYPE& type, SymbolID& field) {
    type = tid_none;
    if (ion_reader_next(parser.getReader(), &type) != 0) return -1;
    if (type == tid_EOF) return 0;
    return parser.readFieldName(field) == 0 ? 1 : -1;
}

// Visits each field of the struct the reader is in with its type and name, until the struct's
// end (true) or a failure or a visit that answers false (false).
template <typename Visit>
bool forEachField(StreamParser& parser, Visit&& visit) {
    for (;;) {
        ION_TYPE type = tid_none;
        SymbolID field = 0;
        int const step = nextField(parser, type, field);
        if (step <= 0) return step == 0;
        if (!visit(type, field)) return false;
    }
}

// Whether the value the reader stands on is not null (and its nullness could be read).
bool isNotNull(_ion_reader* reader) {
    int isNull = 0;
    return ion_reader_is_null(reader, &isNull) == 0 && !isNull;
}

// The text of the non-null string the reader stands on, whose one annotation marks it a name
// as the book numbers it; false on any other value.
bool readNameText(StreamParser& parser, std::string_view& out) {
    std::int32_t annotations[2] = {};
    int count = 0;
    _ion_string text;
    if (!isNotNull(parser.getReader()) || parser.readAnnotations(annotations, 2, count) != 0 ||
        count != 1 || annotations[0] != static_cast<std::int32_t>(qzSymbol("vzt_id")) ||
        parser.readString(text) != 0 || text.value == nullptr || text.length <= 0) {
        return false;
    }
    out = std::string_view(reinterpret_cast<char const*>(text.value),
                           static_cast<std::size_t>(text.length));
    return true;
}

// A plain bucket being read: its names as the book numbers them. The section named last is
// kept by its text, as every element of a bucket mostly names the same few sections.
class PlainBucketReader {
  public:
    PlainBucketReader(StreamParser& parser, ISymbolTable& symbols)
        : parser_(parser), reader_(parser.getReader()), symbols_(symbols) {}

    // The pairs of the `contains` list the reader stands in; false on any other shape.
    bool readPairs(std::vector<std::pair<ElementID, SymbolID>>& out) {
        for (;;) {
            ION_TYPE type = tid_none;
            if (ion_reader_next(reader_, &type) != 0) return false;
            if (type == tid_EOF) return true;
            ElementID element = 0;
            SymbolID section = 0;
            if (type != tid_STRUCT || !readPair(element, section)) return false;
            out.emplace_back(element, section);
        }
    }

  private:
    bool readPair(ElementID& element, SymbolID& section) {
        if (!isNotNull(reader_) || ion_reader_step_in(reader_) != 0) return false;
        bool haveElement = false;
        bool haveSection = false;
        bool const read = forEachField(parser_, [&](ION_TYPE type, SymbolID field) {
            bool const isElement = field == qzSymbol("eid");
            if (!isElement && field != qzSymbol("section_name")) return false;
            bool& seen = isElement ? haveElement : haveSection;
            SymbolID id = 0;
            if (seen || type != tid_STRING || !readName(isElement, id)) return false;
            seen = true;
            (isElement ? element : section) = id;
            return true;
        });
        return read && haveElement && haveSection && ion_reader_step_out(reader_) == 0;
    }

    // A name, the section named last answered from its kept text.
    bool readName(bool isElement, SymbolID& out) {
        std::string_view name;
        if (!readNameText(parser_, name)) return false;
        if (!isElement && lastSection_ != 0 && name == lastSectionName_) {
            out = lastSection_;
            return true;
        }
        out = symbols_.registerSymbol(name.data(), static_cast<int>(name.size()));
        if (out == 0) return false;
        if (!isElement) {
            lastSectionName_.assign(name);
            lastSection_ = out;
        }
        return true;
    }

    StreamParser& parser_;
    _ion_reader* reader_;
    ISymbolTable& symbols_;
    std::string lastSectionName_;
    SymbolID lastSection_ = 0;
};

}  // namespace

int RWBookPositionInfoCreator::readPlainEIDSectionMap(
    RWBookPositionInfo& info, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
    unsigned bucket) {
    ISymbolTable* symbols = owner_ != nullptr ? owner_->getSymbolTable() : nullptr;
    if (!stream || symbols == nullptr) return kNotPlainBucket;
    std::vector<std::pair<ElementID, SymbolID>> pairs;
    {
        StreamParser parser(owner_, stream, false, nullptr);
        _ion_reader* reader = parser.getReader();
        ION_TYPE type = tid_none;
        if (reader == nullptr || parser.next() != 0 || ion_reader_get_type(reader, &type) != 0 ||
            type != tid_STRUCT || ion_reader_step_in(reader) != 0) {
            return kNotPlainBucket;
        }
        PlainBucketReader plain(parser, *symbols);
        bool listed = false;
        bool const read = forEachField(parser, [&](ION_TYPE fieldType, SymbolID field) {
            // The bucket's own number says nothing the reader needs.
            if (fieldType == tid_INT && field == qzSymbol("block")) return true;
            if (listed || fieldType != tid_LIST || field != qzSymbol("contains") ||
                ion_reader_step_in(reader) != 0 || !plain.readPairs(pairs) ||
                ion_reader_step_out(reader) != 0) {
                return false;
            }
            listed = true;
            return true;
        });
        if (!read || !listed) return kNotPlainBucket;
    }
    // The first section named for an element stays.
    auto& sections = info.bucket(bucket).sections;
    for (auto const& [element, section] : pairs) sections.emplace(element, section);
    return 0;
}

namespace {

// A section map being read as the book writes them: a struct of a `section_name` and then a
// `contains` list of [pid, element, offset] lists, the offset left out when 0.
class PlainSectionMapReader {
  public:
    PlainSectionMapReader(StreamParser& parser, ISymbolTable& symbols)
        : parser_(parser), reader_(parser.getReader()), symbols_(symbols) {}

    // The struct the reader stands on; false on any other shape.
    bool read() {
        if (!notNull() || ion_reader_step_in(reader_) != 0) return false;
        auto const field = [this](ION_TYPE type, SymbolID name) { return readField(type, name); };
        return forEachField(parser_, field) && listed_;
    }

    SymbolID section = 0;
    std::vector<PIDMapEntry> entries;
    ElementNames names;

  private:
    bool notNull() { return isNotNull(reader_); }

    // The section's name, or its one `contains` list once the name is known.
    bool readField(ION_TYPE type, SymbolID field) {
        if (field == qzSymbol("section_name")) {
            return section == 0 && type == tid_STRING && readName(section);
        }
        if (field != qzSymbol("contains") || listed_ || section == 0 || type != tid_LIST ||
            !notNull() || ion_reader_step_in(reader_) != 0 || !readEntries() ||
            ion_reader_step_out(reader_) != 0) {
            return false;
        }
        listed_ = true;
        return true;
    }

    bool readEntries() {
        for (;;) {
            ION_TYPE type = tid_none;
            if (ion_reader_next(reader_, &type) != 0) return false;
            if (type == tid_EOF) return true;
            if (type != tid_LIST || !notNull() || ion_reader_step_in(reader_) != 0 ||
                !readEntry() || ion_reader_step_out(reader_) != 0) {
                return false;
            }
        }
    }

    // pid, element, and the offset when there is one.
    bool readEntry() {
        PIDMapEntry entry;
        ION_TYPE type = tid_none;
        if (ion_reader_next(reader_, &type) != 0 || type != tid_INT || !readCount(entry.pid) ||
            ion_reader_next(reader_, &type) != 0 || type != tid_STRING || !keepElementName() ||
            ion_reader_next(reader_, &type) != 0) {
            return false;
        }
        if (type == tid_INT) {
            if (!readCount(entry.offset) || ion_reader_next(reader_, &type) != 0) return false;
        }
        if (type != tid_EOF) return false;
        entries.push_back(entry);
        return true;
    }

    // A count as the handler reads it: a non-negative integer the reader's int holds.
    bool readCount(std::uint32_t& out) {
        std::int64_t value = 0;
        if (!notNull() || ion_reader_read_int64(reader_, &value) != 0 || value < 0 ||
            value > 2147483647LL) {
            return false;
        }
        out = static_cast<std::uint32_t>(value);
        return true;
    }

    bool readName(SymbolID& out) {
        std::string_view name;
        if (!readNameText(parser_, name)) return false;
        out = symbols_.registerSymbol(name.data(), static_cast<int>(name.size()));
        return out != 0;
    }

    bool keepElementName() {
        std::string_view name;
        if (!readNameText(parser_, name)) return false;
        names.add(name);
        return true;
    }

    StreamParser& parser_;
    _ion_reader* reader_;
    ISymbolTable& symbols_;
    bool listed_ = false;
};

}  // namespace

int RWBookPositionInfoCreator::readPlainSectionPIDMap(
    RWBookPositionInfo& info, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    ISymbolTable* symbols = owner_ != nullptr ? owner_->getSymbolTable() : nullptr;
    if (!stream || symbols == nullptr) return kNotPlainBucket;
    StreamParser parser(owner_, stream, false, nullptr);
    PlainSectionMapReader plain(parser, *symbols);
    ION_TYPE type = tid_none;
    if (parser.getReader() == nullptr || parser.next() != 0 ||
        ion_reader_get_type(parser.getReader(), &type) != 0 || type != tid_STRUCT ||
        !plain.read()) {
        return kNotPlainBucket;
    }
    // Only a section read for the first time takes entries without names.
    RWBookPositionInfo::SectionRecord& record = info.sectionRecord(plain.section);
    if (!record.entries.empty()) return kNotPlainBucket;
    record.entries = std::move(plain.entries);
    record.names = std::move(plain.names);
    return 0;
}

int RWBookPositionInfoCreator::readEIDSectionMap(
    RWBookPositionInfo& info, std::shared_ptr<qzio::__ISimpleIStream> const& stream,
    unsigned bucket) {
    EIDSectionMapHandler handler(owner_, &info, bucket % 67);
    return read(stream, handler);
}

}  // namespace qzsdk
