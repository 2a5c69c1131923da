// Tests of model objects made from fragments: styles, resources, sections, plugins, embedded
// fonts, layout conditions and component parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "MoreFragmentsBook.h"
#include "model/ComponentImpl.h"
#include "model/ComponentLayoutImpl.h"
#include "model/DocSection.h"
#include "model/EmbeddedFont.h"
#include "model/LayoutImpl.h"
#include "model/Plugin.h"
#include "model/Resource.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/Style.h"
#include "qzsdk/PropertyList.h"

namespace moretest {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Each test gets a fresh fixture, so request counters and known reading orders start empty. The
// book member is constructed before SetUp runs.
class MoreModelTest : public ::testing::Test {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }
    // String values are made through the book's string table, with a length that leaves out the
    // terminating zero.
    PropertyValue text(char const* s) {
        return PropertyValue::fromString(book.getStringTable(), s, static_cast<int>(strlen(s)));
    }
    RecordingBook book;
};

TEST_F(MoreModelTest, StyleDuplicateHasItsOwnProperties) {
    auto style = std::make_shared<qzsdk::Style>(book.symbol("s1"),
                                                qzsdk::createNewPropertyList(&book), &book);
    EXPECT_EQ(style->getStyleName(), book.symbol("s1"));
    style->setProperty(qzSymbol("parent_style"), PropertyValue::fromSymbol(book.symbol("p")));
    style->setProperty(qzSymbol("background_image"), PropertyValue::fromSymbol(book.symbol("i")));
    // The copy is taken after both references are set and before color is added, so color
    // appearing in the original would mean that the two share one property list.
    auto copy = std::dynamic_pointer_cast<qzsdk::Style>(style->duplicate());
    ASSERT_TRUE(copy);
    copy->setProperty(qzSymbol("color"), PropertyValue::fromInt(1, PropertyValue::px));
    EXPECT_FALSE(style->getPropertyList()->hasProperty(qzSymbol("color"), false));
    qzsdk::VZTObjectInfoList dependencies;
    EXPECT_EQ(style->getDependencies(dependencies), 0);
    // One dependency comes from parent_style and one from background_image, in that order. The
    // color set on the copy plays no part.
    ASSERT_EQ(dependencies.size(), 2u);
    EXPECT_EQ(dependencies.front()->getType(), qzSymbol("style"));
    EXPECT_EQ(dependencies.back()->getType(), qzSymbol("external_resource"));
}

TEST_F(MoreModelTest, ResourceLocationAndPath) {
    // The storage key is the same string that the manifest property gets below, which is what lets
    // getResourceStream find the bytes.
    book.storage().addResource("img/a.png", {1});
    qzsdk::Resource resource(book.symbol("e1"), qzsdk::createNewPropertyList(&book), &book);
    EXPECT_EQ(resource.getResourceName(), book.symbol("e1"));
    EXPECT_EQ(resource.getLocation(), nullptr);
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    // With neither location nor manifest set there is no path to open, so the stream request ends
    // in 13 even though the storage holds a resource.
    EXPECT_EQ(resource.getResourceStream(stream), 13);
    resource.setProperty(qzSymbol("manifest"), text("img/a.png"));
    EXPECT_STREQ(resource.getLocation(), "img/a.png");
    EXPECT_EQ(resource.getResourceStream(stream), 0);
    resource.setResourcePath(qzds::ImmutableString("cached", 6));
    // Setting the location must discard the path set just before. If it were kept, the resource
    // would go on answering "cached" for a file that is no longer the one named.
    resource.setProperty(qzSymbol("location"), text("img/b.png"));
    qzds::ImmutableString path;
    resource.getResourcePath(path);
    EXPECT_NE(std::string(path.cstring(), path.length()), "cached");

    qzsdk::VZTObjectInfoList dependencies;
    // An absolute path counts as success but adds no dependency, unlike a location of the wrong
    // kind, which is an error (19).
    resource.setProperty(qzSymbol("location"), text("/abs/b.png"));
    EXPECT_EQ(resource.getDependencies(dependencies), 0);
    EXPECT_TRUE(dependencies.empty());
    resource.setProperty(qzSymbol("location"), PropertyValue::fromInt(3, PropertyValue::px));
    EXPECT_EQ(resource.getDependencies(dependencies), 19);
}

TEST_F(MoreModelTest, SectionTemplatesAndSwitches) {
    qzsdk::DocSection section(&book, book.symbol("c1"));
    EXPECT_EQ(section.getProperty(qzSymbol("section_name")).getPayload(), book.symbol("c1"));
    std::shared_ptr<qzsdk::IConditionalLayout> out;
    // A section without page templates reports 13 and leaves the output pointer empty.
    EXPECT_EQ(section.getPageTemplate(out, nullptr), 13);
    EXPECT_FALSE(out);

    qzsdk::Position source(5, {}), target(9, {}), none;
    // The source position is invalid and r1 is not yet known to the book content. Getting 10 and
    // not 38 shows that the positions are checked before the reading order.
    EXPECT_EQ(section.addReadingOrderSwitch(book.symbol("r1"), none, target), 10);
    EXPECT_EQ(section.addReadingOrderSwitch(book.symbol("r1"), source, target), 38);
    // From here indexOfReadingOrder finds r1, so the same call that just failed with 38 succeeds.
    book.recording->knownReadingOrders.push_back(book.symbol("r1"));
    EXPECT_EQ(section.addReadingOrderSwitch(book.symbol("r1"), source, target), 0);
    // Swapping source and target makes a different switch, so it is added beside the first one and
    // r1 ends up with 2 entries.
    EXPECT_EQ(section.addReadingOrderSwitch(book.symbol("r1"), target, source), 0);
    // Held by reference on purpose: the check after the removal looks at the section's live map
    // and so sees that the r1 key itself is gone, not just its entries.
    auto& map = section.getReadingOrderSwitchMapWrapper()->getSwitchMaps();
    ASSERT_EQ(map.at(book.symbol("r1"))->size(), 2u);
    EXPECT_EQ(section.removeReadingOrderSwitches(book.symbol("r2")), 13);
    EXPECT_EQ(section.removeReadingOrderSwitches(book.symbol("r1")), 0);
    EXPECT_TRUE(map.empty());

    auto copy = std::dynamic_pointer_cast<qzsdk::DocSection>(section.duplicate());
    ASSERT_TRUE(copy);
    // Width is set on the copy alone, so it must stay unset in the original section, while the
    // section name carries over.
    copy->setProperty(qzSymbol("width"), PropertyValue::fromInt(1, PropertyValue::px));
    EXPECT_TRUE(section.getProperty(qzSymbol("width")).isUnset());
    EXPECT_EQ(copy->getSectionName(), book.symbol("c1"));
}

TEST_F(MoreModelTest, PluginKeepsItsResource) {
    auto list = qzsdk::createNewPropertyList(&book);
    list->setProperty(qzSymbol("left"), PropertyValue::fromInt(4, PropertyValue::px));
    qzsdk::Plugin plugin(&book, book.symbol("e1"), list);
    EXPECT_EQ(plugin.getLeft().asInt(), 4);
    EXPECT_TRUE(plugin.getWidth().isUnset());
    std::shared_ptr<qzsdk::IResource> resource;
    // This failed lookup must not be remembered, or the request made after the resource is
    // registered would fail too.
    EXPECT_EQ(plugin.getResource(resource), 13);
    book.recording->resources[book.symbol("e1")] =
        std::make_shared<qzsdk::Resource>(book.symbol("e1"), nullptr, &book);
    EXPECT_EQ(plugin.getResource(resource), 0);
    std::shared_ptr<qzsdk::IResource> again;
    EXPECT_EQ(plugin.getResource(again), 0);
    EXPECT_EQ(again, resource);
    // Three calls were made, but the book content saw two: the miss and the first hit. The third
    // was answered by the plugin from the resource it had kept.
    EXPECT_EQ(book.recording->resourceRequests, 2);
}

TEST_F(MoreModelTest, EmbeddedFontFromARecord) {
    book.storage().addResource("f.ttf", {1, 2});
    // The record's style is left unset, and the font is expected to report normal for it when the
    // record is read back.
    qzsdk::EmbeddedFontRecord record;
    record.weight = qzSymbol("bold");
    record.family = qzds::ImmutableString("Serif", 5);
    record.location = qzds::ImmutableString("f.ttf", 5);
    record.compatibility = 3;
    qzsdk::EmbeddedFont font(book.symbol("f1"), qzsdk::createNewPropertyList(&book), record, &book);
    EXPECT_EQ(font.getCompatibility(), 3u);
    qzsdk::EmbeddedFontRecord back = font.getFontRecord();
    EXPECT_EQ(back.weight, qzSymbol("bold"));
    EXPECT_EQ(back.style, qzSymbol("normal"));
    EXPECT_EQ(std::string(back.family.cstring(), back.family.length()), "Serif");
    // The record carried no data of its own, so the data read back has to come from the f.ttf
    // resource in the storage.
    EXPECT_TRUE(back.data);
    std::shared_ptr<qzio::__ISimpleIStream> stream;
    EXPECT_EQ(font.getFontStream(stream), 0);
    qzsdk::VZTObjectInfoList dependencies;
    EXPECT_EQ(font.getDependencies(dependencies), 0);
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies.front()->getType(), qzSymbol("bcRawFont"));
}

TEST_F(MoreModelTest, LayoutConditionLivesInItsStructure) {
    qzsdk::LayoutImpl layout(&book, 0);
    // A layout without a condition applies: evaluate gives true, and it needs no context to do so.
    EXPECT_TRUE(layout.evaluate(nullptr).asBool());
    PropertyValue condition = PropertyValue::getNewCondition();
    EXPECT_EQ(layout.setCondition(condition), 0);
    // The condition is read back through the structure's property list, since the layout is
    // expected to store it there and not in a field of its own.
    EXPECT_EQ(layout.getStructure()->getPropertyList()->getProperty(qzSymbol("condition")),
              condition);
    qzsdk::ComponentLayoutImpl components(&book);
    EXPECT_EQ(components.getLayoutCount(), 0u);
    // Index 0 is already out of range when there are no layouts, and the answer is a null pointer.
    EXPECT_FALSE(components.getLayout(0));
}

TEST_F(MoreModelTest, ComponentParametersInlineBeforeReferences) {
    qzsdk::ComponentImpl component(&book);
    auto inlineStory = component.getOrCreateParameterStoryLine(book.symbol("caption"));
    ASSERT_TRUE(inlineStory);
    // A second request for the same name returns the existing story line, so content already put
    // into it is not lost.
    EXPECT_EQ(component.getOrCreateParameterStoryLine(book.symbol("caption")), inlineStory);
    component.getPropertyList()->setProperty(book.symbol("caption"),
                                             PropertyValue::fromSymbol(book.symbol("st1")));
    // The property now refers to st1 under the same name, yet the inline story line still wins
    // over the reference.
    EXPECT_EQ(component.getParameterStoryLine(book.symbol("caption")), inlineStory);
    // A reference the book content cannot resolve gives nothing, as does an unknown name.
    component.getPropertyList()->setProperty(book.symbol("footer"),
                                             PropertyValue::fromSymbol(book.symbol("st2")));
    EXPECT_FALSE(component.getParameterStoryLine(book.symbol("footer")));
    EXPECT_FALSE(component.getParameterStoryLine(book.symbol("nothing")));
}

}  // namespace
}  // namespace moretest
