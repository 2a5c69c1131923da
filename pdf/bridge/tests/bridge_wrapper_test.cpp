// The native document interface's JSON replies and its page drawing, zoom and dithering.
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge_fixture.h"
#include "drawing_state.h"
#include "foxitwrapper.h"

namespace {

// Takes a reply: it must be what cJSON's formatted printer makes of its own parse.
cJSON* reply(char* text) {
    // EXPECT and an early return, because gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_NE(text, nullptr);
    // A null node instead of a null pointer lets the caller's lookups fail one by one and its
    // cJSON_Delete work as usual.
    if (text == nullptr) return cJSON_CreateNull();
    cJSON* parsed = cJSON_Parse(text);
    EXPECT_NE(parsed, nullptr) << text;
    char* again = cJSON_Print(parsed);
    EXPECT_STREQ(again, text);
    std::free(again);
    // The reply text is used up here; the parsed tree goes to the caller, who must cJSON_Delete
    // it.
    std::free(text);
    return parsed;
}

// A member that is absent fails twice: once here by name, and again at the caller, since no test
// expects -12345.
double number(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    EXPECT_TRUE(cJSON_IsNumber(item)) << name;
    return item != nullptr ? item->valuedouble : -12345;
}

// Names are listed in printed order with a comma after each, so a comparison pins the order of the
// members as well as their presence. Only objects may be passed: array items have no name.
std::string memberNames(const cJSON* object) {
    std::string names;
    for (const cJSON* item = object->child; item != nullptr; item = item->next) {
        names += std::string(item->string) + ",";
    }
    return names;
}

// Books opened through the interface are kept in wrapped_, apart from the base class's opened_,
// because they have to be closed through the interface too: that also releases the shared
// renderer.
class Wrapper : public BridgeTest {
  protected:
    void TearDown() override {
        for (long ref : wrapped_) wrapper_.nativeCloseBook(static_cast<double>(ref));
        // Pan and zoom and the contrast level live outside the wrapper object, so a value left
        // behind would change the tests that follow.
        wrapper_.nativeSetPanAndZoom(0);
        wrapper_.nativeSetContrast(0);
        BridgeTest::TearDown();
    }

    // The reference is checked in both forms, the out parameter and the reply's number. It travels
    // as a double, which holds whole numbers exactly up to 2^53.
    double openBook(const std::string& path) {
        long ref = 0;
        cJSON* r = reply(wrapper_.nativeOpenBook(path.c_str(), nullptr, ref));
        EXPECT_EQ(number(r, "errorCode"), 0);
        EXPECT_EQ(number(r, "docReference"), static_cast<double>(ref));
        cJSON_Delete(r);
        wrapped_.push_back(ref);
        return static_cast<double>(ref);
    }

    FoxitWrapper wrapper_;
    std::vector<long> wrapped_;
};

TEST_F(Wrapper, OpenRepliesExactly) {
    // An arbitrary value that shows whether the call writes to ref.
    long ref = 77;
    // A null path is turned down before anything is touched: ref keeps its 77 and no renderer is
    // made.
    char* text = wrapper_.nativeOpenBook(nullptr, "", ref);
    EXPECT_STREQ(text,
                 "{\n\t\"docReference\":\t0,\n\t\"errorCode\":\t1,\n\t\"pageCount\":\t0,\n\t"
                 "\"hasTOC\":\t0\n}");
    std::free(text);
    EXPECT_EQ(ref, 77);
    EXPECT_EQ(theCachedRender, nullptr);
    // Switched on only so that the reset to 0 checked below can be seen.
    wrapper_.nativeSetPanAndZoom(1);
    text = wrapper_.nativeOpenBook((dir_ + "/none.pdf").c_str(), nullptr, ref);
    EXPECT_STREQ(text,
                 "{\n\t\"docReference\":\t0,\n\t\"errorCode\":\t5,\n\t\"pageCount\":\t0,\n\t"
                 "\"hasTOC\":\t0\n}");
    std::free(text);
    // A path that can't be opened gets further than a null one: ref is set to 0, a renderer exists
    // and pan and zoom is off again.
    EXPECT_EQ(ref, 0);
    EXPECT_NE(theCachedRender, nullptr);
    EXPECT_EQ(pdfbridge::panAndZoom(), 0);
    // Closing releases the renderer even with reference 0, so a failed open can be cleaned up the
    // same way.
    wrapper_.nativeCloseBook(0);
    EXPECT_EQ(theCachedRender, nullptr);
    EXPECT_EQ(initedCachedRender, 0);
}

TEST_F(Wrapper, ReferencesTravelWhole) {
    const double doc = openBook(textPdf_);
    EXPECT_GT(doc, 4294967296.0);  // a record address above 32 bits
    EXPECT_EQ(wrapper_.nativeGetPageCount(doc), 2);
    EXPECT_TRUE(wrapper_.nativeHasTOC(doc));
    // Cut to its lower 32 bits the reference names no open document, and the count is 0.
    EXPECT_EQ(wrapper_.nativeGetPageCount(
                  static_cast<double>(static_cast<int32_t>(static_cast<int64_t>(doc)))),
              0);
    // With the last argument 1 the count is of links: two annotations and one address in the text.
    EXPECT_EQ(wrapper_.nativeGetElementCount(doc, 0, 1), 3);
    // A second open replaces the renderer (the first is released, not leaked).
    FoxitCachedRender* first = theCachedRender;
    openBook(textPdf_);
    EXPECT_NE(theCachedRender, nullptr);
    (void)first;
}

TEST_F(Wrapper, PageInformation) {
    const std::string path = pdftest::writeHandPdf(
        dir_ + "/info.pdf", {{{0, 0, 300, 400}, 0, "0 g 50 100 100 200 re f"}});
    const double doc = openBook(path);
    cJSON* info = reply(wrapper_.nativeGetPageInfo(doc, 0));
    EXPECT_EQ(memberNames(info),
              "actualWidth,actualHeight,scaleFactor,pageHeight,pageWidth,leftMargin,rightMargin,"
              "topMargin,bottomMargin,");
    // 300 points * 100 / 72 = 416.7 and 400 points = 555.6, both cut to whole pixels.
    EXPECT_EQ(number(info, "actualWidth"), 416);
    EXPECT_EQ(number(info, "actualHeight"), 555);
    // The rectangle spans 50..150 points across, so the left margin is 50 points = 69 pixels and
    // the right one is 416 - 208 = 208.
    EXPECT_EQ(number(info, "leftMargin"), 69);
    EXPECT_EQ(number(info, "rightMargin"), 208);
    EXPECT_EQ(number(info, "topMargin"), 138);
    // One more than the top margin although both are 100 points: the rectangle's lower edge lies
    // 300 points down, at pixel 416, and 555 - 416 = 139.
    EXPECT_EQ(number(info, "bottomMargin"), 139);
    EXPECT_EQ(number(info, "scaleFactor"), 0);
    cJSON_Delete(info);
    cJSON* scaled = reply(wrapper_.nativeGetScaledPageInfo(doc, 0, 800, 600, 1.5));
    EXPECT_EQ(number(scaled, "scaleFactor"), 1.5);
    EXPECT_GT(number(scaled, "pageWidth"), 416);
    cJSON_Delete(scaled);
    scaled = reply(wrapper_.nativeGetScaledPageInfo(0, 0, 800, 600, 1.5));
    // For a reference that isn't open every member is present but zero, including the scale factor
    // that was passed in.
    for (const cJSON* item = scaled->child; item != nullptr; item = item->next) {
        EXPECT_EQ(item->valuedouble, 0) << item->string;
    }
    cJSON_Delete(scaled);
}

TEST_F(Wrapper, LinksFillAtMostTheCallersCount) {
    const double doc = openBook(textPdf_);
    int filled = -1;
    // The page holds three links, but the count passed in limits the array, and filled reports how
    // many entries are real.
    cJSON* links = reply(wrapper_.nativeGetLinkElements(doc, 0, 2, filled));
    EXPECT_EQ(filled, 2);
    ASSERT_EQ(cJSON_GetArraySize(links), 2);
    const cJSON* first = cJSON_GetArrayItem(links, 0);
    EXPECT_EQ(
        memberNames(first),
        "pageLinkIndex,pageLinkType,destPageNumber,numberOfRectangles,boundsObject,urlString,");
    // The engine may list the two annotations in either order, so the loop tells them apart by
    // type and this flag makes sure that the go-to link was among them.
    bool sawGoTo = false;
    for (int i = 0; i < 2; ++i) {
        const cJSON* link = cJSON_GetArrayItem(links, i);
        EXPECT_EQ(number(link, "pageLinkIndex"), i);
        // The rectangles are a string that holds JSON of its own, so they need a second parse and
        // a second cJSON_Delete.
        const char* bounds = cJSON_GetObjectItem(link, "boundsObject")->valuestring;
        cJSON* rects = cJSON_Parse(bounds);
        ASSERT_EQ(cJSON_GetArraySize(rects), 1);
        EXPECT_EQ(memberNames(rects->child), "rectH,rectW,rectX,rectY,");
        // The link covers 40..120 points across and starts 200 points down: x 55 to 166 gives a
        // width of 112, y 277 to 305 a height of 29.
        EXPECT_EQ(number(rects->child, "rectX"), 55);
        EXPECT_EQ(number(rects->child, "rectH"), 29);
        if (number(link, "pageLinkType") == 1) {
            sawGoTo = true;
            EXPECT_EQ(number(link, "destPageNumber"), 1);
            // A go-to link has no address, and the reply then prints the word dummy, not a JSON
            // null.
            EXPECT_STREQ(cJSON_GetObjectItem(link, "urlString")->valuestring, "dummy");
            EXPECT_EQ(number(rects->child, "rectY"), 277);
            EXPECT_EQ(number(rects->child, "rectW"), 112);
        } else {
            EXPECT_STREQ(cJSON_GetObjectItem(link, "urlString")->valuestring, "http://qz.example/");
            EXPECT_EQ(number(rects->child, "rectW"), 140);
        }
        cJSON_Delete(rects);
    }
    EXPECT_TRUE(sawGoTo);
    cJSON_Delete(links);
    // A negative count is answered like an empty request, with a bare empty array.
    char* none = wrapper_.nativeGetLinkElements(doc, 0, -3, filled);
    EXPECT_STREQ(none, "[]");
    std::free(none);
    // Room for more than the page holds: the rest print empty.
    links = reply(wrapper_.nativeGetLinkElements(doc, 1, 1, filled));
    // Page 1 has no links, yet the array still has the one entry asked for, so a reader must go by
    // filled and not by the array's size.
    EXPECT_EQ(filled, 0);
    const cJSON* empty = cJSON_GetArrayItem(links, 0);
    EXPECT_STREQ(cJSON_GetObjectItem(empty, "boundsObject")->valuestring, "[]");
    EXPECT_STREQ(cJSON_GetObjectItem(empty, "urlString")->valuestring, "dummy");
    cJSON_Delete(links);
}

TEST_F(Wrapper, TextElementsOutlineNamesAndSearch) {
    const double doc = openBook(textPdf_);
    char* none = wrapper_.nativeGetTextElements(doc, 0, 0);
    EXPECT_STREQ(none, "[]");
    std::free(none);
    cJSON* text = reply(wrapper_.nativeGetTextElements(doc, 0, 5));
    ASSERT_EQ(cJSON_GetArraySize(text), 5);
    EXPECT_EQ(memberNames(text->child), "ucharText,lineX,lineY,rectX,rectY,rectW,rectH,");
    EXPECT_EQ(number(text->child, "ucharText"), 'H');
    cJSON_Delete(text);
    text = reply(wrapper_.nativeGetTextElements(doc, 1, 500));  // more than the page holds
    // The array has as many entries as were asked for; those past the page's text are zeros.
    EXPECT_EQ(number(cJSON_GetArrayItem(text, 499), "lineY"), 0);
    cJSON_Delete(text);

    std::vector<char*> titles;
    // The titles don't appear in the JSON: they come back in the vector, in the same order as the
    // entries, and the caller frees them.
    cJSON* toc = reply(wrapper_.nativeGetTOC(doc, titles));
    ASSERT_EQ(cJSON_GetArraySize(toc), 3);
    EXPECT_EQ(memberNames(toc->child), "pageNumber,titleSize,");
    EXPECT_EQ(number(cJSON_GetArrayItem(toc, 1), "pageNumber"), 1);
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_STREQ(titles[1], "Section 1.1");
    for (char* t : titles) std::free(t);
    cJSON_Delete(toc);

    std::vector<PageNameStruct> names;
    char* first = wrapper_.nativeGetAllPageNames(doc, 2, names);
    EXPECT_STREQ(first, "[{\n\t\t\"titleSize\":\t6\n\t}, {\n\t\t\"titleSize\":\t3\n\t}]");
    std::free(first);
    // Names are appended to the vector and the reply prints all of it: two from the first call and
    // two from this one make 4. A caller who wants one call's names must pass an empty vector.
    cJSON* both = reply(wrapper_.nativeGetAllPageNames(doc, 2, names));
    EXPECT_EQ(cJSON_GetArraySize(both), 4);
    cJSON_Delete(both);
    for (PageNameStruct& n : names) std::free(n.name);

    // There is no terminating zero. The X stands right behind the word, so the search finds
    // "hello" only if it keeps to the length of 5.
    const unsigned short hello[] = {'h', 'e', 'l', 'l', 'o', 'X'};
    char* found = wrapper_.nativeSearchString(doc, 1, hello, -1, 5, 1);
    EXPECT_STREQ(
        found,
        "{\n\t\"stringFoundBool\":\t1,\n\t\"newSearchIndex\":\t0,\n\t\"newPageIndex\":\t1\n}");
    std::free(found);
    // A length of 0 finds nothing. The reply then has index -1 and page 0, not the page that was
    // searched.
    char* missing = wrapper_.nativeSearchString(doc, 1, hello, -1, 0, 0);
    EXPECT_STREQ(
        missing,
        "{\n\t\"stringFoundBool\":\t0,\n\t\"newSearchIndex\":\t-1,\n\t\"newPageIndex\":\t0\n}");
    std::free(missing);
    // Neither search leaves a stop request behind in the document's record.
    EXPECT_EQ(record(static_cast<long>(doc))->searchStop, 0);

    // The casts only satisfy the vector's type; string literals must not be written to.
    std::vector<char*> chunks = {const_cast<char*>("{\"a\":1}"), const_cast<char*>("[2]"),
                                 const_cast<char*>("not json")};
    char* joined = serializeBufferedChunksToJSON(chunks);
    // A chunk that doesn't parse becomes null and keeps its place, so the positions still match
    // the input.
    EXPECT_STREQ(joined, "[{\n\t\t\"a\":\t1\n\t}, [2], null]");
    std::free(joined);
}

TEST_F(Wrapper, PageImageCacheThroughTheInterface) {
    const double doc = openBook(textPdf_);
    // 4 x 3 pixels at one byte each. The buffer isn't copied, as the pointer comparison below
    // shows, and it isn't freed here once the element has it.
    auto* pixels = static_cast<unsigned char*>(std::malloc(12));
    const long element = wrapper_.nativeAddToCacheNew(doc, 4, 3, pixels);
    ASSERT_NE(element, 0);
    EXPECT_TRUE(wrapper_.nativeAddToCache(doc, element));
    // Adding an element that is already cached succeeds without a second entry, so the count stays
    // 1.
    EXPECT_TRUE(wrapper_.nativeAddToCache(doc, element));
    EXPECT_EQ(record(static_cast<long>(doc))->cacheCount, 1);
    EXPECT_EQ(wrapper_.getFullImage(doc, element), pixels);
    EXPECT_TRUE(wrapper_.nativeRemoveFromCache(doc, element));
    // The second removal finds nothing and says so.
    EXPECT_FALSE(wrapper_.nativeRemoveFromCache(doc, element));
    EXPECT_EQ(wrapper_.getFullImage(doc, element), nullptr);
}

TEST_F(Wrapper, ContrastEmptiesChunksOnlyWhenItChanges) {
    const double doc = openBook(textPdf_);
    PageImage view{};
    view.wDisplay = 300;
    view.hDisplay = 400;
    view.zoomScaleFactor = 2.0;
    ASSERT_TRUE(wrapper_.renderVisiblePage(doc, 0, view));
    const int chunks = theCachedRender->chunks().get_elementCount();
    ASSERT_GT(chunks, 0);
    // Level 0 is already in force, so the chunks stay; emptying them would mean rendering them
    // again for nothing.
    wrapper_.nativeSetContrast(0);
    EXPECT_EQ(theCachedRender->chunks().get_elementCount(), chunks);
    wrapper_.nativeSetContrast(1);
    // Chunks made under the old level can't be shown under the new one.
    EXPECT_EQ(theCachedRender->chunks().get_elementCount(), 0);
    EXPECT_EQ(pdfbridge::currentContrastLevel(), 1);
}

// Takes one byte per pixel with rows packed end to end; n must not exceed what the buffer holds.
bool onlyBlackAndWhite(const unsigned char* pixels, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (pixels[i] != 0 && pixels[i] != 255) return false;
    }
    return true;
}

TEST_F(Wrapper, FullPageRenderLayouts) {
    const std::string path = pdftest::writeHandPdf(
        dir_ + "/layout.pdf", {{{0, 0, 300, 600}, 0, "0.5 g 0 0 300 600 re f"}});
    const double doc = openBook(path);
    PageImage view{};
    ASSERT_TRUE(wrapper_.startRenderInternal(doc, 0, 600, 800, 1.0f, view, 0, false, false));
    // The view carries the element's address as a number, so it has to be turned back into a
    // pointer.
    auto* element = reinterpret_cast<CacheElement*>(static_cast<long>(view.nativeImageReference));
    EXPECT_EQ(element->width, 600);
    EXPECT_EQ(element->height, 800);
    EXPECT_EQ(view.fullImageWidth, 600);
    // The page is 416 x 833 pixels, fitted to 800 high: (600 - 399) / 2 to the left.
    const int iw = static_cast<int>(416 * (800.0f / 833) + 0.5f);
    // 416 * 800 / 833 is 399.5, rounded to 400, which leaves 100 white columns on the left.
    EXPECT_EQ(view.centerOffsetx, (600 - iw) / 2);
    // Row 400, one column left of the page: still the white border. A few columns further right
    // the page's grey begins.
    EXPECT_EQ(element->buffer[400 * 600 + view.centerOffsetx - 1], 255);
    EXPECT_EQ(element->buffer[400 * 600 + view.centerOffsetx + 5],
              0x77 + 0x11 * 0);  // grey, quantised
    // Once in the document's cache the element is no longer the test's to free, unlike the other
    // two below.
    addToCache(static_cast<long>(doc), element);

    PageImage wide{};
    ASSERT_TRUE(wrapper_.startRenderInternal(doc, 0, 800, 600, 1.0f, wide, 0, true, true));
    auto* lying = reinterpret_cast<CacheElement*>(static_cast<long>(wide.nativeImageReference));
    EXPECT_EQ(lying->width, 800);
    EXPECT_GE(lying->height, 600);
    // The height may come out larger than the 600 asked for, so rows near the bottom are counted
    // from the real height.
    const int H = lying->height;
    EXPECT_EQ(lying->buffer[static_cast<size_t>(H - 1) * 800 + 10], 143);
    EXPECT_EQ(lying->buffer[static_cast<size_t>(H - 5) * 800 + 10], 0);
    EXPECT_EQ(lying->buffer[static_cast<size_t>(H / 2) * 800 + 1], 0);  // the frame's left edge
    pdfbridge::drawing::freeElement(lying);

    PageImage badScale{};
    EXPECT_TRUE(wrapper_.startRenderInternal(doc, 0, 60, 80, -1.0f, badScale, 0, false, false));
    // A negative scale doesn't fail the render: 1.0 is used instead and written back to the view.
    EXPECT_EQ(badScale.zoomScaleFactor, 1.0);
    pdfbridge::drawing::freeElement(
        reinterpret_cast<CacheElement*>(static_cast<long>(badScale.nativeImageReference)));
}

TEST_F(Wrapper, DitheredViewsAndThumbnails) {
    const std::string path = pdftest::writeHandPdf(
        dir_ + "/grey.pdf", {{{0, 0, 300, 400}, 0, "0.5 g 0 0 300 400 re f 0 g 10 10 50 50 re f"}});
    const double doc = openBook(path);
    PageImage view{};
    view.wDisplay = 300;
    view.hDisplay = 400;
    view.zoomScaleFactor = 1.0;
    unsigned char* dithered = wrapper_.drawAndDitherPage(doc, view, 0, 0, 0, true);
    ASSERT_NE(dithered, nullptr);
    EXPECT_TRUE(onlyBlackAndWhite(dithered, 300 * 400));
    // The dithered image is a buffer of its own that the caller frees, while the one from
    // drawPageToScreen below is the cached image and must not be freed.
    std::free(dithered);
    unsigned char* cached = wrapper_.drawPageToScreen(doc, view, 0, 0, 0, false);
    ASSERT_NE(cached, nullptr);
    EXPECT_FALSE(onlyBlackAndWhite(cached, 300 * 400));  // the cached image stays grey
    PageImage portrait{};
    portrait.wDisplay = 60;
    portrait.hDisplay = 80;
    unsigned char* thumb = wrapper_.createThumbnail(doc, portrait, 0, 60, 80);
    ASSERT_NE(thumb, nullptr);
    EXPECT_TRUE(onlyBlackAndWhite(thumb, 60 * 80));
    std::free(thumb);
    // A window below the page's end holds only the rows that exist.
    view.pageOffsety = 390;
    unsigned char* tail = wrapper_.drawAndDitherPage(doc, view, 0, 0, 0, true);
    ASSERT_NE(tail, nullptr);
    // The fitted page has 400 rows, and from an offset of 390 only 10 remain. Reading a full 300 x
    // 400 here would run past the buffer.
    EXPECT_TRUE(onlyBlackAndWhite(tail, 300 * 10));
    std::free(tail);
}

// The rows fit twice the zoom, rounded, but at least 3: 1.95 gives 3.9 and so 4, 1.7 gives 3.4 and
// so 3, and 1.0 is raised from 2 to 3.
TEST(QuickZoom, FactorsAsATable) {
    const std::pair<float, int> rows[] = {{1.0f, 3},  {1.2f, 3}, {1.5f, 3}, {1.7f, 3},
                                          {1.95f, 4}, {2.0f, 4}, {2.5f, 5}};
    for (auto [zoom, f] : rows) EXPECT_EQ(pdfbridge::quickZoomFactor(zoom), f) << zoom;
}

TEST_F(Wrapper, ZoomPreviewsAndFinalViews) {
    const double doc = openBook(textPdf_);
    // Must come after openBook, since opening a book sets pan and zoom back to 0.
    wrapper_.nativeSetPanAndZoom(1);
    PageImage view{};
    view.wDisplay = 300;
    view.hDisplay = 400;
    view.zoomScaleFactor = 2.0;
    view.finalZoom = true;
    cJSON* r = reply(wrapper_.startRender(doc, view, 0));
    EXPECT_EQ(memberNames(r),
              "centerOffsetx,centerOffsety,fullImageWidth,fullImageHeight,screenFitScaleFactor,"
              "nativeImageReference,pageOffsetx,pageOffsety,zoomScaleFactor,");
    cJSON_Delete(r);
    ASSERT_NE(pdfbridge::zoomImage(), nullptr);
    // The image made at zoom 2 also serves a zoom 0.05 away, but not one 0.2 away, nor another
    // page, nor any request with the last argument set.
    EXPECT_TRUE(wrapper_.isZoomCacheImageValid(0, 2.05f, false));
    EXPECT_FALSE(wrapper_.isZoomCacheImageValid(0, 2.2f, false));
    EXPECT_FALSE(wrapper_.isZoomCacheImageValid(0, 2.0f, true));
    EXPECT_FALSE(wrapper_.isZoomCacheImageValid(1, 2.0f, false));
    unsigned char* final = wrapper_.drawZoomedPage(doc, view, 0, 0, 0);
    // The result is the shared zoom buffer itself: the caller must not free it, and a later draw
    // may overwrite it.
    ASSERT_EQ(final, pdfbridge::zoomBuffer());
    // A preview rescales the zoom image; drawing with finalZoom clear hands back the buffer.
    view.finalZoom = false;
    view.pageOffsetx = 100;
    r = reply(wrapper_.startRender(doc, view, 0));
    EXPECT_EQ(number(r, "screenFitScaleFactor"), 2.0);
    cJSON_Delete(r);
    EXPECT_EQ(wrapper_.drawZoomedPage(doc, view, 0, 0, 0), pdfbridge::zoomBuffer());
    unsigned char* dithered = wrapper_.drawAndDitherZoomedPage(doc, view, 0, 0, 0, true);
    EXPECT_TRUE(onlyBlackAndWhite(dithered, 300 * 400));

    // Closing forgets the zoom image: another document never shows this page.
    wrapper_.nativeCloseBook(doc);
    // The book is closed already, so TearDown must not close it a second time.
    wrapped_.clear();
    EXPECT_EQ(pdfbridge::zoomImage(), nullptr);
    EXPECT_EQ(pdfbridge::zoomBuffer(), nullptr);
}

TEST_F(Wrapper, ThresholdZoom) {
    CacheElement source{};
    // The element only borrows this stack array, so it must not be put into a cache or freed.
    unsigned char pixels[4] = {230, 100, 170, 170};
    source.width = 4;
    source.height = 1;
    source.size = 4;
    source.buffer = pixels;
    // The target is 6 pixels wide but the source only 4, so the last two columns have no source
    // pixel. The loop checks that the whole buffer is still pure black or white.
    wrapper_.bilinearInterpolate(1.0f, 0, 0, 6, 1, &source);
    const unsigned char* out = pdfbridge::zoomBuffer();
    for (size_t i = 0; i < pdfbridge::zoomBufferSize(); ++i) {
        EXPECT_TRUE(out[i] == 0 || out[i] == 255) << i;
    }
    EXPECT_EQ(out[0], 255);  // 230 is white
}

TEST_F(Wrapper, LowMemoryViewsComeFromChunks) {
    const double doc = openBook(textPdf_);
    wrapper_.nativeSetPanAndZoom(1);
    // Low memory mode applies to the whole process, and TearDown doesn't clear it, so the test
    // switches it off itself at the end.
    wrapper_.handleLowMemory(static_cast<long>(doc));
    EXPECT_TRUE(pdfbridge::lowMemoryMode());
    PageImage view{};
    view.wDisplay = 300;
    view.hDisplay = 400;
    view.zoomScaleFactor = 2.0;
    view.finalZoom = true;
    // The reply isn't examined here, but it still has to be freed.
    std::free(wrapper_.startRender(doc, view, 0));
    // No full zoom image is built in this mode; startRender fills the chunk cache instead.
    EXPECT_EQ(pdfbridge::zoomImage(), nullptr);
    EXPECT_GT(theCachedRender->chunks().get_elementCount(), 0);
    const int rendered = theCachedRender->renderedChunks();
    unsigned char* frame = wrapper_.drawZoomedPage(doc, view, 0, 0, 0);
    ASSERT_EQ(frame, pdfbridge::zoomBuffer());
    // Drawing takes its pixels from the chunks startRender prepared: the render counter doesn't
    // move.
    EXPECT_EQ(theCachedRender->renderedChunks(), rendered);
    // An untouched frame would be white throughout, so one darker pixel proves that something was
    // drawn.
    bool drawn = false;
    for (int i = 0; i < 300 * 400; ++i) drawn |= frame[i] != 255;
    EXPECT_TRUE(drawn);
    wrapper_.nativeStopPDF(true);  // pan and zoom on: the request goes to the chunk renderer
    EXPECT_EQ(zoomStopRequested, 1);
    // Withdraws the request, which would otherwise still be pending when the next test renders
    // chunks.
    wrapper_.nativeStopPDF(false);
    pdfbridge::drawing::lowMemory = false;
}

}  // namespace
