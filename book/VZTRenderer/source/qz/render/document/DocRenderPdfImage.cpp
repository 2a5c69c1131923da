// The document renderer's page images of PDF resources, from the process-wide PDF document
// cache.
#include "model/Resource.h"
#include "qz/pdf/PDFDocCache.h"
#include "qz/render/layout/DocumentRender.h"
#include "qzsdk/PropertyList.h"

namespace qz {

// Turns a PDF resource into an image of its page at the given scale through PDFDocCache, and
// answers null for a missing resource, one without a property list, or one whose format is absent,
// not a symbol, or a symbol other than pdf.
std::unique_ptr<__AbstractImage> DocumentRender::getPdfImage(
    const std::shared_ptr<qzsdk::IResource>& resource, float scale) const {
    if (!resource) return nullptr;
    std::shared_ptr<qzsdk::__PropertyList> properties = resource->getPropertyList();
    if (!properties) return nullptr;
    const qzsdk::PropertyValue format = properties->getPropertyDefault(
        qzsdk::qzSymbol("format"), qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("null")));
    if (!format.isSymbol() || format.asUnsignedInt() != qzsdk::qzSymbol("pdf")) return nullptr;
    ImageParams params;
    params.scale = scale;
    return PDFDocCache::renderResourcePage(resource, params);
}

}  // namespace qz
