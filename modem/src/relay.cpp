// Diagnostic relay: frames from an outside tool on a second serial port go to the modem whole,
// and every byte read from the modem is copied to that port.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "vlib_log.h"
#include "wanmodem/pktio.h"
#include "wanmodem/relay.h"
#include "wanmodem/vepkt.h"

namespace {

constexpr uint32_t kRelayBit = 0x400000;
constexpr size_t kRelayReadSize = 1024;
constexpr size_t kHoldSize = 1024;
constexpr int kReopenDelayMs = 3000;
constexpr uint8_t kFrameFlag = 0x7E;

struct Relay {
    std::mutex control;  // relay_start and relay_stop
    char path[64] = {0};
    std::atomic<int> fd{0};  // 0 while the port is closed
    // Held while the port is closed and while a writer takes its own copy of the descriptor, so
    // that no write goes to a descriptor closed (or already reused) under it.
    std::mutex fd_use;
    pthread_t thread{};
    bool thread_running = false;
    int stop_pipe[2] = {-1, -1};
    uint8_t hold[kHoldSize];
    size_t held = 0;
};

Relay& relay() {
    static Relay* r = new Relay;
    return *r;
}

void openPort(Relay& r) {
    const int fd = open(r.path, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        VLOG_E("E vlib:relay_open_failed:fd=%d,errno=%d,err_str=%s:open failed\n", fd, err,
               strerror(err));
        r.fd = 0;
        return;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        tio.c_iflag = IGNBRK | IGNPAR;
        tio.c_oflag = 0;
        tio.c_lflag = 0;
        if (tcsetattr(fd, TCSADRAIN, &tio) != 0) {
            const int err = errno;
            VLOG_E("E vlib:set_s_relay_fd:fd=%d,errno=%d,err_str=%s:tcsetattr failed\n", fd, err,
                   strerror(err));
        }
    }
    r.fd = fd;
    wanmodem::vlogDebug(kRelayBit, "Relay port opened, fd=%d.", fd);
}

// The port's descriptor taken out of use and closed; the result of close, 0 when it was closed.
int closePort(Relay& r) {
    std::lock_guard<std::mutex> writers(r.fd_use);
    const int fd = r.fd.exchange(0);
    return fd > 0 ? close(fd) : 0;
}

// A descriptor of the port of the caller's own, -1 once the port is closed.
int copyOfRelayPort(Relay& r) {
    std::lock_guard<std::mutex> closing(r.fd_use);
    const int fd = r.fd.load();
    return fd > 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
}

// Waits for the port (or the stop pipe); false when the relay is being stopped.
bool waitReadable(Relay& r, int timeout_ms) {
    pollfd fds[2] = {{r.stop_pipe[0], POLLIN, 0}, {r.fd.load(), POLLIN, 0}};
    const nfds_t n = r.fd.load() > 0 ? 2 : 1;
    for (;;) {
        const int rc = poll(fds, n, timeout_ms);
        if (rc < 0 && errno == EINTR) continue;
        return !(rc > 0 && (fds[0].revents & (POLLIN | POLLHUP)));
    }
}

// Sends one piece to the modem while holding the send mutex, so it never splits a request.
void sendToModem(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    vepkt_acquire_send_mutex();
    const int rc = pktio_send_raw_packet(bytes, static_cast<int32_t>(length));
    vepkt_release_send_mutex();
    if (rc != 0) VLOG_E("E vlib:send::cant send req packet\n");
}

void holdBytes(Relay& r, const uint8_t* bytes, size_t length) {
    if (r.held + length > kHoldSize) {
        // A stream without a flag longer than the hold goes on as it is.
        sendToModem(r.hold, r.held);
        r.held = 0;
        if (length > kHoldSize) {
            sendToModem(bytes, length);
            return;
        }
    }
    memcpy(r.hold + r.held, bytes, length);
    r.held += length;
}

// Sends the held bytes and the complete frames of a read; keeps the unfinished tail.
void relayRead(Relay& r, const uint8_t* bytes, size_t length) {
    size_t last_flag = length;
    for (size_t i = length; i > 0; --i) {
        if (bytes[i - 1] == kFrameFlag) {
            last_flag = i - 1;
            break;
        }
    }
    if (last_flag == length) {
        holdBytes(r, bytes, length);
        VLOG_W("W vlib:no_eop:msg_size=%d,remain_size=%d:No EOP at the end.\n",
               static_cast<int>(length), static_cast<int>(r.held));
        return;
    }
    const size_t complete = last_flag + 1;
    uint8_t out[kHoldSize + kRelayReadSize];
    memcpy(out, r.hold, r.held);
    memcpy(out + r.held, bytes, complete);
    const size_t total = r.held + complete;
    r.held = 0;
    sendToModem(out, total);
    if (complete < length) {
        holdBytes(r, bytes + complete, length - complete);
        VLOG_W("W vlib:no_eop:msg_size=%d,remain_size=%d:No EOP at the end.\n",
               static_cast<int>(length), static_cast<int>(r.held));
    }
}

void* relayMain(void*) {
    Relay& r = relay();
    uint8_t buffer[kRelayReadSize];
    for (;;) {
        while (r.fd.load() <= 0) {
            if (!waitReadable(r, kReopenDelayMs)) return nullptr;
            openPort(r);
        }
        if (!waitReadable(r, -1)) return nullptr;
        const ssize_t n = read(r.fd.load(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            const int err = errno;
            VLOG_E("E vlib:relay_read_err:msg_size=%d,errno=%d,err_string=%s:relay_read_err\n",
                   static_cast<int>(n), err, strerror(err));
            if (err == EIO || err == EBADF) closePort(r);  // the port went away: reopen it
            continue;
        }
        if (n == 0) {
            VLOG_I("I vlib:relay_eof:msg_size=0:Received EOF. Closing relay port\n");
            closePort(r);
            continue;
        }
        relayRead(r, buffer, static_cast<size_t>(n));
    }
}

}  // namespace

extern "C" {

int relay_start(const char* port_path) {
    Relay& r = relay();
    std::lock_guard lock(r.control);
    if (r.thread_running || !port_path) return r.thread_running ? 0 : -2;
    snprintf(r.path, sizeof r.path, "%s", port_path);
    r.held = 0;
    openPort(r);
    if (pipe2(r.stop_pipe, O_CLOEXEC) != 0 ||
        pthread_create(&r.thread, nullptr, relayMain, nullptr) != 0) {
        VLOG_E("E vlib:relay_start_failed::Can not create pthread for relay\n");
        for (int& fd : r.stop_pipe) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        closePort(r);
        return -2;
    }
    r.thread_running = true;
    wanmodem::vlogDebug(kRelayBit, "relay_start - Created relay thread");
    return 0;
}

int relay_stop(void) {
    Relay& r = relay();
    std::lock_guard lock(r.control);
    if (r.thread_running) {
        const char stop = 1;
        if (write(r.stop_pipe[1], &stop, 1) < 0) VLOG_W("W vlib:relay_stop:errno=%d:\n", errno);
        pthread_join(r.thread, nullptr);
        r.thread_running = false;
        for (int& fd : r.stop_pipe) {
            close(fd);
            fd = -1;
        }
        wanmodem::vlogDebug(kRelayBit, "closed_relay - Closed relay thread");
    }
    if (r.fd.load() <= 0) return 0;
    const int rc = closePort(r);
    wanmodem::vlogDebug(kRelayBit, "Closed relay port");
    return rc;
}

int diag_send_to_relay(const uint8_t* bytes, int32_t length) {
    if (!bytes || length <= 0) return 0;
    const int fd = copyOfRelayPort(relay());
    if (fd < 0) return 0;
    const ssize_t n = write(fd, bytes, static_cast<size_t>(length));
    if (n != length) {
        const int err = n < 0 ? errno : EAGAIN;
        VLOG_E("E vlib:relay_send_err:fd=%d,errno=%d,err_str=%s:send failed\n", fd, err,
               strerror(err));
    }
    close(fd);
    return 0;
}

}  // extern "C"
