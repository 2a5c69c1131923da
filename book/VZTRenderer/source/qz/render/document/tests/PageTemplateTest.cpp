// Page templates of a section: filtering by "include" and "exclude", the positions each
// template claims, the choice of a page's template by position, queueing and the retry of a
// page that makes no progress.
#include <gtest/gtest.h>

#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/IBookPositionInfo.h"
#include "model/LayoutImpl.h"
#include "model/Structure.h"
#include "qz/render/document/PageTemplateSelector.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/session/Session.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr unsigned kLastPosition = 1000;

class LastPositionInfo : public qzsdk::IBookPositionInfo {
  public:
    int getMaxPID(unsigned& pid) override {
        pid = kLastPosition;
        return 0;
    }
};

// A book with position ids up to kLastPosition and nothing else.
class PositionsBook : public qzsdk::IDigitalBook {
  public:
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 1; }
    int getCategorisedMetadata(const char*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 1;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>&) override { return 1; }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        out = std::make_shared<LastPositionInfo>();
        return 0;
    }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 1; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
};

// A condition (op "position" n).
PropertyValue positionCondition(qzsdk::SymbolID op, int n) {
    PropertyValue value = PropertyValue::getNewCondition();
    auto* root = static_cast<qzsdk::Condition*>(value.asMutableCondition());
    root->pushParameter(PropertyValue::fromSymbol(op));
    root->pushParameter(PropertyValue::fromSymbol(qzSymbol("position")));
    root->pushParameter(PropertyValue::fromInt(n, PropertyValue::px));
    return value;
}

// A condition that never holds: (== 1 2).
PropertyValue falseCondition() {
    PropertyValue value = PropertyValue::getNewCondition();
    auto* root = static_cast<qzsdk::Condition*>(value.asMutableCondition());
    root->pushParameter(PropertyValue::fromSymbol(qzSymbol("==")));
    root->pushParameter(PropertyValue::fromInt(1, PropertyValue::px));
    root->pushParameter(PropertyValue::fromInt(2, PropertyValue::px));
    return value;
}

PropertyValue symbolList(std::vector<qzsdk::SymbolID> symbols) {
    std::vector<PropertyValue> values;
    for (qzsdk::SymbolID s : symbols) values.push_back(PropertyValue::fromSymbol(s));
    return PropertyValue::fromList(values);
}

class PageTemplateTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(qz::Session::initialize(qz::SessionSettings()), 1001); }
    void TearDown() override { qz::Session::terminate(); }

    // A text template; its structure's id is 1000 plus its number.
    std::shared_ptr<qzsdk::LayoutImpl> addTemplate(int number) {
        auto layout = std::make_shared<qzsdk::LayoutImpl>(&book, 1000 + number);
        layout->getPropertyList()->setProperty(qzSymbol("type"),
                                               PropertyValue::fromSymbol(qzSymbol("text")));
        templates.push_back(layout);
        return layout;
    }
    std::unique_ptr<qz::PageTemplateSelector> selector() {
        auto docSection = std::make_shared<qzsdk::DocSection>(&book, 0);
        docSection->setPageTemplates(templates);
        section =
            std::make_shared<qz::RenderDocSection>(nullptr, nullptr, nullptr, nullptr, docSection);
        context =
            std::make_shared<qz::RenderConditionContext>(std::weak_ptr<qz::LayoutState>(), nullptr);
        return std::make_unique<qz::PageTemplateSelector>(section, context, nullptr);
    }
    static qz::PageSpan span(uint32_t first, uint32_t last) {
        return qz::PageSpan{qzds::ValueSet(first, last), true};
    }

    PositionsBook book;
    std::vector<std::shared_ptr<qzsdk::IConditionalLayout>> templates;
    std::shared_ptr<qz::RenderDocSection> section;
    std::shared_ptr<qz::RenderConditionContext> context;
};

TEST_F(PageTemplateTest, FilteringDropsExcludedAndUnmadeTemplates) {
    addTemplate(1);
    addTemplate(2)->getPropertyList()->setProperty(qzSymbol("include"), falseCondition());
    addTemplate(3)->getPropertyList()->setProperty(qzSymbol("type"),
                                                   PropertyValue::fromSymbol(qzSymbol("section")));
    addTemplate(4)->getPropertyList()->setProperty(qzSymbol("exclude"), falseCondition());
    auto s = selector();
    ASSERT_EQ(s->templateCount(), 2u);
    EXPECT_EQ(s->getTemplates()[0], templates[0]);
    EXPECT_EQ(s->getTemplates()[1], templates[3]);
}

TEST_F(PageTemplateTest, PositionsGoToTheEarliestClaimAndPagesToTheLargestOverlap) {
    addTemplate(1)->setCondition(positionCondition(qzSymbol("<"), 100));
    addTemplate(2)->setCondition(positionCondition(qzSymbol(">="), 50));
    addTemplate(3);  // no condition: whatever is left
    auto s = selector();
    ASSERT_EQ(s->templateCount(), 3u);
    qz::PageTemplateChoice choice(*s);
    s->computePositionSets(choice, context.get());
    ASSERT_EQ(choice.positionSets.size(), 3u);
    EXPECT_EQ(choice.positionSets[0].second->ranges(), (std::vector<qzds::Range>{{0, 99}}));
    EXPECT_EQ(choice.positionSets[1].second->ranges(),
              (std::vector<qzds::Range>{{100, kLastPosition}}));
    EXPECT_EQ(choice.positionSets[2].second->getCardinality(), 0u);

    qz::PageTemplateStatus status;
    status.templateIndex = 0;
    EXPECT_TRUE(s->onPageLaidOut(choice, status, span(90, 120)));  // 10 against 21
    EXPECT_EQ(choice.chosenIndex, 1u);
    qz::PageTemplateChoice even(*s);
    s->computePositionSets(even, context.get());
    EXPECT_FALSE(s->onPageLaidOut(even, status, span(90, 109)));  // a tie keeps the page's
    EXPECT_FALSE(even.chosenIndex);
}

TEST_F(PageTemplateTest, QueuedTemplatesWaitOnceAndStoryTemplatesGoAtTheEnd) {
    auto figure = addTemplate(1);
    figure->setCondition(positionCondition(qzSymbol(">="), 500));
    figure->getPropertyList()->setProperty(qzSymbol("qz.collision"),
                                           symbolList({qzSymbol("qz.queue")}));
    addTemplate(2);  // the text pages
    auto s = selector();
    qz::PageTemplateChoice choice(*s);
    s->computePositionSets(choice, context.get());
    qz::PageTemplateStatus text;
    text.templateIndex = 1;
    s->queueOverlappingTemplates(choice, text, span(400, 499));
    EXPECT_TRUE(s->getQueue().empty());
    s->queueOverlappingTemplates(choice, text, span(480, 520));
    s->queueOverlappingTemplates(choice, text, span(521, 560));
    EXPECT_EQ(s->getQueue(), (std::deque<uint32_t>{0}));  // once, however many pages
    // The next page takes it from the queue and pops it once laid out.
    qz::PageTemplateChoice next(*s);
    EXPECT_EQ(next.queuedIndex, 0u);
    qz::PageTemplateStatus shown;
    shown.templateIndex = 0;
    shown.fromQueue = true;
    EXPECT_FALSE(s->onPageLaidOut(next, shown, span(561, 561)));
    EXPECT_TRUE(s->getQueue().empty());
    s->queueOverlappingTemplates(next, shown, span(561, 561));
    // Right after its own page it is the previous template and is not queued again...
    s->queueOverlappingTemplates(choice, text, span(562, 600));
    EXPECT_TRUE(s->getQueue().empty());
    // ...but a later page that overlaps it queues it again.
    s->queueOverlappingTemplates(choice, text, span(601, 640));
    EXPECT_EQ(s->getQueue(), (std::deque<uint32_t>{0}));
    // At the end a figure-only template keeps its page.
    EXPECT_FALSE(s->closeQueue());
}

TEST_F(PageTemplateTest, APageWithoutProgressTriesTheNextClaimThenRetries) {
    addTemplate(1)->setCondition(positionCondition(qzSymbol("=="), 500));
    addTemplate(2)->setCondition(positionCondition(qzSymbol(">"), 500));
    auto s = selector();
    qz::PageTemplateChoice choice(*s);
    s->computePositionSets(choice, context.get());
    qz::PageTemplateStatus status;
    status.templateIndex = 0;
    EXPECT_TRUE(s->onNoProgress(choice, status));
    EXPECT_EQ(choice.chosenIndex, 1u);
    EXPECT_EQ(s->getPendingIndex(), 0u);
    EXPECT_FALSE(choice.firstAttempt);
    // Failing again with the pending template: one retry, then no more.
    EXPECT_TRUE(s->onNoProgress(choice, status));
    EXPECT_TRUE(choice.retry);
    EXPECT_FALSE(s->onNoProgress(choice, status));
}

// A page built from a template the filtered list does not hold (the section's default) has
// the index past the list; nothing reads a template there.
TEST_F(PageTemplateTest, AnIndexPastTheListIsNeverRead) {
    addTemplate(1);
    addTemplate(2)->getPropertyList()->setProperty(qzSymbol("include"), falseCondition());
    auto s = selector();
    ASSERT_EQ(s->templateCount(), 1u);
    qz::PageTemplateChoice choice(*s);
    qz::PageTemplateStatus status;
    status.templateIndex = 1;
    choice.chosenIndex = 1;  // beyond the list: the section's default is taken instead
    EXPECT_TRUE(s->buildPageStructure(choice, status, context.get()));
    EXPECT_FALSE(s->onNoProgress(choice, status));
    s->queueOverlappingTemplates(choice, status, span(0, 10));
    EXPECT_EQ(s->getPreviousIndex(), status.templateIndex);
    EXPECT_TRUE(s->closeQueue());
}

TEST_F(PageTemplateTest, SnapshotsKeepTheQueueAndIndices) {
    addTemplate(1);
    addTemplate(2);
    auto s = selector();
    qz::PageTemplateSnapshot saved;
    s->saveState(saved);
    EXPECT_EQ(saved.previousIndex, -1);
    saved.queue = {1};
    saved.previousIndex = 0;
    qz::PageTemplateSelector restored(section, context, &saved);
    EXPECT_EQ(restored.getQueue(), (std::deque<uint32_t>{1}));
    EXPECT_EQ(restored.getPreviousIndex(), 0u);
    EXPECT_FALSE(restored.getPendingIndex());
}

}  // namespace

namespace {

// A template whose structure holds itself (a cycle in the book's data) is searched once.
TEST_F(PageTemplateTest, AStructureCycleEndsTheStorySearch) {
    addTemplate(1);
    auto looped = addTemplate(2);
    const auto structure = looped->getStructure();
    structure->appendChild(structure);
    auto s = selector();
    qz::PageTemplateSnapshot saved;
    saved.queue = {1};
    qz::PageTemplateSelector restored(section, context, &saved);
    EXPECT_FALSE(restored.closeQueue());  // no story found: the figure keeps its page
    structure->removeAllChildren();
}

// Book content that holds one component layout, under the id 77.
class LayoutContent : public qzsdk::IBookContent {
  public:
    int getComponentLayout(std::shared_ptr<qzsdk::ComponentLayoutImpl>& out,
                           qzsdk::SymbolID id) override {
        if (id != 77) return 13;
        out = layout;
        return 0;
    }
    std::shared_ptr<qzsdk::ComponentLayoutImpl> layout;
};

class LayoutsBook : public PositionsBook {
  public:
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        out = content;
        return 0;
    }
    std::shared_ptr<LayoutContent> content = std::make_shared<LayoutContent>();
};

// A section without templates of its own takes those of the layout its "layout" names; its
// own templates win over the layout's; a layout the book lacks gives none.
TEST_F(PageTemplateTest, ASectionWithoutTemplatesBorrowsThoseOfItsNamedLayout) {
    auto layoutBook = std::make_shared<LayoutsBook>();
    layoutBook->content->layout = std::make_shared<qzsdk::ComponentLayoutImpl>(layoutBook.get());
    addTemplate(1);
    addTemplate(2);
    layoutBook->content->layout->getLayouts() = templates;
    struct Case {
        const char* what;
        qzsdk::SymbolID layoutName;
        bool ownTemplate;
        size_t count;
    } const cases[] = {{"named layout", 77, false, 2},
                       {"own template first", 77, true, 1},
                       {"unknown layout", 78, false, 0},
                       {"no layout", 0, false, 0}};
    for (const Case& c : cases) {
        auto docSection = std::make_shared<qzsdk::DocSection>(layoutBook.get(), 0);
        if (c.layoutName != 0) {
            docSection->setProperty(qzSymbol("layout"), PropertyValue::fromSymbol(c.layoutName));
        }
        if (c.ownTemplate) docSection->setPageTemplates({templates[1]});
        auto renderSection = std::make_shared<qz::RenderDocSection>(nullptr, layoutBook, nullptr,
                                                                    nullptr, docSection);
        qz::PageTemplateSelector chosen(renderSection, context, nullptr);
        EXPECT_EQ(chosen.templateCount(), c.count) << c.what;
    }
}

}  // namespace
