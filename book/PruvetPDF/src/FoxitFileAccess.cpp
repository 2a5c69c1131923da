// The engine's file-access callbacks over a data source; no exception crosses into the engine.
#include "FoxitFileAccess.h"

#include <climits>
#include <exception>
#include <string>

#include "PdfEngine.h"
#include "PdfLog.h"

namespace PruvetPDF {

namespace {

// The user field holds the bare pointer the constructor took from its source, so the cast is valid
// only while a Shared still owns that source.
IDataSource* sourceOfRecord(FPDFEMB_FILE_ACCESS* record) {
    return static_cast<IDataSource*>(record->user);
}

unsigned int accessGetSize(FPDFEMB_FILE_ACCESS* record) {
    try {
        int size = sourceOfRecord(record)->getSize();
        // A negative or zero size is reported as 0, so the conversion to unsigned cannot turn -1
        // into a huge length.
        return size > 0 ? static_cast<unsigned int>(size) : 0;
    } catch (const std::exception& e) {
        logError(std::string("Caught: ") + e.what());
    } catch (...) {
        logError("Caught unknown exception.");
    }
    return 0;
}

FS_RESULT accessReadBlock(FPDFEMB_FILE_ACCESS* record, void* buffer, unsigned int offset,
                          unsigned int size) {
    // Offsets and sizes beyond what a source can address are a failure, not a wrapped value.
    if (offset > static_cast<unsigned int>(INT_MAX) || size > static_cast<unsigned int>(INT_MAX)) {
        return FPDFERR_ERROR;
    }
    try {
        int got = sourceOfRecord(record)->read(
            static_cast<int>(offset), static_cast<unsigned char*>(buffer), static_cast<int>(size));
        // A short read is a failure: if 4096 bytes are asked for and the source delivers 100, the
        // engine gets FPDFERR_ERROR, even though the buffer may already be partly filled.
        return got == static_cast<int>(size) ? FPDFERR_SUCCESS : FPDFERR_ERROR;
    } catch (const std::exception& e) {
        logError(std::string("Caught: ") + e.what());
    } catch (...) {
        logError("Caught unknown exception.");
    }
    return FPDFERR_ERROR;
}

unsigned int detachedGetSize(FPDFEMB_FILE_ACCESS*) {
    return 0;
}
FS_RESULT detachedReadBlock(FPDFEMB_FILE_ACCESS*, void*, unsigned int, unsigned int) {
    return FPDFERR_ERROR;
}

boost::shared_ptr<FPDFEMB_FILE_ACCESS>& detachedRecord() {
    static boost::shared_ptr<FPDFEMB_FILE_ACCESS> record;
    return record;
}

}  // namespace

// Each FoxitFileAccess owns its own Shared, but the two pointers inside are reference counted, so
// copies lead to the same record and the same source. Holding the source here keeps the record's
// user pointer valid.
struct FoxitFileAccess::Shared {
    boost::shared_ptr<FPDFEMB_FILE_ACCESS> record;
    DataSourcePtr source;
};

FoxitFileAccess::FoxitFileAccess(DataSourcePtr source) {
    EngineLock lock;
    boost::shared_ptr<FPDFEMB_FILE_ACCESS> record(new FPDFEMB_FILE_ACCESS{});
    // The pointer must be taken before the source is moved into Shared below; after the move this
    // parameter would be empty.
    record->user = source.get();
    record->GetSize = accessGetSize;
    record->ReadBlock = accessReadBlock;
    shared_ = new Shared{record, std::move(source)};
}

FoxitFileAccess::FoxitFileAccess(const FoxitFileAccess& other) {
    EngineLock lock;
    // Copies the two shared pointers, not the record itself, so detaching through one copy takes
    // effect in the others as well.
    shared_ = new Shared(*other.shared_);
}

FoxitFileAccess& FoxitFileAccess::operator=(const FoxitFileAccess& other) {
    EngineLock lock;
    if (this != &other) *shared_ = *other.shared_;
    return *this;
}

FoxitFileAccess::~FoxitFileAccess() {
    EngineLock lock;
    delete shared_;
}

FPDFEMB_FILE_ACCESS* FoxitFileAccess::getFileAccess() const {
    EngineLock lock;
    return shared_->record.get();
}

void FoxitFileAccess::detach() {
    EngineLock lock;
    // The callbacks are replaced in the shared record, whose address the engine may still hold.
    // The replacements ignore their arguments and never follow the user pointer, so the record may
    // outlive the source.
    shared_->record->GetSize = detachedGetSize;
    shared_->record->ReadBlock = detachedReadBlock;
    detachedRecord() = shared_->record;
}

}  // namespace PruvetPDF
