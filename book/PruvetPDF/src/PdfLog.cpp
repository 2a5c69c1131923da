// The PDF engine's logger: level letters, Boost local time stamps, one flushed line per message.
#include "PdfLog.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/shared_ptr.hpp>
#include <iostream>
#include <sstream>

namespace PruvetPDF {

namespace {

// The static lives inside the function, so it is constructed on first use and logging also works
// from the initializers of other static objects.
boost::shared_ptr<Log>& processLogger() {
    static boost::shared_ptr<Log> logger;
    return logger;
}

const char* pdfLevelLetter(int level) {
    switch (level) {
        case 0:
            return "D";
        case 1:
            return "I";
        case 2:
            return "W";
        case 3:
            return "E";
        default:
            return "U";
    }
}

}  // namespace

void Log::log(int level, const std::string& message) {
    // With the default threshold of 1, information (1) passes and debug (0) is dropped.
    if (level >= level_) write(level, message);
}

void StandardLogger::write(int level, const std::string& message) {
    // The line is built in its own stream and sent as one string, so formatting state set on the
    // shared output stream does not affect its parts.
    std::ostringstream line;
    line << pdfLevelLetter(level) << "-" << boost::posix_time::microsec_clock::local_time() << "  "
         << message;
    *out_ << line.str() << std::endl;
}

// The returned pointer is borrowed: it stays valid until setLogger installs another logger, so
// callers should fetch it anew rather than store it.
Log* getLogger() {
    boost::shared_ptr<Log>& logger = processLogger();
    if (!logger) logger.reset(new StandardLogger(std::clog));
    return logger.get();
}

// Passing null drops the current logger, and the next getLogger makes a StandardLogger over
// std::clog again. The logger must come from new, since it is deleted here later.
void setLogger(Log* logger) {
    processLogger().reset(logger);
}

void logError(const std::string& message) {
    getLogger()->log(3, message);
}
void logWarning(const std::string& message) {
    getLogger()->log(2, message);
}
void logInfo(const std::string& message) {
    getLogger()->log(1, message);
}
void logDebug(const std::string& message) {
    getLogger()->log(0, message);
}

}  // namespace PruvetPDF
