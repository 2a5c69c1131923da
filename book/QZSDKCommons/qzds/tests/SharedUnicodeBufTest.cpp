// Tests of the shared Unicode buffer: decoding of every encoding, sub-ranges, copies that
// share until changed, edits, offset maps and UTF-8 encoding.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qzds/SharedUnicodeBuf.h"

using namespace qzds;

namespace {

using Bytes = std::vector<unsigned char>;

// The size handed over is the byte count for each encoding, so a test can pass three bytes as
// UTF16 and leave half a unit at the end.
SharedUnicodeBuf make(Bytes const& bytes, EncodingType encoding = UTF8) {
    return SharedUnicodeBuf(bytes.data(), static_cast<unsigned int>(bytes.size()), encoding);
}

// The length comes from the string and not from a terminator, so multi-byte characters count by
// their bytes: "h\xC3\xA9llo" is six bytes long.
SharedUnicodeBuf make(std::string const& text) {
    return SharedUnicodeBuf(reinterpret_cast<unsigned char const*>(text.data()),
                            static_cast<unsigned int>(text.size()), UTF8);
}

// Steps the iterator one character at a time and asks it for its own end, as there is no end
// iterator to compare with. visitRest is tested apart from this path.
std::vector<unsigned int> codePoints(SharedUnicodeBuf const& buffer) {
    std::vector<unsigned int> out;
    for (auto it = buffer.begin(); !it.end(); ++it) out.push_back(*it);
    return out;
}

// A buffer without bytes gives a null pointer, which becomes an empty string here; otherwise
// byteLength sets the length, so no terminator is needed.
std::string text(SharedUnicodeBuf const& buffer) {
    unsigned char const* raw = buffer.getRawData();
    return raw == nullptr ? std::string()
                          : std::string(reinterpret_cast<char const*>(raw), buffer.byteLength());
}

}  // namespace

// Four bytes go in and three are counted, both as bytes and as characters. A default buffer has no
// bytes at all, and its iterator must start at its end.
TEST(SharedUnicodeBuf, TrailingZeroIsLeftOut) {
    auto buffer = make(Bytes{'a', 'b', 'c', 0});
    EXPECT_EQ(buffer.byteLength(), 3u);
    EXPECT_EQ(buffer.charLength(), 3u);
    SharedUnicodeBuf none;
    EXPECT_EQ(none.getRawData(), nullptr);
    EXPECT_EQ(none.charLength(), 0u);
    EXPECT_TRUE(none.begin().end());
}

struct DecodeCase {
    char const* name;
    EncodingType encoding;
    Bytes bytes;
    std::vector<unsigned int> expected;
};

// UTF16 and UTF32 are read high byte first: D8 3D DE 00 gives (0x3D << 10) + 0x200 + 0x10000 =
// 0x1F600. In UTF8 a lone continuation byte becomes '?', while a sequence that is cut or broken
// becomes a single 0xFFFD, and the byte that broke it is decoded again as its own character. A
// single zero byte at the end of UTF16 input stays and counts as half a unit.
TEST(SharedUnicodeBuf, DecodesEveryEncodingWithinItsBytes) {
    DecodeCase cases[] = {
        {"utf8 two chars", UTF8, {0xC3, 0xA9, 0x41}, {0xE9, 0x41}},
        {"utf8 lone continuation", UTF8, {0x80, 0x41}, {'?', 0x41}},
        {"utf8 four bytes", UTF8, {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}},
        {"utf8 cut at the end", UTF8, {0x41, 0xE2, 0x82}, {0x41, 0xFFFD}},
        {"utf8 lead of six at the end", UTF8, {0xFD}, {0xFFFD}},
        {"utf8 broken by ascii", UTF8, {0xE2, 0x41, 0x42}, {0xFFFD, 0x41, 0x42}},
        {"utf8 stops at zero", UTF8, {0x41, 0x00, 0x42, 0x43}, {0x41}},
        {"utf16 pair", UTF16, {0xD8, 0x3D, 0xDE, 0x00}, {0x1F600}},
        {"utf16 two units", UTF16, {0xFF, 0x01, 0xFF, 0x1F}, {0xFF01, 0xFF1F}},
        {"utf16 latin", UTF16, {0x00, 0x41, 0x00, 0x42}, {0x41, 0x42}},
        {"utf16 odd byte", UTF16, {0x00, 0x41, 0x00}, {0x41, 0xFFFD}},
        {"utf16 high surrogate at end", UTF16, {0x00, 0x41, 0xD8, 0x3D}, {0x41, 0xD83D}},
        {"utf32", UTF32, {0x00, 0x01, 0xF6, 0x00, 0x00, 0x00, 0x00, 0x41}, {0x1F600, 0x41}},
        {"utf32 short tail", UTF32, {0x00, 0x00, 0x00, 0x41, 0x00, 0x00}, {0x41, 0xFFFD}},
        {"ascii", ASCII, {'h', 'i', 0xFF}, {'h', 'i', 0xFF}},
    };
    // The count is checked next to the decoded list because charLength must agree with the
    // iterator on replacements too: E2 82 at the end is one character, not two.
    for (auto const& c : cases) {
        auto buffer = make(c.bytes, c.encoding);
        EXPECT_EQ(codePoints(buffer), c.expected) << c.name;
        EXPECT_EQ(buffer.charLength(), c.expected.size()) << c.name;
    }
}

// What the one-character decoder gives, character by character, up to a zero character.
std::vector<unsigned int> decodedOneByOne(Bytes const& bytes, EncodingType encoding) {
    std::vector<unsigned int> out;
    Decoder decoder = decoderFor(encoding);
    unsigned char const* cursor = bytes.data();
    unsigned char const* end = bytes.data() + bytes.size();
    // The loop ends only because each decoder call moves the cursor forward. An empty vector makes
    // no call.
    while (cursor < end) {
        unsigned int c = decoder(bytes.data(), &cursor, end);
        if (c == 0) break;
        out.push_back(c);
    }
    return out;
}

// The seed is fixed and the values are reduced with %, not with a distribution, so the same bytes
// come up on each run and a failing round can be repeated from its number.
TEST(SharedUnicodeBuf, BulkWalkAndCountAgreeWithTheDecoders) {
    // Random text mixing ASCII, zero bytes, continuation bytes and lead bytes, each encoding;
    // the walk also starts after a few characters were stepped over one by one.
    std::mt19937 random(88);
    const EncodingType encodings[] = {UTF8, ASCII, UTF16, UTF32};
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 0 to 39, which covers the empty buffer and UTF16 or UTF32 input that
        // ends inside a unit.
        Bytes bytes(random() % 40);
        for (auto& b : bytes) {
            // One byte in six is 0x80 or above, one in six is zero or 0x7F in equal parts, and the
            // rest are printable ASCII, 0x20 to 0x7E. Zero bytes are thus rare enough for the text
            // before them to have some length.
            switch (random() % 6) {
                case 0:
                    b = static_cast<unsigned char>(0x80 + random() % 0x80);
                    break;
                case 1:
                    b = static_cast<unsigned char>(random() % 2 ? 0 : 0x7F);
                    break;
                default:
                    b = static_cast<unsigned char>(0x20 + random() % 0x5F);
                    break;
            }
        }
        for (EncodingType encoding : encodings) {
            auto buffer = make(bytes, encoding);
            const unsigned int raw = buffer.byteLength();
            // The buffer may have dropped a trailing zero, so the expected list is built from the
            // bytes it kept and not from those passed in.
            Bytes kept(bytes.begin(), bytes.begin() + raw);
            const std::vector<unsigned int> expected = decodedOneByOne(kept, encoding);
            EXPECT_EQ(buffer.charLength(), expected.size()) << round << "/" << encoding;
            EXPECT_EQ(countCharacters(decoderFor(encoding), kept.data(), kept.data() + raw),
                      expected.size());
            const unsigned int skip = static_cast<unsigned int>(random() % 4);
            auto it = buffer.begin();
            std::vector<unsigned int> walked;
            // The characters stepped over go into the same list that visitRest later fills, so a
            // bulk walk that restarts, skips or repeats a character makes the list differ from the
            // expected one. Short text ends the stepping early.
            for (unsigned int i = 0; i < skip && !it.end(); ++i, ++it) walked.push_back(*it);
            const size_t stepped = walked.size();
            // visitRest returns the characters of this call alone, hence the subtraction of the
            // stepped ones below, and it must leave the iterator at its end.
            unsigned int visited = it.visitRest([&](unsigned int c) { walked.push_back(c); });
            EXPECT_EQ(walked, expected) << round << "/" << encoding;
            EXPECT_EQ(visited, expected.size() - stepped);
            EXPECT_TRUE(it.end());
        }
    }
}

// The inputs are two bytes of four, three of six, half a UTF16 unit, a high surrogate with half of
// its partner, and three bytes of a UTF32 unit.
TEST(SharedUnicodeBuf, DecodersNeverReadPastTheirEnd) {
    // Each decoder gets a heap block holding only the truncated sequence.
    struct Case {
        Decoder decoder;
        Bytes bytes;
    } cases[] = {
        {utf8to32, {0xF0, 0x9F}},        {utf8to32, {0xFC, 0x80, 0x80}},  {utf16to32, {0xD8}},
        {utf16to32, {0xD8, 0x3D, 0xDE}}, {utf32to32, {0x00, 0x01, 0xF6}},
    };
    for (auto const& c : cases) {
        // The block has exactly the size of the input, so a memory checker can report a read of
        // even one byte beyond it; spare room would hide that.
        auto* block = new unsigned char[c.bytes.size()];
        std::copy(c.bytes.begin(), c.bytes.end(), block);
        unsigned char const* cursor = block;
        unsigned char const* end = block + c.bytes.size();
        unsigned int value = c.decoder(block, &cursor, end);
        // Both bounds matter to callers that loop while cursor < end: a cursor that stays put
        // would loop forever, and one past the end would lead to reads outside the block.
        EXPECT_LE(cursor, end);
        EXPECT_GT(cursor, block);
        // D8 3D DE is left out here because its first unit is complete, so the result need not be
        // the replacement character. The single byte D8 has no full unit and must give it.
        if (c.decoder != utf16to32 || c.bytes.size() == 1) {
            EXPECT_EQ(value, kReplacementCharacter);
        }
        delete[] block;
    }
}

TEST(SharedUnicodeBuf, SubRangeSharesUntilChanged) {
    auto source = make(std::string("h\xC3\xA9llo w\xC3\xB6rld"));
    // The last argument makes start and count characters. Character 2 is byte 3, as é takes two
    // bytes; as a byte offset, 2 would fall inside é.
    SharedUnicodeBuf view(source, 2, 3, true);  // "llo"
    EXPECT_EQ(text(view), "llo");
    EXPECT_EQ(view.charLength(), 3u);
    EXPECT_TRUE(view.sharesBytesWith(source));
    EXPECT_TRUE(view.hasSplitFront());
    EXPECT_TRUE(view.hasSplitBack());
    // The append is what parts the view from its source: it must get bytes of its own, after which
    // its front is no longer split, and the source keeps its text.
    view.appendText(reinterpret_cast<unsigned char const*>("!"), 1);
    EXPECT_EQ(text(view), "llo!");
    EXPECT_EQ(view.charLength(), 4u);
    EXPECT_FALSE(view.sharesBytesWith(source));
    EXPECT_EQ(text(source), "h\xC3\xA9llo w\xC3\xB6rld");
    EXPECT_FALSE(view.hasSplitFront());
}

// A count of 0 means everything only from start 0; from 3 it gives an empty view. A start at or
// past the end gives an empty view as well, and a count that is too large is clipped, so 4 and 100
// give "ef".
TEST(SharedUnicodeBuf, SubRangeBounds) {
    auto source = make(std::string("abcdef"));
    struct Case {
        unsigned int start, count;
        bool chars;
        char const* expected;
    } cases[] = {
        {0, 0, true, "abcdef"},  // a count of 0 from the start: everything
        {0, 0, false, "abcdef"}, {2, 2, false, "cd"}, {4, 100, true, "ef"},
        {6, 2, true, ""},        {9, 2, false, ""},   {3, 0, true, ""},
    };
    for (auto const& c : cases) {
        SharedUnicodeBuf view(source, c.start, c.count, c.chars);
        EXPECT_EQ(text(view), c.expected) << c.start << "+" << c.count;
        EXPECT_EQ(view.charLength(), std::string(c.expected).size());
    }
}

TEST(SharedUnicodeBuf, EditingTheSourceNeverChangesItsCopies) {
    auto source = make(std::string("abcdef"));
    SharedUnicodeBuf copy(source);
    SharedUnicodeBuf view(source, 1, 3, true);
    // The deletion covers the very bytes that the view shows, so removing them in place would
    // damage both the copy and the view.
    ASSERT_EQ(source.deleteText(0, 4), kOk);
    EXPECT_EQ(text(source), "ef");
    EXPECT_EQ(text(copy), "abcdef");
    EXPECT_EQ(text(view), "bcd");
    ASSERT_EQ(source.insertText(reinterpret_cast<unsigned char const*>("XY"), 2, 1, UTF8), kOk);
    EXPECT_EQ(text(source), "eXYf");
    EXPECT_EQ(text(copy), "abcdef");
    source.appendText(reinterpret_cast<unsigned char const*>("zz"), 2);
    EXPECT_EQ(text(copy), "abcdef");
    EXPECT_EQ(text(view), "bcd");
}

// The iterator goes on over the text as it was when it was taken. The buffer itself starts with
// "cdef" by then, so an iterator reading the current bytes would not see "abc".
TEST(SharedUnicodeBuf, IteratorSurvivesAChangeOfItsBuffer) {
    auto buffer = make(std::string("abc"));
    auto it = buffer.begin();
    buffer.appendText(reinterpret_cast<unsigned char const*>("defghijklmnopqrstuvwxyz"), 23);
    buffer.deleteText(0, 2);
    std::string seen;
    for (; !it.end(); ++it) seen += static_cast<char>(*it);
    EXPECT_EQ(seen, "abc");
}

TEST(SharedUnicodeBuf, InsertAndDeleteResults) {
    auto buffer = make(std::string("h\xC3\xA9llo"));
    // Positions are characters: 5 is the end of this text although it is six bytes long, and as a
    // byte offset it would still point at the 'o'.
    EXPECT_EQ(buffer.deleteText(5, 1), kInvalidArgument);  // at the end
    EXPECT_EQ(buffer.deleteText(1, 0), kInvalidArgument);
    Bytes utf16{0x00, 0x41};
    EXPECT_EQ(buffer.insertText(utf16.data(), 2, 0, UTF16), kWrongKind);
    EXPECT_EQ(buffer.insertText(nullptr, 2, 0, UTF8), kInvalidArgument);
    // The four refused calls above must leave both text and count as they were.
    EXPECT_EQ(text(buffer), "h\xC3\xA9llo");
    EXPECT_EQ(buffer.charLength(), 5u);
    EXPECT_EQ(buffer.deleteText(1, 1), kOk);  // the two-byte é
    EXPECT_EQ(text(buffer), "hllo");
    EXPECT_EQ(buffer.charLength(), 4u);
    // A count beyond the end is clipped, and below an insert position beyond the end appends.
    EXPECT_EQ(buffer.deleteText(2, 99), kOk);
    EXPECT_EQ(text(buffer), "hl");
    EXPECT_EQ(buffer.insertText(reinterpret_cast<unsigned char const*>("!"), 1, 50, UTF8), kOk);
    EXPECT_EQ(text(buffer), "hl!");
    SharedUnicodeBuf empty;
    // Deleting from an empty buffer succeeds, unlike deleting at the end of one that has text.
    EXPECT_EQ(empty.deleteText(0, 1), kOk);
    EXPECT_EQ(empty.insertText(reinterpret_cast<unsigned char const*>("a"), 1, 0, UTF8), kOk);
    EXPECT_EQ(text(empty), "a");
}

TEST(SharedUnicodeBuf, AppendUpdatesTheCachedCount) {
    auto buffer = make(std::string("ab"));
    // Asking for the count before the append matters, as it gives the buffer a count to keep up to
    // date. The four bytes appended are two characters, so 2 must become 4 and not 6.
    EXPECT_EQ(buffer.charLength(), 2u);
    buffer.appendText(reinterpret_cast<unsigned char const*>("\xC3\xA9\xC3\xA9"), 4);
    EXPECT_EQ(buffer.charLength(), 4u);
    EXPECT_EQ(buffer.byteLength(), 6u);
    SharedUnicodeBuf none;
    none.appendText(reinterpret_cast<unsigned char const*>("xy\0"), 3);
    EXPECT_EQ(text(none), "xy");
}

TEST(SharedUnicodeBuf, OffsetMaps) {
    auto buffer = make(std::string("a\xC3\xA9\xE2\x82\xAC"));  // a é €
    EXPECT_EQ(SharedUnicodeBuf::getByteOffsetForCharacterOffset(buffer, 0), 0u);
    EXPECT_EQ(SharedUnicodeBuf::getByteOffsetForCharacterOffset(buffer, 2), 3u);
    EXPECT_EQ(SharedUnicodeBuf::getByteOffsetForCharacterOffset(buffer, 10), 6u);
    std::vector<unsigned int> map;
    EXPECT_EQ(SharedUnicodeBuf::getCharOffsetToByteOffsetMap(buffer, map), 0);
    // One entry per character gives its first byte, and a last entry gives the byte length, so the
    // size of character i is map[i + 1] - map[i]: for € that is 6 - 3 = 3.
    EXPECT_EQ(map, (std::vector<unsigned int>{0, 1, 3, 6}));
    EXPECT_EQ(buffer.calculateCharCount(1), 2u);
    EXPECT_EQ(buffer.calculateCharCount(6), 0u);
    unsigned char raw[4];
    // The limit is in bytes and may cut a character: the fourth byte is only the first of the
    // three in €.
    EXPECT_EQ(buffer.debugContentUTF8(raw, 4), 4);
    EXPECT_EQ(raw[3], 0xE2);
}

TEST(SharedUnicodeBuf, EncodesUtf8) {
    struct Case {
        unsigned int cp;
        Bytes expected;
    } cases[] = {
        {0x41, {0x41}},
        {0xE9, {0xC3, 0xA9}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x3FFFFFF, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
    };
    for (auto const& c : cases) {
        // Six bytes for the longest form and one for the zero that utf32to8 writes after it. The
        // returned pointer is at that zero, so it also marks the end of the encoded bytes.
        unsigned char out[7];
        unsigned char* end = SharedUnicodeBuf::utf32to8(c.cp, out);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(*end, 0);
        EXPECT_EQ(Bytes(out, end), c.expected) << std::hex << c.cp;
        // Round trip through the decoder.
        unsigned char const* cursor = out;
        EXPECT_EQ(utf8to32(out, &cursor, end), c.cp);
    }
    unsigned char out[7];
    // Six bytes carry 31 bits at most, so the first value that needs 32 is refused with null.
    EXPECT_EQ(SharedUnicodeBuf::utf32to8(0x80000000u, out), nullptr);
}
