// Proximity transmit-power limiter: a monitor thread programs the sensor, listens for kernel
// uevents and lowers the modem's maximum transmit power while a body is near.
#include <errno.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "prox_internal.h"
#include "vesk_internal.h"
#include "vmod_log.h"
#include "wanmodem/vesk.h"
#include "wanmodem/wabs.h"

namespace {

constexpr const char* kProxModule = "prox";
constexpr int kRegAttempts = 4;
constexpr useconds_t kRegRetryUs = 300000;
constexpr int kMonitorTimeoutS = 10;
constexpr size_t kUeventSize = 1024;
constexpr int kMaxNameChars = 24;
constexpr int kMaxValueDigits = 4;

const char* const kRegisters[] = {"fwver",   "thres",  "dbncdet", "wdtcon",    "loopread",
                                  "zoffset", "upstep", "uartlog", "i2ctimeout"};

struct ProxState {
    const char* sensor_dir = nullptr;
    const char* config_path = nullptr;
    std::atomic<int> netlink{-1};
    std::atomic<int> sock0{-1};
    std::atomic<int> sock1{-1};
    std::atomic<bool> do_not_lower{false};
    pthread_t thread{};
    bool thread_started = false;
};

ProxState& px() {
    static ProxState* s = new ProxState;
    return *s;
}

void closeAllSockets() {
    ProxState& s = px();
    wanmodem::closeShared(s.netlink);
    wanmodem::closeShared(s.sock0);
    wanmodem::closeShared(s.sock1);
}

std::string regPath(const char* name) {
    return std::string(px().sensor_dir ? px().sensor_dir : "") + "/" + name;
}

bool knownRegister(const char* name) {
    for (const char* r : kRegisters) {
        if (strcmp(r, name) == 0) return true;
    }
    return false;
}

// Applies one configuration line: 0 applied or ignored, 1 disabled, 2 bad line, 3/4 write error.
int applyConfigLine(const char* line) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0' || *p == '\n' || *p == '#' || *p == '\r') return 0;
    char name[kMaxNameChars + 1] = {0};
    char sep[2] = {0};
    char extra[2] = {0};
    unsigned short value = 0;
    const int n = sscanf(p, "%24[^\t ]%1[^0] 0%*[xX]%4hx%1s", name, sep, &value, extra);
    if (n != 3) {
        if (n == 4) {
            VMOD_E("E proxlib:config file:reg value:reg value exceeds %d digits", kMaxValueDigits);
        } else if (n >= 2 && (sep[0] == ' ' || sep[0] == '\t')) {
            VMOD_E("E proxlib:config file::prox.conf contains invalid chars/numbers");
        } else {
            VMOD_E("E proxlib:config file:reg name:reg name exceeds %d char", kMaxNameChars);
        }
        return 2;
    }
    if (strcmp(name, "DISABLE_PROX_LIB") == 0) return value ? 1 : 0;
    if (strcmp(name, "DO_NOT_LOWER_TX_PWR") == 0) {
        if (value) px().do_not_lower = true;
        return 0;
    }
    if (!knownRegister(name)) {
        VMOD_E("E proxlib:config file::invalid register name (%s) in config file", name);
        return 2;
    }
    return prox_write_reg(name, value);
}

int readConfig() {
    const char* path = px().config_path;
    if (!path) {
        VMOD_E("E proxlib:config file:%s:invalid config file path", "(null)");
        return 2;
    }
    FILE* f = fopen(path, "r");
    if (!f) {
        VMOD_E("E proxlib:config file:%s:can't open config file", path);
        return 2;
    }
    char line[256];
    int rc = 0;
    while (rc == 0 && fgets(line, sizeof line, f)) rc = applyConfigLine(line);
    fclose(f);
    return rc;
}

int startUp() {
    int rc = prox_change_pwr_mode(1);
    if (rc == 0) rc = readConfig();
    VMOD_D(wanmodem::kModGeneralBit, kProxModule, "D proxlib:init status %d", rc);
    return rc;
}

// Runs the start-up until it settles; false when the thread has to end.
bool startUpUntilSettled() {
    for (;;) {
        const int rc = startUp();
        if (rc == 0) return true;
        if (rc == 1) {
            VMOD_I("I proxlib:proxlib:rc=%d:proxlib is DISABLED from conf file", rc);
            return false;
        }
        if (rc == 2) {
            VMOD_W("W proxlib:config file:rc=%d:proxlib will proceed with default values", rc);
            return true;
        }
        if (rc != 4 || prox_hw_reset() != 0) return false;
    }
}

void errorExit() {
    VMOD_E("E proxlib:Monitor thread::Error thread exit");
    closeAllSockets();
}

// Receives one uevent; only the kernel's (sender port 0) are acted on.
void receiveUevent(int fd) {
    char buf[kUeventSize + 1];
    sockaddr_nl from{};
    iovec iov{buf, kUeventSize};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    const ssize_t n = recvmsg(fd, &msg, 0);
    if (n < 0) {
        VMOD_E("E proxlib:netlink:errno=%d:can't capture uevent", errno);
        return;
    }
    if (from.nl_pid != 0) return;  // a user-space sender cannot set the transmit power
    wanmodem::proxOnKernelUevent(buf, static_cast<size_t>(n));
}

void* prox_monitor(void*) {
    ProxState& s = px();
    if (!startUpUntilSettled()) return errorExit(), nullptr;
    for (;;) {
        const int nl = s.netlink.load();
        const int s0 = s.sock0.load();
        fd_set rd, ex;
        FD_ZERO(&rd);
        FD_ZERO(&ex);
        FD_SET(nl, &rd);
        FD_SET(nl, &ex);
        FD_SET(s0, &rd);
        FD_SET(s0, &ex);
        timeval tv{kMonitorTimeoutS, 0};
        const int n = select((nl > s0 ? nl : s0) + 1, &rd, nullptr, &ex, &tv);
        if (n < 0) {
            if (errno == EINTR) continue;
            VMOD_E("E proxlib:select:errno=%d:select failed--pausing read thread", errno);
            return errorExit(), nullptr;
        }
        if (FD_ISSET(nl, &ex)) {
            VMOD_E("E proxlib:selerr::select err on read s_netlink_fd--pausing read thread");
            return errorExit(), nullptr;
        }
        if (FD_ISSET(s0, &ex)) {
            VMOD_E("E proxlib:selerr::select err on read s_sockets[0]--pausing read thread");
            return errorExit(), nullptr;
        }
        if (FD_ISSET(s0, &rd)) {
            char stop[1024];
            if (read(s0, stop, sizeof stop) < 0) {
                VMOD_E("E proxlib:socketpair:errno=%d:can't access s_sockets[0]", errno);
                return errorExit(), nullptr;
            }
            VMOD_I("I proxlib:Monitor thread::Graceful thread exit");
            closeAllSockets();
            return nullptr;
        }
        if (n == 0) {
            uint16_t fw = 0;
            const int rc = prox_read_reg("fwver", &fw);
            if (rc == 4) {
                if (prox_hw_reset() != 0 || !startUpUntilSettled()) {
                    return errorExit(), nullptr;
                }
            } else if (rc != 0) {
                return errorExit(), nullptr;
            }
            continue;
        }
        if (FD_ISSET(nl, &rd)) receiveUevent(nl);
    }
}

}  // namespace

namespace wanmodem {

int proxConfigLine(const char* line) {
    return applyConfigLine(line);
}

void proxOnKernelUevent(const char* message, size_t length) {
    const std::string header(message, strnlen(message, length));
    if (header.find("proximity") == std::string::npos) return;
    uint16_t state = 0;
    if (prox_read_reg("proxstate", &state) != 0) return;
    if (state > 1) VMOD_I("I proxlib:proxlib::incorrect prox state: 0x%x", state);
    const char* power = state == 0 ? "HIGH" : "LOW";
    if (px().do_not_lower) {
        VMOD_I("I proxlib:prox_vesk:prox detected :NOT setting vesk power to %s", power);
        return;
    }
    const int rc = vesk_set_max_tx_power(static_cast<uint8_t>(state));
    if (rc == VESK_OK) {
        VMOD_I("I proxlib:prox_vesk:proxstate=%d detected:set vesk power to %s successfully", state,
               power);
    } else {
        VMOD_E("E proxlib:vesklib:vesk status=%d:can't set vesk tx power to %s", rc, power);
    }
}

}  // namespace wanmodem

extern "C" {

int prox_write_reg(const char* name, uint16_t value) {
    const std::string path = regPath(name);
    const int fd = open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        VMOD_E("E proxlib:sys entry:name=%s, errno=%d:can't open", name, errno);
        return 3;
    }
    char text[8];
    const int len = snprintf(text, sizeof text, "%x", value);
    int rc = 4;
    for (int i = 0; i < kRegAttempts && rc != 0; ++i) {
        if (i) usleep(kRegRetryUs);
        if (pwrite(fd, text, static_cast<size_t>(len), 0) == len) rc = 0;
    }
    if (rc != 0)
        VMOD_E("E proxlib:sys entry:name=%s,errno=%d:can't write the sys entry", name, errno);
    close(fd);
    return rc;
}

int prox_read_reg(const char* name, uint16_t* value) {
    const std::string path = regPath(name);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        VMOD_E("E proxlib:sys entry:name=%s, errno=%d:can't open", name, errno);
        return 3;
    }
    char text[6] = {0};
    ssize_t n = -1;
    for (int i = 0; i < kRegAttempts && n <= 0; ++i) {
        if (i) usleep(kRegRetryUs);
        n = pread(fd, text, 5, 0);
    }
    close(fd);
    if (n <= 0) {
        VMOD_E("E proxlib:sys entry:name=%s, errno=%d:can't read", name, errno);
        return 4;
    }
    text[4] = '\0';  // at most four characters
    *value = static_cast<uint16_t>(strtoul(text, nullptr, 10));
    return 0;
}

int prox_hw_reset(void) {
    VMOD_I("I proxlib:proxlib::performing hardware reset");
    const std::string path = regPath("reset");
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        VMOD_E("E proxlib:reset:can't open reset sys_entry rc=%d:", errno);
        return 3;
    }
    const bool ok = write(fd, "0x1", 3) == 3;
    if (!ok) VMOD_E("E proxlib:reset:can't write to reset sys_entry rc=%d:", errno);
    close(fd);
    return ok ? 0 : 3;
}

int prox_change_pwr_mode(int high) {
    uint16_t reg = 0;
    int rc = prox_read_reg("wdtcon", &reg);
    if (rc == 0) {
        reg = static_cast<uint16_t>(high ? (reg | 1) : (reg & ~1u));
        rc = prox_write_reg("wdtcon", reg);
    }
    if (rc == 0) {
        VMOD_D(wanmodem::kModGeneralBit, kProxModule, "D proxlib:new prox pwr mode: %s",
               high ? "HIGH" : "LOW");
    } else {
        VMOD_E("E proxlib:pwr:rc=%d:failed to enter %s power mode", rc, high ? "HIGH" : "LOW");
    }
    return rc;
}

int prox_open(const char* sensor_dir, const char* config_path) {
    ProxState& s = px();
    s.sensor_dir = sensor_dir;
    s.config_path = config_path;
    s.sock0 = -1;
    s.sock1 = -1;
    const int nl = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (nl < 0) {
        VMOD_E("E proxlib:netlink:errno=%d:can't create netlink socket", errno);
        return 5;
    }
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_pid = static_cast<uint32_t>(getpid());
    addr.nl_groups = 1;
    if (bind(nl, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        VMOD_E("E proxlib:netlink:errno=%d:can't bind", errno);
        close(nl);
        return 5;
    }
    s.netlink = nl;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        VMOD_E("E proxlib:socketpair:errno=%d:can't create socket pair", errno);
        closeAllSockets();
        return 5;
    }
    s.sock0 = pair[0];
    s.sock1 = pair[1];
    const int rc = pthread_create(&s.thread, nullptr, prox_monitor, nullptr);
    if (rc != 0) {
        VMOD_E("E proxlib:pthread:status=%d:can't create thread", rc);
        closeAllSockets();
        return 3;
    }
    s.thread_started = true;
    VMOD_D(wanmodem::kModGeneralBit, kProxModule, "D proxlib:opened");
    return 0;
}

void prox_close(void) {
    ProxState& s = px();
    VMOD_I("I proxlib:prox_close::function entry");
    static const char stop[] = "STOP";
    const int fd = s.sock1.load();
    bool join = true;
    if (fd < 0 || write(fd, stop, sizeof stop) != static_cast<ssize_t>(sizeof stop)) {
        const int err = fd < 0 ? EBADF : errno;
        VMOD_E("E proxlib:sockpair:errno=%d:can't access s_sockets[1]", err);
        if (err == EBADF) {
            VMOD_E("E proxlib:prox_close:socket FD closed already:calling thread join");
        } else {
            closeAllSockets();
            VMOD_I("I proxlib:closing lib::proxlib was NOT closed properly");
            join = false;
        }
    }
    if (!join || !s.thread_started) return;
    pthread_join(s.thread, nullptr);
    s.thread_started = false;
    VMOD_I("I proxlib:prox_close::Thread join completed successfully");
    if (prox_change_pwr_mode(0) == 0) {
        VMOD_D(wanmodem::kModGeneralBit, kProxModule, "D proxlib:closed successfully");
    } else {
        closeAllSockets();
        VMOD_I("I proxlib:closing lib::proxlib was NOT closed properly");
    }
}

}  // extern "C"
