// A connection request through the real connection utilities, answered by the connection
// manager of the connection utilities' test peers and delivered on the main loop.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/shm.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FakeSipcHandler.h"
#include "IpcTestSupport.h"
#include "fake_peers.h"
#include "webappipc/SipcHandlerFactory.h"
#include "webappnet/ConnectivityRequestor.h"
#include "webappnet/ProxyResolver.h"

namespace {

using namespace quorin::qwa::connectivity;

constexpr const char* kClient = "com.vexo33.webapptest.peer";
constexpr int kSharedRecordKey = 6969;

struct Registered : quorin::qwa::device::DevicePropertiesInterface {
    quorin::qwa::device::DeviceRegistrationStatus getDeviceRegistrationStatus() override {
        return quorin::qwa::device::DEVICE_REGISTERED;
    }
    int getMCCCountryCode() override { return 310; }
};

struct Results : EnsureConnectionCallbackInterface {
    std::vector<int> seen;
    void onEnsureConnectionResult(ConnectivityRequestFinalStatusCode status) override {
        seen.push_back(status);
    }
};

void dropSharedRecord() {
    int id = shmget(kSharedRecordKey, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

TEST(ConnectionPeer, RequestAnsweredOnTheMainLoop) {
    char dir[] = "/tmp/webappnetXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string root = dir;
    for (const char* sub : {"/var/lock", "/var/local", "/var/log"})
        std::filesystem::create_directories(root + sub);
    std::ofstream(root + "/var/local/policy.conf") << "[policy]\nrestricted_actions=\n";
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    dropSharedRecord();
    {
        netconn_testing::FakePeers peers(kClient);
        peers.setWireless(1);
        auto handler = quorin::qwa::sipc::SipcHandlerFactory::getSipcHandler(kClient);
        TirroConutilsWrapper wrapper(handler);
        peers.sendCmdEvent("interfaceChange", "wan", "wan");
        for (int i = 0; i < 200 && ConActiveInterface() != 1; ++i) usleep(10000);
        ASSERT_EQ(1, wrapper.getActiveInterface());
        peers.setAnswer({"connectionAvailable", "wan", "full"});

        auto bus = std::make_shared<webappdevice_test::FakeSipcHandler>();
        Registered device;
        BlacklistEntryManager blacklist("app", bus, device,
                                        std::make_shared<quorin::qwa::sipc::TirroSipcEventUtils>());
        auto results = std::make_shared<Results>();
        int handle = 0;
        {
            ConnectivityRequestor requestor(handler, blacklist, device, wrapper);
            requestor.ensureConnection(1, {NETWORK_ACCESS_USER_SUPPLIED, NETWORK_ACCESS_SPONSORED},
                                       results, &handle);
            ASSERT_TRUE(webappipc_test::pumpUntil([&] { return !results->seen.empty(); }));
        }
        EXPECT_EQ(std::vector<int>{CONNECTIVITY_CONNECTED}, results->seen);
        EXPECT_GE(peers.ensurePosts(), 1);

        // The active interface's proxy settings decide every request's proxy.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GObject* made = soup_proxy_uri_resolver_tirro_new(nullptr);
        auto* resolver = SOUP_PROXY_URI_RESOLVER(made);
        SoupURI* secure = soup_uri_new("https://example.com/");
        SoupURI* proxy = nullptr;
        peers.setInterfaceProperties({{"http.host", "proxy.example"}, {"http.port", "8080"}}, {});
        EXPECT_TRUE(wrapper.shouldUseProxy());
        ASSERT_EQ(static_cast<guint>(SOUP_STATUS_OK),
                  soup_proxy_uri_resolver_get_proxy_uri_sync(resolver, secure, nullptr, &proxy));
        ASSERT_NE(nullptr, proxy);
        EXPECT_STREQ("http", proxy->scheme);
        EXPECT_STREQ("proxy.example", proxy->host);
        EXPECT_EQ(8080u, proxy->port);
        soup_uri_free(proxy);
        proxy = nullptr;
        peers.setInterfaceProperties({{"http.host", "proxy.example"}}, {});
        EXPECT_EQ(static_cast<guint>(SOUP_STATUS_CANT_RESOLVE_PROXY),
                  soup_proxy_uri_resolver_get_proxy_uri_sync(resolver, secure, nullptr, &proxy));
        EXPECT_EQ(nullptr, proxy);
        soup_uri_free(secure);
        g_object_unref(made);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    dropSharedRecord();
    std::filesystem::remove_all(root);
}

}  // namespace
