// A section's flows over the structures of its book, and the editing helper's handling of
// edits against the container cache it shares with the renderer's document.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/document/EditingHelper.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/document/SectionFlow.h"
#include "qz/render/document/tests/ChangeEdit.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/tree/tests/ContentOnlyBook.h"
#include "qz/render/tree/tests/FlowFixture.h"
#include "qzsdk/IDigitalBook.h"

namespace {

using qztest::StructurePtr;

// Book content whose structures are looked up by element id.
class StructureContent : public qzsdk::IBookContent {
  public:
    int getStructure(std::shared_ptr<qzsdk::IStructure>& out, qzsdk::SymbolID id) override {
        for (const StructurePtr& s : structures) {
            if (s->getElementID() == id) {
                out = s;
                return 0;
            }
        }
        return 13;
    }
    std::vector<StructurePtr> structures;
};

using StructureBook = qztest::ContentOnlyBook<StructureContent>;

class SectionFlows : public qztest::FlowTest {};

TEST_F(SectionFlows, AFlowStandsAtTheStructureOfTheId) {
    auto book = std::make_shared<StructureBook>();
    book->content->structures = {qztest::paragraph(5, "five"), qztest::paragraph(6, "six")};
    auto bookSection = std::make_shared<qz::RenderDocSection>(nullptr, book, nullptr,
                                                              qztest::listWith({}), nullptr);
    auto owner = qz::LayoutState::create(bookSection);
    const auto flow = qz::sectionFlowAt(*bookSection, 6, owner);
    ASSERT_TRUE(flow);
    ASSERT_TRUE(flow->getCurrentStructure());
    EXPECT_EQ(flow->getCurrentStructure()->getElementID(), 6u);  // a copy of the structure
    EXPECT_FALSE(qz::sectionFlowAt(*bookSection, 7, owner));
    qz::RenderDocSection bookless;
    EXPECT_FALSE(qz::sectionFlowAt(bookless, 5));
}

using edittest::ChangeEdit;

qzsdk::Position editAt(qzsdk::ElementID element, uint32_t offset) {
    return qzsdk::Position(element, qzsdk::ElementOffset::scalar(offset));
}

std::shared_ptr<qz::Edit::IEdit> editOf(int32_t kind, qzsdk::ElementID element = 0) {
    std::vector<qzsdk::PositionRange> ranges;
    if (element != 0) ranges.emplace_back(editAt(element, 2), qzsdk::ElementOffset::scalar(3));
    return std::make_shared<ChangeEdit>(kind, std::move(ranges));
}

// The lines of a changed element leave the shared cache unless the edit began with kind 2;
// the start of an edit clears the cache; two helpers of one document and key share it.
TEST(EditingHelper, ChangedElementsLeaveTheSharedCacheWhileReleasing) {
    const auto* document = reinterpret_cast<const qz::IDocument*>(0x20);
    auto helper = std::make_unique<qz::EditingHelper>(document, 9);
    qz::EditingHelper twin(document, 9);
    ASSERT_EQ(helper->getContainerCache(), twin.getContainerCache());
    const auto& cache = helper->getContainerCache();
    struct Step {
        int32_t kind;
        qzsdk::ElementID changed;
        size_t entriesAfter;
        bool releasing;
    } const steps[] = {{0, 1, 1, true},   // content change: element 1 goes, 2 stays
                       {2, 0, 0, false},  // edit begins keeping content: cache cleared
                       {0, 2, 2, false},  // nothing leaves while content is kept
                       {3, 0, 2, true},   // the edit ends
                       {0, 2, 1, true}};
    cache->put(nullptr, editAt(1, 0));
    cache->put(nullptr, editAt(2, 0));
    for (const Step& step : steps) {
        if (step.kind == 2) {
            EXPECT_EQ(helper->onEdit(editOf(step.kind)), 1001);
            cache->put(nullptr, editAt(1, 0));
            cache->put(nullptr, editAt(2, 0));
            EXPECT_EQ(cache->size(), 2u);
            continue;
        }
        EXPECT_EQ(helper->onEdit(editOf(step.kind, step.changed)), 1001);
        EXPECT_EQ(cache->size(), step.entriesAfter) << step.kind << "/" << step.changed;
        EXPECT_EQ(helper->releasesChangedContent(), step.releasing);
    }
    helper->onLayoutSettingsChanged(nullptr, 10);
    EXPECT_EQ(cache->size(), 0u);
    EXPECT_EQ(helper->getContainerCache(), twin.getContainerCache());
    helper.reset();
    EXPECT_TRUE(qz::ContainerCache::getContainerCache(document, 9, false));
}

}  // namespace

namespace {

// A container that reports the content type it is given.
class TypedContainer : public qz::StandardContainer {
  public:
    explicit TypedContainer(int type)
        : qz::StandardContainer(std::make_shared<qz::RenderPropertyList>(
              nullptr, std::make_shared<qzsdk::__PropertyList>(nullptr))),
          type_(type) {}
    int getContentType() const override { return type_; }

  private:
    int type_;
};

// Which cached containers layout takes again, and which an edit's table search stops at.
TEST(ContainerChecks, ReuseAndTablePartsByContentType) {
    const struct {
        int type;
        bool reusable;
        bool table;
    } cases[] = {
        {0, true, false},   // a plain block
        {2, true, false},   // a picture
        {8, false, false},  // a list decorator
        {9, true, false},   // the table's frame
        {10, true, true},   // the table's content
        {11, true, true},   // a cell
        {18, true, false},  // a text block
        {19, false, false}, // a text line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const TypedContainer container(c.type);
        EXPECT_EQ(qz::isReusableContainer(container), c.reusable);
        EXPECT_EQ(qz::isTableContainer(container), c.table);
    }
}

}  // namespace
