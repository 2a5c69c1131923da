// The book writer base: each kind of property value as the format writes it, property lists
// with shorthand compaction, lists and conditions. Written as text Ion so that the expected
// output can be read in the test.
#include "writers/IonWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WriterHarness.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
namespace {

using writertest::Output;

using Step = std::function<int(IonWriter&, qzds::IStringTable*)>;

// Runs IonWriter one step at a time and compares both the result code and the exact text Ion
// produced. The helper below gives each step a fresh string table, output and writer, and wraps
// what the step writes in one struct, so a field that was left out shows up as an empty struct.
// The tests cover single values, property lists, shorthand folding, conditions and failing calls.
// Failing steps are judged by their code alone, since their text is not compared.
struct Written {
    int result;
    std::string text;
};

// Writes one step inside a struct and gives its result and the text of the struct.
Written writeInStruct(Step const& step) {
    auto strings = qzds::IStringTable::create();
    Output out;
    std::shared_ptr<IonWriter> writer;
    EXPECT_EQ(IonWriter::createIonWriter(writer, writertest::bookTable(), strings.get(), out.stream,
                                         writertest::textOptions()),
              0);
    // EXPECT_EQ does not stop the function, so a failed creation has to be caught here before the
    // writer is used. The -1 makes the calling test fail as well.
    if (!writer) return {-1, ""};
    // Field 0 opens the struct without a field name, as there is no enclosing struct to hold one.
    writer->startContainer(0, tid_STRUCT);
    int result = step(*writer, strings.get());
    // The struct is finished and the writer closed whatever the step returned, and the text is
    // read only after the close.
    writer->finishContainer();
    EXPECT_EQ(writer->close(false), 0);
    return {result, out.text()};
}

Step value(SymbolID field, PropertyValue v) {
    // Both arguments are captured by value because the step runs after this function has returned.
    return [field, v](IonWriter& w, qzds::IStringTable*) { return w.writePropertyValue(field, v); };
}

struct ValueCase {
    char const* name;
    Step step;
    std::string expected;
};

TEST(BookIonWriter, PropertyValuesInTheFormatsForm) {
    constexpr SymbolID kFloat = qzSymbol("float");
    constexpr SymbolID kKeep = qzSymbol("keep_together");
    constexpr SymbolID kRender = qzSymbol("render");
    constexpr SymbolID kWidth = qzSymbol("width");
    // The same raw number is written differently by field: 1 is left under float, inline under
    // render and a plain number elsewhere. For keep_together, 0x21 gives first 1 from the low four
    // bits and last 2 from the next four; 0x20 has a zero first part, which is left out. The bits
    // 0xFFFFFFFF come out as 4294967295 when made by fromUnsignedInt, but as -1 through the
    // two-argument constructor. Cases expecting an empty struct must still return 0, so leaving a
    // value out is no error.
    ValueCase const cases[] = {
        {"integer em", value(kWidth, PropertyValue::fromInt(12, PropertyValue::em)),
         "{width:{value:12,unit:em}}"},
        {"float vmax", value(kWidth, PropertyValue::fromFloat(0.5f, PropertyValue::vmax)),
         "{width:{value:0.5e+0,unit:vmax}}"},
        {"float pt", value(kWidth, PropertyValue::fromFloat(2.5f, PropertyValue::point)),
         "{width:{value:2.5e+0,unit:pt}}"},
        {"float px is a plain float", value(kWidth, PropertyValue::fromFloat(1.5f, PropertyValue::px)),
         "{width:1.5e+0}"},
        {"float left", value(kFloat, PropertyValue(0x400, 1)), "{float:left}"},
        {"float center", value(kFloat, PropertyValue(0x400, 68)), "{float:center}"},
        {"float top and left", value(kFloat, PropertyValue(0x400, 0x11)), "{float:[top,left]}"},
        {"float 0", value(kFloat, PropertyValue(0x400, 0)), "{}"},
        {"keep first and last", value(kKeep, PropertyValue(0x400, 0x21)), "{keep_together:{first:1,last:2}}"},
        {"keep last only", value(kKeep, PropertyValue(0x400, 0x20)), "{keep_together:{last:2}}"},
        {"render block", value(kRender, PropertyValue(0x400, 0)), "{render:block}"},
        {"render inline", value(kRender, PropertyValue(0x400, 1)), "{render:inline}"},
        {"render 2", value(kRender, PropertyValue(0x400, 2)), "{render:2}"},
        {"unsigned all bits", value(kWidth, PropertyValue::fromUnsignedInt(0xFFFFFFFFu)),
         "{width:4294967295}"},
        {"signed -1", value(kWidth, PropertyValue(0x400, 0xFFFFFFFFu)), "{width:-1}"},
        {"bool", value(kWidth, PropertyValue::fromBool(true)), "{width:true}"},
        {"symbol", value(kWidth, PropertyValue::fromSymbol(qzSymbol("auto"))), "{width:auto}"},
        {"unset", value(kWidth, PropertyValue::Unset), "{}"},
        {"empty list writes no field", value(kWidth, PropertyValue::fromList({})), "{}"},
        {"list", value(kWidth, PropertyValue::fromList({PropertyValue(0x400, 3), PropertyValue::fromSymbol(qzSymbol("auto"))})),
         "{width:[3,auto]}"},
        {"inline string", value(kWidth, PropertyValue::fromString("wide", 4)), "{width:\"wide\"}"},
        {"string not in the table writes nothing",
         value(kWidth, PropertyValue(PropertyValue::kString, 999)), "{}"},
        {"table string",
         [](IonWriter& w, qzds::IStringTable* strings) {
             // This case needs the table that writeInStruct creates for the run, so the value is
             // built inside the step instead of through value().
             return w.writePropertyValue(qzSymbol("width"),
                                         PropertyValue::fromString(strings, "serif", 5));
         },
         "{width:\"serif\"}"},
    };
    for (ValueCase const& c : cases) {
        Written w = writeInStruct(c.step);
        EXPECT_EQ(w.result, 0) << c.name;
        EXPECT_EQ(w.text, c.expected) << c.name;
    }
}

std::shared_ptr<__PropertyList> listOf(
    std::vector<std::pair<PropertyName, PropertyValue>> const& properties) {
    auto list = createNewPropertyList(nullptr);
    for (auto const& [name, v] : properties)
        list->setProperty(static_cast<ElementTypeExt>(name), v);
    return list;
}

TEST(BookIonWriter, FourEqualSidesBecomeTheShorthandLast) {
    PropertyValue oneEm = PropertyValue::fromInt(1, PropertyValue::em);
    PropertyValue twoEm = PropertyValue::fromInt(2, PropertyValue::em);
    constexpr PropertyName top = qzSymbol("margin_top"), left = qzSymbol("margin_left"),
                           bottom = qzSymbol("margin_bottom"), right = qzSymbol("margin_right");
    struct Case {
        char const* name;
        std::vector<std::pair<PropertyName, PropertyValue>> properties;
        // True when the four sides are expected to collapse into a single margin entry.
        bool folded;
    };
    Case const cases[] = {
        {"all equal", {{top, oneEm}, {left, oneEm}, {bottom, oneEm}, {right, oneEm}}, true},
        {"one differs", {{top, oneEm}, {left, twoEm}, {bottom, oneEm}, {right, oneEm}}, false},
        {"shorthand present",
         {{top, oneEm},
          {left, oneEm},
          {bottom, oneEm},
          {right, oneEm},
          {qzSymbol("margin"), twoEm}},
         false},
        {"a side missing", {{top, oneEm}, {left, oneEm}, {bottom, oneEm}}, false},
    };
    for (Case const& c : cases) {
        IonWriter::Properties props(c.properties.begin(), c.properties.end());
        // An unrelated property goes in front to show that folding leaves it alone and appends the
        // shorthand at the end. In the all-equal case five entries become two: color, then margin.
        props.emplace(props.begin(), qzSymbol("color"), PropertyValue(0x400, 7));
        IonWriter::compactShorthandProperties(props);
        if (c.folded) {
            ASSERT_EQ(props.size(), 2u) << c.name;
            EXPECT_EQ(props[0].first, qzSymbol("color"));
            EXPECT_EQ(props.back().first, qzSymbol("margin")) << c.name;
            EXPECT_EQ(props.back().second, oneEm);
        } else {
            // Without folding nothing may be lost: with one differing side, the four sides and
            // color remain as five entries. An explicit margin also blocks folding, which leaves
            // six.
            EXPECT_EQ(props.size(), c.properties.size() + 1) << c.name;
        }
    }

    // The same folding is reached through writePropertyList, which is given four sides and writes
    // one margin inside the style struct.
    Written w = writeInStruct([&](IonWriter& writer, qzds::IStringTable*) {
        return writer.writePropertyList(
            qzSymbol("style"),
            listOf({{top, oneEm}, {left, oneEm}, {bottom, oneEm}, {right, oneEm}}), true);
    });
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{style:{margin:{value:1,unit:em}}}");
}

TEST(BookIonWriter, PropertyListInsideTheOpenStruct) {
    Written w = writeInStruct([](IonWriter& writer, qzds::IStringTable*) {
        // With field 0 and false as the last argument, the properties land in the struct that is
        // already open instead of in a nested one.
        return writer.writePropertyList(0, listOf({{qzSymbol("width"), PropertyValue(0x400, 7)}}),
                                        false);
    });
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{width:7}");
}

TEST(BookIonWriter, ConditionsAsSExpressions) {
    Written w = writeInStruct([](IonWriter& writer, qzds::IStringTable*) {
        Condition condition;
        // The operator is pushed first as an ordinary symbol parameter, which puts it at the head
        // of the S-expression.
        condition.pushParameter(PropertyValue::fromSymbol(qzSymbol("and")));
        condition.pushParameter(PropertyValue::fromBool(true));
        // The nested expression is attached first and filled afterwards through the returned
        // pointer, and its contents still appear in the output.
        Condition* nested = condition.pushNewExpression();
        nested->pushParameter(PropertyValue::fromSymbol(qzSymbol("not")));
        nested->pushParameter(PropertyValue::fromBool(false));
        return writer.writeCondition(qzSymbol("condition"), &condition);
    });
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.text, "{condition:(and true (not false))}");
    // A null condition is reported with code 1 rather than skipped as an unset value is.
    EXPECT_EQ(writeInStruct([](IonWriter& writer, qzds::IStringTable*) {
                  return writer.writeCondition(qzSymbol("condition"), nullptr);
              }).result,
              1);
}

TEST(BookIonWriter, ListValueWithoutListAndMeasureOfAnotherKind) {
    // A value of list kind with no list behind it is an error, unlike the empty list in the value
    // cases, which succeeds and writes no field.
    EXPECT_EQ(
        writeInStruct(value(qzSymbol("width"), PropertyValue(PropertyValue::kList, 0))).result,
        IonWriter::kNoList);
    // A bool carries no measure, so writeMeasure refuses it with 19, although writePropertyValue
    // accepts the same value.
    EXPECT_EQ(writeInStruct([](IonWriter& w, qzds::IStringTable*) {
                  return w.writeMeasure(qzSymbol("width"), PropertyValue::fromBool(true));
              }).result,
              19);
}

TEST(BookIonWriter, SymbolValueZeroFails) {
    // Symbol 0 is refused as a value, even though 0 is accepted as a field argument elsewhere to
    // mean no field name.
    EXPECT_EQ(writeInStruct([](IonWriter& w, qzds::IStringTable*) {
                  return w.writeSymbolValue(qzSymbol("width"), 0);
              }).result,
              IonWriter::kWriteFailed);
}

}  // namespace
}  // namespace qzsdk
