// GError text and exceptions, file deletion, folder children and IOUtil::readAndClose.
#include "webapputil/GLibUtil.h"

#include "webapputil/QwaLog.h"

namespace quorin::qwa::util {

std::string GErrorToString(const GError& error) {
    const char* domain = g_quark_to_string(error.domain);
    return std::string("{type=\"GError\", domain=\"") + (domain != nullptr ? domain : "") +
           "\", code=" + std::to_string(error.code) + ", message=\"" +
           (error.message != nullptr ? error.message : "") + "\"}";
}

const GError* throwIfGIOInterrupted(const GError* error) {
    if (error == nullptr) return nullptr;
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
        throw InterruptedException(GErrorToString(*error));
    return error;
}

bool deleteFile(GFile& file, GCancellable* cancellable) {
    GError* raw = nullptr;
    gboolean deleted = g_file_delete(&file, cancellable, &raw);
    std::unique_ptr<GError, GErrorDeleter> error(raw);
    if (error) {
        throwIfGIOInterrupted(error.get());
        if (!(error->domain == G_FILE_ERROR && error->code == 0))
            throw std::runtime_error(GErrorToString(*error));
    }
    return deleted != FALSE;
}

std::shared_ptr<GFile> childInfoToFile(GFile& folder, GFileInfo& info) {
    return std::shared_ptr<GFile>(
        g_file_resolve_relative_path(&folder, g_file_info_get_name(&info)), GObjectDeleter());
}

}  // namespace quorin::qwa::util

bool IOUtil::readAndClose(GInputStream* stream, GByteArray* array) {
    if (stream == nullptr || array == nullptr) return false;
    guint8 chunk[8192];
    for (;;) {
        GError* error = nullptr;
        gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &error);
        if (got > 0) {
            g_byte_array_append(array, chunk, static_cast<guint>(got));
            continue;
        }
        if (got == 0) break;
        const char* message = error != nullptr && error->message != nullptr
                                  ? error->message
                                  : "Read resulted in error code";
        QWA_LOG_E("IOUtil.readerr", "Error while reading into buffer. msg=%s, error=%d", message,
                  static_cast<int>(got));
        g_input_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
        if (error != nullptr) g_error_free(error);
        return false;
    }
    GError* error = nullptr;
    gboolean closed = g_input_stream_close(stream, nullptr, &error);
    g_object_unref(stream);
    if (!closed) {
        QWA_LOG_E("IOUtil.closeerr", "Error while closing stream. msg = %s",
                  error != nullptr && error->message != nullptr ? error->message : "");
        if (error != nullptr) g_error_free(error);
        return false;
    }
    return true;
}
