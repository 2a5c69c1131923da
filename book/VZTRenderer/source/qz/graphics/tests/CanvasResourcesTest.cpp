// Tests of the canvas resources: outlines as paths, Cairo path factory, formats and images,
// canvas helpers and composite resources.
#include <gtest/gtest.h>

#include <png.h>

#include <string>
#include <vector>

// The image fixtures of the decoders make the book images drawn here.
#include "../../images/tests/ImageFixtures.cpp"
#include "../../images/tests/MemoryStream.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/CairoResources.h"
#include "qz/graphics/Canvas.h"

namespace {

// Records path calls as text.
struct RecordingPath : qz::AbstractPath {
    std::string log;
    void add(const char* op, std::initializer_list<float> v) {
        log += op;
        // Coordinates are cut to whole numbers, so the expected text is exact only for points that
        // end up on integers.
        for (float f : v) log += " " + std::to_string(int(f));
        log += ";";
    }
    void moveTo(float x, float y) override { add("M", {x, y}); }
    void lineTo(float x, float y) override { add("L", {x, y}); }
    void newPath() override { add("N", {}); }
    void closePath() override { add("Z", {}); }
    void quadTo(float a, float b, float x, float y) override { add("Q", {a, b, x, y}); }
    void curveTo(float a, float b, float c, float d, float x, float y) override { add("C", {a, b, c, d, x, y}); }
};

// Offers the member names that buildPathFromOutline reads. contourEnds holds the index of the last
// point of each contour, inclusive, and a tag of 1 marks a point on the curve, 0 a control point.
struct TestOutline {
    struct P {
        float x, y;
    };
    std::vector<P> points;
    std::vector<uint16_t> contourEnds;
    std::vector<uint8_t> tags;
    uint16_t contourCount;
};

TEST(OutlineToPath, ControlPointRuns) {
    // Contour 1: line, quad, cubic. Contour 2: a run of three control points is skipped with
    // its end point.
    TestOutline o{{{0, 0}, {10, 0}, {15, 5}, {10, 10}, {5, 12}, {2, 12}, {0, 10},
                   {20, 20}, {21, 21}, {22, 22}, {23, 23}, {24, 24}, {30, 30}},
                  {6, 12},
                  {1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1},
                  2};
    RecordingPath path;
    // Points are moved by (1, 2) and then scaled by 2: (10, 0) becomes (22, 4) and (15, 5) becomes
    // (32, 14). In contour 2 the point (24, 24) disappears with its three control points, so the
    // line goes straight to (30, 30), which is (62, 64).
    qz::buildPathFromOutline(&path, o, 1.0, 2.0, 2.0);
    EXPECT_EQ(path.log,
              "M 2 4;L 22 4;Q 32 14 22 24;C 12 28 6 28 2 24;Z;"
              "M 42 44;L 62 64;Z;");
    // A null path must be accepted without a crash; there is no output to check.
    qz::buildPathFromOutline(static_cast<qz::AbstractPath*>(nullptr), o, 0, 0, 1);
}

TEST(CairoResources, PathFactoryAndGraphicsContexts) {
    for (int type : {0, 3, 5}) EXPECT_TRUE(qz::createPath(type)) << type;
    for (int type : {1, 4, 6}) EXPECT_FALSE(qz::createPath(type)) << type;
    // Type 0 asks for the default, which resolves to Cairo's type 3.
    EXPECT_EQ(qz::createPath(0)->gcType(), 3);
    EXPECT_EQ(qz::AbstractGC::defaultType(), 3);

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* a = cairo_create(s);
    // Equality is about the native context that is wrapped, so two wrappers of `a` match. One
    // without a context is invalid and unequal to them.
    qz::CairoGC g1(a), g2(a), g3(nullptr);
    EXPECT_TRUE(g1.equals(g2));
    EXPECT_FALSE(g1.equals(g3));
    EXPECT_FALSE(g3.isValid());
    auto native = std::make_shared<int>(1);
    qz::OpenGLGC o1(native), o2(native), expired1, expired2;
    EXPECT_TRUE(o1.equals(o2));
    EXPECT_TRUE(o1.isValid());
    // Two OpenGL contexts without a native object count as equal. Contexts of different kinds are
    // unequal, whichever side is asked.
    EXPECT_TRUE(expired1.equals(expired2));
    EXPECT_FALSE(o1.equals(g1));
    EXPECT_FALSE(g1.equals(o1));
    cairo_destroy(a);
    cairo_surface_destroy(s);
}

TEST(CairoResources, FormatMapping) {
    struct Case {
        int buffer;
        cairo_format_t cairo;
    } cases[] = {{0, CAIRO_FORMAT_ARGB32}, {1, CAIRO_FORMAT_RGB24}, {2, CAIRO_FORMAT_ARGB32},
                 {7, CAIRO_FORMAT_RGB24},  {11, CAIRO_FORMAT_A8},   {12, qz::kCairoGrayBufferFormat},
                 {40, CAIRO_FORMAT_RGB24}};
    for (const Case& c : cases) EXPECT_EQ(qz::toCairoFormat(c.buffer), c.cairo) << c.buffer;
    EXPECT_EQ(qz::fromCairoFormat(CAIRO_FORMAT_RGB24), 4);
    EXPECT_EQ(qz::fromCairoFormat(CAIRO_FORMAT_A8), 11);
    EXPECT_EQ(qz::fromCairoFormat(CAIRO_FORMAT_A1), 2);
    EXPECT_EQ(qz::fromCairoFormat(CAIRO_FORMAT_RGB16_565), 2);
}

// The release callback receives nothing but the pixel pointer, so the count has to live outside
// the test.
int g_released = 0;
void countRelease(void* p) {
    ++g_released;
    std::free(p);
}

TEST(CairoResources, BufferImagesReleaseTheirPixelsWithTheSurface) {
    // Reset here so that repeated runs in one process start from zero.
    g_released = 0;
    // Allocated with calloc because countRelease returns the memory with free.
    auto* pixels = static_cast<uint8_t*>(std::calloc(16 * 4, 1));
    auto img = qz::createCairoImageFromBuffer(pixels, qz::kBufferARGB32, 4, 4, 16, countRelease);
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->hasAlpha());
    EXPECT_FALSE(img->isGray());
    EXPECT_EQ(img->logicalWidth(), 4);
    int size = -1, extra = -1;
    EXPECT_TRUE(img->bufferSize(&size, &extra));
    EXPECT_EQ(size, 64);
    EXPECT_EQ(extra, 0);
    // Drops the image and with it the surface. A count of exactly 1 also rules out a second
    // release.
    img.reset();
    EXPECT_EQ(g_released, 1);
    // A stride Cairo cannot use gives no image; the pixels stay the caller's.
    std::vector<uint8_t> bad(100);
    EXPECT_FALSE(qz::createCairoImageFromBuffer(bad.data(), qz::kBufferRGB24, 4, 4, 3, nullptr));
}

// Encodes a 9 × 6 pattern as PNG in memory. The channel count has to fit the colour type: 4 for
// RGB with alpha, 3 for RGB, 1 for grey.
std::shared_ptr<qzio::__ISimpleIStream> pngStream(int colorType, int channels) {
    return qztest::streamOf(qztest::writePng(qztest::makePattern(9, 6, channels, 3), {colorType, 8}));
}

TEST(CairoResources, BookImagesBecomeGreySurfaces) {
    // Colour with alpha: ARGB32 with grey colour channels.
    auto rgba = qz::createImage(qzsdk::kImageFormatPng, pngStream(PNG_COLOR_TYPE_RGB_ALPHA, 4), nullptr, 0,
                                nullptr, 0);
    ASSERT_TRUE(rgba);
    EXPECT_EQ(cairo_image_surface_get_format(rgba->surface()), CAIRO_FORMAT_ARGB32);
    EXPECT_EQ(rgba->format(), qz::kBufferARGB32);
    const uint8_t* d = rgba->data();
    EXPECT_EQ(d[0], d[1]);
    EXPECT_EQ(d[1], d[2]);
    // Anything else: grey levels, reported as the grey format.
    qz::ImageLoadOptions opts{{1, 2, 3, 4, 5}, 7}, out;
    auto rgb = qz::createImage(qzsdk::kImageFormatPng, pngStream(PNG_COLOR_TYPE_RGB, 3), &out, 0, &opts, 3);
    ASSERT_TRUE(rgb);
    EXPECT_EQ(out.values[4], 5);
    EXPECT_EQ(out.flag, 7);
    EXPECT_TRUE(rgb->isGray());
    EXPECT_EQ(rgb->width(), 9);
    const uint32_t* px = reinterpret_cast<const uint32_t*>(rgb->data());
    EXPECT_EQ(px[0] & 0xFF, (px[0] >> 8) & 0xFF);
    auto jpg = qz::createImage(qzsdk::kImageFormatJpg,
                               qztest::streamOf(qztest::writeJpeg(qztest::makePattern(16, 8, 3, 1), {}).bytes),
                               nullptr, 0, nullptr, 0);
    ASSERT_TRUE(jpg);
    EXPECT_TRUE(jpg->isGray());
    // The stated format decides which decoder runs, so PNG data announced as GIF gives no image.
    // The same goes for a last argument of 4, where 0 and 3 work, and for data that is no PNG at
    // all.
    EXPECT_FALSE(qz::createImage(qzsdk::kImageFormatGif, pngStream(0, 1), nullptr, 0, nullptr, 0));
    EXPECT_FALSE(qz::createImage(qzsdk::kImageFormatPng, pngStream(0, 1), nullptr, 0, nullptr, 4));
    EXPECT_FALSE(qz::createImage(qzsdk::kImageFormatPng, qztest::streamOf({1, 2, 3}), nullptr, 0, nullptr, 0));
}

TEST(CanvasHelpers, SnappingAndDrawResource) {
    auto canvas = qz::createCanvas(3, 20, 20, 1, nullptr, 0, false);
    // Each of the four values is rounded on its own, with halves going away from zero: 1.5 becomes
    // 2 and -1.5 becomes -2.
    EXPECT_EQ(qz::snapRectToPixels(*canvas, {1.5f, -1.5f, 2.4f, 2.6f}), (qz::Rectangle{2, -2, 2, 3}));
    canvas->setPixelSnap(false);
    EXPECT_EQ(qz::snapRectToPixels(*canvas, {1.5f, 0, 0, 0}).x, 1.5f);
    EXPECT_EQ(qz::snapToPixel(true, 2.5f), 3.0f);
    EXPECT_EQ(qz::snapToPixel(false, 2.5f), 2.5f);
    EXPECT_EQ(qz::createImageLoaderHook(), nullptr);
    EXPECT_EQ(qz::createPdfImageLoaderHook(), nullptr);

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    qz::__CairoImage img(s);
    // The white 2 × 2 image covers columns 3 and 4 from row 4 on. The pixel to its left must stay
    // black, which fixes the position exactly.
    qz::drawResource(canvas.get(), &img, 3, 4, 0, 2);
    int w, h;
    std::unique_ptr<uint8_t[]> rgb(canvas->copyRgb(&w, &h));
    EXPECT_EQ(rgb[(4 * 20 + 3) * 3], 255);
    EXPECT_EQ(rgb[(4 * 20 + 2) * 3], 0);
}

// A resource that records the scale at which it is drawn.
struct Probe : qz::IRenderableResource {
    std::vector<double> scales;
    std::vector<qz::Point> at;
    int width() const override { return 1; }
    int height() const override { return 1; }
    bool bufferSize(int*, int*) const override { return false; }
    void draw(qz::__AbstractCanvas* c, const qz::Point* p, int) override {
        // Reading the matrix during the call captures the scale the composite sets for this part,
        // which is gone again afterwards.
        scales.push_back(c->matrix().m00);
        // The point is dereferenced without a check, so the composite has to pass one to each
        // part.
        at.push_back(*p);
    }
};

TEST(CanvasHelpers, HintsAndModesLeaveTheCairoDrawingAlone) {
    auto canvas = qz::createCanvas(3, 8, 8, 1, nullptr, 0, false);
    EXPECT_EQ(canvas->getMode(), 0);
    // Setting a mode has no effect on a Cairo canvas, and getMode goes on returning 0.
    canvas->setMode(2, nullptr);
    EXPECT_EQ(canvas->getMode(), 0);
    canvas->setScaledDrawing(false);
    canvas->setContentNode(nullptr, true);
    canvas->setColor(0xFFFFFFFF);
    canvas->addRectangle(0, 0, 4, 4);
    canvas->fill();
    canvas->setContentNode(nullptr, false);
    int w, h;
    std::unique_ptr<uint8_t[]> rgb(canvas->copyRgb(&w, &h));
    EXPECT_EQ(rgb[(1 * 8 + 1) * 3], 255);  // inside the square: drawn as usual
    EXPECT_EQ(rgb[(6 * 8 + 6) * 3], 0);    // outside it: untouched
}

TEST(CompositeResource, PartsDrawAtTheirResolution) {
    auto canvas = qz::createCanvas(3, 10, 10, 1, nullptr, 0, false);
    canvas->fillWithColor(1, 1, 1, 1);
    auto a = std::make_shared<Probe>(), b = std::make_shared<Probe>();
    // Each part is drawn at the composite's scale divided by its own resolution: 2 / 2 = 1 for `a`
    // and 2 / 1 = 2 for `b`. The composite's size is multiplied by its scale, so 10 × 7 becomes 20
    // × 14.
    std::vector<qz::CompositeResource::Part> parts = {{a, 2.0f, 1.0f, {3, 4, 0, 0}},
                                                      {b, 1.0f, 1.0f, {5, 6, 0, 0}}};
    auto res = qz::CompositeResource::create(std::move(parts), 10, 7, 2.0f, 0, 0, false);
    EXPECT_EQ(res->width(), 20);
    EXPECT_EQ(res->height(), 14);
    // Starts at 5 to show that the call writes 0 even when it reports no buffer. The second
    // pointer may be null.
    int size = 5;
    EXPECT_FALSE(res->bufferSize(&size, nullptr));
    EXPECT_EQ(size, 0);
    res->draw(canvas.get(), nullptr, 0);
    EXPECT_EQ(a->scales, std::vector<double>{1.0});  // resolution equals the scale
    EXPECT_EQ(b->scales, std::vector<double>{2.0});
    EXPECT_EQ(b->at[0], (qz::Point{5, 6}));
    // The scale set for a part must not remain on the canvas.
    EXPECT_EQ(canvas->matrix().m00, 1.0);
    // No offset and no clear flag: the canvas keeps its pixels.
    int w, h;
    std::unique_ptr<uint8_t[]> rgb(canvas->copyRgb(&w, &h));
    EXPECT_EQ(rgb[0], 255);
}

TEST(GradientCache, FindInsertRemove) {
    // Only the addresses of these variables serve as keys, so their values don't matter.
    int owner1, owner2, key;
    auto canvas = qz::createCanvas(3, 1, 1, 1, nullptr, 0, false);
    qz::AbstractGradient* g = canvas->createGradient(322, {});
    EXPECT_EQ(qz::GradientCache::find(&owner1, &key), nullptr);
    // The gradient is handed to the cache and isn't deleted here. After removeOwner the pointer
    // `g` must not be used again.
    qz::GradientCache::insert(&owner1, &key, g);
    qz::GradientCache::insert(&owner2, &key, canvas->createGradient(323, {}));
    EXPECT_EQ(qz::GradientCache::find(&owner1, &key), g);
    EXPECT_EQ(qz::GradientCache::find(&owner1, nullptr), nullptr);
    qz::GradientCache::removeOwner(&owner1);
    EXPECT_EQ(qz::GradientCache::find(&owner1, &key), nullptr);
    // Entries are found by owner and key together, so removing one owner leaves the other's entry
    // under the same key.
    EXPECT_NE(qz::GradientCache::find(&owner2, &key), nullptr);
    // Shutting down empties the whole cache, which is why this comes last.
    qz::shutdownGraphics();
    EXPECT_EQ(qz::GradientCache::find(&owner2, &key), nullptr);
}

}  // namespace
