// The scanned-book extractor loaded as the scanner loads it; it loads the reader library by
// path itself.
#include <dlfcn.h>
#include <extractutil.h>
#include <gtest/gtest.h>
#include <plog.h>
#include <sys/stat.h>
#include <syslogcap.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stale_handles.h"

namespace {

using LoadFn = int (*)(scanner_extract_fn*, void**);

class GizelExtractorTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/gzlext.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* dir : {"/usr", "/usr/lib", "/usr/java", "/usr/java/lib", "/books"})
            mkdir((root_ + dir).c_str(), 0755);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        module_ = dlopen(GIZELEXTRACT_MODULE, RTLD_LAZY | RTLD_GLOBAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        load_ = reinterpret_cast<LoadFn>(dlsym(module_, "load_gizel_extractor"));
        ASSERT_NE(load_, nullptr);
    }
    static void TearDownTestSuite() { (void)!system(("rm -rf '" + root_ + "'").c_str()); }
    void SetUp() override {
        scanclient::clear();
        g_vexo33_log_mask = 0xffffffffu;
    }
    // Puts the reader where the extractor looks for it and loads it, once.
    static bool loadReader() {
        if (extract_) return true;
        symlink("/usr/lib/x86_64-linux-gnu/libstdc++.so.6",
                (root_ + "/usr/lib/libstdc++.so").c_str());
        symlink(GIZEL_READER, (root_ + "/usr/java/lib/libGizel.so").c_str());
        void* data = nullptr;
        return load_(&extract_, &data) == 0 && extract_ != nullptr;
    }
    int run(int kind, const std::string& dir, const char* file, const char* uuid = nullptr) {
        scanner_event event{kind, dir.c_str(), nullptr, file, uuid, "*.gzl"};
        return extract_(&event, nullptr);
    }
    static std::string print(const cJSON* item) {
        char* text = cJSON_PrintUnformatted(item);
        std::string out = text ? text : "<none>";
        free(text);
        return out;
    }
    static inline std::string root_;
    static inline void* module_ = nullptr;
    static inline LoadFn load_ = nullptr;
    static inline scanner_extract_fn extract_ = nullptr;
};

TEST_F(GizelExtractorTest, WithoutTheReaderNothingLoads) {
    scanner_extract_fn extract = nullptr;
    void* data = reinterpret_cast<void*>(7);
    EXPECT_EQ(load_(&extract, &data), -1);
    EXPECT_EQ(extract, nullptr);
    EXPECT_EQ(data, reinterpret_cast<void*>(7));
}

TEST_F(GizelExtractorTest, BooksBecomeEntries) {
    ASSERT_TRUE(loadReader());
    std::ofstream(root_ + "/books/scan.gzl")
        << "GZL1\nCDEKey=C1\nVUVI=V1\nCDEType=EBSP\nbookLength=120\n"
           "Authors=Ann Bee\nAuthors_Language=en\nSample=1\nbase_language=en\n";
    EXPECT_EQ(run(0, root_ + "/books/", "scan.gzl"), 0);
    cJSON* request = cJSON_Parse(scanclient::posts().at(0).c_str());
    cJSON* command = cJSON_GetArrayItem(cJSON_GetObjectItem(request, "commands"), 0);
    cJSON* entry = cJSON_GetObjectItem(cJSON_GetObjectItem(command, "insertOr"), "entry");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "cdeKey")), "\"C1\"");
    EXPECT_EQ(cJSON_GetObjectItem(entry, "contentSize")->valuedouble, 600);
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "version")), "\"0\"");
    EXPECT_EQ(cJSON_GetObjectItem(entry, "titles"), nullptr);
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "displayObjects")),
              "[{\"ref\":\"titles\"},{\"ref\":\"credits\"}]");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "displayTags")), "[\"SAMPLE\",\"NEW\"]");
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "credits")),
              "[{\"kind\":\"Author\",\"name\":{\"display\":\"Ann Bee\",\"language\":\"en\"}}]");
    EXPECT_EQ(print(cJSON_GetObjectItem(command, "updateArchivedItem")),
              "{\"cdekey\":\"C1\",\"cdetype\":\"EBSP\"}");
    // The location is the scanner's form of folder and file.
    EXPECT_EQ(print(cJSON_GetObjectItem(entry, "location")),
              "\"file://" + root_ + "/books//scan.gzl\"");
    cJSON_Delete(request);

    std::ofstream(root_ + "/books/bad.gzl") << "not a scanned book";
    EXPECT_EQ(run(0, root_ + "/books", "bad.gzl"), 1);
    EXPECT_EQ(run(0, root_ + "/books", "missing.gzl"), 1);
    EXPECT_EQ(run(9, root_ + "/books", "scan.gzl"), 0);
    // An update goes on to the add after a failed catalog delete; the add's result counts.
    scanclient::clear();
    scanclient::setPostResult(-1);
    EXPECT_EQ(run(2, root_ + "/books", "scan.gzl", "u-1"), 1);
    scanclient::setPostResult(0);
    EXPECT_EQ(run(2, root_ + "/books", "scan.gzl", "u-1"), 0);
    EXPECT_EQ(scanclient::deletes().back(), "u-1");
    EXPECT_NE(scanclient::posts().back().find("\"uuid\":\"u-1\""), std::string::npos);

    // A thumbnail behind a stale file handle stops the update before the catalog delete.
    mkdir((root_ + "/mnt").c_str(), 0755);
    mkdir((root_ + "/mnt/us").c_str(), 0755);
    mkdir((root_ + "/mnt/us/system").c_str(), 0755);
    mkdir((root_ + "/mnt/us/system/thumbnails").c_str(), 0755);
    const std::string thumbnail = root_ + "/mnt/us/system/thumbnails/t.jpg";
    std::ofstream(thumbnail) << "x";
    stale_handles::mark(thumbnail);
    scanclient::clear();
    scanclient::setQueryReply("{\"values\":[{\"thumbnail\":\"" + thumbnail + "\"}]}");
    EXPECT_EQ(run(2, root_ + "/books", "scan.gzl", "u-2"), 1);
    EXPECT_TRUE(scanclient::deletes().empty());
    EXPECT_TRUE(scanclient::posts().empty());
    stale_handles::clear();
    EXPECT_EQ(run(2, root_ + "/books", "scan.gzl", "u-2"), 0);
    EXPECT_EQ(scanclient::deletes().back(), "u-2");
}

// Without a store key the book's own cover becomes the thumbnail, in the size the cover-art
// service asks for; the file the cover bytes went to is consumed.
TEST_F(GizelExtractorTest, EmbeddedCoversBecomeThumbnails) {
    ASSERT_TRUE(loadReader());
    for (const char* dir : {"/mnt", "/mnt/us", "/mnt/us/system"})
        mkdir((root_ + dir).c_str(), 0755);
    const std::string folder = root_ + "/mnt/us/system/thumbnails";
    std::vector<unsigned char> rgb(40 * 60 * 3, 0x80);
    char* jpeg = convert_image_format_to_thumbnail_file(rgb.data(), rgb.size(), 40, 60, 2, 1, 0);
    ASSERT_NE(jpeg, nullptr);
    std::ifstream in(jpeg, std::ios::binary);
    std::string hex;
    for (int c; (c = in.get()) != EOF;) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", c);
        hex += pair;
    }
    unlink(jpeg);
    free(jpeg);
    std::ofstream(root_ + "/books/covered.gzl") << "GZL1\nTitle=Covered\ncover=" << hex << "\n";
    scanclient::clear();
    ASSERT_EQ(run(0, root_ + "/books", "covered.gzl"), 0);
    cJSON* request = cJSON_Parse(scanclient::posts().at(0).c_str());
    cJSON* command = cJSON_GetArrayItem(cJSON_GetObjectItem(request, "commands"), 0);
    cJSON* entry = cJSON_GetObjectItem(cJSON_GetObjectItem(command, "insertOr"), "entry");
    const char* thumbnail = cJSON_GetStringValue(cJSON_GetObjectItem(entry, "thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    const std::string name = strrchr(thumbnail, '/') + 1;
    EXPECT_EQ(name.rfind("thumbnail_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    cJSON_Delete(request);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files.push_back(e.path().filename().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], name);
    std::filesystem::remove_all(folder);

    // A thumbnail folder that cannot be made leaves the thumbnail out, with the extractor's line.
    std::ofstream(folder) << "in the way";
    syslogcap::clear();
    scanclient::clear();
    ASSERT_EQ(run(0, root_ + "/books", "covered.gzl"), 0);
    EXPECT_EQ(scanclient::posts().at(0).find("\"thumbnail\""), std::string::npos);
    bool logged = false;
    for (const auto& t : syslogcap::texts())
        logged = logged || t.find("gzlextract:extract_thumbnail_failed:") != std::string::npos;
    EXPECT_TRUE(logged);
    unlink(folder.c_str());
}

}  // namespace
