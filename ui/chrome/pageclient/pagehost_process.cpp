// The page-host process: found beside the library or by QZ_PAGEHOST / QZ_PAGEHOST_EXTENSIONS,
// started with a control socket pair, over which it first gets the path and token of the bridge
// socket, its website-data folder and the folders its sandbox must show; watched for its exit
// (its whole process group is ended with it).
#include "pagehost_process.h"

#include <dlfcn.h>
#include <errno.h>
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <plog.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <testroot.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace pagehost {

namespace {

using pagechan::Json;

struct WebConnection {
    std::unique_ptr<pagechan::Peer> peer;
    guint watch = 0;
    bool greeted = false;
};

struct Process {
    GPid pid = 0;
    std::unique_ptr<pagechan::Peer> control;
    guint controlWatch = 0;
    guint childWatch = 0;
    int listenFd = -1;
    guint listenWatch = 0;
    std::string dir;
    std::string socketPath;
    std::string token;
    std::vector<std::unique_ptr<WebConnection>> webs;
    bool ended = false;
};

Process* s_process = nullptr;
// Ended page hosts, kept until shutdown: a call on their connections may still be on the stack.
std::vector<Process*> s_ended;
pagechan::Peer::RequestHandler s_webHandler;
pagechan::Peer::EventHandler s_webEventHandler;
std::function<void(pagechan::Peer&)> s_webClosedHandler;
guint s_pruneWebs = 0;
std::function<void(cJSON*)> s_eventArrivedHandler;
std::function<void(const cJSON*)> s_eventHandler;
std::function<void()> s_endedHandler;
std::deque<Json> s_events;
guint s_eventIdle = 0;
// The website data of the pages (local storage, databases, cookies); none kept when empty.
std::string s_dataFolder;
// Page hosts started so far: each numbers its history items and documents from its own range,
// so no number names two items across page hosts.
double s_started = 0;
constexpr double kNumbersPerHost = 4294967296.0;

// The folder of the library holding this code.
std::string libraryDir() {
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<void*>(&libraryDir), &info) || !info.dli_fname) return ".";
    gchar* dir = g_path_get_dirname(info.dli_fname);
    std::string out = dir;
    g_free(dir);
    return out;
}

std::string programPath() {
    if (const char* env = getenv("QZ_PAGEHOST")) return env;
    return libraryDir() + "/../libexec/qz-pagehost";
}

std::string extensionsDir() {
    if (const char* env = getenv("QZ_PAGEHOST_EXTENSIONS")) return env;
    return libraryDir() + "/qz-pagehost/webext";
}

gboolean dispatchEvents(gpointer) {
    s_eventIdle = 0;
    while (!s_events.empty()) {
        Json event = std::move(s_events.front());
        s_events.pop_front();
        if (s_eventHandler) s_eventHandler(event.get());
    }
    return G_SOURCE_REMOVE;
}

void queueEvent(pagechan::Peer&, Json event) {
    if (s_eventArrivedHandler) s_eventArrivedHandler(event.get());
    s_events.push_back(std::move(event));
    if (!s_eventIdle) s_eventIdle = g_idle_add(dispatchEvents, nullptr);
}

// Marks the page host ended: its web processes go with it and every waiting call fails.
void markEnded() {
    Process* p = s_process;
    if (!p || p->ended) return;
    p->ended = true;
    plog_error("def:pagehost-ended:pid=%d:the page host ended", static_cast<int>(p->pid));
    if (p->pid > 0) kill(-p->pid, SIGKILL);
    // What the web processes sent before they went (that a page began a call, what its page
    // asked meanwhile) is handled before their connections close, as for an end they made.
    std::vector<pagechan::Peer*> peers;
    for (auto& w : p->webs) peers.push_back(w->peer.get());
    for (pagechan::Peer* peer : peers)
        if (peer->alive()) peer->readAvailable();
    for (auto& w : p->webs) w->peer->close();
    if (s_endedHandler) s_endedHandler();
}

gboolean webReadable(gint, GIOCondition, gpointer data) {
    auto* web = static_cast<WebConnection*>(data);
    if (web->peer->alive()) web->peer->readAvailable();
    if (web->peer->alive()) return G_SOURCE_CONTINUE;
    web->watch = 0;
    return G_SOURCE_REMOVE;
}

void removeSource(guint& id);

// Lets go of the closed connections of a page host's web processes, telling the pages first.
void pruneClosed(Process* p) {
    auto& webs = p->webs;
    for (auto it = webs.begin(); it != webs.end();) {
        if ((*it)->peer->alive()) {
            ++it;
            continue;
        }
        if (s_webClosedHandler) s_webClosedHandler(*(*it)->peer);
        removeSource((*it)->watch);
        it = webs.erase(it);
    }
}

// Lets go of the closed connections of web processes once no call or read of a connection is
// on the stack (a bridge method may run a main loop of its own): the running page host's, and
// those of ended ones, whose web processes ended with them.
gboolean pruneWebs(gpointer) {
    if (pagechan::peersInUse()) return G_SOURCE_CONTINUE;
    s_pruneWebs = 0;
    for (Process* p : s_ended) pruneClosed(p);
    if (s_process) pruneClosed(s_process);
    return G_SOURCE_REMOVE;
}

bool sameUser(int fd) {
    struct ucred cred = {};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

// A web process: its first message must carry the page host's token.
void addWebConnection(int fd) {
    auto web = std::make_unique<WebConnection>();
    WebConnection* raw = web.get();
    web->peer = std::make_unique<pagechan::Peer>(fd);
    web->peer->setEventHandler([raw](pagechan::Peer& peer, Json event) {
        const char* token = pagechan::textField(event.get(), "token");
        if (raw->greeted) {
            if (s_webEventHandler) s_webEventHandler(peer, std::move(event));
        } else if (s_process && token && s_process->token == token) {
            raw->greeted = true;
        } else {
            peer.close();
        }
    });
    web->peer->setRequestHandler([raw](pagechan::Peer& peer, const cJSON* request) -> Json {
        if (!raw->greeted || !s_webHandler) {
            peer.close();
            return nullptr;
        }
        return s_webHandler(peer, request);
    });
    web->peer->setClosedHandler([](pagechan::Peer&) {
        if (!s_pruneWebs) s_pruneWebs = g_timeout_add(50, pruneWebs, nullptr);
    });
    web->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               webReadable, raw);
    s_process->webs.push_back(std::move(web));
}

gboolean listenReadable(gint fd, GIOCondition, gpointer data) {
    auto* p = static_cast<Process*>(data);
    int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return G_SOURCE_CONTINUE;
    if (p != s_process || p->ended || !sameUser(conn)) {
        close(conn);
        return G_SOURCE_CONTINUE;
    }
    addWebConnection(conn);
    return G_SOURCE_CONTINUE;
}

gboolean controlReadable(gint, GIOCondition, gpointer data) {
    auto* p = static_cast<Process*>(data);
    if (p->control->alive()) p->control->readAvailable();
    if (p->control->alive()) return G_SOURCE_CONTINUE;
    p->controlWatch = 0;
    return G_SOURCE_REMOVE;
}

void childExited(GPid pid, gint, gpointer data) {
    g_spawn_close_pid(pid);
    auto* p = static_cast<Process*>(data);
    p->childWatch = 0;
    if (p == s_process) markEnded();
}

bool openBridgeSocket(Process& p) {
    gchar* dir = g_dir_make_tmp("qz-pagehost-XXXXXX", nullptr);
    if (!dir) return false;
    p.dir = dir;
    g_free(dir);
    p.socketPath = p.dir + "/bridge";
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (p.socketPath.size() >= sizeof address.sun_path) return false;
    memcpy(address.sun_path, p.socketPath.c_str(), p.socketPath.size() + 1);
    p.listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (p.listenFd < 0 ||
        bind(p.listenFd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(p.listenFd, 16) != 0)
        return false;
    p.listenWatch = g_unix_fd_add(p.listenFd, G_IO_IN, listenReadable, &p);
    return true;
}

// What the page host learns first, over its control connection (never on its command line,
// which every user can read): the bridge socket and its token, where the pages' website data
// goes, the first of its history numbers, and the folders of this process's pages, which its
// web processes' sandbox must show.
Json setupMessage(const Process& p) {
    Json setup(cJSON_CreateObject());
    cJSON_AddStringToObject(setup.get(), "op", "setup");
    cJSON_AddStringToObject(setup.get(), "bridge", p.socketPath.c_str());
    cJSON_AddStringToObject(setup.get(), "token", p.token.c_str());
    if (!s_dataFolder.empty()) cJSON_AddStringToObject(setup.get(), "data", s_dataFolder.c_str());
    cJSON_AddNumberToObject(setup.get(), "numbers", ++s_started * kNumbersPerHost);
    cJSON* paths = cJSON_AddArrayToObject(setup.get(), "paths");
    for (const char* folder : {"/usr/share/webkit-1.0", "/usr/local/tests"}) {
        std::string real = qzDevicePath(folder);
        if (real != folder && g_file_test(real.c_str(), G_FILE_TEST_IS_DIR))
            cJSON_AddItemToArray(paths, cJSON_CreateString(real.c_str()));
    }
    return setup;
}

void ownProcessGroup(gpointer) {
    setpgid(0, 0);
}

bool spawn(Process& p) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    std::string program = programPath();
    std::string controlArg = "--control-fd=3";
    std::string extArg = "--extensions=" + extensionsDir();
    const gchar* argv[] = {program.c_str(), controlArg.c_str(), extArg.c_str(), nullptr};
    gint sourceFds[] = {pair[1]};
    gint targetFds[] = {3};
    GError* error = nullptr;
    gboolean ok = g_spawn_async_with_pipes_and_fds(
        nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, ownProcessGroup, nullptr, -1, -1, -1,
        sourceFds, targetFds, 1, &p.pid, nullptr, nullptr, nullptr, &error);
    close(pair[1]);
    if (!ok) {
        plog_error("def:pagehost-start:program=%s:%s", program.c_str(),
                   error ? error->message : "");
        g_clear_error(&error);
        close(pair[0]);
        return false;
    }
    p.control = std::make_unique<pagechan::Peer>(pair[0]);
    p.control->setEventHandler(queueEvent);
    p.control->setClosedHandler([](pagechan::Peer&) { markEnded(); });
    p.controlWatch = g_unix_fd_add(
        pair[0], static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), controlReadable, &p);
    p.childWatch = g_child_watch_add(p.pid, childExited, &p);
    return p.control->send(setupMessage(p).get());
}

void removeSource(guint& id) {
    if (id) g_source_remove(id);
    id = 0;
}

void destroyProcess(Process* p) {
    removeSource(p->controlWatch);
    removeSource(p->listenWatch);
    for (auto& w : p->webs) removeSource(w->watch);
    if (p->childWatch) {
        removeSource(p->childWatch);
        if (p->pid > 0) {
            kill(-p->pid, SIGKILL);
            waitpid(p->pid, nullptr, 0);
        }
    }
    if (p->listenFd >= 0) close(p->listenFd);
    if (!p->socketPath.empty()) g_unlink(p->socketPath.c_str());
    if (!p->dir.empty()) g_rmdir(p->dir.c_str());
    delete p;
}

}  // namespace

pagechan::Peer* control() {
    if (s_process && !s_process->ended) return s_process->control.get();
    if (s_process) s_ended.push_back(s_process);
    s_process = new Process;
    s_process->token = pagechan::randomHex128();  // empty: no page host is started
    pagechan::setCallGuard([] { return s_process && !s_process->ended; });
    if (s_process->token.empty() || !openBridgeSocket(*s_process) || !spawn(*s_process)) {
        s_process->ended = true;
        return nullptr;
    }
    return s_process->control.get();
}

bool running() {
    return s_process && !s_process->ended;
}

pid_t processId() {
    return running() ? s_process->pid : 0;
}

void shutdown() {
    removeSource(s_pruneWebs);
    for (Process* p : s_ended) destroyProcess(p);
    s_ended.clear();
    if (!s_process) return;
    s_process->ended = true;
    destroyProcess(s_process);
    s_process = nullptr;
    s_events.clear();
    removeSource(s_eventIdle);
}

void setDataFolder(const char* folder) {
    s_dataFolder = folder ? folder : "";
}

void setWebRequestHandler(pagechan::Peer::RequestHandler handler) {
    s_webHandler = std::move(handler);
}
const pagechan::Peer::RequestHandler& webRequestHandler() {
    return s_webHandler;
}
std::string webSocketPath() {
    return running() ? s_process->socketPath : std::string();
}
std::string webToken() {
    return running() ? s_process->token : std::string();
}
void setWebClosedHandler(std::function<void(pagechan::Peer&)> handler) {
    s_webClosedHandler = std::move(handler);
}
size_t closedWebConnections() {
    if (!s_process) return 0;
    size_t closed = 0;
    for (const auto& web : s_process->webs) closed += web->peer->alive() ? 0 : 1;
    return closed;
}
size_t greetedWebConnections() {
    if (!s_process) return 0;
    size_t greeted = 0;
    for (const auto& web : s_process->webs) greeted += web->greeted && web->peer->alive() ? 1 : 0;
    return greeted;
}
void setWebEventHandler(pagechan::Peer::EventHandler handler) {
    s_webEventHandler = std::move(handler);
}
void setEventHandler(std::function<void(const cJSON*)> handler) {
    s_eventHandler = std::move(handler);
}
void setEventArrivedHandler(std::function<void(cJSON*)> handler) {
    s_eventArrivedHandler = std::move(handler);
}
void setEndedHandler(std::function<void()> handler) {
    s_endedHandler = std::move(handler);
}

}  // namespace pagehost
