// The Vocaro bring-up state machine: start and stop requests run a system script, and the
// hardware layer's "started" and "stopped" reports end the main loop once the state is reached.
#include "srbringup.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <plog.h>

#include "sipc_caller.h"
#include "srhost.h"
#include "testroot.h"

// Moves the feature between starting and stopping. Property requests, checked for their caller,
// and hardware reports both enter handleVocaroCmd, which weighs the command against g_state. When
// a script is needed, runLater queues a record on the main loop, and processVocaroCmd later runs
// the script and frees the record. A script's exit does not finish the work: the matching hardware
// report does, by ending main_loop.
extern "C" char** environ;

namespace {

// kStarting and kStopping must equal VOCARO_START (1) and VOCARO_STOP (2): handleVocaroCmd stores
// the command as the state and compares the two directly.
enum State { kInitial = 0, kStarting = 1, kStopping = 2 };
int g_state = kInitial;

struct Script {
    int cmd;
    const char* path;
    const char* defaultArgument;
};
// The only programs this library runs.
const Script kScripts[] = {
    {VOCARO_START, "/usr/bin/sipcd-scripts/sipc-events/initVocaro.sh", "startVocaro"},
    {VOCARO_STOP, "/usr/bin/sipcd-scripts/sipc-events/stopVocaro.sh", "stopVocaro"},
};

const Script* scriptFor(int cmd) {
    for (const Script& s : kScripts)
        if (s.cmd == cmd) return &s;
    return nullptr;
}

void quitMainLoop() {
    if (main_loop) g_main_loop_quit(main_loop);
}

void runLater(int cmd, const char* data) {
    VocaroCmdData* record = createVocaroCmdData(cmd, data);
    if (!record) {
        // Without a record no script can run, so the loop ends here instead of waiting for a
        // report.
        quitMainLoop();
        return;
    }
    // The record now belongs to the idle callback; processVocaroCmd frees it and returns 0, which
    // removes the source after one run.
    g_idle_add([](gpointer p) -> gboolean { return processVocaroCmd(p); }, record);
}

// The script with one argument, without a shell; the exit status, or -1 when it did not run.
int runScript(const Script& script, const char* argument) {
    std::string path = qzDevicePath(script.path);
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // This is waitpid's raw status: a script that exits with 1 gives 256, while -1 above marks a
    // failed spawn.
    return status;
}

// Only root and this process's own user may start or stop the bring-up tool.
bool trustedCaller(SipcHandleStruct* handle) {
    return sipccaller::isRootOrOwnUser(handle);
}

}  // namespace

extern "C" {

int initializeVocaroHelper(void) {
    g_state = kInitial;
    return 1;
}

SipcStatus vocaroPropCallback(SipcHandleStruct* handle, const char* property, const char* value,
                              void*) {
    plog_info("I vocarohelper:vocaroPropCallback::propValue received = %s",
              value ? value : "(null)");
    // Comes before the property is looked at, so a refused caller cannot change the state or queue
    // a script.
    if (!trustedCaller(handle)) {
        plog_error("E vocarohelper:vocaroPropCallback:Request from an untrusted caller refused:");
        return sipcErrAccessNotAllowed;
    }
    if (property && strcmp(property, "startVocaro") == 0)
        handleVocaroCmd(VOCARO_START, value);
    else if (property && strcmp(property, "stopVocaro") == 0)
        handleVocaroCmd(VOCARO_STOP, value);
    return sipcErrNone;
}

void vocaroHalEventCallback(SipcHandleStruct*, const char* eventName, SipcEventHandleStruct* event,
                            void*) {
    const char* param = nullptr;
    if (!event || SipcGetStringParam(event, &param) != sipcErrNone || !param) {
        plog_error("E vocarohelper:Failed to get param for %s::", eventName ? eventName : "(null)");
        return;
    }
    if (strcmp(param, "started") == 0)
        handleVocaroCmd(VOCARO_STARTED, nullptr);
    else if (strcmp(param, "stopped") == 0)
        handleVocaroCmd(VOCARO_STOPPED, nullptr);
}

void handleVocaroCmd(int cmd, const char* data) {
    plog_info("I vocarohelper:handleVocaroCmd cmd = %d:data = %s:curState = %d", cmd,
              data ? data : "(null)", g_state);
    // A repeated start while starting (1 == 1) ends here, so the script is not queued twice. The
    // reports are 3 and 4 and match no state.
    if (cmd == g_state) {
        plog_info("I vocarohelper:VocaroCmd did not change, cmd = %d::", cmd);
        return;
    }
    switch (g_state) {
        case kInitial:
            if (cmd == VOCARO_START || cmd == VOCARO_STOP) {
                g_state = cmd;
                runLater(cmd, data);
            } else {
                quitMainLoop();
            }
            break;
        // A stop during start-up only changes the state, as the start has not been reported yet.
        // The later "started" report, seen in kStopping, queues the stop script, and "stopped"
        // then ends the loop. That late script is queued with null data, so it runs with its
        // default argument.
        case kStarting:
            if (cmd == VOCARO_STOPPED)
                runLater(VOCARO_START, nullptr);
            else if (cmd == VOCARO_STARTED)
                quitMainLoop();
            else if (cmd == VOCARO_STOP)
                g_state = kStopping;
            break;
        case kStopping:
            if (cmd == VOCARO_STARTED)
                runLater(VOCARO_STOP, nullptr);
            else if (cmd == VOCARO_STOPPED)
                quitMainLoop();
            else if (cmd == VOCARO_START)
                g_state = kStarting;
            break;
        default:
            break;
    }
}

VocaroCmdData* createVocaroCmdData(int cmd, const char* data) {
    plog_debug(0, "D vocarohelper:createVocaroCmdData:cmd = %d:cmdData = %s", cmd,
               data ? data : "(null)");
    auto* record = static_cast<VocaroCmdData*>(calloc(1, sizeof(VocaroCmdData)));
    if (!record) {
        plog_error(
            "E vocarohelper:createVocaroCmdData:Memory allocation for VocaroCmdData "
            "failed:Will exit");
        return nullptr;
    }
    record->cmd = cmd;
    // The script runs after the caller has returned, so the record needs its own copy of the text.
    record->data = data ? strdup(data) : nullptr;
    return record;
}

void destroyVocaroCmdData(VocaroCmdData* record) {
    if (!record) return;
    free(record->data);
    free(record);
}

int processVocaroCmd(void* data) {
    auto* record = static_cast<VocaroCmdData*>(data);
    // A null record and a command without a script, such as VOCARO_STARTED, both end in the error
    // branch.
    const Script* script = record ? scriptFor(record->cmd) : nullptr;
    if (!script) {
        plog_error("E vocarohelper:Unknown cmd to process::");
    } else {
        const char* argument = record->data ? record->data : script->defaultArgument;
        plog_info("I vocarohelper:vocaroCmd = %s %s::", script->path, argument);
        // Blocks the main loop until the script ends.
        int status = runScript(*script, argument);
        if (status < 0)
            plog_error("E vocarohelper:Failed to process Vocaro command: cmd = %d, data = %s::",
                       record->cmd, argument);
        plog_info("I vocarohelper:vocaroCmdStatus = %d::", status);
    }
    // argument may point into the record, so this must follow its last use.
    destroyVocaroCmdData(record);
    return 0;
}

SipcStatus sipcSetStringProperty(const char* service, const char* property, const char* value) {
    plog_info("I vocarohelper_sipc:src: %s, propName: %s, propValue: %s::", service, property,
              value ? value : "(null)");
    // A null value is passed on as it is; a failure is logged and its status goes back to the
    // caller.
    SipcStatus st = SipcSetStringProperty(getSipcHandle(), service, property, value);
    if (st != sipcErrNone)
        plog_error(
            "E vocarohelper_sipc:Unable to set sipc property for source: %s and property: "
            "%s::",
            service, property);
    return st;
}

}  // extern "C"
