// The quick scan of a plain text structure fragment: where it answers, it answers what the
// reader's walk over the same bytes answers; every form it does not know it leaves to the walk.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FragmentIon.h"
#include "StructureText.h"
#include "TestBook.h"
#include "fragments/PlainTextEnd.h"
#include "fragments/StructureCreator.h"
#include "model/VZTObjectInfo.h"
#include "qzsdk/Position.h"

namespace {

using fragtest::TestBook;
using qzsdk::qzSymbol;
using qzsdk::StructureCreator;
using qzsdk::VZTObjectInfo;

// One row of the table: `ion` goes to the scan, to both forms of `readLastTextPosition` and to the
// structure creator, while `name` only labels a failure. A row has to be written for the name s1,
// since the test body scans for that name and builds its info from the id of s1.
struct PlainCase {
    const char* name;
    std::string ion;
    // Signed, so that -1 stays apart from a real count. It speaks for the scan alone: a row with
    // -1 does not say whether the walk succeeds, and the test accepts either outcome as long as
    // both reads agree.
    long long characters;  // what the scan answers; -1 when it leaves the fragment to the walk
};

// The answer of a read: the end offset, or -1 when the fragment needs reading whole.
long long endOf(int rc, qzsdk::Position const& end) {
    // The offset is that of the last character, one less than the count: 16 characters of text end
    // at 15. All nonzero codes become -1, so two reads that fail with different codes still
    // compare as equal. The cast keeps the result signed.
    return rc == 0 ? static_cast<long long>(end.getElementOffset().value()) : -1;
}

// The characters of the text of the structure read from the bytes; -1 when it is not read.
long long builtCharacters(TestBook& book, fragtest::Bytes const& bytes, VZTObjectInfo const& info) {
    // Starts empty, so a creator that returns 0 without handing over a structure is told apart
    // from one that built something.
    std::shared_ptr<qzsdk::IStructure> built;
    // Both the code and the pointer are tested before the dereference below. A zero code with an
    // empty pointer counts as not read, just like a failure.
    if (StructureCreator(&book).createStructure(fragtest::streamOver(bytes), built, info,
                                                nullptr) != 0 ||
        !built) {
        // Cannot be mistaken for a count, so a fragment that the walk answers but the creator
        // refuses fails the comparison in the test body.
        return -1;
    }
    return fragtest::textCharacters(*built);
}

// The fixture holds no state. Each row makes its own `TestBook`, so symbols added for one fragment
// do not reach the next.
class PlainTextEnd : public ::testing::TestWithParam<PlainCase> {};

// Runs one fragment through three routes: the scan by itself, `readLastTextPosition` over a stream
// and over raw bytes, and a full build of the structure. The stream read is the reference the
// other results are held against. The checks go one way: what the scan accepts the walk must
// accept too, but the walk may answer where the scan declines.
TEST_P(PlainTextEnd, AnswersAsTheReaderOrLeavesItToTheReader) {
    PlainCase const& c = GetParam();
    TestBook book;
    // The row "another id" has s2 as its `vzt_id`, so that name goes through the book as well. The
    // id of s1, taken next, is the one asked for in `info` and expected back from the quick read.
    book.symbol("s2");
    qzsdk::SymbolID const id = book.symbol("s1");
    // Has to stay alive to the end of the test: the scan and the quick read get a raw pointer and
    // a size into it, and the structure is built from the same bytes.
    auto const bytes = fragtest::textBytes(c.ion);
    unsigned characters = 0;
    // The scan is given the name as text and needs neither the book nor a symbol id. Its count is
    // meaningful only when it returns true, which is why `characters` is used below only under
    // `scanned`.
    bool const scanned = qzsdk::scanPlainTextEnd(bytes.data(), bytes.size(), "s1", characters);
    // Counts are in characters. The row "characters, not bytes" holds two letters of two bytes, a
    // t, a space and a sign of four bytes: 10 bytes, but 5 characters. Text in repeated `content`
    // fields adds up: "ab" and "cde" in the second row give 2 + 3 = 5.
    EXPECT_EQ(scanned ? static_cast<long long>(characters) : -1, c.characters) << c.name;

    // Names the structure wanted by id and kind; the same object serves both reads and the build,
    // so the three look for the same thing.
    VZTObjectInfo const info(id, qzSymbol("structure"));
    qzsdk::Position walked;
    qzsdk::Position quick;
    // This overload takes a stream and gives the reference answer. It reads a stream of its own
    // made from the row's text, so nothing it consumes is missing from `bytes`.
    int const walkedRc =
        StructureCreator(&book).readLastTextPosition(fragtest::textFragment(c.ion), info, walked);
    // This overload takes the bytes themselves. It must match the stream read even in rows the
    // scan declines, such as "escape", so a declined scan may not surface as a failure of its own
    // here.
    int const quickRc = StructureCreator(&book).readLastTextPosition(
        bytes.data(), static_cast<unsigned>(bytes.size()), info, quick);
    // Compares failures as well as offsets: if one read succeeds and the other does not, an offset
    // meets -1 and the row fails.
    EXPECT_EQ(endOf(quickRc, quick), endOf(walkedRc, walked)) << c.name;
    if (scanned) {
        // Fatal on purpose: after a failed walk `walked` holds no answer, and the offset
        // comparison below would mean nothing.
        ASSERT_EQ(walkedRc, 0) << c.name;
        // Turns the offset of the last character into a count. For "hello: an entry." the walk
        // ends at 15 and the scan reports 16.
        EXPECT_EQ(walked.getElementOffset().value() + 1, characters) << c.name;
        // The scan yields just a count, so the id in the position has to come from the request; it
        // must be the book's id for s1.
        EXPECT_EQ(quick.getElementID(), id) << c.name;
    }
    // Where the walk answers, the structure reader takes the same bytes and ends there too.
    if (walkedRc == 0) {
        // Depends on `walkedRc` and not on `scanned`, so it also covers fragments that the walk
        // can read and the scan leaves alone.
        EXPECT_EQ(builtCharacters(book, bytes, info), walked.getElementOffset().value() + 1)
            << c.name;
    }
}

// The rows up to the first inner comment are accepted and the later ones mostly declined. The last
// group brackets the limits of the scan: two annotations on the top value pass and three do not,
// lists nested four deep pass and five do not, and a name of 65 letters or a text of 9000 is
// declined. Changing a limit in the scan means moving these rows with it. A new row needs the
// count the scan should give, or -1 if the scan should decline.
INSTANTIATE_TEST_SUITE_P(
    Fragments, PlainTextEnd,
    ::testing::Values(
        PlainCase{"as the dictionary writer writes it",
                  R"(structure::{vzt_id:vzt_id::"s1",'qz.dictionary.term':"hello",type:text,)"
                  R"(content:"hello: an entry."})",
                  16},
        PlainCase{"spaces, names in every form, skipped values of every plain kind",
                  "\n structure::{\r\n\t\"vzt_id\": vzt_id::\"s1\" ,\n 'type': text,"
                  " n: -12, z: 0, list: [1, \"a\", 'b c', [], {}], s: {a: [x, y], 'b': a::b},"
                  " k: null, t: true, content: \"ab\", content: \"cde\" }",
                  5},
        PlainCase{"characters, not bytes",
                  "{vzt_id: vzt_id::\"s1\", content: \"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\"}", 5},
        PlainCase{"the other quote inside",
                  R"({vzt_id: vzt_id::"s1", 'a"b': 'c"d', content: "it's"})", 4},
        PlainCase{"no annotation on the top value", R"({content: "x", vzt_id: vzt_id::"s1"})", 1},
        PlainCase{"a name in another field",
                  R"({vzt_id: vzt_id::"s1", d: vzt_id::"t", content: "x"})", 1},
        PlainCase{"keep-together counts",
                  R"({vzt_id: vzt_id::"s1", s: {a: 1}, l: [{b: 2}], content: "x"})", 1},
        PlainCase{"annotated values in other fields",
                  R"({vzt_id: vzt_id::"s1", n: a::1, t: a::"y", l: [b::c::2], content: "x"})", 1},
        // Forms the scan leaves to the walk.
        PlainCase{"another id", R"({vzt_id: vzt_id::"s2", content: "x"})", -1},
        PlainCase{"an id of which ours is the start", R"({vzt_id: vzt_id::"s10", content: "x"})",
                  -1},
        PlainCase{"an id as a symbol", R"({vzt_id: s1, content: "x"})", -1},
        PlainCase{"an id string not marked a name", R"({vzt_id: "s1", content: "x"})", -1},
        PlainCase{"an id marked twice", R"({vzt_id: a::vzt_id::"s1", content: "x"})", -1},
        PlainCase{"two ids", R"({vzt_id: vzt_id::"s1", vzt_id: vzt_id::"s1", content: "x"})", -1},
        PlainCase{"no id", R"({content: "x"})", -1},
        PlainCase{"no text", R"({vzt_id: vzt_id::"s1", type: text})", -1},
        PlainCase{"empty text", R"({vzt_id: vzt_id::"s1", content: ""})", -1},
        PlainCase{"null content", R"({vzt_id: vzt_id::"s1", content: null, content: "x"})", -1},
        PlainCase{"typed null", R"({vzt_id: vzt_id::"s1", n: null.string, content: "x"})", -1},
        PlainCase{"annotated content", R"({vzt_id: vzt_id::"s1", content: a::"x"})", -1},
        PlainCase{"numeric element id", R"({vzt_id: vzt_id::"s1", id: 7, content: "x"})", -1},
        PlainCase{"content list", R"({vzt_id: vzt_id::"s1", content: "x", content_list: []})", -1},
        PlainCase{"parameters", R"({vzt_id: vzt_id::"s1", content: "x", set_parameters: {}})", -1},
        PlainCase{"text block", R"({vzt_id: vzt_id::"s1", content: {name: tb}})", -1},
        // Fields the structure reader refuses.
        PlainCase{"an empty name in another field",
                  R"({vzt_id: vzt_id::"s1", d: vzt_id::"", content: "cde"})", -1},
        PlainCase{"an empty name among annotations",
                  R"({vzt_id: vzt_id::"s1", d: a::vzt_id::"", content: "x"})", -1},
        PlainCase{"an empty name in a list",
                  R"({vzt_id: vzt_id::"s1", d: [1, vzt_id::""], content: "x"})", -1},
        PlainCase{"an empty name in a struct",
                  R"({vzt_id: vzt_id::"s1", content: "x", d: {e: [{f: vzt_id::""}]}})", -1},
        PlainCase{"keep-together, left to the walk",
                  R"({vzt_id: vzt_id::"s1", keep_together: {first: 1, last: 2}, content: "x"})",
                  -1},
        PlainCase{"keep-together with another field",
                  R"({vzt_id: vzt_id::"s1", keep_together: {first: 1, x: 2}, content: "x"})", -1},
        PlainCase{"lines kept together with another field, nested",
                  R"({vzt_id: vzt_id::"s1", s: {keep_lines_together: {y: 1}}, content: "x"})", -1},
        PlainCase{"escape", R"({vzt_id: vzt_id::"s1", content: "a\nb"})", -1},
        PlainCase{"escape in a skipped string", R"({vzt_id: vzt_id::"s1", a: "\"", content: "x"})",
                  -1},
        PlainCase{"long string", R"({vzt_id: vzt_id::"s1", content: '''x'''})", -1},
        PlainCase{"long string skipped", R"({vzt_id: vzt_id::"s1", a: '''x''', content: "x"})", -1},
        PlainCase{"comment", "{vzt_id: vzt_id::\"s1\", // note\n content: \"x\"}", -1},
        PlainCase{"block comment", R"({vzt_id: vzt_id::"s1", /* c */ content: "x"})", -1},
        PlainCase{"symbol id", R"({vzt_id: vzt_id::"s1", a: $10, content: "x"})", -1},
        PlainCase{"system value first", R"($ion_1_0 {vzt_id: vzt_id::"s1", content: "x"})", -1},
        PlainCase{"local symbol table first",
                  R"($ion_symbol_table::{symbols:["a"]} {vzt_id: vzt_id::"s1", content: "x"})", -1},
        PlainCase{"decimal", R"({vzt_id: vzt_id::"s1", a: 1.5, content: "x"})", -1},
        PlainCase{"float", R"({vzt_id: vzt_id::"s1", a: 1e5, content: "x"})", -1},
        PlainCase{"leading zero", R"({vzt_id: vzt_id::"s1", a: 07, content: "x"})", -1},
        PlainCase{"timestamp", R"({vzt_id: vzt_id::"s1", a: 2020-01-01, content: "x"})", -1},
        PlainCase{"s-expression", R"({vzt_id: vzt_id::"s1", a: (b c), content: "x"})", -1},
        PlainCase{"trailing comma", R"({vzt_id: vzt_id::"s1", content: "x",})", -1},
        PlainCase{"missing comma", R"({vzt_id: vzt_id::"s1" content: "x"})", -1},
        PlainCase{"space before a colon", R"({vzt_id : vzt_id::"s1", content: "x"})", -1},
        PlainCase{"keyword as a name", R"({vzt_id: vzt_id::"s1", null: 1, content: "x"})", -1},
        PlainCase{"control character", "{vzt_id: vzt_id::\"s1\", content: \"a\tb\"}", -1},
        PlainCase{"overlong UTF-8", "{vzt_id: vzt_id::\"s1\", content: \"\xC0\xAF\"}", -1},
        PlainCase{"surrogate in UTF-8", "{vzt_id: vzt_id::\"s1\", content: \"\xED\xA0\x80\"}", -1},
        PlainCase{"cut UTF-8", "{vzt_id: vzt_id::\"s1\", content: \"\xE2\x82\"}", -1},
        PlainCase{"unclosed", R"({vzt_id: vzt_id::"s1", content: "x")", -1},
        PlainCase{"unclosed string", R"({vzt_id: vzt_id::"s1", content: "x)", -1},
        PlainCase{"not a struct", R"([vzt_id, "s1"])", -1},
        PlainCase{"binary", "\xE0\x01\x00\xEA", -1},
        // Bounds of the scan, well inside the reader's.
        PlainCase{"two annotations", R"(a::b::{vzt_id: vzt_id::"s1", content: "x"})", 1},
        PlainCase{"three annotations", R"(a::b::c::{vzt_id: vzt_id::"s1", content: "x"})", -1},
        PlainCase{"nested four deep", R"({vzt_id: vzt_id::"s1", a: [[[[1]]]], content: "x"})", 1},
        PlainCase{"nested five deep", R"({vzt_id: vzt_id::"s1", a: [[[[[1]]]]], content: "x"})",
                  -1},
        PlainCase{"a long name",
                  "{vzt_id: vzt_id::\"s1\", " + std::string(65, 'n') + ": 1, content: \"x\"}", -1},
        PlainCase{"a long text",
                  "{vzt_id: vzt_id::\"s1\", content: \"" + std::string(9000, 'x') + "\"}", -1}));

// Exercises the scan alone, on one fragment that it accepts when whole, so each refusal comes from
// the arguments and not from the content.
TEST(PlainTextEndScan, DeclinesNothingToScan) {
    // A marker that differs from the right answer, 1. It shows whether a declining scan writes to
    // its output.
    unsigned characters = 7;
    std::string const ion = R"({vzt_id: vzt_id::"s1", content: "x"})";
    // Borrowed from `ion`, which has to outlive the calls below and must not be changed between
    // them.
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(ion.data());
    // A null pointer with size zero has to be declined without reading a byte.
    EXPECT_FALSE(qzsdk::scanPlainTextEnd(nullptr, 0, "s1", characters));
    // The fragment is complete here and only the name is empty, so the refusal is due to the name.
    EXPECT_FALSE(qzsdk::scanPlainTextEnd(bytes, ion.size(), "", characters));
    // Every cut of the fragment short of its close is left to the walk.
    for (std::size_t size = 0; size < ion.size(); ++size) {
        // The longest cut lacks just the closing brace: the id and the text are both there, and
        // still the scan may not answer. The size is printed to show which cut failed.
        EXPECT_FALSE(qzsdk::scanPlainTextEnd(bytes, size, "s1", characters)) << size;
    }
    // Checked after all the declined calls, so a write by any one of them would show.
    EXPECT_EQ(characters, 7u);
    // The same bytes at full length are accepted, which proves that the cuts above failed for
    // being short. The marker 7 is now replaced by 1.
    EXPECT_TRUE(qzsdk::scanPlainTextEnd(bytes, ion.size(), "s1", characters));
    EXPECT_EQ(characters, 1u);
}

}  // namespace
