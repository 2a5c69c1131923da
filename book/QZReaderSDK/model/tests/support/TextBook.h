// Books written as text storage files in a temporary directory, opened as digital books.
#pragma once

#include <memory>
#include <string>

#include "model/DigitalBook.h"

namespace modeltest {

class TextBookDir {
  public:
    TextBookDir();
    ~TextBookDir();
    TextBookDir(TextBookDir const&) = delete;
    TextBookDir& operator=(TextBookDir const&) = delete;

    // Writes the file and returns its path.
    std::string write(std::string const& name, std::string const& text);
    // Writes "book.txt" with the storage's header line before `fragments` and opens it.
    int open(std::string const& fragments, std::shared_ptr<qzsdk::IDigitalBook>& book);
    std::string const& path() const { return dir_; }

  private:
    std::string dir_;
};

}  // namespace modeltest
