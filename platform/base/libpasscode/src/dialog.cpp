// The passcode dialog: started without a shell, its outcome sent as an event, and closed by
// signalling the process we started.
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "passcode.h"

extern char** environ;

namespace {

std::mutex g_mutex;
pid_t g_dialog = 0;

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Waits for the dialog and reports its answer to the system.
void report(pid_t dialog) {
    int status = 0;
    bool valid =
        waitpid(dialog, &status, 0) == dialog && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_dialog == dialog) g_dialog = 0;
    }
    pid_t sender = spawn({"sipc-send-event", "-r", "3", "com.vexo33.hal",
                          valid ? "passwordIsValid" : "passwordIsInvalid"});
    if (sender > 0) waitpid(sender, &status, 0);
}

}  // namespace

extern "C" int vexo33_password_dialog(int argument) {
    pid_t pid = spawn({"passwdlg", "--display=:0.0", std::to_string(argument)});
    if (pid < 0) return 1;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_dialog = pid;
    }
    std::thread(report, pid).detach();
    return 0;
}

extern "C" int vexo33_password_dialog_close(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_dialog <= 0) return 1;
    return kill(g_dialog, SIGTERM) == 0 ? 0 : 1;
}
