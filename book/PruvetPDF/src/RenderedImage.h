// A pixel buffer in one of six layouts into which the engine draws a page at any scale and
// offset, optionally clipped; over the caller's buffer or its own pixels.
#pragma once

#include <boost/shared_ptr.hpp>
#include <iosfwd>
#include <vector>

#include "PdfRect.h"
#include "RenderablePage.h"

namespace PruvetPDF {

// Format codes: 0 RGB, 1 and 2 RGB with a fourth byte, 3 and 4 BGR with a fourth byte, 5 gray.
class RenderedImage {
  public:
    // Throws std::logic_error for an unknown format and std::invalid_argument for a stride
    // below width × bytes per pixel. Without a buffer the image owns white pixels.
    RenderedImage(int width, int height, int format, int rotation, unsigned char* buffer,
                  int stride);

    // Draws the whole page scaled into the render box (x, y, width, height), only inside the
    // clip when one is given. Throws std::runtime_error when the engine fails.
    void render(const boost::shared_ptr<RenderablePage>& page, const Rect& box);
    void render(const boost::shared_ptr<RenderablePage>& page, const Rect& box, const Rect& clip);
    void render(const boost::shared_ptr<RenderablePage>& page, int x, int y, double scaleX,
                double scaleY);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    int getStride() const { return stride_; }
    int getFormat() const { return format_; }
    int getBytesPerPixel() const { return bytesPerPixel_; }
    int getRotation() const { return rotation_; }
    unsigned char* getPixels();
    int getByteSize() const { return width_ * height_ * bytesPerPixel_; }
    int getPageIndex() const;

    void getPixel(int x, int y, unsigned char* out, int outLength);
    void setPixel(int x, int y, const unsigned char* bytes);
    void setPixel(int x, int y, double red, double green, double blue, double alpha);
    void fill(double red, double green, double blue, double alpha);
    // The pixel that page point (x, y), in hundredths of a point, falls on.
    void getPixelCoordinates(int pageX, int pageY, int& outX, int& outY);
    void releasePage();
    // Plain-text PPM of an RGB image.
    void writePPM(std::ostream& out);

  private:
    void renderBox(const boost::shared_ptr<RenderablePage>& page, const Rect& box,
                   const Rect* clip);
    unsigned char* pixelAt(int x, int y);

    boost::shared_ptr<RenderablePage> page_;
    int width_;
    int height_;
    int format_;
    int rotation_;
    int stride_;
    int bytesPerPixel_;
    bool rendered_ = false;
    unsigned char* external_;
    std::vector<unsigned char> pixels_;
};

}  // namespace PruvetPDF
