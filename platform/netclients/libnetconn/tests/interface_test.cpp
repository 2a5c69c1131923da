// Interface properties, proxies of each kind and radio parameters from the fake daemons.
#include <conutils.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>

#include "fake_peers.h"

namespace netconn_testing {
FakePeers* peers();  // the program's peers, made by its environment
void waitForInterface(const char* text, int expected);
}  // namespace netconn_testing

namespace {

using netconn_testing::peers;

std::string textOr(const char* text) {
    return text ? text : "(null)";
}

const std::map<std::string, std::string> kHttpProperties = {
    {"http.host", "proxy.example"},   {"http.port", "8080"},  {"http.nonProxyHosts", "local"},
    {"https.host", "secure.example"}, {"https.port", "8443"}, {"https.nonProxyHosts", "lan"}};
const std::map<std::string, std::string> kWifiProxies = {{"os_proxy_host", "os.example"},
                                                         {"os_proxy_port", "3128"},
                                                         {"os_proxy_excluded_hosts", "intranet"},
                                                         {"wrs_proxy_host", "relay.example"},
                                                         {"wrs_proxy_port", "9000"}};

TEST(ConInterface, ProxiesOfEachKindComeFromTheActiveInterface) {
    netconn_testing::waitForInterface("wifi:HomeNet", 2);
    peers()->setInterfaceProperties(kHttpProperties, kWifiProxies);
    char* name = nullptr;
    GHashTable* table = ConGetInterfaceProperties(&name);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(name, "wifi");
    EXPECT_EQ(peers()->askedInterface(), "wifi");
    EXPECT_EQ(g_hash_table_size(table), 11u);
    g_hash_table_destroy(table);
    free(name);

    struct Row {
        int kind;
        const char *host, *port, *excluded;
    };
    const Row rows[] = {{0, "proxy.example", "8080", "local"},
                        {1, "secure.example", "8443", "lan"},
                        {2, "os.example", "3128", "intranet"},
                        {3, "relay.example", "9000", nullptr},
                        {7, nullptr, nullptr, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ConNetworkProxy* proxy = ConGetNetworkProxy(row.kind);
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(textOr(proxy->host), textOr(row.host));
        EXPECT_EQ(textOr(proxy->port), textOr(row.port));
        EXPECT_EQ(textOr(proxy->excludedHosts), textOr(row.excluded));
        free(proxy->host);
        free(proxy->port);
        free(proxy->excludedHosts);
        free(proxy);
    }

    GHashTable* out = nullptr;
    EXPECT_EQ(ConUseQuorinNetworkProxy(&out), 1);
    ASSERT_NE(out, nullptr);
    g_hash_table_destroy(out);
    auto withEmpty = kHttpProperties;
    withEmpty["http.port"] = "";
    peers()->setInterfaceProperties(withEmpty, {});  // no hash 1: still a table
    out = nullptr;
    EXPECT_EQ(ConUseQuorinNetworkProxy(&out), 0);
    EXPECT_EQ(out, nullptr);
    name = strdup("wan");
    table = ConGetInterfaceProperties(&name);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(g_hash_table_size(table), 6u);
    EXPECT_EQ(peers()->askedInterface(), "wan");
    g_hash_table_destroy(table);
    free(name);
    EXPECT_EQ(ConGetInterfaceProperties(nullptr), nullptr);
}

TEST(ConInterface, StoringPropertiesSendsEveryPair) {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    EXPECT_EQ(ConSetInterfaceProperties(table, "wifi"), 0);  // no properties
    g_hash_table_insert(table, const_cast<char*>("http.host"), const_cast<char*>("p.example"));
    g_hash_table_insert(table, const_cast<char*>("http.port"), const_cast<char*>("81"));
    EXPECT_EQ(ConSetInterfaceProperties(table, ""), 0);
    ASSERT_EQ(ConSetInterfaceProperties(table, "wifi"), 1);
    auto stored = peers()->storedProperties();
    EXPECT_EQ(stored, (std::map<std::string, std::string>{{"http.host", "p.example"},
                                                          {"http.port", "81"}}));
    g_hash_table_destroy(table);
}

TEST(ConInterface, RadioParametersAreCopiedAndTheMacReformatted) {
    struct Row {
        char* (*read)();
        const char* expected;
    };
    const Row rows[] = {{ConGetWifiMacAddress, "aa:bb:cc:dd:ee:ff"},
                        {ConGetWifiCertParam1, "aa bb cc dd ee ff"},
                        {ConGetWifiCertParam2, "value-of-macSecret"},
                        {ConGetWifiDiagnosticData, "value-of-711"},
                        {ConGetWanCertParam1, "value-of-radioCertParam1"},
                        {ConGetWanCertParam2, "value-of-radioCertParam2"}};
    for (const Row& row : rows) {
        char* value = row.read();
        EXPECT_EQ(textOr(value), row.expected);
        free(value);
    }
}

}  // namespace
