// Versions, version information and the comparison of a book's content features with
// those a reader supports; path bundles and preview images.
#include <gtest/gtest.h>

#include "FakeBook.h"
#include "model/ContentFeatures.h"
#include "model/PathBundle.h"
#include "model/PreviewImages.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;
using modeltest::FakeBook;

// A part of -1 stands for any value. A major of -1 also makes the minor irrelevant: 4.2 matches
// -1.5 although 2 and 5 differ. With only the minor open, 3.-1 matches 3.0 and 3.7 but the majors
// must still agree.
TEST(VersionTest, Matching) {
    struct Case {
        int aMajor, aMinor, bMajor, bMinor;
        bool matches;
    } const cases[] = {
        {-1, -1, 3, 7, true}, {3, -1, 3, 0, true}, {3, -1, 3, 7, true}, {3, 1, 3, 2, false},
        {3, 1, 4, 1, false},  {3, 1, 3, 1, true},  {4, 2, -1, 5, true},
    };
    for (auto const& c : cases) {
        Version a(c.aMajor, c.aMinor), b(c.bMajor, c.bMinor);
        EXPECT_EQ(a.matches(b), c.matches) << c.aMajor << "." << c.aMinor;
        EXPECT_EQ(b.matches(a), c.matches);
        // Equality follows the same wildcard rule as matches, so it is not transitive: 3.-1 equals
        // both 3.0 and 3.7. Do not rely on it for hashing or sorting.
        EXPECT_EQ(a == b, c.matches);
    }
}

std::shared_ptr<IVersion> v(int major, int minor) {
    return std::make_shared<Version>(major, minor);
}

// Builds a version together with the versions it additionally accepts and those it rejects; both
// lists are empty unless given.
VersionInfo info(int major, int minor, VersionList include = {}, VersionList exclude = {}) {
    VersionInfo result(v(major, minor));
    result.setIncludedVersions(include);
    result.setExcludedVersions(exclude);
    return result;
}

TEST(VersionTest, SupportOfARequiredVersion) {
    // The result is a code, not a flag: 0 means supported and 1 means not. A client below the
    // required version fails, as 1.5 does against 2.0, unless the book's include list matches it,
    // where 1.-1 covers 1.5. A newer client passes unless either side excludes the other's
    // version. An exact match is decided first, so 2.0 against 2.0 passes even when 2.0 is
    // excluded.
    struct Case {
        char const* name;
        VersionInfo required, supported;
        int result;
    } const cases[] = {
        {"older client", info(2, 0), info(1, 5), 1},
        {"older client included", info(2, 0, {v(1, 5)}), info(1, 5), 0},
        {"older client included by major", info(2, 0, {v(1, -1)}), info(1, 5), 0},
        {"newer client", info(2, 0), info(2, 3), 0},
        {"newer client excluded by book", info(2, 0, {}, {v(2, 3)}), info(2, 3), 1},
        {"book excluded by client", info(2, 0), info(2, 3, {}, {v(2, 0)}), 1},
        {"exact even when excluded", info(2, 0, {}, {v(2, 0)}), info(2, 0), 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(isVersionSupported(c.required, c.supported), c.result) << c.name;
    VersionInfo target;
    // The symbol selects which of the two lists is set; any symbol naming neither, such as
    // language here, is answered with 19.
    EXPECT_EQ(setVersionList(target, qzSymbol("include"), {v(1, 1)}), 0);
    EXPECT_EQ(target.getIncludedVersions().size(), 1u);
    EXPECT_EQ(setVersionList(target, qzSymbol("exclude"), {v(1, 1), v(1, 2)}), 0);
    EXPECT_EQ(target.getExcludedVersions().size(), 2u);
    EXPECT_EQ(setVersionList(target, qzSymbol("language"), {}), 19);
}

// Keeps one book for each test, whose string table holds the namespace and key texts of the
// features built by the helpers.
class FeaturesTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }
    // The text is zero-terminated, so -1 is passed instead of a length.
    qzds::ImmutableString text(char const* s) {
        return book.getStringTable()->registerString(s, -1);
    }
    // Makes a feature with one plain version and empty include and exclude lists. The result of
    // createFeature is not checked, so namespace and key must be ones it accepts, or out would be
    // null on the next line.
    std::shared_ptr<IFeature> feature(char const* ns, char const* key, int major, int minor) {
        std::shared_ptr<IFeature> out;
        createFeature(text(ns), text(key), out);
        out->setVersionInfo(std::make_shared<VersionInfo>(v(major, minor)));
        return out;
    }
    FakeBook book;
};

TEST_F(FeaturesTest, SetOperations) {
    auto features = std::make_shared<ContentFeatures>(&book);
    ASSERT_EQ(features->addFeature(feature("vzt.sdk", "tables", 1, 0)), 0);
    ASSERT_EQ(features->addFeature(feature("vzt.sdk", "ruby", 2, 0)), 0);
    ASSERT_EQ(features->addFeature(feature("other", "x", 1, 0)), 0);
    // A feature is identified by namespace and key alone. Version 3.0 of tables therefore counts
    // as a duplicate and is refused with 3, and the stored version stays 1.0, as checked below.
    EXPECT_EQ(features->addFeature(feature("vzt.sdk", "tables", 3, 0)), 3);

    FeatureList list;
    ASSERT_EQ(features->getFeatures(text("vzt.sdk"), list), 0);
    ASSERT_EQ(list.size(), 2u);
    // Features come back in the order they were added, not sorted by key: tables before ruby.
    EXPECT_TRUE(list[0]->getKey() == "tables");
    EXPECT_EQ(list[0]->getVersionInfo()->getVersion()->getMajorVersion(), 1);
    EXPECT_TRUE(list[1]->getKey() == "ruby");
    FeatureList none;
    EXPECT_EQ(features->getFeatures(qzds::ImmutableString("absent", 6), none), 13);

    std::vector<qzds::ImmutableString> namespaces;
    ASSERT_EQ(features->getNamespaces(namespaces), 0);
    // Three features give two namespaces, since each is listed once, in order of first appearance.
    ASSERT_EQ(namespaces.size(), 2u);
    EXPECT_TRUE(namespaces[0] == "vzt.sdk");
    EXPECT_TRUE(namespaces[1] == "other");

    // The copy has to be taken before the removal, as the test then shows that removing tables
    // from the original leaves it in the copy. Removing it twice gives 13, the code for something
    // not found.
    auto copy = features->duplicate();
    EXPECT_EQ(features->removeFeature(text("vzt.sdk"), text("tables")), 0);
    EXPECT_EQ(features->removeFeature(text("vzt.sdk"), text("tables")), 13);
    std::shared_ptr<IFeature> found;
    EXPECT_EQ(features->getFeature(text("vzt.sdk"), text("tables"), found), 13);
    EXPECT_EQ(copy->getFeature(text("vzt.sdk"), text("tables"), found), 0);

    EXPECT_EQ(features->getObjectType(), qzSymbol("content_features"));
    PropertyValue value;
    EXPECT_EQ(features->getProperty(qzSymbol("language"), value), 19);
    VZTObjectInfoList deps;
    EXPECT_EQ(features->getDependencies(deps), 0);
    EXPECT_TRUE(deps.empty());
}

TEST_F(FeaturesTest, SupportOfABook) {
    auto required = std::make_shared<ContentFeatures>(&book);
    auto supported = std::make_shared<ContentFeatures>(&book);
    auto ns = text("vzt.sdk");
    // Read the result with care: true means that some required feature is not met, false that
    // nothing stands in the way. A null supported set also gives false here.
    EXPECT_FALSE(areFeaturesSupported(required, nullptr, ns));
    EXPECT_FALSE(areFeaturesSupported(required, supported, ns));  // the book needs nothing
    required->addFeature(feature("vzt.sdk", "tables", 2, 0));
    EXPECT_TRUE(areFeaturesSupported(required, supported, ns));  // the reader lacks it
    supported->addFeature(feature("vzt.sdk", "tables", 1, 5));
    EXPECT_TRUE(areFeaturesSupported(required, supported, ns));  // too old
    // The old entry must be removed first, because adding tables again under the same namespace
    // would be refused as a duplicate and version 1.5 would stay.
    supported->removeFeature(ns, text("tables"));
    supported->addFeature(feature("vzt.sdk", "tables", 2, 3));
    EXPECT_FALSE(areFeaturesSupported(required, supported, ns));
    required->addFeature(feature("other", "x", 1, 0));
    // Only the listed namespaces are compared, so the unmet feature in "other" goes unnoticed
    // until that namespace is listed too.
    EXPECT_FALSE(areFeaturesSupportedInNamespaces(required, supported, {ns}));
    EXPECT_TRUE(areFeaturesSupportedInNamespaces(required, supported, {ns, text("other")}));
    // Code 2 means that the two cannot be compared, because the namespaces differ or one feature
    // is null. It is separate from the 0 and 1 that a version comparison gives.
    EXPECT_EQ(isFeatureSupported(feature("a", "k", 1, 0), feature("b", "k", 1, 0)), 2);
    EXPECT_EQ(isFeatureSupported(nullptr, feature("b", "k", 1, 0)), 2);
}

TEST_F(FeaturesTest, PathBundles) {
    auto bundle = std::make_shared<PathBundle>(&book, book.symbol("p1"));
    EXPECT_EQ(bundle->getName(), book.symbol("p1"));
    std::vector<PropertyValue> out;
    // An empty bundle answers 1 for any index asked here, while an index past the end of a filled
    // one answers 2, as with index 3 of three paths below.
    EXPECT_EQ(bundle->getPath(0, out), 1);
    unsigned index = 99;
    // A path without values is refused with 38 and takes up no slot: the first real path still
    // gets index 0.
    EXPECT_EQ(bundle->addPath({}, index), 38);
    for (unsigned i = 0; i < 3; ++i) {
        // The first value of each path equals its index, so reading path 1 back shows that the
        // right one was returned.
        ASSERT_EQ(bundle->addPath({PropertyValue::fromInt(static_cast<int>(i), PropertyValue::px),
                                   PropertyValue::fromInt(7, PropertyValue::px)},
                                  index),
                  0);
        EXPECT_EQ(index, i);
    }
    ASSERT_EQ(bundle->getPath(1, out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].asInt(), 1);
    EXPECT_EQ(bundle->getPath(3, out), 2);
    EXPECT_EQ(bundle->getObjectType(), qzSymbol("path_bundle"));
    EXPECT_EQ(bundle->setNewVztID(), 15);

    // A bundle made without a name reports symbol 0, and asking for its path_list while it has no
    // paths gives 1.
    auto read = std::make_shared<PathBundle>(&book, nullptr, SymbolID{0});
    EXPECT_EQ(read->getName(), 0u);
    PropertyValue value;
    EXPECT_EQ(read->getProperty(qzSymbol("path_list"), value), 1);
}

TEST_F(FeaturesTest, PreviewImages) {
    PreviewImages images(&book);
    // Both variables start with values other than the expected ones, so the checks prove that the
    // getters write them: 0 becomes portrait and 1 becomes 0.
    SymbolID orientation = 0, section = 1;
    images.getOrientation(orientation);
    EXPECT_EQ(orientation, qzSymbol("portrait"));
    images.getSectionName(section);
    EXPECT_EQ(section, 0u);
    images.setProperty(qzSymbol("orientation"), PropertyValue::fromSymbol(qzSymbol("landscape")));
    images.getOrientation(orientation);
    EXPECT_EQ(orientation, qzSymbol("landscape"));
    images.addImage(qzSymbol("toc"), book.symbol("r1"));
    images.addImage(qzSymbol("scrubbers"), book.symbol("r2"));
    // The symbol decides which list an image goes to. This one names no kind of preview, so r3
    // ends up in none of the three lists read below.
    images.addImage(qzSymbol("language"), book.symbol("r3"));
    std::vector<SymbolID>* list = nullptr;
    ASSERT_EQ(images.getImages(kTocImages, list), 0);
    EXPECT_EQ(*list, std::vector<SymbolID>{book.symbol("r1")});
    ASSERT_EQ(images.getImages(kScrubberImages, list), 0);
    EXPECT_EQ(list->size(), 1u);
    // A kind with no images is not an error: the call gives 0 and an empty list. Only a number
    // that is no kind, such as 3, gives 1.
    ASSERT_EQ(images.getImages(kThumbnailImages, list), 0);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(images.getImages(3, list), 1);
}

}  // namespace
