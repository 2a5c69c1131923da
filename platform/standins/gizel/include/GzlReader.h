// The scanned-book reader's book class as the scanned-book extractor uses it.
#pragma once

#include <istream>
#include <map>
#include <string>

namespace GzlReader {

class GZLBook {
  public:
    // Reads the book from the stream; a stream that holds no book throws std::runtime_error.
    explicit GZLBook(std::istream& in);
    ~GZLBook();
    GZLBook(const GZLBook&) = delete;
    GZLBook& operator=(const GZLBook&) = delete;
    // The book's metadata, owned by the book.
    const std::map<std::string, std::string>* GetMetadata() const;
    // The cover image bytes; throws std::runtime_error when the book has none.
    std::string GetCoverArt() const;

  private:
    std::map<std::string, std::string> metadata_;
    std::string cover_;
};

}  // namespace GzlReader
