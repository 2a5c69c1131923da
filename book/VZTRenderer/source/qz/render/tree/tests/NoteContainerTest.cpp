// The container of a reader's note: its wrapper styled from the reading settings, the note's
// text wrapped to its box and drawn on a page (a golden picture), other payloads shown empty,
// and position searches passing it over.
#include <gtest/gtest.h>

#include <memory>

#include "LaidOutPage.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/RenderVisitor.h"

namespace {

// Gives note containers different payloads and settings and judges the outcome by the size of the
// wrapped text, and in one case by a drawn page. Both tests obtain their container from note(),
// which fixes the box before any payload arrives, and read the size straight after setPayload with
// no layout call between. A width of zero stands for nothing shown.
class NoteContainerTest : public qztest::LaidOutPage {
  protected:
    std::unique_ptr<qz::NoteComponentContainer> note(std::shared_ptr<qz::LayoutSettings> s) {
        auto n = std::make_unique<qz::NoteComponentContainer>(style(20), std::move(s));
        n->setSize(260, 120);
        return n;
    }
    // Both values start at 0, so a wrapper that leaves them untouched reads as empty.
    static qz::Rectangle laidOutSize(const qz::NoteComponentContainer& n) {
        float w = 0, h = 0;
        n.getTextWrapper()->getSize(&w, &h);
        return {0, 0, w, h};
    }
};

TEST_F(NoteContainerTest, ANoteOnAPageIsWrappedToItsBox) {
    // A copy, so that the larger font and the family apply to the note without altering the
    // fixture's shared settings.
    auto noteSettings = std::make_shared<qz::LayoutSettings>(*settings);
    noteSettings->fontSize.assign(18, qz::SettingUnit::Pixels);
    noteSettings->fontFamilySet = true;
    noteSettings->fontFamily = "georgia";
    auto page = std::make_unique<qz::RenderDocPage>(style(20));
    page->setSize(300, 160);
    auto* shown = place(*page, note(noteSettings), 20, 20);
    shown->setPayload(std::make_shared<qz::NotesPayload>(
        "Remember that the Rabbit took a watch out of its waistcoat-pocket."));
    const qz::Rectangle size = laidOutSize(*shown);
    EXPECT_GT(size.height, 30.0f) << "the note wraps over several lines";
    EXPECT_LE(size.width, 260.0f);
    EXPECT_FALSE(shown->isStorylineContent());

    qz::__CairoCanvas canvas(300, 160, qz::kBufferRGB24, nullptr, 0);
    canvas.setColorTheme(qz::ColorThemeFactory::getColorTheme(qz::eColorThemeWhite));
    // Paints the whole buffer first, so pixels the page leaves uncovered have a known colour in
    // the comparison.
    canvas.fillWithColor(1, 1, 1, 1);
    qz::renderContainer(*page, canvas, qz::RenderOptions(qz::RenderSettings()), {});
    // The last argument comes to 240, one for every 200 pixels of the canvas, and has to follow
    // any change of its size.
    qz::testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "queries" / "note_container.png",
        canvas.surface(), 24, 300 * 160 / 200);
}

TEST_F(NoteContainerTest, OtherPayloadsShowNothingAndSettingsMayBeMissing) {
    struct Case {
        const char* name;
        std::shared_ptr<qz::BasePayload> payload;
    };
    const Case cases[] = {
        {"no payload", nullptr},
        {"another payload", std::make_shared<qz::BasePayload>()},
        {"an empty note", std::make_shared<qz::NotesPayload>("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = note(std::make_shared<qz::LayoutSettings>());
        // A real text goes in first, so the zero width afterwards proves that the new payload
        // removed it and not that nothing was ever laid out.
        n->setPayload(std::make_shared<qz::NotesPayload>("Down the Rabbit-Hole"));
        EXPECT_GT(laidOutSize(*n).width, 0.0f);
        n->setPayload(c.payload);
        EXPECT_EQ(laidOutSize(*n).width, 0.0f);
    }
    auto withoutSettings = note(nullptr);
    withoutSettings->setPayload(std::make_shared<qz::NotesPayload>("Alice"));
    EXPECT_GT(laidOutSize(*withoutSettings).width, 0.0f);
}

}  // namespace
