// An open PDF document of the engine, read through a data source.
#pragma once

#include <string>

#include "FoxitFileAccess.h"
#include "PdfDataSource.h"
#include "fpdfemb.h"

namespace PruvetPDF {

class Document {
  public:
    // Loads the document from the source; `name` only serves the error text. Throws
    // std::invalid_argument "Cannot load PDF document <name>" when the engine refuses it.
    Document(const std::string& name, DataSourcePtr source);
    // Loads the document from a file; errors opening it propagate as std::runtime_error.
    explicit Document(const std::string& path);
    // Loads the document through an existing file access, sharing its source.
    Document(const std::string& name, const FoxitFileAccess& access);
    // Adopts an open engine document without owning it.
    Document(const std::string& name, FPDFEMB_DOCUMENT handle);
    // The copy shares the handle and the file access but never closes the document.
    Document(const Document& other);
    Document& operator=(const Document&) = delete;
    ~Document();

    int getPageCount() const;
    FPDFEMB_DOCUMENT getHandle() const;
    const std::string& getName() const;

  private:
    struct Record;
    void load();
    Record* record_;
};

}  // namespace PruvetPDF
