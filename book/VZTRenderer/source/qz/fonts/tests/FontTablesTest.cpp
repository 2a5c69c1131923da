// Tests of the font table readers: big-endian reads, sfnt directories, name records and kern
// tables, over real and malformed fonts.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "qz/fonts/BaseTable.h"
#include "qz/fonts/KernTable.h"
#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {
namespace {

using Bytes = std::vector<uint8_t>;

// Fonts written by make_test_fonts.py.
Bytes loadTestFont(const char* name) {
    const auto path = std::filesystem::path(QZ_FONT_TEST_DATA) / name;
    std::ifstream in(path, std::ios::binary);
    // An ASSERT cannot be used in a function that returns a value. A missing file is recorded as a
    // failure and an empty buffer goes on to the caller.
    EXPECT_TRUE(in) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the high byte first, as sfnt tables require: 0x0102 becomes 01 02. Negative values are
// passed in their 16-bit two's complement form.
void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

void put32(Bytes& b, uint32_t v) {
    put16(b, uint16_t(v >> 16));
    put16(b, uint16_t(v));
}

template <typename E>
std::string errorOf(const std::function<void()>& f) {
    // Each outcome gives a different string, so one comparison checks both the exception type and
    // its text. Another exception or none at all appears as a readable mismatch.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (...) {
        return "other exception";
    }
    return "no exception";
}

// ---- TableReader ----

TEST(TableReader, ReadsBigEndian) {
    const Bytes b = {0x12, 0x34, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0xAA};
    TableReader r(b.data(), uint32_t(b.size()));
    EXPECT_EQ(r.readU16(), 0x1234);
    EXPECT_EQ(r.readU16(), -2);  // signed; callers take the low 16 bits
    EXPECT_EQ(r.readU32(), 0x01020304u);
    EXPECT_EQ(r.readU8(), 0xAA);
    // The two arguments are added: 2 + 2 puts the reader at byte 4, where 01 02 03 follow.
    r.seek(2, 2);
    EXPECT_EQ(r.position(), 4u);
    uint8_t out[3];
    r.readBytes(out, 3);
    EXPECT_EQ(out[2], 0x03);
    r.seek(9);  // the end itself is a valid position
    EXPECT_EQ(r.position(), 9u);
}

TEST(TableReader, RefusesReadsPastTheEnd) {
    const Bytes b(10, 0);
    TableReader r(b.data(), 10);
    r.skip(9);
    EXPECT_EQ(errorOf<std::length_error>([&] { r.readU16(); }),
              "data length = 10, index = 9, offset = 2");
    // A refused read leaves the position where it was, so the reader stays usable and the later
    // messages still show index 9.
    EXPECT_EQ(r.position(), 9u);
    EXPECT_EQ(errorOf<std::length_error>([&] { r.seek(4, 7); }),
              "data length = 10, from = 4, offset = 7");
    // Sums that would wrap around 32 bits are still refused.
    EXPECT_EQ(errorOf<std::length_error>([&] { r.skip(0xFFFFFFFFu); }),
              "data length = 10, index = 9, offset = 4294967295");
    // In 32 bits the skip above would give 9 + 4294967295 = 8, which lies inside the data, and
    // this seek would give 16. The messages show the operands as they were passed.
    EXPECT_EQ(errorOf<std::length_error>([&] { r.seek(0xFFFFFFF0u, 0x20); }),
              "data length = 10, from = 4294967280, offset = 32");
    EXPECT_THROW(r.slice(8, 3), std::length_error);
    // 8 + 2 reaches exactly the end and is allowed, while 8 + 3 is one byte too many.
    EXPECT_EQ(r.slice(8, 2).length(), 2u);
}

// ---- sfnt directory and name records ----

TEST(SfntTables, FindsTablesOfARealFont) {
    const Bytes font = loadTestFont("kern-ot.ttf");
    const TableReader file(font.data(), uint32_t(font.size()));
    const TableReader quor = findSfntTable(file, makeTag("QUOR"));
    // The table is not zero-terminated, so the string has to be built with its length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(quor.data()), quor.length()),
              "QZ private data");
    TableReader head = findSfntTable(file, makeTag("head"));
    // The units per em stand at byte 18 of the head table. The cast is needed because readU16()
    // returns a signed value.
    head.skip(18);
    EXPECT_EQ(uint16_t(head.readU16()), 1000);
    EXPECT_EQ(errorOf<std::runtime_error>([&] { findSfntTable(file, makeTag("BASE")); }),
              "No able to find table " + std::to_string(makeTag("BASE")));
}

TEST(SfntTables, MalformedDirectories) {
    // A header is twelve bytes: a four-byte version, the table count and three search fields. With
    // the count at 0 the tag asked for does not matter.
    Bytes noTables;
    put32(noTables, 0x00010000);
    put16(noTables, 0);
    put16(noTables, 0);
    put16(noTables, 0);
    put16(noTables, 0);
    EXPECT_EQ(errorOf<std::runtime_error>([&] {
                  findSfntTable(TableReader(noTables.data(), uint32_t(noTables.size())), 1);
              }),
              "No tables found");

    // A record whose table runs past the end of the file.
    Bytes pastEnd;
    put32(pastEnd, 0x00010000);
    put16(pastEnd, 1);
    put16(pastEnd, 0), put16(pastEnd, 0), put16(pastEnd, 0);
    put32(pastEnd, makeTag("kern"));
    put32(pastEnd, 0);
    put32(pastEnd, 16);          // offset inside the file
    // In 32 bits, 16 + 0xFFFFFFF8 wraps to 8, which would look as if it lay inside the file, so
    // the range check must not add the two that way.
    put32(pastEnd, 0xFFFFFFF8);  // length far beyond it
    // Header and record take 12 + 16 = 28 bytes, and padding to 40 leaves the length as the one
    // bad value. The last check passes 20 bytes, which end halfway through the record.
    pastEnd.resize(40, 0);
    EXPECT_THROW(
        findSfntTable(TableReader(pastEnd.data(), uint32_t(pastEnd.size())), makeTag("kern")),
        std::length_error);

    // A directory cut short.
    EXPECT_THROW(findSfntTable(TableReader(pastEnd.data(), 20), makeTag("kern")),
                 std::length_error);
}

TEST(SfntTables, NameRecords) {
    const Bytes font = loadTestFont("kern-ot.ttf");
    const TableReader name =
        findSfntTable(TableReader(font.data(), uint32_t(font.size())), makeTag("name"));
    // Platform 3 is Windows and name id 1 is the family name.
    const auto family = readNameRecords(name, 3, 1);
    ASSERT_EQ(family.size(), 1u);
    // Windows names are UTF-16 in big-endian order, so six letters take twelve bytes. The explicit
    // length is needed because the string holds zero bytes.
    EXPECT_EQ(family[0].toString(), std::string("\0Q\0z\0T\0e\0s\0t", 12));
    // An id without records gives an empty list; a table without any records throws instead.
    EXPECT_TRUE(readNameRecords(name, 3, 999).empty());
}

TEST(SfntTables, MalformedNameTables) {
    Bytes empty;
    put16(empty, 0), put16(empty, 0), put16(empty, 6);
    EXPECT_EQ(errorOf<std::runtime_error>([&] {
                  readNameRecords(TableReader(empty.data(), uint32_t(empty.size())), 3, 1);
              }),
              "No name records");

    // One record whose string lies outside the table.
    Bytes bad;
    // One record follows the six-byte header, so the strings start at 6 + 12 = 18.
    put16(bad, 0), put16(bad, 1), put16(bad, 18);
    put16(bad, 3), put16(bad, 1), put16(bad, 0x409), put16(bad, 1);
    // A string of 40 bytes at offset 0xFFF0 ends far beyond the 30 bytes of the table.
    put16(bad, 40), put16(bad, 0xFFF0);
    bad.resize(30, 'x');
    EXPECT_THROW(readNameRecords(TableReader(bad.data(), uint32_t(bad.size())), 3, 1),
                 std::length_error);
    // Records of other ids are not followed.
    EXPECT_TRUE(readNameRecords(TableReader(bad.data(), uint32_t(bad.size())), 3, 2).empty());
}

// ---- kern ----

TEST(KernTable, FirstLayoutFromARealFont) {
    const Bytes font = loadTestFont("kern-ot.ttf");
    const TableReader kern =
        findSfntTable(TableReader(font.data(), uint32_t(font.size())), makeTag("kern"));
    const auto table = parseKernTable(kern.data(), kern.length());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->subtables.size(), 2u);
    EXPECT_TRUE(table->subtables[0].horizontal);
    EXPECT_FALSE(table->subtables[0].overrides);
    EXPECT_TRUE(table->subtables[1].overrides);
    EXPECT_EQ(table->subtables[1].pairCount, 2u);

    float value = 0;
    // Starts as the opposite of what is expected, so the check fails if lookup() leaves it unset.
    bool overrides = true;
    // Both subtables hold A-V: only the first one's value counts.
    ASSERT_TRUE(table->lookup(1, 2, 20.0f, 1000, value, overrides));
    // Values are scaled by size over units per em: -80 units at size 20 with 1000 units give -1.6.
    EXPECT_FLOAT_EQ(value, -1.6f);
    EXPECT_FALSE(overrides);
    ASSERT_TRUE(table->lookup(3, 4, 20.0f, 1000, value, overrides));
    EXPECT_FLOAT_EQ(value, -1.2f);
    EXPECT_TRUE(overrides);
    // The order of the two glyphs matters: 2 followed by 1 is not the pair 1, 2.
    EXPECT_FALSE(table->lookup(2, 1, 20.0f, 1000, value, overrides));
    // Zero units per em cannot be used for scaling, so even a listed pair is refused.
    EXPECT_FALSE(table->lookup(1, 2, 20.0f, 0, value, overrides));
}

TEST(KernTable, SecondLayoutFromARealFont) {
    const Bytes font = loadTestFont("kern-aat.ttf");
    const TableReader kern =
        findSfntTable(TableReader(font.data(), uint32_t(font.size())), makeTag("kern"));
    const auto table = parseKernTable(kern.data(), kern.length());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->subtables.size(), 2u);
    EXPECT_EQ(table->subtables[0].format, 2);
    // The subtable still appears in the list, with no pairs, so the indexes match the order in the
    // font.
    EXPECT_EQ(table->subtables[0].pairCount, 0u);  // class kerning is skipped
    EXPECT_TRUE(table->subtables[1].horizontal);
    float value = 0;
    bool overrides = true;
    ASSERT_TRUE(table->lookup(1, 2, 10.0f, 1000, value, overrides));
    EXPECT_FLOAT_EQ(value, -0.5f);
    EXPECT_FALSE(overrides);
}

// A first-layout table of one subtable with the given pairs.
Bytes firstLayout(const std::vector<std::array<int, 3>>& pairs, uint16_t coverage = 1) {
    Bytes b;
    put16(b, 0), put16(b, 1);
    // The length covers a six-byte subtable header, eight bytes of pair header and six bytes for
    // each pair, so one pair gives 20. The default coverage of 1 marks horizontal kerning in
    // format 0.
    put16(b, 0), put16(b, uint16_t(14 + 6 * pairs.size())), put16(b, coverage);
    put16(b, uint16_t(pairs.size())), put16(b, 0), put16(b, 0), put16(b, 0);
    for (const auto& p : pairs)
        put16(b, uint16_t(p[0])), put16(b, uint16_t(p[1])), put16(b, uint16_t(p[2]));
    return b;
}

TEST(KernTable, PairListedTwiceKeepsItsFirstValue) {
    const Bytes b = firstLayout({{5, 6, -10}, {5, 6, -99}});
    const auto table = parseKernTable(b.data(), uint32_t(b.size()));
    ASSERT_TRUE(table);
    float value = 0;
    bool overrides = false;
    // With the size equal to the units per em the scale is 1, so the stored number comes back
    // unchanged: -10, and not -99 or the sum.
    ASSERT_TRUE(table->lookup(5, 6, 1000.0f, 1000, value, overrides));
    EXPECT_FLOAT_EQ(value, -10.0f);
}

TEST(KernTable, UnusableTables) {
    // A null pointer is refused even with a length, and a good pointer is refused when its length
    // is 0.
    EXPECT_FALSE(parseKernTable(nullptr, 10));
    const Bytes good = firstLayout({{1, 2, -3}});
    EXPECT_FALSE(parseKernTable(good.data(), 0));

    // Unknown header, zero subtables.
    Bytes other;
    put16(other, 2), put16(other, 1);
    EXPECT_FALSE(parseKernTable(other.data(), uint32_t(other.size())));
    Bytes none;
    put16(none, 0), put16(none, 0);
    EXPECT_FALSE(parseKernTable(none.data(), uint32_t(none.size())));

    // Truncated pair records discard the whole table.
    EXPECT_FALSE(parseKernTable(good.data(), uint32_t(good.size() - 1)));

    // A second-layout table of format-2 subtables only gives no kerning.
    Bytes onlyClass;
    put32(onlyClass, 0x00010000), put32(onlyClass, 1);
    // Eight bytes of subtable header and eight of padding make up the stated length of 16. In this
    // layout the format is the low byte of the coverage, here 2.
    put32(onlyClass, 16), put16(onlyClass, 0x0002), put16(onlyClass, 0);
    onlyClass.resize(onlyClass.size() + 8, 0);
    EXPECT_FALSE(parseKernTable(onlyClass.data(), uint32_t(onlyClass.size())));
}

TEST(KernTable, ZeroLengthSubtablesEndTheWalkQuickly) {
    // Four thousand million declared subtables of length 0: nothing new follows the first.
    Bytes b;
    put32(b, 0x00010000), put32(b, 0xFFFFFFFF);
    // A step of length 0 would read the same header again for every declared subtable, so the walk
    // has to end when it makes no progress.
    put32(b, 0), put16(b, 0x0000), put16(b, 0);
    const auto table = parseKernTable(b.data(), uint32_t(b.size()));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->subtables.size(), 1u);
    float value = 0;
    bool overrides = false;
    EXPECT_FALSE(table->lookup(1, 2, 10, 1000, value, overrides));
}

// ---- BASE ----

struct FontFace {
    Bytes bytes;
    // Gives createBaseTable() what it needs from a face. A missing table makes findSfntTable()
    // throw, which is turned into null and length 0. The pointer leads into bytes, so the face
    // must outlive its use.
    const uint8_t* getTableData(uint32_t tag, uint32_t& length) const {
        try {
            const TableReader t =
                findSfntTable(TableReader(bytes.data(), uint32_t(bytes.size())), tag);
            length = t.length();
            return t.data();
        } catch (const std::exception&) {
            length = 0;
            return nullptr;
        }
    }
};

TEST(BaseTable, FromARealFont) {
    FontFace face{loadTestFont("base.ttf")};
    const auto base = createBaseTable(face);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->unitsPerEm, 1000u);
    const uint32_t hani = makeTag("hani"), kana = makeTag("kana"), latn = makeTag("latn");
    const uint32_t ideo = makeTag("ideo"), romn = makeTag("romn");
    EXPECT_EQ(base->horizontal.baselineTags, (std::vector<uint32_t>{ideo, romn}));
    EXPECT_EQ(base->horizontal.scriptTags, (std::vector<uint32_t>{hani, kana, latn}));

    // A script whose base values offset is 0: "romn" and the built-in defaults.
    EXPECT_EQ(base->getDefaultBaseline(hani, true), romn);
    EXPECT_FLOAT_EQ(base->getBaseline(hani, ideo, true), -0.15f);
    // A tag of 0 asks for the script's default baseline: "romn" for "hani", which is 0, and "ideo"
    // for "kana" below, which is -0.12.
    EXPECT_FLOAT_EQ(base->getBaseline(hani, 0, true), 0.0f);

    EXPECT_EQ(base->getDefaultBaseline(kana, true), ideo);
    EXPECT_FLOAT_EQ(base->getBaseline(kana, 0, true), -0.12f);
    EXPECT_EQ(base->getDefaultBaseline(latn, true), romn);
    EXPECT_FLOAT_EQ(base->getBaseline(latn, ideo, true), -0.12f);
    // The font lists just "ideo" and "romn", so this value comes from the built-in defaults.
    EXPECT_FLOAT_EQ(base->getBaseline(latn, makeTag("hang"), true), 1.0f);

    // The vertical axis has its own defaults and coordinates: "hani" now starts from "ideo" at 0,
    // with "romn" 0.12 away.
    EXPECT_EQ(base->getDefaultBaseline(hani, false), ideo);
    EXPECT_FLOAT_EQ(base->getBaseline(hani, romn, false), 0.12f);
    EXPECT_FLOAT_EQ(base->getBaseline(hani, ideo, false), 0.0f);
    EXPECT_EQ(base->getDefaultBaseline(latn, false), romn);
}

TEST(BaseTable, FontWithoutBaseUsesDefaults) {
    FontFace face{loadTestFont("kern-ot.ttf")};
    const auto base = createBaseTable(face);
    ASSERT_TRUE(base);
    const uint32_t latn = makeTag("latn");
    EXPECT_FLOAT_EQ(base->getBaseline(latn, makeTag("ideo"), true), -0.15f);
    // The ideographic top lies one em above the bottom: -0.15 + 1 = 0.85.
    EXPECT_FLOAT_EQ(base->getBaseline(latn, makeTag("idtp"), true), 0.85f);
    EXPECT_FLOAT_EQ(base->getBaseline(latn, makeTag("icft"), true), 0.85f);
    EXPECT_FLOAT_EQ(base->getBaseline(latn, makeTag("icfb"), true), -0.15f);
    EXPECT_FLOAT_EQ(base->getBaseline(latn, makeTag("romn"), true), 0.0f);
    EXPECT_EQ(base->getDefaultBaseline(makeTag("kana"), true), makeTag("ideo"));
    EXPECT_EQ(base->getDefaultBaseline(makeTag("hang"), false), makeTag("ideo"));
    EXPECT_EQ(base->getDefaultBaseline(latn, true), makeTag("romn"));
}

// The rest of the 54-byte table stays zero, because createBaseTable() is tested here on the units
// per em alone.
Bytes headWithUnits(uint16_t upem) {
    Bytes h(54, 0);
    h[18] = uint8_t(upem >> 8);
    h[19] = uint8_t(upem);
    return h;
}

TEST(BaseTable, UnusableData) {
    const Bytes head = headWithUnits(1000);
    EXPECT_FALSE(createBaseTable(nullptr, 0, nullptr, 0));
    const Bytes zero = headWithUnits(0);
    // Coordinates are given in fractions of an em, so zero units per em leave nothing to divide
    // by.
    EXPECT_FALSE(createBaseTable(zero.data(), uint32_t(zero.size()), nullptr, 0));
    // The units take bytes 18 and 19, so 19 bytes hold just half of the value.
    EXPECT_FALSE(createBaseTable(head.data(), 19, nullptr, 0));  // head cut short

    // Horizontal axis offset past the end: no table at all, not a partial one.
    Bytes pastEnd;
    // The horizontal axis is said to start at 256, while the table has 8 bytes.
    put32(pastEnd, 0x00010000), put16(pastEnd, 0x0100), put16(pastEnd, 0);
    EXPECT_FALSE(createBaseTable(head.data(), uint32_t(head.size()), pastEnd.data(),
                                 uint32_t(pastEnd.size())));

    // The real table cut anywhere short of its end is refused whole.
    FontFace face{loadTestFont("base.ttf")};
    uint32_t length = 0;
    const uint8_t* base = face.getTableData(makeTag("BASE"), length);
    ASSERT_NE(base, nullptr);
    // The pointer stays the same and only the stated length shrinks, so a read beyond the cut
    // would still find real data and produce a table. The loop starts at 1 because a length of 0
    // would mean no table at all.
    for (uint32_t cut = 1; cut < length; ++cut) {
        auto table = createBaseTable(head.data(), uint32_t(head.size()), base, cut);
        if (table) {
            // Only trailing bytes that nothing points into may be missing.
            EXPECT_EQ(table->horizontal.scriptTags.size(), 3u) << cut;
        }
    }
}

TEST(BaseTable, CoordinateWithoutBaselineTagIsSkipped) {
    const Bytes head = headWithUnits(1000);
    Bytes b;
    // The header is 8 bytes long. A vertical offset of 0 means that there is no vertical axis.
    put32(b, 0x00010000), put16(b, 8), put16(b, 0);
    // Axis at 8: tag list at +4, script list at +10.
    put16(b, 4), put16(b, 10);
    // The count and one tag take six bytes, from 12 to 18, which is where the script list starts.
    put16(b, 1), put32(b, makeTag("romn"));  // one baseline tag
    // Script list at 18: one script "latn" whose script table is at +8.
    put16(b, 1), put32(b, makeTag("latn")), put16(b, 8);
    // Script table at 26: base values at +2.
    put16(b, 2);
    // Base values at 28: default index 5 (beyond the list), two coordinates.
    put16(b, 5), put16(b, 2), put16(b, 8), put16(b, 12);
    // The offsets 8 and 12 count from the base values at 28, so the coordinates lie at 36 and 40.
    // Each holds format 1 and a signed value.
    put16(b, 1), put16(b, uint16_t(-200));
    put16(b, 1), put16(b, 300);
    const auto table =
        createBaseTable(head.data(), uint32_t(head.size()), b.data(), uint32_t(b.size()));
    ASSERT_TRUE(table);
    const auto& values = table->horizontal.scripts.at(makeTag("latn"));
    // Index 5 names no baseline in a list of one, so the default becomes "romn".
    EXPECT_EQ(values.defaultBaseline, makeTag("romn"));
    // The second coordinate, 300, has no tag at its index and is dropped. The first one gives -200
    // / 1000 = -0.2.
    EXPECT_EQ(values.coordinates.size(), 1u);
    EXPECT_FLOAT_EQ(table->getBaseline(makeTag("latn"), makeTag("romn"), true), -0.2f);
}

}  // namespace
}  // namespace qz::fontaccess
