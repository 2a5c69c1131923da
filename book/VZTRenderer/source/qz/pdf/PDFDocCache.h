// The process-wide cache of open PDF documents of book resources, and the renderer's one way
// to draw a page of a PDF resource.
#pragma once

#include <memory>

#include "qz/graphics/Canvas.h"
#include "qz/pdf/PDFDoc.h"
#include "qz/graphics/ImageParams.h"

namespace qzsdk {
class IResource;
}

namespace qz {

class PDFDocCache {
  public:
    // Draws the page of the resource that its "page_index" names (0 by default) at the
    // parameters' scale and clip. Null without a resource, stream, pages or such a page, or
    // for an image type other than the default; errors of the PDF side propagate.
    static std::unique_ptr<__AbstractImage> renderResourcePage(
        std::shared_ptr<qzsdk::IResource> resource, ImageParams params,
        int imageType = AbstractGC::defaultType());
    // The open document of the resource, from the cache or opened now (null without a
    // resource or stream).
    static std::shared_ptr<PDFDoc> getDocument(const std::shared_ptr<qzsdk::IResource>& resource);
    // Forgets every entry; documents live on while someone holds them.
    static void clear();
};

}  // namespace qz
