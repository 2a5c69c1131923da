// Request lines reach the pipe's reader; no reader, no pipe or a plain file give -1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <perfutils.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

std::string readAll(int fd) {
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
}

TEST(PerfUtils, RequestLinesAndTheExitLine) {
    char tmpl[] = "/tmp/perfroot.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    mkdir((dir + "/tmp").c_str(), 0700);
    std::string fifo = dir + "/tmp/perfdFifo";
    setenv("QZ_TEST_ROOT", dir.c_str(), 1);
    EXPECT_EQ(perfutils_start_perf_mode("video"), -1);  // no pipe yet
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(perfutils_start_perf_mode("video"), -1);  // no reader: not blocked, not ended

    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pid_t pid = fork();
    if (pid == 0) {
        int rc = perfutils_start_perf_mode("video") | perfutils_stop_perf_mode("video") |
                 perfutils_bump_up_cpu_frequency("scroll", 800000) |
                 (perfutils_start_perf_mode("") + 1);
        exit(rc == 0 ? 0 : 1);  // a normal exit writes the revert line
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string p = std::to_string(pid);
    EXPECT_EQ(readAll(reader),
              "0:" + p + ":video\n1:" + p + ":video\n2:" + p + ":scroll:800000\n4:" + p + "\n");
    close(reader);

    unlink(fifo.c_str());
    close(open(fifo.c_str(), O_WRONLY | O_CREAT, 0600));  // a plain file is not the pipe
    pid = fork();
    if (pid == 0) _exit(perfutils_start_perf_mode("video") == -1 ? 0 : 1);
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    unsetenv("QZ_TEST_ROOT");
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
