// The SDK text buffer: its edits answer SDK codes, copies stay apart, encodings carry over.
#include <gtest/gtest.h>

#include <string>

#include "storage/SharedUnicodeBuf.h"

namespace {

using qzsdk::SharedUnicodeBuf;

SharedUnicodeBuf make(std::string const& text) {
    // The length is counted in bytes, so an accented letter adds two.
    return SharedUnicodeBuf(reinterpret_cast<std::uint8_t const*>(text.data()),
                            static_cast<unsigned>(text.size()), qzds::UTF8);
}

// Walks the buffer character by character and writes each as UTF-8, so buffers can be compared
// with plain strings. utf32to8 returns the place after the last byte it wrote, which gives the
// length to append.
std::string text(SharedUnicodeBuf const& buffer) {
    std::string out;
    for (auto it = buffer.begin(); !it.end(); ++it) {
        unsigned char bytes[7];
        unsigned char* end = qzds::SharedUnicodeBuf::utf32to8(*it, bytes);
        out.append(reinterpret_cast<char*>(bytes), reinterpret_cast<char*>(end));
    }
    return out;
}

TEST(SdkUnicodeBuf, EditsAnswerSdkCodes) {
    // Five characters in six bytes, so a position counted in bytes would differ from one counted
    // in characters after the accent.
    auto buffer = make("h\xC3\xA9llo");  // "héllo"
    std::uint8_t const x[] = {'X'};
    std::uint16_t const wide[] = {'Y'};
    struct Case {
        char const* name;
        int code;
        // A plain function pointer takes only lambdas that capture nothing, so the two source
        // arrays are passed as arguments.
        int (*edit)(SharedUnicodeBuf&, std::uint8_t const*, std::uint16_t const*);
        char const* after;
    };
    // The rows share one buffer and run in order, each starting from the text the row before left,
    // so they cannot be moved freely. Positions count characters: inserting at 2 puts X behind the
    // two-byte accent, deleting two from 1 takes the accent and X, and deleting nine from 2 cuts
    // hllo to hl. A refused edit leaves the text as it was.
    Case const cases[] = {
        {"delete none", 38, [](SharedUnicodeBuf& b, auto, auto) { return b.deleteText(1, 0); },
         "h\xC3\xA9llo"},
        {"delete from past the end", 38,
         [](SharedUnicodeBuf& b, auto, auto) { return b.deleteText(7, 1); }, "h\xC3\xA9llo"},
        {"insert nothing", 38,
         [](SharedUnicodeBuf& b, auto, auto) { return b.insertText(nullptr, 0, 0, qzds::UTF8); },
         "h\xC3\xA9llo"},
        {"insert another encoding", 19,
         [](SharedUnicodeBuf& b, auto, std::uint16_t const* w) {
             return b.insertText(reinterpret_cast<std::uint8_t const*>(w), 2, 0, qzds::UTF16);
         },
         "h\xC3\xA9llo"},
        {"insert after the accent", 0,
         [](SharedUnicodeBuf& b, std::uint8_t const* d, auto) {
             return b.insertText(d, 1, 2, qzds::UTF8);
         },
         "h\xC3\xA9Xllo"},
        {"delete the accent and X", 0,
         [](SharedUnicodeBuf& b, auto, auto) { return b.deleteText(1, 2); }, "hllo"},
        {"delete running past the end stops there", 0,
         [](SharedUnicodeBuf& b, auto, auto) { return b.deleteText(2, 9); }, "hl"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.edit(buffer, x, wide), c.code) << c.name;
        EXPECT_EQ(text(buffer), c.after) << c.name;
    }
    EXPECT_EQ(buffer.charLength(), 2u);
    EXPECT_EQ(SharedUnicodeBuf::toSdkResult(0x81000002), 13);
    EXPECT_EQ(SharedUnicodeBuf::toSdkResult(0x81000003), 2);
    // A code without a mapping of its own comes out as 1.
    EXPECT_EQ(SharedUnicodeBuf::toSdkResult(12345), 1);
}

TEST(SdkUnicodeBuf, CopiesAndRangesStayApartFromEdits) {
    auto source = make("reading");
    SharedUnicodeBuf copy(source);
    // Takes the characters at 1 to 3 of reading, which are ead.
    SharedUnicodeBuf range(source, 1, 3, true);
    std::uint8_t const more[] = {'!'};
    ASSERT_EQ(copy.insertText(more, 1, 99, qzds::UTF8), 0);  // past the end appends
    EXPECT_EQ(text(copy), "reading!");
    EXPECT_EQ(text(source), "reading");
    EXPECT_EQ(text(range), "ead");
    // This removes read, and with it the characters the range was made from, yet the range must
    // still give ead.
    ASSERT_EQ(source.deleteText(0, 4), 0);
    EXPECT_EQ(text(source), "ing");
    EXPECT_EQ(text(range), "ead");

    std::uint16_t const wide[] = {'a', 0x4E2D};
    // The size is in bytes here too: four bytes make two UTF-16 characters.
    SharedUnicodeBuf utf16(reinterpret_cast<std::uint8_t const*>(wide), sizeof wide, qzds::UTF16);
    EXPECT_EQ(utf16.getEncoding(), 2);
    EXPECT_EQ(utf16.charLength(), 2u);
}

}  // namespace
