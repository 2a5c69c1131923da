// Adapts a PDF data source to the engine's file-access record. Copies share one record and
// one source.
#pragma once

#include <boost/shared_ptr.hpp>

#include "PdfDataSource.h"
#include "fpdfemb.h"

namespace PruvetPDF {

class FoxitFileAccess {
  public:
    explicit FoxitFileAccess(DataSourcePtr source);
    FoxitFileAccess(const FoxitFileAccess& other);
    FoxitFileAccess& operator=(const FoxitFileAccess& other);
    ~FoxitFileAccess();

    // The record the engine reads through while a document is open.
    FPDFEMB_FILE_ACCESS* getFileAccess() const;
    // Makes the record answer every later call with nothing (size 0, read failure) without
    // touching the source, and keeps it alive for the rest of the process.
    void detach();

  private:
    struct Shared;
    Shared* shared_;
};

}  // namespace PruvetPDF
