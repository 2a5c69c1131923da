// The framework's web view over the page host, with real pages: the back/forward list after
// two loads, a DOM event sent to the page's window, and the view's widget in its window.
#include <gtest/gtest.h>
#include <pagehost.h>
#include <stdlib.h>
#include <webappjs/DomEvents.h>
#include <xvfb_server.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "pagehost_env.h"
#include "pagewebview/PageWebView.h"

namespace {

constexpr int kWaitMs = 30000;

bool pumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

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

std::string eval(pagewebview::PageWebView& view, const char* script) {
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
    ASSERT_TRUE(pumpUntil([&] { return view.loaded(); }));
    ASSERT_TRUE(view.load(writePage("two", "Two").c_str()));
    ASSERT_TRUE(pumpUntil([&] { return view.loaded() && eval(view, "document.title") == "Two"; }));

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
    EXPECT_TRUE(pumpUntil([&] { return view.getWidget()->allocation.width == 300; }));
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
        !pumpUntil([&] { return view.loaded(); }))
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
    EXPECT_TRUE(pumpUntil([&] { return folderHolds(first, "first-app-secret"); }));
    EXPECT_EQ(storedValue(second, nullptr), "null");
    EXPECT_FALSE(folderHolds(g_dir + "/xdg", "first-app-secret"));
    EXPECT_EQ(storedValue(first, nullptr), "first-app-secret");
    pagehost_shutdown();
    pagewebview::PageWebView::setDataFolder(nullptr);
}

}  // namespace

// The engine's own allocations are told apart by their callers, so allocation stacks are walked
// in full: the engine is built without frame pointers, and the quick walk stops inside it.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

// Kept by the engine for the process's life where the leak checker does not look: each global
// object's start-up strings, the names it interns and the code its compiler thread links. The
// font map keeps fontconfig's configuration. Anything else is reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:JSC::JSGlobalObject::init\nleak:WTF::AtomStringImpl::add\n"
           "leak:JSC::LinkBuffer::linkCode\nleak:libfontconfig.so\n";
}
