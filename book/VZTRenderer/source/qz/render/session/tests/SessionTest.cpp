// The session's start and end with their result codes, what start-up brings up and teardown
// takes down again, documents opened through it and its condition context.
#include <gtest/gtest.h>

#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/document/DocumentRender.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/session/Document.h"
#include "qz/render/session/ExperienceSettings.h"
#include "qz/render/session/FontLineMetrics.h"
#include "qz/render/session/LayoutSettings.h"
#include "qz/render/session/RenderSettings.h"
#include "qz/render/session/RendererTeardown.h"
#include "qz/render/session/Session.h"
#include "qz/render/session/SessionResult.h"
#include "qz/render/text/Hyphenation.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"

namespace {

using qz::Session;
using qz::SessionResult::AlreadyInState;
using qz::SessionResult::Failure;
using qz::SessionResult::Success;
using qzsdk::qzSymbol;

class SessionTest : public testing::Test {
  protected:
    void TearDown() override {
        while (Session::exists()) Session::terminate();
    }
    qz::SessionSettings settings;
};

TEST_F(SessionTest, InitialiseAndTerminateAnswerTheirCodesAndCycle) {
    EXPECT_EQ(Session::terminate(), Failure);
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_EQ(Session::initialize(settings), AlreadyInState);
    const std::map<std::string, int32_t> features{{"crop_bleed", 1}, {"qz_v1", 1}};
    ASSERT_NE(qz::getSessionFeatures(), nullptr);
    EXPECT_EQ(*qz::getSessionFeatures(), features);
    EXPECT_EQ(Session::terminate(), Success);
    EXPECT_EQ(Session::terminate(), Failure);
    EXPECT_EQ(qz::getSessionFeatures(), nullptr);
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_EQ(*qz::getSessionFeatures(), features);
    EXPECT_STREQ(qz::getRendererVersion(), "1.20.35260.0");
}

TEST_F(SessionTest, StartUpBringsUpWhatTeardownTakesDown) {
    const bool factoryBefore = qzsdk::BookFactory::isInitialized();
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_TRUE(qzsdk::BookFactory::isInitialized());
    EXPECT_NE(qz::HyphenationSystem::instance(), nullptr);
    EXPECT_NE(qzsdk::Condition::findFunctor(qzSymbol("qz.supports")), nullptr);
    EXPECT_NE(qzsdk::Condition::findVariable(qzSymbol("screenPixelWidth")), nullptr);
    ASSERT_EQ(Session::terminate(), Success);
    // Every start of the book factory made by the session is balanced by its teardown.
    EXPECT_EQ(qzsdk::BookFactory::isInitialized(), factoryBefore);
    EXPECT_EQ(qz::HyphenationSystem::instance(), nullptr);
    // A new session registers the condition functions with the new registries.
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_NE(qzsdk::Condition::findFunctor(qzSymbol("hasContent")), nullptr);
    EXPECT_NE(qzsdk::Condition::findVariable(qzSymbol("isLandscape")), nullptr);
}

TEST_F(SessionTest, TheFlagWordHoldsItsOneValue) {
    EXPECT_TRUE(qz::isDebugFlagEnabled(0x40));
    EXPECT_TRUE(qz::isDebugFlagEnabled(0x2 | 0x10));
    EXPECT_FALSE(qz::isDebugFlagEnabled(0x10));
    EXPECT_FALSE(qz::isDebugFlagEnabled(0x1 | 0x4 | 0x8 | 0x10 | 0x100));
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_TRUE(qz::isDebugFlagEnabled(0x80));
}

#ifdef QZ_DEVICE_FONT_DIR
TEST_F(SessionTest, TheLineSpacingSettingMapsThroughTheBaseFontOnceTheSessionRuns) {
    ASSERT_EQ(Session::initialize(settings), Success);
    qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    qz::fontaccess::FontSetup::updateFontCache();
    qz::LayoutSettings tight;
    tight.pageWidth.assign(600);
    tight.pageHeight.assign(800);
    tight.lineSpacing.assign(25, qz::SettingUnit::Pixels);
    qz::LayoutSettings loose = tight;
    loose.lineSpacing.assign(100, qz::SettingUnit::Pixels);
    // The document's base font is a family of the device fonts.
    const char* family = qz::fontaccess::familyNameString(qz::fontaccess::FamilyName(9));
    auto withFamily = [family] {
        auto list = std::make_shared<qzsdk::__PropertyList>(nullptr);
        list->setProperty(qzSymbol("font_family"),
                          qzsdk::PropertyValue::fromString(list->getStringTable(), family, -1));
        return list;
    };
    auto tightList = withFamily();
    auto looseList = withFamily();
    ASSERT_TRUE(tight.toPropertyList(nullptr, *tightList));
    ASSERT_TRUE(loose.toPropertyList(nullptr, *looseList));
    const auto tightHeight = tightList->getProperty(qzSymbol("line_height"));
    const auto looseHeight = looseList->getProperty(qzSymbol("line_height"));
    ASSERT_TRUE(tightHeight.isNumber());
    ASSERT_TRUE(looseHeight.isNumber());
    EXPECT_LT(tightHeight.asFloat(), looseHeight.asFloat());
    ASSERT_EQ(Session::terminate(), Success);
    EXPECT_FALSE(qz::FontLineMetrics::ofBaseFont(*tightList));
}
#endif

TEST_F(SessionTest, OpenDocumentChecksItsArguments) {
    qz::IDocument* document = reinterpret_cast<qz::IDocument*>(1);
    EXPECT_EQ(Session::openDocument(nullptr, nullptr), qz::SessionResult::MissingResult);
    EXPECT_EQ(Session::openDocument(nullptr, &document), Failure);
    EXPECT_EQ(document, nullptr);
}

TEST_F(SessionTest, TheConditionContextIsKeptPerRenderPropertyList) {
    ASSERT_EQ(Session::initialize(settings), Success);
    const auto none = Session::getConditionContext(nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(Session::getConditionContext(nullptr), none);
    EXPECT_EQ(none->getPropertyList(), nullptr);
}

}  // namespace
