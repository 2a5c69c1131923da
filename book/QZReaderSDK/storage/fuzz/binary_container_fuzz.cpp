// Opens arbitrary bytes as a binary container and reads whatever it says it holds.
#include <cstdint>
#include <string>

#include <FuzzScratch.h>
#include "fragments/SDLVersionCreator.h"
#include "qzsdk/SymbolIDs.h"
#include "storage/BinaryStorage.h"
#include "storage/BookFactory.h"

namespace {

// Each input goes into one scratch file, which readContainer opens and queries by type, by id, for
// entity names, for SDL versions and for a raw resource. The object streams it finds are drained
// here in pieces of up to 256 bytes, until a read gives zero or less. No error code stops the
// process, so an input fails only by crashing or hanging.
void readAll(std::shared_ptr<qzsdk::IObjectStream> const& object) {
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    if (object->getStream(stream) != 0) return;
    unsigned char buffer[256];
    while (stream->readBytes(buffer, sizeof buffer) > 0) {
    }
}

void readContainer(std::string const& path) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    qzsdk::openBinaryStorage(storage, path.c_str());
    // The pointer decides, not the returned code: a storage handed out along with an error is
    // still read.
    if (!storage) return;
    for (qzsdk::SymbolID type :
         {qzsdk::qzSymbol("section"), qzsdk::qzSymbol("style"), qzsdk::qzSymbol("storyline")}) {
        qzsdk::ObjectStreams found;
        storage->getObjectStreamsByType(found, type);
        for (auto const& object : found) {
            readAll(object);
            std::shared_ptr<qzsdk::IObjectStream> byId;
            if (storage->getObjectStream(byId, object->getId()) == 0) readAll(byId);
        }
    }
    std::vector<qzds::ImmutableString> names;
    storage->getContainerEntities(names, qzsdk::qzSymbol("language"), 2);
    auto* binary = static_cast<qzsdk::BinaryStorage*>(storage.get());
    qzsdk::checkBookSDLVersions(*storage, {{"sdl.a", 1}}, binary->formatCatalog());
    void* buffer = nullptr;
    int length = 0;
    // On success the buffer belongs to the caller and is released with free.
    if (storage->readResource(&buffer, &length, qzds::ImmutableString("language", 8)) == 0) {
        std::free(buffer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static std::string const path = fuzzscratch::file("book.cont");
    // The comma expression runs initialize once per process, before the first input is opened.
    static bool const started = (qzsdk::BookFactory::initialize(), true);
    (void)started;
    if (fuzzscratch::write(path, data, size)) readContainer(path);
    fuzzscratch::clearInput();
    return 0;
}
