// One loaded page of a PDF document with its page box and content box, fetched on first use.
#pragma once

#include "PdfDocument.h"
#include "PdfRect.h"
#include "fpdfemb.h"

namespace PruvetPDF {

class RenderablePage {
  public:
    // Loads page `index` (0-based); throws std::runtime_error "FPDFEMB_LoadPage failed: N".
    RenderablePage(const Document& document, int index);
    // Closes the page; a failure is logged, never thrown.
    ~RenderablePage();
    RenderablePage(const RenderablePage&) = delete;
    RenderablePage& operator=(const RenderablePage&) = delete;

    // Prepares the page for drawing; throws std::runtime_error on failure.
    void parse();
    // The page box in hundredths of a point, y growing upwards.
    const Rect& getBoundingBox();
    int getWidth() { return getBoundingBox().width; }
    int getHeight() { return getBoundingBox().height; }
    // The box of the page's content against a white background, same units.
    const Rect& getContentBox();
    int getPageIndex() const { return index_; }
    FPDFEMB_PAGE getHandle() const { return handle_; }

  private:
    FPDFEMB_PAGE handle_ = nullptr;
    int index_;
    Rect boundingBox_;
    bool hasBoundingBox_ = false;
    Rect contentBox_;
    bool hasContentBox_ = false;
};

}  // namespace PruvetPDF
