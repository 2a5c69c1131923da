// Fuzzes the addresses a page asks its view for: whether each is one of the view's own pages,
// below a folder of real files (here the system's /usr, read only). An address taken names a
// file that exists, by its own real path, below the folder; anything else stops the run.
#include <glib.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "page_address.h"

namespace {

// The decoded path of a file: address, read apart from the check under test; empty when the
// address has none.
std::string decodedPath(const char* uri) {
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr);
    if (!parsed) return std::string();
    gchar* path = g_ascii_strcasecmp(g_uri_get_scheme(parsed), "file") == 0
                      ? g_uri_unescape_string(g_uri_get_path(parsed), nullptr)
                      : nullptr;
    std::string out = path ? path : "";
    g_free(path);
    g_uri_unref(parsed);
    return out;
}

// Whether a path exists, is its own real path and lies strictly below the folder.
bool isOwnFileBelow(const std::string& folder, const std::string& path) {
    struct stat st;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           stat(path.c_str(), &st) == 0 && pageaddr::realPath(path.c_str()) == path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = pageaddr::realFolder("/usr");
    if (folder.empty()) abort();
    // The address follows "file://" and the folder, or stands alone when the first byte is odd.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string uri = size && (data[0] & 1) ? text.substr(1) : "file://" + folder + text;
    if (pageaddr::isBelow(folder, uri.c_str()) &&
        !isOwnFileBelow(folder, decodedPath(uri.c_str()))) {
        __builtin_trap();
    }
    return 0;
}
