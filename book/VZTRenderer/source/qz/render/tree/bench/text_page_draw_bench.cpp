// Drawing a laid-out 600x800 page of text through the render visitor onto a Cairo canvas,
// beside a floor that draws the same glyph runs (same fonts, matrices, colours and positions)
// with cairo_show_glyphs alone.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace {

using qzsdk::qzSymbol;

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;

qzsdk::PropertyValue benchPx(float v) {
    return qzsdk::PropertyValue::fromFloat(v, qzsdk::PropertyValue::px);
}

// One glyph run as the canvas received it, with everything cairo_show_glyphs needs.
struct CapturedRun {
    // Kept as returned, with no cairo reference taken or dropped here, so the font must stay alive
    // for as long as the runs are replayed.
    cairo_scaled_font_t* font = nullptr;
    // Glyph positions are in user space, so a run only lands in the same place when it is replayed
    // under the matrix that was current when it was drawn.
    cairo_matrix_t matrix{};
    uint32_t color = 0;
    std::vector<cairo_glyph_t> glyphs;
};

// A Cairo canvas that keeps the glyph runs it draws.
class CapturingCanvas : public qz::__CairoCanvas {
  public:
    using qz::__CairoCanvas::__CairoCanvas;
    std::vector<CapturedRun> runs;
    // Records the run first and then passes the same arguments to the base class, so the page is
    // drawn as usual while it is captured.
    bool drawGlyphs(qz::fontaccess::FontInstance* font, uint32_t color,
                    const qz::fontaccess::GlyphRecord* glyphs, int count,
                    const qz::TextPaint* paint) override {
        auto* cairoFont = dynamic_cast<qz::fontaccess::CairoFontInstance*>(font);
        // A run in a font that is not a Cairo font, or with a rotated paint, is still drawn but
        // not recorded, and so is absent from the floor and its counters.
        if (cairoFont != nullptr && (paint == nullptr || paint->rotation == 0)) {
            CapturedRun run;
            run.font = cairoFont->scaledFont();
            cairo_get_matrix(cairo(), &run.matrix);
            run.color = color;
            for (int i = 0; i < count; ++i) {
                run.glyphs.push_back({glyphs[i].glyph, glyphs[i].x, glyphs[i].y});
            }
            runs.push_back(std::move(run));
        }
        return qz::__CairoCanvas::drawGlyphs(font, color, glyphs, count, paint);
    }
};

// A justified page of text, laid out once and then only drawn. The section, the flow and the page
// live together here because the paragraphs are made with the section and the content is laid out
// from the flow.
struct TextPage {
    std::shared_ptr<qz::RenderDocSection> section = std::make_shared<qz::RenderDocSection>();
    qz::testing::StoryFlow flow;
    std::unique_ptr<qz::RenderDocPage> page;
    int document = 0;

    TextPage() {
        qzsdk::__PropertyList::initialize();
        qz::fontaccess::initializeFonts();
        qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
        qz::fontaccess::FontSetup::updateFontCache();
        qz::fontaccess::FontSetup::setDefaultFont(qz::fontaccess::FamilyName(9));
        auto settings = std::make_shared<qz::LayoutSettings>();
        settings->dpi = 167;
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzSymbol("font_size"), benchPx(23));
        section->setPropertyList(std::make_shared<qz::RenderPropertyList>(section.get(), base));
        uint32_t element = 100;
        for (const std::string& text : qz::testing::aliceOpening()) {
            flow.paragraphs.push_back(qz::testing::makeStoryParagraph(
                text, element++, section, [](qzsdk::__PropertyList& list) {
                    list.setProperty(qzSymbol("font_size"), benchPx(23));
                    list.setProperty(qzSymbol("text_alignment"),
                                     qzsdk::PropertyValue::fromSymbol(qzSymbol("justify")));
                }));
        }
        page = std::make_unique<qz::RenderDocPage>(style());
        page->setSize(kPageWidth, kPageHeight);
        auto content = qz::TextContent::create(style());
        content->setSize(kPageWidth, kPageHeight);
        // The whole layout happens here, outside any timed loop, so the benchmarks measure drawing
        // alone.
        content->doLayout(nullptr, &flow);
        // The content is moved into the page, so from here on it can only be reached through the
        // returned pointer. The parent link is set as a separate step.
        qz::Container* placed = page->adoptChild(std::move(content));
        placed->setParent(page.get());
    }

    // Builds a new list at each call, so the page and its text content do not share one. Every
    // list gets the address of the same document member as its text wrapper.
    std::shared_ptr<qz::RenderPropertyList> style() {
        auto list = std::make_shared<qz::RenderPropertyList>(
            static_cast<const qzsdk::IDigitalBook*>(nullptr));
        list->setTextWrapper(&document);
        list->setProperty(qzSymbol("font_family"),
                          qzsdk::PropertyValue::fromString(
                              qzsdk::__PropertyList::gApplicationWideStringTable, "georgia", -1),
                          false);
        list->setProperty(qzSymbol("font_size"), benchPx(23), false);
        return list;
    }
};

// Built at the first call and shared by both benchmarks, which fetch it before their loops, so
// fonts and layout stay out of the timings.
TextPage& textPage() {
    static TextPage page;
    return page;
}

// The canvas and the options are made once before the loop; an iteration is one full walk of the
// page, drawn over the result of the one before.
void BM_DrawTextPage(benchmark::State& state) {
    TextPage& text = textPage();
    qz::__CairoCanvas canvas(kPageWidth, kPageHeight, qz::kBufferRGB24, nullptr, 0);
    const qz::RenderOptions options{qz::RenderSettings()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(qz::renderContainer(*text.page, canvas, options, {}));
    }
}
BENCHMARK(BM_DrawTextPage)->Unit(benchmark::kMicrosecond);

// One untimed pass through the render visitor collects the runs, and the loop then replays them
// with plain Cairo calls. The difference from BM_DrawTextPage is what the visitor and canvas
// layers add.
void BM_DrawTextPageFloor(benchmark::State& state) {
    TextPage& text = textPage();
    CapturingCanvas capture(kPageWidth, kPageHeight, qz::kBufferRGB24, nullptr, 0);
    qz::renderContainer(*text.page, capture, qz::RenderOptions(qz::RenderSettings()), {});
    size_t glyphs = 0;
    for (const CapturedRun& run : capture.runs) glyphs += run.glyphs.size();
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        // Each iteration starts from white, so antialiased glyph edges do not build up over
        // earlier ones.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const CapturedRun& run : capture.runs) {
            // This replaces the matrix instead of multiplying it, so a run does not depend on the
            // one before it. It comes before the font because a scaled font is made for a
            // particular transformation.
            cairo_set_matrix(cr, &run.matrix);
            // The colour is unpacked as 0xRRGGBB with the top byte ignored: 0xff336699 gives 0.2,
            // 0.4 and 0.6.
            cairo_set_source_rgb(cr, ((run.color >> 16) & 0xff) / 255.0,
                                 ((run.color >> 8) & 0xff) / 255.0, (run.color & 0xff) / 255.0);
            cairo_set_scaled_font(cr, run.font);
            cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
        }
        cairo_identity_matrix(cr);
    }
    state.counters["runs"] = static_cast<double>(capture.runs.size());
    state.counters["glyphs"] = static_cast<double>(glyphs);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawTextPageFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
