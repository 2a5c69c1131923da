// The tests' chrome process: Xvfb, GTK, the test root and the chrome on an in-process bus.
#include "chrome_env.h"

#include "FontLibraryLeaks.h"
#include "TestWaitGlib.h"
#include "jsutils.h"
#include "pagehost_env.h"
#include "pagehost_process.h"

#include <dirent.h>
#include <fluvan.h>
#include <glib/gstdio.h>
#include <pagehost.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <syslogcap.h>
#include <xvfb_server.h>

#include <algorithm>
#include <fstream>
#include <sstream>

extern "C" {
uint32_t g_vexo33_log_mask = 0xffffffffu;
}

namespace chrometest {

namespace {

std::string g_root;

// Starts the page host and its web process before the first test, with a page of its own.
void warmUpPageHost() {
    writePage("warm_up", "");
    fluvanAlertDialog("warm_up", nullptr, nullptr, "dialog");
    EXPECT_TRUE(waitForPage("warm_up"));
    fluvanCaseRemove("warm_up");
    keepChromeAlive();
    pumpIdle();
}

extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

// Collects the pages' bridge contexts let go of: the engine keeps what a context made (the names
// of its classes' methods among them) in memory the leak checker does not read, until the
// context is collected.
void collectPageContexts() {
    JSGlobalContextRef context = JSGlobalContextCreateInGroup(pagehost_context_group(), nullptr);
    JSSynchronousGarbageCollectForDebugging(context);
    JSGlobalContextRelease(context);
}

class ChromeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        // A bus library put in place with LD_PRELOAD is this program's alone, not its helpers'.
        unsetenv("LD_PRELOAD");
        char tmpl[] = "/tmp/chrome_test_XXXXXX";
        g_root = mkdtemp(tmpl);
        setenv("QZ_TEST_ROOT", g_root.c_str(), 1);
        g_mkdir_with_parents((g_root + "/usr/share/webkit-1.0/fluvan/javascripts").c_str(), 0755);
        g_mkdir_with_parents((g_root + "/usr/local/tests/fluvan").c_str(), 0755);
        g_mkdir_with_parents((g_root + "/var/local").c_str(), 0755);
        pagehosttest::useBuildPageHost();
        xvfb_ = new devmodels::XvfbServer("600x800x24", "150");
        ASSERT_TRUE(xvfb_->ok());
        gtk_init(nullptr, nullptr);
        initFluvan(kService, 0);
        verboseLog();
        keepChromeAlive();
        warmUpPageHost();
    }
    void TearDown() override {
        cleanupFluvan();
        EXPECT_EQ(pagehost_process_id(), 0);
        collectPageContexts();
        delete xvfb_;
        std::string cmd = "rm -rf '" + g_root + "'";
        (void)system(cmd.c_str());
    }

  private:
    devmodels::XvfbServer* xvfb_ = nullptr;
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new ChromeEnvironment);

}  // namespace

const std::string& testRoot() {
    return g_root;
}

void writePage(const std::string& name, const std::string& script, bool alt) {
    std::string dir = alt ? "/usr/local/tests/fluvan/" : "/usr/share/webkit-1.0/fluvan/";
    std::ofstream(g_root + dir + name + ".html")
        << "<!DOCTYPE html><html><head><script>\n"
        << script << "\n</script></head><body></body></html>\n";
}

void writeHtmlPage(const std::string& name, const std::string& html) {
    std::ofstream(g_root + "/usr/share/webkit-1.0/fluvan/" + name + ".html") << html;
}

bool waitForPage(const char* caseName) {
    return pumpUntil([caseName] {
        FluvanCase* c = fluvanCaseGetByName(caseName);
        GtkWidget* view = c ? prvGetWebView(c->window) : nullptr;
        return view && c->jsContext && pagehost_is_loaded(view);
    });
}

void pumpIdle() {
    testwait::drainMainContext();
}

bool pumpUntil(const std::function<bool()>& done) {
    return testwait::pumping(done);
}

std::vector<std::string> logLinesWith(const std::string& piece) {
    std::vector<std::string> out;
    for (const auto& t : syslogcap::texts())
        if (t.find(piece) != std::string::npos) out.push_back(t);
    return out;
}

void clearLog() {
    syslogcap::clear();
}
void keepChromeAlive() {
    fluvanCaseGetOrCreate("test_keepalive", 1);
}

bool titled(FluvanCase* c, const char* title) {
    return c && c->window && g_strcmp0(gtk_window_get_title(GTK_WINDOW(c->window)), title) == 0;
}

FluvanCase* titledBar(const char* name, const char* script) {
    writePage(name, script);
    if (fluvanConfigureBar(name, nullptr, nullptr, 2, nullptr) != 1) return nullptr;
    FluvanCase* c = fluvanCaseGetByName(name);
    return c && pumpUntil([c] { return titled(c, "up"); }) ? c : nullptr;
}

StallWatch::StallWatch(std::chrono::milliseconds period) : last_(std::chrono::steady_clock::now()) {
    source_ = g_timeout_add(static_cast<guint>(period.count()), tick, this);
}

StallWatch::~StallWatch() {
    g_source_remove(source_);
}

std::chrono::steady_clock::duration StallWatch::longest() const {
    return std::max(longest_, std::chrono::steady_clock::now() - last_);
}

int StallWatch::stallsOver(std::chrono::steady_clock::duration d) const {
    d = std::max<std::chrono::steady_clock::duration>(d, std::chrono::seconds(1));
    auto count = std::count_if(stalls_.begin(), stalls_.end(), [d](auto s) { return s >= d; });
    return static_cast<int>(count) + (std::chrono::steady_clock::now() - last_ >= d ? 1 : 0);
}

gboolean StallWatch::tick(gpointer data) {
    auto* self = static_cast<StallWatch*>(data);
    auto now = std::chrono::steady_clock::now();
    if (now - self->last_ >= std::chrono::seconds(1)) self->stalls_.push_back(now - self->last_);
    self->longest_ = std::max(self->longest_, now - self->last_);
    self->last_ = now;
    ++self->ticks_;
    return G_SOURCE_CONTINUE;
}

// Evaluates a script in the case's page (once it has loaded) and returns its value as text.
std::string pageEval(const char* caseName, const char* script) {
    if (!waitForPage(caseName)) return "<no page>";
    FluvanCase* c = fluvanCaseGetByName(caseName);
    char* value = pagehost_eval(prvGetWebView(c->window), script);
    std::string out = value ? value : "<no answer>";
    g_free(value);
    return out;
}

std::vector<std::string> loggedAfter(const std::string& mark) {
    std::vector<std::string> out;
    for (const std::string& line : logLinesWith(mark)) {
        size_t start = line.find(mark) + mark.size();
        size_t end = line.find(':', start);
        out.push_back(line.substr(start, end == std::string::npos ? end : end - start));
    }
    return out;
}

std::vector<pid_t> webProcesses() {
    std::vector<pid_t> out;
    pid_t host = pagehost_process_id();
    DIR* dir = opendir("/proc");
    while (dir && host > 0) {
        dirent* e = readdir(dir);
        if (!e) break;
        pid_t pid = static_cast<pid_t>(atoi(e->d_name));
        if (pid <= 0 || pid == host) continue;
        // A process that ends meanwhile leaves a file that cannot be read.
        gchar* contents = nullptr;
        std::string path = std::string("/proc/") + e->d_name + "/stat";
        if (!g_file_get_contents(path.c_str(), &contents, nullptr, nullptr)) continue;
        std::string text(contents);
        g_free(contents);
        size_t close = text.rfind(')');
        size_t open = text.find('(');
        if (close == std::string::npos || open == std::string::npos) continue;
        std::string name = text.substr(open + 1, close - open - 1);
        std::istringstream rest(text.substr(close + 2));
        std::string state, ppid, pgrp;
        rest >> state >> ppid >> pgrp;
        if (atoi(pgrp.c_str()) == host && name.rfind("WebKitWebProc", 0) == 0 && state != "Z")
            out.push_back(pid);
    }
    if (dir) closedir(dir);
    return out;
}

bool webProcessesSettled() {
    size_t running = webProcesses().size();
    return running > 0 && running == pagehost::greetedWebConnections() &&
           pagehost::closedWebConnections() == 0;
}

pid_t webProcessOf(FluvanCase* c) {
    pid_t pid = 0;
    EXPECT_TRUE(
        pumpUntil([&] { return (pid = pagehost_web_process_id(prvGetWebView(c->window))) > 0; }));
    return pid;
}

bool inAProcessOfItsOwn(FluvanCase* c) {
    gtk_window_set_title(GTK_WINDOW(c->window), "down");
    pagehost_set_network(prvGetWebView(c->window), 1);
    return pumpUntil([c] { return titled(c, "up"); }) && webProcessOf(c) > 0;
}

void writeRootFile(const std::string& path, const std::string& text, int mode) {
    std::string full = g_root + path;
    gchar* dir = g_path_get_dirname(full.c_str());
    g_mkdir_with_parents(dir, 0755);
    g_free(dir);
    std::ofstream(full) << text;
    chmod(full.c_str(), static_cast<mode_t>(mode));
}

void verboseLog() {
    g_vexo33_log_mask = 0xffffffffu;
}

}  // namespace chrometest

// The engine's own allocations are told apart by their callers, so allocation stacks are walked
// in full: the engine is built without frame pointers, and the quick walk stops inside it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Kept by the engine for the process's life where the leak checker does not look: each global
// object's start-up strings, the names it interns and the code its compiler thread links. A
// helper thread of the engine (its collector's, after a full collection) that ends makes its
// thread record again while its thread-local data is torn down, and the record is never freed.
// And what the font libraries keep. Anything else, GTK's and the engine's allocations on our
// behalf included, is reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\nleak:WTF::AtomStringImpl::add\n"
           "leak:JSC::LinkBuffer::linkCode\n"
           "leak:WTF::Thread::initializeCurrentTLS\n" QZ_FONT_LIBRARY_LEAKS;
}
