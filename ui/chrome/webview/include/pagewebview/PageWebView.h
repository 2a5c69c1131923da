// The framework's web view over the page host: a page shown by the page-host process, embedded
// in this process's GTK window, with its back/forward list, DOM events sent to its window and
// its main frame's global context (the page's bridge context here, whose "document" makes
// events and whose "dispatchEvent" sends them to the page).
#pragma once

#include <webappjs/WebView.h>

#include <functional>
#include <memory>

namespace pagewebview {

class PageWebView final : public quorin::qwa::engine::WebView,
                          public quorin::qwa::engine::WebFrame,
                          public quorin::qwa::engine::BackForwardList {
  public:
    PageWebView();
    ~PageWebView() override;
    PageWebView(const PageWebView&) = delete;
    PageWebView& operator=(const PageWebView&) = delete;

    // Where the pages of the page host started next keep their website data (local storage,
    // databases, cookies): the web application's own data folder. Without one the data lasts
    // only as long as the page host.
    static void setDataFolder(const char* folder);

    // Starts loading a page file; false when the page host did not take it. The view goes where
    // the pages of the file's folder lead, never elsewhere: no web process of the page host may
    // run a page from outside it, and the engine cannot give one a process of its own.
    bool load(const char* path);
    // True once the current page finished loading.
    bool loaded() const;
    // Called with the main frame's fresh global context at every page load, before the page's
    // scripts run. The globals set there reach the page: plain values as they are, objects of
    // native classes (the widget and device objects) live, each use of them running here.
    void setWindowObjectClearedHandler(std::function<void(JSGlobalContextRef)> handler);

    quorin::qwa::engine::WebFrame* getMainFrame() const override;
    quorin::qwa::engine::BackForwardList* getBackForwardList() const override;
    GtkWidget* getWidget() const override;

    JSGlobalContextRef getGlobalContext() const override;

    int getForwardLength() const override;
    int getBackLength() const override;
    std::vector<quorin::qwa::engine::HistoryEntry*> getForwardListWithLimit(
        int limit) const override;
    std::vector<quorin::qwa::engine::HistoryEntry*> getBackListWithLimit(int limit) const override;
    quorin::qwa::engine::HistoryEntry* getCurrentItem() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace pagewebview
