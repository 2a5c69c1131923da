// The bridge loaded as the scanner loads it, forwarding to an extractor service of this process
// that the application registry names.
#include <dlfcn.h>
#include <extractbridge.h>
#include <gtest/gtest.h>
#include <plog.h>
#include <registry.h>
#include <sipc.h>
#include <sys/stat.h>
#include <syslogcap.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Two messaging services in the test process stand in for extractors and note each property set on
// them, name and value in order of arrival. The fixture registers both in a registry under a
// temporary root, each for its own file pattern, and sends events through the loaded bridge. One
// service offers add, delete and update and the other has no update, so the recorded pairs show
// both the direct route and the fallback.
struct Extractor {
    std::vector<std::pair<std::string, std::string>> received;
};

// The data pointer is the one given at registration and selects the record to append to. A null
// value is stored as an empty string, and returning 0 tells the sender that the set succeeded.
SipcStatus record(SipcHandleStruct*, const char* name, const char* value, void* data) {
    static_cast<Extractor*>(data)->received.emplace_back(name, value ? value : "");
    return 0;
}

class ExtractorBridgeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        module_ = dlopen(EXTRACTBRIDGE_MODULE, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        auto load =
            reinterpret_cast<int (*)(scanner_extract_fn*, void**)>(dlsym(module_, "load_bridge"));
        ASSERT_NE(load, nullptr);
        void* data = nullptr;
        ASSERT_EQ(load(&extract_, &data), 0);
    }
    void SetUp() override {
        char tmpl[] = "/tmp/bridge.XXXXXX";
        root_ = mkdtemp(tmpl);
        // mkdir makes one level at a time, so "/var" has to come before "/var/local".
        for (const char* dir : {"/var", "/var/local", "/books"}) mkdir((root_ + dir).c_str(), 0755);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        g_vexo33_log_mask = 0xffffffffu;
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), 0);
        // Each handler carries the service name in its sipcId property and is the default for one
        // content id. The ids are "GL:" plus the glob, the same text the bridge builds from an
        // event.
        ASSERT_EQ(RegRegister(reg, R"([
          {"def":"interface","assoc":{"interface":"extractor"}},
          {"def":"handlerId","assoc":{"handlerId":"com.ext.full","props":{"sipcId":"com.vexo33.fullext"}}},
          {"def":"handlerId","assoc":{"handlerId":"com.ext.plain","props":{"sipcId":"com.vexo33.plainext"}}},
          {"def":"association","assoc":{"interface":"extractor","handlerId":"com.ext.full",
             "contentIds":["GL:*.full"],"default":"true"}},
          {"def":"association","assoc":{"interface":"extractor","handlerId":"com.ext.plain",
             "contentIds":["GL:*.plain"],"default":"true"}}])"),
                  0);
        RegCloseRegistry(reg);
        full_ = SipcOpen("com.vexo33.fullext");
        plain_ = SipcOpen("com.vexo33.plainext");
        // The property names must equal those the bridge sends. Leaving update out for the plain
        // service below is what makes the bridge see an unknown property.
        for (const char* name : {"add", "delete", "update"})
            SipcRegisterStringProperty(full_, name, nullptr, record, &fullRecord_);
        for (const char* name : {"add", "delete"})
            SipcRegisterStringProperty(plain_, name, nullptr, record, &plainRecord_);
        std::ofstream(root_ + "/books/a.full") << "x";
        std::ofstream(root_ + "/books/a.plain") << "x";
    }
    void TearDown() override {
        // The services hold pointers to the two record members, so they are closed here, before
        // the fixture object is destroyed.
        SipcClose(full_);
        SipcClose(plain_);
        (void)!system(("rm -rf '" + root_ + "'").c_str());
    }
    int run(int kind, const char* file, const char* glob, const char* uuid) {
        const std::string dir = root_ + "/books";
        // The event carries no messaging handle because the bridge opens its own.
        scanner_event event{kind, dir.c_str(), nullptr, file, uuid, glob};
        return extract_(&event, nullptr);
    }
    static inline void* module_ = nullptr;
    static inline scanner_extract_fn extract_ = nullptr;
    std::string root_;
    SipcHandleStruct* full_ = nullptr;
    SipcHandleStruct* plain_ = nullptr;
    Extractor fullRecord_, plainRecord_;
};

TEST_F(ExtractorBridgeTest, EventsReachTheRegisteredExtractor) {
    const std::string path = root_ + "/books/a.full";
    EXPECT_EQ(run(0, "a.full", "*.full", nullptr), 0);
    EXPECT_EQ(run(1, "a.full", "*.full", "u1"), 0);
    EXPECT_EQ(run(2, "a.full", "*.full", "u1"), 0);
    // Five events leave three records: kind 3 succeeds without being sent, and the add of a
    // missing file fails before sending.
    EXPECT_EQ(run(3, "a.full", "*.full", "u1"), 0);
    EXPECT_EQ(run(0, "gone.full", "*.full", nullptr), 1);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"add", "*.full::" + path},
        {"delete", "*.full:u1:" + path},
        {"update", "*.full:u1:" + path}};
    EXPECT_EQ(fullRecord_.received, expected);
}

TEST_F(ExtractorBridgeTest, UpdatesBecomeDeleteAndAddWhereUnsupported) {
    const std::string path = root_ + "/books/a.plain";
    // One update arrives as two records, delete first, with identical data. The result is still 0
    // because the last send succeeded.
    EXPECT_EQ(run(2, "a.plain", "*.plain", "u2"), 0);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"delete", "*.plain:u2:" + path}, {"add", "*.plain:u2:" + path}};
    EXPECT_EQ(plainRecord_.received, expected);
}

TEST_F(ExtractorBridgeTest, UnregisteredPatternsFail) {
    // The file exists, so the failure comes from the unregistered pattern alone.
    EXPECT_EQ(run(0, "a.full", "*.none", nullptr), 1);
    // Kind 3 succeeds for a registered pattern but fails here, because the service lookup comes
    // first.
    EXPECT_EQ(run(3, "a.full", "*.none", nullptr), 1);
    EXPECT_TRUE(fullRecord_.received.empty());
}

}  // namespace
