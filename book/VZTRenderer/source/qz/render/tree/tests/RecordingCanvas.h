// A canvas for tests that draws nothing and records the name of each call it receives.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/graphics/Canvas.h"

namespace qztest {

class NullGC : public qz::AbstractGC {
  public:
    GCType type() const override { return 0; }
    bool equals(const qz::AbstractGC&) const override { return false; }
    bool isValid() const override { return true; }
};

class RecordingCanvas : public qz::__AbstractCanvas {
  public:
    std::vector<std::string> calls;

    // Takes text that is already formatted. A string literal goes to the template below instead,
    // because that needs no conversion to std::string.
    void record(const std::string& s) { calls.push_back(s); }
    template <typename... A>
    void record(const char* name, A... args) {
        // A call without arguments is stored as its bare name, "save" and not "save()"; the
        // expected lists rely on this.
        if constexpr (sizeof...(A) == 0) {
            calls.push_back(name);
        } else {
            // Default stream formatting applies: 1.0f is written as 1 and 0.5f as 0.5, with at
            // most six significant digits.
            std::ostringstream out;
            out << name << "(";
            // Empty before the first argument and a comma from then on, so (10, 20) becomes
            // "10,20" without a trailing comma.
            const char* sep = "";
            ((out << sep << args, sep = ","), ...);
            out << ")";
            calls.push_back(out.str());
        }
    }
    // The calls without their arguments.
    std::vector<std::string> names() const {
        std::vector<std::string> r;
        // A call without a bracket makes find return npos, and substr then keeps the whole string.
        for (const auto& c : calls) r.push_back(c.substr(0, c.find('(')));
        return r;
    }

    bool setTarget(int, int, qz::ImageBufferFormat, uint8_t*, int) override { return true; }
    bool setTargetContext(int, int, const qz::AbstractGC&) override { return true; }
    // The context belongs to the canvas, so the reference is good only as long as the canvas is.
    qz::AbstractGC& graphicsContext() override { return gc_; }
    int width() const override { return 100; }
    int height() const override { return 100; }
    void fillWithColor(float r, float g, float b, float a) override {
        record("fillWithColor", r, g, b, a);
    }
    // Records the corner only; the last two arguments are dropped.
    void drawImage(qz::__AbstractImage*, int x, int y, int, int) override {
        record("drawImage", x, y);
    }
    // Glyph runs: the count and colour of each batch, and every record sent.
    std::vector<qz::fontaccess::GlyphRecord> glyphRecords;
    // The count is written before the stream switches to hex, so it stays decimal while the colour
    // is hexadecimal.
    bool drawGlyphs(qz::fontaccess::FontInstance*, uint32_t color,
                    const qz::fontaccess::GlyphRecord* glyphs, int count,
                    const qz::TextPaint*) override {
        std::ostringstream out;
        out << "drawGlyphs(" << count << "," << std::hex << color << ")";
        record(out.str());
        // Copies the records, so the caller may reuse its array. The pointer must lead to at least
        // count records.
        glyphRecords.insert(glyphRecords.end(), glyphs, glyphs + count);
        return true;
    }
    // The colour is hexadecimal without prefix or leading zeros: 0xFF112233 at full opacity gives
    // "setColorWithOpacity(ff112233,1)", while a colour with a zero alpha byte comes out shorter.
    void setColorWithOpacity(uint32_t c, float o) override {
        std::ostringstream out;
        out << "setColorWithOpacity(" << std::hex << c << std::dec << "," << o << ")";
        record(out.str());
    }
    // Here the colour is not kept, so a test can see that a colour was set but not which one.
    void setColor(uint32_t) override { record("setColor"); }
    void setStrokeColor(uint32_t) override { record("setStrokeColor"); }
    void setGradient(qz::AbstractGradient*, const qz::Rectangle&) override {
        record("setGradient");
    }
    // Records whether there is a gradient and not its address, which would differ from run to run.
    void setGradientSource(qz::AbstractGradient* g, const qz::Rectangle&, float o) override {
        record("setGradientSource", g != nullptr ? "gradient" : "none", o);
    }
    // Gradients made here; the gradient cache owns them once they are handed out.
    int gradientsMade = 0;
    // Each call allocates a new gradient, so the counter tells how often one really had to be
    // made. The stops are not recorded.
    qz::AbstractGradient* createGradient(int type, const std::vector<qz::GradientStop>&) override {
        ++gradientsMade;
        record("createGradient", type);
        return new qz::AbstractGradient();
    }
    // The flag is written as 1 or 0.
    void setScaledDrawing(bool scaled) override { record("setScaledDrawing", scaled); }
    void setLineWidth(float w) override { record("setLineWidth", w); }
    // Join, cap and miter limit leave no trace, so expected call lists do not mention them.
    void setLineJoin(int) override {}
    void setLineCap(int) override {}
    void setMiterLimit(float) override {}
    // Only the number of dashes is recorded, not their lengths or the offset.
    void setDash(const float*, int count, float) override { record("setDash", count); }
    void addRectangle(float x, float y, float w, float h) override {
        record("addRectangle", x, y, w, h);
    }
    void newPath() override { record("newPath"); }
    void closePath() override { record("closePath"); }
    void fill() override { record("fill"); }
    void stroke() override { record("stroke"); }
    void paintOuterShadow(const qz::Rectangle&) override { record("paintOuterShadow"); }
    void paintPath(int) override { record("paintPath"); }
    qz::Point rotatePoint(qz::Point p, int) const override { return p; }
    void rotate(int) override { record("rotate"); }
    void quadTo(float, float, float, float) override { record("quadTo"); }
    void curveTo(float, float, float, float, float, float) override { record("curveTo"); }
    void arc(float, float, float, float, float, bool) override { record("arc"); }
    void ellipticalArc(float, float, float, float, float, float, bool) override {
        record("ellipticalArc");
    }
    void addPath(qz::AbstractPath*, float, float) override { record("addPath"); }
    void moveTo(float x, float y) override { record("moveTo", x, y); }
    void lineTo(float x, float y) override { record("lineTo", x, y); }
    void relLineTo(float, float) override { record("relLineTo"); }
    void prepareOuterShadow(const qz::ShadowParams*) override { record("prepareOuterShadow"); }
    void drawInsetShadow(const qz::ShadowParams*) override { record("drawInsetShadow"); }
    void prepareOuterShadowEx(const qz::ShadowParams*, int) override {
        record("prepareOuterShadowEx");
    }
    void prepareNoShadow(int) override { record("prepareNoShadow"); }
    void clipRect(const qz::Rectangle& r) override {
        record("clipRect", r.x, r.y, r.width, r.height);
    }
    void clipToCurrentPath(int) override { record("clipToCurrentPath"); }
    void clipToPath(qz::AbstractPath*, int) override { record("clipToPath"); }
    // Leaves the rectangle as the caller filled it.
    void clipExtents(qz::Rectangle*) const override {}
    void resetClip() override { record("resetClip"); }
    bool isClipped() const override { return false; }
    void translate(float dx, float dy) override { record("translate", dx, dy); }
    void scale(float sx, float sy) override { record("scale", sx, sy); }
    void rotateAbout(float, float, float) override { record("rotateAbout"); }
    // The matrix is not recorded. Where a container was placed cannot be read from this entry, but
    // the number of entries shows how many transforms were made.
    void transform(const qz::GenericMatrix33<double>&) override { record("transform"); }
    void transformLinear(const qz::LinearTransform&) override { record("transformLinear"); }
    // A value-initialised matrix, whatever was transformed before.
    qz::GenericMatrix33<double> matrix() const override { return {}; }
    qz::Point adjustPoint(const qz::Point& p) const override { return p; }
    void save() override { record("save"); }
    void restore() override { record("restore"); }
    bool isNull() const override { return false; }
    void setColorTheme(const std::shared_ptr<qz::IColorTheme>&) override {}
    std::shared_ptr<qz::IColorTheme> colorTheme() const override { return nullptr; }
    qz::__AbstractImage* snapshot() override { return nullptr; }
    bool writePng(const char*) override { return false; }
    uint8_t* copyRgb(int*, int*) override { return nullptr; }

  private:
    NullGC gc_;
};

}  // namespace qztest

namespace qztest {

// An image of 10 by 10 without pixels: data is null, the stride is 0, and drawing it leaves no
// trace on the canvas. Setting a logical size is ignored, so the logical size stays 10 by 10.
class FakeImage : public qz::__AbstractImage {
  public:
    int width() const override { return 10; }
    int height() const override { return 10; }
    bool bufferSize(int*, int*) const override { return false; }
    void draw(qz::__AbstractCanvas*, const qz::Point*, int) override {}
    float logicalWidth() const override { return 10; }
    float logicalHeight() const override { return 10; }
    void setLogicalSize(float, float) override {}
    int stride() const override { return 0; }
    qz::ImageBufferFormat format() const override { return 0; }
    uint8_t* data() const override { return nullptr; }
    qz::__AbstractImage* image() override { return this; }
    qz::AbstractGC::GCType gcType() const override { return 0; }
};

}  // namespace qztest
