// The log handlers: to a file, to the platform log (syslog) and to a standard stream.
#include "log/LogHandlers.h"

#include <syslog.h>

#include <cstdio>
#include <stdexcept>

namespace pndk::log {

// Sends finished lines to syslog, a standard stream or a file, and builds the handler for a
// requested type. Each handler holds its own mutex from the first byte of a line to the last, so
// threads sharing one handler cannot mix their lines. None of them filters by level; the level
// only selects a syslog priority or a stream.
int syslogPriorityForLevel(LogLevel level) {
    switch (static_cast<int>(level)) {
        case CRITICAL:
            return LOG_CRIT;
        case ERROR:
            return LOG_ERR;
        case DEBUG:
            return LOG_DEBUG;
        default:
            return LOG_INFO;
    }
}

void handleLogMessageZIzaOrLinux(const char* message, LogLevel level, std::mutex& mutex) {
    const int priority = syslogPriorityForLevel(level);
    std::lock_guard<std::mutex> lock(mutex);
    ::syslog(priority, "%s", message);
}

void PlatformLogHandler::handleLogMessage(const char* message, LogLevel level) {
    handleLogMessageZIzaOrLinux(message, level, mutex_);
}

void StandardStreamLogHandler::handleLogMessage(const char* message, LogLevel level) {
    const int value = static_cast<int>(level);
    std::FILE* out = (value == CRITICAL || value == ERROR) ? stderr : stdout;
    // The lock covers text, newline and flush together, as another thread could otherwise write
    // between them.
    std::lock_guard<std::mutex> lock(mutex_);
    std::fputs(message, out);
    std::fputc('\n', out);
    std::fflush(out);
}

namespace {

fs::FileHandle logFileFor(const char* path) {
    if (path == nullptr) throw std::invalid_argument("FileLogHandler: null path");
    fs::FileHandle file{std::string(path)};
    if (file.IsDirectory()) return file.Open(std::string("pndk.log"));
    return file;
}

}  // namespace

// file_ is declared before stream_ and so is initialised first, which the stream needs because it
// is opened from file_.
FileLogHandler::FileLogHandler(const char* path)
    : file_(logFileFor(path)), stream_(file_.CreateOutputStream(std::ios_base::out)) {}

void FileLogHandler::handleLogMessage(const char* message, LogLevel) {
    // Without a stream the line is dropped and the caller is not told.
    if (!stream_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    *stream_ << message << '\n';
    stream_->flush();
}

std::shared_ptr<LogHandler> createLogHandler(LogHandlerType type, const char* name) {
    switch (type) {
        case LogHandlerType::FILE:
            return std::make_shared<FileLogHandler>(name);
        case LogHandlerType::PLATFORM:
            return std::make_shared<PlatformLogHandler>();
        case LogHandlerType::STANDARD_STREAM:
            return std::make_shared<StandardStreamLogHandler>();
    }
    // Reached only by a value outside the enumeration, such as 9 cast to the type.
    return nullptr;
}

}  // namespace pndk::log
