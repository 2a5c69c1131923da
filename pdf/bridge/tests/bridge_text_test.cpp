// Page characters, links, the outline and search.
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "bridge_fixture.h"

namespace {

// Each char becomes one UTF-16 unit by itself, with no decoding of multi-byte text, so the search
// words passed in must be plain ASCII.
std::u16string u16(const char* text) {
    std::u16string out;
    for (const char* c = text; *c; ++c) out.push_back(static_cast<char16_t>(*c));
    return out;
}

// The result points into s and dies with it. A temporary is fine inside one call, as in
// units(u16("absent")), because it lives until that full expression ends.
const unsigned short* units(const std::u16string& s) {
    return reinterpret_cast<const unsigned short*>(s.c_str());
}

class BridgeText : public BridgeTest {};

TEST_F(BridgeText, CharactersOfThePageInDisplayForm) {
    const long ref = open(textPdf_);
    const int count = getPageElementCount(ref, 0, false);
    // An ASSERT, because count sizes the vector and the index arithmetic below relies on it.
    ASSERT_GT(count, 30);
    std::vector<PAGE_ELEMENT> elements(static_cast<size_t>(count));
    const int n = getTextElements(ref, 0, 0, count - 1, elements.data());
    // The two line markers between the three lines are removed.
    ASSERT_EQ(n, count);
    std::string text;
    // Taking the markers out moves the later characters down, while n still equals the original
    // count, so the last two slots hold no text.
    for (int i = 0; i < n - 2; ++i) text.push_back(static_cast<char>(elements[i].ucharText));
    // "Hello World" and "Second line" are 11 characters each. That they join with nothing in
    // between shows that the marker at index 11 is gone.
    EXPECT_EQ(text.substr(0, 22), "Hello WorldSecond line");
    // Every character of a line shares the line's origin y: 60 points down, 83 page pixels.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(elements[i].lineY, elements[10].lineY) << i;
    // Page pixels are 100 to the inch: 60 points * 100 / 72 = 83.3. On the same scale an x of 55
    // lies about 40 points in.
    EXPECT_NEAR(elements[0].lineY, 83, 1);
    EXPECT_NEAR(elements[0].lineX, 55, 1);
    EXPECT_EQ(elements[5].rectW, 0);  // the space has no box
    EXPECT_GT(elements[0].rectW, 0);
    // y grows downwards here, so the top of the box has a smaller y than the line's origin.
    EXPECT_LT(elements[0].rectY, elements[0].lineY);
    // A range that starts before 0 or ends past count - 1 is refused whole with 0, not clipped to
    // the characters that exist.
    EXPECT_EQ(getTextElements(ref, 0, -1, 3, elements.data()), 0);
    EXPECT_EQ(getTextElements(ref, 0, 0, count + 5, elements.data()), 0);
}

TEST_F(BridgeText, CharacterCapOf7500) {
    // 7426 characters in 75 lines hold 74 line markers: 7500 in all.
    const long at = open(pdftest::writeManyCharsPdf(dir_, 7426));
    // One character more takes the total past 7500.
    const long over = open(pdftest::writeManyCharsPdf(dir_, 7427));
    EXPECT_EQ(getPageElementCount(at, 0, false), 7500);
    // A page over the cap reports 0, not a cut-off 7500, so to a caller it looks like a page
    // without text.
    EXPECT_EQ(getPageElementCount(over, 0, false), 0);
    PAGE_ELEMENT one{};
    // The cap is judged on the whole page: even a request for its first character alone yields
    // nothing.
    EXPECT_EQ(getTextElements(over, 0, 0, 0, &one), 0);
}

// Turning also moves the origin to the corner of the page box. At 0 degrees the box's left and
// bottom come off: x 300 - 100 = 200, y 400 - 50 = 350. At 90 degrees x comes from the old y, 400
// - 50 = 350, and y from the old x, 700 - 300 = 400.
TEST(BridgeUpright, QuarterTurnsAsATable) {
    const FPDFEMB_RECT box{100, 900, 700, 50};  // left, top, right, bottom
    // In order: the code, the origin's x and y, then left, top, right and bottom.
    const PAGE_CHAR_RECORD c{65, 300, 400, 290, 420, 310, 390};
    struct Row {
        int rotation;
        PAGE_CHAR_RECORD want;
        int result;
    };
    // The sides of the character's box trade places so that left stays below right and bottom
    // below top: at 180 degrees the new left is 700 - 310 = 390, taken from the old right. An
    // angle that is no quarter turn returns 2 and leaves the record as it was.
    const Row rows[] = {
        {0, {65, 200, 350, 190, 370, 210, 340}, 0},
        {90, {65, 350, 400, 340, 410, 370, 390}, 0},
        {180, {65, 400, 500, 390, 510, 410, 480}, 0},
        {270, {65, 500, 200, 480, 210, 510, 190}, 0},
        {45, c, 2},
    };
    for (const Row& row : rows) {
        // The function writes into its argument, so each row starts from a fresh copy.
        PAGE_CHAR_RECORD got = c;
        EXPECT_EQ(turnCharUpright(&got, box, row.rotation), row.result) << row.rotation;
        EXPECT_EQ(0, std::memcmp(&got, &row.want, sizeof got)) << row.rotation;
    }
}

// The box is the same for each glyph, with a right side of 30, which lets a test tell a kept box
// (30) from a cleared one (0).
PAGE_GLYPH_ELEMENT glyph(int index, int code, int y, int x = 0) {
    return PAGE_GLYPH_ELEMENT{index, code, x, y, 10, 20, 30, 5};
}

// The two passes depend on their order: cleanLines uses the markers to see where a line ends, so
// removeMarkers may take them out only afterwards.
TEST(BridgeLines, CrLfAndMarkersShareTheLineOriginAndGo) {
    // "ab" CR LF "c" marker marker "d": a CR LF pair in the middle, two markers in a row.
    std::vector<PAGE_GLYPH_ELEMENT> e = {glyph(0, 'a', 100, 1), glyph(1, 'b', 101, 2),
                                         glyph(2, 13, 300, 3),  glyph(3, 10, 301, 4),
                                         glyph(4, 'c', 200, 5), glyph(5, 2, 205, 6),
                                         glyph(6, 2, 206, 7),   glyph(7, 0x2029, 400, 8)};
    // The line's origin y is that of its last character before the pair: "b" at 101 overrides the
    // 100 of "a", and CR and LF take both x and y from "b".
    pdfbridge::cleanLines(e.data(), 8);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e[i].originY, 101) << i;  // the line up to the pair
    EXPECT_EQ(e[2].originX, 2);
    EXPECT_EQ(e[3].originX, 2);
    EXPECT_EQ(e[2].right, 0);      // CR and LF have no box
    EXPECT_EQ(e[4].originY, 200);  // "c" ends its line at the first marker
    EXPECT_EQ(e[7].code, 32);      // a paragraph separator reads as a space, keeping its box
    EXPECT_EQ(e[7].right, 30);
    pdfbridge::removeMarkers(e.data(), 8);
    // The first marker goes; the one right after it stays.
    const int codes[] = {'a', 'b', 13, 10, 'c', 2, 32, 0};
    // Slot 5, the first marker, is dropped; slots 6 and 7 move down to 5 and 6, and slot 7 becomes
    // empty with code 0.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e[i].code, codes[i]) << i;
    // The emptied slot still carries its own index while its other checked fields are zero.
    EXPECT_EQ(e[7].index, 7);
    EXPECT_EQ(e[7].originY, 0);
}

TEST(BridgeConvert, RectanglesAndAreas) {
    // Hundredths of a point, y up, become pixels, y down: (72000 - 7200) / 72 = 900.
    EXPECT_EQ(translateFoxitYCoordinate(7200, 72000), 900);
    // Both edge pixels count: x runs from 720 / 72 = 10 to 1440 / 72 = 20, a width of 11, and y
    // from 900 to 950, a height of 51.
    const Rectangle r = translateFoxitRectangle(FPDFEMB_RECT{720, 7200, 1440, 3600}, 72000);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 900);
    EXPECT_EQ(r.width, 11);
    EXPECT_EQ(r.height, 51);
    // With left equal to right the area is empty and the result is all zero, not one pixel wide.
    const Rectangle none = translateFoxitRectangle(FPDFEMB_RECT{5, 9, 5, 1}, 72000);
    EXPECT_EQ(none.x + none.y + none.width + none.height, 0);
    FPDFEMB_POINT corners[4] = {{10, 20}, {50, 22}, {48, 80}, {12, 78}};
    FPDFEMB_RECT out{};
    // The expected values are 12 - 2, 48 - 2, 78 - 3 and 22 - 3: the inner coordinate on each side
    // of this skewed area, less the offsets, and not its outer bounds.
    translateAreaPointsToRect(&out, corners, 2, 3);
    EXPECT_EQ(out.left, 10);
    EXPECT_EQ(out.right, 46);
    EXPECT_EQ(out.top, 75);
    EXPECT_EQ(out.bottom, 19);
}

TEST_F(BridgeText, LinksOfThePage) {
    const long ref = open(textPdf_);
    // Kind 1 counts link annotations and kind 2 the web addresses found in the text; the 3 below
    // is their sum.
    EXPECT_EQ(getPageElementCountFromLibrary(ref, 0, 1), 2);
    EXPECT_EQ(getPageElementCountFromLibrary(ref, 0, 2), 1);
    const int n = getPageElementCount(ref, 0, true);
    ASSERT_EQ(n, 3);
    std::vector<PAGE_LINK> links(3);
    ASSERT_EQ(getLinkElements(ref, 0, links.data()), 3);
    // Annotations come first, in the engine's order; the web link found in the text last.
    if (links[0].pageLinkType != 1) std::swap(links[0], links[1]);
    links[1].pageLinkIndex = 1;
    EXPECT_EQ(links[0].pageLinkType, 1);
    // Page numbers start at 0, so this link goes to the second page.
    EXPECT_EQ(links[0].destPageNumber, 1);
    EXPECT_EQ(links[0].urlString, nullptr);
    ASSERT_EQ(links[0].numberOfRectangles, 1);
    // [40 200 80 20] points on a 400-point page: hundredths y-up 4000..12000, 18000..20000.
    const Rectangle want = translateFoxitRectangle(FPDFEMB_RECT{4000, 20000, 12000, 18000}, 40000);
    EXPECT_EQ(links[0].boundsObject[0].x, want.x);
    EXPECT_EQ(links[0].boundsObject[0].y, want.y);
    EXPECT_EQ(links[0].boundsObject[0].width, want.width);
    EXPECT_EQ(links[0].boundsObject[0].height, want.height);
    EXPECT_EQ(links[1].pageLinkType, 2);
    EXPECT_STREQ(links[1].urlString, "http://qz.example/");
    EXPECT_EQ(links[1].destPageNumber, -1);
    EXPECT_EQ(links[2].pageLinkType, 2);
    EXPECT_STREQ(links[2].urlString, "http://example.com/a");
    EXPECT_EQ(links[2].pageLinkIndex, 2);
    // Both the address and the rectangles belong to the caller. A go-to link's address is null,
    // which free accepts.
    for (PAGE_LINK& l : links) {
        std::free(l.urlString);
        std::free(l.boundsObject);
    }
    // An unknown kind gives -1, so it can't be mistaken for a page with 0 elements.
    EXPECT_EQ(getPageElementCountFromLibrary(ref, 0, 9), -1);
}

// The data begins with a pointer in the machine's own size, and the text it points to is copied
// for the caller to free.
TEST(BridgeLinkData, PointersAreReadOnlyWithinTheData) {
    const char* url = "http://x/";
    unsigned char data[sizeof(char*) + 4] = {};
    // Copied bytewise because a char array need not be aligned for a pointer.
    std::memcpy(data, &url, sizeof url);
    char* copy = pdfbridge::copyPointedText(data, sizeof data);
    EXPECT_STREQ(copy, url);
    std::free(copy);
    // One byte short of a whole pointer: nothing may be read from it.
    EXPECT_EQ(pdfbridge::copyPointedText(data, sizeof(char*) - 1), nullptr);
    EXPECT_EQ(pdfbridge::copyPointedText(nullptr, 64), nullptr);
    const unsigned char none[sizeof(char*)] = {};
    EXPECT_EQ(pdfbridge::copyPointedText(none, sizeof none), nullptr);
}

// Too many links are cut off at the cap, unlike too many characters, which empty the page's count.
TEST_F(BridgeText, LinkAnnotationCapOf5000) {
    const long ref = open(pdftest::writeManyLinksPdf(dir_, 5003));
    EXPECT_EQ(getPageElementCountFromLibrary(ref, 0, 1), 5000);
}

TEST_F(BridgeText, OutlineFlattenedInDocumentOrder) {
    const long ref = open(textPdf_);
    TOC_PDF* toc = getTableOfContents(ref);
    ASSERT_NE(toc, nullptr);
    ASSERT_EQ(toc->count, 3);
    const char* titles[] = {"Chapter 1", "Section 1.1", "Chapter 2"};
    const int pages[] = {0, 1, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(toc->entries[i].title, titles[i]);
        // The size includes the terminating zero: "Chapter 1" has 9 characters and a size of 10.
        EXPECT_EQ(toc->entries[i].titleSize, static_cast<int>(std::strlen(titles[i])) + 1);
        EXPECT_EQ(toc->entries[i].pageNumber, pages[i]);
        // Titles are separate allocations reached through the table, so they have to be freed
        // before it.
        std::free(toc->entries[i].title);
    }
    std::free(toc);
    EXPECT_EQ(getTableOfContents(0), nullptr);
}

TEST_F(BridgeText, OutlineKeepsGoTosOnly) {
    // Entries: an empty title going to page 1, then a web address.
    const std::string path = pdftest::writeHandPdf(
        dir_ + "/outline.pdf", {{{0, 0, 100, 100}, 0, ""}, {{0, 0, 100, 100}, 0, ""}},
        "/Outlines 7 0 R",
        {"<< /Type /Outlines /First 8 0 R /Last 9 0 R >>",
         "<< /Title () /Parent 7 0 R /Next 9 0 R /Dest [5 0 R /Fit] >>",
         "<< /Title (Web) /Parent 7 0 R /Prev 8 0 R /A << /S /URI /URI (http://w.example/) >> >>"});
    const long ref = open(path);
    TOC_PDF* toc = getTableOfContents(ref);
    ASSERT_NE(toc, nullptr);
    // Only the entry with a page to go to is kept; the web address is dropped rather than listed
    // without a page.
    ASSERT_EQ(toc->count, 1);
    EXPECT_EQ(toc->entries[0].pageNumber, 0);
    // An empty title has size 0 and a null pointer; it doesn't count a terminating zero as other
    // titles do.
    EXPECT_EQ(toc->entries[0].titleSize, 0);
    EXPECT_EQ(toc->entries[0].title, nullptr);
    std::free(toc);
}

// The extra objects start at 5 with one page and at 7 with two, as in the test above, so adding a
// page to such a PDF shifts the numbers written in these strings.
TEST_F(BridgeText, CyclicOutlineEnds) {
    // Entry 7 names itself as its next sibling and its first child.
    const std::string path = pdftest::writeHandPdf(
        dir_ + "/cycle.pdf", {{{0, 0, 100, 100}, 0, ""}}, "/Outlines 5 0 R",
        {"<< /Type /Outlines /First 6 0 R /Last 6 0 R >>",
         "<< /Title (Loop) /Parent 5 0 R /Next 6 0 R /First 6 0 R /Dest [3 0 R /Fit] >>"});
    const long ref = open(path);
    TOC_PDF* toc = getTableOfContents(ref);
    ASSERT_NE(toc, nullptr);
    EXPECT_LE(toc->count, 1);  // the engine may refuse the looping entry
    for (int i = 0; i < toc->count; ++i) std::free(toc->entries[i].title);
    std::free(toc);
}

TEST_F(BridgeText, SearchForwardsBackwardsAndAcrossLines) {
    const long ref = open(textPdf_);
    int page = -1, index = -1;
    const std::u16string hello = u16("hello");
    // A start of -1 searches forwards from the beginning of the page, and the lower-case word also
    // finds capitals.
    ASSERT_TRUE(searchString(ref, 1, units(hello), -1, true, &page, &index));
    EXPECT_EQ(page, 1);
    EXPECT_EQ(index, 0);
    // Passing the last hit back in continues behind it, so the same match isn't found twice.
    ASSERT_TRUE(searchString(ref, 1, units(hello), index, true, &page, &index));
    EXPECT_EQ(index, 12);
    // There is no wrap-around: after the last match on the page the search fails.
    EXPECT_FALSE(searchString(ref, 1, units(hello), index, true, &page, &index));
    // Backwards, -1 means the end of the page, so the last match comes first.
    ASSERT_TRUE(searchString(ref, 1, units(hello), -1, false, &page, &index));
    EXPECT_EQ(index, 12);
    // On page 0 the match on the second line lies past one line marker, which is not counted.
    const std::u16string second = u16("second");
    ASSERT_TRUE(searchString(ref, 0, units(second), -1, true, &page, &index));
    EXPECT_EQ(index, 11);
    EXPECT_FALSE(searchString(ref, 0, units(u16("absent")), -1, true, &page, &index));
    EXPECT_FALSE(searchString(0, 0, units(hello), -1, true, &page, &index));
    stopSearch(ref, true);
    EXPECT_EQ(record(ref)->searchStop, 1);
}

}  // namespace
