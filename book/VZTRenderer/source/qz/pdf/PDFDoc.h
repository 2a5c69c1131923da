// The renderer's PDF documents and pages: a document hands out its pages, shared while they
// live; a page renders itself into a new grey image that keeps the page, and so the document,
// alive.
#pragma once

#include <memory>
#include <vector>

#include "qz/graphics/Canvas.h"
#include "qz/graphics/SourceResource.h"
#include "qz/graphics/ImageParams.h"
#include "qzio/SimpleStreams.h"

namespace qz {

class PDFPage;

class PDFDoc {
  public:
    virtual ~PDFDoc() = default;
    virtual int getPageCount() { return pageCount_; }
    // The page at that index, shared with every other holder while it lives; empty when the
    // index is outside the document.
    virtual std::shared_ptr<PDFPage> getPage(unsigned index, std::shared_ptr<PDFDoc> self) = 0;
    virtual bool hasPages() = 0;

    // Opens the PDF in the stream; throws std::invalid_argument when it is not one.
    static std::unique_ptr<PDFDoc> create(std::shared_ptr<qzio::__ISimpleIStream> stream);

  protected:
    int pageCount_ = 0;
    std::vector<std::weak_ptr<PDFPage>> pages_;
};

class PDFPage : public CSourceResource {
  public:
    explicit PDFPage(std::shared_ptr<PDFDoc> document) : document_(std::move(document)) {}
    // Width and height in points.
    virtual void getSize(float& width, float& height) = 0;
    // Renders the page at the parameters' scale and clip into a new image of that image type;
    // null for an image type the page does not produce. A buffer given must come from malloc
    // and hold width × height bytes; the call takes it over.
    virtual std::unique_ptr<__AbstractImage> render(ImageParams params,
                                                    std::shared_ptr<PDFPage> self, int imageType,
                                                    unsigned char* buffer) = 0;

  protected:
    std::shared_ptr<PDFDoc> document_;
};

}  // namespace qz
