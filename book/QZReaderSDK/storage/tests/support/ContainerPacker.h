// Builds binary container files for tests and fuzz seeds: good ones and every kind of
// broken one. Every field of the file can be set; fields left unset get the values that
// make a sound container.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ionsdk {
class IonWriter;
}

namespace storagetest {

using Bytes = std::vector<unsigned char>;

struct PackedEntity {
    PackedEntity() = default;
    PackedEntity(std::uint32_t id, std::uint32_t type, Bytes payload)
        : id(id), type(type), payload(std::move(payload)) {}

    std::uint32_t id = 0;
    std::uint32_t type = 0;
    Bytes payload;
    // Overrides of what the index and the entity header say.
    std::optional<std::uint64_t> indexOffset, indexLength;
    std::optional<std::uint32_t> entityHeaderLength;
};

struct ContainerSpec {
    std::string magic = "CONT";
    std::uint16_t version = 2;
    std::optional<std::string> containerId = std::string("container-1");
    std::vector<std::pair<std::string, std::int64_t>> capabilities;
    // Texts of the document symbol table; none means no table.
    std::vector<std::string> documentSymbols;
    std::vector<PackedEntity> entities;
    // Bytes appended to the index (a partial entry).
    std::size_t indexTail = 0;

    // Overrides of the header and the container info.
    std::optional<std::uint32_t> headerLength, infoOffset, infoLength;
    std::optional<std::int64_t> indexOffset, indexLength, docSymbolOffset, docSymbolLength,
        capabilitiesOffset, capabilitiesLength;
    // Replaces the container info's Ion bytes.
    std::optional<Bytes> rawInfo;
};

// The container-local id under which the n-th (from 1) document symbol is stored.
std::uint32_t documentSymbolId(std::size_t n);

// Ion values written by `write` into one payload with the book's own writer, symbols by
// their ids; empty when `write` fails.
Bytes writePayload(std::function<bool(ionsdk::IonWriter&)> const& write);

// One Ion value, written with the book's own writer: a struct with `name` set to the text.
Bytes ionPayload(std::string const& text);

struct EntityDependencies {
    std::uint32_t id = 0;
    std::vector<std::uint32_t> mandatory, optional;
};
// The container entity map fragment: the entities of each container id, then the
// dependencies of entities.
Bytes entityMapPayload(
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> const& containers,
    std::vector<EntityDependencies> const& dependencies);

// The SDL version fragment: one {major_version, minor_version} struct per name.
Bytes sdlVersionPayload(std::vector<std::pair<std::string, std::int64_t>> const& versions);

Bytes packContainer(ContainerSpec const& spec);
// Writes bytes to a file; false on failure.
bool writeFile(std::string const& path, Bytes const& bytes);

}  // namespace storagetest
