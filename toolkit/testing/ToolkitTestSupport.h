// Test helpers of the toolkit.
#pragma once

// Helpers shared by the toolkit's tests: scratch directories, capture of log lines and
// waits that give up instead of hanging the suite.

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestWait.h"
#include "log/Log.h"
#include "log/LogHandlers.h"

namespace toolkit_test {

// A fresh directory below TMPDIR (or /tmp), removed with everything in it afterwards.
// Removal never follows symbolic links.
class TempDir {
  public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/toolkit-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
    }
    ~TempDir() {
        if (path_.empty()) return;
        ::chmod(path_.c_str(), 0755);
        ::nftw(
            path_.c_str(),
            [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline bool lexists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Sends every log line to a scratch file for the lifetime of the object and sets the level.
// Handlers are registered under their path and never removed, so every capture of this
// process reuses one path: registering it again replaces the previous handler and truncates
// the file. Afterwards the level is restored and the file unlinked.
class LogCapture {
  public:
    explicit LogCapture(pndk::log::LogLevel level = pndk::log::VERBOSE)
        : file_(capturePath()), previous_(pndk::log::getLogLevel()) {
        pndk::log::addLogHandler(pndk::log::LogHandlerType::FILE, file_.c_str());
        pndk::log::setLogLevel(level);
    }
    ~LogCapture() {
        pndk::log::setLogLevel(previous_);
        ::unlink(file_.c_str());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& path() const { return file_; }
    std::vector<std::string> lines() const { return readLines(file_); }
    std::size_t count(const std::string& needle) const {
        std::size_t n = 0;
        for (const auto& line : lines()) n += line.find(needle) != std::string::npos;
        return n;
    }

  private:
    static std::string capturePath() {
        const char* base = std::getenv("TMPDIR");
        return std::string(base != nullptr ? base : "/tmp") + "/toolkit-log-capture-" +
               std::to_string(::getpid()) + ".log";
    }

    std::string file_;
    pndk::log::LogLevel previous_;
};

// Runs `work` on its own thread and reports whether it returned before the hang guard ran out.
// The thread is joined when it returns in time; one that does not is left behind (the test has
// failed by then).
inline bool completesWithin(std::function<void()> work,
                            std::chrono::milliseconds limit = testwait::kHangGuard) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread runner([work = std::move(work), done] {
        work();
        done->set_value();
    });
    if (finished.wait_for(limit) == std::future_status::ready) {
        runner.join();
        return true;
    }
    runner.detach();
    return false;
}

// Number of threads of this process. The first use starts and joins a thread, since some
// runtimes (ThreadSanitizer) add a helper thread of their own when the first one starts.
inline std::size_t threadCount() {
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    std::size_t n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(dir)) n += e->d_name[0] != '.';
        ::closedir(dir);
    }
    return n;
}

}  // namespace toolkit_test
