// Core objects in their Ion form: every value kind written by the core writer and read
// back by the deserializer, in text and binary Ion; the text the serializer produces;
// failures and what they leave untouched; ids, types, states and property lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/CoreDeserializer.h"
#include "content/CoreSerializer.h"
#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "qzsdk/CoreIonWriter.h"
#include "qzsdk/SymbolIDs.h"

namespace {

using namespace qzsdk;

// A core object that keeps no cache.
class PlainObject : public CoreObject {
  public:
    using CoreObject::CoreObject;
    int addToObjectCache() override { return 0; }
    int removeFromObjectCache() override { return 0; }
    void replaceProperties(std::shared_ptr<CorePropertyList> properties) {
        // A null list is ignored, so the object keeps the one it was built with.
        if (properties) properties_ = std::move(properties);
    }
};

// An object that is not a CoreObject.
class ForeignObject : public ICoreObject {
  public:
    // This and getType report 0 without filling their out pointer. The tests hand such an object
    // only to calls that must refuse it with 1.
    int getID(std::shared_ptr<ICoreObjectID>&) override { return 0; }
    int getType(std::shared_ptr<ICoreObjectType>&) override { return 0; }
    int addToObjectCache() override { return 0; }
    int removeFromObjectCache() override { return 0; }
    void setModified() override {}
    void clearState() override {}
    void setDeleted() override {}
    bool isModified() const override { return false; }
    bool isDeleted() const override { return false; }
    bool isUnchanged() const override { return true; }
};

// Makes PlainObjects for the deserializer. Setting `result` makes the four-argument overload fail
// with that code, which lets a test see how a failure of the maker travels outwards.
class PlainFactory : public ICoreObjectFactory {
  public:
    int createObject(std::shared_ptr<ICoreObjectType> const& type,
                     std::shared_ptr<ICoreObjectID> const& id,
                     std::shared_ptr<ICoreObject>& out) override {
        out = std::make_shared<PlainObject>(type, id);
        return 0;
    }
    int createObject(std::shared_ptr<ICoreObjectType> const& type,
                     std::shared_ptr<ICoreObjectID> const& id,
                     std::shared_ptr<CorePropertyList> const& properties,
                     std::shared_ptr<ICoreObject>& out) override {
        // Returns before `out` is touched, so a test can check that the caller's pointer stays
        // empty after a failure.
        if (result != 0) return result;
        auto object = std::make_shared<PlainObject>(type, id);
        lastProperties = properties;
        // The object takes over the given list itself, not a copy, so it and lastProperties refer
        // to the same properties.
        object->replaceProperties(properties);
        out = object;
        return 0;
    }
    int result = 0;
    std::shared_ptr<CorePropertyList> lastProperties;
};

// Each test gets its own symbol table, string table and factory. The helpers write an object as
// text or binary and read bytes back against those same tables, which is what gives symbol and
// string ids one meaning on both sides.
class CoreIon : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ionsdk::SymbolTable::createLocalSymbolTable(&chain_, table_), 0);
        // Registration order decides the ids, so the format's words go in first and in the order
        // of their list; only then do the qzSymbol constants agree with this table.
        for (std::string_view name : kQZSymbolNames) {
            table_->registerSymbol(name.data(), static_cast<unsigned>(name.size()));
        }
        // Checks that the last format word landed on its constant. A word missing or added in the
        // table would shift it, and the symbol comparisons in the tests would mean nothing.
        ASSERT_EQ(table_->stringToSymbol("recaps_reading_order", 0), kLastQZSymbol);
        localA_ = table_->registerSymbol("local_a", 0);
        localB_ = table_->registerSymbol("local_b", 0);
        // The first local name must directly follow the format's words, because the boundary test
        // uses kLastQZSymbol + 1 as the id of local_a.
        ASSERT_EQ(localA_, kLastQZSymbol + 1);
        factory_ = std::make_shared<PlainFactory>();
    }

    _ion_symbol_table* symbols() const { return table_->accessIonSymbolTable(); }

    std::shared_ptr<PlainObject> object(char const* type = "button") {
        std::shared_ptr<ICoreObjectID> id;
        ICoreObjectID::getInstance("e1", id);
        return std::make_shared<PlainObject>(std::make_shared<CoreObjectType>(type), id);
    }
    // Hands out the object's own list, so setProperty on the result changes the object.
    static std::shared_ptr<CorePropertyList> propertiesOf(std::shared_ptr<PlainObject> const& o) {
        std::shared_ptr<CorePropertyList> list;
        o->getPropertyList(list);
        return list;
    }

    // The serializer's text of the object.
    int serialize(std::shared_ptr<ICoreObject> const& o, std::string& text, bool annotate = true) {
        // The stream pointer goes in empty and the serializer supplies a shared-buffer stream.
        // `text` is replaced only on success, and the result code is returned unchecked so that
        // tests of failures can use this helper too.
        CoreSerializer serializer(strings_, symbols());
        serializer.setAnnotate(annotate);
        std::shared_ptr<qzio::__ISimpleOStream> stream;
        int result = serializer.serialize(o, stream);
        if (result == 0) {
            auto* buffer = dynamic_cast<qzio::__SimpleOStream_SharedBuffer*>(stream.get());
            EXPECT_NE(buffer, nullptr);
            if (buffer) text.assign(buffer->getBuffer()->begin(), buffer->getBuffer()->end());
        }
        return result;
    }

    // The object's properties written as binary Ion with the core writer.
    std::vector<unsigned char> binary(std::shared_ptr<PlainObject> const& o) {
        // The vector is shared with the output stream, so the bytes can still be read here once
        // the writer is closed.
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        _ion_writer_options options{};
        options.binary_output = 1;
        std::shared_ptr<CoreIonWriter> writer;
        EXPECT_EQ(CoreIonWriter::create(writer, symbols(), strings_.get(),
                                        std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes),
                                        options, CoreSerializer::kFirstLocalSymbol),
                  0);
        // The annotation is fixed, whatever type the object has; objects passed here should be of
        // type "button" if the test compares types.
        EXPECT_EQ(writer->addAnnotation("button", 6), 0);
        EXPECT_EQ(writer->startContainer(0, tid_STRUCT), 0);
        // Writes the properties as fields of the struct opened just above, which is why the
        // container is started and finished here by hand.
        EXPECT_EQ(writer->writeCoreProperties(0, propertiesOf(o), false), 0);
        EXPECT_EQ(writer->finishContainer(), 0);
        EXPECT_EQ(writer->close(true), 0);
        return *bytes;
    }

    // Returns the code without an expectation so that failing reads can be tested. Binary Ion may
    // hold zero bytes, so the input is a std::string passed on with its size.
    int deserialize(std::string const& bytes, std::shared_ptr<ICoreObject>& out) {
        CoreDeserializer deserializer(strings_, symbols());
        deserializer.setFactory(factory_);
        std::shared_ptr<ICoreObjectID> id;
        ICoreObjectID::getInstance("e1", id);
        auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
            reinterpret_cast<unsigned char const*>(bytes.data()),
            static_cast<unsigned>(bytes.size()), true);
        return deserializer.deserialize(stream, id, out);
    }

    std::shared_ptr<CorePropertyList> readBack(std::string const& bytes,
                                               std::string* type = nullptr) {
        std::shared_ptr<ICoreObject> out;
        EXPECT_EQ(deserialize(bytes, out), 0);
        // The expectation above does not stop the test, so a failed read ends here with null;
        // callers assert on the list before using it.
        if (!out) return nullptr;
        std::shared_ptr<ICoreObjectType> t;
        out->getType(t);
        if (type) *type = t->getName();
        std::shared_ptr<CorePropertyList> list;
        EXPECT_EQ(out->getPropertyList(list), 0);
        return list;
    }

    PropertyValue get(std::shared_ptr<CorePropertyList> const& list, PropertyName name) {
        PropertyValue v;
        EXPECT_EQ(list->getProperty(name, v), 0) << name;
        return v;
    }
    std::string text(PropertyValue const& v) {
        qzds::ImmutableString s;
        // A value without text gives a marker instead of a null pointer, so a comparison fails
        // with a readable message rather than a crash.
        if (v.asString(strings_.get(), s) != 0 || s.cstring() == nullptr) return "<none>";
        return std::string(s.cstring(), s.length());
    }

    ionsdk::IonAllocationChain chain_;
    std::shared_ptr<ionsdk::SymbolTable> table_;
    std::shared_ptr<qzds::IStringTable> strings_ = qzds::IStringTable::create();
    std::shared_ptr<PlainFactory> factory_;
    SymbolID localA_ = 0, localB_ = 0;
};

// Field names of the test objects: format words, so that every table knows them.
constexpr PropertyName kInt = qzSymbol("width");
// These names tell the kind of value a field holds in the tests, not what the word means: `height`
// merely carries the unsigned number here.
constexpr PropertyName kUnsigned = qzSymbol("height");
constexpr PropertyName kFloat = qzSymbol("margin");
constexpr PropertyName kBool = qzSymbol("top");
constexpr PropertyName kString = qzSymbol("left");
constexpr PropertyName kInline = qzSymbol("right");
constexpr PropertyName kSymbol = qzSymbol("bottom");
constexpr PropertyName kLocal = qzSymbol("style");
constexpr PropertyName kList = qzSymbol("section");
constexpr PropertyName kBlob = qzSymbol("language");
constexpr PropertyName kNested = qzSymbol("direction");
constexpr PropertyName kLeaf = qzSymbol("font_size");
// Holds a time stamp, a kind the core writer leaves out, so this field must be absent after a
// round trip.
constexpr PropertyName kDropped = qzSymbol("png");

// One object holding every kind the core form keeps, plus kinds it drops.
std::shared_ptr<PlainObject> fillEveryKind(std::shared_ptr<PlainObject> o,
                                           qzds::IStringTable const* strings, SymbolID local) {
    // Sixteen properties are set below: twelve come back, while the time stamp, the unset value,
    // the empty list and the empty property list leave no field.
    std::shared_ptr<CorePropertyList> list;
    o->getPropertyList(list);
    list->setProperty(kInt, PropertyValue::fromInt(-1, PropertyValue::px));
    list->setProperty(kUnsigned, PropertyValue::fromUnsignedInt(0xFFFFFFFFu));
    list->setProperty(kFloat, PropertyValue::fromFloat(1.5f, PropertyValue::em));
    list->setProperty(kBool, PropertyValue::fromBool(true));
    // The length counts UTF-8 bytes, not letters: ü and ß take two each, so the five letters make
    // 7.
    list->setProperty(kString, PropertyValue::fromString(strings, "Grüße", 7));
    // Made without a string table, unlike the value before it, so both ways of holding a string
    // are covered.
    list->setProperty(kInline, PropertyValue::fromString("inline", 6));
    list->setProperty(kSymbol, PropertyValue::fromSymbol(qzSymbol("center")));
    list->setProperty(kLocal, PropertyValue::fromBookSymbol(local));
    // One inner list is used twice, as an element of a list and as a direct property, which covers
    // both places where a nested struct can stand.
    auto inner = std::make_shared<CorePropertyList>();
    inner->setProperty(kInt, PropertyValue::fromInt(7, PropertyValue::px));
    list->setProperty(kList, PropertyValue::fromList({PropertyValue::fromInt(3, PropertyValue::px),
                                                      PropertyValue::fromCorePropertyList(inner)}));
    // Starts with a zero byte and ends with bytes above 127, so code that stops at a zero or
    // treats the data as text would lose something.
    std::uint8_t const bytes[] = {0, 1, 0xFE, 0xFF};
    list->setProperty(kBlob, PropertyValue::fromBlob(bytes, 4));
    list->setProperty(kNested, PropertyValue::fromCorePropertyList(inner));
    // The smallest condition, a single leaf of 9; it should come back as the plain number and not
    // as a condition.
    list->setProperty(kLeaf, PropertyValue::fromCondition(
                                 new Condition(PropertyValue::fromInt(9, PropertyValue::px))));
    list->setProperty(kDropped, PropertyValue::fromTimeStamp(TimeStamp{}));
    list->setProperty(qzSymbol("float"), PropertyValue::Unset);
    list->setProperty(qzSymbol("anchor"), PropertyValue::fromList({}));
    list->setProperty(qzSymbol("storyline"),
                      PropertyValue::fromCorePropertyList(std::make_shared<CorePropertyList>()));
    return o;
}

TEST_F(CoreIon, EveryKindRoundTripsThroughTextAndBinary) {
    // One object goes through both forms: the serializer writes the text, the core writer the
    // binary. The same expectations then run on both lists, so the forms have to agree value by
    // value.
    auto o = fillEveryKind(object(), strings_.get(), localA_);
    std::string written;
    ASSERT_EQ(serialize(o, written), 0);
    std::string type;
    auto fromText = readBack(written, &type);
    ASSERT_TRUE(fromText);
    EXPECT_EQ(type, "button");

    auto bytes = binary(o);
    auto fromBinary = readBack(std::string(bytes.begin(), bytes.end()), &type);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(type, "button");

    for (auto const& list : {fromText, fromBinary}) {
        // Dropped kinds and empty containers leave no field.
        EXPECT_EQ(list->properties().size(), 12u);
        // The low 32 bits of -1 are 0xFFFFFFFF, so this value and the unsigned 4294967295 below
        // read back alike, with kind 0x400 and the same payload. Neither the sign nor the px unit
        // is told apart any more.
        EXPECT_EQ(get(list, kInt), PropertyValue(0x400, 0xFFFFFFFFu));
        EXPECT_EQ(get(list, kUnsigned), PropertyValue(0x400, 0xFFFFFFFFu));
        PropertyValue f = get(list, kFloat);
        EXPECT_EQ(f.getKind(), 0x100u);  // the unit is not kept
        EXPECT_EQ(f.asFloat(), 1.5f);
        EXPECT_EQ(get(list, kBool), PropertyValue::fromBool(true));
        EXPECT_EQ(text(get(list, kString)), "Grüße");
        EXPECT_EQ(get(list, kString).getKind(), PropertyValue::kString);
        EXPECT_EQ(text(get(list, kInline)), "inline");
        EXPECT_EQ(get(list, kSymbol), PropertyValue::fromSymbol(qzSymbol("center")));
        // A local symbol comes back as the string of its text.
        EXPECT_EQ(text(get(list, kLocal)), "local_a");
        std::vector<PropertyValue> elements;
        ASSERT_TRUE(get(list, kList).asListCopy(elements));
        // An assertion rather than an expectation, since the lines below index both elements.
        ASSERT_EQ(elements.size(), 2u);
        EXPECT_EQ(elements[0], PropertyValue(0x400, 3));
        ASSERT_EQ(elements[1].getKind(), PropertyValue::kCorePropertyList);
        EXPECT_EQ(get(elements[1].asCorePropertyList(), kInt), PropertyValue(0x400, 7));
        int length = 0;
        std::uint8_t const* blob = get(list, kBlob).asBlob(&length);
        // Has to hold before the range is built from the pointer, or the comparison could read
        // past the blob.
        ASSERT_EQ(length, 4);
        EXPECT_EQ(std::vector<std::uint8_t>(blob, blob + 4),
                  (std::vector<std::uint8_t>{0, 1, 0xFE, 0xFF}));
        auto nested = get(list, kNested).asCorePropertyList();
        ASSERT_TRUE(nested);
        EXPECT_EQ(get(nested, kInt), PropertyValue(0x400, 7));
        // A condition leaf stands under its name as its value.
        EXPECT_EQ(get(list, kLeaf), PropertyValue(0x400, 9));
    }
}

TEST_F(CoreIon, SerializerWritesPrettyTextAnnotatedWithTheType) {
    auto o = object("video");
    std::string written;
    ASSERT_EQ(serialize(o, written), 0);
    // An object without properties still gives a struct, with its type as annotation and a line
    // end after the brace.
    EXPECT_EQ(written, "video::{\n}\n");
    // The argument clears `written` and passes the same string on, so what is compared next comes
    // from this call alone.
    ASSERT_EQ(serialize(o, written = "", false), 0);
    EXPECT_EQ(written, "{\n}\n");

    propertiesOf(o)->setProperty(kInt, PropertyValue::fromInt(-1, PropertyValue::px));
    propertiesOf(o)->setProperty(kLocal, PropertyValue::fromBookSymbol(localB_));
    written.clear();
    ASSERT_EQ(serialize(o, written), 0);
    EXPECT_NE(written.find("video::{\n  "), std::string::npos) << written;
    // No comma follows width, so it is the last field although it was set first: fields do not
    // come out in the order they were set. That is why the tests search for single fields instead
    // of comparing the whole text.
    EXPECT_NE(written.find("  width:-1\n"), std::string::npos) << written;
    // A local symbol is written as a string annotated vzt_id, carrying its text rather than its
    // number, so a reader needs no table that knows the name.
    EXPECT_NE(written.find("  style:vzt_id::\"local_b\",\n"), std::string::npos) << written;

    propertiesOf(o)->setProperty(kUnsigned, PropertyValue::fromUnsignedInt(0xFFFFFFFFu));
    written.clear();
    ASSERT_EQ(serialize(o, written), 0);
    // An unsigned value keeps its size in the text. The same 32 bits held as a signed int were
    // written as -1 above.
    EXPECT_NE(written.find("height:4294967295,"), std::string::npos) << written;
}

TEST_F(CoreIon, SymbolsBelowTheFirstLocalIdStaySymbols) {
    auto o = object();
    // The two sides of the boundary: the highest format word stays a bare symbol, and the very
    // next id, local_a, becomes an annotated string. Both values are made with fromSymbol, so the
    // id alone decides.
    propertiesOf(o)->setProperty(kSymbol, PropertyValue::fromSymbol(kLastQZSymbol));
    propertiesOf(o)->setProperty(kLocal, PropertyValue::fromSymbol(kLastQZSymbol + 1));
    std::string written;
    ASSERT_EQ(serialize(o, written), 0);
    EXPECT_NE(written.find("bottom:recaps_reading_order"), std::string::npos) << written;
    EXPECT_NE(written.find("style:vzt_id::\"local_a\""), std::string::npos) << written;
}

TEST_F(CoreIon, ConditionsAreWrittenAsSExpressions) {
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<CoreIonWriter> writer;
    // The writer is used directly with default options, which gives text without line breaks or
    // spaces between fields; the serializer's output is the indented form.
    ASSERT_EQ(CoreIonWriter::create(writer, symbols(), strings_.get(),
                                    std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes),
                                    _ion_writer_options{}, CoreSerializer::kFirstLocalSymbol),
              0);
    auto* root = new Condition();
    root->pushParameter(PropertyValue::fromSymbol(qzSymbol("top")));
    // The nested expression is created inside the root and filled through the returned pointer, so
    // the parameters added next land in the inner parentheses.
    Condition* inner = root->pushNewExpression();
    inner->pushParameter(PropertyValue::fromInt(1, PropertyValue::px));
    inner->pushParameter(PropertyValue::Unset);  // leaves without a value are skipped
    inner->pushParameter(PropertyValue::fromBool(false));
    PropertyValue condition = PropertyValue::fromCondition(root);
    EXPECT_EQ(writer->startContainer(0, tid_STRUCT), 0);
    EXPECT_EQ(writer->writeValue(kLeaf, condition), 0);
    // An empty condition is accepted with 0 yet writes no field, so width does not appear in the
    // expected text.
    EXPECT_EQ(writer->writeValue(kInt, PropertyValue::getNewCondition()), 0);  // nothing
    EXPECT_EQ(writer->finishContainer(), 0);
    // A null condition is refused with 1 and adds nothing to the output.
    EXPECT_EQ(writer->writeCondition(nullptr), 1);
    ASSERT_EQ(writer->close(false), 0);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "{font_size:(top (1 false))}");
}

TEST_F(CoreIon, MeasuresCarryTheirUnitSymbol) {
    // Each case gives a measure and the exact text expected. Integers are written plainly, whereas
    // floats carry an exponent: 2.5 becomes 2.5e+0 and 50 becomes 50e+0.
    struct Case {
        PropertyValue value;
        char const* text;
    } const cases[] = {
        {PropertyValue::fromInt(12, PropertyValue::point), "{margin:{value:12,unit:pt}}"},
        {PropertyValue::fromFloat(2.5f, PropertyValue::rem), "{margin:{value:2.5e+0,unit:rem}}"},
        {PropertyValue::fromInt(1, PropertyValue::ex), "{margin:{value:1,unit:ex}}"},
        {PropertyValue::fromFloat(50, PropertyValue::vmax), "{margin:{value:50e+0,unit:vmax}}"},
    };
    for (auto const& c : cases) {
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        std::shared_ptr<CoreIonWriter> writer;
        ASSERT_EQ(CoreIonWriter::create(writer, symbols(), strings_.get(),
                                        std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes),
                                        _ion_writer_options{}, CoreSerializer::kFirstLocalSymbol),
                  0);
        EXPECT_EQ(writer->startContainer(0, tid_STRUCT), 0);
        EXPECT_EQ(writer->writeMeasure(kFloat, c.value), 0);
        // A px value and the plain number below are no measures for this call: each gives 1 and
        // writes nothing, so the expected text holds a single margin.
        EXPECT_EQ(writer->writeMeasure(kFloat, PropertyValue::fromInt(3, PropertyValue::px)), 1);
        EXPECT_EQ(writer->writeMeasure(kFloat, PropertyValue::fromUnsignedInt(3)), 1);
        EXPECT_EQ(writer->finishContainer(), 0);
        ASSERT_EQ(writer->close(false), 0);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.text);
    }
}

TEST_F(CoreIon, SerializeFailuresLeaveTheStreamAlone) {
    // Each value fails inside the writer for a reason of its own, and the code expected is that
    // reason's: 2 for a text that cannot be found, 21 for a list that has no vector.
    struct Case {
        char const* what;
        PropertyValue value;
        int result;
    } const cases[] = {
        {"string id the table lacks", PropertyValue(PropertyValue::kString, 1000000), 2},
        {"list without its vector", PropertyValue(PropertyValue::kList, 0), 21},
        {"local symbol without text", PropertyValue::fromSymbol(localB_ + 50), 2},
    };
    for (auto const& c : cases) {
        auto o = object();
        // A good field stands beside the failing one, so there may already be some output when the
        // failure comes; none of it may reach the caller.
        propertiesOf(o)->setProperty(kInt, PropertyValue::fromInt(4, PropertyValue::px));
        propertiesOf(o)->setProperty(kString, c.value);
        CoreSerializer serializer(strings_, symbols());
        // First without a stream, which must stay empty, then with one given, which must stay the
        // same stream with no bytes in it.
        std::shared_ptr<qzio::__ISimpleOStream> none;
        EXPECT_EQ(serializer.serialize(o, none), c.result) << c.what;
        EXPECT_FALSE(none) << c.what;
        auto given = std::make_shared<std::vector<unsigned char>>();
        std::shared_ptr<qzio::__ISimpleOStream> stream =
            std::make_shared<qzio::__SimpleOStream_SharedBuffer>(given);
        // Keeps the pointer for comparison, since serialize takes the stream by reference and
        // could replace it.
        auto before = stream;
        EXPECT_EQ(serializer.serialize(o, stream), c.result) << c.what;
        EXPECT_EQ(stream, before) << c.what;
        EXPECT_TRUE(given->empty()) << c.what;
    }
    CoreSerializer serializer(strings_, symbols());
    std::shared_ptr<qzio::__ISimpleOStream> stream;
    // Neither a null object nor one that is no CoreObject can be serialized; both give 1 and no
    // stream is made.
    EXPECT_EQ(serializer.serialize(nullptr, stream), 1);
    EXPECT_EQ(serializer.serialize(std::make_shared<ForeignObject>(), stream), 1);
    EXPECT_FALSE(stream);
}

TEST_F(CoreIon, SerializeAppendsToAGivenStream) {
    auto o = object();
    propertiesOf(o)->setProperty(kBool, PropertyValue::fromBool(false));
    CoreSerializer serializer(strings_, symbols());
    auto given = std::make_shared<std::vector<unsigned char>>();
    std::shared_ptr<qzio::__ISimpleOStream> stream =
        std::make_shared<qzio::__SimpleOStream_SharedBuffer>(given);
    // A given stream is kept and written to at its end. Each object closes with a line end, so two
    // calls leave two complete values one after the other. The missing annotation shows that it is
    // off unless asked for.
    ASSERT_EQ(serializer.serialize(o, stream), 0);
    ASSERT_EQ(serializer.serialize(o, stream), 0);
    EXPECT_EQ(std::string(given->begin(), given->end()), "{\n  top:false\n}\n{\n  top:false\n}\n");
}

TEST_F(CoreIon, DeserializeFailuresAndDamagedInput) {
    std::shared_ptr<ICoreObject> out;
    CoreDeserializer deserializer(strings_, symbols());
    std::shared_ptr<ICoreObjectID> id;
    ICoreObjectID::getInstance("e1", id);
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
        reinterpret_cast<unsigned char const*>("{}"), 2u, true);
    // The input and id are valid here, so only the missing factory can cause the 1; the null
    // stream below is tried once the factory is set.
    EXPECT_EQ(deserializer.deserialize(stream, id, out), 1);  // no factory yet
    deserializer.setFactory(factory_);
    EXPECT_EQ(deserializer.deserialize(nullptr, id, out), 1);
    EXPECT_FALSE(out);

    // The text is well formed, so the 17 can only come from the factory, and the deserializer must
    // hand it on unchanged.
    factory_->result = 17;
    EXPECT_EQ(deserialize("button::{width: 1}", out), 17);
    EXPECT_FALSE(out);
    // Reset because the reads below use the same factory and would fail with 17 as well.
    factory_->result = 0;

    // A damaged struct gives the fields read before the damage; no annotation an empty type.
    std::string type = "x";
    // The input ends after `margin:` with neither value nor closing brace. `type` starts as "x" so
    // that the empty name proves it was really set.
    auto list = readBack("{width: 5, height: [1, 2], margin: ", &type);
    ASSERT_TRUE(list);
    EXPECT_EQ(type, "");
    EXPECT_EQ(get(list, kInt), PropertyValue(0x400, 5));
    PropertyValue absent;
    // The field whose value was cut off is absent, not present with some default.
    EXPECT_EQ(list->getProperty(kFloat, absent), 13);
    EXPECT_TRUE(absent.isUnset());

    // S-expressions are not read; scalars, garbage and empty input give empty lists.
    for (char const* input : {"{width: (a b), height: 2}", "42", "", "\xE0\x01garbage", "[1,2]"}) {
        // The first input keeps only height, since the S-expression is skipped and reading goes on
        // behind it. The others hold no struct, so one field is the upper bound for them all.
        list = readBack(input);
        ASSERT_TRUE(list) << input;
        EXPECT_LE(list->properties().size(), 1u) << input;
    }
    EXPECT_EQ(get(readBack("{width: (a b), height: 2}"), kUnsigned), PropertyValue(0x400, 2));
    // Integers keep their low 32 bits; floats narrow.
    list = readBack("{width: 4294967301, margin: 0.25e0, top: 2023-07-14T10:20:30Z}");
    // 4294967301 is 4294967296 + 5, so its low 32 bits give 5.
    EXPECT_EQ(get(list, kInt), PropertyValue(0x400, 5));
    EXPECT_EQ(get(list, kFloat), PropertyValue::fromFloat(0.25f, PropertyValue::px));
    // Time stamps are read although the core writer drops them, so a text from elsewhere can yield
    // a kind that a round trip would lose.
    EXPECT_EQ(get(list, kBool).getKind(), PropertyValue::kTimeStamp);
    EXPECT_EQ(get(list, kBool).asTimeStamp().year, 2023);
}

TEST_F(CoreIon, IdsTypesStatesAndPropertyLists) {
    std::shared_ptr<ICoreObjectID> a, b, c;
    ICoreObjectID::getInstance("Elem", a);
    ICoreObjectID::getInstance("elem", b);
    ICoreObjectID::getInstance("Elem", c);
    EXPECT_EQ(a->toString(), "Elem");
    // Separate instances made from the same text are equal, while a difference in case alone makes
    // them unequal.
    EXPECT_TRUE(a->equals(*c));
    EXPECT_FALSE(a->equals(*b));
    // Six characters with a zero in the middle. A comparison that stopped at the zero would see
    // "Elem" in both ids, so it is tried in both directions.
    ICoreObjectID::getInstance(std::string("Elem\0x", 6), b);
    EXPECT_FALSE(a->equals(*b));
    EXPECT_FALSE(b->equals(*a));
    // The names differ in case and in length, so neither a match that ignores case nor one on the
    // leading part passes.
    CoreObjectType video("video"), upper("Video"), longer("video2");
    EXPECT_EQ(video.getName(), "video");
    EXPECT_TRUE(video.equals(static_cast<ICoreObjectType const&>(CoreObjectType("video"))));
    EXPECT_FALSE(video.equals(static_cast<ICoreObjectType const&>(upper)));
    EXPECT_FALSE(video.equals(static_cast<ICoreObjectType const&>(longer)));

    auto o = object();
    ICoreObject& core = *o;
    EXPECT_TRUE(core.isUnchanged());
    core.markModified();
    EXPECT_TRUE(core.isModified());
    EXPECT_FALSE(core.isUnchanged());
    core.markDeleted();
    EXPECT_TRUE(core.isDeleted());
    // Deleted and modified are separate marks: deleting a modified object keeps both, and
    // clearState drops both at once.
    EXPECT_TRUE(core.isModified());
    core.clearState();
    EXPECT_TRUE(core.isUnchanged());
    core.markDeleted();
    // Deletion alone does not count as a modification, yet the object is no longer unchanged.
    EXPECT_FALSE(core.isModified());
    EXPECT_FALSE(core.isUnchanged());

    std::shared_ptr<CorePropertyList> list;
    EXPECT_EQ(core.getPropertyList(list), 0);
    // The same list, not a copy, whether asked for through the interface or through the object.
    EXPECT_EQ(list, propertiesOf(o));
    ForeignObject foreign;
    EXPECT_EQ(static_cast<ICoreObject&>(foreign).getPropertyList(list), 1);
    // The pointer still held the other object's list, so this shows that a refused call empties
    // it.
    EXPECT_FALSE(list);

    CorePropertyList properties;
    // Starts with a value of its own, so the miss below can be seen to leave it alone.
    PropertyValue out = PropertyValue::One;
    EXPECT_EQ(properties.getProperty(kInt, out), 13);
    EXPECT_EQ(out, PropertyValue::One);
    EXPECT_EQ(properties.setProperty(kInt, PropertyValue::Zero), 0);
    // Setting a name again replaces its value, so the list still holds one property at the end.
    EXPECT_EQ(properties.setProperty(kInt, PropertyValue::True), 0);
    EXPECT_EQ(properties.getProperty(kInt, out), 0);
    EXPECT_EQ(out, PropertyValue::True);
    EXPECT_EQ(properties.properties().size(), 1u);
}

// With QZ_CORE_ION_CORPUS set to a folder, writes seeds for the deserializer's fuzzer.
TEST_F(CoreIon, WritesFuzzSeedsOnRequest) {
    char const* folder = std::getenv("QZ_CORE_ION_CORPUS");
    // Skipping also returns from the test, so `folder` is never null below.
    if (folder == nullptr) GTEST_SKIP() << "no corpus folder asked for";
    // The fuzzer registers the same words and local names in the same order, so the symbol ids in
    // these seeds mean the same there.
    auto o = fillEveryKind(object(), strings_.get(), localA_);
    std::string written;
    ASSERT_EQ(serialize(o, written), 0);
    // Binary mode keeps line ends as they were written on every platform.
    std::ofstream(std::string(folder) + "/every_kind.ion", std::ios::binary) << written;
    auto bytes = binary(o);
    std::ofstream(std::string(folder) + "/every_kind.10n", std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    written.clear();
    ASSERT_EQ(serialize(object("video"), written), 0);
    std::ofstream(std::string(folder) + "/empty.ion", std::ios::binary) << written;
}

}  // namespace
