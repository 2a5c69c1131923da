// Loading, adopting, copying and closing engine documents, all under the engine lock.
#include "PdfDocument.h"

#include <boost/make_shared.hpp>
#include <memory>
#include <stdexcept>

#include "PdfEngine.h"

namespace PruvetPDF {

struct Document::Record {
    std::string name;
    FPDFEMB_DOCUMENT handle = nullptr;
    bool owning = false;
    FoxitFileAccess access;
};

// If load throws, the destructor does not run because construction never finished; load itself
// frees the record in that case.
Document::Document(const std::string& name, DataSourcePtr source)
    : record_(new Record{name, nullptr, false, FoxitFileAccess(std::move(source))}) {
    load();
}

Document::Document(const std::string& path)
    : Document(path, DataSourcePtr(boost::make_shared<StdioFileSource>(path))) {}

Document::Document(const std::string& name, const FoxitFileAccess& access)
    : record_(new Record{name, nullptr, false, access}) {
    load();
}

Document::Document(const std::string& name, FPDFEMB_DOCUMENT handle)
    : record_(new Record{name, handle, false, FoxitFileAccess(DataSourcePtr())}) {}

Document::Document(const Document& other) {
    EngineLock lock;
    // The copy is marked as not owning, so a handle is closed only by the Document that loaded it.
    // The copy's handle is therefore usable only as long as that Document lives.
    record_ = new Record{other.record_->name, other.record_->handle, false, other.record_->access};
}

Document::~Document() {
    EngineLock lock;
    // The document is closed before the record is deleted, because the record holds the file
    // access through which the engine reads.
    if (record_->owning) FPDFEMB_CloseDocument(record_->handle);
    record_->handle = nullptr;
    record_->owning = false;
    delete record_;
}

void Document::load() {
    // Owns the record until loading has succeeded, so a throw from initialize or from the refusal
    // below deletes it. The release at the end hands it back to the destructor.
    std::unique_ptr<Record> guard(record_);
    EngineLock lock;
    // Starts the engine if needed; it takes the same lock again, which works because the mutex is
    // recursive.
    initialize();
    FPDFEMB_DOCUMENT handle = nullptr;
    if (FPDFEMB_StartLoadDocument(record_->access.getFileAccess(), nullptr, &handle, nullptr) !=
        FPDFERR_SUCCESS) {
        throw std::invalid_argument("Cannot load PDF document " + record_->name);
    }
    record_->handle = handle;
    record_->owning = true;
    guard.release();
}

int Document::getPageCount() const {
    EngineLock lock;
    return FPDFEMB_GetPageCount(record_->handle);
}

FPDFEMB_DOCUMENT Document::getHandle() const {
    return record_->handle;
}

const std::string& Document::getName() const {
    return record_->name;
}

}  // namespace PruvetPDF
