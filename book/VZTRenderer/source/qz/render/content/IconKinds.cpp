// Raster, anchored and vector icons: decoding, reading the vector icon format, copying and
// drawing.
#include "qz/render/content/IconKinds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qz/graphics/CairoResources.h"
#include "qz/graphics/ZRVObjects.h"
#include "qz/render/content/BoxPainting.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;

constexpr qzsdk::PropertyName kIconHorizontalOffset = qzsdk::qzSymbol("horizontal_offset");
constexpr qzsdk::PropertyName kIconVerticalOffset = qzsdk::qzSymbol("vertical_offset");
// The largest vector icon text read.
constexpr unsigned long long kMaxIconTextBytes = 16ull << 20;

// Saves the canvas state and restores it on every way out.
class IconCanvasState {
  public:
    explicit IconCanvasState(__AbstractCanvas& canvas) : canvas_(canvas) { canvas_.save(); }
    ~IconCanvasState() { canvas_.restore(); }
    // A copy would restore the canvas a second time for a single save.
    IconCanvasState(const IconCanvasState&) = delete;
    IconCanvasState& operator=(const IconCanvasState&) = delete;

  private:
    __AbstractCanvas& canvas_;
};

// The lines of an icon text, one value each; a line that does not convert leaves the value at
// its default.
class IconLines {
  public:
    // The text is copied, so the caller's buffer need not outlive the reader.
    IconLines(const char* text, size_t length) : text_(text, length) {}
    bool atEnd() const { return at_ >= text_.size(); }
    // Past the end this keeps returning an empty line and does not move, so the numeric readers
    // fall back to their defaults there. A blank line in the middle is still consumed and counts
    // as one value.
    std::string next() {
        const size_t end = text_.find('\n', at_);
        const size_t stop = end == std::string::npos ? text_.size() : end;
        std::string line = text_.substr(at_, stop - at_);
        at_ = stop == text_.size() ? stop : stop + 1;
        return line;
    }
    int nextInt(int fallback) {
        int v = fallback;
        // Conversion stops at the first character that does not fit, so "12 34" yields 12 and the
        // rest of the line is dropped.
        return std::sscanf(next().c_str(), "%d", &v) == 1 ? v : fallback;
    }
    uint32_t nextHex(uint32_t fallback) {
        unsigned v = fallback;
        return std::sscanf(next().c_str(), "%x", &v) == 1 ? v : fallback;
    }
    float nextFloat(float fallback) {
        float v = fallback;
        return std::sscanf(next().c_str(), "%f", &v) == 1 ? v : fallback;
    }

  private:
    std::string text_;
    // Start of the next unread line; it never exceeds the text length, which keeps the substr call
    // in next() within range.
    size_t at_ = 0;
};

// A colour whose alpha byte is zero is taken as plain RGB and made opaque: 0x336699 becomes
// 0xff336699, while 0x80336699 keeps its alpha. Callers test for 0 first, because here 0 would
// turn into opaque black.
uint32_t opaqueIconColor(uint32_t color) {
    return color < 0x1000000u ? color | 0xff000000u : color;
}

// A missing property list, or a value that is not a number, counts as an offset of 0.
float iconOffset(const std::shared_ptr<qzsdk::__PropertyList>& properties,
                 qzsdk::PropertyName name) {
    if (!properties) return 0.0f;
    const PropertyValue v = properties->getProperty(name);
    return v.isNumber() ? v.asFloat() : 0.0f;
}

std::shared_ptr<__AbstractImage> decodeIconImage(uint32_t format,
                                                 const std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                                 int graphicsContextType) {
    if (!stream) return nullptr;
    // Type 0 stands for the default graphics context; other values are passed on unchanged.
    const AbstractGC::GCType type =
        graphicsContextType == 0 ? AbstractGC::defaultType() : graphicsContextType;
    return createImage(static_cast<qzsdk::eImageFileFormat>(format), stream, nullptr, 0, nullptr,
                       type);
}

}  // namespace

// Raster icons.

ImageIcon::ImageIcon(uint32_t format, const std::shared_ptr<qzio::__ISimpleIStream>& stream,
                     int graphicsContextType) {
    setImage(decodeIconImage(format, stream, graphicsContextType));
}

ImageIcon::ImageIcon(std::shared_ptr<__AbstractImage> image) {
    setImage(std::move(image));
}

void ImageIcon::setImage(std::shared_ptr<__AbstractImage> image) {
    image_ = std::move(image);
    // The natural size is taken only from a decoded image. Without one it stays 0 x 0, and
    // setWidth and setHeight then do nothing because they would divide by it.
    if (image_) setNaturalSize(image_->width(), image_->height());
}

void ImageIcon::draw(__AbstractCanvas& canvas, float x, float y) {
    if (!image_) return;
    IconCanvasState state(canvas);
    const GenericMatrix33<double>& t = getTransform();
    // An unscaled, unturned icon at the origin needs no matrix change, so the three calls are
    // skipped. Otherwise the state guard takes them back on return.
    if (getScale() != 1.0 || x != 0.0f || y != 0.0f || t.type != kMatrixIdentity) {
        canvas.translate(x, y);
        canvas.scale(static_cast<float>(getScale()), static_cast<float>(getScale()));
        canvas.transform(t);
    }
    drawResource(&canvas, image_.get(), 0, 0, 0, 0);
}

// The copy shares the decoded image but has its own scale, transform and mutex. The constructor
// sets only the natural size, so copySettingsFrom must follow to carry over the rest.
std::shared_ptr<Icon> ImageIcon::clone() const {
    auto copy = std::make_shared<ImageIcon>(image_);
    copy->copySettingsFrom(*this);
    return copy;
}

NonScalableIcon::NonScalableIcon(uint32_t format,
                                 const std::shared_ptr<qzio::__ISimpleIStream>& stream,
                                 const std::shared_ptr<qzsdk::__PropertyList>& properties)
    : anchorX_(iconOffset(properties, kIconHorizontalOffset)),
      anchorY_(iconOffset(properties, kIconVerticalOffset)) {
    // The context type is fixed at 0 here, so handles are decoded for the default graphics context
    // whatever type the caller of getBuiltinIcon asked for.
    setImage(decodeIconImage(format, stream, 0));
}

NonScalableIcon::NonScalableIcon(std::shared_ptr<__AbstractImage> image, float anchorX,
                                 float anchorY)
    : anchorX_(anchorX), anchorY_(anchorY) {
    setImage(std::move(image));
}

// At 90 or 270 degrees the picture's axes change places, so the two anchor getters swap their
// offsets: with offsets 4 and 10, getAnchorX returns 10 and getAnchorY returns 4.
bool NonScalableIcon::isQuarterTurned() const {
    const int degrees = rotationDegrees(getTransform());
    return degrees == 90 || degrees == 270;
}

double NonScalableIcon::getAnchorX() const {
    return (isQuarterTurned() ? anchorY_ : anchorX_) * getScale();
}

double NonScalableIcon::getAnchorY() const {
    return (isQuarterTurned() ? anchorX_ : anchorY_) * getScale();
}

// This override is needed because ImageIcon::clone would return a plain ImageIcon, losing the
// anchor and the fixed scale.
std::shared_ptr<Icon> NonScalableIcon::clone() const {
    auto copy = std::make_shared<NonScalableIcon>(getImage(), anchorX_, anchorY_);
    copy->copySettingsFrom(*this);
    return copy;
}

// Vector icons.

VectorIcon::VectorIcon(std::shared_ptr<ZRVImage> picture) : picture_(std::move(picture)) {
    // Without a picture the natural size stays 0 x 0 and draw returns at once.
    if (picture_) setNaturalSize(picture_->width(), picture_->height());
}

void VectorIcon::draw(__AbstractCanvas& canvas, float x, float y) {
    if (!picture_) return;
    IconCanvasState state(canvas);
    canvas.translate(x, y);
    if (getTransform().type != kMatrixIdentity) canvas.transform(getTransform());
    // The scale is applied here: the shared picture is never changed.
    if (std::fabs(getScale() - 1.0) >= 1e-4)
        canvas.scale(static_cast<float>(getScale()), static_cast<float>(getScale()));
    ZRVDrawContext context;
    // The tint travels in the draw context instead of being written into the shapes, since other
    // icons may be drawing the same picture with another colour.
    context.color = tint_;
    picture_->draw(canvas, context);
}

std::shared_ptr<Icon> VectorIcon::clone() const {
    auto copy = std::make_shared<VectorIcon>(picture_);
    copy->copySettingsFrom(*this);
    // copySettingsFrom knows only the fields of Icon, so the tint has to be copied separately.
    copy->tint_ = tint_;
    return copy;
}

std::shared_ptr<ZRVImage> readVectorIconPicture(const char* text, size_t length) {
    if (text == nullptr) return nullptr;
    IconLines lines(text, length);
    const int width = lines.nextInt(0);
    const int height = lines.nextInt(0);
    const int paths = lines.nextInt(0);
    // The counts come from the resource: they are checked before anything is allocated.
    if (paths <= 0 || paths > kMaxIconPaths) return nullptr;
    // Negative sizes are raised to 0 rather than rejected.
    auto picture = std::make_shared<ZRVImage>(static_cast<float>(std::max(width, 0)),
                                              static_cast<float>(std::max(height, 0)));
    // Text that ends early is not an error: the paths read so far are kept, even if more were
    // declared.
    for (int p = 0; p < paths && !lines.atEnd(); ++p) {
        // An unreadable colour line becomes opaque black, so only a value that reads as 0 switches
        // the stroke or fill off.
        const uint32_t stroke = lines.nextHex(0xff000000u);
        const uint32_t fill = lines.nextHex(0xff000000u);
        const int strokeWidth = lines.nextInt(0);
        const int count = lines.nextInt(0);
        // One bad count rejects the whole picture, including the paths already read. The check
        // comes before reserve so that a count from the resource cannot force a huge allocation.
        if (count < 0 || count > kMaxIconPathValues) return nullptr;
        auto commands = std::make_shared<ZRVCommandList>();
        commands->reserve(static_cast<size_t>(count));
        for (int i = 0; i < count && !lines.atEnd(); ++i) commands->push_back(lines.nextFloat(0.0f));
        std::unique_ptr<ZRVShape> shape = std::make_unique<ZRVPath>(std::move(commands));
        // The mode starts at none and is raised by the fill, then by the stroke. The stroke step
        // looks at the fill again because it overwrites the mode: it must choose the combined mode
        // or the fill would be lost.
        shape->paintMode = kPaintNone;
        if (fill != 0) {
            shape->fillColor = opaqueIconColor(fill);
            shape->paintMode = kPaintFillNonZero;
        }
        if (stroke != 0) {
            shape->strokeColor = opaqueIconColor(stroke);
            shape->strokeWidth = static_cast<float>(strokeWidth);
            shape->paintMode = fill != 0 ? kPaintFillNonZeroStroke : kPaintStroke;
        } else {
            // A path that is not stroked draws no outline.
            shape->strokeColor = 0;
        }
        picture->addChild(shape);
    }
    return picture;
}

std::shared_ptr<ZRVImage> readVectorIconPicture(qzio::__ISimpleIStream& stream) {
    const unsigned long long length = stream.dataLength();
    // The limit is checked before the buffer is allocated, and it also keeps the length small
    // enough for the cast to unsigned below.
    if (length == 0 || length > kMaxIconTextBytes) return nullptr;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    // The length covers the whole stream, so reading has to start at its beginning wherever the
    // position was left.
    stream.seekAbsolute(0);
    const unsigned read = stream.readBytes(bytes.data(), static_cast<unsigned>(length));
    // The number of bytes actually read is passed on, not the expected length, so a short read
    // does not add the buffer's zero bytes to the text.
    return readVectorIconPicture(reinterpret_cast<const char*>(bytes.data()), read);
}

}  // namespace qz
