// Tests of the resource creator and the resource path: names, referred resources, tiles and
// variants, locations through the rename map, and failures.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/IdRenameMap.h"
#include "fragments/ResourceCreator.h"
#include "model/Resource.h"
#include "qzsdk/PropertyList.h"

namespace moretest {
namespace {

using qzsdk::IResource;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::ResourceCreator;
using qzsdk::ResourcePathCreator;

// Builds resources from fragments given as text and as binary, and checks what becomes of their
// names, lists and locations. Reads go through `read`, which hands the creator's code and output
// pointer straight to the test. The derived fixture runs the resource path reader over the same
// book, where accepted entries collect in `resourceLocations`. Expected symbols come from that
// same book, so they can be compared by number.
class ResourceCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    // `out` is passed on untouched, so a test can see whether a failed read changed it. Without a
    // `map` no location is renamed.
    int read(std::string const& ion, std::shared_ptr<IResource>& out,
             qzsdk::IdRenameMap* map = nullptr) {
        return ResourceCreator(&book).createResource(out, book.fragment(GetParam(), ion), map);
    }
    // Dereferences the resource without a check, so call it after a read that was asserted to
    // succeed.
    PropertyValue property(std::shared_ptr<IResource> const& resource, char const* name) {
        return resource->getPropertyList()->getProperty(book.symbol(name));
    }

    RecordingBook book;
};

TEST_P(ResourceCreatorTest, NamedByItsResourceName) {
    std::shared_ptr<IResource> resource;
    // The nested structs of `version_info` and the unrelated list are there to show that neither
    // stops the read or disturbs the fields around it.
    ASSERT_EQ(read("{resource_name: e1, location: \"images/one.jpg\", format: jpg, width: 10,"
                   " version_info: {version: {major_version: 1}}, other_list: [1, 2]}",
                   resource),
              0);
    ASSERT_TRUE(resource);
    EXPECT_EQ(resource->getResourceName(), book.symbol("e1"));
    std::shared_ptr<qzsdk::IVZTId> id;
    ASSERT_EQ(resource->getVZTId(id), 0);
    // Starts at 0 so that the comparison below fails if `getSymbol` writes nothing.
    SymbolID symbol = 0;
    id->getSymbol(symbol);
    EXPECT_EQ(symbol, book.symbol("e1"));
    EXPECT_STREQ(resource->getLocation(), "images/one.jpg");
    EXPECT_EQ(property(resource, "width").asInt(), 10);
    // Lists other than the three the resource keeps are skipped.
    EXPECT_FALSE(resource->getPropertyList()->hasProperty(book.symbol("other_list"), false));
}

TEST_P(ResourceCreatorTest, ReferredResourcesBecomeSymbols) {
    std::shared_ptr<IResource> texts, symbols, empty;
    // Names written as strings come back as book symbols: "e1" ends up with the same payload as
    // the symbol `e1`.
    ASSERT_EQ(read("{resource_name: e0, referred_resources: [\"e1\", \"e2\"]}", texts), 0);
    std::vector<PropertyValue> list;
    ASSERT_TRUE(property(texts, "referred_resources").asListCopy(list));
    ASSERT_EQ(list.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i].getKind(), PropertyValue::kBookSymbol);
        EXPECT_EQ(list[i].getPayload(), book.symbol(i == 0 ? "e1" : "e2"));
    }
    ASSERT_EQ(read("{resource_name: e0, referred_resources: [e3]}", symbols), 0);
    // `list` still holds the two symbols from above, so finding `e3` at index 0 also shows that
    // `asListCopy` replaces the old contents.
    ASSERT_TRUE(property(symbols, "referred_resources").asListCopy(list));
    EXPECT_EQ(list.at(0).getPayload(), book.symbol("e3"));
    // An empty list is not stored as an empty property; the property is simply absent.
    ASSERT_EQ(read("{resource_name: e0, referred_resources: []}", empty), 0);
    EXPECT_FALSE(empty->getPropertyList()->hasProperty(qzSymbol("referred_resources"), false));
}

TEST_P(ResourceCreatorTest, ReferredResourcesOfTheWrongKindAreDropped) {
    // One entry that does not match the first spoils the whole list. Strings alone and symbols
    // alone are both accepted above, but a string followed by a number or by a symbol drops the
    // property, while the read itself still returns 0.
    for (char const* ion : {"{resource_name: e0, referred_resources: [\"e1\", 5]}",
                            "{resource_name: e0, referred_resources: [\"e1\", e2]}"}) {
        std::shared_ptr<IResource> resource;
        ASSERT_EQ(read(ion, resource), 0) << ion;
        EXPECT_FALSE(resource->getPropertyList()->hasProperty(qzSymbol("referred_resources"), false))
            << ion;
    }
}

TEST_P(ResourceCreatorTest, ReferredResourcesMustBeAList) {
    std::shared_ptr<IResource> resource;
    // A single symbol is not taken as a list of one. Unlike a bad entry inside a list, this fails
    // the whole read with 4 and leaves no resource.
    EXPECT_EQ(read("{resource_name: e0, referred_resources: e1}", resource), 4);
    EXPECT_FALSE(resource);
}

TEST_P(ResourceCreatorTest, TilesAndVariantsAreLists) {
    std::shared_ptr<IResource> resource;
    // Tiles are a list of rows and each row is a list in turn. The second row holds a struct in
    // place of a name, which is kept as a property list and matters for the stream checks below.
    ASSERT_EQ(read("{resource_name: e0, 'qz.tiles': [[\"t00\", \"t01\"], [{x: 1}]], "
                   "'qz.variants': [e5]}",
                   resource),
              0);
    EXPECT_TRUE(resource->isTiled());
    std::vector<PropertyValue> rows;
    ASSERT_TRUE(property(resource, "qz.tiles").asListCopy(rows));
    ASSERT_EQ(rows.size(), 2u);
    std::vector<PropertyValue> second;
    ASSERT_TRUE(rows[1].asListCopy(second));
    EXPECT_EQ(second.at(0).getKind(), PropertyValue::kPropertyList);

    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // Row 0, column 1 names "t01", so storing bytes under that name is what lets the first request
    // succeed. The next two requests go one past the last row and one past the last column, and
    // the final one hits the struct, which names no resource; those three give 13.
    book.storage().addResource("t01", {1, 2, 3});
    EXPECT_EQ(resource->getTileResourceStream(stream, 0, 1), 0);
    EXPECT_EQ(resource->getTileResourceStream(stream, 2, 0), 13);
    EXPECT_EQ(resource->getTileResourceStream(stream, 0, 2), 13);
    EXPECT_EQ(resource->getTileResourceStream(stream, 1, 0), 13);
}

TEST_P(ResourceCreatorTest, LocationThroughTheRenameMap) {
    qzsdk::IdRenameMap map(book.getSymbolTable());
    // The three reads cover a location that the map knows, which changes from "a" to "b", one that
    // it does not know, which stays "c", and "a" read with no map, which stays as written.
    map.addMapping("a", "b");
    std::shared_ptr<IResource> renamed, kept, plain;
    ASSERT_EQ(read("{resource_name: e1, location: \"a\"}", renamed, &map), 0);
    EXPECT_STREQ(renamed->getLocation(), "b");
    ASSERT_EQ(read("{resource_name: e1, location: \"c\"}", kept, &map), 0);
    EXPECT_STREQ(kept->getLocation(), "c");
    ASSERT_EQ(read("{resource_name: e1, location: \"a\"}", plain), 0);
    EXPECT_STREQ(plain->getLocation(), "a");
}

TEST_P(ResourceCreatorTest, FailureLeavesTheCallerAlone) {
    // A non-null pointer is used so that a creator that cleared or replaced the output on failure
    // would be noticed.
    std::shared_ptr<IResource> previous = std::make_shared<qzsdk::Resource>(7, nullptr, &book);
    for (char const* ion : {"", "{resource_name: e1, bad: vzt_id::\"\"}", "[1, 2"}) {
        std::shared_ptr<IResource> resource = previous;
        EXPECT_EQ(read(ion, resource), 4) << ion;
        EXPECT_EQ(resource, previous);
    }
}

// A suite of its own on the same fixture, so it needs its own instantiation at the end for its
// tests to run.
class ResourcePathTest : public ResourceCreatorTest {};

TEST_P(ResourcePathTest, EntriesAreRegistered) {
    // Just two of the entries are registered. `e2` has no path, the third has no name, `e4` has an
    // absolute path, `e5` climbs out with "..", and `e6` has an empty path; `e8` sits under a
    // field other than `entries`. Skipping them is not an error, so the result is still 0, and the
    // extra field in `e7` does no harm.
    ASSERT_EQ(ResourcePathCreator(&book).readResourcePath(book.fragment(
                  GetParam(),
                  "{entries: [{resource_name: e1, search_path: \"media/a\"},"
                  " {resource_name: e2},"
                  " {search_path: \"media/c\"},"
                  " {resource_name: e4, search_path: \"/etc/passwd\"},"
                  " {resource_name: e5, search_path: \"media/../../x\"},"
                  " {resource_name: e6, search_path: \"\"},"
                  " {resource_name: e7, search_path: \"fonts/f.ttf\", other: 1}],"
                  " other: [{resource_name: e8, search_path: \"x\"}]}")),
              0);
    // Compared as a vector, so the order of registration counts as well.
    std::vector<std::pair<SymbolID, std::string>> expected = {
        {book.symbol("e1"), "media/a"}, {book.symbol("e7"), "fonts/f.ttf"}};
    EXPECT_EQ(book.resourceLocations, expected);
}

TEST_P(ResourcePathTest, OneEntryFromAResourceFragment) {
    ResourcePathCreator creator(&book);
    EXPECT_EQ(creator.readResourcePathEntry(book.fragment(
                  GetParam(), "{resource_name: e3, search_path: \"img\", location: \"z\"}")),
              0);
    // An entry without a path succeeds but registers nothing, and an empty fragment fails with 4,
    // so the first call accounts for the single location.
    EXPECT_EQ(creator.readResourcePathEntry(book.fragment(GetParam(), "{resource_name: e3}")), 0);
    EXPECT_EQ(creator.readResourcePathEntry(book.fragment(GetParam(), "")), 4);
    ASSERT_EQ(book.resourceLocations.size(), 1u);
    EXPECT_EQ(book.resourceLocations[0].second, "img");
}

// Runs the tests of the suite once per form, with the form in the test name.
INSTANTIATE_TEST_SUITE_P(BothForms, ResourceCreatorTest,
                         ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });
INSTANTIATE_TEST_SUITE_P(BothForms, ResourcePathTest, ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
