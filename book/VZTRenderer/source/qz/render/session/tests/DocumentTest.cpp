// Documents over books: what they answer of the book's metadata and direction, their caches,
// and the document renderers they create and destroy.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/CategorisedMetadata.h"
#include "model/DocumentData.h"
#include "model/EmbeddedFontRecord.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/APDCalculator.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/document/RenderConditionContext.h"
#include "qz/render/resources/BookImageManager.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/session/Document.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/session/Session.h"
#include "qz/base/SessionResult.h"
#include "qz/render/session/tests/DocumentDataContent.h"
#include "qzio/InputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "storage/BookFactory.h"

namespace {

using qz::Session;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
namespace Result = qz::SessionResult;

// One metadata value per key, counting the questions asked.
class CountingMetadata : public qzsdk::ICategorisedMetadata {
  public:
    // Wraps one stored value as a metadatum. The tests only need getValue, which copies the value
    // out and returns 0, the result this document's fakes use for success.
    struct Value : qzsdk::ICategorisedMetadatum {
        explicit Value(PropertyValue v) : value(v) {}
        int getValue(PropertyValue& out) const override {
            out = value;
            return 0;
        }
        int getPriority() const override { return 0; }
        int write(std::shared_ptr<qzsdk::IonWriter>&) const override { return 20; }
        PropertyValue value;
    };

    int getCategory(qzds::ImmutableString&) const override { return 1; }
    int getMetadata(
        const char* key,
        std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>>& out) const override {
        // Counted before the lookup, so a question about a missing key counts as well. That lets a
        // test notice when an absent value is asked for again.
        ++asked;
        // Emptied before the search, so a caller that reuses its vector never sees an earlier
        // answer next to the 13 returned for a missing key.
        out.clear();
        const auto found = values.find(key);
        if (found == values.end()) return 13;
        // Each question gets a new Value with its own copy, so a later change to the map does not
        // alter a metadatum already handed out.
        out.push_back(std::make_shared<Value>(found->second));
        return 0;
    }
    int setMetadata(const char*,
                    const std::vector<std::shared_ptr<qzsdk::ICategorisedMetadatum>>&) override {
        // Writing through the interface is refused with a nonzero result. Tests fill the values
        // map directly instead.
        return 19;
    }
    int getKeys(std::vector<qzds::ImmutableString>&) const override { return 0; }
    int setCategory(const qzds::ImmutableString&) override { return 0; }
    int addMetadatum(const qzds::ImmutableString&,
                     const std::shared_ptr<qzsdk::ICategorisedMetadatum>&) override {
        return 0;
    }
    int write(std::shared_ptr<qzsdk::IonWriter>&) const override { return 0; }
    bool empty() const override { return values.empty(); }

    std::map<std::string, PropertyValue> values;
    // Mutable because getMetadata is const and still has to count.
    mutable int asked = 0;
};

// A book of document settings and one metadata category.
class SettingsBook : public qzsdk::IDigitalBook {
  public:
    // The content is built from the data member, so data has to be declared before content:
    // members are initialised in declaration order, not in the order of this list. Swapped, the
    // content would be given a pointer that is not yet constructed.
    SettingsBook()
        : data(std::make_shared<qzsdk::DocumentData>(this)),
          content(std::make_shared<qz::testing::DocumentDataContent>(data)),
          capabilities(std::make_shared<CountingMetadata>()) {}
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 1; }
    int getCategorisedMetadata(const char* category,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>& out) override {
        // Comparing through std::string compares the characters and not the pointers. Any other
        // category answers 13, the same result CountingMetadata gives for an unknown key.
        if (std::string(category) != "pruvet_capability_metadata") return 13;
        out = capabilities;
        return 0;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    // Hands out whatever the content member holds at the time of the call, so a test that wants
    // its own content has to replace the member before it opens the book.
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        out = content;
        return 0;
    }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 1; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 1; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    // String values for this book's settings are made with this table; the hyphenation test
    // fetches it from here to build its word list.
    qzds::IStringTable* getStringTable() override {
        return qzsdk::__PropertyList::gApplicationWideStringTable;
    }

    std::shared_ptr<qzsdk::DocumentData> data;
    // Tests swap in subclasses that count lookups or embed fonts. They pass the same data to the
    // replacement, so the settings stay those of the book.
    std::shared_ptr<qz::testing::DocumentDataContent> content;
    std::shared_ptr<CountingMetadata> capabilities;
};

// The page size is all that separates these settings from default ones, which createDocumentRender
// refuses with InvalidLayoutSettings. Tests that need a renderer start from here.
qz::LayoutSettings validLayout() {
    qz::LayoutSettings layout;
    layout.pageWidth.assign(600);
    layout.pageHeight.assign(800);
    return layout;
}

class DocumentTest : public testing::Test {
  protected:
    // A failed assertion in SetUp keeps the test body from running, so no test opens a document
    // without a session.
    void SetUp() override {
        ASSERT_EQ(Session::initialize(qz::SessionSettings()), Result::Success);
    }
    // Runs after the test body has returned, when its local documents are already destroyed, so
    // the session outlives every document held in a local unique_ptr.
    void TearDown() override { Session::terminate(); }

    // Turns the raw pointer that the session returns into an owned one. The checks here cannot be
    // ASSERT macros, as those need a function returning void, so a failed open or cast comes back
    // as null and each caller asserts on the result.
    std::unique_ptr<qz::Document> open(std::shared_ptr<qzsdk::IDigitalBook> book) {
        qz::IDocument* document = nullptr;
        EXPECT_EQ(Session::openDocument(std::move(book), &document), Result::Success);
        return std::unique_ptr<qz::Document>(dynamic_cast<qz::Document*>(document));
    }
    // The pointer returned is not the caller's to delete: the renderer ends through
    // destroyDocumentRender, or together with its document on close or release. On failure the
    // test is marked failed and the result may be null, so callers that use it should check.
    qz::DocumentRender* create(qz::Document& document, const qz::LayoutSettings& layout) {
        qz::DocumentRender* renderer = nullptr;
        EXPECT_EQ(document.createDocumentRender(layout, render, experience, &renderer),
                  Result::Success);
        return renderer;
    }

    // Default settings passed to every renderer made through create(). The fixture is built anew
    // for each test, so a change in one test does not reach another.
    qz::RenderSettings render;
    qz::ExperienceSettings experience;
};

#ifdef QZ_SAMPLE_BOOK
TEST_F(DocumentTest, TheSampleBookOpensAsADocument) {
    std::shared_ptr<qzsdk::IDigitalBook> book;
    ASSERT_EQ(qzsdk::BookFactory::getBook(QZ_SAMPLE_BOOK, book), 0);
    auto document = open(book);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->getDigitalBook(), book.get());
    EXPECT_NE(document->getBookContent(), nullptr);
    EXPECT_FALSE(document->isRightToLeft());
    EXPECT_FALSE(document->isFixedLayout());
    EXPECT_FALSE(document->isPlainFixedLayout());
    EXPECT_FALSE(document->isSelectionEnabled());
    EXPECT_EQ(document->getWritingMode(), qzSymbol("horizontal_tb"));
    PropertyValue value;
    EXPECT_FALSE(
        document->getMetadataValue(qz::Document::kCapabilityMetadata, "qz_fixed_layout", value));
    // A category number the document does not know answers false, just as a key without a value
    // does above.
    EXPECT_FALSE(document->getMetadataValue(7, "qz_fixed_layout", value));
    qz::DocumentRender* renderer = create(*document, validLayout());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getDocument(), document.get());
    EXPECT_TRUE(renderer->getRenderProperties());
    EXPECT_EQ(document->destroyDocumentRender(renderer), Result::Success);
    // Drops the test's own reference before closing, so close() has to manage with whatever hold
    // the document itself has on the book.
    book.reset();
    EXPECT_EQ(document->close(), Result::Success);
    // Closing twice is allowed and reported as AlreadyInState; the book pointer stays null
    // afterwards.
    EXPECT_EQ(document->close(), Result::AlreadyInState);
    EXPECT_EQ(document->getDigitalBook(), nullptr);
}
#endif

// A given progression decides alone: ltr with vertical_rl and ltr is left to right, while the same
// mode and direction without a progression is right to left. Without one, direction rtl is enough
// in the modes tried here. vertical_rl on its own, with no direction, stays left to right, and so
// does a book that gives nothing.
TEST_F(DocumentTest, DirectionFollowsTheProgressionElseTheWritingModeAndDirection) {
    constexpr qzsdk::SymbolID rtl = qzSymbol("rtl"), ltr = qzSymbol("ltr"),
                              htb = qzSymbol("horizontal_tb"), vrl = qzSymbol("vertical_rl"),
                              vlr = qzSymbol("vertical_lr");
    // Progression, writing mode and direction (0: not given).
    struct Case {
        qzsdk::SymbolID progression, mode, direction;
        bool rightToLeft;
    } const cases[] = {
        {rtl, htb, ltr, true}, {ltr, vrl, ltr, false}, {0, vrl, 0, false}, {0, vrl, ltr, true},
        {0, htb, rtl, true},   {0, vlr, rtl, true},    {0, vlr, 0, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A new book for each case, so no setting of an earlier row remains, and the settings are
        // in place before the document is opened.
        auto book = std::make_shared<SettingsBook>();
        const std::pair<qzsdk::SymbolID, qzsdk::SymbolID> settings[] = {
            {qzSymbol("page_progression_direction"), c.progression},
            {qzSymbol("writing_mode"), c.mode},
            {qzSymbol("direction"), c.direction}};
        for (const auto& [name, value] : settings) {
            // A zero leaves the property out altogether instead of storing symbol 0, so the rows
            // with zeros test a setting that is really absent.
            if (value != 0) book->data->setProperty(name, PropertyValue::fromSymbol(value));
        }
        auto document = open(book);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->isRightToLeft(), c.rightToLeft)
            << c.progression << " " << c.mode << " " << c.direction;
    }
}

TEST_F(DocumentTest, MetadataFlagsAreReadOnce) {
    auto book = std::make_shared<SettingsBook>();
    // The value 2 makes the book fixed layout and also its second variant, which rules out the
    // plain kind.
    book->capabilities->values["qz_fixed_layout"] = PropertyValue::fromInt(2, PropertyValue::px);
    // A key that is present with the value 0 has to read as false, so presence alone does not set
    // a flag.
    book->capabilities->values["qz_publisher_panels"] =
        PropertyValue::fromInt(0, PropertyValue::px);
    auto document = open(book);
    ASSERT_TRUE(document);
    // Taken after opening, so questions asked while the document was being opened do not blur the
    // count.
    const int before = book->capabilities->asked;
    EXPECT_TRUE(document->isFixedLayout());
    EXPECT_TRUE(document->isFixedLayoutVariant2());
    EXPECT_FALSE(document->hasPublisherPanels());
    EXPECT_FALSE(document->isPlainFixedLayout());  // variant 2 is not plain
    const int afterFirst = book->capabilities->asked;
    // Shows that the flags really come from the metadata. Without this, the equal counts at the
    // end would also hold for a document that never asked.
    EXPECT_GT(afterFirst, before);
    EXPECT_TRUE(document->isFixedLayout());
    // This question was not put before, yet the count below must stay the same, so it has to be
    // answered from what was already read.
    EXPECT_TRUE(document->isFixedFormatBook());
    EXPECT_FALSE(document->isPlainFixedLayout());
    EXPECT_EQ(book->capabilities->asked, afterFirst);
}

TEST_F(DocumentTest, RenderersNeedValidSettingsAndAnOpenDocument) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    // A value other than null, never dereferenced, so the check after the refused call shows that
    // the out pointer was cleared and not merely left alone.
    qz::DocumentRender* renderer = reinterpret_cast<qz::DocumentRender*>(1);
    EXPECT_EQ(document->createDocumentRender(qz::LayoutSettings(), render, experience, &renderer),
              Result::InvalidLayoutSettings);
    EXPECT_EQ(renderer, nullptr);
    // The settings are valid here, so the failure comes from the missing out pointer alone.
    EXPECT_EQ(document->createDocumentRender(validLayout(), render, experience, nullptr),
              Result::Failure);
    renderer = create(*document, validLayout());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->getExperienceSettings()->imageRequests, experience.imageRequests);
    EXPECT_EQ(document->close(), Result::Success);
    // The renderer variable still holds the address from before the close, so the null check below
    // shows that a closed document clears the out pointer too.
    EXPECT_EQ(document->createDocumentRender(validLayout(), render, experience, &renderer),
              Result::DocumentClosed);
    EXPECT_EQ(renderer, nullptr);
}

// Renderers torn down in every order, by the host or by the document, leave nothing behind
// and nothing freed twice (the sanitizers check).
TEST_F(DocumentTest, RenderersAreTornDownOnceInAnyOrder) {
    // Order 0 destroys in order of creation, 1 in reverse, 2 destroys one and lets release() take
    // the other, and 3 leaves both to close(). Each round opens a new document.
    for (int order = 0; order < 4; ++order) {
        auto document = open(std::make_shared<SettingsBook>());
        ASSERT_TRUE(document);
        qz::DocumentRender* first = create(*document, validLayout());
        qz::DocumentRender* second = create(*document, validLayout());
        ASSERT_NE(first, second);
        // The list keeps the order of creation.
        EXPECT_EQ(document->getRenderers(), (std::vector<qz::DocumentRender*>{first, second}));
        if (order == 0) {
            EXPECT_EQ(document->destroyDocumentRender(first), Result::Success);
            EXPECT_EQ(document->destroyDocumentRender(second), Result::Success);
        } else if (order == 1) {
            EXPECT_EQ(document->destroyDocumentRender(second), Result::Success);
            EXPECT_EQ(document->destroyDocumentRender(first), Result::Success);
        } else if (order == 2) {
            EXPECT_EQ(document->destroyDocumentRender(first), Result::Success);
            // A renderer destroyed already is left alone.
            EXPECT_EQ(document->destroyDocumentRender(first), Result::InvalidArgument);
            EXPECT_EQ(document->release(), Result::Success);  // takes the second with it
            // The document has already been given up through its own release(), so the unique_ptr
            // lets go of the pointer without deleting it. Otherwise its destructor would delete
            // the document a second time.
            document.release();
            // The checks after the branches go through the document pointer, which is null by now.
            continue;
        } else {
            EXPECT_EQ(document->close(), Result::Success);  // takes both
            EXPECT_TRUE(document->getRenderers().empty());
        }
        // Destroying null counts as success and changes nothing, even on the document that order 3
        // has closed.
        EXPECT_EQ(document->destroyDocumentRender(nullptr), Result::Success);
        EXPECT_TRUE(document->getRenderers().empty());
    }
}

TEST_F(DocumentTest, ThePageDensityEstimateLivesAsLongAsItsDocument) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    // Used only as a cache key. It is copied out because document.get() would be null after the
    // reset.
    const qz::IDocument* key = document.get();
    // Held weakly so the test does not keep the estimate alive itself. If it has not expired on
    // the next line, something else owns it.
    const std::weak_ptr<qz::APDCalculator> estimate =
        qz::APDCalculatorCache::getSharedValueFromWeakCache(key, false, key);
    EXPECT_FALSE(estimate.expired());  // held by the document alone
    document.reset();
    EXPECT_TRUE(estimate.expired());
}

// Book content without components that counts the lookups reaching it.
class CountingLookupsContent : public qz::testing::DocumentDataContent {
  public:
    using DocumentDataContent::DocumentDataContent;
    // Counts the call and passes it to the base interface's own implementation, so the answer is
    // the same as for content that does not count.
    int getComponent(std::shared_ptr<qzsdk::IComponent>& out, qzsdk::SymbolID id) override {
        ++componentLookups;
        return IBookContent::getComponent(out, id);
    }
    int getComponentLayout(std::shared_ptr<qzsdk::ComponentLayoutImpl>& out,
                           qzsdk::SymbolID id) override {
        ++layoutLookups;
        return IBookContent::getComponentLayout(out, id);
    }
    int getDocumentData(std::shared_ptr<qzsdk::IDocumentData>& out) override {
        ++documentDataReads;
        return DocumentDataContent::getDocumentData(out);
    }
    int componentLookups = 0;
    int layoutLookups = 0;
    int documentDataReads = 0;
};

TEST_F(DocumentTest, ComponentLookupsAreCachedEvenWhenTheyFail) {
    auto book = std::make_shared<SettingsBook>();
    auto content = std::make_shared<CountingLookupsContent>(book->data);
    // Has to happen before open(), so that the document takes its content from the counting
    // object.
    book->content = content;
    auto document = open(book);
    ASSERT_TRUE(document);
    // Baselines are taken after opening, as opening may do lookups of its own; the checks below
    // count only what is added.
    const int components = content->componentLookups, layouts = content->layoutLookups;
    EXPECT_EQ(document->getComponent(42), nullptr);
    EXPECT_EQ(document->getComponent(42), nullptr);
    // Two questions for id 42 add one lookup, so the null result is remembered as well. Caching
    // only what was found would give components + 2 here.
    EXPECT_EQ(content->componentLookups, components + 1);
    EXPECT_EQ(document->getComponentLayout(42), nullptr);
    EXPECT_EQ(document->getComponentLayout(42), nullptr);
    EXPECT_EQ(content->layoutLookups, layouts + 1);
    EXPECT_EQ(document->getComponent(43), nullptr);  // another id is looked up
    EXPECT_EQ(content->componentLookups, components + 2);
    EXPECT_EQ(document->getHyphenator(), nullptr);  // no hyphenated words in the book
    // Read after the first getHyphenator call, which may need the document data to find out that
    // there are no words. The second call must add no read.
    const int reads = content->documentDataReads;
    EXPECT_EQ(document->getHyphenator(), nullptr);
    EXPECT_EQ(content->documentDataReads, reads);
}

TEST_F(DocumentTest, VisitedLinksReachTheRenderers) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    qz::DocumentRender* renderer = create(*document, validLayout());
    ASSERT_NE(renderer, nullptr);
    // The link is marked after the renderer was made, and twice, yet the renderer sees it exactly
    // once: the set compared below is {7}.
    document->markLinkVisited(7);
    document->markLinkVisited(7);
    ASSERT_NE(renderer->getVisitedLinks(), nullptr);
    EXPECT_EQ(*renderer->getVisitedLinks(), (std::set<int32_t>{7}));
    // The state found by the document's address is the very object the document uses. Once the
    // document is gone, the same address finds nothing.
    EXPECT_EQ(qz::DocumentState::get(document.get(), false), document->getDocumentState());
    const qz::IDocument* key = document.get();
    document.reset();
    EXPECT_EQ(qz::DocumentState::get(key, false), nullptr);
}

TEST_F(DocumentTest, TheCacheFolderReachesEveryRenderer) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    // This renderer exists before the folder is set and the next one is made after it, so the test
    // covers both passing the folder to existing renderers and giving it to new ones.
    auto* before = dynamic_cast<qz::DocRenderImpl*>(create(*document, validLayout()));
    ASSERT_NE(before, nullptr);
    document->setPaginationCacheDirectory("/tmp/cache");
    auto* after = dynamic_cast<qz::DocRenderImpl*>(create(*document, validLayout()));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(document->getPaginationCacheDirectory(), "/tmp/cache");
    EXPECT_EQ(before->getPaginationCacheDirectory(), "/tmp/cache");
    EXPECT_EQ(after->getPaginationCacheDirectory(), "/tmp/cache");
}

}  // namespace

namespace {

TEST_F(DocumentTest, TheSessionKeepsOneConditionContextPerRenderer) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    qz::DocumentRender* first = create(*document, validLayout());
    qz::DocumentRender* second = create(*document, validLayout());
    const auto context = Session::getConditionContext(first);
    ASSERT_TRUE(context);
    // The context reads the renderer's own property list, the same object and not a copy, and
    // asking again gives the same context.
    EXPECT_EQ(context->getPropertyList(), first->getRenderProperties().get());
    EXPECT_EQ(Session::getConditionContext(first), context);
    EXPECT_NE(Session::getConditionContext(second), context);
    // The context keeps the list it reads alive after its renderer is gone.
    const auto kept = Session::getConditionContext(second);
    EXPECT_EQ(document->destroyDocumentRender(second), qz::SessionResult::Success);
    // Reads through the list after its renderer was destroyed. If the context only pointed at the
    // list without sharing ownership, this would read freed memory.
    EXPECT_TRUE(kept->viewProperty(qzSymbol("width")).isNumber());
}

}  // namespace

namespace {

TEST_F(DocumentTest, TheBooksHyphenatedWordsMakeItsDictionaryOnce) {
    auto book = std::make_shared<SettingsBook>();
    auto* strings = book->getStringTable();
    ASSERT_NE(strings, nullptr);
    // One word with its break marked by a hyphen, set before opening. Without such a list
    // getHyphenator answers null, as the lookup test shows.
    book->data->setProperty(
        qzSymbol("hyphen_dictionary"),
        PropertyValue::fromList({PropertyValue::fromString(strings, "hy-phen", -1)}));
    auto document = open(book);
    ASSERT_TRUE(document);
    const qz::HyphenDictPtr dictionary = document->getHyphenator();
    ASSERT_TRUE(dictionary);
    // The second call returns the same dictionary and does not build another.
    EXPECT_EQ(document->getHyphenator(), dictionary);
    EXPECT_EQ(document->close(), qz::SessionResult::Success);
    EXPECT_FALSE(document->getHyphenator());
}

// Custom styles: each definition gets its own id, the kind bit with a counter, so defining a
// second highlight leaves the first one's colours alone; ids resolve to their kind only when
// exactly that id is stored.
TEST_F(DocumentTest, CustomStylesResolveByTheKindTheyAreStoredUnder) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    auto first = qzsdk::createNewPropertyList(nullptr);
    auto second = qzsdk::createNewPropertyList(nullptr);
    // Only the second definition has a colour, so a colour found under the first id would mean
    // that the two definitions share storage.
    second->setProperty(qzSymbol("text_color"),
                        PropertyValue::fromInt(0xff0000, PropertyValue::px));
    const uint32_t yellow = document->addCustomStyleKind1(*first);
    const uint32_t red = document->addCustomStyleKind1(*second);
    const uint32_t underline = document->addCustomStyleKind3(*first);
    // The mask keeps the four bits above the low 24. A kind 1 style has 0x1000000 there and a kind
    // 3 style 0x8000000; what tells two styles of one kind apart lies outside the mask.
    EXPECT_EQ(yellow & 0xF000000u, 0x1000000u);
    EXPECT_EQ(red & 0xF000000u, 0x1000000u);
    EXPECT_EQ(underline & 0xF000000u, 0x8000000u);
    EXPECT_NE(yellow, red);
    const auto stored = document->getStyleStorage()->getStyle(red);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored.get(), second.get());  // the document keeps its own copy
    EXPECT_FALSE(stored->getProperty(qzSymbol("text_color")).isUnset());
    const auto kept = document->getStyleStorage()->getStyle(yellow);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->getProperty(qzSymbol("text_color")).isUnset()) << "not recoloured";
    // The ids 1 and 7 resolve to themselves, while 0 and 8 give 0. Custom ids resolve to their
    // bare kind bit, but only if that exact id was handed out: the kind bit alone, a counter of
    // 0xFFFF that was never reached, yellow's low bits under 0x2000000, and underline with a
    // second kind bit added all give 0.
    const struct {
        uint32_t id;
        uint32_t resolved;
    } cases[] = {{1, 1},
                 {7, 7},
                 {8, 0},
                 {0, 0},
                 {yellow, 0x1000000},
                 {red, 0x1000000},
                 {0x1000000, 0},
                 {0x1000000 | 0xFFFF, 0},
                 {0x2000000 | (yellow & 0xFFFFFFu), 0},
                 {underline, 0x8000000},
                 {underline | 0x1000000u, 0}};
    for (const auto& c : cases) EXPECT_EQ(document->resolveStyleId(c.id), c.resolved) << c.id;
    // The storage is found by the document's address while the document lives, and no longer after
    // it is destroyed. The key is copied first, since the pointer is null after the reset.
    EXPECT_EQ(qz::StyleStorage::get(document.get(), false), document->getStyleStorage());
    const qz::IDocument* key = document.get();
    document.reset();
    EXPECT_EQ(qz::StyleStorage::get(key, false), nullptr);
}

// A decoration source that records the listener it is given.
class RecordingDecorations : public qz::IContentDecorationDataProvider {
  public:
    // Always answers that there are no decorations, with a null array and a count of 0. Nothing is
    // allocated, so the release functions have nothing to do.
    size_t getDecorations(const qzsdk::Position&, const qzsdk::Position&, uint32_t,
                          qz::PositionSpan** out) override {
        *out = nullptr;
        return 0;
    }
    ReleaseFunction getReleaseFunction() override { return {}; }
    void setListener(qz::IContentDecorationListener* to) override { listener = to; }
    void releaseDecorations(qz::PositionSpan*, size_t) override {}
    qz::IContentDecorationListener* listener = nullptr;
};

TEST_F(DocumentTest, TheFirstDecorationSourceStaysInstalled) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    // The changes reported at the end need a renderer to travel to; without one that step would
    // test nothing.
    create(*document, validLayout());
    RecordingDecorations first;
    RecordingDecorations second;
    EXPECT_EQ(document->setDecorationProvider(&first), Result::Success);
    // The second source is refused while the first is installed, and it must not be given a
    // listener either, which the null check below confirms.
    EXPECT_EQ(document->setDecorationProvider(&second), Result::Failure);
    EXPECT_EQ(document->getDecorationProvider(), &first);
    // The cast converts the document to its listener base before comparing, because a base class
    // can lie at a different address from the whole object.
    EXPECT_EQ(first.listener, static_cast<qz::IContentDecorationListener*>(document.get()));
    EXPECT_EQ(second.listener, nullptr);
    // Changes reach renderers without position information and without a crash.
    const qz::ChangedDecoration change{qzsdk::Position(1, qzsdk::ElementOffset::scalar(0)),
                                       qzsdk::Position(1, qzsdk::ElementOffset::scalar(4)), 6};
    // One change in the first list and an empty second list, given as null with a count of 0.
    // There is no result to check: the calls only have to return.
    first.listener->decorationsChanged(&change, 1, nullptr, 0);
    first.listener->decorationsInvalidated();
}

class NoopResourceHandler : public qz::IResourceHandler {
  public:
    // Ignores each request, since the test only follows which handler is installed.
    void requestResource(const qzds::ImmutableString&, int) override {}
};

TEST_F(DocumentTest, TheResourceHandlerLivesWithTheImageManager) {
    auto document = open(std::make_shared<SettingsBook>());
    ASSERT_TRUE(document);
    NoopResourceHandler handler;
    EXPECT_EQ(document->getResourceHandler(), nullptr);
    document->setResourceHandler(&handler);
    EXPECT_EQ(document->getResourceHandler(), &handler);
    ASSERT_TRUE(document->getImageManager());
    // A resource the book does not have gives a size of zero by zero.
    EXPECT_EQ(document->getImageManager()->getResourceSize(42), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(document->close(), Result::Success);
    EXPECT_FALSE(document->getImageManager());
    // The handler goes with the image manager, so after close() the document no longer points to
    // it.
    EXPECT_EQ(document->getResourceHandler(), nullptr);
    ::testing::internal::CaptureStdout();
    document->setResourceHandler(&handler);  // logs, keeps nothing
    // Fetching the output also ends the capture. The comparison is exact, including the spaces and
    // the line end, so rewording the log message breaks this test.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "QZ-ERROR:   Cannot set resourceHandler, fImageManager is null\n");
    // With the image manager gone this has nothing to notify; the check is that the call returns.
    document->resourceAvailable("cover.jpg");
}

#ifdef QZ_DEVICE_FONT_DIR
// Book content that embeds one font file.
class EmbeddedFontContent : public qz::testing::DocumentDataContent {
  public:
    using DocumentDataContent::DocumentDataContent;
    // Gives out a pointer to the member and not a copy, so the records have to outlive the
    // caller's use of them and should not be changed while it reads them.
    int getEmbeddedFontRecords(const std::vector<qzsdk::EmbeddedFontRecord>*& out) override {
        out = &records;
        return 0;
    }
    std::vector<qzsdk::EmbeddedFontRecord> records;
};

// The book's embedded font is there for the book while the document is open, and gone once
// it is closed.
TEST_F(DocumentTest, EmbeddedFontsLiveWhileTheDocumentIsOpen) {
    auto book = std::make_shared<SettingsBook>();
    auto content = std::make_shared<EmbeddedFontContent>(book->data);
    qzsdk::EmbeddedFontRecord record;
    static constexpr char kFamily[] = "book embedded serif";
    // sizeof counts the terminating zero, which is not part of the name: the array has 20 bytes
    // and the family name 19 characters.
    record.family = qzds::ImmutableString(kFamily, sizeof kFamily - 1);
    record.data = std::make_shared<qzio::__SimpleIStream_File>(std::string(QZ_DEVICE_FONT_DIR) +
                                                               "/Baskerville-Regular.ttf");
    content->records.push_back(record);
    book->content = content;
    // The key is the book's address. The fonts are registered under it on opening, so the test can
    // ask for them both before and after the document exists.
    const auto key = reinterpret_cast<qz::fontaccess::DocumentKey>(book.get());
    // Establishes that the family is unknown beforehand, so finding it after opening is due to
    // this book.
    EXPECT_FALSE(qz::fontaccess::hasFamilyFont(record.family, key));
    auto document = open(book);
    ASSERT_TRUE(document);
    EXPECT_TRUE(qz::fontaccess::hasFamilyFont(record.family, key));
    // The styles of the book look their fonts up under the key they were registered with.
    const qz::RenderPropertyList bookStyle(book.get());
    EXPECT_EQ(qz::fontaccess::documentKeyOf(bookStyle), key);
    EXPECT_EQ(document->close(), Result::Success);
    // The test still holds the book and its content here, so it is closing the document that
    // removes the font, not the end of the book.
    EXPECT_FALSE(qz::fontaccess::hasFamilyFont(record.family, key));
}
#endif

}  // namespace
