// GZipEntryInputStream: a GIO input stream over one entry of a zip archive, and the MS-DOS
// date conversions of zip entries.
#include <unzip.h>

#include "webappcontent/ZipLoader.h"

extern "C" {

time_t fatDateTimeToUnixTime(unsigned long d) {
    struct tm broken {};
    broken.tm_sec = static_cast<int>((d & 31) * 2);
    broken.tm_min = static_cast<int>((d >> 5) & 63);
    broken.tm_hour = static_cast<int>((d >> 11) & 31);
    broken.tm_mday = static_cast<int>((d >> 16) & 31);
    if (broken.tm_mday == 0) broken.tm_mday = 1;
    broken.tm_mon = static_cast<int>(((d >> 21) & 15)) - 1;
    broken.tm_year = static_cast<int>(d >> 25) + 80;
    broken.tm_zone = "UTC";
    return timegm(&broken);
}

unsigned long unixTimeToFatDateTime(time_t t) {
    struct tm broken {};
    // The format holds 1980 to 2107 only: earlier times give its first instant, later ones
    // its last.
    if (gmtime_r(&t, &broken) == nullptr || broken.tm_year < 80) return 0x210000ul;
    if (broken.tm_year > 207) return 0xFF9FBF7Dul;
    return (static_cast<unsigned long>(broken.tm_sec / 2) & 31) |
           (static_cast<unsigned long>(broken.tm_min & 63) << 5) |
           (static_cast<unsigned long>(broken.tm_hour & 31) << 11) |
           (static_cast<unsigned long>(broken.tm_mday & 31) << 16) |
           (static_cast<unsigned long>((broken.tm_mon + 1) & 15) << 21) |
           (static_cast<unsigned long>(broken.tm_year - 80) << 25);
}

}  // extern "C"

namespace {

struct ZipEntryPrivate {
    unzFile zipFile;
};

struct GZipEntryInputStream {
    GInputStream parent;
    ZipEntryPrivate* priv;
};

struct GZipEntryInputStreamClass {
    GInputStreamClass parentClass;
};

enum ZipStreamError {
    kOpenArchive = -100,
    kNoEntry = -101,
    kRead = -102,
    kClose = -103,
    kNoPrivate = -104,
    kNullArgument = -105,
};

gpointer zipStreamParentClass = nullptr;
gint zipStreamPrivateOffset = 0;

ZipEntryPrivate* privateOf(GInputStream* stream) {
    return stream == nullptr ? nullptr : reinterpret_cast<GZipEntryInputStream*>(stream)->priv;
}

gboolean closeFn(GInputStream* stream, GCancellable* cancellable, GError** error) {
    return g_zip_entry_input_stream_close(stream, cancellable, error);
}

void zipStreamClassInit(gpointer klass, gpointer) {
    zipStreamParentClass = g_type_class_peek_parent(klass);
    g_type_class_adjust_private_offset(klass, &zipStreamPrivateOffset);
    auto* streamClass = G_INPUT_STREAM_CLASS(klass);
    streamClass->read_fn = g_zip_entry_input_stream_read;
    streamClass->close_fn = closeFn;
}

void zipStreamInit(GTypeInstance* instance, gpointer) {
    auto* self = reinterpret_cast<GZipEntryInputStream*>(instance);
    self->priv = static_cast<ZipEntryPrivate*>(G_STRUCT_MEMBER_P(instance, zipStreamPrivateOffset));
    self->priv->zipFile = nullptr;
}

void closeHandles(ZipEntryPrivate* priv) {
    if (priv->zipFile == nullptr) return;
    unzCloseCurrentFile(priv->zipFile);
    unzClose(priv->zipFile);
    priv->zipFile = nullptr;
}

}  // namespace

extern "C" {

GQuark g_zip_entry_input_stream_error(void) {
    return g_quark_from_static_string("g-zip-entry-input-stream-error-quark");
}

GType _g_zip_entry_input_stream_get_type(void) {
    static gsize type = 0;
    if (g_once_init_enter(&type)) {
        GType made = g_type_register_static_simple(
            G_TYPE_INPUT_STREAM, g_intern_static_string("GZipEntryInputStream"),
            sizeof(GZipEntryInputStreamClass), zipStreamClassInit, sizeof(GZipEntryInputStream),
            zipStreamInit, static_cast<GTypeFlags>(0));
        zipStreamPrivateOffset = g_type_add_instance_private(made, sizeof(ZipEntryPrivate));
        g_once_init_leave(&type, made);
    }
    return static_cast<GType>(type);
}

GInputStream* g_zip_entry_input_stream_new(const char* fileName, const char* entryName,
                                           GError** error) {
    GQuark domain = g_zip_entry_input_stream_error();
    if (fileName == nullptr || entryName == nullptr) {
        g_set_error(error, domain, kNullArgument,
                    "fileName or entryName was null fileName=%s, entryName=%s\n",
                    fileName ? fileName : "(null)", entryName ? entryName : "(null)");
        return nullptr;
    }
    auto* stream =
        static_cast<GInputStream*>(g_object_new(_g_zip_entry_input_stream_get_type(), nullptr));
    ZipEntryPrivate* priv = privateOf(stream);
    if (priv == nullptr) {
        g_set_error(error, domain, kNoPrivate,
                    "Private data missing when accessing input stream\n");
        g_object_unref(stream);
        return nullptr;
    }
    priv->zipFile = unzOpen(fileName);
    if (priv->zipFile == nullptr) {
        g_set_error(error, domain, kOpenArchive, "Error while opening from zip file %s\n",
                    fileName);
        g_object_unref(stream);
        return nullptr;
    }
    if (unzLocateFile(priv->zipFile, entryName, 1) != UNZ_OK ||
        unzOpenCurrentFilePassword(priv->zipFile, nullptr) != UNZ_OK) {
        g_set_error(error, domain, kNoEntry, "Could not find the specified zip entry (%s) in %s\n",
                    entryName, fileName);
        closeHandles(priv);
        g_object_unref(stream);
        return nullptr;
    }
    return stream;
}

gssize g_zip_entry_input_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*,
                                     GError** error) {
    GQuark domain = g_zip_entry_input_stream_error();
    if (stream == nullptr || buffer == nullptr) {
        g_set_error(error, domain, kNullArgument,
                    "stream or buffer was null stream=%p, buffer=%p\n", static_cast<void*>(stream),
                    buffer);
        return -1;
    }
    ZipEntryPrivate* priv = privateOf(stream);
    if (priv == nullptr || priv->zipFile == nullptr) {
        g_set_error(error, domain, kNoPrivate,
                    "Private data missing when accessing input stream\n");
        return -1;
    }
    unsigned chunk =
        count > G_MAXINT ? static_cast<unsigned>(G_MAXINT) : static_cast<unsigned>(count);
    int got = unzReadCurrentFile(priv->zipFile, buffer, chunk);
    if (got < 0) {
        g_set_error(error, domain, kRead,
                    "Error while reading from zip file with miniunz error code %d\n", got);
        return -1;
    }
    return got;
}

gboolean g_zip_entry_input_stream_close(GInputStream* stream, GCancellable*, GError** error) {
    GQuark domain = g_zip_entry_input_stream_error();
    if (stream == nullptr) {
        g_set_error(error, domain, kNullArgument, "stream was null\n");
        return FALSE;
    }
    ZipEntryPrivate* priv = privateOf(stream);
    if (priv == nullptr) {
        g_set_error(error, domain, kNoPrivate,
                    "Private data missing when accessing input stream\n");
        return FALSE;
    }
    if (priv->zipFile == nullptr) return TRUE;
    unzFile handle = priv->zipFile;
    priv->zipFile = nullptr;
    int result = unzCloseCurrentFile(handle);
    // The archive handle is released either way: the stream counts as closed.
    int archiveResult = unzClose(handle);
    if (result != UNZ_OK) {
        g_set_error(error, domain, kClose,
                    "Error while closing from zip file with miniunz error code %d\n", result);
        return FALSE;
    }
    if (archiveResult != UNZ_OK) {
        g_set_error(error, domain, kClose,
                    "Error while closing zip file with miniunz error code %d\n", archiveResult);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
