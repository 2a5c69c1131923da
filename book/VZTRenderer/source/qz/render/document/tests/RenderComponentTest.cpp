// Render components: a component container of a page lays the document's component of its
// name out through the component's own layout state: the component layout's first layout
// whose condition holds, its story taken from the component's parameter; a component whose
// layout the book lacks lays nothing out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qz/render/document/LayoutState.h"
#include "qz/render/document/ReflowablePluginComponent.h"
#include "qz/render/document/RenderComponent.h"
#include "qz/render/document/tests/TextPagination.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/resources/tests/ResourceFixtures.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"

namespace pagetest {
namespace {

using qzsdk::qzSymbol;

// A document whose components and component layouts are the book's.
class BookComponentsDocument : public qztest::TestDocument {
  public:
    explicit BookComponentsDocument(std::shared_ptr<qzsdk::IDigitalBook> book)
        : TestDocument(std::make_shared<qztest::TestBook>()), book_(std::move(book)) {}
    std::shared_ptr<qzsdk::ComponentLayoutImpl> getComponentLayout(qzsdk::SymbolID id) override {
        std::shared_ptr<qzsdk::ComponentLayoutImpl> out;
        std::shared_ptr<qzsdk::IBookContent> content;
        if (book_->getBookContent(content) != 0 || !content) return nullptr;
        return content->getComponentLayout(out, id) == 0 ? out : nullptr;
    }
    std::shared_ptr<qzsdk::IComponent> getComponent(qzsdk::SymbolID id) override {
        std::shared_ptr<qzsdk::IComponent> out;
        std::shared_ptr<qzsdk::IBookContent> content;
        if (book_->getBookContent(content) != 0 || !content) return nullptr;
        return content->getComponent(out, id) == 0 ? out : nullptr;
    }

  private:
    std::shared_ptr<qzsdk::IDigitalBook> book_;
};

// A note of more lines than a component two units high holds (this book's lines are one
// unit high).
std::string longNote() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "The note goes on and on, line after line. ";
    return text;
}

// The story of section c1, a component layout "cl1" whose first layout never applies, and
// the components "note" (of cl1, its body one paragraph 700), "long" (of cl1, a paragraph 701
// of several lines), "lost" (of a layout the book does not have) and "empty" (of a
// layout without alternatives).
std::string componentBookText() {
    return "QuorinDigitalBook\n"
           "document_data::{max_id: 90000, reading_orders: [{reading_order_name: default, "
           "sections: [c1]}]}\n"
           "section::{section_name: c1, page_templates: [{id: 10, type: text, story_name: s1}]}\n"
           "storyline::{story_name: s1, content_list: [{id: 100, type: text, content: \"Text "
           "before.\"}]}\n"
           "component_layout::{layout_name: cl1, layouts: ["
           "{id: 20, type: text, story_name: nothing, condition: (and true false)}, "
           "{id: 21, type: text, story_name: body}]}\n"
           "component::{component_name: note, layout: cl1, set_parameters: {body: "
           "{content_list: [{id: 700, type: text, content: \"A note laid out apart.\"}]}}}\n"
           "component::{component_name: lost, layout: nowhere}\n"
           "component_layout::{layout_name: cl0, layouts: []}\n"
           "component::{component_name: empty, layout: cl0}\n"
           "component::{component_name: long, layout: cl1, set_parameters: {body: "
           "{content_list: [{id: 701, type: text, content: \"" + longNote() + "\"}]}}}\n"
           "component::{component_name: fn, layout: cl1, position: footnote, set_parameters: "
           "{body: {content_list: [{id: 702, type: text, content: \"A footnote.\"}]}}}\n";
}

class RenderComponentTest : public TextPaginationTest {
  protected:
    void SetUp() override {
        TextPaginationTest::SetUp();
        openTextBook(componentBookText());
        renderer.document = std::make_shared<BookComponentsDocument>(book);
        section = sectionAt(sectionNames().at(0), 600, 800);
        section->setRenderer(&renderer);
    }
    void TearDown() override {
        section->setRenderer(nullptr);
        TextPaginationTest::TearDown();
    }

    // The book's symbol of the name.
    qzsdk::SymbolID symbol(const char* name) {
        qzsdk::ISymbolTable* table = book->getSymbolTable();
        return table ? table->registerSymbol(name, -1) : 0;
    }

    // A component container of that name, sized for layout.
    std::unique_ptr<qz::ComponentContent> host(const char* name) {
        auto properties = std::make_shared<qz::RenderPropertyList>(
            section.get(), qzsdk::createNewPropertyList(nullptr));
        properties->setProperty(qzSymbol("component_name"),
                                qzsdk::PropertyValue::fromSymbol(symbol(name)), false);
        auto container = std::make_unique<qz::ComponentContent>(properties);
        container->layout(400, 300, qz::Container::getContentRectSize(nullptr, 400, 300), nullptr,
                          0, qz::Rectangle{});
        return container;
    }

    DocumentOnlyRenderer renderer;
    std::shared_ptr<qz::RenderDocSection> section;
};

TEST_F(RenderComponentTest, AComponentContainerLaysOutItsComponentsStory) {
    qz::ComponentContent::setComponentLayout(&qz::RenderComponent::layoutNamedComponent);
    auto container = host("note");
    const qz::LayoutResult result = container->doLayout(nullptr, nullptr);
    EXPECT_FALSE(result.hasStatus(qz::LayoutResult::kDoesNotFit));
    // The content of the second layout (the first one's condition fails) is its child.
    ASSERT_EQ(container->getChildren().size(), 1u);
    const qz::Container* content = container->getChildren().front();
    EXPECT_EQ(content->getElementId(), 21u);
    EXPECT_EQ(content->getContentType(), 18);
    EXPECT_FALSE(content->getChildren().empty());
    // The parameter's paragraph was laid out, whole.
    ASSERT_TRUE(result.getPositions());
    bool sawNote = false;
    for (const auto& [element, range] : result.getPositions()->ranges()) {
        if (element == 700) {
            sawNote = true;
            EXPECT_EQ(range.second.value(), std::string("A note laid out apart.").size());
        }
    }
    EXPECT_TRUE(sawNote);
}

TEST_F(RenderComponentTest, ComponentsWithoutTheirLayoutOrNameLayOutNothing) {
    const std::shared_ptr<qz::IDocument>& document = renderer.document;
    auto container = host("lost");
    // The component exists but its layout does not.
    auto lost = qz::RenderComponent::create(section, container.get(),
                                            document->getComponent(symbol("lost")));
    qz::LayoutResult result;
    EXPECT_FALSE(lost->buildContent(container.get()));
    EXPECT_EQ(lost->layout(400, 300, result), qz::RenderComponent::kNothingLaidOut);
    // Through the container: a missing layout marks the result, a missing component leaves
    // the container empty.
    qz::ComponentContent::setComponentLayout(&qz::RenderComponent::layoutNamedComponent);
    EXPECT_TRUE(container->doLayout(nullptr, nullptr).hasStatus(qz::LayoutResult::kDoesNotFit));
    auto unknown = host("nobody");
    EXPECT_FALSE(unknown->doLayout(nullptr, nullptr).hasStatus(qz::LayoutResult::kDoesNotFit));
    EXPECT_TRUE(unknown->getChildren().empty());
    // A component's state keeps no flow for a continuation, and reads its stories through the
    // component.
    auto note = qz::RenderComponent::create(section, container.get(),
                                            document->getComponent(symbol("note")));
    const auto& state = note->getLayoutState();
    EXPECT_TRUE(state->isComponentState());
    auto flow = state->getOrCreateFlow(symbol("body"));
    ASSERT_NE(flow, nullptr);
    ASSERT_NE(flow->getCurrentStructure(), nullptr);
    EXPECT_EQ(flow->getCurrentStructure()->getElementID(), 700u);
    EXPECT_EQ(note->findFlowId(flow.get()), symbol("body"));
    state->setFlowIterator(700, flow, true);
    EXPECT_EQ(state->findFlowIterator(700), nullptr);
}

TEST_F(RenderComponentTest, ALayoutWithoutAlternativesCountsAsMissing) {
    auto container = host("empty");
    auto empty = qz::RenderComponent::create(section, container.get(),
                                             renderer.document->getComponent(symbol("empty")));
    ASSERT_TRUE(empty);
    qz::LayoutResult result;
    EXPECT_FALSE(empty->buildContent(container.get()));
    EXPECT_EQ(empty->layout(400, 300, result), qz::RenderComponent::kNothingLaidOut);
    EXPECT_EQ(empty->getContent(), nullptr);
}

// Content that fits has no overflow marker; content longer than the size ends with a 32 by
// 32 one. The content is kept for the same context and built again for another.
TEST_F(RenderComponentTest, ContentLongerThanItsSizeEndsWithAnOverflowMarker) {
    const struct {
        const char* name;
        bool marked;
    } cases[] = {{"note", false}, {"long", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = host(c.name);
        auto component = qz::RenderComponent::create(
            section, container.get(), renderer.document->getComponent(symbol(c.name)));
        ASSERT_TRUE(component->buildContent(container.get()));
        // A size no built content has marks this one: content built again, even at the same
        // address, would not carry it.
        const_cast<qz::Container*>(component->getContent())->setSize(123.25f, 45.5f);
        EXPECT_TRUE(component->buildContent(container.get()));
        ASSERT_NE(component->getContent(), nullptr);
        EXPECT_FLOAT_EQ(component->getContent()->getWidth(), 123.25f);
        EXPECT_FLOAT_EQ(component->getContent()->getHeight(), 45.5f);
        // Position is set to inherit, which resolves to nothing: the default mode.
        EXPECT_EQ(component->getPositionMode(), qzSymbol("default"));
        qz::LayoutResult result;
        ASSERT_EQ(component->layout(400, 2, result), qz::RenderComponent::kContentLaidOut);
        const qz::Container* content = component->getContent();
        ASSERT_NE(content, nullptr);
        ASSERT_FALSE(content->getChildren().empty());
        const qz::Container* last = content->getChildren().back();
        EXPECT_EQ(last->getContentType() == 3, c.marked);
        if (c.marked) {
            EXPECT_FLOAT_EQ(last->getWidth(), 32.0f);
            EXPECT_FLOAT_EQ(last->getHeight(), 32.0f);
        }
        // The old content is freed before the new one is made, which may take its address:
        // the new content is told apart by the context it was built in.
        auto other = host(c.name);
        ASSERT_TRUE(component->buildContent(other.get()));
        ASSERT_NE(component->getContent(), nullptr);
        EXPECT_EQ(component->getContent()->getParent(), other.get());
    }
}

// A footnote component placed in a text content: its story becomes footnote lines at the
// bottom of the content's column and the component keeps no content; in any other container
// it is refused. Both answer 0.
TEST_F(RenderComponentTest, AFootnoteComponentPlacesItsStoryAtTheBottomOfTheText) {
    auto style = std::make_shared<qz::RenderPropertyList>(section.get(),
                                                          qzsdk::createNewPropertyList(nullptr));
    auto text = qz::TextContent::create(style);
    text->setSize(400, 300);
    auto other = host("fn");
    const struct {
        qz::Container* context;
        size_t lines;
    } cases[] = {{text.get(), 1}, {other.get(), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context->getContentType());
        auto component = qz::RenderComponent::create(
            section, c.context, renderer.document->getComponent(symbol("fn")));
        qz::LayoutResult result;
        EXPECT_EQ(component->layout(400, 300, result), qz::RenderComponent::kFootnoteHandled);
        EXPECT_EQ(component->getPositionMode(), qzSymbol("footnote"));
        EXPECT_EQ(component->getContent(), nullptr);
        if (c.lines == 0) {
            EXPECT_TRUE(other->getChildren().empty());
            continue;
        }
        const auto& lines = text->getChildren(false);
        ASSERT_EQ(lines.size(), c.lines);
        const auto* line = static_cast<const qz::TextLine*>(lines.front());
        EXPECT_EQ(line->isFootnote, 1);
        EXPECT_EQ(line->getElementId(), 702u);
        const float top = line->getPositionOffsets().getNumber(qz::BoxEdges::kTop);
        EXPECT_NEAR(top + line->getMarginRect().height, 300, 0.01f);
        ASSERT_TRUE(result.getPositions());
        EXPECT_EQ(result.getPositions()->ranges().count(702), 1u);
    }
}

// A plug-in component builds a note container over its own copy of the properties, styled
// from the section's reading settings, keeps it for the same context, and lays it out (3) with
// the common defaults applied to its copy only; the note given to it is wrapped to its box.
TEST_F(RenderComponentTest, APluginComponentLaysOutItsBoxOverACopyOfItsProperties) {
    auto properties = std::make_shared<qz::RenderPropertyList>(
        section.get(), qzsdk::createNewPropertyList(nullptr));
    properties->setProperty(qzSymbol("width"),
                            qzsdk::PropertyValue::fromInt(100, qzsdk::PropertyValue::px), false);
    properties->setProperty(qzSymbol("height"),
                            qzsdk::PropertyValue::fromInt(50, qzsdk::PropertyValue::px), false);
    auto context = host("note");
    auto plugin = qz::__ReflowablePluginComponent::create(section, context.get(), *properties);
    ASSERT_TRUE(plugin->buildContent(context.get()));
    const qz::Container* built = plugin->getContent();
    ASSERT_NE(built, nullptr);
    const auto* note = dynamic_cast<const qz::NoteComponentContainer*>(built);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(built->getContentType(), 0);
    EXPECT_FALSE(built->isStorylineContent());
    ASSERT_NE(note->getLayoutSettings(), nullptr);
    EXPECT_EQ(note->getLayoutSettings(), section->getLayoutSettings());
    EXPECT_TRUE(plugin->buildContent(context.get()));
    EXPECT_EQ(plugin->getContent(), built);
    EXPECT_EQ(plugin->getPositionMode(), qzSymbol("default"));
    EXPECT_TRUE(properties->getProperty(qzSymbol("position")).isUnset());
    qz::LayoutResult result;
    EXPECT_EQ(plugin->layout(400, 300, result), qz::ReflowableComponent::kPluginLaidOut);
    ASSERT_NE(plugin->getContent(), nullptr);
    std::unique_ptr<qz::Container> taken = plugin->takeContent();
    auto& shown = static_cast<qz::NoteComponentContainer&>(*taken);
    shown.setPayload(std::make_shared<qz::NotesPayload>(longNote()));
    float wrappedWidth = 0, wrappedHeight = 0;
    shown.getTextWrapper()->getSize(&wrappedWidth, &wrappedHeight);
    EXPECT_GT(wrappedWidth, 0.0f);
    EXPECT_LE(wrappedWidth, shown.getBorderBoxWidth());
    // A different context builds the box again.
    auto other = host("long");
    ASSERT_TRUE(plugin->buildContent(other.get()));
    EXPECT_NE(plugin->getContent(), nullptr);
}

}  // namespace
}  // namespace pagetest
