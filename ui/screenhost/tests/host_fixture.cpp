// The tests' screen process: test root, pump, probe reports and the fake window manager.
#include "host_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <X11/Xutil.h>
#include <cairo.h>
#include <device_models.h>
#include <syslogcap.h>
#include <xvfb_server.h>

#include "FontLibraryLeaks.h"
#include "TestWait.h"

// What the font libraries keep for the life of the process (see FontLibraryLeaks.h).
extern "C" const char* __asan_default_options() {
    return QZ_FULL_ALLOCATION_STACKS;
}

// LeakSanitizer looks this hook up by its plain C name while the program runs, so both the name
// and the C linkage have to stay as they are.
extern "C" const char* __lsan_default_suppressions() {
    return QZ_FONT_LIBRARY_LEAKS;
}

// Golden screens are drawn with the tests' fonts only; set before fontconfig starts.
static const bool g_fontsPinned = setenv("FONTCONFIG_FILE", SHALTOR_FONTS_CONF, 1) == 0;

// The screen process's mask word: every line on.
extern "C" {
uint32_t g_shaltor_plog_mask = 0xffffffffu;
}

namespace {
// Guards both containers below. Every access in this file takes it, so a probe may report from one
// thread while a test reads on another.
std::mutex g_probeLock;
std::vector<std::string> g_probeLines;
std::map<std::string, int> g_probeResults;
}  // namespace

// Exported with C linkage and default visibility, so that a module loaded at run time can bind to
// it by name. The text is copied into the list, and the caller's buffer may go away afterwards.
extern "C" __attribute__((visibility("default"))) void probe_record(const char* line) {
    std::lock_guard<std::mutex> hold(g_probeLock);
    g_probeLines.emplace_back(line);
}

// Looks up "module/what", the same key setProbeResult builds. A result nobody set reads as 0, so a
// test needs to set just the ones that should differ.
extern "C" __attribute__((visibility("default"))) int probe_result(const char* module,
                                                                   const char* what) {
    std::lock_guard<std::mutex> hold(g_probeLock);
    auto it = g_probeResults.find(std::string(module) + "/" + what);
    return it == g_probeResults.end() ? 0 : it->second;
}

namespace shtest {

namespace fs = std::filesystem;

// Returns a copy made under the lock, so the caller can walk it while probes keep recording.
std::vector<std::string> probeLines() {
    std::lock_guard<std::mutex> hold(g_probeLock);
    return g_probeLines;
}

// Drops the told results as well as the lines. Both fixtures call this in SetUp, so a test has to
// set its probe results after that point.
void clearProbeLines() {
    std::lock_guard<std::mutex> hold(g_probeLock);
    g_probeLines.clear();
    g_probeResults.clear();
}

void setProbeResult(const std::string& module, const std::string& what, int value) {
    std::lock_guard<std::mutex> hold(g_probeLock);
    g_probeResults[module + "/" + what] = value;
}

std::vector<std::string> logLinesWith(const std::string& piece) {
    std::vector<std::string> out;
    for (const std::string& t : syslogcap::texts())
        if (t.find(piece) != std::string::npos) out.push_back(t);
    return out;
}

// mkdtemp replaces the X's in place, which is why the template is a writable array. The root is
// published through the process environment, so two TestRoots alive at once would overwrite each
// other's setting.
TestRoot::TestRoot() {
    char templ[] = "/tmp/shaltor-test-XXXXXX";
    root_ = mkdtemp(templ);
    setenv("QZ_TEST_ROOT", root_.c_str(), 1);
    unsetenv("SIPC_BUS_ADDRESS");
    fs::create_directories(root_ + "/usr/lib/shaltor");
}

// The error_code overload keeps a failed removal from throwing out of a destructor. As a fixture
// member the root outlives TearDown, so the host still finds its files while it shuts down.
TestRoot::~TestRoot() {
    std::error_code ec;
    fs::remove_all(root_, ec);
    unsetenv("QZ_TEST_ROOT");
}

void TestRoot::installModule(const std::string& builtPath, const std::string& fileName) {
    fs::copy_file(builtPath, root_ + "/usr/lib/shaltor/" + fileName,
                  fs::copy_options::overwrite_existing);
}

// real() just joins the strings, so devicePath must start with a slash. Missing folders are made
// and an existing file is replaced. The temporary stream closes at the end of its statement, so
// the data is written out before the function returns.
void TestRoot::writeFile(const std::string& devicePath, const std::string& data) {
    fs::create_directories(fs::path(real(devicePath)).parent_path());
    std::ofstream(real(devicePath), std::ios::binary) << data;
}

namespace {

// One round of the host's main loop: empty the wakeup pipe, move waiting X events into the host's
// queue, then dispatch until the queue is empty. The pipe goes first, so that a wakeup written
// during the later steps leaves a byte behind and ends the next poll at once.
void drainQueue(ShaltorConf* conf, int readFd) {
    char buf[64];
    // Relies on a non-blocking descriptor: the loop ends when read fails because the pipe is
    // empty. With a blocking pipe it would hang here.
    while (read(readFd, buf, sizeof buf) > 0) {
    }
    if (Display* d = shaltor_image_screendisplay()) {
        // XNextEvent blocks on an empty queue, so it is called only after XPending has reported an
        // event.
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            pthread_mutex_lock(&conf->event_mutex);
            shaltor_event_enqueue_x11(&conf->queue, &ev);
            pthread_mutex_unlock(&conf->event_mutex);
        }
    }
    // The lock covers taking one node and is released before the dispatch, so a handler can queue
    // further events without deadlocking. Those are handled in this same loop. The node is still
    // ours after the dispatch and is destroyed here.
    for (;;) {
        pthread_mutex_lock(&conf->event_mutex);
        ShaltorEvent* node = shaltor_event_dequeue(&conf->queue);
        pthread_mutex_unlock(&conf->event_mutex);
        if (!node) break;
        shaltor_event_dispatch(conf, node);
        shaltor_event_destroy(node);
    }
}

}  // namespace

// `done` is evaluated right after a drain, on the calling thread, so it sees the effects of the
// events just dispatched.
bool pump(ShaltorConf* conf, int readFd, const std::function<bool()>& done) {
    return testwait::untilStepping(
        [&] {
            drainQueue(conf, readFd);
            return done();
        },
        [&] {
            // poll ignores a negative descriptor, so the second slot stays idle when the host has
            // no display.
            pollfd p[2] = {{readFd, POLLIN, 0}, {-1, POLLIN, 0}};
            if (Display* d = shaltor_image_screendisplay()) p[1].fd = ConnectionNumber(d);
            // The 20 ms limit gets `done` checked again even when it depends on something that
            // signals neither descriptor, such as a list filled by another thread.
            poll(p, 2, 20);
        });
}

void BusHost::SetUp() {
    clearProbeLines();
    syslogcap::clear();
    ASSERT_EQ(shaltor_init_conf(&conf_), 0);
    // Both ends are non-blocking: the read end so that drainQueue can stop at an empty pipe, the
    // write end so that a full pipe makes a wakeup fail instead of stalling its sender.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    readFd_ = fds[0];
    conf_.wakeup_fd = fds[1];
    ASSERT_EQ(shaltor_init_ipc(&conf_, "com.vexo33.shaltor"), 0);
}

void BusHost::TearDown() {
    shaltor_deinit(&conf_, &readFd_);
}

// Unlinks under module_mutex but unloads after releasing it, so the unload does not run with the
// lock held. Taking A out of A-B-C finds no prev, so the head becomes B and B's prev becomes null;
// the tail is handled the same way from the other end.
int unloadModule(ShaltorConf* conf, const char* name) {
    pthread_mutex_lock(&conf->module_mutex);
    ShaltorModule* m = shaltor_loader_module_find(conf->modules_head, name);
    if (m) {
        if (m->prev)
            m->prev->next = m->next;
        else
            conf->modules_head = m->next;
        if (m->next)
            m->next->prev = m->prev;
        else
            conf->modules_tail = m->prev;
    }
    pthread_mutex_unlock(&conf->module_mutex);
    return m ? shaltor_loader_unload(conf, m) : 2;
}

// The lookup takes a callback record, so a temporary one is filled with the source and event
// alone. An event with no entry counts as 0.
int BusHost::subscriptionCount(const char* source, const char* event) {
    ShaltorSipcCallback cb{source, event, nullptr, nullptr, nullptr};
    ShaltorSubscribedEvent* e = shaltor_loader_sipc_find_subscribed(conf_.ipc.subscribed_head, &cb);
    return e ? e->refcount : 0;
}

namespace {
devmodels::XvfbServer* g_xvfb = nullptr;
FakeWindowManager* g_wm = nullptr;
devmodels::DeviceModel* g_panel = nullptr;
}  // namespace

// The window manager connects to the display in its constructor, so the server has to be running
// first. If the server fails, g_wm stays null and the assertion at the top of SetUp fails each
// test.
void XHost::SetUpTestSuite() {
    g_xvfb = new devmodels::XvfbServer("1264x1680x24", "300");
    if (g_xvfb->ok()) g_wm = new FakeWindowManager();
}

// Reverse order of the set-up: the window manager closes its connection while the server still
// runs. Either pointer may be null here, which delete accepts.
void XHost::TearDownTestSuite() {
    delete g_wm;
    g_wm = nullptr;
    delete g_xvfb;
    g_xvfb = nullptr;
}

FakeWindowManager* XHost::wm() {
    return g_wm;
}

void XHost::SetUp() {
    ASSERT_TRUE(g_xvfb && g_xvfb->ok());
    clearProbeLines();
    syslogcap::clear();
    // A new model for each test, installed before shaltor_init so that it is in place when the
    // host starts.
    g_panel = new devmodels::DeviceModel();
    devmodels::install(g_panel);
    ASSERT_EQ(shaltor_init(&conf_, &readFd_, "com.vexo33.shaltor"), 0);
    // GoogleTest runs TearDown even when SetUp failed, so this flag is raised only after a
    // successful start and keeps deinitNow from shutting down a host that never came up.
    up_ = true;
}

// Returns the host's own result the first time; once the host is down, further calls return 0 and
// do nothing.
int XHost::deinitNow() {
    int rc = up_ ? shaltor_deinit(&conf_, &readFd_) : 0;
    up_ = false;
    return rc;
}

// The model stays installed until the host is down, and is uninstalled before it is deleted, so no
// installed pointer outlives it.
void XHost::TearDown() {
    deinitNow();
    devmodels::install(nullptr);
    delete g_panel;
    g_panel = nullptr;
}

int XHost::windowPixel(Window window, int x, int y) {
    Display* d = shaltor_image_screendisplay();
    // Waits until the server has processed the requests sent on this connection; otherwise the
    // image could predate the last drawing.
    XSync(d, False);
    XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    int value = static_cast<int>(XGetPixel(image, 0, 0) & 0xff);
    XDestroyImage(image);
    return value;
}

// Counts levels below 0x80: 0x7f is dark, 0x80 is not. An unreadable image gives -1, which a check
// such as "less than n" would accept.
int XHost::darkPixels(Window window, int x, int y, int w, int h) {
    Display* d = shaltor_image_screendisplay();
    XSync(d, False);
    XImage* image = XGetImage(d, window, x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return -1;
    int dark = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if ((XGetPixel(image, i, j) & 0xff) < 0x80) ++dark;
    XDestroyImage(image);
    return dark;
}

// IsViewable also requires every ancestor to be mapped, so a mapped child of an unmapped window
// gives false.
bool XHost::viewable(Window window) {
    XWindowAttributes attrs;
    return XGetWindowAttributes(shaltor_image_screendisplay(), window, &attrs) &&
           attrs.map_state == IsViewable;
}

// A failed ASSERT returns from this helper alone; the calling test goes on with its next
// statement.
void expectGolden(Window window, const std::string& name) {
    ASSERT_TRUE(g_fontsPinned);
    Display* d = shaltor_image_screendisplay();
    XSync(d, False);
    int w = shaltor_image_screenwidth(), h = shaltor_image_screenheight();
    XImage* image = XGetImage(d, window, 0, 0, w, h, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // A8 keeps one byte per pixel, enough for a gray level. Rows are addressed by the stride
    // because cairo may pad them beyond the width.
    cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    unsigned char* data = cairo_image_surface_get_data(shot);
    int stride = cairo_image_surface_get_stride(shot);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data[y * stride + x] = static_cast<unsigned char>(XGetPixel(image, x, y) & 0xff);
    XDestroyImage(image);
    // cairo has to be told about pixels written behind its back before it uses the surface again.
    cairo_surface_mark_dirty(shot);
    std::string path = std::string(SHALTOR_GOLDEN_DIR) + "/" + name + ".png";
    if (getenv("SHALTOR_UPDATE_GOLDENS")) {
        cairo_surface_write_to_png(shot, path.c_str());
        cairo_surface_destroy(shot);
        return;
    }
    cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << path;
    ASSERT_EQ(cairo_image_surface_get_width(golden), w);
    ASSERT_EQ(cairo_image_surface_get_height(golden), h);
    const unsigned char* g = cairo_image_surface_get_data(golden);
    int gstride = cairo_image_surface_get_stride(golden);
    // cairo picks the pixel format when it loads a PNG, so both layouts are handled: a single
    // byte, or a 32-bit word whose low byte is blue and, for a gray picture, equals the level.
    bool alpha = cairo_image_surface_get_format(golden) == CAIRO_FORMAT_A8;
    long differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int want = alpha ? g[y * gstride + x]
                             : static_cast<int>(
                                   reinterpret_cast<const uint32_t*>(g + y * gstride)[x] & 0xff);
            if (std::abs(want - data[y * stride + x]) > 64) ++differing;
        }
    // On the 1264x1680 screen that is 2123520 / 200, so up to 10617 pixels may differ. A
    // difference of 64 levels is still a match; 65 counts.
    EXPECT_LE(differing, static_cast<long>(w) * h / 200) << name;
    cairo_surface_destroy(golden);
    cairo_surface_destroy(shot);
}

// The level runs from 0.0 for black to 1.0 for white.
void writeGrayPng(const std::string& path, int width, int height, double level) {
    fs::create_directories(fs::path(path).parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, level, level, level);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

FakeWindowManager::FakeWindowManager() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    // With the redirect mask, mapping or configuring a top-level window reaches run() as a request
    // instead of taking effect. X grants this mask on a window to one client at a time. The XSync
    // below makes it effective before the constructor returns, so windows created later are
    // covered.
    XSelectInput(display_, DefaultRootWindow(display_),
                 SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display_, False);
    if (pipe(stopPipe_) != 0) return;
    // Started last, since run() uses the display and the pipe at once. An early return above
    // leaves no thread, which the destructor checks with joinable().
    thread_ = std::thread([this] { run(); });
}

FakeWindowManager::~FakeWindowManager() {
    // The byte wakes the poll in run(). The join must come before the closing below, because the
    // thread uses those descriptors and the display until it returns.
    if (thread_.joinable()) {
        (void)!write(stopPipe_[1], "x", 1);
        thread_.join();
    }
    for (int fd : stopPipe_)
        if (fd >= 0) close(fd);
    if (display_) XCloseDisplay(display_);
}

void FakeWindowManager::run() {
    for (;;) {
        // Empties Xlib's own queue before polling: events already read from the socket would not
        // wake poll.
        while (XPending(display_)) {
            XEvent ev;
            XNextEvent(display_, &ev);
            if (ev.type == MapRequest) {
                XMapWindow(display_, ev.xmaprequest.window);
            } else if (ev.type == ConfigureRequest) {
                // Grants the request unchanged. value_mask tells the server which of these fields
                // were really asked for, so the others are ignored.
                XWindowChanges c{ev.xconfigurerequest.x,
                                 ev.xconfigurerequest.y,
                                 ev.xconfigurerequest.width,
                                 ev.xconfigurerequest.height,
                                 ev.xconfigurerequest.border_width,
                                 ev.xconfigurerequest.above,
                                 ev.xconfigurerequest.detail};
                XConfigureWindow(display_, ev.xconfigurerequest.window,
                                 static_cast<unsigned>(ev.xconfigurerequest.value_mask), &c);
            } else if (ev.type == ClientMessage) {
                char* name = XGetAtomName(display_, ev.xclient.message_type);
                Message m{name ? name : "", ev.xclient.window, {}};
                if (name) XFree(name);
                // 20 bytes is the whole of data.b, whatever format the message was sent in.
                m.data.assign(ev.xclient.data.b, ev.xclient.data.b + 20);
                std::lock_guard<std::mutex> hold(lock_);
                messages_.push_back(m);
            }
        }
        XFlush(display_);
        pollfd p[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        poll(p, 2, 100);
        if (p[1].revents) return;
    }
}

std::vector<FakeWindowManager::Message> FakeWindowManager::messages() {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
}

// Searches everything kept since the window manager started, and that is once per suite, so a
// message from an earlier test of the suite matches too.
bool FakeWindowManager::waitForMessage(const std::string& type) {
    return testwait::until([&] {
        for (const Message& m : messages())
            if (m.type == type) return true;
        return false;
    });
}

}  // namespace shtest
