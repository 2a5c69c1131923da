// The generic file extractor loaded as the scanner loads it.
#include <dlfcn.h>
#include <genericextract.h>
#include <gtest/gtest.h>
#include <plog.h>
#include <sys/stat.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class GenericExtractorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = dlopen(GENERICEXTRACT_MODULE, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        auto load = reinterpret_cast<int (*)(scanner_extract_fn*, void**)>(
            dlsym(module_, "load_file_extractor"));
        ASSERT_NE(load, nullptr);
        void* data = nullptr;
        ASSERT_EQ(load(&extract_, &data), 0);
        mime_ =
            reinterpret_cast<const char* (*)(const char*)>(dlsym(module_, "mime_type_for_path"));
        update_ = reinterpret_cast<decltype(update_)>(
            dlsym(module_, "update_ccat_entry_with_size_mtime_thumb"));
    }
    void SetUp() override {
        char tmpl[] = "/tmp/genext.XXXXXX";
        dir_ = mkdtemp(tmpl);
        scanclient::clear();
        syslogcap::clear();
        g_vexo33_log_mask = 0xffffffffu;
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir_ + "'").c_str()); }
    int run(int kind, const std::string& file, const char* uuid = nullptr) {
        scanner_event event{kind, dir_.c_str(), nullptr, file.c_str(), uuid, "*"};
        return extract_(&event, nullptr);
    }
    static inline void* module_ = nullptr;
    static inline scanner_extract_fn extract_ = nullptr;
    static inline const char* (*mime_)(const char*) = nullptr;
    static inline int (*update_)(const char*, const char*, double, double, const char*) = nullptr;
    std::string dir_;
};

TEST_F(GenericExtractorTest, TypesFollowTheExtension) {
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"a.txt", "text/plain"},
        {"B.QRB3", "application/x-pexa8-ebook"},
        {"c.prc", "application/x-pexapocket-ebook"},
        {"d.gzl", "application/x-gizel-ebook"},
        {"e.PDF", "application/pdf"},
        {"f.mp3", "audio/mpeg"},
        {"noext", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_STREQ(mime_(c.name), c.type) << c.name;
}

TEST_F(GenericExtractorTest, InsertsDeletesAndUpdates) {
    std::ofstream(dir_ + "/notes.txt") << "hello";
    std::ofstream(dir_ + "/README") << "x";
    ASSERT_EQ(run(0, "notes.txt"), 0);
    ASSERT_EQ(run(0, "README"), 0);
    auto posts = scanclient::posts();
    ASSERT_EQ(posts.size(), 2u);
    cJSON* request = cJSON_Parse(posts[0].c_str());
    cJSON* entry = cJSON_GetObjectItem(
        cJSON_GetArrayItem(cJSON_GetObjectItem(request, "commands"), 0), "insert");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(entry, "location")->valuestring,
                 (dir_ + "/notes.txt").c_str());
    EXPECT_EQ(cJSON_GetObjectItem(entry, "diskUsage")->valuedouble, 5);
    EXPECT_EQ(cJSON_GetObjectItem(entry, "contentSize")->valuedouble, 5);
    EXPECT_STREQ(cJSON_GetObjectItem(entry, "cdeKey")->valuestring,
                 "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d");
    EXPECT_STREQ(cJSON_GetObjectItem(entry, "cdeType")->valuestring, "PDOC");
    EXPECT_STREQ(
        cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(entry, "titles"), 0), "display")
            ->valuestring,
        "notes");
    cJSON_Delete(request);
    EXPECT_NE(posts[1].find("\"display\":\"README\""), std::string::npos);
    EXPECT_EQ(run(0, "gone.txt"), 1);

    EXPECT_EQ(run(1, "notes.txt", "u-1"), 0);
    EXPECT_EQ(scanclient::deletes().back(), "u-1");
    scanclient::setPostResult(-1);
    EXPECT_EQ(run(1, "notes.txt", "u-2"), 1);
    scanclient::setPostResult(0);

    scanclient::clear();
    EXPECT_EQ(run(2, "gone.txt", "u-3"), 0);
    EXPECT_TRUE(scanclient::posts().empty());
    EXPECT_EQ(run(2, "notes.txt", "u-1"), 0);
    EXPECT_NE(scanclient::posts().at(0).find("\"update\":{\"uuid\":\"u-1\""), std::string::npos);
    EXPECT_EQ(run(3, "notes.txt"), 0);
    EXPECT_EQ(run(9, "notes.txt"), 0);
}

TEST_F(GenericExtractorTest, UpdatesLeaveOutZeroSizeAndTime) {
    ASSERT_EQ(update_("u", "/x/b.pdf", 0, 0, nullptr), 0);
    EXPECT_EQ(
        scanclient::posts().at(0),
        "{\"type\":\"ChangeRequest\",\"noNotify\":1,\"commands\":[{\"update\":{\"uuid\":\"u\","
        "\"location\":\"/x/b.pdf\",\"mimeType\":\"application/pdf\"}}]}");
}

}  // namespace
