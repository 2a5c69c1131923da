// Opens arbitrary bytes as a text storage and reads every fragment it lists.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "storage/BookFactory.h"
#include "storage/QZTextStorage.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static bool const started = (qzsdk::BookFactory::initialize(), true);
    (void)started;
    static std::string const path = "/tmp/text_storage_fuzz." + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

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
    return 0;
}
