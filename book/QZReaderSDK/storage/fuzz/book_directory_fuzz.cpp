// Reads arbitrary bytes as the manifest of a book directory and follows it to the book
// file. Whatever the manifest says, the file found must lie directly in the directory.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <FuzzScratch.h>
#include "storage/BookDirectory.h"
#include "storage/BookFactory.h"

namespace {

// The harness's folder, holding the one book file that every manifest may name.
std::string const& bookDirectory() {
    static std::string const dir = [] {
        static char const book[] = "QuorinDigitalBook\nsection::{section_name: c1}\n";
        fuzzscratch::write(fuzzscratch::file("book.txt"), book, sizeof book - 1);
        return fuzzscratch::folder();
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const& dir = bookDirectory();
    if (dir.empty() || !fuzzscratch::write(dir + "/ManifestFile", data, size)) return 0;

    qzsdk::ManifestFields fields;
    qzsdk::readManifestFields(dir.c_str(), fields);
    std::string found;
    if (qzsdk::BookFactory::locateBookFile(dir.c_str(), found) == 0) {
        std::string const prefix = dir + "/";
        if (found.compare(0, prefix.size(), prefix) != 0 ||
            !qzsdk::isPlainContentName(found.substr(prefix.size()))) {
            std::abort();
        }
    }
    fuzzscratch::clearInput({"book.txt"});
    return 0;
}
