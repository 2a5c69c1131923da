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
#include "TestWait.h"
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

// Starts from a device where no process has stored a result. The library keeps the record
// mapped for the rest of the process, so the record stays until the program ends and its
// results are cleared instead: a success stored by an earlier run of this test would otherwise
// answer the next request at once.
void clearSharedRecord() {
    int id = shmget(kSharedRecordKey, 0, 0);
    if (id < 0) return;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) return;
    *static_cast<ConSharedData*>(address) = ConSharedData{-1, 0, -1, 0};
    shmdt(address);
}

// Removes the record once every test has run.
class SharedRecordRemoval : public ::testing::Environment {
  public:
    void TearDown() override {
        int id = shmget(kSharedRecordKey, 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
};
::testing::Environment* const kSharedRecordRemoval =
    ::testing::AddGlobalTestEnvironment(new SharedRecordRemoval);

TEST(ConnectionPeer, RequestAnsweredOnTheMainLoop) {
    char dir[] = "/tmp/webappnetXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string root = dir;
    for (const char* sub : {"/var/lock", "/var/local", "/var/log"})
        std::filesystem::create_directories(root + sub);
    std::ofstream(root + "/var/local/policy.conf") << "[policy]\nrestricted_actions=\n";
    setenv("QZ_TEST_ROOT", root.c_str(), 1);
    clearSharedRecord();
    {
        netconn_testing::FakePeers peers(kClient);
        peers.setWireless(1);
        auto handler = quorin::qwa::sipc::SipcHandlerFactory::getSipcHandler(kClient);
        TirroConutilsWrapper wrapper(handler);
        peers.sendCmdEvent("interfaceChange", "wan", "wan");
        ASSERT_TRUE(testwait::until([] { return ConActiveInterface() == 1; }));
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
    std::filesystem::remove_all(root);
}

}  // namespace
