// A book's own fonts on its pages: a book that embeds a font file and sets its text in that
// family lays the text out and draws it in the embedded face, and a book without the font
// falls back to another face.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSkip.h"
#include "qz/fonts/Font.h"
#include "qz/render/document/tests/PictureBook.h"
#include "qz/render/layout/CanvasTarget.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/tree/tests/RecordingCanvas.h"

namespace qz {
namespace {

using testing::PictureBook;

// A Debian font that no font folder of the tests holds: only the book can bring it.
constexpr char kEmbeddedFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr char kEmbeddedFace[] = "DejaVuSansMono";

// One paragraph in the family "Book Mono"; with the font record, the book carries a font file
// of that family in its folder.
std::string bookFontText(bool withFont) {
    const std::string words = "The book brings its own letters.";
    std::string out =
        PictureBook::openingOfOneStory(
            "{id: 100, type: text, font_family: \"Book Mono\", content: \"" + words + "\"}") +
        "]}\n"
        "position_map::[{section_name: c1, contains: [10, 100]}]\n"
        "position_id_map::[[0, 10], [1, 100], [" +
        std::to_string(1 + words.size()) + ", 99999]]\n";
    if (withFont) out += "font::{font_family: \"Book Mono\", location: \"fonts/mono.ttf\"}\n";
    return out;
}

// The PostScript names of the faces of every run of the text lines below the container.
void collectRunFaces(const Container& container, std::set<std::string>& faces) {
    if (container.getContentType() == 19) {
        for (const TextRun& run : static_cast<const TextLine&>(container).getRuns()) {
            if (const auto font = run.getFontInstance()) {
                faces.insert(font->getFont()->getPostScriptName());
            }
        }
    }
    for (const Container* child : container.getChildren()) {
        if (child != nullptr) collectRunFaces(*child, faces);
    }
}

// Records the face of every glyph batch drawn.
class FaceRecordingCanvas : public qztest::RecordingCanvas {
  public:
    bool drawGlyphs(fontaccess::FontInstance* font, uint32_t color,
                    const fontaccess::GlyphRecord* glyphs, int count,
                    const TextPaint* paint) override {
        if (font != nullptr) faces.insert(font->getFont()->getPostScriptName());
        return RecordingCanvas::drawGlyphs(font, color, glyphs, count, paint);
    }
    std::set<std::string> faces;
};

class PageBookFontsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kEmbeddedFontFile))
            QZ_SKIP_UNLESS_INSTALLED("no DejaVu Sans Mono");
    }

    std::set<std::string> laidOutFaces() {
        std::set<std::string> faces;
        const auto page = book_.renderer().getCurrentPage().getRenderDocPage();
        if (page) collectRunFaces(*page, faces);
        return faces;
    }

    std::set<std::string> drawnFaces() {
        auto canvas = std::make_shared<FaceRecordingCanvas>();
        CanvasTarget target(canvas);
        bool complete = false;
        EXPECT_EQ(book_.renderer().getCurrentPage().drawInto(
                      target, RenderOptions(RenderSettings()), &complete),
                  1001);
        return canvas->faces;
    }

    PictureBook book_;
};

TEST_F(PageBookFontsTest, ABooksEmbeddedFontSetsAndDrawsItsText) {
    book_.open(400, 300, bookFontText(true), {{kEmbeddedFontFile, "fonts/mono.ttf"}});
    const std::set<std::string> faces = laidOutFaces();
    ASSERT_FALSE(faces.empty()) << "the page holds no text";
    EXPECT_EQ(faces, std::set<std::string>{kEmbeddedFace});
    EXPECT_EQ(drawnFaces(), std::set<std::string>{kEmbeddedFace});
}

TEST_F(PageBookFontsTest, WithoutTheFontRecordTheFamilyFallsBackToAnotherFace) {
    book_.open(400, 300, bookFontText(false), {{kEmbeddedFontFile, "fonts/mono.ttf"}});
    const std::set<std::string> faces = laidOutFaces();
    ASSERT_FALSE(faces.empty()) << "the page holds no text";
    EXPECT_EQ(faces.count(kEmbeddedFace), 0u);
}

}  // namespace
}  // namespace qz
