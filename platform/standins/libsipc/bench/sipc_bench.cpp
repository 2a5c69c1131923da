// Property get round trips: in-process, over the bus to another process, and a bare GDBus
// method call to that process on the same bus for comparison.
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <signal.h>
#include <sipc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TestWait.h"
#include "private_bus.h"

namespace {

SipcStatus getNumber(SipcHandleStruct*, const char*, int* value, void*) {
    *value = 42;
    return sipcErrNone;
}

void onBareCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                GDBusMethodInvocation* invocation, gpointer) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(i)", 42));
}

// The serving process: a bus service with the property and a bare GDBus object.
[[noreturn]] void serve(const std::string& address) {
    SipcHandleStruct* h = SipcOpen("com.vexo33.benchpeer");
    SipcRegisterIntProperty(h, "number", getNumber, nullptr, nullptr);
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='com.vexo33.Bare'><method name='Get'>"
        "<arg type='i' direction='out'/></method></interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {onBareCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(c, "/bare", node->interfaces[0], &vtable, nullptr, nullptr,
                                      nullptr);
    g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "RequestName",
                                g_variant_new("(su)", "com.vexo33.bare", 4u), nullptr,
                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    _exit(0);
}

struct BusWorld {
    std::unique_ptr<sipc_testing::PrivateBus> bus = std::make_unique<sipc_testing::PrivateBus>();
    pid_t server = -1;
    SipcHandleStruct* client = nullptr;
    GDBusConnection* bare = nullptr;

    BusWorld() {
        server = fork();
        if (server == 0) serve(bus->address());
        client = SipcOpenNoName();
        int v = 0;
        if (!testwait::until([&] {
                return SipcGetIntProperty(client, "com.vexo33.benchpeer", "number", &v) == 0;
            })) {
            fprintf(stderr, "the serving process did not come up\n");
            abort();
        }
        bare = g_dbus_connection_new_for_address_sync(
            bus->address().c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    ~BusWorld() {
        SipcClose(client);
        g_object_unref(bare);
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
};

BusWorld& world() {
    static BusWorld w;  // stops the server and the bus at exit
    return w;
}

void BM_InProcessIntGet(benchmark::State& state) {
    unsetenv("SIPC_BUS_ADDRESS");
    SipcHandleStruct* server = SipcOpen("com.vexo33.local");
    SipcRegisterIntProperty(server, "number", getNumber, nullptr, nullptr);
    SipcHandleStruct* client = SipcOpenNoName();
    int v = 0;
    for (auto _ : state) {
        SipcGetIntProperty(client, "com.vexo33.local", "number", &v);
        benchmark::DoNotOptimize(v);
    }
    SipcClose(client);
    SipcClose(server);
}
BENCHMARK(BM_InProcessIntGet);

void BM_BusIntGet(benchmark::State& state) {
    BusWorld& w = world();
    int v = 0;
    for (auto _ : state) {
        if (SipcGetIntProperty(w.client, "com.vexo33.benchpeer", "number", &v) != 0)
            state.SkipWithError("get failed");
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_BusIntGet)->UseRealTime();

void BM_BareGDBusCall(benchmark::State& state) {
    BusWorld& w = world();
    for (auto _ : state) {
        GVariant* r = g_dbus_connection_call_sync(
            w.bare, "com.vexo33.bare", "/bare", "com.vexo33.Bare", "Get", nullptr,
            G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!r)
            state.SkipWithError("call failed");
        else
            g_variant_unref(r);
    }
}
BENCHMARK(BM_BareGDBusCall)->UseRealTime();

}  // namespace

// The serving process is forked before this process starts any thread.
int main(int argc, char** argv) {
    world();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
