// Decoding of book image resources for image proxies.
#include "qz/render/resources/ResourceImageLoader.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "model/Resource.h"
#include "qz/graphics/CairoResources.h"
#include "qz/pdf/PDFDocCache.h"

namespace qz {

namespace {

// Turns a resource into a drawable image by one of two routes, chosen by format. A PDF page is
// rendered from the request's parameters; other formats are decoded whole or as one tile, and an
// untiled result may then be cut to the clip by copying pixel rows into a new Cairo surface. The
// reported scale stays 0 when nothing was decoded.
constexpr uint32_t kPdfPageFormat = qzsdk::qzSymbol("pdf");

// A copy of the part of the image inside the rectangle (in its pixels); null when nothing of
// the image lies inside.
std::unique_ptr<__AbstractImage> cropDecodedImage(__CairoImage& image, const Rectangle& part) {
    // Rounding outward keeps partly covered edge pixels: a span from 10.4 to 20.2 becomes 10 to
    // 21, so 11 pixels. Clamping keeps the row copy inside the source.
    const int left = std::max(0, static_cast<int>(std::floor(part.left())));
    const int top = std::max(0, static_cast<int>(std::floor(part.top())));
    const int right = std::min(image.width(), static_cast<int>(std::ceil(part.right())));
    const int bottom = std::min(image.height(), static_cast<int>(std::ceil(part.bottom())));
    if (right <= left || bottom <= top) return nullptr;
    cairo_surface_t* source = image.surface();
    cairo_surface_t* cut = cairo_image_surface_create(cairo_image_surface_get_format(source),
                                                      right - left, bottom - top);
    // Cairo returns an error surface rather than null, so the status is checked before the pixel
    // data is used.
    if (cairo_surface_status(cut) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cut);
        return nullptr;
    }
    // Cairo requires a flush before pixels are read directly, and mark_dirty after they are
    // written.
    cairo_surface_flush(source);
    const int bytesPerPixel = 4;
    const int sourceStride = cairo_image_surface_get_stride(source);
    const int cutStride = cairo_image_surface_get_stride(cut);
    const uint8_t* from = cairo_image_surface_get_data(source);
    uint8_t* to = cairo_image_surface_get_data(cut);
    for (int y = top; y < bottom; ++y) {
        std::copy_n(from + static_cast<size_t>(y) * sourceStride + left * bytesPerPixel,
                    static_cast<size_t>(right - left) * bytesPerPixel,
                    to + static_cast<size_t>(y - top) * cutStride);
    }
    cairo_surface_mark_dirty(cut);
    return std::make_unique<__CairoImage>(cut, image.isGray());
}

}  // namespace

LoadedResourceImage loadResourceImage(uint32_t format, qzsdk::IResource& resource,
                                      const ImageParams& params, uint32_t) {
    LoadedResourceImage loaded;
    if (format == kPdfPageFormat) {
        // A page of a PDF resource is drawn at the request's scale and clip. The cache keeps
        // no reference to the resource, which the caller holds.
        const std::shared_ptr<qzsdk::IResource> held(std::shared_ptr<qzsdk::IResource>(),
                                                      &resource);
        loaded.image = PDFDocCache::renderResourcePage(held, params);
        if (loaded.image) loaded.scale = params.scale;
        return loaded;
    }
    // Only a scale between 0 and 1 shrinks the image; other values decode at full size.
    const float scale = params.scale > 0.0f && params.scale < 1.0f ? params.scale : 1.0f;
    ImageLoadOptions options;
    auto image = createImageFrom(static_cast<qzsdk::eImageFileFormat>(format), resource, nullptr, 0,
                                 &options, params.isTile != 0, params.tileRow, params.tileColumn,
                                 AbstractGC::defaultType(), scale);
    if (!image) return loaded;
    loaded.scale = params.scale;
    // A zero clip width means no cut. The clip is in unscaled units: at scale 0.5, a clip at x 100
    // and 200 wide covers pixels 50 to 150.
    if (params.isTile == 0 && params.clip.width != 0.0f) {
        const Rectangle& clip = params.clip;
        loaded.image = cropDecodedImage(*image, Rectangle{clip.x * scale, clip.y * scale,
                                                          clip.width * scale, clip.height * scale});
        return loaded;
    }
    loaded.image = std::move(image);
    return loaded;
}

}  // namespace qz
