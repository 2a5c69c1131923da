// The tests' chrome process: a private X server, GTK, a test root for the pages and the chrome
// started on an in-process bus.
#pragma once

#include <fluvan.h>
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace chrometest {

constexpr const char* kService = "com.vexo33.fluvan";

// The test root folder (QZ_TEST_ROOT).
const std::string& testRoot();
// Writes a page "<name>.html" running the script into the chrome's pages folder, or the alternative one.
void writePage(const std::string& name, const std::string& script, bool alt = false);
// Writes a page "<name>.html" of its own markup into the chrome's pages folder.
void writeHtmlPage(const std::string& name, const std::string& html);
// Waits until the case's page has loaded and has its bridge; false when it did not.
bool waitForPage(const char* caseName);
// Runs the GTK main loop until done() (a hang guard only bounds the wait); returns done().
bool pumpUntil(const std::function<bool()>& done);
// Runs what the main loop has ready now, and what that makes ready.
void pumpIdle();
// Log lines containing the piece.
std::vector<std::string> logLinesWith(const std::string& piece);
void clearLog();
// Evaluates a script in the case's page, once loaded, and returns its value as text.
std::string pageEval(const char* caseName, const char* script);
// Writes a file below the test root, making its folders.
void writeRootFile(const std::string& path, const std::string& text, int mode = 0644);
// Every log bit on.
void verboseLog();
// Keeps one case, so the idle chrome's exit timer never ends the test process.
void keepChromeAlive();
// Whether the case's window has the title (pages name their window through the bridge).
bool titled(FluvanCase* c, const char* title);
// A bar of the script's page, once its page named its window "up"; nullptr when it did not.
FluvanCase* titledBar(const char* name, const char* script);
// What the log lines with the mark (e.g. "def:heard:") hold after it, up to the next ':', in
// order: what pages logged they heard.
std::vector<std::string> loggedAfter(const std::string& mark);
// The page host's processes of WebKit's web content that have not ended.
std::vector<pid_t> webProcesses();
// Whether every web process has started up and reached this process, and every one that ended
// has been noticed: a process still being launched is not there to be killed (WebKit notices
// its end only once the launch is over, maybe in the next test).
bool webProcessesSettled();
// The web process serving the case's page, once the page has its bridge (0 when none came).
pid_t webProcessOf(FluvanCase* c);
// Moves the case's view to a web process of its own, shared with no other view; true once its
// page (which names its window "up" as it loads) came up there.
bool inAProcessOfItsOwn(FluvanCase* c);

// The longest the main loop went without a turn: a timer of the period ticks while it lives.
class StallWatch {
  public:
    explicit StallWatch(std::chrono::milliseconds period);
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;
    // The longest gap between two ticks, or since the last one.
    std::chrono::steady_clock::duration longest() const;
    // How many gaps (the one since the last tick among them) were at least that long (one
    // second at the least).
    int stallsOver(std::chrono::steady_clock::duration d) const;
    int ticks() const { return ticks_; }

  private:
    static gboolean tick(gpointer data);
    guint source_ = 0;
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
    std::vector<std::chrono::steady_clock::duration> stalls_;
    int ticks_ = 0;
};

}  // namespace chrometest
