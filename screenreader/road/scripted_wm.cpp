// The roads' scripted window manager, and the reader's start and stop around a road test.
#include "scripted_wm.h"

#include <cstdlib>

#include "road_util.h"
#include "srfocus.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"
#include "zelm.h"

namespace srroad {

// Answers the reader's window-list requests from a list the test sets, and brings the reader up
// and down around a test. Each "visibleWindows" request starts a thread that writes the list to
// the property its target names: "svc:prop" sets prop on svc. The thread takes its own copy of the
// list, so a later list() affects only later requests.
ScriptedWindowManager::ScriptedWindowManager() {
    peer_.answerInt("ASRMode", 1);
    peer_.answerString("orientation", "portrait");
    // Answered from a thread of its own, as over the bus: the asking reader waits meanwhile.
    peer_.recordString("visibleWindows", [this](const std::string& target) {
        std::lock_guard hold(lock_);
        answers_.emplace_back([this, target, json = json_] {
            auto colon = target.find(':');
            SipcSetStringProperty(peer_.handle(), target.substr(0, colon).c_str(),
                                  target.substr(colon + 1).c_str(), json.c_str());
        });
    });
}

ScriptedWindowManager::~ScriptedWindowManager() {
    // The threads use peer_, and destroying a std::thread that is still joinable would end the
    // program.
    joinAnswers();
}

void ScriptedWindowManager::list(const std::string& json) {
    std::lock_guard hold(lock_);
    json_ = json;
}

void ScriptedWindowManager::joinAnswers() {
    std::vector<std::thread> done;
    {
        std::lock_guard hold(lock_);
        // Taken out under the lock but joined without it, so a request arriving meanwhile isn't
        // held up.
        done.swap(answers_);
    }
    for (auto& t : done) t.join();
}

void startReader() {
    srtest::resetController();
    handleScreenPausedEvent();
    zelmInit(srtest::hostHandle(), keepQueryAnswers);
    registerSsmlTagsParser();
    registerWidgetParsers();
}

void stopReader() {
    handleScreenPausedEvent();
    clearFocusedWidgetContext();
    deregisterWidgetParser();
    deregisterSsmlTagsParser();
    // Pending requests are dropped before zelmDeinit, once the parsers are gone.
    zelmForgetPendingRequests();
    zelmDeinit();
    srtest::resetController();
}

void postReaderEvent(int kind) {
    // Zeroed memory leaves every field but kind at zero or null.
    auto* e = static_cast<ScreenReaderEvent*>(calloc(1, sizeof(ScreenReaderEvent)));
    e->kind = kind;
    mainEventloop(e);
}

}  // namespace srroad
