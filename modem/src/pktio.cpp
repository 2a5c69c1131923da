// Serial packet I/O: opens the diagnostic port raw, frames outgoing packets and runs the reader.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "vesk_internal.h"
#include "vlib_log.h"
#include "wanmodem/hdlc.h"
#include "wanmodem/pktio.h"
#include "wanmodem/relay.h"
#include "wanmodem/vepkt.h"

namespace {

constexpr int32_t kPktBufSize = 2048;
constexpr int32_t kUsbPacket = 64;
constexpr uint8_t kEndOfPacket = 0x7E;
constexpr uint32_t kReadLineBit = 0x200;
constexpr uint32_t kReadSizeBit = 0x400;
constexpr uint32_t kSelectBit = 0x800;

struct PktIo {
    std::atomic<int> fd{-1};
    // Held while the port is closed and while a writer takes its own copy of the descriptor, so
    // that no write goes to a descriptor closed (or already reused) under it.
    std::mutex fd_use;
    std::atomic<int> sock_reader{-1};  // the reader waits on this end
    std::atomic<int> sock_stop{-1};    // pktio_shutdown writes here
    pktio_packet_handler handler = nullptr;
    void* handler_arg = nullptr;
    std::atomic<pktio_shutdown_callback> shutdown_cb{nullptr};
    std::atomic<void*> shutdown_arg{nullptr};
    pthread_t reader{};
    std::atomic<bool> running{false};
    uint8_t raw[kPktBufSize];
    uint8_t decoded[kPktBufSize];
    uint8_t encoded[kPktBufSize];
    hdlc_decode_cookie cookie{};
    int32_t out_index = 0;
};

PktIo& io() {
    static PktIo* s = new PktIo;
    return *s;
}

void closeSerialPort(PktIo& s) {
    std::lock_guard<std::mutex> writers(s.fd_use);
    wanmodem::closeShared(s.fd);
}

// A descriptor of the port of the caller's own, -1 (errno set) once the port is closed. A write
// through it may still be under way when the port closes, and never blocks the closing.
int copyOfPort(PktIo& s) {
    std::lock_guard<std::mutex> closing(s.fd_use);
    const int fd = s.fd.load();
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void closeAll(PktIo& s) {
    closeSerialPort(s);
    wanmodem::closeShared(s.sock_reader);
    wanmodem::closeShared(s.sock_stop);
}

bool configureTerminal(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B230400);
    cfsetospeed(&tio, B230400);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Feeds one chunk to the decoder, handing every completed frame to the packet handler.
void decodeChunk(PktIo& s, const uint8_t* chunk, int32_t length) {
    int32_t pos = 0;
    while (pos < length) {
        int32_t in_len = length - pos;
        int32_t out_len = kPktBufSize - s.out_index;
        const int rc = hdlc_decode_with_cookie(chunk + pos, &in_len, s.decoded + s.out_index,
                                               &out_len, &s.cookie);
        pos += in_len;
        s.out_index += out_len;
        if (rc == HDLC_MORE) break;
        if (rc == HDLC_OK) {
            if (s.out_index < 0) s.out_index = 0;
            wanmodem::vlogDebug(kReadLineBit, "packet read, length=%d", s.out_index);
            if (s.handler) s.handler(s.decoded, s.out_index, s.handler_arg);
        } else {
            VLOG_W("W vlib:hdlcdec:status=%d:bad HDLC decode\n", rc);
        }
        s.out_index = 0;
        hdlc_init_decode_cookie(&s.cookie);
    }
}

enum class ReadOutcome { kWait, kEnd };

// Reads what the port holds; kEnd when the reader has to stop.
ReadOutcome drainPort(PktIo& s, int fd) {
    bool first = true;
    for (;;) {
        const ssize_t n = read(fd, s.raw, sizeof s.raw);
        if (n < 0) {
            if (errno == EINTR) return ReadOutcome::kWait;
            VLOG_E("E vlib:read:errno=%d:error on read--pausing read thread\n", errno);
            return ReadOutcome::kEnd;
        }
        if (n == 0) {
            if (first) {
                VLOG_E("E vlib:eof::EOF received--pausing read thread\n");
                return ReadOutcome::kEnd;
            }
            return ReadOutcome::kWait;
        }
        first = false;
        wanmodem::vlogDebug(kReadSizeBit, "read %d bytes, decoder state=%u", static_cast<int>(n),
                            s.cookie.state);
        if (wanmodem::vlogEnabled(kSelectBit)) {
            vesklib_log_debug_print_packet(kSelectBit, s.raw, static_cast<int32_t>(n));
        }
        diag_send_to_relay(s.raw, static_cast<int32_t>(n));
        decodeChunk(s, s.raw, static_cast<int32_t>(n));
    }
}

// The stop end of the socket pair stays open for pktio_shutdown, which closes it after the join.
void finishReader(PktIo& s) {
    if (pktio_shutdown_callback cb = s.shutdown_cb.load()) cb(s.shutdown_arg.load());
    if (s.fd.load() < 0) {
        VLOG_E("E vlib:cleanup:fd val=%d:pktIO fd has garbage value\n", s.fd.load());
    }
    closeSerialPort(s);
    wanmodem::closeShared(s.sock_reader);
}

void* readerMain(void*) {
    PktIo& s = io();
    hdlc_init_decode_cookie(&s.cookie);
    s.out_index = 0;
    for (;;) {
        const int fd = s.fd.load();
        const int sock = s.sock_reader.load();
        if (fd < 0 || sock < 0) break;
        fd_set rd, ex;
        FD_ZERO(&rd);
        FD_ZERO(&ex);
        FD_SET(fd, &rd);
        FD_SET(fd, &ex);
        FD_SET(sock, &rd);
        FD_SET(sock, &ex);
        wanmodem::vlogDebug(kSelectBit, "entering select");
        const int n = select((fd > sock ? fd : sock) + 1, &rd, nullptr, &ex, nullptr);
        wanmodem::vlogDebug(kSelectBit, "leaving select, n=%d", n);
        if (n < 0) {
            if (errno == EINTR) continue;
            VLOG_E("E vlib:select:errno=%d:select failed--pausing read thread\n", errno);
            break;
        }
        if (FD_ISSET(fd, &ex)) {
            VLOG_E("E vlib:selerr:errno=%d:select err on read fd--exiting read thread\n", errno);
            break;
        }
        if (FD_ISSET(sock, &ex)) {
            VLOG_E("E vlib:selerr:errno=%d:select err on socket pair--exiting read thread\n",
                   errno);
            break;
        }
        if (FD_ISSET(sock, &rd)) break;  // the stop message
        if (!FD_ISSET(fd, &rd)) continue;
        if (drainPort(s, fd) == ReadOutcome::kEnd) break;
    }
    finishReader(s);
    return nullptr;
}

}  // namespace

namespace wanmodem {

// Writes all bytes, completing short writes; false on an error.
bool writeAll(int fd, const uint8_t* bytes, int32_t length) {
    int32_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, bytes + done, static_cast<size_t>(length - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<int32_t>(n);
    }
    return true;
}

}  // namespace wanmodem

extern "C" {

int pktio_init(const char* device_path, pktio_packet_handler handler, void* arg) {
    PktIo& s = io();
    const int fd = device_path ? open(device_path, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
    if (fd < 0) {
        VLOG_E("E vlib:open:device=%s,errno=%d:cant open device\n",
               device_path ? device_path : "(null)", errno);
        return 1;
    }
    fcntl(fd, F_SETFL, 0);
    configureTerminal(fd);
    s.fd = fd;
    s.handler = handler;
    s.handler_arg = arg;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        VLOG_E("E vlib:socketpair:errno=%d:cant create socket pair\n", errno);
        closeAll(s);
        return 1;
    }
    s.sock_reader = pair[0];
    s.sock_stop = pair[1];
    const int err = pthread_create(&s.reader, nullptr, readerMain, nullptr);
    if (err != 0) {
        VLOG_E("E vlib:createth:err=%d:cant create thread\n", err);
        closeAll(s);
        return 1;
    }
    s.running = true;
    VLOG_E("E vlib:create-thread:pktio:err=%d:success\n", 0);
    return 0;
}

void pktio_set_shutdown_callback(pktio_shutdown_callback callback, void* arg) {
    io().shutdown_arg = arg;
    io().shutdown_cb = callback;
}

int pktio_send_packet(const uint8_t* packet, int32_t length) {
    PktIo& s = io();
    int32_t out_len = kPktBufSize - 1;  // room for the extra flag
    const int rc = hdlc_encode(packet, length, s.encoded, &out_len);
    if (rc != 0) {
        VLOG_E("E vlib:enc:status=%d:error encoding\n", rc);
        return 1;
    }
    if (out_len % kUsbPacket == 0) s.encoded[out_len++] = kEndOfPacket;
    return pktio_send_raw_packet(s.encoded, out_len);
}

int pktio_send_raw_packet(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 0) {
        VLOG_E("E vlib:write:errno=%d (%s):error writing\n", EINVAL, strerror(EINVAL));
        return 1;
    }
    const int fd = copyOfPort(io());
    const bool written = fd >= 0 && wanmodem::writeAll(fd, bytes, length);
    const int err = errno;
    if (fd >= 0) close(fd);
    if (!written) {
        VLOG_E("E vlib:write:errno=%d (%s):error writing\n", err, strerror(err));
        return 1;
    }
    return 0;
}

int pktio_send_end_of_packet_char(void) {
    static const uint8_t flag = kEndOfPacket;
    return pktio_send_raw_packet(&flag, 1);
}

void pktio_shutdown(void) {
    PktIo& s = io();
    VLOG_E("E vlib:cleanup: pktio:ops=%s :shutdown routine called\n", "entry");
    if (!s.running) return;
    static const char stop[] = "STOP";
    const int sock = s.sock_stop.load();
    if (sock < 0 ||
        send(sock, stop, sizeof stop, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof stop)) {
        VLOG_W("W vlib:socketpair:errno=%d:unable to write to socket pair\n", errno);
        // The reader may still sit in select: shutting its end down wakes it.
        const int rd = s.sock_reader.load();
        if (rd >= 0) {
            VLOG_E("E vlib:socketpair:write:error on socket pair\n");
            shutdown(rd, SHUT_RDWR);
        }
    }
    pthread_join(s.reader, nullptr);
    closeAll(s);
    VLOG_E("E vlib:cleanup: pktio:ops=%s :success\n", "thread join returned");
    s.running = false;
}

}  // extern "C"
