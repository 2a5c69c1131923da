// The page channel: length-prefixed JSON messages between the chrome, its page-host process
// and the page host's web processes, with blocking calls that serve the other side's requests
// while they wait.
#pragma once

#include <cjson/cJSON.h>

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace pagechan {

// The largest message accepted; a longer length prefix ends the connection.
constexpr size_t kMaxMessageBytes = 16u << 20;
// How long a call waits for its reply before it fails, its own sending included.
constexpr int kCallTimeoutMs = 20000;
// The most output a connection keeps for a peer that does not read; more ends the connection.
constexpr size_t kMaxQueuedBytes = 4 * kMaxMessageBytes;

// Owned cJSON values.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// Splits the bytes of a stream into messages: 4-byte big-endian length, then JSON text.
class Framer {
  public:
    void append(const char* data, size_t size) { buffer_.append(data, size); }
    // The next whole message; nullptr when none is complete. Sets bad() on a length over the
    // limit or text that is not a JSON object.
    Json next();
    bool bad() const { return bad_; }

  private:
    std::string buffer_;
    bool bad_ = false;
};

// The bytes of one message.
std::string frame(const cJSON* message);

// One end of a connection. A message with "id" is a request and gets a reply with "re" set to
// that id; a message with neither is an event. Writes never block: what the socket does not take
// at once waits in the connection's queue and goes out from the main loop (or from a blocking
// call's wait), in order.
class Peer {
  public:
    using RequestHandler = std::function<Json(Peer&, const cJSON*)>;
    using EventHandler = std::function<void(Peer&, Json)>;
    using ReplyHandler = std::function<void(Json)>;

    explicit Peer(int fd);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int fd() const { return fd_; }
    bool alive() const { return fd_ >= 0; }
    // A reply handler returning nullptr means the reply is sent later with reply().
    void setRequestHandler(RequestHandler handler) { onRequest_ = std::move(handler); }
    void setEventHandler(EventHandler handler) { onEvent_ = std::move(handler); }
    void setClosedHandler(std::function<void(Peer&)> handler) { onClosed_ = std::move(handler); }

    // Sends an event; false when the connection is gone or the message is over the limit (the
    // connection stays).
    bool send(const cJSON* event);
    // Sends a request and waits for its reply, serving requests and events of every peer of
    // the process meanwhile. nullptr on a closed connection or after the timeout (a reply the
    // connection holds by then counts, though serving the other side's requests meanwhile took
    // the call past it); a request over the limit is not sent and gets a reply of its own with
    // "exception", "message" and "tooLarge". A reply that comes after the timeout goes to `late`
    // when one is given (it never runs when the connection closes first).
    Json call(Json request, int timeoutMs = kCallTimeoutMs, ReplyHandler late = nullptr);
    // Sends a request without waiting: its reply goes to the handler from the read that brings
    // it. Returns the request's id, 0 when it was not sent. The handler never runs when the
    // connection closes first or the request is forgotten.
    int request(Json request, ReplyHandler onReply);
    void forget(int id) { pending_.erase(id); }
    // Sends the reply to the request with that id; a reply over the limit becomes an exception.
    void reply(int id, Json body);
    // Reads what is waiting on the descriptor and handles the whole messages.
    void readAvailable();
    // Writes what the socket takes of the queue now; false when the connection ended.
    bool flush();
    bool hasQueuedOutput() const { return queued_.size() > sent_; }
    // Replies kept for waiting calls.
    size_t heldReplies() const { return replies_.size(); }
    // Closes the connection (the closed handler runs once).
    void close();

  private:
    void handle(Json message);
    bool queue(std::string bytes);
    void watchWritable();
    static gboolean writable(gint fd, GIOCondition condition, gpointer data);

    int fd_;
    int nextId_ = 1;
    Framer framer_;
    std::string queued_;
    size_t sent_ = 0;
    guint writeWatch_ = 0;
    // The ids of the calls waiting: only their replies are kept.
    std::set<int> waiting_;
    std::map<int, Json> replies_;
    // The handlers of the requests sent without waiting, by id.
    std::map<int, ReplyHandler> pending_;
    RequestHandler onRequest_;
    EventHandler onEvent_;
    std::function<void(Peer&)> onClosed_;
};

// The integer field of a message, or the fallback.
int intField(const cJSON* json, const char* key, int fallback = 0);
// The text field of a message, or nullptr.
const char* textField(const cJSON* json, const char* key);

// Polls every live peer once, up to the timeout, and reads what arrived. Called by blocking
// calls; the hooks let a process watch one more descriptor (the page host's exit).
void pumpPeers(int timeoutMs);
// True while a call, a read or a pump of peers is on the stack: a peer may not be deleted then.
bool peersInUse();
// A check run by every blocking call between reads: false aborts the call.
void setCallGuard(std::function<bool()> guard);

// 128 bits of the system's random source (getrandom) as hex; empty when it gives none.
std::string randomHex128();

}  // namespace pagechan
