// A font stream over a font file, read through the book SDK's file input stream.
#pragma once

#include <memory>

#include "qz/fonts/FontStream.h"

namespace qzio {
class __SimpleIStream_File;
}

namespace qz::fontaccess {

class SimpleFontStream : public FontStream {
  public:
    // Opens the file at path; the stream owns it alone.
    explicit SimpleFontStream(const char* path);
    // Shares an open file stream.
    explicit SimpleFontStream(std::shared_ptr<qzio::__SimpleIStream_File> file);
    ~SimpleFontStream() override;

    bool hasSource() override;
    unsigned read(uint8_t* buffer, unsigned count) override;
    bool isValid() override;
    uint64_t position() override;
    bool seek(uint64_t position) override;
    uint64_t size() override;

  private:
    std::shared_ptr<qzio::__SimpleIStream_File> file_;
};

}  // namespace qz::fontaccess
