// A paragraph laid out in a document's section takes the book's own hyphenation dictionary
// into its text layout, from which line breaking asks for hyphenators.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/layout/DocumentRender.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/text/Hyphenation.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"

namespace qz {
namespace {

// A document that answers only with the book's hyphenation dictionary.
class HyphenationDocument : public IDocument {
  public:
    // Set by the test before layout; stays empty otherwise, which stands for a book without its
    // own dictionary.
    HyphenDictPtr dictionary;
    qzsdk::IDigitalBook* getDigitalBook() const override { return nullptr; }
    std::shared_ptr<qzsdk::IDigitalBook> getSharedDigitalBook() const override { return {}; }
    qzsdk::IBookContent* getBookContent() const override { return nullptr; }
    int release() override { return 0; }
    int createDocumentRender(const LayoutSettings&, const RenderSettings&,
                             const ExperienceSettings&, DocumentRender**) override {
        // Refuses with a non-zero code and leaves the output pointer unset; the test brings its
        // own renderer instead of asking the document for one.
        return 1005;
    }
    int destroyDocumentRender(DocumentRender*) override { return 1007; }
    std::shared_ptr<qzsdk::__PropertyList> getStyleProperties(qzsdk::SymbolID) override {
        return {};
    }
    std::shared_ptr<qzsdk::__PropertyList> getResourceProperties(qzsdk::SymbolID) override {
        return {};
    }
    std::shared_ptr<qzsdk::ComponentLayoutImpl> getComponentLayout(qzsdk::SymbolID) override {
        return {};
    }
    std::shared_ptr<qzsdk::IComponent> getComponent(qzsdk::SymbolID) override { return {}; }
    // The one answer that matters here: it hands out the very handle the test stored, so the test
    // can recognise it again in the text layout.
    HyphenDictPtr getHyphenator() override { return dictionary; }
    void markLinkVisited(int32_t) override {}
    bool isContinuousPopupProgression() override { return false; }
    bool isFixedFormatBook() override { return false; }
    bool hasGraphicalHighlights() override { return false; }
    void setPaginationCacheDirectory(std::string) override {}
    // Gives an empty path, since the setter above ignores its argument.
    std::string getPaginationCacheDirectory() const override { return folder; }
    bool isRightToLeft() override { return false; }
    bool isSelectionEnabled() const override { return true; }
    bool isFixedLayout() override { return false; }
    bool isPeriodical() override { return false; }
    bool hasPublisherPanels() override { return false; }
    bool hasNativeStepview() override { return false; }
    bool showsGraphicalHighlights() override { return false; }
    bool isFixedLayoutVariant2() override { return false; }
    bool hasContinuousPopupProgression() override { return false; }
    bool isPlainFixedLayout() override { return false; }
    bool isIllustratedLayout() override { return false; }
    std::shared_ptr<qzsdk::IBookPositionInfo> getPositionInfo() const override { return {}; }
    std::shared_ptr<qzsdk::IBookLandmarks> getNavigationObject() const override { return {}; }
    uint32_t addCustomStyleKind1(const qzsdk::__PropertyList&) override { return 0; }
    uint32_t addCustomStyleKind2(const qzsdk::__PropertyList&) override { return 0; }
    uint32_t addCustomStyleKind3(const qzsdk::__PropertyList&) override { return 0; }
    uint32_t resolveStyleId(uint32_t) override { return 0; }
    int setDecorationProvider(IContentDecorationDataProvider*) override { return 1005; }
    void setResourceHandler(IResourceHandler*) override {}
    IResourceHandler* getResourceHandler() override { return nullptr; }
    void resourceAvailable(const char*) override {}
    void decorationsChanged(const ChangedDecoration*, size_t, const ChangedDecoration*,
                            size_t) override {}
    void decorationsInvalidated() override {}

  private:
    // Never written; exists so that the getter has something to return.
    std::string folder;
};

// Links a section to a document. The paragraph's section leads to this renderer, getDocument leads
// on to the document, and the document gives the dictionary; the remaining services are null.
class DocumentRenderer : public DocumentRender {
  public:
    // Not owned. The test declares the document before the renderer, so the document is destroyed
    // after it.
    IDocument* document = nullptr;
    bool supportsViewer(int) const override { return false; }
    bool isSelectionEnabled() const override { return true; }
    std::shared_ptr<RenderingState> getRenderingState() const override { return nullptr; }
    const ExperienceSettings* getExperienceSettings() const override { return nullptr; }
    std::shared_ptr<ImageManager> getImageManager() const override { return nullptr; }
    IDocument* getDocument() const override { return document; }
};

class BookHyphenationTest : public testing::RunFixture {};

// Builds a one-word dictionary, lays the same paragraph out once with and once without a renderer,
// and compares the dictionary that arrives in the text layout with the one the document holds.
TEST_F(BookHyphenationTest, TheTextLayoutTakesTheDocumentsDictionary) {
    // The entry's string value and the dictionary are both made with this table, so it is created
    // first and kept for the whole test.
    std::shared_ptr<qzds::IStringTable> table = qzds::IStringTable::create();
    HyphenationDocument document;
    document.dictionary = makeBookDictionary(
        {qzsdk::PropertyValue::fromString(table.get(), "ab-cd", -1)}, table.get());
    // Without this check a failed build would leave the expected handle empty too, and the first
    // case could pass although no dictionary ever arrived.
    ASSERT_TRUE(document.dictionary);
    DocumentRenderer renderer;
    renderer.document = &document;

    struct Case {
        const char* what;
        DocumentRender* renderer;
        // For the case without a renderer this is empty: with no way to a document the layout has
        // to manage without a book dictionary, and preparing the paragraph must still work.
        HyphenDictPtr expected;
    } cases[] = {
        {"a document with a book dictionary", &renderer, document.dictionary},
        {"no renderer", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new section for each case, so the renderer of the first case cannot leak into the
        // second.
        auto section = std::make_shared<RenderDocSection>();
        section->setRenderer(c.renderer);
        // The last argument is an empty property setter: unlike the story paragraphs of other
        // tests, this one adds no style of its own.
        auto paragraph = testing::makeStoryParagraph("abcd efgh", 100, section, {});
        // The text layout is looked at only after this call, which is the step expected to create
        // it and fill in the dictionary.
        paragraph->prepare(0, nullptr, nullptr);
        // Stops the test on a null layout, because the next line reads through the pointer.
        ASSERT_NE(paragraph->layout(), nullptr) << c.what;
        EXPECT_EQ(paragraph->layout()->bookHyphenation, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace qz
