// Helpers of the content tests: a scratch folder, files, archives written with minizip's writer
// and stream text.
#pragma once

#include <gio/gio.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace webappcontent_test {

// Gives a test its own temporary folder, fills it with files and archives, and turns a loader's
// stream back into text for comparison. The folder lives as long as its Scratch object, so paths
// and URIs taken from it must not be used after that object goes. Archives go through minizip's
// writer, with a date chosen for each entry, so date handling can be tested with values outside
// the accepted range.
class Scratch {
  public:
    Scratch() {
        char* made = g_dir_make_tmp("webappcontent-XXXXXX", nullptr);
        path_ = made;
        g_free(made);
    }
    ~Scratch() {
        std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) return;
    }
    std::string path(const std::string& rest = "") const { return path_ + "/" + rest; }
    std::string uri(const std::string& rest = "") const { return "file://" + path(rest); }
    void file(const std::string& rest, const std::string& text) const {
        std::string full = path(rest);
        // Everything before the last slash is created first, so "app/sub/a.txt" needs no earlier
        // call for "app" or "app/sub".
        std::string parent = full.substr(0, full.rfind('/'));
        g_mkdir_with_parents(parent.c_str(), 0755);
        std::ofstream(full) << text;
    }

  private:
    std::string path_;
};

struct ZipEntry {
    std::string name;
    std::string data;
    // Entries written without a date get this one, which is above ZipLoader's lower bound and so
    // is not clamped.
    unsigned long dosDate = 0x21A0000ul;  // 1981-05-00
};

inline void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // With 0 here minizip builds the date from the separate date fields instead, which info{}
        // has zeroed.
        info.dosDate = entry.dosDate;
        zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory, without which a reader finds no entries.
    zipClose(zip, nullptr);
}

// Reads and releases the stream; "<null>" for no stream.
inline std::string take(GInputStream* stream) {
    if (stream == nullptr) return "<null>";
    std::string text;
    char chunk[256];
    gssize got;
    // The end of the stream (0) and a read error (-1) both stop the loop, so a failed read yields
    // the text gathered so far.
    while ((got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr)) > 0)
        text.append(chunk, static_cast<size_t>(got));
    g_object_unref(stream);
    return text;
}

}  // namespace webappcontent_test
