// Tests of the Base64 encoder and decoder: known vectors, encoding in chunks, block ends and
// characters outside the alphabet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzds/Base64.h"

using namespace qzds;

namespace {

// Encodes in pieces of the given size (0: one call).
std::string encode(std::string const& data, std::size_t piece = 0) {
    Base64EncodeState state;
    base64InitEncodeState(&state);
    std::string out(4 * (data.size() + 2) / 3 + 8, '\0');
    int n = 0;
    // The step must not be 0; for empty data the loop does not run at all.
    if (piece == 0) piece = data.size() == 0 ? 1 : data.size();
    for (std::size_t at = 0; at < data.size(); at += piece) {
        int len = static_cast<int>(std::min(piece, data.size() - at));
        // The state carries an unfinished group of three bytes into the next call, and n keeps the
        // output contiguous.
        n += base64EncodeBlock(data.data() + at, len, out.data() + n, &state);
    }
    int end = base64EncodeBlockEnd(out.data() + n, &state);
    // The end count includes the terminating zero, so one is taken off: "ab" gives 2 + 3 - 1 = 4
    // characters.
    out.resize(static_cast<std::size_t>(n + end - 1));
    return out;
}

// Mirrors encode: one state runs through all the pieces, and the result is cut to the number of
// bytes the decoder reported. No end call is needed.
std::string decode(std::string const& text, std::size_t piece = 0) {
    Base64DecodeState state;
    base64InitDecodeState(&state);
    std::string out(text.size() * 3 / 4 + 4, '\0');
    int n = 0;
    if (piece == 0) piece = text.size() == 0 ? 1 : text.size();
    for (std::size_t at = 0; at < text.size(); at += piece) {
        int len = static_cast<int>(std::min(piece, text.size() - at));
        n += base64DecodeBlock(text.data() + at, len, out.data() + n, &state);
    }
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

// The lengths 0 to 6 cover each remainder of division by three, and so no padding, one and two
// padding characters.
TEST(Base64, KnownVectors) {
    struct Case {
        char const* plain;
        char const* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(encode(c.plain), c.encoded);
        EXPECT_EQ(decode(c.encoded), c.plain);
    }
}

// All 256 byte values are used. Pieces of 1, 2, 5 and 64 bytes end inside a three-byte group when
// encoding, so the state has to carry bits across calls; 3 is the aligned case.
TEST(Base64, PiecesGiveTheSameText) {
    std::string data;
    for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
    std::string whole = encode(data);
    for (std::size_t piece : {1u, 2u, 3u, 5u, 64u}) {
        EXPECT_EQ(encode(data, piece), whole) << piece;
        EXPECT_EQ(decode(whole, piece), data) << piece;
    }
}

TEST(Base64, BlockEndCounts) {
    Base64EncodeState state;
    char out[16];
    base64InitEncodeState(&state);
    EXPECT_EQ(base64EncodeBlock("abc", 3, out, &state), 4);
    EXPECT_EQ(base64EncodeBlockEnd(out, &state), 1);
    base64InitEncodeState(&state);
    // Two bytes are 16 bits: two full characters come out at once and 4 bits wait in the state.
    // The end call writes them as 'I', then '=' and the terminating zero, hence 3.
    EXPECT_EQ(base64EncodeBlock("ab", 2, out, &state), 2);
    EXPECT_EQ(base64EncodeBlockEnd(out, &state), 3);
    EXPECT_STREQ(out, "I=");
    base64InitEncodeState(&state);
    // One byte leaves 2 bits waiting, so the end call writes 'Q', two padding characters and the
    // zero, hence 4.
    EXPECT_EQ(base64EncodeBlock("a", 1, out, &state), 1);
    EXPECT_EQ(base64EncodeBlockEnd(out, &state), 4);
    EXPECT_STREQ(out, "Q==");
}

TEST(Base64, DecoderSkipsWhatIsNotInTheAlphabet) {
    EXPECT_EQ(decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(decode(" Z m 9 v "), "foo");
    // Padding does not stop the decoder or add bytes, even with foreign characters between.
    EXPECT_EQ(decode("Zm8={}==="), "fo");
    EXPECT_EQ(decode("Z{m|9~v"), "foo");
    EXPECT_EQ(base64DecodeValue('{'), -1);
    // Padding has its own negative code, apart from the -1 of characters outside the alphabet.
    EXPECT_EQ(base64DecodeValue('='), -2);
    // Where char is signed this value is negative, so it checks that the lookup copes with it.
    EXPECT_EQ(base64DecodeValue('\x80'), -1);
    // Alphabet values run from 0 to 63, and the first value past them yields the padding
    // character.
    EXPECT_EQ(base64EncodeValue(64), '=');
    EXPECT_EQ(base64EncodeValue(63), '/');
}

TEST(Base64, DecoderWritesOnlyCompletedBytes) {
    // A partial byte stays in the state and is never written past the count.
    Base64DecodeState state;
    base64InitDecodeState(&state);
    char out[4] = {'x', 'x', 'x', 'x'};
    // Three characters carry 18 bits, which is two whole bytes with 2 bits left in the state; "v"
    // adds the 6 bits that complete the third byte.
    EXPECT_EQ(base64DecodeBlock("Zm9", 3, out, &state), 2);
    EXPECT_EQ(out[2], 'x');
    EXPECT_EQ(base64DecodeBlock("v", 1, out + 2, &state), 1);
    EXPECT_EQ(std::string(out, 3), "foo");
}
