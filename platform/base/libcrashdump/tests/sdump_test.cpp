// A crashing process sends its request to the server and still dies by its signal.
#include <gtest/gtest.h>
#include <sdump.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

class CrashDumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sdumproot.XXXXXX";
        dir_ = mkdtemp(tmpl);
        mkdir((dir_ + "/run").c_str(), 0755);
        mkdir((dir_ + "/run/sdump").c_str(), 0755);
        setenv("QZ_TEST_ROOT", dir_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
    int listenSocket() {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::string path = dir_ + "/run/sdump/sdump.sock";
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd, 1), 0);
        return fd;
    }
    std::string dir_;
};

// Forks a child that registers and then crashes; answers its wait status.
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
    if (geteuid() != 0) GTEST_SKIP() << "the socket folder must be owned by root";
    int server = listenSocket();
    pid_t pid = crashingChild("reader-with-a-rather-long-name-of-forty");
    int client = accept(server, nullptr, nullptr);
    ASSERT_GE(client, 0);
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

TEST_F(CrashDumpTest, NoServerOrAnUntrustedFolderStillEndsTheProcess) {
    pid_t pid = crashingChild("reader");
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
    chmod((dir_ + "/run/sdump").c_str(), 0777);
    struct sockaddr_un address;
    EXPECT_EQ(init_sockaddr(&address), -1);
    sdump_log_stack_for(getpid(), 0);  // no signal: nothing happens
}

}  // namespace
