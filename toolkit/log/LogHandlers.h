// The log handlers that write finished log lines: to a file, to the platform log and to a
// standard stream.
#pragma once

#include <memory>
#include <mutex>
#include <ostream>

#include "fs/FileHandle.h"
#include "log/Log.h"

namespace pndk::log {

enum class LogHandlerType : int {
    FILE = 1,
    PLATFORM = 2,
    STANDARD_STREAM = 3,
};

// Writes finished log lines somewhere. Each handler serialises its own writes.
class LogHandler {
  public:
    virtual ~LogHandler() = default;
    virtual void handleLogMessage(const char* message, LogLevel level) = 0;
};

// The system log (syslog), with the process's own identity and facility.
class PlatformLogHandler : public LogHandler {
  public:
    void handleLogMessage(const char* message, LogLevel level) override;

  private:
    std::mutex mutex_;
};

// Standard error for CRITICAL and ERROR, standard output for everything else.
class StandardStreamLogHandler : public LogHandler {
  public:
    void handleLogMessage(const char* message, LogLevel level) override;

  private:
    std::mutex mutex_;
};

// Every line that passes the level, flushed at once. A directory path means the file
// "pndk.log" inside it. The file is created or truncated when the handler is made; one that
// cannot be opened silently loses its lines.
class FileLogHandler : public LogHandler {
  public:
    explicit FileLogHandler(const char* path);
    void handleLogMessage(const char* message, LogLevel level) override;

  private:
    fs::FileHandle file_;
    std::unique_ptr<std::ostream> stream_;
    std::mutex mutex_;
};

// The system-log priority of a level: 2 for CRITICAL, 3 for ERROR, 7 for DEBUG, 6 otherwise.
int syslogPriorityForLevel(LogLevel level);

// Writes `message` as data (never as a format) to the system log, holding `mutex`.
void handleLogMessageZIzaOrLinux(const char* message, LogLevel level, std::mutex& mutex);

// A new handler of the given type; `name` is the path of a FILE handler and is otherwise
// unused. An unknown type gives no handler; a FILE handler without a path is an
// invalid_argument.
std::shared_ptr<LogHandler> createLogHandler(LogHandlerType type, const char* name);

// Registers a handler under `name`, replacing (and releasing) any handler of that name. An
// unknown type changes nothing; a null name is an invalid_argument.
void addLogHandler(LogHandlerType type, const char* name);

}  // namespace pndk::log
