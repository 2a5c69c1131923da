// Page templates adjusted before they are laid out: connected page spreads widened to their
// page count, and the reading view's panel-zoom variants.
#include <gtest/gtest.h>

#include <memory>

#include "model/DocSection.h"
#include "model/LayoutImpl.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"
#include "qz/render/document/tests/PaginationFixture.h"
#include "qz/render/document/tests/PaginationStory.h"

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Drives the template adjustments of a layout state on hand-built page templates and on templates
// read from a small book, then checks the properties left behind. The first fixture needs no book:
// it joins settings, section and state, and a test changes the settings or the template before
// calling the state. The second fixture opens a book, adjusts a copy of its page template and then
// asks the same state for the story's flow, because adjusting a template can also affect how the
// story breaks. Expected values sit in case tables, so one state or one test body covers several
// modes.
class ReadingViewTemplate : public testing::Test {
  protected:
    // The order matters: the property list library is initialized before anything uses it, and the
    // section gets its settings before the state is created over it.
    void SetUp() override {
        qzsdk::__PropertyList::initialize();
        settings = std::make_shared<qz::LayoutSettings>();
        section = std::make_shared<qz::RenderDocSection>();
        section->setOwnLayoutSettings(settings);
        state = qz::LayoutState::create(section);
    }
    // State and section are released while the property list library is still up; terminating
    // first would leave them to be destroyed after it. The settings go later, with the fixture
    // itself.
    void TearDown() override {
        state.reset();
        section.reset();
        qzsdk::__PropertyList::terminate();
    }

    // Builds a template with id 10 and both heights at 5, a number the adjustments under test do
    // not produce, so a height that was kept can be told from one that was replaced (100) or
    // removed (-1 from percentOf).
    static std::shared_ptr<qzsdk::IStructure> pageTemplate(qzsdk::SymbolID layout) {
        auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
        s->getPropertyList() = qzsdk::createNewPropertyList(nullptr);
        auto& props = *s->getPropertyList();
        props.setProperty(qzSymbol("id"), PropertyValue::fromUnsignedInt(10));
        props.setProperty(qzSymbol("layout"), PropertyValue::fromSymbol(layout));
        props.setProperty(qzSymbol("fixed_height"), PropertyValue::fromUnsignedInt(5));
        props.setProperty(qzSymbol("height"), PropertyValue::fromUnsignedInt(5));
        return s;
    }
    // Returns the bare number, without checking its unit; -1 stands for an unset property, which
    // lets the case tables express absence as a float.
    static float percentOf(qzsdk::IStructure& s, qzsdk::SymbolID name) {
        const PropertyValue v = s.getPropertyList()->getProperty(name);
        return v.isUnset() ? -1.0f : v.asFloat();
    }
    static qzsdk::SymbolID layoutOf(qzsdk::IStructure& s) {
        return s.getPropertyList()->getProperty(qzSymbol("layout")).getPayload();
    }

    // Shared with the section, so a test can change page size or flags after SetUp and the
    // existing state works with the new values.
    std::shared_ptr<qz::LayoutSettings> settings;
    std::shared_ptr<qz::RenderDocSection> section;
    std::shared_ptr<qz::LayoutState> state;
};

// The count is reduced to its low eight bits, and a landscape page or the single-page setting
// lowers it further. For example 0x103 is 259, whose low byte is 3, giving three pages and a fixed
// width of 300; a count of 2 at 800x600 gives one page and a width of 100.
TEST_F(ReadingViewTemplate, ConnectedSpreadsTakeTheirPageCount) {
    const struct {
        int width, height;
        bool single;
        bool enabled;  // through the switch instead of the layout
        uint32_t count;
        uint32_t pages;
    } cases[] = {
        {800, 600, false, false, 2, 1},  // landscape halves the count
        {600, 800, false, false, 2, 2},
        {600, 800, true, false, 2, 1},   // one connected page
        {600, 800, false, true, 3, 3},
        {600, 800, false, false, 0x103, 3},  // the low eight bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " count " << c.count);
        // All cases run on one state, so each must set both sizes and the flag again or it would
        // inherit those of the case before.
        settings->pageWidth.assign(c.width);
        settings->pageHeight.assign(c.height);
        settings->singleConnectedPage = c.single;
        // Either the connected layout itself or a fixed layout with the switch set to true starts
        // the adjustment; both have to end in the same form.
        auto t = pageTemplate(c.enabled ? qzSymbol("fixed") : qzSymbol("qz.connected_page_spread"));
        auto& props = *t->getPropertyList();
        if (c.enabled) props.setProperty(qzSymbol("qz.enable_connected_dps"), PropertyValue::True);
        props.setProperty(qzSymbol("story_name"), PropertyValue::fromSymbol(qzSymbol("default")));
        props.setProperty(qzSymbol("qz.connected_pagination"), PropertyValue::fromUnsignedInt(c.count));
        props.setProperty(qzSymbol("fill_color"), PropertyValue::fromUnsignedInt(0xFF000000u));
        state->adjustTemplateForReadingView(t);
        EXPECT_EQ(layoutOf(*t), qzSymbol("overflow"));
        // The switch, story and fill are taken off the outer template, which from here on is only
        // the wide overflow container.
        EXPECT_TRUE(props.getProperty(qzSymbol("qz.enable_connected_dps")).isUnset());
        EXPECT_TRUE(props.getProperty(qzSymbol("story_name")).isUnset());
        EXPECT_TRUE(props.getProperty(qzSymbol("fill_color")).isUnset());
        // The reduced page count is written back over the raw one, so 0x103 reads as 3 afterwards.
        EXPECT_EQ(props.getProperty(qzSymbol("qz.connected_pagination")).asInt(),
                  static_cast<int>(c.pages));
        EXPECT_FLOAT_EQ(percentOf(*t, qzSymbol("fixed_width")), 100.0f * c.pages);
        EXPECT_FLOAT_EQ(percentOf(*t, qzSymbol("height")), 100.0f);
        EXPECT_EQ(props.getProperty(qzSymbol("fit_width")), PropertyValue::False);
        // The spread's child carries the story, without the template's id.
        ASSERT_EQ(t->getChildList().size(), 1u);
        const auto& child = *t->getChildList().front()->getPropertyList();
        EXPECT_EQ(child.getProperty(qzSymbol("story_name")).getPayload(), qzSymbol("default"));
        EXPECT_TRUE(child.getProperty(qzSymbol("id")).isUnset());
    }
}

// A switch that is present but false differs from an absent one: it must neither trigger the
// conversion nor be removed, and no child is made.
TEST_F(ReadingViewTemplate, ASwitchSetToFalseChangesNothing) {
    auto t = pageTemplate(qzSymbol("fixed"));
    t->getPropertyList()->setProperty(qzSymbol("qz.enable_connected_dps"), PropertyValue::False);
    state->adjustTemplateForReadingView(t);
    EXPECT_EQ(layoutOf(*t), qzSymbol("fixed"));
    EXPECT_EQ(t->getPropertyList()->getProperty(qzSymbol("qz.enable_connected_dps")),
              PropertyValue::False);
    EXPECT_TRUE(t->getChildList().empty());
}

// Mode 2 scrolls nothing in height: both heights of 5 are dropped and both widths become 100. Mode
// 1 drops the heights without setting widths, and mode 0 keeps the template as built.
TEST_F(ReadingViewTemplate, PanelZoomVariants) {
    const struct {
        int mode;
        qzsdk::SymbolID layout;
        float fixedWidth, width, fixedHeight, height;  // -1: absent
    } cases[] = {
        {2, qzSymbol("overflow"), 100, 100, -1, -1},
        {1, qzSymbol("vertical"), -1, -1, -1, -1},
        {0, qzSymbol("fixed"), -1, -1, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto t = pageTemplate(qzSymbol("fixed"));
        state->applyPanelZoom(t, c.mode);
        EXPECT_EQ(layoutOf(*t), c.layout);
        EXPECT_FLOAT_EQ(percentOf(*t, qzSymbol("fixed_width")), c.fixedWidth);
        EXPECT_FLOAT_EQ(percentOf(*t, qzSymbol("width")), c.width);
        EXPECT_FLOAT_EQ(percentOf(*t, qzSymbol("fixed_height")), c.fixedHeight);
        EXPECT_FLOAT_EQ(percentOf(*t, qzSymbol("height")), c.height);
    }
    // Publisher panels in mode 1 stack a page spread vertically.
    auto spread = pageTemplate(qzSymbol("page_spread"));
    // This goes through the panel adjustment rather than applyPanelZoom, and starts from a page
    // spread instead of a fixed layout.
    state->adjustPanelTemplate(spread, 1);
    EXPECT_EQ(layoutOf(*spread), qzSymbol("vertical"));
}

// A book with publisher panels: the story's first structure is a scale-to-fit panel.
class PanelTemplateBook : public pagetest::PaginationTest {
  protected:
    // Returns a duplicate, so adjusting it leaves the book's own template as it was read. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<qzsdk::IStructure> templateOfFirstSection() {
        std::shared_ptr<qzsdk::IBookContent> content;
        std::shared_ptr<qzsdk::IDocSection> docSection;
        EXPECT_EQ(book->getBookContent(content), 0);
        EXPECT_EQ(content->getDocSection(docSection, sectionNames().at(0)), 0);
        return docSection->getPageTemplates().at(0)->getStructure()->duplicate();
    }
    static qzsdk::PropertyValue breakAfterOf(const std::shared_ptr<qzsdk::IStructure>& s) {
        return s->getPropertyList()->getProperty(qzSymbol("break_after"));
    }
};

// The two layouts differ only in the first structure, so the vertical one is the control: its flow
// must not carry the forced break.
TEST_F(PanelTemplateBook, AScaleFitPanelFirstInTheStoryEndsItsPageInTheFlowOnly) {
    for (const char* layout : {"scale_fit", "vertical"}) {
        SCOPED_TRACE(layout);
        openTextBook(pagetest::storyBookOpening() + "{id: 100, type: container, layout: " +
                     layout + ", height: 40}, {id: 101, type: text, content: \"After.\"}]}\n");
        auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
        auto pageTemplate = templateOfFirstSection();
        // Adjusting comes before the flow is requested, so that the flow's first structure can
        // show the resulting break.
        state->adjustPanelTemplate(pageTemplate, 0);
        const qzsdk::SymbolID story =
            pageTemplate->getPropertyList()->getProperty(qzSymbol("story_name")).getPayload();
        const bool panel = std::string(layout) == "scale_fit";
        EXPECT_EQ(state->breaksAfterFirstPanel(story), panel);
        auto flow = state->getOrCreateFlow(story);
        auto first = flow->getCurrentStructure();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->getElementID(), 100u);
        // Compares two booleans, so the vertical case also fails if "always" turns up where it
        // should not.
        EXPECT_EQ(breakAfterOf(first) == PropertyValue::fromSymbol(qzSymbol("always")), panel);
        // The book's own structure keeps its properties.
        std::shared_ptr<qzsdk::IBookContent> content;
        std::shared_ptr<qzsdk::IStoryLine> line;
        std::vector<std::shared_ptr<qzsdk::IStructure>> own;
        ASSERT_EQ(book->getBookContent(content), 0);
        ASSERT_EQ(content->getStoryLine(line, story), 0);
        line->getChildren(own);
        // The line may hand out its children directly or only through its root structure; the
        // second is tried when the first gives none.
        if (own.empty() && line->getStructure()) own = line->getStructure()->getChildList();
        ASSERT_FALSE(own.empty());
        EXPECT_TRUE(breakAfterOf(own.front()).isUnset());
        // Each turn opens a book of its own, so the fixture's states, sections and book are
        // dropped, in that order, before the book's directory is deleted and its path cleared.
        states.clear();
        sections.clear();
        book.reset();
        std::filesystem::remove_all(dir);
        dir.clear();
    }
}

// The story opens with the same kind of scale-to-fit panel that earns a break in the test above,
// but here the template has a child of its own and the mode is 1; the story then gets no break,
// although the template still names it.
TEST_F(PanelTemplateBook, ATemplateListingOnlyChildrenLeavesTheStoryAlone) {
    openTextBook(pagetest::storyBookOpening() +
                 "{id: 100, type: container, layout: scale_fit, height: 40}]}\n");
    auto state = newState(sectionAt(sectionNames().at(0), 600, 800));
    auto pageTemplate = templateOfFirstSection();
    pageTemplate->appendChild(std::make_shared<qzsdk::Structure>(nullptr, qzSymbol("container")));
    state->adjustPanelTemplate(pageTemplate, 1);
    const qzsdk::SymbolID story =
        pageTemplate->getPropertyList()->getProperty(qzSymbol("story_name")).getPayload();
    EXPECT_FALSE(state->breaksAfterFirstPanel(story));
}

}  // namespace
