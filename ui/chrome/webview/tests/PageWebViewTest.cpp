// The framework's web view over the page host, with real pages: the back/forward list after
// two loads, a DOM event sent to the page's window, and the view's widget in its window.
#include <gtest/gtest.h>
#include <pagehost.h>
#include <plog.h>
#include <signal.h>
#include <stdlib.h>
#include <syslogcap.h>
#include <webappjs/DomEvents.h>
#include <webappjs/JSClassWidget.h>
#include <webappjs/ZIzaScreen.h>
#include <xvfb_server.h>

#include <fstream>
#include <string>
#include <vector>

#include "FontLibraryLeaks.h"
#include "TestSanitizers.h"
#include "TestWaitGlib.h"
#include "loopback_server.h"
#include "pagehost_env.h"
#include "pagewebview/PageWebView.h"

#ifdef QZ_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

#ifdef QZ_TEST_ASAN
// What is allocated on this thread while one lives is left out of the leak check.
using LeakCheckPause = __lsan::ScopedDisabler;
#else
// No leak check runs without the address sanitizer: nothing to leave out.
struct LeakCheckPause {};
#endif

std::string g_dir;

std::string writePage(const char* name, const char* title) {
    std::string path = g_dir + "/" + name + ".html";
    std::ofstream(path) << "<!DOCTYPE html><html><head><title>" << title
                        << "</title><script>var seen = [];\n"
                           "window.addEventListener('custom', function (e) {\n"
                           "  seen.push(e.type + ':' + e.bubbles + ':' + e.cancelable); });\n"
                           "</script></head><body>"
                        << title << "</body></html>\n";
    return path;
}

class ViewEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        char tmpl[] = "/tmp/pagewebview_test_XXXXXX";
        g_dir = mkdtemp(tmpl);
        // WebKit's shared data folder, where no page of these tests may keep its data.
        setenv("XDG_DATA_HOME", (g_dir + "/xdg").c_str(), 1);
        pagehosttest::useBuildPageHost();
        xvfb_ = new devmodels::XvfbServer("600x800x24", "150");
        ASSERT_TRUE(xvfb_->ok());
        gtk_init(nullptr, nullptr);
    }
    void TearDown() override {
        pagehost_shutdown();
        delete xvfb_;
        (void)system(("rm -rf '" + g_dir + "'").c_str());
    }

  private:
    devmodels::XvfbServer* xvfb_ = nullptr;
};

const auto* g_viewEnv = ::testing::AddGlobalTestEnvironment(new ViewEnvironment);

std::string eval(const pagewebview::PageWebView& view, const char* script) {
    char* value = pagehost_eval(view.getWidget(), script);
    std::string out = value ? value : "<no answer>";
    g_free(value);
    return out;
}

TEST(PageWebView, HistoryEventsAndWidgetOfARealPage) {
    pagewebview::PageWebView view;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), view.getWidget());
    gtk_window_resize(GTK_WINDOW(window), 300, 200);
    gtk_widget_show_all(window);
    EXPECT_EQ(view.getMainFrame()->getGlobalContext(), nullptr);

    ASSERT_TRUE(view.load(writePage("one", "One").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));
    ASSERT_TRUE(view.load(writePage("two", "Two").c_str()));
    ASSERT_TRUE(
        testwait::pumping([&] { return view.loaded() && eval(view, "document.title") == "Two"; }));

    auto* list = view.getBackForwardList();
    EXPECT_EQ(list->getBackLength(), 1);
    EXPECT_EQ(list->getForwardLength(), 0);
    auto* current = list->getCurrentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::string(current->getUri()), "file://" + g_dir + "/two.html");
    EXPECT_STREQ(current->getTitle(), "Two");
    auto back = list->getBackListWithLimit(5);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_STREQ(back[0]->getTitle(), "One");
    EXPECT_NE(back[0]->getSequenceNumber(), current->getSequenceNumber());
    EXPECT_EQ(list->getBackListWithLimit(0).size(), 0u);
    EXPECT_EQ(list->getCurrentItem(), current);

    ASSERT_NE(view.getMainFrame()->getGlobalContext(), nullptr);
    quorin::qwa::util::sendDOMEventToWindow(&view, "Event", "custom", true, false);
    EXPECT_EQ(eval(view, "seen.join(',')"), "custom:true:false");

    EXPECT_EQ(gtk_widget_get_toplevel(view.getWidget()), window);
    EXPECT_TRUE(testwait::pumping([&] { return view.getWidget()->allocation.width == 300; }));
    gtk_widget_destroy(window);
}

// Whether a file below the folder holds the text (as UTF-8 or UTF-16).
bool folderHolds(const std::string& folder, const std::string& text) {
    std::string wide;
    for (char ch : text) wide += std::string{ch, '\0'};
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    bool found = false;
    while (const char* name = dir && !found ? g_dir_read_name(dir) : nullptr) {
        std::string path = folder + "/" + name;
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            found = folderHolds(path, text);
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        found = bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos;
    }
    if (dir) g_dir_close(dir);
    return found;
}

// The value of the page's local storage under "k", in a page host keeping its website data in
// the folder; the page first stores the value given, when there is one.
std::string storedValue(const std::string& folder, const char* store) {
    pagehost_shutdown();
    pagewebview::PageWebView::setDataFolder(folder.c_str());
    pagewebview::PageWebView view;
    if (!view.load(writePage("storage", "Storage").c_str()) ||
        !testwait::pumping([&] { return view.loaded(); }))
        return "<no page>";
    if (store)
        eval(view, (std::string("localStorage.setItem('k', '") + store + "'); 'ok'").c_str());
    return eval(view, "String(localStorage.getItem('k'))");
}

// Each web application's pages keep their website data in its own folder: another one's page
// (of the same file address) never reads it.
TEST(PageWebView, EachDataFolderHasAStoreOfItsOwn) {
    std::string first = g_dir + "/first-app", second = g_dir + "/second-app";
    EXPECT_EQ(storedValue(first, "first-app-secret"), "first-app-secret");
    EXPECT_TRUE(testwait::pumping([&] { return folderHolds(first, "first-app-secret"); }));
    EXPECT_EQ(storedValue(second, nullptr), "null");
    EXPECT_FALSE(folderHolds(g_dir + "/xdg", "first-app-secret"));
    EXPECT_EQ(storedValue(first, nullptr), "first-app-secret");
    pagehost_shutdown();
    pagewebview::PageWebView::setDataFolder(nullptr);
}

TEST(PageWebView, PushedEntriesShareTheirDocumentAndTheCurrentOneHasThePagesState) {
    pagewebview::PageWebView view;
    ASSERT_TRUE(view.load(writePage("pushing", "Pushing").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));
    auto* list = view.getBackForwardList();
    ASSERT_NE(list->getCurrentItem(), nullptr);
    EXPECT_STREQ(list->getCurrentItem()->getState(nullptr, nullptr), "null");

    eval(view, "history.pushState({a: 1, b: 'x'}, '', '#two'); 1");
    ASSERT_TRUE(testwait::pumping([&] { return list->getBackLength() == 1; }));
    auto* pushed = list->getCurrentItem();
    auto* first = list->getBackListWithLimit(1)[0];
    EXPECT_STREQ(pushed->getState(nullptr, nullptr), "{\"a\":1,\"b\":\"x\"}");
    EXPECT_EQ(pushed->getDocumentNumber(), first->getDocumentNumber());
    EXPECT_NE(pushed->getSequenceNumber(), first->getSequenceNumber());
    eval(view, "history.replaceState(null, ''); 1");
    EXPECT_STREQ(list->getCurrentItem()->getState(nullptr, nullptr), "null");

    ASSERT_TRUE(view.load(writePage("next", "Next").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded() && list->getBackLength() == 2; }));
    auto* next = list->getCurrentItem();
    EXPECT_NE(next->getDocumentNumber(), pushed->getDocumentNumber());
    auto back = list->getBackListWithLimit(-1);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0]->getDocumentNumber(), back[1]->getDocumentNumber());
    EXPECT_EQ(back[0]->getDocumentNumber(), pushed->getDocumentNumber());
}

// A state the page cannot serialise (a cycle) gives the engine's exception, not "no state".
TEST(PageWebView, AStateThatCannotBeSerialisedGivesItsException) {
    pagewebview::PageWebView view;
    ASSERT_TRUE(view.load(writePage("cyclic", "Cyclic").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));
    eval(view, "var o = {}; o.self = o; history.replaceState(o, ''); 1");
    JSGlobalContextRef context = view.getGlobalContext();
    ASSERT_NE(context, nullptr);
    JSValueRef exception = nullptr;
    EXPECT_EQ(view.getCurrentItem()->getState(context, &exception), nullptr);
    ASSERT_TRUE(exception && JSValueIsObject(context, exception));
    // The error's message, a string already: no text is made of the error object.
    JSStringRef name = JSStringCreateWithUTF8CString("message");
    JSValueRef value =
        JSObjectGetProperty(context, JSValueToObject(context, exception, nullptr), name, nullptr);
    JSStringRelease(name);
    ASSERT_TRUE(JSValueIsString(context, value));
    JSStringRef text = JSValueToStringCopy(context, value, nullptr);
    ASSERT_NE(text, nullptr);
    std::string message(JSStringGetMaximumUTF8CStringSize(text), '\0');
    message.resize(JSStringGetUTF8CString(text, message.data(), message.size()) - 1);
    JSStringRelease(text);
    EXPECT_NE(message.find("cyclic"), std::string::npos) << message;
    eval(view, "history.replaceState({n: 1}, ''); 1");
    exception = nullptr;
    EXPECT_STREQ(view.getCurrentItem()->getState(context, &exception), "{\"n\":1}");
    EXPECT_EQ(exception, nullptr);
}

// A new page host that takes the view after the old one ended numbers its history items and
// documents apart from the old one's, so no item of the old list stands for a new one.
TEST(PageWebView, HistoryNumbersStayUniqueWhenANewPageHostTakesTheView) {
    // A page host of its own, whose numbers start afresh.
    pagehost_shutdown();
    pagewebview::PageWebView view;
    ASSERT_TRUE(view.load(writePage("before", "Before").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));
    eval(view, "history.pushState({kept: 1}, '', '#pushed'); 1");
    auto* list = view.getBackForwardList();
    ASSERT_TRUE(testwait::pumping([&] { return list->getBackLength() == 1; }));
    std::vector<int64_t> old;
    for (auto* item : {list->getCurrentItem(), list->getBackListWithLimit(1)[0]}) {
        old.push_back(item->getSequenceNumber());
        old.push_back(item->getDocumentNumber());
    }
    pid_t host = pagehost_process_id();
    ASSERT_GT(host, 0);
    kill(host, SIGKILL);
    ASSERT_TRUE(testwait::pumping([&] {
        pid_t now = pagehost_process_id();
        return now > 0 && now != host && view.loaded();
    }));
    auto* current = list->getCurrentItem();
    ASSERT_NE(current, nullptr);
    for (int64_t number : old) {
        EXPECT_NE(current->getSequenceNumber(), number);
        EXPECT_NE(current->getDocumentNumber(), number);
    }
    EXPECT_STREQ(current->getState(nullptr, nullptr), "null");
}

struct RecordingProvider : quorin::qwa::ZIzaViewModeProvider {
    std::vector<std::string> calls;
    std::vector<GtkWidget*> widgets;
    unsigned threshold = 0;
    unsigned mode = 0;
    void setWindowRefreshThreshold(GtkWidget* widget, unsigned value) override {
        threshold = value;
        widgets.push_back(widget);
        calls.push_back("threshold " + std::to_string(value));
    }
    unsigned getWindowRefreshThreshold() override { return threshold; }
    unsigned getRefreshMode() override { return mode; }
    void setRefreshMode(GtkWidget* widget, int value) override {
        mode = static_cast<unsigned>(value);
        widgets.push_back(widget);
        calls.push_back("mode " + std::to_string(value));
    }
};

void setGlobal(JSContextRef context, const char* name, JSValueRef value) {
    JSStringRef n = JSStringCreateWithUTF8CString(name);
    JSObjectSetProperty(context, JSContextGetGlobalObject(context), n, value,
                        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete, nullptr);
    JSStringRelease(n);
}

TEST(PageWebView, TheWidgetAndDeviceObjectsReachThePageLive) {
    using namespace quorin::qwa::jscore;
    auto view = std::make_shared<pagewebview::PageWebView>();
    auto widgetClass = std::make_shared<JSClassWidget>();
    widgetClass->setName("Reader");
    widgetClass->setWebView(view);
    auto provider = std::make_shared<RecordingProvider>();
    auto device = createDeviceClassForWindow(provider, view);
    view->setWindowObjectClearedHandler([&](JSGlobalContextRef context) {
        setGlobal(context, "widget", widgetClass->newInstance(context));
        setGlobal(context, "device", device->newInstance(context));
    });
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), view->getWidget());
    gtk_widget_set_size_request(view->getWidget(), 321, 123);
    gtk_widget_show_all(window);
    ASSERT_TRUE(view->load(writePage("live", "Live").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view->loaded(); }));

    const char* size = "widget.width + 'x' + widget.height";
    EXPECT_EQ(eval(*view, size), "321x123");
    gtk_widget_set_size_request(view->getWidget(), 400, 150);
    EXPECT_EQ(eval(*view, size), "400x150");
    EXPECT_EQ(eval(*view, "widget.name = 'x'; delete widget.name; widget.name"), "Reader");
    EXPECT_EQ(eval(*view,
                   "['name', 'width', 'height'].filter(function (n) { "
                   "return Object.keys(widget).indexOf(n) >= 0; }).join(',') + '|' + "
                   "('width' in widget) + '|' + ('nothing' in widget)"),
              "name,width,height|true|false");

    EXPECT_EQ(eval(*view,
                   "var s = device.zIza; s.refreshMode = 2.9; "
                   "s.windowRefreshThreshold = 0.5; s.other = 5; "
                   "[s.refreshMode, s.windowRefreshThreshold, s.REFRESH_MODE_MANUAL, "
                   "s.other].join('|')"),
              "2|50|3|5");
    EXPECT_EQ(provider->calls, (std::vector<std::string>{"mode 2", "threshold 50"}));
    EXPECT_EQ(provider->widgets, (std::vector<GtkWidget*>{view->getWidget(), view->getWidget()}));
    {
        // The text the engine makes of the exception a native setter raised is lost by the
        // engine once the objects around it are collected: what this one assignment allocates
        // on this thread is left out of the leak check.
        [[maybe_unused]] LeakCheckPause engineKeepsTheExceptionText;
        EXPECT_EQ(eval(*view,
                       "try { device.zIza.refreshMode = 4; 'set' } catch (e) { "
                       "e.name + ': ' + e.message }"),
                  "com.pruvet.IllegalArgumentException: Not a valid mode");
    }
    EXPECT_EQ(provider->calls.size(), 2u);
    // Names only the prototype chain answers are never written, the prototype least of all.
    for (const char* name : {"__proto__", "constructor", "toString", "hasOwnProperty"}) {
        std::string write =
            std::string("try { widget['") + name + "'] = 1; 'written' } catch (e) { e.message }";
        EXPECT_EQ(eval(*view, write.c_str()), "no such property of the object") << name;
    }
    EXPECT_EQ(eval(*view, "widget.name"), "Reader");
    gtk_widget_destroy(window);
}

// A native object whose "fresh" property is a new native object each time it is read, with
// its serial number as "n".
int g_nextSerial = 0;

JSValueRef freshSerial(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef*) {
    if (!JSStringIsEqualToUTF8CString(name, "n")) return nullptr;
    return JSValueMakeNumber(context, *static_cast<int*>(JSObjectGetPrivate(object)));
}

void freeSerial(JSObjectRef object) {
    delete static_cast<int*>(JSObjectGetPrivate(object));
}

JSValueRef freshItem(JSContextRef context, JSObjectRef, JSStringRef name, JSValueRef*) {
    if (!JSStringIsEqualToUTF8CString(name, "fresh")) return nullptr;
    static JSClassRef item = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Item";
        definition.getProperty = freshSerial;
        definition.finalize = freeSerial;
        return JSClassCreate(&definition);
    }();
    return JSObjectMake(context, item, new int(g_nextSerial++));
}

JSObjectRef newSource(JSContextRef context) {
    static JSClassRef source = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Source";
        definition.getProperty = freshItem;
        return JSClassCreate(&definition);
    }();
    static int tag = 0;
    return JSObjectMake(context, source, &tag);
}

// Native objects the page lets go of are let go of here too, so a page reading fresh ones
// again and again keeps reaching them; while it holds too many, one more fails loudly.
TEST(PageWebView, LiveObjectsThePageLetsGoOfAreReleasedAndOneTooManyThrows) {
    pagewebview::PageWebView view;
    view.setWindowObjectClearedHandler(
        [](JSGlobalContextRef context) { setGlobal(context, "source", newSource(context)); });
    std::string path = g_dir + "/fresh.html";
    std::ofstream(path)
        << "<!DOCTYPE html><html><head><script>\n"
           "var kept = [], last = -1;\n"
           "function keep(n) {\n"
           "  try { while (n-- > 0) kept.push(source.fresh); }\n"
           "  catch (e) { return kept.length + '|' + e.message; }\n"
           "  return String(kept.length);\n"
           "}\n"
           "function read(n) {\n"
           "  for (var i = 0; i < n; i++) {\n"
           "    var o;\n"
           "    try { o = source.fresh; } catch (e) { return i + '|' + e.message; }\n"
           "    if (i < n - 1) continue;\n"
           "    if (!(o.n > last)) return i + '|stale ' + o.n;\n"
           "    last = o.n;\n"
           "  }\n"
           "  return String(n);\n"
           "}\n"
           "function churn() {\n"
           "  var junk = [];\n"
           "  for (var i = 0; i < 2000; i++) junk.push(new Array(1000).fill(i));\n"
           "  return junk.length;\n"
           "}\n"
           "</script></head><body>Fresh</body></html>\n";
    ASSERT_TRUE(view.load(path.c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));

    // "source" itself is one of the 4,096 objects held.
    std::string kept;
    for (int batch = 0; batch < 9 && kept.find('|') == std::string::npos; ++batch)
        kept = eval(view, "keep(500)");
    EXPECT_EQ(kept, "4095|too many live objects are held for the page: let some of them go");
    EXPECT_EQ(eval(view, "kept[4094].n > kept[0].n"), "true");
    eval(view, "kept = []; 'dropped'");
    // More than 4,096 fresh ones again, the page letting each go.
    for (int round = 0; round < 10; ++round) {
        std::string got;
        bool read = testwait::pumping([&] {
            eval(view, "churn()");
            got = eval(view, "read(500)");
            return got == "500";
        });
        ASSERT_TRUE(read) << "round " << round << ": " << got;
    }
}

}  // namespace

// The engine's own allocations are told apart by their callers, so allocation stacks are walked
// in full: the engine is built without frame pointers, and the quick walk stops inside it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Kept by the engine for the process's life where the leak checker does not look: each global
// object's start-up strings, the names it interns and the code its compiler thread links; and
// what the font libraries keep. Anything else is reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\nleak:WTF::AtomStringImpl::add\n"
           "leak:JSC::LinkBuffer::linkCode\n" QZ_FONT_LIBRARY_LEAKS;
}

namespace {

size_t refusals() {
    size_t n = 0;
    for (const auto& text : syslogcap::texts())
        n += text.find("def:pagehost-refused:") != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace

// A web application's view goes where its own folder's pages lead, but a page elsewhere (here
// loopback HTTP) never loads where the bridge is: the engine cannot give it a web process of
// its own without the bridge's token, so the view refuses it and stays; nothing reached the
// server, and no other web process was started for it.
TEST(PageWebView, APageElsewhereNeverRunsWhereTheBridgeIs) {
    pagehosttest::LoopbackServer server("<!DOCTYPE html><title>elsewhere</title>");
    pagewebview::PageWebView view;
    view.setWindowObjectClearedHandler([](JSGlobalContextRef context) {
        JSStringRef text = JSStringCreateWithUTF8CString("runtime");
        setGlobal(context, "given", JSValueMakeString(context, text));
        JSStringRelease(text);
    });
    ASSERT_TRUE(view.load(writePage("home", "Home").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));
    std::string home = eval(view, "location.href");
    ASSERT_TRUE(view.load(writePage("next", "Next").c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));
    ASSERT_EQ(eval(view, "history.back(); 'back'"), "back");
    ASSERT_TRUE(testwait::pumping([&] { return eval(view, "document.title") == "Home"; }));
    EXPECT_EQ(eval(view, "given"), "runtime");

    std::string pid = std::to_string(pagehost_process_id());
    auto webProcesses = [&pid] {
        std::string list = "pgrep -g " + pid + " -c WebKitWebProc";
        FILE* out = popen(list.c_str(), "r");
        char count[16] = {};
        if (out && !fgets(count, sizeof count, out)) count[0] = '\0';
        if (out) pclose(out);
        return std::string(count);
    };
    std::string before = webProcesses();
    // The refusal is logged as an error.
    g_vexo33_log_mask |= PLOG_ERROR;
    size_t refused = refusals();
    std::string go = "location.href = '" + server.url() + "'; 'going'";
    ASSERT_EQ(eval(view, go.c_str()), "going");
    EXPECT_TRUE(testwait::pumping([&] { return refusals() > refused; }));
    EXPECT_EQ(eval(view, "location.href"), home);
    EXPECT_EQ(eval(view, "given"), "runtime");
    EXPECT_EQ(server.requests(), 0);
    EXPECT_EQ(webProcesses(), before);
}

// A web application's page keeps the network the engine gives it: a script it includes from a
// loopback server runs, and its fetch reaches the server.
TEST(PageWebView, AnApplicationsPageReachesTheNetwork) {
    pagehosttest::LoopbackServer server("window.remoteRan = true;");
    std::string path = g_dir + "/online.html";
    std::ofstream(path) << "<!DOCTYPE html><html><head><script src=\"" << server.url()
                        << "script.js\"></script><script>window.fetched = 'no';\n"
                        << "fetch('" << server.url()
                        << "fetch', {mode: 'no-cors'}).then(() => fetched = 'yes');\n"
                        << "</script></head><body></body></html>\n";
    pagewebview::PageWebView view;
    ASSERT_TRUE(view.load(path.c_str()));
    ASSERT_TRUE(testwait::pumping([&] { return view.loaded(); }));
    EXPECT_EQ(eval(view, "String(window.remoteRan)"), "true");
    EXPECT_TRUE(testwait::pumping([&] { return eval(view, "fetched") == "yes"; }));
    EXPECT_EQ(server.requests(), 2);
}
