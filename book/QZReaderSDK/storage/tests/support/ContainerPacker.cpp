// Builds binary container files for tests and fuzz seeds, good ones and every kind of broken
// one; fields left unset get the values that make a sound container.
#include "ContainerPacker.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "ion_symbol_table.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonWriter.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/ElementNameTable.h"
#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/SymbolIDs.h"
#include "qzsdk/SymbolTableImpl.h"

namespace storagetest {

namespace {

using qzsdk::qzSymbol;

// The cast is checked, so a name table of another class gives null.
_ion_symbol_table* formatLocalTable() {
    auto* names =
        dynamic_cast<qzsdk::ElementNameTable*>(qzsdk::IElementNameTable::qzElementNameTable());
    return names ? names->accessIonSymbolTable() : nullptr;
}

// Runs the callback on a binary writer over a memory buffer and returns what was written, or no
// bytes if the writer cannot be made. Results of the single write calls are not looked at here;
// writePayload adds a way for its callback to report failure.
template <typename Write>
Bytes writeIon(Write&& write) {
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    _ion_writer_options options{};
    options.binary_output = 1;
    std::shared_ptr<ionsdk::IonWriter> writer;
    if (ionsdk::IonWriter::createIonWriter(
            writer, formatLocalTable(), nullptr,
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), options) != 0) {
        return {};
    }
    write(*writer);
    // Closing comes before the copy so that whatever the writer still holds reaches the buffer.
    writer->close(true);
    return Bytes(bytes->begin(), bytes->end());
}

// The put functions store the low byte first, so 0x1234 becomes 34 12. They overwrite in place,
// and the vector must already reach past the last byte written.
void put16(Bytes& out, std::size_t at, std::uint16_t v) {
    out[at] = v & 0xFF;
    out[at + 1] = v >> 8;
}
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}
void put64(Bytes& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}
// The second vector must not be the first one, whose size changes before the copy.
void append(Bytes& out, Bytes const& more) {
    const std::size_t at = out.size();
    out.resize(at + more.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!more.empty()) std::memcpy(out.data() + at, more.data(), more.size());
}

// The format's table is imported before any text is registered, so the texts get their ids after
// the format's symbols and in list order. documentSymbolId relies on both.
Bytes documentSymbolTable(std::vector<std::string> const& texts) {
    auto format = qzsdk::getFormatSymbolTable();
    // Declared before the table, so it outlives the table created on it.
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::SymbolTable> table;
    if (!format || ionsdk::SymbolTable::createLocalSymbolTable(&chain, table) != 0 ||
        table->import(format->getIonSdkSymbolTable()) != 0) {
        return {};
    }
    for (auto const& text : texts) {
        table->registerSymbol(text.data(), static_cast<unsigned>(text.size()));
    }
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    table->unloadToIonStream(std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes), true);
    return Bytes(bytes->begin(), bytes->end());
}

}  // namespace

std::uint32_t documentSymbolId(std::size_t n) {
    return static_cast<std::uint32_t>(qzsdk::kQZSymbolCount + n);
}

// The flag stays false when the callback fails and also when no writer could be made and the
// callback never ran, so both give an empty payload instead of a partial one.
Bytes writePayload(std::function<bool(ionsdk::IonWriter&)> const& write) {
    bool written = false;
    Bytes bytes = writeIon([&](ionsdk::IonWriter& writer) { written = write(writer); });
    return written ? bytes : Bytes{};
}

Bytes ionPayload(std::string const& text) {
    return writeIon([&](ionsdk::IonWriter& writer) {
        writer.startContainer(0, tid_STRUCT);
        writer.writeString(4, text.data(), static_cast<int>(text.size()));
        writer.finishContainer();
    });
}

// Writes a struct of two lists: each container with the ids it contains, and each entity with its
// mandatory and optional dependencies. Every startContainer needs its finishContainer in the same
// nesting.
Bytes entityMapPayload(
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> const& containers,
    std::vector<EntityDependencies> const& dependencies) {
    // An empty list of ids is still written, as an empty list. Elements pass 0 as their field
    // because only struct members have names.
    auto symbols = [](ionsdk::IonWriter& writer, std::uint32_t field,
                      std::vector<std::uint32_t> const& ids) {
        writer.startContainer(field, tid_LIST);
        for (std::uint32_t id : ids) writer.writeSymbol(0, id);
        writer.finishContainer();
    };
    return writeIon([&](ionsdk::IonWriter& writer) {
        writer.startContainer(0, tid_STRUCT);
        writer.startContainer(qzSymbol("container_list"), tid_LIST);
        for (auto const& [id, contains] : containers) {
            writer.startContainer(0, tid_STRUCT);
            writer.writeString(qzSymbol("id"), id.data(), static_cast<int>(id.size()));
            symbols(writer, qzSymbol("contains"), contains);
            writer.finishContainer();
        }
        writer.finishContainer();
        writer.startContainer(qzSymbol("entity_dependencies"), tid_LIST);
        for (auto const& entry : dependencies) {
            writer.startContainer(0, tid_STRUCT);
            // An entity is named by a symbol id here, while a container above is named by a
            // string.
            writer.writeSymbol(qzSymbol("id"), entry.id);
            symbols(writer, qzSymbol("mandatory_dependencies"), entry.mandatory);
            symbols(writer, qzSymbol("optional_dependencies"), entry.optional);
            writer.finishContainer();
        }
        writer.finishContainer();
        writer.finishContainer();
    });
}

// The text goes into major_version and the number into minor_version, one struct for each pair, in
// the order given.
Bytes sdlVersionPayload(std::vector<std::pair<std::string, std::int64_t>> const& versions) {
    return writeIon([&](ionsdk::IonWriter& writer) {
        writer.startContainer(0, tid_LIST);
        for (auto const& [name, number] : versions) {
            writer.startContainer(0, tid_STRUCT);
            writer.writeString(qzSymbol("major_version"), name.data(),
                               static_cast<int>(name.size()));
            writer.writeInt64(qzSymbol("minor_version"), number);
            writer.finishContainer();
        }
        writer.finishContainer();
    });
}

// The file is laid out as an 18-byte header, container info, capabilities, document symbols,
// entities and index table. Apart from rawInfo, which replaces the info bytes, a length or offset
// set in the spec changes only the number written and never where the bytes really go; that is how
// a container with false fields is made.
Bytes packContainer(ContainerSpec const& spec) {
    Bytes capabilities;
    if (!spec.capabilities.empty()) {
        capabilities = writeIon([&](ionsdk::IonWriter& writer) {
            writer.startContainer(0, tid_LIST);
            for (auto const& [key, version] : spec.capabilities) {
                writer.startContainer(0, tid_STRUCT);
                writer.writeString(qzSymbol("key"), key.data(), static_cast<int>(key.size()));
                writer.writeInt64(5, version);
                writer.finishContainer();
            }
            writer.finishContainer();
        });
    }
    Bytes symbols =
        spec.documentSymbols.empty() ? Bytes{} : documentSymbolTable(spec.documentSymbols);

    // Entities, with their offsets from the header length.
    Bytes entities;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> placed;
    for (auto const& entity : spec.entities) {
        Bytes head(10, 0);
        // An override changes only the length stated in the header; the header itself stays ten
        // bytes, and the true size is what gets recorded below.
        put32(head, 6, entity.entityHeaderLength.value_or(10));
        // The offset is taken before the entity is appended. Payloads of 20 and 5 bytes give
        // offset 0 with length 30, then offset 30 with length 15.
        placed.emplace_back(entities.size(), head.size() + entity.payload.size());
        append(entities, head);
        append(entities, entity.payload);
    }
    Bytes index;
    for (std::size_t i = 0; i < spec.entities.size(); ++i) {
        auto const& entity = spec.entities[i];
        // An index entry is 24 bytes: the id at 0, the type at 4, the offset at 8 and the length
        // at 16.
        Bytes entry(24, 0);
        put32(entry, 0, entity.id);
        put32(entry, 4, entity.type);
        put64(entry, 8, entity.indexOffset.value_or(placed[i].first));
        put64(entry, 16, entity.indexLength.value_or(placed[i].second));
        append(index, entry);
    }
    // The filler counts as part of the index, so the default index length includes it. A tail that
    // is no multiple of 24 leaves a partial entry at the end.
    index.resize(index.size() + spec.indexTail, 0xAB);

    // The container info's offsets depend on its own length: write it until stable.
    Bytes info;
    std::uint64_t capsAt = 0, symbolsAt = 0, entitiesAt = 0, indexAt = 0;
    // The first round sees an empty info and places the capabilities at 18. If that info comes out
    // 60 bytes long, the next round places them at 78, and larger numbers may lengthen the info
    // again, hence the further rounds.
    for (int round = 0; round < 4; ++round) {
        std::uint64_t infoAt = 18;
        capsAt = infoAt + info.size();
        symbolsAt = capsAt + capabilities.size();
        entitiesAt = symbolsAt + symbols.size();
        indexAt = entitiesAt + entities.size();
        if (spec.rawInfo) {
            info = *spec.rawInfo;
            // Going on instead of leaving the loop lets the next round compute the offsets from
            // the size of the raw info.
            continue;
        }
        info = writeIon([&](ionsdk::IonWriter& writer) {
            writer.startContainer(0, tid_STRUCT);
            // Without an id in the spec the field is left out altogether.
            if (spec.containerId) {
                writer.writeString(qzSymbol("bcContId"), spec.containerId->data(),
                                   static_cast<int>(spec.containerId->size()));
            }
            writer.writeInt64(qzSymbol("bcComprType"), 0);
            writer.writeInt64(qzSymbol("bcChunkSize"), 4096);
            writer.writeInt64(qzSymbol("bcIndexTabOffset"),
                              spec.indexOffset.value_or(static_cast<std::int64_t>(indexAt)));
            writer.writeInt64(qzSymbol("bcIndexTabLength"),
                              spec.indexLength.value_or(static_cast<std::int64_t>(index.size())));
            // Setting the length is enough to get both fields written with no symbols present, but
            // setting only the offset is not. The capabilities below follow the same rule.
            if (!symbols.empty() || spec.docSymbolLength) {
                writer.writeInt64(
                    qzSymbol("bcDocSymbolOffset"),
                    spec.docSymbolOffset.value_or(static_cast<std::int64_t>(symbolsAt)));
                writer.writeInt64(
                    qzSymbol("bcDocSymbolLength"),
                    spec.docSymbolLength.value_or(static_cast<std::int64_t>(symbols.size())));
            }
            if (!capabilities.empty() || spec.capabilitiesLength) {
                writer.writeInt64(
                    qzSymbol("bcFCapabilitiesOffset"),
                    spec.capabilitiesOffset.value_or(static_cast<std::int64_t>(capsAt)));
                writer.writeInt64(qzSymbol("bcFCapabilitiesLength"),
                                  spec.capabilitiesLength.value_or(
                                      static_cast<std::int64_t>(capabilities.size())));
            }
            writer.finishContainer();
        });
    }

    Bytes out(18, 0);
    // A shorter magic leaves zeros in the rest of its four bytes, and a longer one is cut.
    for (std::size_t i = 0; i < 4 && i < spec.magic.size(); ++i) out[i] = spec.magic[i];
    put16(out, 4, spec.version);
    // The header length covers everything before the entities, so it is also the point from which
    // the index's entity offsets count.
    put32(out, 6, spec.headerLength.value_or(static_cast<std::uint32_t>(entitiesAt)));
    put32(out, 10, spec.infoOffset.value_or(18));
    put32(out, 14, spec.infoLength.value_or(static_cast<std::uint32_t>(info.size())));
    // The parts must be appended in the order in which the offsets were summed above.
    append(out, info);
    append(out, capabilities);
    append(out, symbols);
    append(out, entities);
    append(out, index);
    return out;
}

bool writeFile(std::string const& path, Bytes const& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first in the condition, so the file is closed even after a short write. Its
    // result counts because buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

}  // namespace storagetest
