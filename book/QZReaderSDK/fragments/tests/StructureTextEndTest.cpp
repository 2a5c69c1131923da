// Where a structure fragment's text ends, read without building the structure: it agrees
// with the structure built from the same fragment, and declines every fragment whose end the
// built structure decides some other way, or which the structure reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "FragmentIon.h"
#include "StructureText.h"
#include "TestBook.h"
#include "fragments/StructureCreator.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/Position.h"

namespace {

using fragtest::TestBook;
using qzsdk::IStructure;
using qzsdk::qzSymbol;
using qzsdk::StructureCreator;
using qzsdk::VZTObjectInfo;

enum class TextEndForm { Text, Binary };

// The end the built structure gives, as a dictionary entry's last position is found: its own
// element, the characters of its text elements less one; -1 when it has children, other
// elements or no text.
long long builtTextEnd(TestBook& book, TextEndForm form, std::string const& ion,
                       qzsdk::SymbolID id) {
    std::shared_ptr<IStructure> built;
    if (StructureCreator(&book).createStructure(
            fragtest::fragmentIn(book.storage(), form == TextEndForm::Binary, ion), built,
            VZTObjectInfo(id, qzSymbol("structure")), nullptr) != 0 ||
        !built || !built->getChildList().empty() || built->getElementID() != id) {
        return -1;
    }
    long long const characters = fragtest::textCharacters(*built);
    return characters < 0 ? -1 : characters - 1;
}

struct TextEndCase {
    const char* name;
    std::string ion;
    long long end;  // the last offset, or -1 when the fragment must be read whole
};

class StructureTextEnd : public ::testing::TestWithParam<std::tuple<TextEndForm, TextEndCase>> {};

TEST_P(StructureTextEnd, AgreesWithTheBuiltStructureOrDeclines) {
    auto const& [form, c] = GetParam();
    TestBook book;
    book.symbol("s2");
    qzsdk::SymbolID const id = book.symbol("s1");
    qzsdk::Position end;
    int const rc = StructureCreator(&book).readLastTextPosition(
        fragtest::fragmentIn(book.storage(), form == TextEndForm::Binary, c.ion),
        VZTObjectInfo(id, qzSymbol("structure")), end);
    if (c.end < 0) {
        EXPECT_EQ(rc, StructureCreator::kNeedsWholeStructure) << c.name;
        return;
    }
    ASSERT_EQ(rc, 0) << c.name;
    EXPECT_EQ(end.getElementID(), id) << c.name;
    EXPECT_EQ(end.getElementOffset().value(), static_cast<std::uint32_t>(c.end)) << c.name;
    EXPECT_EQ(builtTextEnd(book, form, c.ion, id), c.end) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Fragments, StructureTextEnd,
    ::testing::Combine(
        ::testing::Values(TextEndForm::Text, TextEndForm::Binary),
        ::testing::Values(
            TextEndCase{"named string", R"({vzt_id: vzt_id::"s1", type: text, content: "Hello"})",
                        4},
            TextEndCase{"symbol id, fields skipped unread",
                        R"({type: text, 'qz.dictionary.term': ["a", "b"], vzt_id: s1,
                            'qz.dictionary.rules': [{w: 1.5e0, r: [1, 2]}], content: "Hi"})",
                        1},
            TextEndCase{"every content string counts",
                        R"({vzt_id: s1, content: "ab", style: s2, content: "cde"})", 4},
            TextEndCase{"characters, not bytes",
                        "{vzt_id: s1, content: \"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\"}", 4},
            TextEndCase{"null values are no values",
                        R"({vzt_id: s1, content: null.string, id: null, content: "x"})", 0},
            TextEndCase{"names, keep-together counts and annotations in other fields",
                        R"({vzt_id: s1, d: vzt_id::"t", keep_together: {first: 1, last: 2},
                            s: {keep_lines_together: {first: 3}}, n: a::1, content: "xy"})",
                        1},
            TextEndCase{"a keep-together list holds structs of any fields",
                        R"({vzt_id: s1, content: "x", l: {keep_together: [{x: 1}]}})", 0},
            // What the structure reader refuses, the walk leaves to it.
            TextEndCase{"an empty name in another field",
                        R"({vzt_id: s1, d: vzt_id::"", content: "cde"})", -1},
            TextEndCase{"an empty name deep in another field",
                        R"({vzt_id: s1, content: "x", d: [{e: a::vzt_id::""}]})", -1},
            TextEndCase{"keep-together with another field",
                        R"({vzt_id: s1, keep_together: {first: 1, x: 2}, content: "x"})", -1},
            TextEndCase{"lines kept together with another field, nested",
                        R"({vzt_id: s1, content: "x", s: [{keep_lines_together: {y: 1}}]})", -1},
            TextEndCase{"an integer beyond 64 bits",
                        R"({vzt_id: s1, n: 123456789012345678901234567890, content: "x"})", -1},
            TextEndCase{"a parameter that is no symbol", R"({vzt_id: s1, p: (1), content: "x"})",
                        -1},
            TextEndCase{"nested deeper than the reader follows",
                        "{vzt_id: s1, content: \"x\", a: " + std::string(100, '[') +
                            std::string(100, ']') + "}",
                        -1},
            TextEndCase{"another id", R"({vzt_id: s2, content: "x"})", -1},
            TextEndCase{"no id", R"({content: "x"})", -1},
            TextEndCase{"two ids", R"({vzt_id: s1, vzt_id: s1, content: "x"})", -1},
            TextEndCase{"an id string not marked a name", R"({vzt_id: "s1", content: "x"})", -1},
            TextEndCase{"numeric element id", R"({vzt_id: s1, id: 7, content: "x"})", -1},
            TextEndCase{"content list", R"({vzt_id: s1, content: "x", content_list: ["y"]})", -1},
            TextEndCase{"parameters", R"({vzt_id: s1, set_parameters: {content: "y"}})", -1},
            TextEndCase{"text block", R"({vzt_id: s1, content: {name: tb, index: 2}})", -1},
            TextEndCase{"annotated content", R"({vzt_id: s1, content: x::"y"})", -1},
            TextEndCase{"no text", R"({vzt_id: s1, type: text})", -1},
            TextEndCase{"empty text", R"({vzt_id: s1, content: ""})", -1},
            TextEndCase{"not a struct", R"([vzt_id, s1])", -1},
            TextEndCase{"broken", R"({vzt_id: s1, content: "x)", -1})));

// A value the structure reader cannot decode, in a field the walk reads no text from: as text,
// or as binary bytes no writer makes (`type` and `body` as binaryBytesWithRawValue takes them).
// A case holds the whole fragment.
struct DamagedValue {
    std::string name;
    TextEndForm form = TextEndForm::Text;
    std::string ion;
    std::uint8_t type = 0;
    fragtest::Bytes body;
};

void PrintTo(DamagedValue const& value, std::ostream* out) {
    *out << value.name;
}

DamagedValue damagedText(const char* name, std::string ion) {
    return {name, TextEndForm::Text, std::move(ion), 0, {}};
}

// A binary value stands in the text as the string it is written over.
DamagedValue damagedBinary(const char* name, std::uint8_t type, fragtest::Bytes body) {
    std::string ion = "\"" + std::string(body.size(), '#') + "\"";
    return {name, TextEndForm::Binary, std::move(ion), type, std::move(body)};
}

// Every damaged value at the top of a field, in a list, in a struct and annotated, in a fragment
// whose text end the walk would otherwise answer.
std::vector<DamagedValue> damagedValues() {
    fragtest::Bytes wideCoefficient(20, 0xFF);
    wideCoefficient[0] = 0x80;  // exponent 0, then 19 bytes of coefficient, its sign bit clear
    wideCoefficient[1] = 0x7F;
    std::vector<DamagedValue> const values = {
        damagedText("a string with an unknown escape", R"("\q")"),
        damagedText("a string of a lone lead byte", "\"\xC3\""),
        damagedText("a symbol of a lone lead byte", "'\xC3'"),
        damagedText("a blob cut short", "{{ abc }}"),
        damagedText("a blob padded too far", "{{ a=== }}"),
        damagedText("a clob with a bad escape", R"({{ "\xZZ" }})"),
        damagedText("a decimal exponent beyond 32 bits", "1d99999999999"),
        damagedText("a decimal of 40 digits", "1234567890123456789012345678901234567890."),
        damagedBinary("a string of invalid UTF-8", 0x80, {0xC3, 'x'}),
        damagedBinary("a decimal of a 152-bit coefficient", 0x50, wideCoefficient),
        damagedBinary("a decimal exponent beyond 32 bits", 0x50,
                      {0x3F, 0x00, 0x00, 0x00, 0x80, 0x01}),
    };
    std::pair<const char*, const char*> const places[] = {
        {"", "@"}, {", in a list", "[1, @]"}, {", in a struct", "{e: @}"}, {", annotated", "a::@"}};
    std::vector<DamagedValue> cases;
    for (DamagedValue const& value : values) {
        for (auto const& [where, form] : places) {
            std::string placed = form;
            placed.replace(placed.find('@'), 1, value.ion);
            DamagedValue placedCase = value;
            placedCase.name += where;
            placedCase.ion = "{vzt_id: s1, d: " + placed + ", content: \"xy\"}";
            cases.push_back(std::move(placedCase));
        }
    }
    return cases;
}

class StructureTextEndDamaged : public ::testing::TestWithParam<DamagedValue> {};

TEST_P(StructureTextEndDamaged, IsLeftToTheReaderThatRefusesIt) {
    DamagedValue const& c = GetParam();
    TestBook book;
    qzsdk::SymbolID const id = book.symbol("s1");
    fragtest::Bytes const bytes =
        c.form == TextEndForm::Text
            ? fragtest::textBytes(c.ion)
            : fragtest::binaryBytesWithRawValue(book.storage(), c.ion, c.type, c.body);
    ASSERT_FALSE(bytes.empty()) << c.name;
    VZTObjectInfo const info(id, qzSymbol("structure"));
    std::shared_ptr<IStructure> built;
    EXPECT_NE(
        StructureCreator(&book).createStructure(fragtest::streamOver(bytes), built, info, nullptr),
        0)
        << c.name;
    qzsdk::Position end;
    EXPECT_EQ(StructureCreator(&book).readLastTextPosition(fragtest::streamOver(bytes), info, end),
              StructureCreator::kNeedsWholeStructure)
        << c.name;
    // Nor does a read of the bytes, by the quick scan or the walk after it.
    EXPECT_EQ(StructureCreator(&book).readLastTextPosition(
                  bytes.data(), static_cast<unsigned>(bytes.size()), info, end),
              StructureCreator::kNeedsWholeStructure)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fragments, StructureTextEndDamaged, ::testing::ValuesIn(damagedValues()));

TEST(StructureTextEnd, DeclinesWithoutAStreamOrAnId) {
    TestBook book;
    qzsdk::Position end;
    StructureCreator creator(&book);
    EXPECT_EQ(creator.readLastTextPosition(nullptr, VZTObjectInfo(book.symbol("s1"), 0), end),
              StructureCreator::kNeedsWholeStructure);
    EXPECT_EQ(creator.readLastTextPosition(fragtest::textFragment(R"({content: "x"})"),
                                           VZTObjectInfo(0, 0), end),
              StructureCreator::kNeedsWholeStructure);
}

}  // namespace
