// The page channel: message framing, requests, replies and events over a stream socket.
#include "page_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pagechan {

namespace {

// The Peer constructor adds itself here and the destructor takes itself out, so pumpPeers can
// reach each connection. As a function-local static, the list exists as soon as the first Peer
// needs it, even during static initialization.
std::vector<Peer*>& livePeers() {
    static std::vector<Peer*> peers;
    return peers;
}

std::function<bool()>& callGuard() {
    static std::function<bool()> guard;
    return guard;
}

}  // namespace

// Takes one whole message off the buffer. Null means either that more bytes are needed or that the
// stream is bad, so the caller checks bad() to tell them apart; once bad, no further message comes
// out.
Json Framer::next() {
    if (bad_ || buffer_.size() < 4) return nullptr;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
    // The length prefix is big-endian: bytes 00 00 01 02 give 258, so the message is complete at
    // 262 buffered bytes. The limit is checked before waiting for the body, so an oversized length
    // fails at once.
    size_t length = (size_t{b[0]} << 24) | (size_t{b[1]} << 16) | (size_t{b[2]} << 8) | b[3];
    if (length > kMaxMessageBytes) {
        bad_ = true;
        return nullptr;
    }
    if (buffer_.size() < 4 + length) return nullptr;
    Json message(cJSON_ParseWithLength(buffer_.data() + 4, length));
    buffer_.erase(0, 4 + length);
    if (!cJSON_IsObject(message.get())) {
        bad_ = true;
        return nullptr;
    }
    return message;
}

// If printing fails, an empty object is framed instead, which keeps the stream in step.
std::string frame(const cJSON* message) {
    char* text = cJSON_PrintUnformatted(message);
    std::string body = text ? text : "{}";
    cJSON_free(text);
    size_t n = body.size();
    std::string out{static_cast<char>((n >> 24) & 0xff), static_cast<char>((n >> 16) & 0xff),
                    static_cast<char>((n >> 8) & 0xff), static_cast<char>(n & 0xff)};
    return out + body;
}

int intField(const cJSON* json, const char* key, int fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
    return cJSON_IsNumber(item) ? item->valueint : fallback;
}

// The text belongs to the JSON object and lasts only as long as it does.
const char* textField(const cJSON* json, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

Peer::Peer(int fd) : fd_(fd) {
    livePeers().push_back(this);
}

Peer::~Peer() {
    auto& peers = livePeers();
    peers.erase(std::remove(peers.begin(), peers.end(), this), peers.end());
    if (fd_ >= 0) ::close(fd_);
}

void Peer::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    // Cleared before the handler runs, so a close() from inside it returns at once and the handler
    // is told only once.
    fd_ = -1;
    if (onClosed_) onClosed_(*this);
}

// Sends all the bytes or closes the connection: after a partial frame the other side would read
// the next length from the wrong place. The poll bound applies to each stall, not to the whole
// write.
bool Peer::writeAll(const std::string& bytes) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p = {fd_, POLLOUT, 0};
            if (poll(&p, 1, kCallTimeoutMs) <= 0) break;
            continue;
        }
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done == bytes.size()) return true;
    close();
    return false;
}

bool Peer::send(const cJSON* event) {
    return alive() && writeAll(frame(event));
}

void Peer::reply(int id, Json body) {
    if (!body) body.reset(cJSON_CreateObject());
    cJSON_DeleteItemFromObjectCaseSensitive(body.get(), "re");
    cJSON_AddNumberToObject(body.get(), "re", id);
    send(body.get());
}

// Other messages are handled while this waits, so request and event handlers can run, and make
// calls of their own, before it returns.
Json Peer::call(Json request, int timeoutMs) {
    if (!alive() || !request) return nullptr;
    int id = nextId_++;
    cJSON_DeleteItemFromObjectCaseSensitive(request.get(), "id");
    cJSON_AddNumberToObject(request.get(), "id", id);
    if (!send(request.get())) return nullptr;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        auto found = replies_.find(id);
        if (found != replies_.end()) {
            Json reply = std::move(found->second);
            replies_.erase(found);
            return reply;
        }
        // Checked after the replies, so a reply that already arrived is returned even if the
        // connection has closed since.
        if (!alive() || (callGuard() && !callGuard()())) return nullptr;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return nullptr;
        // Waits in slices so the guard is asked again on a quiet socket: with 450 ms left, up to
        // 200, 200 and then 50.
        pumpPeers(static_cast<int>(std::min<long long>(left.count(), 200)));
    }
}

void Peer::readAvailable() {
    char buffer[65536];
    while (alive()) {
        ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            close();
            return;
        }
        framer_.append(buffer, static_cast<size_t>(n));
        if (static_cast<size_t>(n) < sizeof buffer) break;
    }
    // A handler may read this peer again from a nested call. Each message has left the framer
    // before it is handled, so none is handled twice.
    while (alive()) {
        Json message = framer_.next();
        if (framer_.bad()) {
            close();
            return;
        }
        if (!message) break;
        handle(std::move(message));
    }
}

void Peer::handle(Json message) {
    int re = intField(message.get(), "re");
    int id = intField(message.get(), "id");
    if (re > 0) {
        replies_[re] = std::move(message);
    } else if (id > 0) {
        // A null body from the handler sends no reply here; without a handler an empty object
        // answers, so the caller need not wait out its bound.
        Json body = onRequest_ ? onRequest_(*this, message.get()) : Json(cJSON_CreateObject());
        if (body) reply(id, std::move(body));
    } else if (onEvent_) {
        onEvent_(*this, std::move(message));
    }
}

// Reads every open connection, not just the one a call waits on. With none open it returns without
// waiting.
void pumpPeers(int timeoutMs) {
    std::vector<Peer*> peers = livePeers();
    std::vector<struct pollfd> fds;
    for (Peer* p : peers)
        if (p->alive()) fds.push_back({p->fd(), POLLIN, 0});
    if (fds.empty()) return;
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (const auto& f : fds) {
        if (!f.revents) continue;
        // A handler may have closed or removed a peer: look it up again.
        for (Peer* p : livePeers())
            if (p->fd() == f.fd) {
                p->readAvailable();
                break;
            }
    }
}

void setCallGuard(std::function<bool()> guard) {
    callGuard() = std::move(guard);
}

}  // namespace pagechan
