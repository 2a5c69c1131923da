// The box of an embedded object that the layout state builds no container for is laid out
// while the pagination policy lets content overflow both ways; the policy has its own level
// back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/text/TextContent.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

class InlineObjectPolicy : public ::testing::Test {
  protected:
    void SetUp() override { qzsdk::__PropertyList::initialize(); }
    void TearDown() override { qzsdk::__PropertyList::terminate(); }
};

TEST_F(InlineObjectPolicy, TheObjectsBoxIsLaidOutWithTheLevelRaisedToOverflow) {
    struct Case {
        int level;
        const char* raised;  // the levels the policy is raised to for the box, as logged
    };
    for (const Case& c : {Case{0, "12"}, Case{1, "2"}, Case{2, ""}}) {
        SCOPED_TRACE(c.level);
        auto state = LayoutState::create(nullptr);
        ASSERT_NE(state->getPolicy(), nullptr);
        ::testing::internal::CaptureStdout();
        for (int i = 0; i < c.level; ++i) state->getPolicy()->relax();
        ::testing::internal::GetCapturedStdout();
        auto content = TextContent::create(std::make_shared<RenderPropertyList>(nullptr));
        content->setSize(400, 600);
        auto object = std::make_shared<qzsdk::Structure>(nullptr, qzsdk::qzSymbol("container"));
        object->appendChild(std::make_shared<qzsdk::Structure>(nullptr, qzsdk::qzSymbol("image")));
        text::SizeLimits limits{};
        limits[0] = {200, 100};
        LayoutResult result;
        ::testing::internal::CaptureStdout();
        std::unique_ptr<Container> box(content->getFrame().createInlineObjectContainer(
            state.get(), object, nullptr, limits, 0, result));
        const std::string log = ::testing::internal::GetCapturedStdout();
        ASSERT_NE(box, nullptr);
        std::string raised;
        for (size_t at = log.find("(now "); at != std::string::npos;
             at = log.find("(now ", at + 1)) {
            raised += log[at + 5];
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(state->getPolicy()->getLevel(), c.level);
    }
}

}  // namespace
}  // namespace qz
