// Fuzzes the widget archive loader: arbitrary archive bytes, every entry listed, read and dated.
#include <unzip.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "FuzzScratch.h"
#include "webappcontent/ZipLoader.h"

// Writes the fuzzer's bytes to a scratch file, opens it with ZipLoader and, through a separate
// minizip handle, walks the entry names, asking the loader for the info and contents of each.
// Results are discarded and standard exceptions count as a normal outcome for malformed input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzzscratch::file("widget.pvx");
    if (!fuzzscratch::write(path, data, size)) return 0;
    try {
        quorin::qwa::ZipLoader loader(path.c_str());
        unzFile zip = unzOpen(path.c_str());
        // A null handle starts at the end-of-list code, so the loop is skipped.
        for (int at = zip ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; at == UNZ_OK;
             at = unzGoToNextFile(zip)) {
            char name[256];
            unz_file_info info{};
            if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
                UNZ_OK)
                break;
            loader.getInfo(name);
            if (GInputStream* stream = loader.get(name)) {
                char chunk[4096];
                while (g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr) > 0) {
                }
                // get() returns a reference that the caller must release.
                g_object_unref(stream);
            }
        }
        if (zip) unzClose(zip);
    } catch (const std::exception&) {
    }
    fuzzscratch::clearInput();
    return 0;
}
