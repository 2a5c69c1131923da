// PPP statistics of the report: the interface's addresses, byte counters and rates.
#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "report_internal.h"
#include "testroot.h"
#include "vmod_log.h"
#include "wanmodem/wabs.h"

namespace wanmodem {

namespace {

constexpr const char* kPppInterface = "ppp0";

// The interface's address (or peer address) as text, or why there is none.
void prv_get_if_address(int sock, unsigned long request, char* out, size_t size) {
    ifreq ifr{};
    snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", kPppInterface);
    if (ioctl(sock, request, &ifr) != 0) {
        if (errno == ENODEV) {
            snprintf(out, size, "not connected");
        } else if (errno == EADDRNOTAVAIL) {
            snprintf(out, size, "connecting");
        } else {
            snprintf(out, size, "%d", errno);
        }
        return;
    }
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&ifr.ifr_addr);
    inet_ntop(AF_INET, &in->sin_addr, out, static_cast<socklen_t>(size));
}

bool readCounters(uint64_t& rx, uint64_t& tx) {
    const std::string path = qzDevicePath("/proc/net/dev");
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return false;
    char line[256];
    bool found = false;
    while (!found && fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p == ' ') ++p;
        if (strncmp(p, "ppp0:", 5) != 0) continue;
        unsigned long long v[16];
        const int n = sscanf(p + 5,
                             "%llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu "
                             "%llu %llu %llu",
                             &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                             &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]);
        if (n == 16) {
            rx = v[0];
            tx = v[8];
            found = true;
        }
    }
    fclose(f);
    return found;
}

}  // namespace

}  // namespace wanmodem

extern "C" {

void vesk_module_update_ppp(int64_t* tx_rate, int64_t* rx_rate) {
    wanmodem::ReportState& s = wanmodem::reportState();
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        snprintf(s.ppp_local, sizeof s.ppp_local, "se=%d", errno);
        snprintf(s.ppp_peer, sizeof s.ppp_peer, "se=%d", errno);
    } else {
        wanmodem::prv_get_if_address(sock, SIOCGIFADDR, s.ppp_local, sizeof s.ppp_local);
        wanmodem::prv_get_if_address(sock, SIOCGIFDSTADDR, s.ppp_peer, sizeof s.ppp_peer);
        close(sock);
    }
    uint64_t rx = 0, tx = 0;
    s.counters_known = wanmodem::readCounters(rx, tx);
    s.rx_bytes = rx;
    s.tx_bytes = tx;
    int64_t rx_rate_v = -1, tx_rate_v = -1;
    timespec ts{};
    uint64_t now = 0;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        VMOD_E("E vesk:monotime:err=%d:can't get monotonic time", errno);
    } else {
        now =
            static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    }
    if (s.prev_ms != 0) {
        const uint64_t diff = now - s.prev_ms;
        VMOD_D(wanmodem::kModTraceBit, "log_611", "D vesk:now=%llu,last=%llu,diff=%llu\n",
               static_cast<unsigned long long>(now), static_cast<unsigned long long>(s.prev_ms),
               static_cast<unsigned long long>(diff));
        if (diff != 0 && s.counters_known) {
            rx_rate_v = static_cast<int64_t>(1000 * (rx - s.prev_rx) / diff);
            tx_rate_v = static_cast<int64_t>(1000 * (tx - s.prev_tx) / diff);
        }
    }
    s.prev_ms = now;
    s.prev_rx = rx;
    s.prev_tx = tx;
    if (tx_rate) *tx_rate = tx_rate_v;
    if (rx_rate) *rx_rate = rx_rate_v;
}

}  // extern "C"
