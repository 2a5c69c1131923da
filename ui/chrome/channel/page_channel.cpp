// The page channel: message framing, requests, replies and events over a stream socket.
#include "page_channel.h"

#include <errno.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace pagechan {

namespace {

// Carries JSON messages over stream sockets and matches replies to requests by id. Outgoing
// messages are framed, appended to the peer's queue and written by flush(), with a main-loop watch
// taking over when the socket is full. Incoming bytes pass through the framer to handle(), which
// picks a waiting call, a pending reply handler, the request handler or the event handler. A
// blocking call() pumps all live peers in the shared list, so handlers can run, and make further
// calls, inside it.
std::vector<Peer*>& livePeers() {
    static std::vector<Peer*> peers;
    return peers;
}

std::function<bool()>& callGuard() {
    static std::function<bool()> guard;
    return guard;
}

// How many calls, reads and pumps of peers are on the stack.
int s_channelDepth = 0;

// A counter and not a flag, because the scopes nest: a call (1) pumps (2), the pump reads (3), and
// a handler run by that read may call again (4). peersInUse() turns false only when the outermost
// scope ends, early returns included.
struct OnTheStack {
    OnTheStack() { ++s_channelDepth; }
    ~OnTheStack() { --s_channelDepth; }
    OnTheStack(const OnTheStack&) = delete;
    OnTheStack& operator=(const OnTheStack&) = delete;
};

}  // namespace

bool peersInUse() {
    return s_channelDepth > 0;
}

Json Framer::next() {
    if (bad_ || buffer_.size() < 4) return nullptr;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
    // The bytes are read as unsigned so that those above 0x7f do not sign-extend; 00 00 01 02
    // gives 258.
    size_t length = (size_t{b[0]} << 24) | (size_t{b[1]} << 16) | (size_t{b[2]} << 8) | b[3];
    // Tested before the body is awaited, so an oversized prefix fails at once instead of letting
    // the buffer grow towards it. A length equal to the limit passes.
    if (length > kMaxMessageBytes) {
        bad_ = true;
        return nullptr;
    }
    if (buffer_.size() < 4 + length) return nullptr;
    Json message(cJSON_ParseWithLength(buffer_.data() + 4, length));
    buffer_.erase(0, 4 + length);
    // Text that did not parse leaves a null message, which fails this test just as an array or a
    // number does.
    if (!cJSON_IsObject(message.get())) {
        bad_ = true;
        return nullptr;
    }
    return message;
}

std::string frame(const cJSON* message) {
    char* text = cJSON_PrintUnformatted(message);
    // A failed print still yields a valid message, the empty object, framed as 00 00 00 02 and two
    // bytes of text.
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

const char* textField(const cJSON* json, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, key);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

Peer::Peer(int fd) : fd_(fd) {
    livePeers().push_back(this);
}

// Unlike close(), this runs no closed handler. The watch holds a raw pointer to the peer, so it
// has to go with it.
Peer::~Peer() {
    auto& peers = livePeers();
    peers.erase(std::remove(peers.begin(), peers.end(), this), peers.end());
    if (writeWatch_) g_source_remove(writeWatch_);
    if (fd_ >= 0) ::close(fd_);
}

// The state is reset before the closed handler runs, so a nested close() returns at the first
// line. Replies already received are kept: a waiting call can still pick up its own.
void Peer::close() {
    if (fd_ < 0) return;
    if (writeWatch_) g_source_remove(writeWatch_);
    writeWatch_ = 0;
    ::close(fd_);
    fd_ = -1;
    queued_.clear();
    sent_ = 0;
    pending_.clear();
    if (onClosed_) onClosed_(*this);
}

bool Peer::flush() {
    while (fd_ >= 0 && hasQueuedOutput()) {
        ssize_t n = ::send(fd_, queued_.data() + sent_, queued_.size() - sent_,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        // The socket is full; the rest stays queued for the watch or the next pump.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            close();
            return false;
        }
        sent_ += static_cast<size_t>(n);
    }
    if (!hasQueuedOutput()) {
        queued_.clear();
        sent_ = 0;
    } else if (sent_ >= queued_.size() / 2) {
        // Moving the rest to the front waits until half is sent, which keeps the copying low: with
        // 100 bytes queued, 40 sent changes nothing, 60 sent leaves a queue of 40.
        queued_.erase(0, sent_);
        sent_ = 0;
    }
    return alive();
}

// Clearing the watch id on removal lets watchWritable() install a new source later, and keeps
// close() from removing one that is already gone.
gboolean Peer::writable(gint, GIOCondition, gpointer data) {
    auto* peer = static_cast<Peer*>(data);
    if (peer->flush() && peer->hasQueuedOutput()) return G_SOURCE_CONTINUE;
    // Drained, or closed (which removed this source already).
    peer->writeWatch_ = 0;
    return G_SOURCE_REMOVE;
}

void Peer::watchWritable() {
    if (writeWatch_ || !alive() || !hasQueuedOutput()) return;
    writeWatch_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
                                &Peer::writable, this);
}

bool Peer::queue(std::string bytes) {
    if (!alive()) return false;
    // Only unsent bytes count, plus the new frame with its prefix.
    if (queued_.size() - sent_ + bytes.size() > kMaxQueuedBytes) {
        // The other side has stopped reading.
        close();
        return false;
    }
    queued_ += bytes;
    if (!flush()) return false;
    watchWritable();
    return true;
}

bool Peer::send(const cJSON* event) {
    if (!alive()) return false;
    std::string bytes = frame(event);
    // The 4 prefix bytes are left out, as in the framer's own test. False while the peer is still
    // alive means "too large"; call() and reply() rely on that to tell it from a lost connection.
    if (bytes.size() - 4 > kMaxMessageBytes) return false;
    return queue(std::move(bytes));
}

namespace {

// The reply a call gets when its request is over the limit.
Json refusal(const char* message) {
    Json reply(cJSON_CreateObject());
    cJSON_AddStringToObject(reply.get(), "exception", message);
    cJSON_AddStringToObject(reply.get(), "message", message);
    return reply;
}

}  // namespace

void Peer::reply(int id, Json body) {
    if (!body) body.reset(cJSON_CreateObject());
    // cJSON would append a second "re" beside one set by the handler, and a lookup finds the
    // first, so the old one goes first.
    cJSON_DeleteItemFromObjectCaseSensitive(body.get(), "re");
    cJSON_AddNumberToObject(body.get(), "re", id);
    if (send(body.get()) || !alive()) return;
    Json refused = refusal("the answer is too large");
    cJSON_AddNumberToObject(refused.get(), "re", id);
    send(refused.get());
}

Json Peer::call(Json request, int timeoutMs, ReplyHandler late) {
    if (!alive() || !request) return nullptr;
    OnTheStack inUse;
    // call() and request() share this counter, so an id is never in both waiting_ and pending_. It
    // starts at 1 because handle() takes 0 as "no id".
    int id = nextId_++;
    cJSON_DeleteItemFromObjectCaseSensitive(request.get(), "id");
    cJSON_AddNumberToObject(request.get(), "id", id);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!send(request.get())) {
        if (!alive()) return nullptr;
        Json refused = refusal("the call is too large");
        cJSON_AddTrueToObject(refused.get(), "tooLarge");
        return refused;
    }
    // Adding the id after sending loses nothing: send() does not read, so the reply cannot have
    // been handled yet.
    waiting_.insert(id);
    Json reply;
    bool lastLook = false;
    while (true) {
        // Looked up before the alive() test, so a reply that arrived just ahead of the close is
        // still returned.
        auto found = replies_.find(id);
        if (found != replies_.end()) {
            reply = std::move(found->second);
            replies_.erase(found);
            break;
        }
        if (!alive() || (callGuard() && !callGuard()())) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // The reply may have come while a request of the other side was served past the
            // bound: what the connection holds is read once more before the call gives up.
            if (lastLook) break;
            lastLook = true;
            readAvailable();
            continue;
        }
        // Waits in slices of at most 200 ms so that the guard is asked regularly: with 350 ms left
        // and no traffic, it polls for 200 and then for about 150.
        pumpPeers(static_cast<int>(std::min<long long>(left.count(), 200)));
    }
    waiting_.erase(id);
    // Applies to a call aborted by the guard as well as to one that timed out.
    if (!reply && late && alive()) pending_[id] = std::move(late);
    return reply;
}

int Peer::request(Json request, ReplyHandler onReply) {
    if (!alive() || !request) return 0;
    int id = nextId_++;
    cJSON_DeleteItemFromObjectCaseSensitive(request.get(), "id");
    cJSON_AddNumberToObject(request.get(), "id", id);
    if (!send(request.get())) return 0;
    pending_[id] = std::move(onReply);
    return id;
}

void Peer::readAvailable() {
    OnTheStack inUse;
    char buffer[65536];
    // The messages the other side sent before it closed are handled before the close.
    bool ended = false;
    while (alive()) {
        ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            ended = true;
            break;
        }
        framer_.append(buffer, static_cast<size_t>(n));
        // A short read is taken as an emptied socket; anything later, the end of the stream
        // included, is left to the next read.
        if (static_cast<size_t>(n) < sizeof buffer) break;
    }
    // alive() is tested for each message because a handler may have closed the peer.
    while (alive()) {
        Json message = framer_.next();
        if (framer_.bad()) {
            close();
            return;
        }
        if (!message) break;
        handle(std::move(message));
    }
    if (ended) close();
}

void Peer::handle(Json message) {
    int re = intField(message.get(), "re");
    int id = intField(message.get(), "id");
    if (re > 0) {
        // A reply no call waits for any more (it ran out of time) is dropped.
        if (waiting_.count(re)) {
            replies_[re] = std::move(message);
        } else if (auto handler = pending_.find(re); handler != pending_.end()) {
            // Moved out and erased before it runs, since the handler may itself change pending_ by
            // sending a request or closing the peer.
            ReplyHandler onReply = std::move(handler->second);
            pending_.erase(handler);
            onReply(std::move(message));
        }
    } else if (id > 0) {
        // Without a request handler an empty object is the answer, so the other side does not wait
        // out its timeout.
        Json body = onRequest_ ? onRequest_(*this, message.get()) : Json(cJSON_CreateObject());
        if (body) reply(id, std::move(body));
    } else if (onEvent_) {
        onEvent_(*this, std::move(message));
    }
}

void pumpPeers(int timeoutMs) {
    OnTheStack inUse;
    std::vector<Peer*> peers = livePeers();
    std::vector<struct pollfd> fds;
    for (Peer* p : peers)
        if (p->alive())
            fds.push_back(
                {p->fd(), static_cast<short>(POLLIN | (p->hasQueuedOutput() ? POLLOUT : 0)), 0});
    if (fds.empty()) return;
    // A timeout and an interrupted poll both just return; call() loops and checks its deadline
    // again.
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (const auto& f : fds) {
        if (!f.revents) continue;
        // A handler may have closed or removed a peer: look it up again.
        for (Peer* p : livePeers())
            if (p->fd() == f.fd) {
                if (f.revents & POLLOUT) p->flush();
                // Hangup and error go to the read too, which finds the end of the stream and
                // closes the peer.
                if (f.revents & ~POLLOUT) p->readAvailable();
                // The loop must end here: the handlers may have changed the list it walks.
                break;
            }
    }
}

void setCallGuard(std::function<bool()> guard) {
    callGuard() = std::move(guard);
}

std::string randomHex128() {
    unsigned char bytes[16];
    // A short result counts as failure, so the text has either 32 digits or none.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
    std::string hex;
    for (unsigned char b : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return hex;
}

}  // namespace pagechan
