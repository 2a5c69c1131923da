// A crashing process sends its request to the server on 127.0.0.1:55555 and still dies by its
// signal.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sdump.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "TestSkip.h"
#include "TestWait.h"

namespace {

// The test thread (and the children it forks) in a network namespace of its own with the
// loopback interface up, so the server's fixed port is free whatever else runs here.
class PrivateNetwork {
  public:
    PrivateNetwork() {
        home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (home_ < 0 || unshare(CLONE_NEWNET) != 0) return;
        entered_ = true;
        int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct ifreq ifr = {};
        strcpy(ifr.ifr_name, "lo");
        if (s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0) {
            ifr.ifr_flags |= IFF_UP;
            up_ = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
        }
        if (s >= 0) close(s);
    }
    ~PrivateNetwork() {
        if (entered_) setns(home_, CLONE_NEWNET);
        if (home_ >= 0) close(home_);
    }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;
    // False when the process may not make a namespace: the machine's loopback is used then.
    bool usable() const { return !entered_ || up_; }

  private:
    int home_ = -1;
    bool entered_ = false;
    bool up_ = false;
};

class CrashDumpTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(network_.usable()); }
    // The server's socket on 127.0.0.1:55555, or -1 when the port is taken.
    int listenSocket() {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        struct sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(55555);
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 1) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    PrivateNetwork network_;
};

// Forks a child that registers and then crashes.
pid_t crashingChild(const char* name) {
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        sdump_register_signal_handlers_for(name);
        raise(SIGSEGV);
        _exit(0);
    }
    return pid;
}

TEST_F(CrashDumpTest, TheServerGetsTheRequestAndTheProcessDies) {
    int server = listenSocket();
    if (server < 0) QZ_SKIP_OUTSIDE_CTEST("port 55555 is taken");
    pid_t pid = crashingChild("reader-with-a-rather-long-name-of-forty");
    // The child waits for the answer (up to its 90-second alarm): it connects if it ever will.
    pollfd incoming{server, POLLIN, 0};
    const auto guard = std::chrono::milliseconds(testwait::kHangGuard).count();
    ASSERT_EQ(poll(&incoming, 1, static_cast<int>(guard)), 1) << "no request came";
    struct sockaddr_in peer = {};
    socklen_t peerSize = sizeof peer;
    int client = accept(server, reinterpret_cast<sockaddr*>(&peer), &peerSize);
    ASSERT_GE(client, 0);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    char message[64] = {0};
    ssize_t n = read(client, message, sizeof message);
    ASSERT_GT(n, 0);
    std::string text(message, static_cast<size_t>(n));
    std::string prefix = std::to_string(pid) + "|" + std::to_string(pid) + "|11|";
    EXPECT_EQ(text,
              prefix +
                  std::string("reader-with-a-rather-long-name-", 31).substr(0, 49 - prefix.size()) +
                  '\0');
    EXPECT_EQ(write(client, "k", 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    close(client);
    close(server);
}

TEST_F(CrashDumpTest, TheServerAddressIsTheLoopbackPort) {
    struct sockaddr_in address;
    memset(&address, 0xff, sizeof address);
    init_sockaddr(&address);
    EXPECT_EQ(address.sin_family, AF_INET);
    EXPECT_EQ(ntohs(address.sin_port), 55555);
    EXPECT_STREQ(inet_ntoa(address.sin_addr), "127.0.0.1");
    EXPECT_EQ(address.sin_zero[0], 0);
}

TEST_F(CrashDumpTest, NoServerStillEndsTheProcessAndNoSignalSendsNothing) {
    pid_t pid = crashingChild("reader");
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);

    int server = listenSocket();
    if (server < 0) QZ_SKIP_OUTSIDE_CTEST("port 55555 is taken");
    fcntl(server, F_SETFL, O_NONBLOCK);
    sdump_log_stack_for(getpid(), 0);  // returns without connecting
    sdump_log_stack_for(getpid(), SIGRTMAX + 1);
    EXPECT_EQ(accept(server, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EAGAIN);
    close(server);
}

}  // namespace
