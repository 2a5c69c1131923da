// Loading, parsing, measuring and closing one PDF page under the engine lock.
#include "RenderablePage.h"

#include <stdexcept>
#include <string>

#include "PdfEngine.h"
#include "PdfLog.h"

namespace PruvetPDF {

// A failed load throws before handle_ is set. The destructor does not run for an unfinished
// object, so there is no page to close.
RenderablePage::RenderablePage(const Document& document, int index) : index_(index) {
    EngineLock lock;
    FPDFEMB_PAGE handle = nullptr;
    FS_RESULT status = FPDFEMB_LoadPage(document.getHandle(), index, &handle);
    if (status != FPDFERR_SUCCESS) {
        throw std::runtime_error("FPDFEMB_LoadPage failed: " + std::to_string(status));
    }
    handle_ = handle;
}

RenderablePage::~RenderablePage() {
    EngineLock lock;
    if (!handle_) return;
    FS_RESULT status = FPDFEMB_ClosePage(handle_);
    if (status != FPDFERR_SUCCESS) {
        // The failure can only be logged, since an exception leaving a destructor would terminate
        // the process.
        logError("Closing page " + std::to_string(index_) + " failed with status " +
                 std::to_string(status));
    }
    handle_ = nullptr;
}

void RenderablePage::parse() {
    EngineLock lock;
    FS_RESULT status = FPDFEMB_StartParse(handle_, 0, nullptr);
    // Two statuses count as success here, FPDFERR_SUCCESS and FPDFERR_STATUS; any other one
    // throws.
    if (status != FPDFERR_SUCCESS && status != FPDFERR_STATUS) {
        throw std::runtime_error("Error parsing page " + std::to_string(index_) + " with status " +
                                 std::to_string(status));
    }
}

const Rect& RenderablePage::getBoundingBox() {
    // Once fetched, the box is returned without taking the lock or asking the engine again. The
    // reference points into this object and is valid as long as the page object lives.
    if (hasBoundingBox_) return boundingBox_;
    EngineLock lock;
    FPDFEMB_RECT box{};
    if (FPDFEMB_GetPageBBox(handle_, &box) != FPDFERR_SUCCESS) {
        throw std::runtime_error(
            "PruvetPDF/src/RenderablePage:72 Cannot get bounding box of "
            "page index " +
            std::to_string(index_));
    }
    // Because y grows upwards, the rectangle's y is the bottom edge and its height is top minus
    // bottom. A box with left 0, bottom 0, right 61200 and top 79200 becomes x 0, y 0, width
    // 61200, height 79200.
    boundingBox_ = Rect(box.left, box.bottom, box.right - box.left, box.top - box.bottom);
    // Set only after the box is stored, so a call that threw leaves nothing cached and the next
    // one asks the engine again.
    hasBoundingBox_ = true;
    return boundingBox_;
}

const Rect& RenderablePage::getContentBox() {
    if (hasContentBox_) return contentBox_;
    EngineLock lock;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (FPDFEMB_GetContentMargin(handle_, &left, &top, &right, &bottom, 0x00FFFFFF) !=
        FPDFERR_SUCCESS) {
        throw std::runtime_error(
            "PruvetPDF/src/RenderablePage:87 Cannot get content margin of "
            "page index " +
            std::to_string(index_));
    }
    // Built like the page box, with the bottom edge as y, so the two can be compared directly:
    // left 7200, bottom 7200, right 54000 and top 72000 give width 46800 and height 64800.
    contentBox_ = Rect(left, bottom, right - left, top - bottom);
    hasContentBox_ = true;
    return contentBox_;
}

}  // namespace PruvetPDF
