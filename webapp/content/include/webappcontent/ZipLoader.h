// The loader of a feature-widget archive, the metadata of its entries, the entry input stream
// and the MS-DOS date conversions of zip entries.
#pragma once

#include <gio/gio.h>

#include <ctime>
#include <mutex>
#include <string>

#include "webappcontent/ContentLoader.h"

extern "C" {

time_t fatDateTimeToUnixTime(unsigned long dosDateTime);
unsigned long unixTimeToFatDateTime(time_t t);

GQuark g_zip_entry_input_stream_error(void);
GType _g_zip_entry_input_stream_get_type(void);
GInputStream* g_zip_entry_input_stream_new(const char* fileName, const char* entryName,
                                           GError** error);
gssize g_zip_entry_input_stream_read(GInputStream* stream, void* buffer, gsize count,
                                     GCancellable* cancellable, GError** error);
gboolean g_zip_entry_input_stream_close(GInputStream* stream, GCancellable* cancellable,
                                        GError** error);
}

namespace quorin::qwa {

class ZipLoader : public virtual ContentLoader {
  public:
    explicit ZipLoader(const char* path);
    ~ZipLoader() override;
    GInputStream* get(const char* path) override;
    std::shared_ptr<ContentInfo> getInfo(const char* path) const override;
    bool exists(const char* path) const override;

  private:
    std::string zipPath;
    mutable std::recursive_mutex mutex;
    void* zipFile;
};

class ZipFileContentInfo : public ContentInfo, tamarelo::util::NotCopyable {
  public:
    explicit ZipFileContentInfo(void* zipFile);
    int32_t getLastModifiedTime() const override { return lastModified; }

  private:
    int32_t lastModified = 0;
};

}  // namespace quorin::qwa
