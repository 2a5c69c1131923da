// New objects of the object factory with fresh ids, auxiliary data for owners, and the
// condition gates of structures and style events.
#include <gtest/gtest.h>

#include "FakeBook.h"
#include "TestObject.h"
#include "model/Anchor.h"
#include "model/AuxiliaryData.h"
#include "model/CategorisedMetadata.h"
#include "model/ConditionalNavigationGroupUnit.h"
#include "model/DocSection.h"
#include "model/EmbeddedFont.h"
#include "model/LayoutImpl.h"
#include "model/NavigationContainer.h"
#include "model/NavigationUnit.h"
#include "model/PathBundle.h"
#include "model/ReadingOrderWrapper.h"
#include "model/Resource.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/Style.h"
#include "storage/BookFactory.h"
#include "search/ConditionEvaluator.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qzsdk;
using modeltest::FakeBook;
using modeltest::TestObject;

// Googletest builds a new fixture for each test, so every test starts with its own FakeBook and
// its own id counter. The book is a member, so it is made before SetUp initializes the factory and
// destroyed after TearDown terminates it.
class FactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        // Ids end in the counter written in base 32, so 32 gives "10" and the first object made in
        // a test gets that suffix. Each generated id moves the counter on by one, so the literals
        // below depend on the order of the create calls: a call added in the middle shifts all the
        // later ones.
        book.counter = 32;
    }
    void TearDown() override { BookFactory::terminate(); }
    // Gives an empty text when the object hands out no id, so a missing id can be compared like
    // any other instead of dereferencing a null pointer.
    std::string idText(IVZTObject& object) {
        std::shared_ptr<IVZTId> id;
        object.getVZTId(id);
        std::string text;
        if (id) id->toString(text);
        return text;
    }
    FakeBook book;
};

TEST_F(FactoryTest, ObjectsGetIdsWithTheirPrefixes) {
    auto& factory = *book.factory;
    auto structure = factory.createStructure();
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(idText(*structure), "i10");
    std::shared_ptr<IStoryLine> story;
    ASSERT_EQ(factory.createStoryLine(story, true), 0);
    EXPECT_EQ(idText(*story), "l11");
    std::shared_ptr<IRubyContent> ruby;
    ASSERT_EQ(factory.createRubyContent(ruby, false), 0);
    EXPECT_EQ(idText(*ruby), "b12");
    std::shared_ptr<IAnchor> anchor;
    ASSERT_EQ(factory.createAnchor(anchor), 0);
    // An anchor is checked by its name. The expected text is turned into a symbol of the same
    // book, because symbols are numbers that can only be compared within one symbol table.
    EXPECT_EQ(anchor->getAnchorName(), book.symbol("a13"));
    EXPECT_NE(anchor->getPropertyList(), nullptr);
    std::shared_ptr<IAuxiliaryData> data;
    ASSERT_EQ(factory.createAuxiliaryData(data), 0);
    EXPECT_EQ(idText(*data), "d14");
    // The table comes back as a raw pointer, not through a shared_ptr, so the caller has to
    // release it.
    qzds::IStringTable* table = factory.createStringTable();
    ASSERT_NE(table, nullptr);
    table->release();
}

TEST_F(FactoryTest, SectionsStylesResourcesAndOthers) {
    auto& factory = *book.factory;
    std::shared_ptr<LayoutImpl> layout;
    // The layout's own id is not checked, but it uses up suffix 10, which is why the section after
    // it is c11.
    ASSERT_EQ(factory.createLayout(layout), 0);
    std::shared_ptr<IDocSection> section;
    ASSERT_EQ(factory.createDocSection(section), 0);
    EXPECT_EQ(book.text(section->getSectionName()), "c11");
    std::shared_ptr<ReadingOrderWrapper> order;
    // An empty name asks the factory to generate one, here r12. With "main" given, the name is
    // taken as it is and the counter stays put.
    ASSERT_EQ(factory.createReadingOrder(qzds::ImmutableString(), order), 0);
    EXPECT_EQ(book.text(order->getName()), "r12");
    EXPECT_EQ(order->getSectionCount(), 0u);
    ASSERT_EQ(factory.createReadingOrder(qzds::ImmutableString("main", 4), order), 0);
    EXPECT_EQ(order->getName(), book.symbol("main"));
    std::shared_ptr<IResource> resource;
    ASSERT_EQ(factory.createResource(resource, "cover"), 0);
    EXPECT_EQ(resource->getResourceName(), book.symbol("cover"));
    // A null name gets a generated one. It is e13, directly after r12, which shows that neither
    // "main" nor "cover" used up a number.
    ASSERT_EQ(factory.createResource(resource, nullptr), 0);
    EXPECT_EQ(book.text(resource->getResourceName()), "e13");
    std::shared_ptr<IEmbeddedFont> font;
    ASSERT_EQ(factory.createEmbeddedFont(font), 0);
    EXPECT_EQ(idText(*font), "f14");
    EmbeddedFontRecord record;
    // Building a font from a record still draws a fresh id, f15, and replaces the font held in the
    // pointer.
    ASSERT_EQ(factory.createEmbeddedFont(record, font), 0);
    EXPECT_EQ(idText(*font), "f15");
    std::shared_ptr<IStyle> style;
    ASSERT_EQ(factory.createStyle(style), 0);
    // The style's generated id is read back from its style_name property, whose payload is the
    // symbol.
    EXPECT_EQ(book.text(style->getPropertyList()->getProperty(qzSymbol("style_name")).getPayload()),
              "s16");
    std::shared_ptr<IPathBundle> bundle;
    ASSERT_EQ(factory.createPathBundle(bundle), 0);
    EXPECT_EQ(book.text(bundle->getName()), "p17");
    std::shared_ptr<IVZTObject> object;
    // A null id is refused with 38 rather than dereferenced.
    EXPECT_EQ(factory.createObjectById(nullptr, object), 38);
}

TEST_F(FactoryTest, NavigationAndMetadataObjects) {
    auto& factory = *book.factory;
    std::shared_ptr<INavigationContainer> container;
    ASSERT_EQ(factory.createNavigationContainer(container, qzSymbol("toc")), 0);
    EXPECT_EQ(idText(*container), "n10");
    PropertyValue type;
    // The type passed at creation is stored as an ordinary property of the container, under
    // nav_type and as a symbol.
    ASSERT_EQ(container->getProperty(qzSymbol("nav_type"), type), 0);
    EXPECT_EQ(type, PropertyValue::fromSymbol(qzSymbol("toc")));
    std::shared_ptr<INavigationUnit> unit;
    ASSERT_EQ(factory.createNavigationUnit(unit, Position(42, ElementOffset())), 0);
    EXPECT_EQ(idText(*unit), "");  // units get no id of their own
    std::shared_ptr<IConditionalNavigationGroupUnit> group;
    ASSERT_EQ(factory.createConditionalNavigationGroupUnit(group), 0);
    // A new group has id 0, meaning that none is set; no counter value is turned into an id for
    // it.
    EXPECT_EQ(group->getId(), 0u);
    std::shared_ptr<IConditionalNavigationGroupUnitEntry> entry;
    ASSERT_EQ(factory.createConditionalNavigationGroupUnitEntry(entry), 0);
    // The orientation of a new entry is the symbol named "null", which is not the same as an unset
    // SymbolID of 0.
    EXPECT_EQ(entry->getOrientation(), qzSymbol("null"));
    EXPECT_TRUE(entry->getUnits().empty());
    std::shared_ptr<ICategorisedMetadatum> metadatum;
    ASSERT_EQ(factory.createCategorisedMetadatum(metadatum, "title", PropertyValue::fromBool(true)),
              0);
    PropertyValue value;
    ASSERT_EQ(metadatum->getValue(value), 0);
    EXPECT_EQ(value, PropertyValue::True);
    // No priority is passed to the factory, and -1 is what the metadatum reports in that case.
    EXPECT_EQ(metadatum->getPriority(), -1);
}

TEST_F(FactoryTest, AuxiliaryDataForOwners) {
    auto& factory = *book.factory;
    auto owner = std::make_shared<TestObject>(&book, book.symbol("c7"));
    std::shared_ptr<IAuxiliaryData> derived;
    ASSERT_EQ(factory.createAuxiliaryData(book.symbol("c7"), derived, false), 0);
    // This id is built from the owner's name plus "-ad" and not from the counter, so the same
    // owner leads to the same id: c7 gives c7-ad.
    EXPECT_EQ(idText(*derived), "c7-ad");
    // The owner id is read through the concrete class, so the cast relies on the factory having
    // made an AuxiliaryData.
    EXPECT_EQ(static_cast<AuxiliaryData&>(*derived).getOwnerId(), book.symbol("c7"));
    std::shared_ptr<IAuxiliaryData> none;
    // Both overloads answer 1 when their first symbol is 0, even if the other argument is a valid
    // symbol.
    EXPECT_EQ(factory.createAuxiliaryData(SymbolID{0}, none, false), 1);
    EXPECT_EQ(factory.createAuxiliaryData(SymbolID{0}, book.symbol("c7"), none), 1);

    // A list of named entries is replaced by the single new id.
    owner->setAuxiliaryDataId(book.symbol("x"), book.symbol("old"));
    std::shared_ptr<IAuxiliaryData> fresh;
    // This call does two things: it creates the data and records its id in the owner's
    // auxiliary_data property, which is then a plain symbol instead of a list of names.
    ASSERT_EQ(factory.createAuxiliaryDataFor(owner, fresh), 0);
    PropertyValue value;
    owner->getProperty(qzSymbol("auxiliary_data"), value);
    ASSERT_TRUE(value.isSymbol());
    EXPECT_EQ(book.text(value.getPayload()), idText(*fresh));
    // With a single symbol stored there are no names left to look up, so a name that was never
    // recorded gives that same id.
    EXPECT_EQ(owner->getAuxiliaryDataId(book.symbol("anything")), value.getPayload());

    // Recording data under a name uses the data's own id.
    auto other = std::make_shared<TestObject>(&book, book.symbol("c8"));
    ASSERT_EQ(other->setAuxiliaryData(book.symbol("notes"), fresh), 0);
    EXPECT_EQ(book.text(other->getAuxiliaryDataId(book.symbol("notes"))), idText(*fresh));
}

// A context that supports every type but image and returns values unresolved. It has no book, so
// the outcome of a gate in the test depends only on the type and condition set there.
class Portrait : public ICondition::IConditionContext {
  public:
    IDigitalBook* getBook() const override { return nullptr; }
    bool isSupported(SymbolID type) const override { return type != qzSymbol("image"); }
    PropertyValue resolveValue(PropertyValue const& value) const override { return value; }
};

TEST_F(FactoryTest, StructureAndEventGates) {
    Portrait context;
    auto structure = std::make_shared<Structure>(&book, book.symbol("i1"));
    // A structure with neither type nor condition passes. Without a context, or without a
    // structure, the answer is false; the cast on the null pointer selects the structure overload.
    EXPECT_TRUE(ConditionEvaluator::evaluate(structure.get(), &context));
    EXPECT_FALSE(ConditionEvaluator::evaluate(structure.get(), nullptr));
    EXPECT_FALSE(ConditionEvaluator::evaluate(static_cast<IStructure const*>(nullptr), &context));
    // The type is set both in the property list and on the object, so the result does not hinge on
    // which of the two the evaluator reads.
    structure->getPropertyList()->setProperty(qzSymbol("type"),
                                              PropertyValue::fromSymbol(qzSymbol("image")));
    structure->setType(qzSymbol("image"));
    EXPECT_FALSE(ConditionEvaluator::evaluate(structure.get(), &context));

    EventsData event(&book);
    event.setProperties();
    EXPECT_TRUE(ConditionEvaluator::evaluate(event, &context));
    EXPECT_FALSE(ConditionEvaluator::evaluate(event, nullptr));
    // The condition holds a single parameter, False, and no operator is pushed, so its value is
    // simply that parameter and the event is gated out.
    PropertyValue condition = PropertyValue::getNewCondition();
    condition.asMutableCondition()->pushParameter(PropertyValue::False);
    event.setProperties()->setProperty(qzSymbol("condition"), condition);
    EXPECT_FALSE(ConditionEvaluator::evaluate(event, &context));

    event.setProperties()->setProperty(qzSymbol("font_size"),
                                       PropertyValue::fromFloat(9, PropertyValue::point));
    // The clone gets a property list of its own, so changing it leaves the event alone. The false
    // condition still set on the event does not prevent cloning, and the context returns values as
    // they are, so 9 points stay 9.
    EventsData resolved = ConditionEvaluator::cloneAndResolve(event, &context);
    EXPECT_NE(resolved.getProperties(), event.getProperties());
    EXPECT_EQ(resolved.getProperties()->getProperty(qzSymbol("font_size")).asFloat(), 9.0f);
}

}  // namespace
