// The test modem: pseudo-terminal peer, its own framing, the scripted command table and faults.
#include "modem_sim.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "TestWait.h"

namespace modemsim {

namespace {

constexpr uint8_t kSimFlag = 0x7E;
constexpr uint8_t kSimEscape = 0x7D;

uint16_t u16At(const Bytes& b, size_t at) {
    return at + 1 < b.size() ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}

void appendEscaped(Bytes& out, uint8_t b) {
    if (b == kSimFlag || b == kSimEscape) {
        out.push_back(kSimEscape);
        out.push_back(static_cast<uint8_t>(b ^ 0x20));
    } else {
        out.push_back(b);
    }
}

Bytes frameWith(const Bytes& packet, bool corrupt) {
    uint16_t fcs = fcs16(packet);
    if (corrupt) fcs ^= 0x0100;
    Bytes out;
    for (uint8_t b : packet) appendEscaped(out, b);
    appendEscaped(out, static_cast<uint8_t>(fcs & 0xFF));
    appendEscaped(out, static_cast<uint8_t>(fcs >> 8));
    out.push_back(kSimFlag);
    return out;
}

std::string plmnKey(const uint8_t* p) {
    std::string s;
    s += static_cast<char>('0' + (p[0] & 0xF));
    s += static_cast<char>('0' + (p[0] >> 4));
    s += static_cast<char>('0' + (p[1] & 0xF));
    s += static_cast<char>('0' + (p[2] & 0xF));
    s += static_cast<char>('0' + (p[2] >> 4));
    if ((p[1] >> 4) != 0xF) s += static_cast<char>('0' + (p[1] >> 4));
    return s;
}

}  // namespace

uint16_t fcs16(const Bytes& data) {
    uint16_t reg = 0xFFFF;
    for (uint8_t b : data) {
        reg ^= b;
        for (int i = 0; i < 8; ++i)
            reg = (reg & 1) ? static_cast<uint16_t>((reg >> 1) ^ 0x8408)
                            : static_cast<uint16_t>(reg >> 1);
    }
    return static_cast<uint16_t>(~reg);
}

Bytes frame(const Bytes& packet) {
    return frameWith(packet, false);
}

bool waitTerminalRead(int fd) {
    bool failed = false;
    const bool drained = testwait::until(
        [&] {
            int pending = 0;
            failed = ioctl(fd, FIONREAD, &pending) != 0;
            return failed || pending == 0;
        },
        testwait::kHangGuard, std::chrono::milliseconds(1));
    return drained && !failed;
}

std::vector<Bytes> Deframer::feed(const uint8_t* bytes, size_t length) {
    std::vector<Bytes> out;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        if (b == kSimFlag) {
            if (current_.size() >= 2) {
                Bytes packet(current_.begin(), current_.end() - 2);
                const uint16_t got =
                    static_cast<uint16_t>(current_[current_.size() - 2] | (current_.back() << 8));
                if (fcs16(packet) == got) {
                    out.push_back(std::move(packet));
                } else {
                    ++bad_;
                }
            }
            current_.clear();
            escape_ = false;
            continue;
        }
        if (b == kSimEscape) {
            escape_ = true;
            continue;
        }
        if (escape_) {
            b ^= 0x20;
            escape_ = false;
        }
        current_.push_back(b);
    }
    return out;
}

uint16_t expectedGuardWord(uint16_t word, uint8_t byte) {
    uint16_t v = static_cast<uint16_t>(word ^ ((byte << 8) | byte));
    v = static_cast<uint16_t>((v << 5) | (v >> 11));
    return static_cast<uint16_t>(v ^ 0xA55A);
}

Bytes modemInfoAnswer(const std::string& fw, const Bytes& imei9, const std::string& serial,
                      uint16_t hw, uint8_t fault_flag, const Bytes& cust_plmn) {
    Bytes a(59, 0);
    memcpy(a.data(), fw.data(), fw.size() < 32 ? fw.size() : 32);
    memcpy(a.data() + 32, imei9.data(), imei9.size() < 9 ? imei9.size() : 9);
    memcpy(a.data() + 41, cust_plmn.data(), cust_plmn.size() < 3 ? cust_plmn.size() : 3);
    memcpy(a.data() + 44, serial.data(), serial.size() < 12 ? serial.size() : 12);
    a[56] = static_cast<uint8_t>(hw & 0xFF);
    a[57] = static_cast<uint8_t>(hw >> 8);
    a[58] = fault_flag;
    return a;
}

Bytes simInfoAnswer(uint8_t status, const Bytes& cs_plmn, const Bytes& ps_plmn,
                    const std::string& iccid, const std::string& imsi,
                    const std::vector<uint16_t>& lists, uint16_t word, uint8_t byte) {
    Bytes a(60, 0);
    a[0] = status;
    memcpy(a.data() + 2, cs_plmn.data(), 3);
    memcpy(a.data() + 6, ps_plmn.data(), 3);
    memcpy(a.data() + 10, iccid.data(), iccid.size() < 20 ? iccid.size() : 20);
    memcpy(a.data() + 30, imsi.data(), imsi.size() < 15 ? imsi.size() : 15);
    a[45] = byte;
    for (size_t i = 0; i < lists.size() && i < 6; ++i) {
        const size_t at = i < 4 ? 46 + 2 * i : 56 + 2 * (i - 4);
        a[at] = static_cast<uint8_t>(lists[i] & 0xFF);
        a[at + 1] = static_cast<uint8_t>(lists[i] >> 8);
    }
    a[54] = static_cast<uint8_t>(word & 0xFF);
    a[55] = static_cast<uint8_t>(word >> 8);
    return a;
}

ModemSim::ModemSim() {
    termios tio{};
    cfmakeraw(&tio);
    char name[256] = {0};
    if (openpty(&master_, &slave_, name, &tio, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    path_ = name;
    thread_ = std::thread([this] { run(); });
}

ModemSim::~ModemSim() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

void ModemSim::on(const Bytes& prefix, Handler handler) {
    std::lock_guard lock(mutex_);
    table_.emplace_back(prefix, std::move(handler));
}

void ModemSim::answerCommand(uint16_t command, const Bytes& payload) {
    std::lock_guard lock(state_mutex_);
    state_.command_answers[command] = payload;
}

void ModemSim::silenceCommand(uint16_t command) {
    on({0x4B, 0x00, static_cast<uint8_t>(command & 0xFF), static_cast<uint8_t>(command >> 8)},
       [](const Bytes&) { return std::nullopt; });
}

void ModemSim::writeFrame(Bytes framed) {
    std::lock_guard lock(write_mutex_);
    if (master_ < 0) return;
    auto put = [this](const uint8_t* p, size_t n) {
        while (n > 0) {
            const ssize_t w = write(master_, p, n);
            if (w < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return;
            }
            p += w;
            n -= static_cast<size_t>(w);
        }
    };
    if (split_next_.exchange(false) && framed.size() > 1) {
        const size_t half = framed.size() / 2;
        put(framed.data(), half);
        // The reader has taken the first half before the second comes: it must join the two.
        waitTerminalRead(slave_);
        put(framed.data() + half, framed.size() - half);
    } else {
        put(framed.data(), framed.size());
    }
}

void ModemSim::sendPacket(const Bytes& packet) {
    writeFrame(frame(packet));
}

void ModemSim::sendRaw(const Bytes& bytes) {
    writeFrame(bytes);
}

void ModemSim::sendEvents(const Bytes& events) {
    Bytes p = {0x60, static_cast<uint8_t>(events.size() & 0xFF),
               static_cast<uint8_t>(events.size() >> 8)};
    for (uint8_t b : events) p.push_back(b);
    sendPacket(p);
}

void ModemSim::sendLog(uint16_t code, const Bytes& payload) {
    const uint16_t rec = static_cast<uint16_t>(payload.size() + 12);
    Bytes p(16 + payload.size(), 0);
    p[0] = 0x10;
    p[2] = p[4] = static_cast<uint8_t>(rec & 0xFF);
    p[3] = p[5] = static_cast<uint8_t>(rec >> 8);
    p[6] = static_cast<uint8_t>(code & 0xFF);
    p[7] = static_cast<uint8_t>(code >> 8);
    std::copy(payload.begin(), payload.end(), p.begin() + 16);
    sendPacket(p);
}

void ModemSim::hangUp() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(write_mutex_);
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
    if (master_ >= 0) close(master_);
    master_ = -1;
}

std::vector<Bytes> ModemSim::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int ModemSim::countRequests(const Bytes& prefix) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const Bytes& r : requests_) {
        if (r.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), r.begin())) ++n;
    }
    return n;
}

void ModemSim::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

int ModemSim::badFrames() const {
    std::lock_guard lock(mutex_);
    return deframer_.badFrames();
}

void ModemSim::run() {
    uint8_t buf[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        const int rc = poll(&p, 1, 20);
        if (rc <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) continue;
        std::vector<Bytes> packets;
        {
            std::lock_guard lock(mutex_);
            packets = deframer_.feed(buf, static_cast<size_t>(n));
            for (const Bytes& r : packets) requests_.push_back(r);
        }
        for (const Bytes& r : packets) handle(r);
    }
}

void ModemSim::handle(const Bytes& request) {
    std::optional<Bytes> answer;
    bool scripted = false;
    {
        std::unique_lock lock(mutex_);
        for (auto it = table_.rbegin(); it != table_.rend(); ++it) {
            const Bytes& prefix = it->first;
            if (request.size() >= prefix.size() &&
                std::equal(prefix.begin(), prefix.end(), request.begin())) {
                Handler h = it->second;
                lock.unlock();
                answer = h(request);
                scripted = true;
                break;
            }
        }
    }
    if (!scripted) answer = defaultAnswer(request);
    if (!answer) return;
    if (const int d = delay_ms_.load(); d > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(d));
    }
    writeFrame(frameWith(*answer, corrupt_next_.exchange(false)));
}

std::optional<Bytes> ModemSim::defaultAnswer(const Bytes& req) {
    if (req.empty()) return std::nullopt;
    std::lock_guard lock(state_mutex_);
    switch (req[0]) {
        case 0x60:
            return Bytes{0x60, 0, 0};
        case 0x82:
            return Bytes{0x82, 0};
        case 0x73: {
            Bytes a(12, 0);
            a[0] = 0x73;
            return a;
        }
        case 0x7D:
            return Bytes{0x7D, req.size() > 1 ? req[1] : uint8_t{0}, 1, 0, 0, 0, 1, 0};
        case 0x26:
        case 0x27: {
            const uint16_t item = u16At(req, 1);
            Bytes a = {req[0], static_cast<uint8_t>(item & 0xFF), static_cast<uint8_t>(item >> 8)};
            Bytes data(128, 0);
            uint16_t status = 0;
            if (req[0] == 0x27) {
                state_.nv_items[item] = Bytes(req.begin() + 3, req.begin() + 3 + 128);
            } else if (auto it = state_.nv_items.find(item); it != state_.nv_items.end()) {
                std::copy(it->second.begin(), it->second.end(), data.begin());
            } else {
                status = 5;
            }
            a.insert(a.end(), data.begin(), data.end());
            a.push_back(static_cast<uint8_t>(status & 0xFF));
            a.push_back(static_cast<uint8_t>(status >> 8));
            return a;
        }
        case 0x2A: {
            Bytes a = {0x2A};
            a.insert(a.end(), state_.fault_answer.begin(), state_.fault_answer.end());
            return a;
        }
        case 0x2B:
            return Bytes{0x2B, state_.fault_clear_status};
        case 0x4B:
            if (req.size() >= 4 && req[1] == 0) return modemCommand(u16At(req, 2), req);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::optional<Bytes> ModemSim::modemCommand(uint16_t command, const Bytes& req) {
    Bytes a(req.begin(), req.begin() + 4);
    switch (command) {
        case 13: {
            const uint16_t index = u16At(req, 4);
            const int list = req.size() > 6 ? req[6] : 0;
            const std::vector<Bytes>& entries = state_.sim_lists[list];
            Bytes body(44, 0);
            if (index > entries.size()) {
                body[0] = 1;
            } else {
                size_t n = 0;
                for (size_t i = index; i < entries.size() && n < 10; ++i, ++n) {
                    std::copy(entries[i].begin(), entries[i].end(), body.begin() + 4 + 4 * n);
                }
                body[1] = static_cast<uint8_t>(n);
            }
            a.insert(a.end(), body.begin(), body.end());
            return a;
        }
        case 15: {
            Bytes t = state_.network_time;
            const auto it = state_.command_answers.find(12);
            const bool guard_ok =
                it != state_.command_answers.end() &&
                u16At(req, 4) == expectedGuardWord(u16At(it->second, 54), it->second[45]);
            if (!guard_ok) t[0] = 0xFF;
            a.insert(a.end(), t.begin(), t.end());
            return a;
        }
        case 32: {
            Bytes body(33, 0);
            const auto it = req.size() >= 7 ? state_.network_names.find(plmnKey(req.data() + 4))
                                            : state_.network_names.end();
            if (it == state_.network_names.end()) {
                body[0] = 1;
            } else {
                memcpy(body.data() + 1, it->second.data(),
                       it->second.size() < 32 ? it->second.size() : 32);
            }
            a.insert(a.end(), body.begin(), body.end());
            return a;
        }
        case 25:
            return a;
        default: {
            const auto it = state_.command_answers.find(command);
            if (it == state_.command_answers.end()) return std::nullopt;
            a.insert(a.end(), it->second.begin(), it->second.end());
            return a;
        }
    }
}

}  // namespace modemsim
