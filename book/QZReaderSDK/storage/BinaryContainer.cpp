// One open binary container file: its header, description and entity index.
#include "storage/BinaryContainer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>

#include "ion_reader.h"
#include "ionsdk/IonParser.h"
#include "qzsdk/ResultCodes.h"
#include "storage/BinaryStorage.h"

namespace qzsdk {

namespace {

// Container info and capabilities are small; anything larger is refused unread.
constexpr std::uint64_t kMaxDescriptionLength = 1u << 20;
// At 24 bytes an entry, this limit leaves room for about 44.7 million index entries.
constexpr std::uint64_t kMaxIndexLength = 1u << 30;

// Entries of these two types are kept out of the type index by loadIndex, so findByType has to
// look for them through the id index instead. The two places must agree on the same pair of types.
constexpr SymbolID kStyleType = qzSymbol("style");
constexpr SymbolID kAnchorType = qzSymbol("anchor");
constexpr SymbolID kKeyField = qzSymbol("key");
constexpr SymbolID kVersionField = 5;  // Ion's own "version"

// Multi-byte numbers are stored low byte first, so the bytes 34 12 read as 0x1234 whatever the
// byte order of the machine.
std::uint16_t le16(unsigned char const* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened to 32 unsigned bits before its shift; a plain int would have the top byte
// shifted into its sign bit.
std::uint32_t le32(unsigned char const* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(unsigned char const* p) {
    return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// Lets the parsers return from any point, including every error path, with the Ion reader closed.
struct ReaderCloser {
    void operator()(_ion_reader* reader) const { ion_reader_close(reader); }
};
using Reader = std::unique_ptr<_ion_reader, ReaderCloser>;

// Returns null when the bytes cannot be opened, which both parsers turn into kBadData. The reader
// works over the caller's buffer, so the vector has to outlive it.
Reader openReader(std::vector<unsigned char> const& bytes, _ion_catalog* catalog) {
    _ion_reader_options options = ionsdk::IonParser::defaultReaderOptions();
    // Shared symbol tables imported by the data are resolved through this catalog, which is what
    // lets field names be compared as symbol ids.
    options.catalog = catalog;
    _ion_reader* raw = nullptr;
    // The Ion call takes a signed 32-bit length, so a larger buffer is refused before the cast
    // could turn it into a wrong or negative size.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) ||
        ion_reader_open_buffer(&raw, reinterpret_cast<char const*>(bytes.data()),
                               static_cast<int32_t>(bytes.size()), &options) != 0) {
        return nullptr;
    }
    return Reader(raw);
}

// A number field as an unsigned 32-bit value; false for other kinds or out of range.
bool readUnsigned(_ion_reader* reader, ION_TYPE type, std::uint32_t& out) {
    if (type != tid_INT) return false;
    int64_t value = 0;
    if (ion_reader_read_int64(reader, &value) != 0) return false;
    // 4294967295 is the largest value accepted; 4294967296 and -1 both fail here rather than being
    // cut down to 32 bits.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool readText(_ion_reader* reader, std::string& out) {
    _ion_string text{};
    if (ion_reader_read_string(reader, &text) != 0) return false;
    // A text without a value pointer becomes an empty string.
    out.assign(reinterpret_cast<char const*>(text.value), text.value ? text.length : 0);
    return true;
}

// Walks the fields of one top-level struct. Everything goes into a local copy that reaches `info`
// only after the last field, so a failed parse leaves the caller's value as it was. Fields that
// are absent keep the defaults of ContainerInfo, such as a chunk size of 4096, and a repeated
// field takes its last value.
int parseContainerInfo(std::vector<unsigned char> const& bytes, _ion_catalog* catalog,
                       ContainerInfo& info) {
    Reader reader = openReader(bytes, catalog);
    ION_TYPE type = tid_none;
    if (!reader || ion_reader_next(reader.get(), &type) != 0 || type != tid_STRUCT ||
        ion_reader_step_in(reader.get()) != 0) {
        return result::kBadData;
    }
    ContainerInfo parsed;
    for (;;) {
        if (ion_reader_next(reader.get(), &type) != 0) return result::kBadData;
        if (type == tid_EOF) break;
        int32_t field = 0;
        if (ion_reader_get_field_sid(reader.get(), &field) != 0) return result::kBadData;
        // The numeric cases only choose a destination here, and the single readUnsigned call after
        // the switch fills it. The id case and the default case `continue` the loop, so the
        // pointer is set whenever that call is reached.
        std::uint32_t* number = nullptr;
        switch (static_cast<SymbolID>(field)) {
            case qzSymbol("bcContId"): {
                std::string id;
                if (type != tid_STRING || !readText(reader.get(), id)) return result::kBadData;
                parsed.containerId = id;
                continue;
            }
            case qzSymbol("bcComprType"):
                number = &parsed.compressionType;
                break;
            case qzSymbol("bcChunkSize"):
                number = &parsed.chunkSize;
                break;
            case qzSymbol("bcIndexTabOffset"):
                number = &parsed.indexOffset;
                break;
            case qzSymbol("bcIndexTabLength"):
                number = &parsed.indexLength;
                break;
            case qzSymbol("bcDocSymbolOffset"):
                number = &parsed.docSymbolOffset;
                break;
            case qzSymbol("bcDocSymbolLength"):
                number = &parsed.docSymbolLength;
                break;
            case qzSymbol("bcFCapabilitiesOffset"):
                number = &parsed.capabilitiesOffset;
                break;
            case qzSymbol("bcFCapabilitiesLength"):
                number = &parsed.capabilitiesLength;
                break;
            default:
                // Unknown fields are passed over without an error, whatever their type.
                continue;
        }
        if (!readUnsigned(reader.get(), type, *number)) return result::kBadData;
    }
    info = parsed;
    return 0;
}

using Capabilities = std::vector<std::pair<std::string, std::uint32_t>>;

// Expects a list of structs, each with a key and perhaps a version. Pairs are appended to `out` as
// they are read, so after a failure it may hold part of the list and the caller must drop it.
int parseCapabilities(std::vector<unsigned char> const& bytes, _ion_catalog* catalog,
                      Capabilities& out) {
    Reader reader = openReader(bytes, catalog);
    ION_TYPE type = tid_none;
    if (!reader || ion_reader_next(reader.get(), &type) != 0 || type != tid_LIST ||
        ion_reader_step_in(reader.get()) != 0) {
        return result::kBadData;
    }
    for (;;) {
        if (ion_reader_next(reader.get(), &type) != 0) return result::kBadData;
        if (type == tid_EOF) break;
        if (type != tid_STRUCT || ion_reader_step_in(reader.get()) != 0) return result::kBadData;
        std::string key;
        // A capability without a version counts as version 0, which any supported key satisfies.
        std::uint32_t version = 0;
        bool haveKey = false;
        for (;;) {
            if (ion_reader_next(reader.get(), &type) != 0) return result::kBadData;
            if (type == tid_EOF) break;
            int32_t field = 0;
            if (ion_reader_get_field_sid(reader.get(), &field) != 0) return result::kBadData;
            if (static_cast<SymbolID>(field) == kKeyField) {
                if (type != tid_STRING || !readText(reader.get(), key)) return result::kBadData;
                haveKey = true;
            } else if (static_cast<SymbolID>(field) == kVersionField) {
                if (!readUnsigned(reader.get(), type, version)) return result::kBadData;
            }
        }
        // The reader must climb back to the list before the outer loop asks for the next element.
        // A struct that never named its key makes the whole list bad data.
        if (ion_reader_step_out(reader.get()) != 0 || !haveKey) return result::kBadData;
        out.emplace_back(key, version);
    }
    return 0;
}

// Maps each known capability to the highest version accepted. A container asking for
// "vztgen.positionMaps" at 1 or 2 passes, while 3, or a key not listed here, is refused.
std::map<std::string, std::uint32_t> const& supportedFormatCapabilities() {
    static std::map<std::string, std::uint32_t> const supported = {
        {"vztgen.textBlock", 1},
        {"vztgen.positionMaps", 2},
        {"vztgen.pidMapWithOffset", 1},
    };
    return supported;
}

}  // namespace

int BinaryObjectStream::getStream(std::shared_ptr<qzio::__ISimpleIStream>& stream) const {
    if (!stream_) return result::kFailed;
    // Each call hands out the same shared stream, so it is rewound first. Two holders share one
    // read position, and a later call moves it for both.
    stream_->seekAbsolute(0);
    stream = stream_;
    return 0;
}

BinaryContainer::BinaryContainer(unsigned short index, BinaryStorage* storage)
    : index_(index), storage_(storage) {}

// The container holds no file handle of its own; its index tells the storage which container to
// read from.
int BinaryContainer::readRange(std::shared_ptr<qzio::__ISimpleIStream>& stream,
                               std::uint64_t offset, std::uint64_t length) {
    if (storage_ == nullptr) return result::kFailed;
    return storage_->readContainerRange(stream, index_, offset, length);
}

// Fills `bytes` with exactly `length` bytes or fails. The buffer is allocated from `length` before
// any data arrives, which is why callers check sizes taken from the file against a limit first.
int BinaryContainer::readBytes(std::vector<unsigned char>& bytes, std::uint64_t offset,
                               std::uint64_t length) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (int result = readRange(stream, offset, length); result != 0) return result;
    bytes.resize(static_cast<std::size_t>(length));
    std::uint64_t done = 0;
    while (done < length) {
        // One read may deliver less than asked, hence the loop. Capping each request at 1 GiB
        // keeps the 64-bit remainder within an unsigned.
        unsigned want = static_cast<unsigned>(std::min<std::uint64_t>(length - done, 1u << 30));
        unsigned got = stream->readBytes(bytes.data() + done, want);
        // A read of nothing before the end means the range is shorter than promised; without this
        // check the loop would never finish.
        if (got == 0) return result::kBadData;
        done += got;
    }
    return 0;
}

int BinaryContainer::readHeader() {
    std::vector<unsigned char> bytes;
    // Skips the four magic bytes and reads the other 14 of the 18-byte header, so the positions
    // below are relative to file offset 4: the version at 0, then three 32-bit numbers at 2, 6 and
    // 10.
    if (int result = readBytes(bytes, 4, kHeaderSize - 4); result != 0) return result;
    ContainerHeader header;
    header.version = le16(bytes.data());
    header.headerLength = le32(bytes.data() + 2);
    header.infoOffset = le32(bytes.data() + 6);
    header.infoLength = le32(bytes.data() + 10);
    // Checked before the info is touched, so a newer container is reported as unsupported rather
    // than as damaged.
    if (header.version > kMaxVersion) return result::kUnsupportedVersion;
    if (header.infoLength > kMaxDescriptionLength) return result::kBadData;
    std::vector<unsigned char> info;
    if (int result = readBytes(info, header.infoOffset, header.infoLength); result != 0) {
        return result;
    }
    // The storage pointer needs no check here, because readBytes has already failed if it is null.
    if (int result = parseContainerInfo(info, storage_->formatCatalog(), info_); result != 0)
        return result;
    // Stored last, so a failed call leaves the previous header in place. The header length kept
    // here is the base for every entity offset in readEntity.
    header_ = header;
    return 0;
}

int BinaryContainer::readFormatCapabilities() {
    // Relies on the info filled by readHeader, which must run first. A container that declares no
    // capabilities needs none and passes.
    if (info_.capabilitiesLength == 0) return 0;
    if (info_.capabilitiesLength > kMaxDescriptionLength) return result::kBadData;
    std::vector<unsigned char> bytes;
    if (int result = readBytes(bytes, info_.capabilitiesOffset, info_.capabilitiesLength);
        result != 0) {
        return result;
    }
    Capabilities needed;
    if (parseCapabilities(bytes, storage_->formatCatalog(), needed) != 0) return result::kBadData;
    auto const& supported = supportedFormatCapabilities();
    for (auto const& [key, version] : needed) {
        auto found = supported.find(key);
        if (found == supported.end() || found->second < version) return result::kUnsupportedVersion;
    }
    // Kept only once every capability has been found supported.
    formatCapabilities_ = std::move(needed);
    return 0;
}

int BinaryContainer::readDocumentSymbols(std::shared_ptr<qzio::__ISimpleIStream>& stream) {
    if (info_.docSymbolLength == 0) return result::kFailed;
    return readRange(stream, info_.docSymbolOffset, info_.docSymbolLength);
}

// First half of a two-step update: the lookups go on using the old indexes while the pending ones
// are built, and commitIndex swaps them in. Call that only after this returns 0, since a failure
// leaves the pending indexes empty.
int BinaryContainer::loadIndex(std::vector<SymbolID> const& map) {
    pendingIds_.clear();
    pendingTypes_.clear();
    pendingCount_ = 0;
    if (info_.indexLength > kMaxIndexLength) return result::kBadData;
    std::vector<unsigned char> bytes;
    if (int result = readBytes(bytes, info_.indexOffset, info_.indexLength); result != 0) {
        return result;
    }
    // Whole entries only: 100 bytes give 4 entries, and the last 4 bytes are not used.
    std::size_t count = bytes.size() / kIndexEntrySize;
    pendingIds_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char const* p = bytes.data() + i * kIndexEntrySize;
        EntityIndexEntry entry;
        // An entry is 24 bytes: id at 0, type at 4, offset at 8 and length at 16. The first two
        // are the container's own symbol ids and are translated before being used as keys.
        entry.id = BinarySymbolManager::translate(map, le32(p));
        entry.type = BinarySymbolManager::translate(map, le32(p + 4));
        entry.offset = le64(p + 8);
        entry.length = le64(p + 16);
        // An id may occur more than once, so entries are collected in a list in file order, which
        // the lookups depend on.
        pendingIds_[entry.id].push_back(entry);
        if (entry.type != kAnchorType && entry.type != kStyleType) {
            pendingTypes_[entry.type].push_back(entry);
        }
    }
    pendingCount_ = count;
    return 0;
}

// Replaces the live indexes with the pending ones. A second call without a new loadIndex would
// install empty indexes.
void BinaryContainer::commitIndex() {
    idIndex_ = std::move(pendingIds_);
    typeIndex_ = std::move(pendingTypes_);
    idCount_ = pendingCount_;
    // A moved-from map has no guaranteed contents, so the pending maps are emptied explicitly.
    pendingIds_.clear();
    pendingTypes_.clear();
    pendingCount_ = 0;
}

// An id is repeated for each of its entries, so one with two entries appears twice and the total
// equals idCount_. The order is that of the hash map and should not be relied on.
std::vector<SymbolID> BinaryContainer::ids() const {
    std::vector<SymbolID> out;
    out.reserve(idCount_);
    for (auto const& [id, entries] : idIndex_) out.insert(out.end(), entries.size(), id);
    return out;
}

std::vector<EntityIndexEntry> BinaryContainer::entries() const {
    std::vector<EntityIndexEntry> out;
    out.reserve(idCount_);
    for (auto const& [id, entries] : idIndex_)
        out.insert(out.end(), entries.begin(), entries.end());
    // The hash map yields ids in no fixed order; sorting by type, id and offset makes the result
    // repeatable.
    std::sort(out.begin(), out.end(), [](EntityIndexEntry const& a, EntityIndexEntry const& b) {
        return std::tie(a.type, a.id, a.offset) < std::tie(b.type, b.id, b.offset);
    });
    return out;
}

// Turns an index entry into a stream over its payload, without the entity's own header. With a
// container header of 100 bytes, an entry at offset 40 with length 50 starts at 140; if its entity
// header is 20 bytes, the payload is the 30 bytes from 160.
int BinaryContainer::readEntity(EntityIndexEntry const& entry,
                                std::shared_ptr<IObjectStream>& out) {
    std::uint64_t start = header_.headerLength + entry.offset;
    // Entry offsets are full 64-bit values from the file, so the sum can wrap round; a result
    // smaller than one of its operands shows that it did.
    if (start < entry.offset) return result::kBadData;
    if (entry.length < kEntityHeaderSize) return result::kBadData;
    // One window over the whole entity: its header is read from the front and the same
    // window then narrowed to the payload.
    std::shared_ptr<qzio::__ISimpleIStream> whole;
    // A failure here is not reported at once. That case, and a stream of another kind that cannot
    // be narrowed, go on to the slower path below, which reads the header and payload as two
    // separate ranges.
    if (readRange(whole, start, entry.length) == 0) {
        if (auto* range = dynamic_cast<ContainerRangeStream*>(whole.get())) {
            unsigned char head[kEntityHeaderSize];
            if (range->readBytes(head, kEntityHeaderSize) != kEntityHeaderSize)
                return result::kBadData;
            std::uint32_t headerLength = le32(head + 6);
            if (headerLength > entry.length) return result::kBadData;
            range->narrow(headerLength);
            out = std::make_shared<BinaryObjectStream>(std::move(whole), entry);
            return 0;
        }
    }
    std::vector<unsigned char> head;
    if (int result = readBytes(head, start, kEntityHeaderSize); result != 0) return result;
    std::uint32_t headerLength = le32(head.data() + 6);
    // The entity header cannot be longer than the entity it introduces.
    if (headerLength > entry.length) return result::kBadData;
    std::shared_ptr<qzio::__ISimpleIStream> payload;
    // The check above keeps this subtraction from wrapping below zero; equal lengths give an empty
    // payload.
    if (int result = readRange(payload, start + headerLength, entry.length - headerLength);
        result != 0) {
        return result;
    }
    out = std::make_shared<BinaryObjectStream>(std::move(payload), entry);
    return 0;
}

int BinaryContainer::findById(ObjectStreams& out, SymbolID id) {
    auto found = idIndex_.find(id);
    if (found == idIndex_.end()) return result::kNotFound;
    // Walking backwards puts the entry that comes last in the index first in the result. If one
    // entity cannot be read, the streams already appended stay in `out`.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        std::shared_ptr<IObjectStream> stream;
        if (int result = readEntity(*it, stream); result != 0) return result;
        out.push_back(std::move(stream));
    }
    return 0;
}

int BinaryContainer::findByIdAndType(ObjectStreams& out, SymbolID id, SymbolID type) {
    auto found = idIndex_.find(id);
    if (found == idIndex_.end()) return result::kNotFound;
    // `out` may already hold streams from earlier lookups, so success is judged by whether it
    // grew, not by whether it is empty. An id that exists only under other types is therefore
    // kNotFound.
    std::size_t before = out.size();
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        if (it->type != type) continue;
        std::shared_ptr<IObjectStream> stream;
        if (int result = readEntity(*it, stream); result != 0) return result;
        out.push_back(std::move(stream));
    }
    return out.size() > before ? 0 : result::kNotFound;
}

int BinaryContainer::findByType(ObjectStreams& out, SymbolID type) {
    std::size_t before = out.size();
    // Shared by both branches below; it appends nothing when the entity cannot be read.
    auto take = [&](EntityIndexEntry const& entry) {
        std::shared_ptr<IObjectStream> stream;
        int result = readEntity(entry, stream);
        if (result == 0) out.push_back(std::move(stream));
        return result;
    };
    // These types have no list in the type index, so finding them means visiting every entry of
    // the id index. That makes this lookup far more costly than one for other types.
    if (type == kAnchorType || type == kStyleType) {
        for (auto const& [id, entries] : idIndex_) {
            for (auto const& entry : entries) {
                if (entry.type != type) continue;
                if (int result = take(entry); result != 0) return result;
            }
        }
    } else if (auto found = typeIndex_.find(type); found != typeIndex_.end()) {
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
            if (int result = take(*it); result != 0) return result;
        }
    }
    return out.size() > before ? 0 : result::kNotFound;
}

}  // namespace qzsdk
