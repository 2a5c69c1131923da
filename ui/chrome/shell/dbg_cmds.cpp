// Debug commands: the table of allowed commands and the detached run of the script executor.
#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <testroot.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fluvan.h"
#include "fluvan_internal.h"

#define DBG_DEBUG(format, ...) \
    plog_debug(0, "def:" format " (%s:%s:%d)", ##__VA_ARGS__, __func__, "dbg_cmds", __LINE__)

namespace {

constexpr const char* kDebugCmdsFile = "/usr/share/webkit-1.0/fluvan/debug_cmds.json";
constexpr const char* kScriptExecutor = "/usr/bin/scriptExecutor";
constexpr int kMaxCmdPieces = 128;

cJSON* s_debugCmds = nullptr;

bool isAllowedCmd(const char* command) {
    if (!command || !s_debugCmds) return false;
    return cJSON_IsString(cJSON_GetObjectItemCaseSensitive(s_debugCmds, command));
}

// The command line split at blanks (runs of blanks give no empty pieces), at most 128 pieces.
std::vector<std::string> splitCmdLine(const std::string& line) {
    std::vector<std::string> pieces;
    gchar** parts = g_strsplit(line.c_str(), " ", -1);
    for (gchar** p = parts; *p && pieces.size() < kMaxCmdPieces; ++p)
        if (**p) pieces.emplace_back(*p);
    g_strfreev(parts);
    return pieces;
}

// Starts the program detached: an intermediate child forks the runner and ends at once, so
// the runner is reaped by init and no process-wide SIGCHLD disposition is needed.
void runDetached(const std::string& program, const std::vector<std::string>& pieces) {
    std::vector<char*> argv;
    for (const auto& p : pieces) argv.push_back(const_cast<char*>(p.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        pid_t runner = fork();
        if (runner == 0) {
            if (setpgid(0, 0) == 0) execv(program.c_str(), argv.data());
            _exit(0);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

extern "C" {

void debugCmdsInit(void) {
    debugCmdsFree();
    gchar* text = nullptr;
    if (!g_file_get_contents(qzDevicePath(kDebugCmdsFile).c_str(), &text, nullptr, nullptr)) return;
    s_debugCmds = cJSON_Parse(text);
    g_free(text);
}

void debugCmdsFree(void) {
    cJSON_Delete(s_debugCmds);
    s_debugCmds = nullptr;
}

int dbgCmdExec(const char* command, const char* argument) {
    if (!isAllowedCmd(command)) return 0;
    std::string line = std::string(kScriptExecutor) + " " + command;
    if (argument) line += std::string(" ") + argument;
    DBG_DEBUG("running debug cmd %s", line.c_str());
    std::vector<std::string> pieces = splitCmdLine(line);
    runDetached(qzDevicePath(kScriptExecutor), pieces);
    return 1;
}

}  // extern "C"
