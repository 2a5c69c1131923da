// Drawing a page that holds a vector drawing of 1,000 path elements (the scene read from its
// style into shapes once, then drawn through the vector surface), against the same paths drawn
// straight into cairo.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Measures how fast a page of small filled and stroked paths is drawn, once through the renderer's
// vector shapes and once with direct cairo calls. Both benchmarks take their geometry from
// benchPath and their fills from benchColour, so the two workloads change together. The surface
// benchmark turns the shared benchScene list into shapes before its timed loop, while the cairo
// one issues the calls path by path inside the loop.
constexpr int kVecBenchElements = 1000;
constexpr int kVecBenchWidth = 600;
constexpr int kVecBenchHeight = 800;

// The path of element i: a small closed quadrilateral with one curved side, on a grid.
std::vector<float> benchPath(int i) {
    // There are 25 columns 24 px apart and rows 20 px apart: element 999 starts at (576, 780) and
    // reaches at most x 596 and y 796. The 1,000 elements therefore just fit the 600 by 800 page;
    // a larger count would run off the bottom.
    const float x = static_cast<float>((i % 25) * 24), y = static_cast<float>((i / 25) * 20);
    // Command numbers and coordinates share one flat list: 0 moves, 1 draws a line, 3 a cubic
    // curve and 4 closes. The cairo benchmark reads the coordinates by fixed index, so a change to
    // this layout must be made there too.
    return {0, x, y, 1, x + 18, y + 2, 3, x + 20, y + 8, x + 16, y + 14, x + 10, y + 16,
            1, x + 2, y + 12, 4};
}

// The unsigned multiplication wraps modulo 2^32 and the low 24 bits become the colour under an
// opaque alpha: element 0 gives 0xff000000, element 1 gives 0xff3779b1.
uint32_t benchColour(int i) {
    return 0xff000000u | static_cast<uint32_t>((i * 2654435761u) & 0xffffffu);
}

qzsdk::__PropertyList& benchScene() {
    // The lambda runs on the first call only, and the list stays allocated, so the returned
    // reference holds for the rest of the program.
    static qzsdk::__PropertyList* scene = [] {
        qzsdk::__PropertyList::initialize();
        std::vector<PropertyValue> shapes;
        for (int i = 0; i < kVecBenchElements; ++i) {
            std::vector<PropertyValue> path;
            for (float v : benchPath(i)) path.push_back(PropertyValue::fromFloat(v, PropertyValue::px));
            auto element = std::make_shared<qzsdk::__PropertyList>(nullptr);
            element->setProperty(qzSymbol("type"), PropertyValue::fromSymbol(qzSymbol("shape")));
            element->setProperty(qzSymbol("path"), PropertyValue::fromList(path));
            element->setProperty(qzSymbol("fill_color"), PropertyValue::fromUnsignedInt(benchColour(i)));
            element->setProperty(qzSymbol("stroke_width"), PropertyValue::fromFloat(1, PropertyValue::px));
            element->setProperty(qzSymbol("stroke_color"), PropertyValue::fromUnsignedInt(0xff000000u));
            shapes.push_back(PropertyValue::fromPropertyList(element));
        }
        auto* list = new qzsdk::__PropertyList(nullptr);
        list->setProperty(qzSymbol("shape_list"), PropertyValue::fromList(shapes));
        return list;
    }();
    return *scene;
}

void BM_VectorSceneThroughSurface(benchmark::State& state) {
    std::vector<std::unique_ptr<ZRVShape>> shapes;
    createZRVShapes(shapes, benchScene(), ZRVBuildContext());
    ZRVSurface surface(kVecBenchWidth, kVecBenchHeight);
    for (auto& shape : shapes) surface.addChild(shape);
    __CairoCanvas canvas(kVecBenchWidth, kVecBenchHeight, kBufferRGB24, nullptr, 0);
    for (auto _ : state) {
        canvas.fillWithColor(1, 1, 1, 1);
        surface.draw(canvas, ZRVDrawContext{});
        // Flushing inside the loop counts any pending drawing in the frame's time, as the cairo
        // benchmark does.
        cairo_surface_flush(canvas.surface());
    }
}
BENCHMARK(BM_VectorSceneThroughSurface)->Unit(benchmark::kMillisecond);

void BM_SamePathsStraightIntoCairo(benchmark::State& state) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kVecBenchWidth, kVecBenchHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int i = 0; i < kVecBenchElements; ++i) {
            const std::vector<float> p = benchPath(i);
            cairo_new_path(cr);
            // The indexes skip the command numbers at 0, 3, 6, 13 and 16 of benchPath's list.
            cairo_move_to(cr, p[1], p[2]);
            cairo_line_to(cr, p[4], p[5]);
            cairo_curve_to(cr, p[7], p[8], p[9], p[10], p[11], p[12]);
            cairo_line_to(cr, p[14], p[15]);
            cairo_close_path(cr);
            const uint32_t c = benchColour(i);
            cairo_set_source_rgb(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                                 (c & 0xff) / 255.0);
            // The preserving fill keeps the current path, which the stroke below then outlines; a
            // plain fill would clear it and leave nothing to stroke.
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_SamePathsStraightIntoCairo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qz

BENCHMARK_MAIN();
