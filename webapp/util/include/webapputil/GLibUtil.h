// GLib and GIO helpers: GError text and exceptions, file deletion, folder children and reading a
// stream whole.
#pragma once

#include <gio/gio.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace quorin::qwa::util {

// A blocking GIO operation was cancelled.
class InterruptedException : public std::exception {
  public:
    InterruptedException() = default;
    explicit InterruptedException(const std::string& message) : message_(message) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

struct GObjectDeleter {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error != nullptr) g_error_free(error);
    }
};

// {type="GError", domain="<domain>", code=<code>, message="<message>"}
std::string GErrorToString(const GError& error);

// Throws InterruptedException for GIO's cancelled error; otherwise returns the error.
const GError* throwIfGIOInterrupted(const GError* error);

// Throws E with the GErrorToString text for any error.
template <typename E = std::runtime_error>
const GError* throwIfGtkError(const GError* error) {
    if (error == nullptr) return nullptr;
    throw E(GErrorToString(*error));
}

// g_file_delete; a cancelled delete throws InterruptedException, other failures
// std::runtime_error.
bool deleteFile(GFile& file, GCancellable* cancellable);

// The child of the folder that the info names.
std::shared_ptr<GFile> childInfoToFile(GFile& folder, GFileInfo& info);

}  // namespace quorin::qwa::util

class IOUtil {
  public:
    // Reads the whole stream into the array, then closes and releases the stream (also on
    // failure). False for a null argument or a read or close error.
    static bool readAndClose(GInputStream* stream, GByteArray* array);
};
