// The cover-art service's thumbnail size, downloaded covers, retries and the removal rule.
#include <Imlib2.h>
#include <extractutil.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "stale_handles.h"
#include "util_fixture.h"

namespace {

struct CoverService {
    int width = 0, height = 0;
    int registered = 1;
    std::string lastVuvi, lastType, lastForced;
};

SipcStatus dimensions(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct*,
                      SipcHasharrayHandleStruct* output, void* data) {
    auto* s = static_cast<CoverService*>(data);
    int index = 0;
    SipcHasharrayAddHash(output, &index);
    SipcHasharrayPutInt(output, index, "width", s->width);
    SipcHasharrayPutInt(output, index, "height", s->height);
    return 0;
}

SipcStatus download(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct* input,
                    SipcHasharrayHandleStruct* output, void* data) {
    auto* s = static_cast<CoverService*>(data);
    const char* v = nullptr;
    s->lastType = "<none>";
    if (SipcHasharrayGetString(input, 0, "vuvi", &v) == 0) s->lastVuvi = v;
    if (SipcHasharrayGetString(input, 0, "cdeType", &v) == 0) s->lastType = v;
    if (SipcHasharrayGetString(input, 0, "isForced", &v) == 0) s->lastForced = v;
    int index = 0;
    SipcHasharrayAddHash(output, &index);
    SipcHasharrayPutString(output, index, "coverArtPath", "/mnt/us/system/thumbnails/cover.jpg");
    return 0;
}

SipcStatus isRegistered(SipcHandleStruct*, const char*, int* value, void* data) {
    *value = static_cast<CoverService*>(data)->registered;
    return 0;
}

class CoverArtTest : public ExtractorRootTest {
  protected:
    void SetUp() override {
        ExtractorRootTest::SetUp();
        cover_ = SipcOpen("com.vexo33.coverArtService");
        registration_ = SipcOpen("com.vexo33.quorinRegistrationService");
        scanner_ = SipcOpen("com.vexo33.scannertest");
        ASSERT_TRUE(cover_ && registration_ && scanner_);
        SipcRegisterHasharrayProperty(cover_, "getCoverDimensions", dimensions, &service_);
        SipcRegisterHasharrayProperty(cover_, "downloadCoverArt", download, &service_);
        SipcRegisterIntProperty(registration_, "isRegistered", isRegistered, nullptr, &service_);
    }
    void TearDown() override {
        SipcClose(scanner_);
        SipcClose(registration_);
        SipcClose(cover_);
        ExtractorRootTest::TearDown();
    }
    std::string jpegCover(int width, int height) {
        std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 13);
        char* path =
            convert_image_format_to_thumbnail_file(rgb.data(), rgb.size(), width, height, 2, 1, 0);
        std::string bytes;
        if (path) {
            std::ifstream in(path, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            bytes = s.str();
            unlink(path);
            free(path);
        }
        return bytes;
    }
    CoverService service_;
    SipcHandleStruct* cover_ = nullptr;
    SipcHandleStruct* registration_ = nullptr;
    SipcHandleStruct* scanner_ = nullptr;
};

TEST_F(CoverArtTest, EmbeddedCoversFollowTheServiceSize) {
    const std::string bytes = jpegCover(400, 600);
    ASSERT_FALSE(bytes.empty());
    struct Case {
        int width, height;
        bool fallback;
    } cases[] = {{100, 150, false}, {222, 300, true}, {200, 336, true}};
    for (const auto& c : cases) {
        service_.width = c.width;
        service_.height = c.height;
        char* path = construct_thumbnail_uri(
            &scanner_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 1);
        ASSERT_NE(path, nullptr);
        Imlib_Image image = imlib_load_image(path);
        ASSERT_NE(image, nullptr);
        imlib_context_set_image(image);
        const int maxW = c.fallback ? 221 : c.width, maxH = c.fallback ? 335 : c.height;
        EXPECT_TRUE(imlib_image_get_width() == maxW || imlib_image_get_height() == maxH) << c.width;
        EXPECT_LE(imlib_image_get_width(), maxW);
        EXPECT_LE(imlib_image_get_height(), maxH);
        imlib_free_image();
        free(path);
    }
}

TEST_F(CoverArtTest, DownloadedCoverPathComesFromTheService) {
    char* path = extract_thumbnail_from_coverart_service(&scanner_, "B00K", nullptr, 1);
    EXPECT_STREQ(path, "/mnt/us/system/thumbnails/cover.jpg");
    free(path);
    EXPECT_EQ(service_.lastVuvi, "B00K");
    EXPECT_EQ(service_.lastType, "<none>");
    EXPECT_EQ(service_.lastForced, "true");
}

TEST_F(CoverArtTest, ThumbnailsOfPersonalDocumentsGoWithTheirItem) {
    struct Case {
        int registered;
        const char* reply;
        int expected;
    } cases[] = {
        {0, nullptr, 1},
        {1, "{\"values\":[{\"cdeKey\":\"B00K\",\"cdeType\":\"PDOC\"}]}", 1},
        {1, "{\"values\":[{\"cdeKey\":\"B00K\",\"cdeType\":\"EBOK\"}]}", 0},
        {1, "{\"values\":[{\"cdeKey\":\"*local\",\"cdeType\":\"EBOK\"}]}", 1},
        {1, "{\"values\":[{\"cdeType\":\"EBOK\"}]}", 1},
        {1, "{\"values\":[]}", 0},
        {1, nullptr, 0},
    };
    for (const auto& c : cases) {
        service_.registered = c.registered;
        scanclient::setQueryReply(c.reply ? std::optional<std::string>(c.reply) : std::nullopt);
        EXPECT_EQ(should_remove_thumbnail_on_delete_entry(&scanner_, "u1"), c.expected)
            << (c.reply ? c.reply : "none");
    }
    EXPECT_EQ(should_remove_thumbnail_on_delete_entry(nullptr, "u1"), 0);
}

char* makeThumb(void* context, const char*) {
    ++*static_cast<int*>(context);
    return strdup("/mnt/us/system/thumbnails/new.jpg");
}

TEST_F(CoverArtTest, RetriesReuseOrReplace) {
    int made = 0;
    scanclient::setThumbValue("u1", std::string("/mnt/us/system/thumbnails/old.jpg"));
    char* reused = update_thumbnail_for_entry(&made, "u1", "/books/b.vzt", 0, makeThumb);
    EXPECT_STREQ(reused, "/mnt/us/system/thumbnails/old.jpg");
    EXPECT_EQ(made, 0);
    free(reused);
    scanclient::setThumbValue("u2", std::string("0"));
    char* fresh = update_thumbnail_for_entry(&made, "u2", "/books/b.vzt", 0, makeThumb);
    EXPECT_STREQ(fresh, "/mnt/us/system/thumbnails/new.jpg");
    EXPECT_EQ(made, 1);
    EXPECT_EQ(scanclient::storedThumbnails()["u2"], "/mnt/us/system/thumbnails/new.jpg");
    free(fresh);
    EXPECT_EQ(update_thumbnail_for_entry(&made, "u3", "/books/b.vzt", 0, makeThumb), nullptr);
}

TEST_F(CoverArtTest, OnlyFilesOfTheThumbnailFolderAreRemoved) {
    mkdir((root_ + "/mnt/us/system/thumbnails").c_str(), 0755);
    const std::string inside = root_ + "/mnt/us/system/thumbnails/t.jpg";
    const std::string outside = root_ + "/books/precious";
    write(inside, "x");
    write(outside, "x");
    scanclient::setQueryReply("{\"values\":[{\"thumbnail\":\"" + outside + "\"}]}");
    delete_thumbnail_for_entry("u1");
    EXPECT_TRUE(exists(outside));
    scanclient::setQueryReply("{\"values\":[{\"thumbnail\":\"" + root_ +
                              "/mnt/us/system/thumbnails/../../../../books/precious\"}]}");
    delete_thumbnail_for_entry("u1");
    EXPECT_TRUE(exists(outside));
    scanclient::setQueryReply("{\"values\":[{\"thumbnail\":\"" + inside + "\"}]}");
    delete_thumbnail_for_entry("u1");
    EXPECT_FALSE(exists(inside));
}

// A stale file handle is passed on as such, so that the callers stop instead of going on as if
// the file were merely outside the folder; the file stays.
TEST_F(CoverArtTest, RemovalsAnswerWhyAThumbnailStays) {
    mkdir((root_ + "/mnt/us/system/thumbnails").c_str(), 0755);
    const std::string stale = root_ + "/mnt/us/system/thumbnails/stale.jpg";
    const std::string outside = root_ + "/books/precious";
    write(stale, "x");
    write(outside, "x");
    stale_handles::mark(stale);
    struct Case {
        std::string path;
        int expected;
    } const cases[] = {
        {stale, ESTALE}, {outside, EPERM}, {root_ + "/mnt/us/system/thumbnails/gone.jpg", ENOENT}};
    for (const auto& c : cases)
        EXPECT_EQ(extractor_remove_thumbnail_file(c.path.c_str()), c.expected) << c.path;
    EXPECT_TRUE(exists(stale));
    EXPECT_TRUE(exists(outside));

    // A replacing retry stops at the stale thumbnail: no new thumbnail, no change to the item.
    int made = 0;
    scanclient::setThumbValue("u1", stale);
    EXPECT_EQ(update_thumbnail_for_entry(&made, "u1", "/books/b.vzt", 1, makeThumb), nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(scanclient::storedThumbnails().empty());
    stale_handles::clear();
    char* replaced = update_thumbnail_for_entry(&made, "u1", "/books/b.vzt", 1, makeThumb);
    EXPECT_STREQ(replaced, "/mnt/us/system/thumbnails/new.jpg");
    EXPECT_FALSE(exists(stale));
    free(replaced);
}

}  // namespace
