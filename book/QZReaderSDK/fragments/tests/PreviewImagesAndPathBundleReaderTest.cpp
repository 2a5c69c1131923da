// Preview-images and path-bundle fragments read into their model objects.
#include <gtest/gtest.h>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/PathBundleCreator.h"
#include "fragments/PreviewImagesCreator.h"
#include "qzsdk/PropertyList.h"

namespace {

using fragtest::TestBook;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::SymbolID;

// Returns a copy of the list that the preview hands out by pointer, so callers can compare it with
// a plain vector. A null list comes back as empty, and a failed call is recorded without ending
// the test.
std::vector<SymbolID> images(qzsdk::PreviewImages& preview, int kind) {
    std::vector<SymbolID>* list = nullptr;
    EXPECT_EQ(preview.getImages(kind, list), 0);
    return list ? *list : std::vector<SymbolID>{};
}

TEST(PreviewImagesReader, ListsAndProperties) {
    // The same content is read once as text and once as binary Ion, with the same expectations.
    // The book is new in each round, so ids must be taken again from it.
    for (bool binary : {false, true}) {
        TestBook book;
        // Taken from the same book that the creator gets, so the ids found in the fragment can be
        // compared directly with these.
        SymbolID e1 = book.symbol("e1"), e2 = book.symbol("e2"), e3 = book.symbol("e3");
        // The lists mix in values that are not symbols: a string in `thumbnails`, a struct and a
        // number in `toc`. These are skipped without failing the read, so four thumbnails give
        // three ids and three `toc` entries give one.
        std::string ion =
            "{section_name: s1, orientation: landscape, story_name: \"st\", "
            "thumbnails: [e1, e2, \"x\", e3], toc: [e2, {a: 1}, 7], scrubbers: [e3], "
            "others: [e1], note: 5}";
        qzsdk::PreviewImagesCreator creator(&book);
        std::shared_ptr<qzsdk::PreviewImages> preview;
        auto stream =
            binary ? fragtest::binaryFragment(book.storage(), ion) : fragtest::textFragment(ion);
        // Fatal along with the next check, since everything after them dereferences `preview`.
        ASSERT_EQ(creator.createPreviewImages(stream, preview), 0);
        ASSERT_TRUE(preview);
        EXPECT_EQ(images(*preview, qzsdk::kThumbnailImages), (std::vector<SymbolID>{e1, e2, e3}));
        EXPECT_EQ(images(*preview, qzsdk::kTocImages), std::vector<SymbolID>{e2});
        EXPECT_EQ(images(*preview, qzsdk::kScrubberImages), std::vector<SymbolID>{e3});
        // The codes of the two getters are not checked. Starting from zero means a getter that
        // stores nothing shows up in the comparisons below.
        SymbolID section = 0, orientation = 0;
        preview->getSectionName(section);
        preview->getOrientation(orientation);
        EXPECT_EQ(section, book.symbol("s1"));
        EXPECT_EQ(orientation, qzSymbol("landscape"));
        auto const& list = preview->getPropertyList();
        ASSERT_TRUE(list);
        // `toc` has a list of its own and must not appear a second time among the properties. The
        // field `note` is not carried over either.
        EXPECT_FALSE(list->hasProperty(qzSymbol("toc"), false));
        EXPECT_FALSE(list->hasProperty(book.symbol("note"), false));
    }
}

TEST(PreviewImagesReader, EmptyStructAndFailures) {
    TestBook book;
    qzsdk::PreviewImagesCreator creator(&book);
    std::shared_ptr<qzsdk::PreviewImages> preview;
    // An empty struct is a valid fragment: all its image lists can still be asked for and are
    // empty.
    ASSERT_EQ(creator.createPreviewImages(fragtest::textFragment("{}"), preview), 0);
    EXPECT_TRUE(images(*preview, qzsdk::kTocImages).empty());
    EXPECT_TRUE(images(*preview, qzsdk::kThumbnailImages).empty());
    // Shares the object read above. Comparing the two pointers later shows that a failed read
    // neither clears nor replaces the caller's preview.
    auto kept = preview;
    // Nothing at all, a list in place of the struct, and a struct that breaks off inside a list it
    // has begun to read.
    for (char const* ion : {"", "[e1]", "{toc: [e1"}) {
        EXPECT_EQ(creator.createPreviewImages(fragtest::textFragment(ion), preview), 4) << ion;
        EXPECT_EQ(preview, kept);
    }
}

TEST(PathBundleReader, NamedPropertiesAndNestedLists) {
    for (bool binary : {false, true}) {
        TestBook book;
        // `width` appears twice and the later value wins, so 4 is expected. `paths` holds lists
        // within a list and must keep that nesting.
        std::string ion = "{name: circles, paths: [[1, 2, 3], [4.5]], width: 3, width: 4}";
        qzsdk::PathBundleCreator creator(&book);
        std::shared_ptr<qzsdk::IPathBundle> bundle;
        auto stream =
            binary ? fragtest::binaryFragment(book.storage(), ion) : fragtest::textFragment(ion);
        ASSERT_EQ(creator.createPathBundle(stream, bundle, nullptr), 0);
        ASSERT_TRUE(bundle);
        // The `name` field becomes the name of the bundle, as the book's id for that symbol.
        EXPECT_EQ(bundle->getName(), book.symbol("circles"));
        PropertyValue width, paths;
        bundle->getProperty(qzSymbol("width"), width);
        EXPECT_EQ(width.asInt(), 4);
        bundle->getProperty(book.symbol("paths"), paths);
        std::vector<PropertyValue> outer, inner;
        // The copies are asserted, as the lines after them index into the result.
        ASSERT_TRUE(paths.asListCopy(outer));
        ASSERT_EQ(outer.size(), 2u);
        ASSERT_TRUE(outer[0].asListCopy(inner));
        EXPECT_EQ(inner.size(), 3u);
        EXPECT_EQ(inner[2].asInt(), 3);
    }
}

TEST(PathBundleReader, WithoutNameAndFailures) {
    TestBook book;
    qzsdk::PathBundleCreator creator(&book);
    std::shared_ptr<qzsdk::IPathBundle> bundle;
    // The name is optional: the bundle is still created and reports 0 as its name.
    ASSERT_EQ(creator.createPathBundle(fragtest::textFragment("{width: 1}"), bundle, nullptr), 0);
    EXPECT_EQ(bundle->getName(), 0u);
    // As with the previews, a failed read must leave the caller's pointer on the bundle it held
    // before.
    auto kept = bundle;
    // The last input stops after a field name, before its value; like the empty input and the
    // list, it gives 4.
    for (char const* ion : {"", "[1]", "{width: "}) {
        EXPECT_EQ(creator.createPathBundle(fragtest::textFragment(ion), bundle, nullptr), 4) << ion;
        EXPECT_EQ(bundle, kept);
    }
}

}  // namespace
