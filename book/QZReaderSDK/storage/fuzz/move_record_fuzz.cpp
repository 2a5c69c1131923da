// Reads arbitrary bytes as the record a move left in a book's folder, as the folder's next open
// does, and finishes the move from it: a record it takes writes back as the same text, and
// nothing outside the folder changes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <FuzzScratch.h>
#include "storage/LocalDBStorage.h"
#include "storage/MoveRecord.h"

namespace {

std::string textOf(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::getline(in, text, '\0');
    return text;
}

// The book's folder, with a file under "res", one set aside, the manifest and a log, and a
// file beside the folder.
void makeFolder(std::string const& folder) {
    for (char const* made : {"", "/res", "/.book.vzb-kept", "/.book.vzb-kept/res"})
        std::filesystem::create_directory(folder + made);
    for (char const* file : {"/res/r00", "/.book.vzb-kept/res/r01", "/ManifestFile",
                             "/book.vzb-journal", "/../outside"}) {
        std::ofstream(folder + file) << "kept";
    }
}

void checkRoundTrip(std::string const& text) {
    qzsdk::MoveRecord record;
    if (!record.parse(text, "book.vzb")) return;
    qzsdk::MoveRecord again;
    if (!again.parse(record.text(), "book.vzb") || again.text() != record.text()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static std::string const folder = fuzzscratch::file("book");
    if (folder.empty()) return 0;
    std::string const text(reinterpret_cast<char const*>(data), size);
    checkRoundTrip(text);
    makeFolder(folder);
    if (fuzzscratch::write(folder + "/.book.vzb-move", data, size)) {
        qzsdk::LocalDBStorage::finishMoveInto(folder + "/book.vzb");
        if (textOf(fuzzscratch::file("outside")) != "kept") std::abort();
    }
    fuzzscratch::clearInput();
    return 0;
}
