// Current values over defaults, empty values as absent, patterns, writing and removing.
#include <configvalues.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class ConfigValuesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dynroot.XXXXXX";
        dir_ = mkdtemp(tmpl);
        mkdir((dir_ + "/var").c_str(), 0700);
        mkdir((dir_ + "/var/local").c_str(), 0700);
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);  // created with references enforced
        RegCloseRegistry(reg);
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    static void setDefault(const char* key, const char* value) {
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);
        EXPECT_EQ(RegSetPropertyValue(reg, DYNCONFIG_DEFAULTS, key, value), REG_OK);
        RegCloseRegistry(reg);
    }
    // The result code and the strings read.
    static std::pair<int, Strings> read(int (*fn)(const char*, RegStringList*), const char* key) {
        RegStringList list = nullptr;
        int rc = fn(key, &list);
        return {rc, take(list)};
    }
    static Strings take(RegStringList list) {
        Strings out;
        for (const char* p = list; p && *p; p += strlen(p) + 1) out.emplace_back(p);
        free(list);
        return out;
    }
    std::string dir_;
};

using Result = std::pair<int, Strings>;

TEST_F(ConfigValuesTest, CurrentOverridesDefaultUntilRemoved) {
    setDefault("url.store", "https://default.example/");
    EXPECT_EQ(read(getDynamicConfigValue, "url.store"), (Result{0, {"https://default.example/"}}));
    EXPECT_EQ(read(getOverrideDynamicConfigValue, "url.store"), (Result{DYNCONFIG_NO_VALUE, {}}));
    ASSERT_EQ(setDynamicConfigValue("url.store", "https://current.example/"), DYNCONFIG_OK);
    EXPECT_EQ(read(getDynamicConfigValue, "url.store"), (Result{0, {"https://current.example/"}}));
    EXPECT_EQ(read(getOverrideDynamicConfigValue, "url.store"),
              (Result{0, {"https://current.example/"}}));
    ASSERT_EQ(setDynamicConfigValue("url.store", nullptr), DYNCONFIG_OK);
    ASSERT_EQ(setDynamicConfigValue("url.store", nullptr), DYNCONFIG_OK);  // already gone
    EXPECT_EQ(read(getDynamicConfigValue, "url.store"), (Result{0, {"https://default.example/"}}));
    EXPECT_EQ(read(getOverrideDynamicConfigValue, "url.store"), (Result{DYNCONFIG_NO_VALUE, {}}));
    EXPECT_EQ(read(getDynamicConfigValue, "missing"), (Result{DYNCONFIG_NO_VALUE, {}}));
}

TEST_F(ConfigValuesTest, AnEmptyCurrentValueCountsAsAbsent) {
    setDefault("timeout", "30");
    ASSERT_EQ(setDynamicConfigValue("timeout", ""), DYNCONFIG_OK);
    EXPECT_EQ(read(getDynamicConfigValue, "timeout"), (Result{0, {"30"}}));
    EXPECT_EQ(read(getOverrideDynamicConfigValue, "timeout"), (Result{DYNCONFIG_NO_VALUE, {}}));
}

TEST_F(ConfigValuesTest, PatternsListEveryMatchGreatestFirst) {
    ASSERT_EQ(setDynamicConfigValue("host.a", "beta"), 0);
    ASSERT_EQ(setDynamicConfigValue("host.b", "gamma"), 0);
    ASSERT_EQ(setDynamicConfigValue("host.c", "alpha"), 0);
    ASSERT_EQ(setDynamicConfigValue("hostess", "zeta"), 0);
    RegStringList list = nullptr;
    ASSERT_EQ(getDynamicConfigValueV2("host.%", &list, 2), 0);
    EXPECT_EQ(take(list), (Strings{"gamma", "beta", "alpha"}));
    EXPECT_EQ(getDynamicConfigValueV2("host.%", &list, 1), DYNCONFIG_NO_VALUE);
}

TEST_F(ConfigValuesTest, BadParametersAndAMissingRegistry) {
    RegStringList list = nullptr;
    EXPECT_EQ(getDynamicConfigValue(nullptr, &list), DYNCONFIG_NULL_PARAM);
    EXPECT_EQ(getDynamicConfigValue("k", nullptr), DYNCONFIG_NULL_PARAM);
    EXPECT_EQ(setDynamicConfigValue(nullptr, "v"), DYNCONFIG_NULL_PARAM);
    EXPECT_EQ(system(("rm -rf '" + dir_ + "/var'").c_str()), 0);
    EXPECT_EQ(getDynamicConfigValue("k", &list), DYNCONFIG_OPEN_FAILED);
    EXPECT_EQ(setDynamicConfigValue("k", "v"), DYNCONFIG_OPEN_FAILED);
    EXPECT_EQ(list, nullptr);
}

}  // namespace
