// Starts and stops the tests' private X server.
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestWait.h"

namespace devmodels {

// The constructor forks a child that becomes Xvfb and reads back, over a pipe, the display number
// the server picked; the destructor terminates and reaps that child. The display name is stored
// and DISPLAY set only once a number has arrived, so ok() stays false when the pipe, the fork, the
// exec or the server's start fails.
XvfbServer::XvfbServer(const char* screen, const char* dpi) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server outlives a test program that died
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        if (dpi)
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-dpi", dpi,
                   "-extension", "MIT-SHM", "-nolisten", "tcp", "-noreset", "+extension",
                   "XInputExtension", static_cast<char*>(nullptr));
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               "-noreset", "+extension", "XInputExtension", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent has to drop its write end: otherwise a child that exits without a number would
    // give no end of file, and the poll below would wait out its whole limit.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto guard = std::chrono::milliseconds(testwait::kHangGuard).count();
    while (poll(&p, 1, static_cast<int>(guard)) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace devmodels
