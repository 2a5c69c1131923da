// The kinds of built-in icons: raster pictures, raster pictures with a hot spot that ignore
// scaling (selection handles), and vector pictures read from the line-based icon format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qz/render/content/Icon.h"

namespace qzio {
class __ISimpleIStream;
}
namespace qzsdk {
class __PropertyList;
}

namespace qz {

class __AbstractImage;
class ZRVImage;

// The most paths and values a vector icon may declare; a picture that declares more is not
// read.
inline constexpr int kMaxIconPaths = 1024;
inline constexpr int kMaxIconPathValues = 1 << 16;

class ImageIcon : public Icon {
  public:
    // Decodes the stream in the format for the graphics-context type; an icon without image
    // (size 0 x 0, draws nothing) when that fails.
    ImageIcon(uint32_t format, const std::shared_ptr<qzio::__ISimpleIStream>& stream,
              int graphicsContextType);
    explicit ImageIcon(std::shared_ptr<__AbstractImage> image);
    void draw(__AbstractCanvas& canvas, float x, float y) override;
    std::shared_ptr<Icon> clone() const override;
    const std::shared_ptr<__AbstractImage>& getImage() const { return image_; }

  protected:
    ImageIcon() = default;
    void setImage(std::shared_ptr<__AbstractImage> image);

  private:
    std::shared_ptr<__AbstractImage> image_;
};

// A selection handle's picture: it keeps its scale, and its anchor follows quarter turns.
class NonScalableIcon : public ImageIcon {
  public:
    NonScalableIcon(uint32_t format, const std::shared_ptr<qzio::__ISimpleIStream>& stream,
                    const std::shared_ptr<qzsdk::__PropertyList>& properties);
    NonScalableIcon(std::shared_ptr<__AbstractImage> image, float anchorX, float anchorY);
    void setScale(double) override {}
    double getAnchorX() const override;
    double getAnchorY() const override;
    std::shared_ptr<Icon> clone() const override;

  private:
    bool isQuarterTurned() const;

    float anchorX_ = 0.0f;
    float anchorY_ = 0.0f;
};

class VectorIcon : public Icon {
  public:
    // The picture is shared with every copy of the icon and never changed.
    explicit VectorIcon(std::shared_ptr<ZRVImage> picture);
    int getKind() const override { return 1; }
    int getTintKind() const override { return 1; }
    // Draws every shape in the colour (0xAARRGGBB); a colour without alpha removes the tint.
    void setColor(uint32_t color) override { tint_ = color; }
    void draw(__AbstractCanvas& canvas, float x, float y) override;
    std::shared_ptr<Icon> clone() const override;
    const std::shared_ptr<ZRVImage>& getPicture() const { return picture_; }

  protected:
    // Replaces the picture (pictures built in code); the natural size is left to the caller.
    void setPicture(std::shared_ptr<ZRVImage> picture) { picture_ = std::move(picture); }

  private:
    std::shared_ptr<ZRVImage> picture_;
    uint32_t tint_ = 0;
};

// Reads a vector icon picture (size, path count, then per path stroke colour, fill colour,
// stroke width, value count and values, one value a line). Null when the path count is not
// positive or a count is beyond the limits.
std::shared_ptr<ZRVImage> readVectorIconPicture(const char* text, size_t length);
// The same from a stream, read whole.
std::shared_ptr<ZRVImage> readVectorIconPicture(qzio::__ISimpleIStream& stream);

}  // namespace qz
