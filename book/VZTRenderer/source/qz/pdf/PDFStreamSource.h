// A PDF data source over a book's resource stream.
#pragma once

#include <memory>

#include "PdfDataSource.h"
#include "qzio/SimpleStreams.h"

namespace qz {

class PDFStreamSource : public PruvetPDF::IDataSource {
  public:
    explicit PDFStreamSource(std::shared_ptr<qzio::__ISimpleIStream> stream)
        : stream_(std::move(stream)) {}
    // The stream's length; throws std::runtime_error for a stream too long to address.
    int getSize() override;
    // Reads at the offset; 0 when the offset is negative or at or past the end, or the stream
    // cannot get there.
    int read(int offset, unsigned char* buffer, int length) override;

  private:
    std::shared_ptr<qzio::__ISimpleIStream> stream_;
};

}  // namespace qz
