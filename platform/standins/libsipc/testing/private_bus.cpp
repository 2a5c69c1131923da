// Starts and stops a private dbus-daemon, and runs helper processes for the tests.
#include "private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "TestWait.h"
#include "sipc_internal.h"

namespace sipc_testing {

namespace {

std::string writeConfig(const std::string& dir) {
    std::string path = dir + "/bus.conf";
    std::ofstream out(path);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << dir
        << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" "
           "eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    return path;
}

}  // namespace

PrivateBus::PrivateBus() {
    char tmpl[] = "/tmp/sipcbus.XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    chmod(tmpl, 0755);  // tests may connect as another user
    std::string config = writeConfig(dir_);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // no daemon outlives a test that dies
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, STDERR_FILENO);  // it warns about its fd limit
        std::string printAddress = "--print-address=" + std::to_string(fds[1]);
        std::string configArg = "--config-file=" + config;
        execlp("dbus-daemon", "dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile",
               printAddress.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    char buf[512];
    ssize_t n = 0;
    // It prints its address once it listens; the bound only ends a test whose daemon hangs.
    const auto guard = std::chrono::milliseconds(testwait::kHangGuard).count();
    if (poll(&p, 1, static_cast<int>(guard)) > 0) n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) throw std::runtime_error("dbus-daemon did not start");
    buf[n] = '\0';
    address_ = buf;
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == ' '))
        address_.pop_back();
    setenv("SIPC_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
    unsetenv("SIPC_BUS_ADDRESS");
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitExit(pid_);
    }
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) perror("rm");
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int waitExit(pid_t pid, int timeoutMs) {
    int status = 0;
    pid_t reaped = 0;
    if (!testwait::until([&] { return (reaped = waitpid(pid, &status, WNOHANG)) != 0; },
                         std::chrono::milliseconds(timeoutMs))) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    if (reaped != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int waitExit(pid_t pid) {
    return waitExit(pid, static_cast<int>(std::chrono::milliseconds(testwait::kHangGuard).count()));
}

pid_t messagingThreadId() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == sipc_internal::kMessagingThreadName)
            return static_cast<pid_t>(std::stol(task.path().filename().string()));
    }
    return 0;
}

bool sleepsOnALock(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return tid > 0 && (in >> number) && number == SYS_futex;
}

}  // namespace sipc_testing
