// Service URLs with required, optional and global parameters; global parameters added to any
// URL; stored header values and their text form.
#include <configvalues.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <urlmaker.h>

#include <string>

namespace {

class UrlMakerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/urlroot.XXXXXX";
        dir_ = mkdtemp(tmpl);
        mkdir((dir_ + "/var").c_str(), 0700);
        mkdir((dir_ + "/var/local").c_str(), 0700);
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);
        RegCloseRegistry(reg);
        params_ = g_hash_table_new(g_str_hash, g_str_equal);
        ASSERT_EQ(setDynamicConfigValue("url.base.store", "https://store.example"), 0);
        ASSERT_EQ(setDynamicConfigValue("svc.list", "api/list"), 0);
        ASSERT_EQ(setDynamicConfigValue("svc.list.urlkey", "url.base.store"), 0);
    }
    void TearDown() override {
        g_hash_table_destroy(params_);
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    // The URL, or the code as text.
    std::string url(const char* key) {
        char* out = nullptr;
        int rc = getUrl(key, params_, &out);
        if (rc != 0) return "code " + std::to_string(rc);
        std::string text = out;
        free(out);
        return text;
    }
    std::string withGlobals(const char* in) {
        char* out = nullptr;
        int rc = appendGlobalParamsToUrl(in, &out);
        if (rc != 0) return "code " + std::to_string(rc);
        std::string text = out;
        free(out);
        return text;
    }
    std::string dir_;
    GHashTable* params_ = nullptr;
};

TEST_F(UrlMakerTest, ServiceUrlsTakeTheirParametersInListOrder) {
    EXPECT_EQ(url("svc.list"), "https://store.example/api/list?");
    ASSERT_EQ(setDynamicConfigValue("svc.list.params", "q,page"), 0);
    ASSERT_EQ(setDynamicConfigValue("svc.list.optional.params", "sort,lang"), 0);
    ASSERT_EQ(setDynamicConfigValue("svc.list.global.params", "device,sw"), 0);
    ASSERT_EQ(updateGlobalParam("device", "K&1"), 0);
    g_hash_table_insert(params_, (gpointer) "q", (gpointer) "two words");
    EXPECT_EQ(url("svc.list"), "code -5");  // page is required
    g_hash_table_insert(params_, (gpointer) "page", nullptr);
    g_hash_table_insert(params_, (gpointer) "lang", (gpointer) "en");
    EXPECT_EQ(url("svc.list"), "https://store.example/api/list?q=two%20words&lang=en&device=K%261");
    EXPECT_EQ(url("svc.missing"), "code -4");
    ASSERT_EQ(setDynamicConfigValue("svc.list.urlkey", "url.base.none"), 0);
    EXPECT_EQ(url("svc.list"), "code -4");
    EXPECT_EQ(getUrl(nullptr, params_, nullptr), -1);
}

TEST_F(UrlMakerTest, GlobalParametersReplaceWholeParametersOnly) {
    EXPECT_EQ(withGlobals("https://h/p"), "code -6");
    ASSERT_EQ(setDynamicConfigValue("cmd.default.global.params", "sw,lang"), 0);
    struct Case {
        const char* in;
        const char* out;
    } before[] = {{"https://h/p", "https://h/p"}, {"https://h/p?a=1", "https://h/p?a=1"}};
    for (const Case& c : before) EXPECT_EQ(withGlobals(c.in), c.out) << c.in;
    ASSERT_EQ(updateGlobalParam("sw", "5.1"), 0);
    ASSERT_EQ(updateGlobalParam("lang", "de"), 0);
    Case after[] = {
        {"https://h/p", "https://h/p?sw=5.1&lang=de"},
        {"https://h/p?sw=4.0&x=1", "https://h/p?x=1&sw=5.1&lang=de"},
        // Names that merely contain a global parameter's name stay as they are.
        {"https://h/p?swap=1&title=slang", "https://h/p?swap=1&title=slang&sw=5.1&lang=de"},
    };
    for (const Case& c : after) EXPECT_EQ(withGlobals(c.in), c.out) << c.in;
    ASSERT_EQ(updateGlobalParam("lang", nullptr), 0);
    EXPECT_EQ(withGlobals("https://h/p?lang=fr"), "https://h/p?lang=fr&sw=5.1");
}

TEST_F(UrlMakerTest, HeadersAreStoredListedAndRefusedWithLineBreaks) {
    EXPECT_EQ(getAllQuorinHeadersAsString(), nullptr);  // nothing configured
    ASSERT_EQ(setDynamicConfigValue("cmd.default.standard.headers", "X-Device,X-Agent-Id"), 0);
    ASSERT_EQ(updateHeader("X-Device", "kd1"), 0);
    ASSERT_EQ(updateHeader("Agent-Id", "tail only"), 0);  // a tail of a configured name
    char* text = getAllQuorinHeadersAsString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "X-Device:kd1\n");
    free(text);
    EXPECT_EQ(updateHeader("X-Agent-Id", "a\r\nX-Evil: 1"), -1);
    EXPECT_EQ(updateHeader("X-Agent-Id\n", "a"), -1);
    ASSERT_EQ(updateHeader("X-Agent-Id", "agent \"7\""), 0);  // quotes stay data
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    ASSERT_EQ(getAllQuorinHeaders(table), 0);
    EXPECT_EQ(g_hash_table_size(table), 2u);
    EXPECT_STREQ(static_cast<char*>(g_hash_table_lookup(table, "X-Agent-Id")), "agent \"7\"");
    ASSERT_EQ(updateHeader("X-Device", nullptr), 0);
    g_hash_table_remove_all(table);
    GList* names = g_list_append(nullptr, (gpointer) "X-Device");
    names = g_list_append(names, (gpointer) "Agent-Id");
    ASSERT_EQ(getHeaders(names, table), 0);
    EXPECT_EQ(g_hash_table_size(table), 1u);
    g_list_free(names);
    g_hash_table_destroy(table);
    text = getAllQuorinHeadersAsString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "X-Agent-Id:agent \"7\"\n");
    free(text);
}

}  // namespace
