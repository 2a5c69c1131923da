// The renderer's result codes, its one exception type, the guard that turns exceptions back
// into codes at the public boundary, and the process-wide gate of error lines.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace qz {

// Result codes are plain integers; no enumeration type crosses the interface.
namespace SessionResult {
constexpr int Success = 1001;
constexpr int MissingResult = 1002;
constexpr int RenderAgain = 1003;
constexpr int WaitingForResources = 1004;
constexpr int Failure = 1005;
constexpr int OutOfMemory = 1006;
constexpr int InvalidArgument = 1007;
constexpr int FormatNotSupported = 1009;
constexpr int DocumentClosed = 1010;
constexpr int AlreadyInState = 1011;
constexpr int InvalidLayoutSettings = 1012;
constexpr int NoEditHandler = 1022;
}  // namespace SessionResult

class QZException : public std::runtime_error {
  public:
    QZException(int code, const std::string& message) : std::runtime_error(message), code(code) {}

    int code;
};

// The message "tag:line", the tag cut to its first 250 characters.
std::string formatExceptionMessage(const char* tag, int line);

// Does nothing for book-SDK success (0); otherwise throws a QZException carrying the code.
void throwIfError(int code, const char* tag, int line);
// The same for renderer codes: nothing for 1001, otherwise a QZException with the code.
void throwIfFailed(int code, const char* tag, int line);

// The log level: -1 (unset, counts as 2) or 0 to 6. Read and written from any thread.
bool isLogLevelEnabled(int level);
// Stores the level only when it lies in 0 to 6.
void setLogLevel(int level);

// The process-wide flag word that chooses between two ways of doing some tasks (32 selects the
// text wrapper's layer drawing, 256 the link debug colours). It holds kDebugFlagWord for the
// whole life of the process.
inline constexpr uint32_t kDebugFlagWord = 0xE2;
// Whether any of the bits is set in the flag word.
bool isDebugFlagEnabled(uint32_t bits);

// Writes "QZ-ERROR:   " and the text as one line on standard output when level 2 is enabled.
void logError(const char* text);
// printf-style; the format ends without a newline, which is added.
void logErrorf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The boundary guard: runs body (which returns a result code) and turns the renderer's
// exception into its code, invalid arguments into 1007, exhausted memory into 1006 and any
// other standard exception into 1005.
template <typename Body>
int guardResult(Body&& body) {
    try {
        return body();
    } catch (const QZException& e) {
        return e.code;
    } catch (const std::invalid_argument&) {
        return SessionResult::InvalidArgument;
    } catch (const std::bad_alloc&) {
        return SessionResult::OutOfMemory;
    } catch (const std::exception&) {
        return SessionResult::Failure;
    }
}

// The guard of operations that answer a Boolean: false on every caught exception.
template <typename Body>
bool guardBool(Body&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qz
