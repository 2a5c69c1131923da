// The book listing of the sample host: opens a book and prints its storage, containers,
// symbols, fragments, metadata, reading orders, sections and story lines.
#include "book_listing.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "book_content.h"
#include "book_walk.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BinaryStorage.h"
#include "storage/IBookStorage.h"
#include "storage/QZTextStorage.h"

namespace example {

namespace {

// One fragment as the listing shows it.
struct Fragment {
    // Type and id together are the key by which printFragments fetches the fragment again; offset
    // and length are only printed.
    qzsdk::SymbolID type = 0, id = 0;
    std::uint64_t offset = 0, length = 0;
};

// Works from the storage's symbol table, so it needs no book object. As elsewhere in the listing,
// an id without text prints as its number after a "#".
std::string bookListingNameOf(qzsdk::IBookStorage& storage, qzsdk::SymbolID id) {
    if (id == 0) return "(none)";
    std::string text = storage.getSymbolTable()->getSymbolString(id);
    return text.empty() ? std::to_string(id).insert(0, 1, '#') : text;
}

char const* kindOf(int type) {
    switch (type) {
        case qzsdk::kBinaryContainerStorage:
            return "binary container";
        case qzsdk::kTextStorage:
            return "text storage";
        case qzsdk::kDatabaseStorage:
            return "database";
        default:
            return "unknown";
    }
}

// The number n is for display and starts at 1; the caller adds one to its index.
void printContainer(qzsdk::ContainerSummary const& c, std::size_t n) {
    // The container id is optional and prints as "" when absent. The string made by value_or lives
    // until the printf call ends, so its c_str() stays valid that long.
    std::printf("container %zu: id \"%s\", version %u, header %u bytes, info at %u (%u bytes)\n", n,
                c.info.containerId.value_or("").c_str(), c.header.version, c.header.headerLength,
                c.header.infoOffset, c.header.infoLength);
    std::printf("  compression %u, chunk size %u\n", c.info.compressionType, c.info.chunkSize);
    std::printf(
        "  index at %u (%u bytes), document symbols at %u (%u bytes), "
        "capabilities at %u (%u bytes)\n",
        c.info.indexOffset, c.info.indexLength, c.info.docSymbolOffset, c.info.docSymbolLength,
        c.info.capabilitiesOffset, c.info.capabilitiesLength);
    for (auto const& [key, version] : c.formatCapabilities) {
        std::printf("  needs format capability %s %u\n", key.c_str(), version);
    }
}

// Prints the container details as it goes and returns the fragments gathered on the way, in
// container order for a binary storage. A storage of neither class gives an empty list, which
// printFragments reports as 0 fragments and counts as success.
std::vector<Fragment> describeStorage(qzsdk::IBookStorage& storage) {
    std::vector<Fragment> fragments;
    if (auto* binary = dynamic_cast<qzsdk::BinaryStorage*>(&storage)) {
        auto containers = binary->describeContainers();
        for (std::size_t i = 0; i < containers.size(); ++i) {
            printContainer(containers[i], i + 1);
            for (auto const& e : containers[i].entries) {
                fragments.push_back({e.type, e.id, e.offset, e.length});
            }
        }
        std::printf("document symbols: %zu of the book's own\n", binary->documentSymbolCount());
    } else if (auto* text = dynamic_cast<qzsdk::QZTextStorage*>(&storage)) {
        for (auto const& e : text->entries())
            fragments.push_back({e.type, e.id, e.offset, e.length});
    }
    return fragments;
}

// Fetches every fragment again by id and type, as the book's readers do.
int printFragments(qzsdk::IBookStorage& storage, std::vector<Fragment> const& fragments) {
    // The map sorts the groups by type id, while fragments within a group keep the order they were
    // found in. Types 5, 3, 5 print as type 3 with one fragment, then type 5 with two.
    std::map<qzsdk::SymbolID, std::vector<Fragment>> byType;
    for (auto const& f : fragments) byType[f.type].push_back(f);
    std::printf("fragments: %zu of %zu types\n", fragments.size(), byType.size());
    int failures = 0;
    for (auto const& [type, list] : byType) {
        std::printf("  %s (%zu)\n", bookListingNameOf(storage, type).c_str(), list.size());
        for (auto const& f : list) {
            std::shared_ptr<qzsdk::IObjectStream> object;
            std::shared_ptr<qzio::__ISimpleIStream> stream;
            int result = storage.getObjectStreamByIdAndType(object, f.type, f.id);
            // The object is only used when the fetch succeeded. Either step failing leaves its
            // code in result, so a fragment counts as one failure at most.
            if (result == 0) result = object->getStream(stream);
            if (result != 0) ++failures;
            // The stream is touched only in the branch where result is 0, since after a failure it
            // may not be set.
            std::printf("    %-12s at %" PRIu64 ", %" PRIu64 " bytes: %s\n",
                        bookListingNameOf(storage, f.id).c_str(), f.offset, f.length,
                        result == 0
                            ? (std::to_string(stream->dataLength()) + " bytes of Ion").c_str()
                            : ("fetch failed (" + std::to_string(result) + ")").c_str());
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int listBook(char const* path) {
    qzsdk::BookFactory::initialize();
    int result = 0;
    {
        // The inner block makes the book and storage pointers let go before
        // BookFactory::terminate() runs; result is declared outside it to outlive them.
        std::shared_ptr<qzsdk::IDigitalBook> book;
        std::shared_ptr<qzsdk::IBookStorage> storage;
        result = qzsdk::BookFactory::getBook(path, book);
        // The storage is asked for only if the book opened, so the message below covers a failure
        // of either step and shows its code.
        if (result == 0) result = book->getBookStorage(storage);
        if (result != 0) {
            std::printf("book %s: cannot be opened (%d)\n", path, result);
        } else {
            std::printf("book %s in %s\n", book->getBookFileName(), book->getBookDirectory());
            unsigned caps = storage->getCapabilities();
            std::printf("storage: %s (type %d), capabilities %u%s, %s\n",
                        kindOf(storage->getStorageType()), storage->getStorageType(), caps,
                        caps & qzsdk::kStorageReadOnly ? " (read-only)" : "",
                        storage->isWritable() ? "writable" : "not writable");
            // describeStorage runs first, as an argument, so the container lines come before the
            // fragment list.
            result = printFragments(*storage, describeStorage(*storage));
            int shown = printContent(*book);
            // Each part runs even if an earlier one failed, and the first nonzero result is kept:
            // 0, 7 and 1 give 7.
            if (result == 0) result = shown;
            int walked = walkBook(*book);
            if (result == 0) result = walked;
        }
    }
    qzsdk::BookFactory::terminate();
    return result;
}

}  // namespace example
