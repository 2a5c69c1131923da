// The renderer's result codes, its one exception type and the guard that turns exceptions back
// into codes at the public boundary. The gate of error lines and the debug flag word are in
// RenderLog.h.
#pragma once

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
