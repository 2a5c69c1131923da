// Opens arbitrary bytes as a text storage and reads every fragment it lists.
#include <cstdint>
#include <string>

#include <FuzzScratch.h>
#include "storage/BookFactory.h"
#include "storage/QZTextStorage.h"

namespace {

// Walks the entries the storage lists, opens each by its id and drains its stream. An entry whose
// object or stream can't be had is skipped, so one bad entry doesn't end the run.
void readStorage(std::string const& path) {
    std::shared_ptr<qzsdk::IBookStorage> storage;
    qzsdk::openTextStorage(storage, path.c_str());
    auto* text = static_cast<qzsdk::QZTextStorage*>(storage.get());
    for (auto const& entry : text->entries()) {
        std::shared_ptr<qzsdk::IObjectStream> object;
        if (storage->getObjectStream(object, entry.id) != 0) continue;
        std::shared_ptr<qzio::__ISimpleIStream> stream;
        if (object->getStream(stream) != 0) continue;
        unsigned char buffer[256];
        while (stream->readBytes(buffer, sizeof buffer) > 0) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static std::string const path = fuzzscratch::file("book.txt");
    // The comma expression drops what initialize() gives and yields true, so the static's one-time
    // initialisation runs it once per process, not once per input.
    static bool const started = (qzsdk::BookFactory::initialize(), true);
    (void)started;
    if (fuzzscratch::write(path, data, size)) readStorage(path);
    fuzzscratch::clearInput();
    return 0;
}
