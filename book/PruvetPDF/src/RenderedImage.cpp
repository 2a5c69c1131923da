// Rendering pages into pixel buffers, pixel access and PPM output.
#include "RenderedImage.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>

#include "PdfEngine.h"
#include "PdfLog.h"

namespace PruvetPDF {

namespace {

// Turns a page into pixels through the embedded engine and gives access to the resulting bytes.
// The constructor settles the layout and stride; the public render overloads then funnel into
// renderBox, which wraps the buffer in an engine bitmap for the length of one drawing. A drawing
// leaves its page in page_ and sets rendered_, and getPageIndex and getPixelCoordinates throw
// while that flag is unset. releasePage undoes both, while the pixels stay readable and writable.
struct PixelFormat {
    int bytesPerPixel;
    int sdkFormat;
    bool blueFirst;
};

// The format code is the index into the table, so the order of the rows defines the codes and must
// not change. The table is static, which keeps the returned pointer valid after the call. Codes
// outside 0 to 5 give null, which callers turn into an exception.
const PixelFormat* findPixelFormat(int code) {
    static const PixelFormat kFormats[] = {
        {3, FPDFDIB_RGB, false}, {4, FPDFDIB_RGBx, false}, {4, FPDFDIB_RGBA, false},
        {4, FPDFDIB_BGRx, true}, {4, FPDFDIB_BGRA, true},  {1, FPDFDIB_8BPP, false},
    };
    if (code < 0 || code > 5) return nullptr;
    return &kFormats[code];
}

// Scales 0 to 1 onto 0 to 255 and truncates instead of rounding: 0.5 gives 127.5 and so 127, and
// 1.0 gives 255. The value must lie in that range for the product to fit a byte.
unsigned char channelByte(double value) {
    return static_cast<unsigned char>(value * 255);
}

}  // namespace

RenderedImage::RenderedImage(int width, int height, int format, int rotation, unsigned char* buffer,
                             int stride)
    : width_(width), height_(height), format_(format), rotation_(rotation), external_(buffer) {
    const PixelFormat* pixel = findPixelFormat(format);
    if (!pixel) {
        throw std::logic_error("Unhandled case for bitmap format " + std::to_string(format) +
                               ": cannot set bytesPerPixel_");
    }
    bytesPerPixel_ = pixel->bytesPerPixel;
    if (!external_) {
        // Widening the width first makes the whole product a size_t, so a large image does not
        // overflow int here.
        pixels_.assign(static_cast<size_t>(width) * height * bytesPerPixel_, 255);
    }
    int minimum = bytesPerPixel_ * width;
    // A stride of 0 asks for tightly packed rows. Ten RGB pixels need 30 bytes, so 28 is refused,
    // as is a negative stride.
    if (stride != 0 && stride < minimum) {
        throw std::invalid_argument("Stride argument of " + std::to_string(stride) + " bytes " +
                                    "too small.  Minimum " + std::to_string(minimum) + " bytes " +
                                    "for width of " + std::to_string(width) + " pixels, " + "at " +
                                    std::to_string(bytesPerPixel_) + " bytes per pixel");
    }
    stride_ = stride != 0 ? stride : minimum;
}

void RenderedImage::render(const boost::shared_ptr<RenderablePage>& page, const Rect& box) {
    renderBox(page, box, nullptr);
}

void RenderedImage::render(const boost::shared_ptr<RenderablePage>& page, const Rect& box,
                           const Rect& clip) {
    renderBox(page, box, &clip);
}

void RenderedImage::render(const boost::shared_ptr<RenderablePage>& page, int x, int y,
                           double scaleX, double scaleY) {
    // The scales multiply the image's own size, not the page's: a width of 600 with scaleX 1.5
    // gives a box 900 wide, which runs past the image.
    renderBox(page,
              Rect(x, y, static_cast<int>(width_ * scaleX), static_cast<int>(height_ * scaleY)),
              nullptr);
}

void RenderedImage::renderBox(const boost::shared_ptr<RenderablePage>& page, const Rect& box,
                              const Rect* clip) {
    // Shares ownership of the page, because later index and coordinate queries go back to it.
    page_ = page;
    EngineLock lock;
    const PixelFormat* pixel = findPixelFormat(format_);
    if (!pixel) {
        throw std::logic_error("Unhandled case for bitmap format " + std::to_string(format_) +
                               ": cannot set Foxit DIB format");
    }
    FPDFEMB_BITMAP bitmap = nullptr;
    if (FPDFEMB_CreateDIB(width_, height_, pixel->sdkFormat, getPixels(), stride_, &bitmap) !=
        FPDFERR_SUCCESS) {
        throw std::runtime_error("FPDFEMB_CreateDIB");
    }
    FPDFEMB_RECT sdkClip{};
    if (clip) {
        // The engine wants two corners where Rect holds a corner and a size: a clip at 10, 20
        // sized 30 by 40 becomes 10, 20, 40, 60.
        sdkClip = FPDFEMB_RECT{clip->x, clip->y, clip->x + clip->width, clip->y + clip->height};
    }
    FS_RESULT status =
        FPDFEMB_StartRender(bitmap, page->getHandle(), box.x, box.y, box.width, box.height,
                            rotation_, FPDFEMB_ANNOT, clip ? &sdkClip : nullptr, nullptr);
    if (status != FPDFERR_SUCCESS) {
        // The bitmap has no owner that would release it when the exception leaves, so it is
        // destroyed first.
        FPDFEMB_DestroyDIB(bitmap);
        throw std::runtime_error("FPDFEMB_StartRender: error status " + std::to_string(status));
    }
    FS_RESULT destroyed = FPDFEMB_DestroyDIB(bitmap);
    if (destroyed != FPDFERR_SUCCESS) {
        // The drawing has already succeeded by now, so a failed clean-up is logged and not thrown.
        logError("Error destroying the DIB: " + std::to_string(destroyed));
    }
    rendered_ = true;
}

unsigned char* RenderedImage::getPixels() {
    return external_ ? external_ : pixels_.data();
}

int RenderedImage::getPageIndex() const {
    if (!rendered_) {
        throw std::invalid_argument(
            "Attempt to call getPageIndex() on a image that has never been rendered from a page");
    }
    return page_->getPageIndex();
}

unsigned char* RenderedImage::pixelAt(int x, int y) {
    return getPixels() +
           static_cast<size_t>(bytesPerPixel_) * (x + static_cast<size_t>(y) * width_);
}

// Copies the smaller of the two lengths: with four bytes of room and an RGB image, the fourth byte
// of out stays as it was. outLength must not be negative, since it is converted to size_t.
void RenderedImage::getPixel(int x, int y, unsigned char* out, int outLength) {
    std::memcpy(out, pixelAt(x, y), static_cast<size_t>(std::min(outLength, bytesPerPixel_)));
}

void RenderedImage::setPixel(int x, int y, const unsigned char* bytes) {
    std::memcpy(pixelAt(x, y), bytes, static_cast<size_t>(bytesPerPixel_));
}

void RenderedImage::setPixel(int x, int y, double red, double green, double blue, double alpha) {
    bool blueFirst = format_ == 3 || format_ == 4;
    // For formats 3 and 4 the first and third bytes swap: opaque red becomes 0, 0, 255, 255. The
    // other overload copies bytesPerPixel_ of these bytes, so RGB drops alpha.
    unsigned char bytes[4] = {channelByte(blueFirst ? blue : red), channelByte(green),
                              channelByte(blueFirst ? red : blue), channelByte(alpha)};
    setPixel(x, y, bytes);
}

void RenderedImage::fill(double red, double green, double blue, double alpha) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) setPixel(x, y, red, green, blue, alpha);
    }
}

void RenderedImage::getPixelCoordinates(int pageX, int pageY, int& outX, int& outY) {
    if (!rendered_) {
        throw std::invalid_argument(
            "Cannot call RenderedImage::getPixelCoordinates until the instance has been rendered");
    }
    EngineLock lock;
    FPDFEMB_POINT point{pageX, pageY};
    // Converts the point in place, taking the whole image as the page's area rather than the box
    // of the last drawing.
    FPDFEMB_PageToDevicePoint(page_->getHandle(), 0, 0, width_, height_, rotation_, &point);
    outX = std::clamp(point.x, 0, width_);
    outY = std::clamp(point.y, 0, height_);
}

void RenderedImage::releasePage() {
    page_.reset();
    // The flag has to fall together with the pointer, or the checks on it would let a null page
    // through.
    rendered_ = false;
}

void RenderedImage::writePPM(std::ostream& out) {
    // Format 0 is the one layout with exactly three bytes in red, green, blue order, as the loop
    // below assumes.
    if (format_ != 0) throw std::invalid_argument("writePPM only works for RGB format images");
    out << "P3" << std::endl << width_ << " " << height_ << std::endl << 255 << std::endl;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const unsigned char* p = pixelAt(x, y);
            // The int conversions print numbers; a plain unsigned char would go out as a
            // character.
            out << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " " << std::endl;
        }
    }
}

}  // namespace PruvetPDF
