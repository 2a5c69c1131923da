// One open binary container file: its header, description and entity index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qzio/SimpleStreams.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/IObjectStream.h"

namespace qzsdk {

class BinaryStorage;

// The fixed header after the magic.
struct ContainerHeader {
    std::uint16_t version = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t infoOffset = 0;
    std::uint32_t infoLength = 0;
};

struct ContainerInfo {
    std::optional<std::string> containerId;
    std::uint32_t compressionType = 0;
    std::uint32_t chunkSize = 4096;
    std::uint32_t indexOffset = 0;
    std::uint32_t indexLength = 0;
    std::uint32_t docSymbolOffset = 0;
    std::uint32_t docSymbolLength = 0;
    std::uint32_t capabilitiesOffset = 0;
    std::uint32_t capabilitiesLength = 0;
};

// One entry of the entity index, its id and type translated into the book's ids.
struct EntityIndexEntry {
    SymbolID id = 0;
    SymbolID type = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// One entity handed out: a view on the container's bytes.
class BinaryObjectStream : public IObjectStream {
  public:
    BinaryObjectStream(std::shared_ptr<qzio::__ISimpleIStream> stream, EntityIndexEntry entry)
        : stream_(std::move(stream)), entry_(entry) {}
    int getStream(std::shared_ptr<qzio::__ISimpleIStream>& stream) const override;
    SymbolID getType() const override { return entry_.type; }
    SymbolID getId() const override { return entry_.id; }

  private:
    std::shared_ptr<qzio::__ISimpleIStream> stream_;
    EntityIndexEntry entry_;
};

class BinaryContainer {
  public:
    static constexpr std::size_t kHeaderSize = 18;
    static constexpr std::size_t kIndexEntrySize = 24;
    static constexpr std::size_t kEntityHeaderSize = 10;
    static constexpr std::uint16_t kMaxVersion = 2;

    BinaryContainer(unsigned short index, BinaryStorage* storage);

    // Reads the header and the container info: 0, or 18 for a newer version, 4 when the
    // info does not parse or lies outside the file, or a read error.
    int readHeader();
    // Checks the format capabilities the container needs: 0, 4 or 18.
    int readFormatCapabilities();
    // A stream over the document symbol table; 1 when the container has none.
    int readDocumentSymbols(std::shared_ptr<qzio::__ISimpleIStream>& stream);
    // Reads the entity index, translating ids and types with `map` (see
    // BinarySymbolManager::translate), into fresh indexes; the container keeps its old
    // indexes until `commitIndex`. 4 when an entry lies outside the file.
    int loadIndex(std::vector<SymbolID> const& map);
    void commitIndex();

    int findById(ObjectStreams& out, SymbolID id);
    int findByIdAndType(ObjectStreams& out, SymbolID id, SymbolID type);
    int findByType(ObjectStreams& out, SymbolID type);

    unsigned short index() const { return index_; }
    ContainerHeader const& header() const { return header_; }
    ContainerInfo const& info() const { return info_; }
    std::size_t idCount() const { return idCount_; }
    std::vector<SymbolID> ids() const;
    // Every entry of the entity index, by type and then id.
    std::vector<EntityIndexEntry> entries() const;
    // The format capabilities the container declares needing, in file order.
    std::vector<std::pair<std::string, std::uint32_t>> const& formatCapabilities() const {
        return formatCapabilities_;
    }

  private:
    using Index = std::unordered_map<SymbolID, std::vector<EntityIndexEntry>>;
    int readRange(std::shared_ptr<qzio::__ISimpleIStream>& stream, std::uint64_t offset,
                  std::uint64_t length);
    int readBytes(std::vector<unsigned char>& bytes, std::uint64_t offset, std::uint64_t length);
    int readEntity(EntityIndexEntry const& entry, std::shared_ptr<IObjectStream>& out);

    unsigned short index_;
    BinaryStorage* storage_;
    ContainerHeader header_;
    ContainerInfo info_;
    // Each key's entries in index order; lookups walk them backwards.
    Index idIndex_, typeIndex_;
    Index pendingIds_, pendingTypes_;
    std::size_t idCount_ = 0, pendingCount_ = 0;
    std::vector<std::pair<std::string, std::uint32_t>> formatCapabilities_;
};

}  // namespace qzsdk
