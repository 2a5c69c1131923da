// Reads arbitrary bytes as the manifest of a book directory and follows it to the book
// file. Whatever the manifest says, the file found must lie directly in the directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/BookFactory.h"
#include "storage/BookDirectory.h"

namespace {

std::string const& bookDirectory() {
    static std::string const dir = [] {
        std::string path = "/tmp/book_directory_fuzz." + std::to_string(getpid());
        mkdir(path.c_str(), 0700);
        if (FILE* book = std::fopen((path + "/book.txt").c_str(), "wb")) {
            std::fputs("QuorinDigitalBook\nsection::{section_name: c1}\n", book);
            std::fclose(book);
        }
        return path;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const& dir = bookDirectory();
    FILE* file = std::fopen((dir + "/ManifestFile").c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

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
    return 0;
}
