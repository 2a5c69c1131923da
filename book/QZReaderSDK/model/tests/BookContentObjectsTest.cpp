// Styles, sections, reading orders, document data, resources and gradients of a book read
// through the book content, and objects found by their key.
#include <gtest/gtest.h>

#include "TextBook.h"
#include "model/BookContent.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DigitalBook.h"
#include "model/DocSection.h"
#include "model/DocumentData.h"
#include "model/GradientDefinition.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "model/Style.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qzsdk;

// The anchors only make the style names known to the book before the group is read.
std::string const kBook =
    "anchor::{anchor_name: base}\n"
    "anchor::{anchor_name: child}\n"
    "document_data::{max_id: 500, reading_orders: [{reading_order_name: main, title: \"Main\", "
    "sections: [c1, c2]}, {reading_order_name: extra, sections: [c2, c3]}]}\n"
    "style_group::[{style_name: base, font_size: 3}, {style_name: child, parent_style: base, "
    "color: 5}]\n"
    "style::{style_name: single, color: 7}\n"
    "section::{section_name: c1, page_templates: [{type: text}]}\n"
    "section::{section_name: c2}\n"
    "external_resource::{resource_name: r1, location: \"Images/Cover.JPG\", "
    "search_path: \"Images/Cover.JPG\"}\n"
    "gradient::{gradient_name: g1, gradient_type: radial, gradient_stops: [{gradient_stop: 0}]}\n"
    "section_metadata::{section_name: c1, title: \"First\"}\n"
    "component_layout::{layout_name: lay1, layouts: [{type: text}]}\n";

// Googletest constructs a new fixture for each test, and this one hands the book text to the base,
// so reading orders added or removed in one test do not show up in another.
class BookContentObjectsTest : public modeltest::LoadedTextBookTest {
  protected:
    BookContentObjectsTest() : LoadedTextBookTest(kBook) {}
};

// The orders come from the document data: main lists c1 and c2, extra lists c2 and c3. The second
// half changes the same content, so the indexes and counts expected there depend on the earlier
// additions and removals.
TEST_F(BookContentObjectsTest, ReadingOrdersFromTheDocumentData) {
    ASSERT_EQ(content_->getReadingOrderCount(), 2u);
    std::shared_ptr<IReadingOrder> order;
    ASSERT_EQ(content_->getReadingOrderAt(0, order), 0);
    EXPECT_EQ(order->getName(), id("main"));
    EXPECT_EQ(order->getSections(), (std::vector<SymbolID>{id("c1"), id("c2")}));
    // With two orders the valid indexes are 0 and 1. An index past the end gives 2, while an
    // unknown name gives 13.
    EXPECT_EQ(content_->getReadingOrderAt(2, order), 2);
    ASSERT_EQ(content_->getReadingOrder(id("extra"), order), 0);
    EXPECT_EQ(content_->getReadingOrder(id("nothing"), order), 13);
    EXPECT_EQ(content_->indexOfReadingOrder(id("extra")), 1);
    EXPECT_EQ(content_->indexOfReadingOrder(id("nothing")), -1);
    // Two orders and none named default: the first.
    ASSERT_EQ(content_->getDefaultReadingOrder(order), 0);
    EXPECT_EQ(order->getName(), id("main"));
    // The start value 9 is no valid index, so the 1 expected below must have been written by the
    // call. Section c3 stands only in extra, the second order.
    unsigned index = 9;
    ASSERT_EQ(content_->findReadingOrderOfSection(id("c3"), index), 0);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(content_->findReadingOrderOfSection(id("c9"), index), 13);
    std::vector<SymbolID> all;
    ASSERT_EQ(content_->getAllSectionIds(all), 0);
    // Section c2 appears twice because it belongs to both orders: the lists are joined in order
    // without dropping duplicates.
    EXPECT_EQ(all, (std::vector<SymbolID>{id("c1"), id("c2"), id("c2"), id("c3")}));

    // The name alone makes this a duplicate; it has neither the title nor the sections of the
    // stored main. It is refused with 3, a null order with 38.
    auto duplicate = std::make_shared<ReadingOrderWrapper>(id("main"), qzds::ImmutableString(),
                                                           std::vector<SymbolID>{});
    EXPECT_EQ(content_->addReadingOrder(0, duplicate), 3);
    EXPECT_EQ(content_->addReadingOrder(0, nullptr), 38);
    auto added = std::make_shared<ReadingOrderWrapper>(id("late"), qzds::ImmutableString(),
                                                       std::vector<SymbolID>{});
    // A position beyond the end appends: after main and extra the new order lands at index 2, not
    // 99.
    ASSERT_EQ(content_->addReadingOrder(99, added), 0);
    EXPECT_EQ(content_->indexOfReadingOrder(id("late")), 2);

    // Removing an order touches the sections of the others; this book cannot count their
    // positions again, and the order stays removed.
    EXPECT_EQ(content_->removeReadingOrder(id("nothing")), 13);
    EXPECT_NE(content_->removeReadingOrder(id("extra")), 0);
    EXPECT_EQ(content_->indexOfReadingOrder(id("extra")), -1);
    // Main and late are left of the three, which shows that the removal took effect although the
    // call returned a failure.
    EXPECT_EQ(content_->getReadingOrderCount(), 2u);
}

// The stored max_id is 500 and the first id handed out is 500 itself, so the stored number is the
// next free id rather than the last one used.
TEST_F(BookContentObjectsTest, ElementIdsStartAtTheStoredMaximum) {
    auto* digital = static_cast<DigitalBook*>(book_.get());
    unsigned a = 0, b = 0, c = 0;
    digital->nextElementId(a);
    digital->nextElementId(b);
    digital->nextElementId(c);
    EXPECT_EQ(a, 500u);
    EXPECT_EQ(b, 501u);
    EXPECT_EQ(c, 502u);
    std::shared_ptr<IDocumentData> data, again;
    ASSERT_EQ(content_->getDocumentData(data), 0);
    ASSERT_EQ(content_->getDocumentData(again), 0);
    EXPECT_EQ(data, again);
    // Ids 500 to 502 are taken by now, so the next free id, 503, is what gets written into the
    // document data.
    digital->raiseDocumentMaxId(*data);
    std::shared_ptr<__PropertyList> list;
    data->getPropertyList(list);
    EXPECT_EQ(list->getProperty(8).asUnsignedInt(), 503u);
}

// The book holds base and child in one style_group and single as a fragment of its own; both forms
// are reached by the same call.
TEST_F(BookContentObjectsTest, StylesFromGroupsAndSingleFragments) {
    std::shared_ptr<IStyle> child, again, single;
    ASSERT_EQ(content_->getStyle(child, id("child")), 0);
    ASSERT_EQ(content_->getStyle(again, id("child")), 0);
    // One style object per name: made once, it can be shared by readers on every thread.
    EXPECT_EQ(child, again);
    // The based-on style is attached while the groups load.
    EXPECT_EQ(child->getPropertyList()->getProperty(qzSymbol("font_size")).asInt(), 3);
    // No group names this style, so it has to be found as a separate fragment.
    ASSERT_EQ(content_->getStyle(single, id("single")), 0);
    EXPECT_EQ(single->getPropertyList()->getProperty(qzSymbol("color")).asInt(), 7);
    std::shared_ptr<__PropertyList> properties;
    ASSERT_EQ(content_->getStyleProperties(properties, id("single")), 0);
    EXPECT_EQ(properties, single->getPropertyList());  // kept for a read-only book
    EXPECT_EQ(content_->getStyle(single, id("absent")), 13);
    // A list bound to the book finds its style through the content.
    auto list = createNewPropertyList(book_.get());
    // The new list has no font size of its own, so the 3 can only come from base, looked up by
    // name through the book the list was created with.
    list->setBasedOnStyle(id("base"));
    EXPECT_EQ(list->getProperty(qzSymbol("font_size")).asInt(), 3);
}

// The pointer first stays alive throughout, so the comparisons below are between living objects
// and cannot be fooled by a reused address.
TEST_F(BookContentObjectsTest, SectionsAreSharedWhileInUse) {
    std::shared_ptr<IDocSection> first, second, fresh;
    ASSERT_EQ(content_->getDocSection(first, id("c1")), 0);
    EXPECT_EQ(first->getSectionName(), id("c1"));
    EXPECT_EQ(first->getPageTemplates().size(), 1u);
    ASSERT_EQ(content_->getDocSection(second, id("c1")), 0);
    EXPECT_EQ(first, second);
    // Passing true asks for a new object even though a shared one is in use.
    ASSERT_EQ(content_->getDocSection(fresh, id("c1"), true), 0);
    EXPECT_NE(fresh, first);
    // The reading order extra names c3, but the book has no section fragment for it. Being listed
    // does not make a section exist, so the result is 13.
    EXPECT_EQ(content_->getDocSection(fresh, id("c3")), 13);
}

// Covers the remaining kinds of fragment, including what happens when an id exists under another
// type or has no fragment at all.
TEST_F(BookContentObjectsTest, ResourcesGradientsAndMetadata) {
    std::shared_ptr<IResource> resource;
    ASSERT_EQ(content_->getResource(resource, id("r1")), 0);
    EXPECT_STREQ(resource->getLocation(), "Images/Cover.JPG");
    EXPECT_EQ(content_->getResource(resource, id("single")), 1);  // a style, not a resource
    SymbolID found = 0;
    // The stored location is "Images/Cover.JPG", so this finds r1 only if the search ignores case.
    ASSERT_EQ(content_->findResourceByLocation(found, "images/cover.jpg"), 0);
    EXPECT_EQ(found, id("r1"));

    std::shared_ptr<__GradientDefinition> gradient, again;
    ASSERT_EQ(content_->getGradient(gradient, id("g1")), 0);
    EXPECT_EQ(gradient->gradientType, qzSymbol("radial"));
    ASSERT_EQ(content_->getGradient(again, id("g1")), 0);
    // Gradients are shared like styles: the second request returns the object made by the first.
    EXPECT_EQ(gradient, again);
    EXPECT_EQ(content_->getGradient(again, id("g2")), 13);

    std::shared_ptr<ISectionMetadata> metadata;
    EXPECT_EQ(content_->getSectionMetadata(id("c1"), metadata), 0);
    // Section c2 exists but has no section_metadata fragment, so 13 here speaks of the metadata
    // and not of the section.
    EXPECT_EQ(content_->getSectionMetadata(id("c2"), metadata), 13);
    std::shared_ptr<ComponentLayoutImpl> layout;
    ASSERT_EQ(content_->getComponentLayout(layout, id("lay1")), 0);
    EXPECT_EQ(layout->getLayoutCount(), 1u);
    std::vector<EmbeddedFontRecord> const* fonts = nullptr;
    ASSERT_EQ(content_->getEmbeddedFontRecords(fonts), 0);
    // A book without embedded fonts is no failure: the call returns 0 and points to an empty list,
    // where a missing named object gives 13.
    EXPECT_TRUE(fonts->empty());
}

// Looks objects up by the pair of id and type, as the book does for a key, instead of through the
// getter of each kind.
TEST_F(BookContentObjectsTest, ObjectsByKey) {
    auto* digital = static_cast<DigitalBook*>(book_.get());
    // The row for g1 expects 13 although the gradient is in the book and getGradient finds it: a
    // gradient is not available by key. The two absent rows give the same result for a type that
    // has other objects here and for one that has none.
    struct Case {
        char const* id;
        SymbolID type;
        int result;
    } const cases[] = {
        {"child", qzSymbol("style"), 0},          {"c1", qzSymbol("section"), 0},
        {"r1", qzSymbol("external_resource"), 0}, {"g1", qzSymbol("gradient"), 13},
        {"absent", qzSymbol("style"), 13},        {"absent", qzSymbol("ruby_content"), 13},
    };
    for (auto const& c : cases) {
        std::shared_ptr<IVZTObject> object;
        EXPECT_EQ(digital->getObject(std::make_shared<VZTObjectInfo>(id(c.id), c.type), object),
                  c.result)
            << c.id;
        if (c.result == 0) {
            ASSERT_NE(object, nullptr);
            // Compares the type of the object built with the type in the key, so an object of
            // another kind under the same id would be noticed.
            EXPECT_EQ(object->getObjectType(), c.type);
        }
    }
}

}  // namespace
