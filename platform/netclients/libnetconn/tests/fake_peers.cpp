// The fake peers of the connection utilities' tests.
#include "fake_peers.h"

#include <string.h>
#include <unistd.h>

namespace netconn_testing {

FakePeers::FakePeers(std::string client)
    : client_(std::move(client)),
      cmd_(SipcOpen("com.vexo33.cmd")),
      chrome_(SipcOpen("com.vexo33.fluvan")),
      bar_(SipcOpen("com.vexo33.chromebar")),
      wifid_(SipcOpen("com.vexo33.wifid")),
      appmgr_(SipcOpen("com.vexo33.appmgrd")),
      wan_(SipcOpen("com.vexo33.wan")) {
    SipcRegisterHasharrayProperty(cmd_, "interfaceProperties", interfaceProperties, this);
    for (const char* name : {"macAddress", "macSecret", "711"})
        SipcRegisterStringProperty(wifid_, name, radioText, nullptr, this);
    for (const char* name : {"radioCertParam1", "radioCertParam2"})
        SipcRegisterStringProperty(wan_, name, radioText, nullptr, this);
    SipcRegisterStringProperty(cmd_, "ensureConnection", nullptr, onEnsure, this);
    SipcRegisterStringProperty(cmd_, "activeInterface", getInterface, nullptr, this);
    SipcRegisterIntProperty(cmd_, "wirelessEnable", getWireless, setWirelessProperty, this);
    SipcRegisterStringProperty(chrome_, "fluvanAlert", nullptr, onDialog, this);
    SipcRegisterStringProperty(chrome_, "customDialog", nullptr, onDialog, this);
    SipcRegisterStringProperty(bar_, "activityIndicator", nullptr, onIndicator, this);
    SipcRegisterStringProperty(appmgr_, "start", nullptr, onStart, this);
    SipcRegisterStringProperty(wifid_, "deleteProfile", nullptr, onDeleteProfile, this);
    SipcRegisterHasharrayProperty(wifid_, "currentEssid", currentEssid, this);
}

FakePeers::~FakePeers() {
    releaseAnswers();  // nothing waits for a release that no longer comes
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    for (SipcHandleStruct* h : {cmd_, chrome_, bar_, wifid_, appmgr_, wan_}) SipcClose(h);
}

void FakePeers::later(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back(std::move(work));
}

void FakePeers::holdAnswers() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void FakePeers::releaseAnswers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

void FakePeers::waitWhileHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return !held_; });
}

void FakePeers::setAnswer(const CmdAnswer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

void FakePeers::setReplies(std::string turnOn, std::vector<std::string> wifi, std::string captive) {
    std::lock_guard<std::mutex> lock(mutex_);
    turnOn_ = std::move(turnOn);
    wifi_ = std::move(wifi);
    wifiShown_ = 0;
    captive_ = std::move(captive);
}

void FakePeers::sendCmdEvent(const char* name, const char* first, const char* second) {
    SipcCreateAndSendEventWithParameters(cmd_, name, "%s%s", first, second);
}

void FakePeers::sendCmdIntEvent(const char* name, int value) {
    SipcCreateAndSendEventWithParameters(cmd_, name, "%d", value);
}

void FakePeers::setInterfaceProperties(std::map<std::string, std::string> hash0,
                                       std::map<std::string, std::string> hash1) {
    std::lock_guard<std::mutex> lock(mutex_);
    hash0_ = std::move(hash0);
    hash1_ = std::move(hash1);
}

std::map<std::string, std::string> FakePeers::storedProperties() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
}

std::string FakePeers::askedInterface() {
    std::lock_guard<std::mutex> lock(mutex_);
    return askedInterface_;
}

// Reads every text of one hash into a map.
static std::map<std::string, std::string> textsOf(SipcHasharrayHandleStruct* array, int index) {
    std::map<std::string, std::string> out;
    int count = 0;
    if (SipcHasharrayKeys(array, index, nullptr, &count) != sipcErrNone || count <= 0) return out;
    std::vector<const char*> keys(static_cast<size_t>(count));
    SipcHasharrayKeys(array, index, keys.data(), &count);
    for (int i = 0; i < count; ++i) {
        const char* value = nullptr;
        if (SipcHasharrayGetString(array, index, keys[i], &value) == sipcErrNone)
            out[keys[i]] = value;
    }
    return out;
}

SipcStatus FakePeers::interfaceProperties(SipcHandleStruct*, const char*,
                                          SipcHasharrayHandleStruct* in,
                                          SipcHasharrayHandleStruct* out, void* data) {
    auto* self = static_cast<FakePeers*>(data);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->askedInterface_ = textsOf(in, 0)["name"];
    if (SipcHasharrayGetHashCount(in) >= 2) {
        self->stored_ = textsOf(in, 1);
        return sipcErrNone;
    }
    int index = 0;
    SipcHasharrayAddHash(out, &index);
    for (const auto& [k, v] : self->hash0_) SipcHasharrayPutString(out, 0, k.c_str(), v.c_str());
    if (!self->hash1_.empty()) {
        SipcHasharrayAddHash(out, &index);
        for (const auto& [k, v] : self->hash1_)
            SipcHasharrayPutString(out, 1, k.c_str(), v.c_str());
    }
    return sipcErrNone;
}

SipcStatus FakePeers::radioText(SipcHandleStruct*, const char* name, char* buffer, size_t* size,
                                void*) {
    std::string value =
        std::string(name) == "macAddress" ? "aa:bb:cc:dd:ee:ff" : std::string("value-of-") + name;
    if (*size < value.size() + 1) {
        *size = value.size() + 1;
        return sipcErrBufferTooSmall;
    }
    memcpy(buffer, value.c_str(), value.size() + 1);
    return sipcErrNone;
}

std::vector<std::string> FakePeers::dialogs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dialogs_;
}

std::vector<std::string> FakePeers::indicator() {
    std::lock_guard<std::mutex> lock(mutex_);
    return indicator_;
}

std::vector<std::string> FakePeers::deletedProfiles() {
    std::lock_guard<std::mutex> lock(mutex_);
    return deleted_;
}

SipcStatus FakePeers::onEnsure(SipcHandleStruct*, const char*, const char*, void* data) {
    auto* self = static_cast<FakePeers*>(data);
    ++self->ensurePosts_;
    CmdAnswer answer;
    {
        std::lock_guard<std::mutex> lock(self->mutex_);
        answer = self->answer_;
    }
    if (answer.event.empty()) return sipcErrNone;
    self->later([self, answer] {
        self->waitWhileHeld();
        self->sendCmdEvent(answer.event.c_str(), answer.interface.c_str(), answer.detail.c_str());
    });
    return sipcErrNone;
}

SipcStatus FakePeers::onDialog(SipcHandleStruct*, const char* property, const char* value,
                               void* data) {
    auto* self = static_cast<FakePeers*>(data);
    std::string json = value ? value : "";
    std::string kind, replyProperty, reply;
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (strcmp(property, "customDialog") == 0) {
        kind = "wifi_wizard_dialog";
        replyProperty = "wifiPopupDone";
        if (!self->wifi_.empty())
            reply = self->wifi_[std::min(self->wifiShown_++, self->wifi_.size() - 1)];
    } else if (json.find("turnWirelessOnAlert") != std::string::npos) {
        kind = "turnWirelessOnAlert";
        replyProperty = "wirelessOn";
        reply = self->turnOn_;
    } else if (json.find("launchCaptivePortalAlert") != std::string::npos) {
        kind = "launchCaptivePortalAlert";
        replyProperty = "captivePortalResponse";
        reply = self->captive_;
    } else {
        kind = "demoWifiNotAvailableAlert";
        replyProperty = "demoWifiNotAvailableAlertResponse";
        reply = "okay";
    }
    self->dialogs_.push_back(kind);
    std::string client = self->client_;
    SipcHandleStruct* chrome = self->chrome_;
    self->workers_.emplace_back([chrome, client, replyProperty, reply] {
        SipcSetStringProperty(chrome, client.c_str(), replyProperty.c_str(), reply.c_str());
    });
    return sipcErrNone;
}

SipcStatus FakePeers::onIndicator(SipcHandleStruct*, const char*, const char* value, void* data) {
    auto* self = static_cast<FakePeers*>(data);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->indicator_.push_back(value ? value : "");
    return sipcErrNone;
}

SipcStatus FakePeers::onStart(SipcHandleStruct*, const char*, const char*, void* data) {
    ++static_cast<FakePeers*>(data)->browserStarts_;
    return sipcErrNone;
}

SipcStatus FakePeers::onDeleteProfile(SipcHandleStruct*, const char*, const char* value,
                                      void* data) {
    auto* self = static_cast<FakePeers*>(data);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->deleted_.push_back(value ? value : "");
    return sipcErrNone;
}

SipcStatus FakePeers::getInterface(SipcHandleStruct*, const char*, char* buffer, size_t* size,
                                   void*) {
    const char text[] = "wifi:HomeNet";
    if (*size < sizeof text) {
        *size = sizeof text;
        return sipcErrBufferTooSmall;
    }
    memcpy(buffer, text, sizeof text);
    return sipcErrNone;
}

SipcStatus FakePeers::getWireless(SipcHandleStruct*, const char*, int* value, void* data) {
    *value = static_cast<FakePeers*>(data)->wireless_;
    return sipcErrNone;
}

SipcStatus FakePeers::setWirelessProperty(SipcHandleStruct*, const char*, int value, void* data) {
    static_cast<FakePeers*>(data)->wireless_ = value;
    return sipcErrNone;
}

SipcStatus FakePeers::currentEssid(SipcHandleStruct*, const char*, SipcHasharrayHandleStruct*,
                                   SipcHasharrayHandleStruct* out, void*) {
    int index = 0;
    SipcHasharrayAddHash(out, &index);
    SipcHasharrayPutString(out, index, "essid", "HomeNet");
    return sipcErrNone;
}

}  // namespace netconn_testing
