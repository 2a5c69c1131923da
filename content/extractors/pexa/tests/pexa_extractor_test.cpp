// The compact e-book extractor loaded as the scanner loads it, over books of the reader
// stand-in's test container.
#include <dlfcn.h>
#include <extractutil.h>
#include <gtest/gtest.h>
#include <plog.h>
#include <sys/stat.h>
#include <syslogcap.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class PexaExtractorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = dlopen(PEXAEXTRACT_MODULE, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        auto load = reinterpret_cast<int (*)(scanner_extract_fn*, void**)>(
            dlsym(module_, "load_pexa8_extractor"));
        ASSERT_NE(load, nullptr);
        void* data = nullptr;
        ASSERT_EQ(load(&extract_, &data), 0);
    }
    void SetUp() override {
        char tmpl[] = "/tmp/pexaext.XXXXXX";
        root_ = mkdtemp(tmpl);
        mkdir((root_ + "/books").c_str(), 0755);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        scanclient::clear();
        g_vexo33_log_mask = 0xffffffffu;
        handle_ = SipcOpen("com.vexo33.scanner");
    }
    void TearDown() override {
        SipcClose(handle_);
        (void)!system(("rm -rf '" + root_ + "'").c_str());
    }
    cJSON* addBook(const std::string& json, const char* name = "b.qrb3") {
        std::ofstream(root_ + "/books/" + name) << "PEXA8\n" << json;
        const std::string dir = root_ + "/books";
        scanner_event event{0, dir.c_str(), &handle_, name, nullptr, "*.qrb3"};
        EXPECT_EQ(extract_(&event, nullptr), 0);
        auto posts = scanclient::posts();
        if (posts.empty()) return nullptr;
        cJSON* request = cJSON_Parse(posts.back().c_str());
        return request;
    }
    static cJSON* entryOf(cJSON* request) {
        return cJSON_GetObjectItem(
            cJSON_GetObjectItem(cJSON_GetArrayItem(cJSON_GetObjectItem(request, "commands"), 0),
                                "insertOr"),
            "entry");
    }
    static std::string print(const cJSON* item) {
        char* text = cJSON_PrintUnformatted(item);
        std::string out = text ? text : "<none>";
        free(text);
        return out;
    }
    static inline void* module_ = nullptr;
    static inline scanner_extract_fn extract_ = nullptr;
    std::string root_;
    SipcHandleStruct* handle_ = nullptr;
};

TEST_F(PexaExtractorTest, MetadataFillsTheEntry) {
    cJSON* request =
        addBook(R"({"title":"Zeitung  ","authors":["A One","B Two"],"contentType":"MAGZ",
        "storeId":"K1","publicationDate":"2020-03-04","version":-1,"languageId":1031,"contentSize":77,
        "strings":{"506":"de","517":"a-one"},"ints":{"405":3}})");
    ASSERT_NE(request, nullptr);
    cJSON* entry = entryOf(request);
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "version")), "\"0\"");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "languages")), "[\"de-DE\"]");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "titles")),
              "[{\"display\":\"Zeitung\",\"language\":\"de\"}]");
    EXPECT_EQ(
        print(cJSON_GetObjectItem(entry, "credits")),
        "[{\"kind\":\"Author\",\"name\":{\"display\":\"A One\",\"pronunciation\":\"a-one\"}},"
        "{\"kind\":\"Author\",\"name\":{\"display\":\"B Two\",\"pronunciation\":\"a-one\"}}]");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "displayObjects")),
              "[{\"ref\":\"titles\"},{\"ref\":\"publicationDate\",\"ref\":\"credits\"}]");
    EXPECT_EQ(cJSON_GetObjectItem(entry, "ownershipType")->valuedouble, 3);
    EXPECT_EQ(cJSON_GetObjectItem(entry, "contentSize")->valuedouble, 77);
    EXPECT_NE(cJSON_GetObjectItem(entry, "publicationDate"), nullptr);
    // A store id but no cover from the cover-art service: no thumbnail at all.
    EXPECT_EQ(cJSON_GetObjectItem(entry, "thumbnail"), nullptr);
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "displayTags")), "[\"NEW\"]");
    cJSON_Delete(request);
}

TEST_F(PexaExtractorTest, LanguagesDatesAndCovers) {
    // No language record, language id 0, a date of two numbers, no store id, a cover that
    // is no image.
    cJSON* request =
        addBook(R"({"publicationDate":"2020-03","cover":"00010203"})", "Plain Name.qrb3");
    ASSERT_NE(request, nullptr);
    cJSON* entry = entryOf(request);
    EXPECT_EQ(cJSON_GetObjectItem(entry, "languages"), nullptr);
    EXPECT_EQ(cJSON_GetObjectItem(entry, "publicationDate"), nullptr);
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "thumbnail")), "\"0\"");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "titles")), "[{\"display\":\"Plain Name\"}]");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "displayObjects")),
              "[{\"ref\":\"titles\"},{\"ref\":\"credits\"}]");
    cJSON_Delete(request);
}

TEST_F(PexaExtractorTest, BadBooksAndKinds) {
    std::ofstream(root_ + "/books/bad.qrb3") << "not a book";
    const std::string dir = root_ + "/books";
    scanner_event add{0, dir.c_str(), &handle_, "bad.qrb3", nullptr, "*"};
    EXPECT_EQ(extract_(&add, nullptr), 1);
    scanner_event other{5, dir.c_str(), &handle_, "bad.qrb3", nullptr, "*"};
    EXPECT_EQ(extract_(&other, nullptr), 1);
    scanner_event ignored{4, dir.c_str(), &handle_, "bad.qrb3", nullptr, "*"};
    EXPECT_EQ(extract_(&ignored, nullptr), 0);
    EXPECT_TRUE(scanclient::posts().empty());
    scanner_event remove{1, dir.c_str(), &handle_, "bad.qrb3", "u-1", "*"};
    EXPECT_EQ(extract_(&remove, nullptr), 0);
    EXPECT_EQ(scanclient::deletes().back(), "u-1");
}

}  // namespace
