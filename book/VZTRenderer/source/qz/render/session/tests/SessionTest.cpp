// The session's start and end with their result codes, what start-up brings up and teardown
// takes down again, documents opened through it and its condition context.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/graphics/DrawingPaths.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qz/render/kinds/ViewerMetrics.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/CacheManager.h"
#include "qz/render/session/Document.h"
#include "qz/render/session/RendererTeardown.h"
#include "qz/render/session/Session.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/FontLineMetrics.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/TextLayoutQueue.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/tree/tests/ContainerFixture.h"
#include "qz/render/tree/tests/StoryStandIns.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"

namespace {

using qz::Session;
using qz::SessionResult::AlreadyInState;
using qz::SessionResult::Failure;
using qz::SessionResult::Success;
using qzsdk::qzSymbol;

// Each test gets a new fixture and so fresh settings. A test may change them before it calls
// initialize, and the change does not reach the next test.
class SessionTest : public testing::Test {
  protected:
    // Runs even when an ASSERT has left a test early, so a session it left open does not leak into
    // the next test. The loop ends only once exists() answers false.
    void TearDown() override {
        while (Session::exists()) Session::terminate();
    }
    qz::SessionSettings settings;
};

TEST_F(SessionTest, InitialiseAndTerminateAnswerTheirCodesAndCycle) {
    // With no session there is nothing to end, which is a Failure and not a Success.
    EXPECT_EQ(Session::terminate(), Failure);
    ASSERT_EQ(Session::initialize(settings), Success);
    // The second start is refused and not counted: the single terminate below ends the session,
    // and the one after it fails.
    EXPECT_EQ(Session::initialize(settings), AlreadyInState);
    const std::map<std::string, int32_t> features{{"crop_bleed", 1}, {"qz_v1", 1}};
    ASSERT_NE(qz::getSessionFeatures(), nullptr);
    // Whole maps are compared, so a feature added to the session, removed from it or given another
    // value has to be changed here as well.
    EXPECT_EQ(*qz::getSessionFeatures(), features);
    EXPECT_EQ(Session::terminate(), Success);
    EXPECT_EQ(Session::terminate(), Failure);
    // The feature table goes away with the session, so a caller has to expect null outside one.
    EXPECT_EQ(qz::getSessionFeatures(), nullptr);
    // A second start in the same process must give the same features, which shows that teardown
    // left nothing behind that blocks or alters it.
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_EQ(*qz::getSessionFeatures(), features);
    EXPECT_STREQ(qz::getRendererVersion(), "1.20.35260.0");
}

TEST_F(SessionTest, StartUpBringsUpWhatTeardownTakesDown) {
    // The factory's state is noted first because code outside the session may already have started
    // it. Teardown must restore that state, not force the factory off.
    const bool factoryBefore = qzsdk::BookFactory::isInitialized();
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_TRUE(qzsdk::BookFactory::isInitialized());
    EXPECT_NE(qz::HyphenationSystem::instance(), nullptr);
    // Condition functions and variables are looked up by symbol. Both kinds must be registered by
    // the start itself, before any document is opened.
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

// Dictionaries are loaded through the hyphenation system, then usage reported to the cache manager
// pushes it over its budget, and the purge must reach back into the hyphenation system.
TEST_F(SessionTest, TheCacheManagerPurgesTheSessionsHyphenationDictionaries) {
    // The limit has to be set before initialize. At 1, the growth of 10 reported below is certain
    // to exceed it.
    settings.primaryCacheLimit = 1;
    ASSERT_EQ(Session::initialize(settings), Success);
    qz::HyphenationSystem* system = qz::HyphenationSystem::instance();
    ASSERT_NE(system, nullptr);
    // Three different names give three loaded dictionaries, and the last one asked for, "third",
    // is the current one when the purge comes.
    for (const char* name : {"first", "second", "third"}) {
        qz::HyphenationDictionaryInfo info;
        info.dictionaryName = name;
        system->getHyphenator(info);
    }
    ASSERT_EQ(system->loadedCount(), 3u);
    // Growth past the budget makes the cache manager weigh its entries and purge them.
    qz::CacheManager::instance().adjustUsage(10, 0, true);
    // Takes back the 10 reported above, so the made-up usage does not stay in the manager's total.
    qz::CacheManager::instance().adjustUsage(-10, 0, false);
    EXPECT_EQ(system->loadedCount(), 1u) << "only the current dictionary is kept";
}

// The first checks run without a session and the last one with it, so the flags do not depend on a
// start.
TEST_F(SessionTest, TheFlagWordHoldsItsOneValue) {
    EXPECT_TRUE(qz::isDebugFlagEnabled(0x40));
    // One shared bit is enough for a match: 0x10 alone is refused on the next line, so it is 0x2
    // that makes this mask pass.
    EXPECT_TRUE(qz::isDebugFlagEnabled(0x2 | 0x10));
    EXPECT_FALSE(qz::isDebugFlagEnabled(0x10));
    EXPECT_FALSE(qz::isDebugFlagEnabled(0x1 | 0x4 | 0x8 | 0x10 | 0x100));
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_TRUE(qz::isDebugFlagEnabled(0x80));
}

#ifdef QZ_DEVICE_FONT_DIR
// Two layouts that differ only in line spacing are turned into property lists, and the resulting
// line heights are compared. The test is built only when a device font directory is configured.
TEST_F(SessionTest, TheLineSpacingSettingMapsThroughTheBaseFontOnceTheSessionRuns) {
    ASSERT_EQ(Session::initialize(settings), Success);
    // The directory has to be added before the cache update, and both come before the conversions
    // that need the base font.
    qz::fontaccess::FontSetup::addFontDir(QZ_DEVICE_FONT_DIR);
    qz::fontaccess::FontSetup::updateFontCache();
    qz::LayoutSettings tight;
    tight.pageWidth.assign(600);
    tight.pageHeight.assign(800);
    tight.lineSpacing.assign(25, qz::SettingUnit::Pixels);
    // Copying the first layout keeps the page size equal, so only the spacing, 25 against 100
    // pixels, can make the heights differ.
    qz::LayoutSettings loose = tight;
    loose.lineSpacing.assign(100, qz::SettingUnit::Pixels);
    // The document's base font is a family of the device fonts.
    const char* family = qz::fontaccess::familyNameString(qz::fontaccess::FamilyName(9));
    // Each conversion writes into the list it is given, so each gets its own. The family string is
    // made with the string table of the list that holds it.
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
    // Only the order is checked, since the heights themselves depend on the metrics of the font.
    EXPECT_LT(tightHeight.asFloat(), looseHeight.asFloat());
    ASSERT_EQ(Session::terminate(), Success);
    // The same list that served the conversion yields no metrics after the session's end.
    EXPECT_FALSE(qz::FontLineMetrics::ofBaseFont(*tightList));
}
#endif

TEST_F(SessionTest, OpenDocumentChecksItsArguments) {
    // A non-null dummy pointer shows that a failed open overwrites the result with null. It must
    // never be dereferenced.
    qz::IDocument* document = reinterpret_cast<qz::IDocument*>(1);
    // There is no session here either, yet the answer is MissingResult, so the missing result
    // pointer takes precedence over that failure.
    EXPECT_EQ(Session::openDocument(nullptr, nullptr), qz::SessionResult::MissingResult);
    EXPECT_EQ(Session::openDocument(nullptr, &document), Failure);
    EXPECT_EQ(document, nullptr);
}

TEST_F(SessionTest, TheConditionContextIsKeptPerRenderPropertyList) {
    ASSERT_EQ(Session::initialize(settings), Success);
    const auto none = Session::getConditionContext(nullptr);
    ASSERT_TRUE(none);
    // Asking again with the same key, here null, must return the context already made and not a
    // new one.
    EXPECT_EQ(Session::getConditionContext(nullptr), none);
    EXPECT_EQ(none->getPropertyList(), nullptr);
}

// Every content type of the book format gets its container from the session's creators, and
// conditions support exactly those types while a session lives.
TEST_F(SessionTest, StartUpRegistersAContainerCreatorPerContentType) {
    struct Case {
        const char* type;
        int contentType;  // -1: the creator makes no container
    } cases[] = {{"container", 0},       {"sidebar", 0},    {"knockout", 0}, {"zoom_target", 0},
                 {"horizontal_rule", 0}, {"header", -1},    {"body", -1},    {"footer", -1},
                 {"text", 18},           {"component", 0},  {"list", 6},     {"listitem", 7},
                 {"table", 9},           {"table_row", 12}, {"zrv", 4},      {"image", 2},
                 {"plugin", 5}};
    ASSERT_EQ(Session::initialize(settings), Success);
    ASSERT_NE(qz::ContainerFactory::getTable(), nullptr);
    // Together with the support check on each row, the equal sizes make the table exact: a creator
    // added to the session needs a row here too.
    EXPECT_EQ(qz::ContainerFactory::getTable()->size(), std::size(cases));
    const auto context = Session::getConditionContext(nullptr);
    for (const Case& c : cases) {
        const qzsdk::SymbolID type = qztest::wordId(c.type);
        // The factory hands back a raw pointer that the caller owns. It is null for header, body
        // and footer, which have a creator but no container.
        std::unique_ptr<qz::Container> made(
            qz::ContainerFactory::create(type, qztest::listWith({})));
        EXPECT_EQ(made ? made->getContentType() : -1, c.contentType) << c.type;
        // Support follows the registered types and not the containers made, so header, body and
        // footer count as supported as well.
        EXPECT_TRUE(context->isSupported(type)) << c.type;
    }
    EXPECT_FALSE(context->isSupported(qzSymbol("section")));
    ASSERT_EQ(Session::terminate(), Success);
    EXPECT_EQ(qz::ContainerFactory::getTable(), nullptr);
    // The context is asked again after the session's end. It answered true for "text" in the loop
    // above and must now answer false, as the creator table is gone.
    EXPECT_FALSE(context->isSupported(qzSymbol("text")));
}

// The kinds whose own factory does their set-up are made through that factory, and what it
// sets up is there on the container the session's table makes.
TEST_F(SessionTest, ContentKindsAreMadeThroughTheirOwnFactories) {
    ASSERT_EQ(Session::initialize(settings), Success);
    const qz::ContainerFactory::Table* table = qz::ContainerFactory::getTable();
    ASSERT_NE(table, nullptr);
    // The creators are compared as function pointers, so a wrapper that merely calls the kind's
    // own create would fail the check.
    const struct {
        const char* type;
        qz::ContainerFactory::Creator creator;
    } own[] = {{"table", qz::TableContainer::create},
               {"table_row", qz::TableRow::create},
               {"zrv", qz::ZRVContent::create},
               {"image", qz::ImageContent::create},
               {"plugin", qz::PluginContent::create}};
    for (const auto& c : own) {
        const auto at = table->find(qztest::wordId(c.type));
        // Has to stop the test on a missing type, because the next line reads through the
        // iterator.
        ASSERT_NE(at, table->end()) << c.type;
        EXPECT_EQ(at->second, c.creator) << c.type;
    }

    std::unique_ptr<qz::Container> list(qz::ContainerFactory::create(
        qztest::wordId("list"),
        qztest::listWith(
            {{qzSymbol("list_style"), qzsdk::PropertyValue::fromSymbol(qzSymbol("circle"))}})));
    ASSERT_NE(list, nullptr);
    // The cast is unchecked and relies on the "list" creator making a ListContent.
    EXPECT_EQ(static_cast<qz::ListContent&>(*list).getListStyle(), qzSymbol("circle"));
    EXPECT_EQ(list->getStateFlags() & qz::Container::kPaints, 0) << "a list paints no box";

    std::unique_ptr<qz::Container> vector(
        qz::ContainerFactory::create(qztest::wordId("zrv"), qztest::listWith({})));
    ASSERT_NE(vector, nullptr);
    const auto& zrv = static_cast<qz::ZRVContent&>(*vector);
    // Without properties the content must come out empty but usable: no surface width, no
    // children, and null for a clip path index that does not exist.
    EXPECT_EQ(zrv.getSurfaceWidth(), 0u);
    EXPECT_EQ(zrv.childCount(), 0);
    EXPECT_EQ(zrv.getClipPath(0), nullptr);
    EXPECT_EQ(zrv.getBuiltColorTheme(), nullptr);

    std::unique_ptr<qz::Container> plugin(
        qz::ContainerFactory::create(qztest::wordId("plugin"), qztest::listWith({})));
    ASSERT_NE(plugin, nullptr);
    const qz::PluginPlacement& placement = static_cast<qz::PluginContent&>(*plugin).getPlacement();
    // The MIME text of an empty placement is an empty string and not null, so it can be read
    // without a check.
    EXPECT_STREQ(placement.getMimeText(), "");
    EXPECT_EQ(placement.getPrimaryId(), 0u);
    EXPECT_EQ(placement.getCrop(), qz::Rectangle{});
}

// Teardown lets the graphics layer's kept drawing paths go and destroys the image cache
// manager; a new session starts with a new manager.
TEST_F(SessionTest, TeardownReleasesDrawingPathsAndTheCacheManager) {
    ASSERT_EQ(Session::initialize(settings), Success);
    // The test keeps its own reference, so it can still look into the store after teardown and see
    // that its paths were released.
    auto paths = std::make_shared<qz::ZRVPathCache>();
    paths->insert({7, 2}, std::make_shared<qz::ZRVRectangle>(0.0f, 0.0f, 5.0f, 5.0f));
    qz::registerDrawingPaths(paths);
    // At least one, since other stores may be registered too; after teardown the count must be
    // exactly 0.
    EXPECT_GE(qz::countDrawingPathStores(), 1u);
    qz::CacheManager* manager = qz::CacheManager::getInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(Session::terminate(), Success);
    EXPECT_EQ(paths->size(), 0u) << "the store's paths are released";
    EXPECT_EQ(qz::countDrawingPathStores(), 0u);
    EXPECT_EQ(qz::CacheManager::getInstance(), nullptr);
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_NE(qz::CacheManager::getInstance(), nullptr);
}

TEST_F(SessionTest, TheQueueAndViewerMetricsLiveWithTheSession) {
    EXPECT_EQ(qz::TextLayoutQueue::instance(), nullptr);
    ASSERT_EQ(Session::initialize(settings), Success);
    ASSERT_NE(qz::TextLayoutQueue::instance(), nullptr);
    int ran = 0;
    // Each task appends a digit, so the result records the order: 0, then 1, then 12. Run the
    // other way round, the tasks would give 21. They hold ran by reference and therefore have to
    // run before the test returns.
    qz::TextLayoutQueue::instance()->post([&ran] { ran = ran * 10 + 1; });
    qz::TextLayoutQueue::instance()->post([&ran] { ran = ran * 10 + 2; });
    EXPECT_EQ(qz::TextLayoutQueue::instance()->runPending(), 2u);
    EXPECT_EQ(ran, 12);
    EXPECT_TRUE(qz::viewerMetricsReady());
    EXPECT_EQ(qz::sharedStateForId(2).lookup(1920, 1200), 117u);
    ASSERT_EQ(Session::terminate(), Success);
    EXPECT_EQ(qz::TextLayoutQueue::instance(), nullptr);
    EXPECT_FALSE(qz::viewerMetricsReady());
}

// The icon book of the settings is optional: a path that names no book still starts the
// session; the session's own add and remove answer 1012 for such a path.
TEST_F(SessionTest, IconBooksThatDoNotOpenAreRefused) {
    // The path field is a fixed array; snprintf with its size cannot write past the end and always
    // terminates the text.
    std::snprintf(settings.resourceBundlePath, sizeof settings.resourceBundlePath, "%s",
                  "/nonexistent/icons.cont");
    ASSERT_EQ(Session::initialize(settings), Success);
    EXPECT_EQ(Session::addResourceBundle("/nonexistent/icons.cont"),
              qz::SessionResult::InvalidLayoutSettings);
    // A null path gets the same answer as a path that names no book.
    EXPECT_EQ(Session::addResourceBundle(nullptr), qz::SessionResult::InvalidLayoutSettings);
    EXPECT_EQ(Session::removeResourceBundle("/nonexistent/icons.cont"),
              qz::SessionResult::InvalidLayoutSettings);
#ifdef QZ_SAMPLE_BOOK
    EXPECT_EQ(Session::addResourceBundle(QZ_SAMPLE_BOOK), Success);
    EXPECT_EQ(Session::removeResourceBundle(QZ_SAMPLE_BOOK), Success);
    // The first removal took the book out, so a second one finds nothing to remove and is refused
    // like an unknown path.
    EXPECT_EQ(Session::removeResourceBundle(QZ_SAMPLE_BOOK),
              qz::SessionResult::InvalidLayoutSettings);
#endif
}

}  // namespace
