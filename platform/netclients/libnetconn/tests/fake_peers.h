// Scriptable peers of the connection utilities on the bus: the connection manager, the chrome's
// dialogs and bar, the Wi-Fi daemon and the application manager.
#pragma once

#include <sipc.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netconn_testing {

// How the connection manager answers "ensureConnection": the event and its two texts.
struct CmdAnswer {
    std::string event;  // "connectionAvailable", "connectionNotAvailable" or "" (no answer)
    std::string interface;
    std::string detail;
};

class FakePeers {
  public:
    explicit FakePeers(std::string client);
    ~FakePeers();
    FakePeers(const FakePeers&) = delete;
    FakePeers& operator=(const FakePeers&) = delete;

    void setAnswer(const CmdAnswer& answer);
    // While held, the connection manager's answers wait; releasing sends those that waited.
    void holdAnswers();
    void releaseAnswers();
    void setWireless(int on) { wireless_ = on; }
    // Replies of the chrome: to the turn-on alert, the Wi-Fi dialog (one per dialog shown, the
    // last one repeats) and the browser-login alert.
    void setReplies(std::string turnOn, std::vector<std::string> wifi, std::string captive);
    void sendCmdEvent(const char* name, const char* first, const char* second);
    void sendCmdIntEvent(const char* name, int value);

    // Interface properties the connection manager answers with (hash 0, and hash 1 when the
    // second map is not empty), and what it was last asked to store.
    void setInterfaceProperties(std::map<std::string, std::string> hash0,
                                std::map<std::string, std::string> hash1);
    std::map<std::string, std::string> storedProperties();
    std::string askedInterface();

    int ensurePosts() const { return ensurePosts_; }
    std::vector<std::string> dialogs();  // alert ids and dialog names, in order
    std::vector<std::string> indicator();
    int browserStarts() const { return browserStarts_; }
    std::vector<std::string> deletedProfiles();

  private:
    static SipcStatus onEnsure(SipcHandleStruct*, const char*, const char*, void*);
    static SipcStatus onDialog(SipcHandleStruct*, const char*, const char*, void*);
    static SipcStatus onIndicator(SipcHandleStruct*, const char*, const char*, void*);
    static SipcStatus onStart(SipcHandleStruct*, const char*, const char*, void*);
    static SipcStatus onDeleteProfile(SipcHandleStruct*, const char*, const char*, void*);
    static SipcStatus getInterface(SipcHandleStruct*, const char*, char*, size_t*, void*);
    static SipcStatus getWireless(SipcHandleStruct*, const char*, int*, void*);
    static SipcStatus setWirelessProperty(SipcHandleStruct*, const char*, int, void*);
    static SipcStatus currentEssid(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct*,
                                   SipcHasharrayHandleStruct*, void*);
    static SipcStatus interfaceProperties(SipcHandleStruct*, const char*,
                                          SipcHasharrayHandleStruct*, SipcHasharrayHandleStruct*,
                                          void*);
    static SipcStatus radioText(SipcHandleStruct*, const char*, char*, size_t*, void*);
    // Runs the work on a thread of its own, so that it answers after the request has returned.
    void later(std::function<void()> work);
    void waitWhileHeld();

    std::string client_;
    SipcHandleStruct* cmd_;
    SipcHandleStruct* chrome_;
    SipcHandleStruct* bar_;
    SipcHandleStruct* wifid_;
    SipcHandleStruct* appmgr_;
    SipcHandleStruct* wan_;
    std::map<std::string, std::string> hash0_, hash1_, stored_;
    std::string askedInterface_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    CmdAnswer answer_;
    std::string turnOn_, captive_;
    std::vector<std::string> wifi_;
    size_t wifiShown_ = 0;
    std::vector<std::string> dialogs_, indicator_, deleted_;
    std::vector<std::thread> workers_;
    std::atomic<int> ensurePosts_{0};
    std::atomic<int> wireless_{1};
    std::atomic<int> browserStarts_{0};
};

}  // namespace netconn_testing
