// The test program plays the screen-reader program: host functions, bus peers that stand for the
// window manager, window owners and services, a small stand-in for the focus controller's lists,
// and a private device root.
#pragma once

#include <gtest/gtest.h>
#include <sipc.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "srevents.h"
#include "srwidgets.h"
#include "zelm.h"

namespace srtest {

constexpr const char* kHostService = "com.vexo33.asr";

// The host program's own handle (in-process bus), opened on first use.
SipcHandleStruct* hostHandle();

// A service on the bus whose properties the test scripts.
class Peer {
  public:
    explicit Peer(const char* service);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    SipcHandleStruct* handle() const { return handle_; }
    // Every value set on the string property is recorded; onSet (optional) runs after.
    void recordString(const char* property, std::function<void(const std::string&)> onSet = {});
    std::vector<std::string> sets(const std::string& property);
    void answerString(const char* property, const std::string& value);
    void answerInt(const char* property, int value);
    void recordInt(const char* property);
    std::vector<int> intSets(const std::string& property);
    using HashHandler =
        std::function<SipcStatus(SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct* out)>;
    void answerHash(const char* property, HashHandler handler);

    struct Prop {
        Peer* peer;
        std::string name;
        std::string value;
        int intValue = 0;
        std::function<void(const std::string&)> onSet;
        HashHandler hash;
    };

  private:
    friend struct PeerAccess;
    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::list<Prop> props_;
    std::map<std::string, std::vector<std::string>> sets_;
    std::map<std::string, std::vector<int>> intSets_;
};

// Events of one service, as a subscriber sees them: name and text parameters.
class EventRecorder {
  public:
    EventRecorder(const char* service, const char* event);
    ~EventRecorder();
    // Waits for at least n events (a hang guard only bounds the wait); the events seen.
    std::vector<std::vector<std::string>> waitFor(size_t n);
    // Every event sent before the call: the host sends a marker event of the same name, which
    // the bus delivers after them; the marker is waited for and left out.
    std::vector<std::vector<std::string>> settled();

    // The "playbackText" of every speech request sent, once n of them have come.
    std::vector<std::string> spokenTexts(size_t n);

  private:
    static void onEvent(SipcHandleStruct*, const char*, SipcEventHandleStruct* event, void* data);
    SipcHandleStruct* handle_;
    std::string service_;
    std::string event_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::vector<std::string>> seen_;
    std::vector<std::string> markers_;
};

// The focus controller's lists, seeded by the tests.
void resetController();
void addAccessible(AccessibleWidget* widget);
void addContainer(AccessibleWidget* widget);
ZELMWindowList& windows();
void setStatus(int status);
AccessibleWidget* makeWidget(const char* name, const char* a11yJson, int x = 0, int y = 0,
                             int w = 10, int h = 10, uint32_t windowId = 1);
ZELMWindow* makeWindow(const char* title, const char* layer, uint32_t id, int x, int y, int w,
                       int h, const char* niceName = nullptr);

// A private device root (QZ_TEST_ROOT) with a 600 x 800 screen; the path of a device file in it.
std::string deviceFile(const std::string& devicePath);
void writeDeviceFile(const std::string& devicePath, const std::string& content);

// Compiles the test message catalogues ("common" in English and German) into the device root
// once, and selects the English locale; false when the locale is missing.
bool useCatalogues();

// Frees a main-loop event with what it still holds.
void freeEvent(ScreenReaderEvent* event);

// A test with the catalogues, the SSML tags and the role parsers in place over empty controller
// lists; skipped without the English locale, failed under CTest (a derived SetUp checks
// IsSkipped() and HasFatalFailure()).
class ParsersReady : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A widget's readout, its phrases joined with "|".
std::string readoutOf(AccessibleWidget* widget);

}  // namespace srtest
