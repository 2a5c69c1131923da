// The PDF engine's own small logger: a threshold level, one process-wide instance writing
// lettered, time-stamped lines to the standard log stream unless replaced.
#pragma once

#include <iosfwd>
#include <string>

namespace PruvetPDF {

// Levels: 0 debug, 1 information, 2 warning, 3 error; other values print as "U".
class Log {
  public:
    virtual ~Log() = default;
    void setLevel(int level) { level_ = level; }
    int getLevel() const { return level_; }
    // Writes the message when the level is not below the threshold.
    void log(int level, const std::string& message);
    virtual void write(int level, const std::string& message) = 0;

  private:
    int level_ = 1;
};

class StandardLogger : public Log {
  public:
    // The stream is not owned.
    explicit StandardLogger(std::ostream& out) : out_(&out) {}
    void write(int level, const std::string& message) override;

  private:
    std::ostream* out_;
};

// The process-wide logger, made on first use over std::clog.
Log* getLogger();
// Makes `logger` the process-wide logger and takes it over; the previous one is released.
void setLogger(Log* logger);

void logError(const std::string& message);
void logWarning(const std::string& message);
void logInfo(const std::string& message);
void logDebug(const std::string& message);

}  // namespace PruvetPDF
