#include "TextBook.h"

#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <fstream>

namespace modeltest {

TextBookDir::TextBookDir() {
    char pattern[] = "/tmp/modelbookXXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
}

TextBookDir::~TextBookDir() {
    boost::system::error_code ec;
    if (!dir_.empty()) boost::filesystem::remove_all(dir_, ec);
}

std::string TextBookDir::write(std::string const& name, std::string const& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

int TextBookDir::open(std::string const& fragments, std::shared_ptr<qzsdk::IDigitalBook>& book) {
    std::string path = write("book.txt", "QuorinDigitalBook\n" + fragments + "\n");
    return qzsdk::openBook(book, path.c_str());
}

}  // namespace modeltest
