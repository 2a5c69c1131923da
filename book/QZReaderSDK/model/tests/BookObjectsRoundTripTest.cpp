// Preview images and path bundles fetched through the book content, and book objects
// written by their serialize and read back by their fragment readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextBook.h"
#include "fragments/ContentFeaturesCreator.h"
#include "fragments/PathBundleCreator.h"
#include "model/ContentFeatures.h"
#include "model/PathBundle.h"
#include "model/PreviewImages.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"
#include "writers/IonWriter.h"

namespace {

using namespace qzsdk;

// Fetches preview images and path bundles from a small text book, then writes bundles and content
// features out and reads them back. The book text here supplies the fragments, and the fixture
// loads it before each test. In the round trips, written() leaves the serialized form in text_ for
// an exact comparison and returns a stream, which the matching creator turns into a new object.
// That object is then compared with its source through the getters, since the two share no state.
std::string const kBookObjectsRoundTripBook =
    "document_data::{max_id: 500, reading_orders: [{reading_order_name: main, "
    "sections: [c1, c2]}]}\n"
    "preview_images::{section_name: c1, orientation: landscape, toc: [r9]}\n"
    "preview_images::{section_name: c1, toc: [r1, r2], scrubbers: [r3]}\n"
    "preview_images::{section_name: c2, orientation: landscape, thumbnails: [r4]}\n"
    "path_bundle::{name: pb1, path_list: [[0, 1, 2], [3, 4]]}\n";

class BookObjectsRoundTripTest : public modeltest::LoadedTextBookTest {
  protected:
    BookObjectsRoundTripTest() : LoadedTextBookTest(kBookObjectsRoundTripBook) {}
    qzds::ImmutableString text(char const* s) {
        return book_->getStringTable()->registerString(s, -1);
    }
};

// getImages hands out a pointer to a list, which is copied here. A failed call and a missing list
// both become an empty result, so callers cannot tell them apart. The tests below show kind 0
// giving the toc entries, 1 the scrubbers and 2 the thumbnails.
std::vector<SymbolID> images(PreviewImages& preview, int kind) {
    std::vector<SymbolID>* out = nullptr;
    if (preview.getImages(kind, out) != 0 || !out) return {};
    return *out;
}

TEST_F(BookObjectsRoundTripTest, PreviewImagesOfASectionAndOrientation) {
    std::shared_ptr<PreviewImages> preview;
    ASSERT_EQ(content_->getPreviewImages(id("c1"), id("portrait"), preview), 0);
    ASSERT_TRUE(preview);
    // The fragment without an orientation is the portrait one, not the first of the section.
    EXPECT_EQ(images(*preview, 0), (std::vector<SymbolID>{id("r1"), id("r2")}));
    EXPECT_EQ(images(*preview, 1), (std::vector<SymbolID>{id("r3")}));
    EXPECT_TRUE(images(*preview, 2).empty());

    // The pointer still holds the portrait images of c1, so finding r9 alone also shows that a
    // lookup replaces the earlier result instead of adding to it.
    ASSERT_EQ(content_->getPreviewImages(id("c1"), id("landscape"), preview), 0);
    EXPECT_EQ(images(*preview, 0), (std::vector<SymbolID>{id("r9")}));
    ASSERT_EQ(content_->getPreviewImages(id("c2"), id("landscape"), preview), 0);
    EXPECT_EQ(images(*preview, 2), (std::vector<SymbolID>{id("r4")}));

    struct Case {
        char const* name;
        char const* section;
        char const* orientation;
    } const missing[] = {
        {"orientation the section lacks", "c2", "portrait"},
        {"section without preview images", "c9", "portrait"},
    };
    for (auto const& c : missing) {
        // A fresh pointer for each case, so that the null check below proves the failed lookup set
        // nothing.
        std::shared_ptr<PreviewImages> none;
        EXPECT_EQ(content_->getPreviewImages(id(c.section), id(c.orientation), none), 13) << c.name;
        EXPECT_FALSE(none) << c.name;
    }
}

TEST_F(BookObjectsRoundTripTest, PathBundleFromTheBookContent) {
    std::shared_ptr<IPathBundle> bundle;
    ASSERT_EQ(content_->getPathBundle(id("pb1"), bundle), 0);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->getName(), id("pb1"));
    std::vector<PropertyValue> path;
    ASSERT_EQ(bundle->getPath(1, path), 0);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].asInt(), 3);
    EXPECT_EQ(path[1].asInt(), 4);
    // The bundle has paths 0 and 1, so 2 is the first index past the end. The round trip below
    // relies on such an error code to find where a bundle stops.
    EXPECT_EQ(bundle->getPath(2, path), 2);

    std::shared_ptr<IPathBundle> none;
    // A zero name has its own result, 2, while for an unknown name the test asks only for some
    // error.
    EXPECT_EQ(content_->getPathBundle(0, none), 2);
    EXPECT_NE(content_->getPathBundle(id("pb9"), none), 0);
    EXPECT_FALSE(none);
}

TEST_F(BookObjectsRoundTripTest, PathBundleWrittenAndReadBack) {
    // A bundle read from the book and one built by hand, as the object factory builds them.
    std::shared_ptr<IPathBundle> fromBook;
    ASSERT_EQ(content_->getPathBundle(id("pb1"), fromBook), 0);
    auto built = std::make_shared<PathBundle>(book_.get(), id("drawn"));
    std::vector<PropertyValue> first, second;
    ASSERT_EQ(fromBook->getPath(0, first), 0);
    ASSERT_EQ(fromBook->getPath(1, second), 0);
    unsigned index = 0;
    // The paths go in swapped compared with the book's bundle. The expected text
    // [[3,4],[0,1,2],[close]] therefore shows that they are stored in the order of the calls.
    ASSERT_EQ(built->addPath(second, index), 0);
    ASSERT_EQ(built->addPath(first, index), 0);
    // A path holding a symbol, which the book's bundle lacks. It is written as the bare word close
    // and takes the symbol branch of the comparison below.
    ASSERT_EQ(built->addPath({PropertyValue::fromSymbol(id("close"))}, index), 0);

    struct Case {
        char const* name;
        std::shared_ptr<IPathBundle> bundle;
        std::string text;
    } const cases[] = {
        {"from the book", fromBook, "path_bundle::{name:pb1,path_list:[[0,1,2],[3,4]]}"},
        {"built", built, "path_bundle::{name:drawn,path_list:[[3,4],[0,1,2],[close]]}"},
    };
    for (auto const& c : cases) {
        auto stream = written(*c.bundle);
        ASSERT_TRUE(stream) << c.name;
        // The next pass through the loop calls written() again and text_ then holds the other
        // bundle, so the text must be compared within the same pass.
        EXPECT_EQ(text_, c.text) << c.name;
        std::shared_ptr<IPathBundle> read;
        ASSERT_EQ(PathBundleCreator(book_.get()).createPathBundle(stream, read, nullptr), 0)
            << c.name;
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->getName(), c.bundle->getName()) << c.name;
        unsigned count = 0;
        // Walks the paths by index until the source reports an error, and expects the same code
        // from the copy at each step. For the book's bundle, 0 and 1 succeed and 2 fails in both,
        // so a copy with too few or too many paths is noticed.
        for (;; ++count) {
            std::vector<PropertyValue> expected, path;
            int rc = c.bundle->getPath(count, expected);
            EXPECT_EQ(read->getPath(count, path), rc) << c.name << " " << count;
            if (rc != 0) break;
            // Symbols come back as the reader makes them; the rest compares as written.
            ASSERT_EQ(path.size(), expected.size()) << c.name << " " << count;
            // Both vectors are indexed together, which the size assertion just above makes
            // possible.
            for (size_t i = 0; i < path.size(); ++i) {
                if (expected[i].isSymbol()) {
                    EXPECT_EQ(path[i].asUnsignedInt(), expected[i].asUnsignedInt()) << c.name;
                } else {
                    EXPECT_EQ(path[i], expected[i]) << c.name << " " << count << " " << i;
                }
            }
        }
        // Without this count, two bundles that both failed at index 0 would pass the loop with
        // nothing compared.
        EXPECT_EQ(count, c.name == std::string("built") ? 3u : 2u) << c.name;
    }
}

TEST_F(BookObjectsRoundTripTest, ContentFeaturesWrittenAndReadBack) {
    ContentFeatures features(book_.get());
    struct Spec {
        char const* ns;
        char const* key;
        // A minor version of -1 stands for none: ruby is written with major_version:1 alone. Zero
        // is a real value, so vertical is written with minor_version:0.
        int major, minor;
        VersionList include, exclude;
    };
    std::vector<Spec> const specs = {
        {"vzt.sdk", "tables", 2, 1, {std::make_shared<Version>(1, -1)}, {}},
        {"vzt.sdk",
         "ruby",
         1,
         -1,
         {},
         {std::make_shared<Version>(1, 3), std::make_shared<Version>(1, 4)}},
        {"vzt.render", "vertical", 3, 0, {}, {}},
    };
    for (auto const& s : specs) {
        std::shared_ptr<IFeature> feature;
        ASSERT_EQ(createFeature(text(s.ns), text(s.key), feature), 0);
        auto info = std::make_shared<VersionInfo>(std::make_shared<Version>(s.major, s.minor));
        // Both lists are set even when empty, so the expected text also shows that the writer
        // leaves empty ones out.
        info->setIncludedVersions(s.include);
        info->setExcludedVersions(s.exclude);
        feature->setVersionInfo(info);
        ASSERT_EQ(features.addFeature(feature), 0);
    }
    auto stream = written(features);
    ASSERT_TRUE(stream);
    std::shared_ptr<IContentFeatures> read;
    ASSERT_EQ(ContentFeaturesCreator(book_.get()).create(read, stream), 0) << text_;
    // The stored form: only set minor versions and non-empty version lists are written.
    EXPECT_EQ(text_,
              "content_features::{vzt_id:content_features,features:["
              "{namespace:\"vzt.sdk\",key:\"tables\",version_info:{version:{major_version:2,"
              "minor_version:1},include:[{major_version:1}]}},"
              "{namespace:\"vzt.sdk\",key:\"ruby\",version_info:{version:{major_version:1},"
              "exclude:[{major_version:1,minor_version:3},{major_version:1,minor_version:4}]}},"
              "{namespace:\"vzt.render\",key:\"vertical\",version_info:{version:{"
              "major_version:3,minor_version:0}}}]}");
    ASSERT_TRUE(read);

    // The lists hold shared pointers, and comparing the vectors directly would compare addresses,
    // which differ after reading back. This compares the numbers pair by pair, so order matters
    // too.
    auto sameVersions = [](VersionList const& a, VersionList const& b) {
        // Must come first, as the loop indexes b by the size of a.
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i]->getMajorVersion() != b[i]->getMajorVersion() ||
                a[i]->getMinorVersion() != b[i]->getMinorVersion()) {
                return false;
            }
        }
        return true;
    };
    for (auto const& s : specs) {
        std::shared_ptr<IFeature> feature;
        ASSERT_EQ(read->getFeature(text(s.ns), text(s.key), feature), 0) << s.key << " " << text_;
        auto const& info = feature->getVersionInfo();
        // Stops the test here if either pointer is null, because the lines below go through both.
        ASSERT_TRUE(info && info->getVersion()) << s.key;
        EXPECT_EQ(info->getVersion()->getMajorVersion(), s.major) << s.key;
        EXPECT_EQ(info->getVersion()->getMinorVersion(), s.minor) << s.key;
        EXPECT_TRUE(sameVersions(info->getIncludedVersions(), s.include)) << s.key << " " << text_;
        EXPECT_TRUE(sameVersions(info->getExcludedVersions(), s.exclude)) << s.key << " " << text_;
    }
    FeatureList sdk;
    ASSERT_EQ(read->getFeatures(text("vzt.sdk"), sdk), 0);
    // Three features were added, but vertical belongs to vzt.render and must not appear under
    // vzt.sdk.
    ASSERT_EQ(sdk.size(), 2u);
    // Features of one namespace keep their order.
    EXPECT_EQ(std::string(sdk[0]->getKey().cstring()), "tables");
    EXPECT_EQ(std::string(sdk[1]->getKey().cstring()), "ruby");
}

}  // namespace
