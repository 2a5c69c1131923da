// Which addresses are a view's own pages: file: addresses of real paths below a folder.
#include "page_address.h"

#include <glib.h>
#include <limits.h>
#include <stdlib.h>

namespace pageaddr {

std::string realPath(const char* path) {
    char resolved[PATH_MAX];
    return path && realpath(path, resolved) ? std::string(resolved) : std::string();
}

std::string realFolder(const char* path) {
    std::string folder = realPath(path);
    if (folder.empty() || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return std::string();
    if (folder.back() != '/') folder += '/';
    return folder;
}

namespace {

// The decoded path of a file: address of this machine; empty for any other address, and for a
// path with an escaped slash or NUL (the names it decodes to are not the ones it shows).
std::string localFilePath(const char* uri) {
    GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr) : nullptr;
    if (!parsed) return std::string();
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    bool local = g_ascii_strcasecmp(scheme, "file") == 0 && !g_uri_get_userinfo(parsed) &&
                 g_uri_get_port(parsed) == -1 &&
                 (!host || !*host || g_ascii_strcasecmp(host, "localhost") == 0);
    gchar* path = local ? g_uri_unescape_string(g_uri_get_path(parsed), "/") : nullptr;
    std::string out = path && g_path_is_absolute(path) ? path : "";
    g_free(path);
    g_uri_unref(parsed);
    return out;
}

}  // namespace

bool isBelow(const std::string& folder, const char* uri) {
    if (folder.empty() || folder.back() != '/') return false;
    std::string path = localFilePath(uri);
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    // Checked once, on the path as it is now: a link anywhere on it, or a dot segment, makes it
    // another address than its file's.
    return realPath(path.c_str()) == path;
}

}  // namespace pageaddr
