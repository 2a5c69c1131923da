// Fuzzes the addresses a page asks its view for: whether each is one of the view's own pages,
// below a folder of real files (here the system's /usr, read only). An address taken must be,
// read apart from the check under test, a file: address of this machine (no host or
// "localhost") whose decoded path is its own real path by realpath(3), below the folder's real
// path; anything else stops the run.
#include <glib.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "page_address.h"

namespace {

// The parts of an address the check must judge, split as the address syntax splits them.
struct AddressParts {
    bool file = false;
    bool hasAuthority = false;
    std::string authority;
    std::string path;  // still escaped; query and fragment cut off
};

AddressParts splitAddress(const std::string& uri) {
    AddressParts parts;
    size_t colon = uri.find(':');
    if (colon == std::string::npos) return parts;
    parts.file = g_ascii_strcasecmp(uri.substr(0, colon).c_str(), "file") == 0;
    size_t at = colon + 1;
    size_t end = uri.find_first_of("?#", at);
    if (end == std::string::npos) end = uri.size();
    if (uri.compare(at, 2, "//") == 0) {
        parts.hasAuthority = true;
        size_t pathStart = uri.find_first_of("/?#", at + 2);
        if (pathStart == std::string::npos || pathStart > end) pathStart = end;
        parts.authority = uri.substr(at + 2, pathStart - at - 2);
        at = pathStart;
    }
    parts.path = uri.substr(at, end - at);
    return parts;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Resolves %XX escapes; a '%' without two hex digits stays as it is.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low < 0) {
            out += text[i];
            continue;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The path with its dot segments applied, as a reader of the address applies them (escaped
// dots are dots: '.' needs no escape, so "%2e" means the same).
std::string withoutDotSegments(std::string in) {
    for (size_t at = 0; (at = in.find('%', at)) != std::string::npos; ++at)
        if (g_ascii_strncasecmp(in.c_str() + at, "%2e", 3) == 0) in.replace(at, 3, ".");
    std::string out;
    auto startsWith = [&in](const char* prefix) { return in.rfind(prefix, 0) == 0; };
    auto dropLastSegment = [&out] {
        size_t slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!in.empty()) {
        if (startsWith("../")) {
            in.erase(0, 3);
        } else if (startsWith("./")) {
            in.erase(0, 2);
        } else if (startsWith("/./") || in == "/.") {
            in.replace(0, startsWith("/./") ? 3 : 2, "/");
        } else if (startsWith("/../") || in == "/..") {
            in.replace(0, startsWith("/../") ? 4 : 3, "/");
            dropLastSegment();
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            size_t next = in.find('/', 1);
            out += in.substr(0, next);
            in.erase(0, next);
        }
    }
    return out;
}

// Whether the authority names this machine: no user, no port, and an empty host or
// "localhost" (escapes resolved; a name in other scripts as it reads in ASCII).
bool namesThisMachine(const std::string& authority) {
    if (authority.find('@') != std::string::npos) return false;
    std::string host = authority;
    // An empty port is no port.
    if (!host.empty() && host.back() == ':') host.pop_back();
    host = percentDecoded(host);
    if (host.find('\0') != std::string::npos) return false;
    gchar* ascii = g_hostname_is_non_ascii(host.c_str()) ? g_hostname_to_ascii(host.c_str())
                                                         : g_strdup(host.c_str());
    bool local = ascii && (!*ascii || g_ascii_strcasecmp(ascii, "localhost") == 0);
    g_free(ascii);
    return local;
}

// Whether the address is a file: address of this machine whose decoded path is its own real
// path, strictly below the folder (a real path ending in '/').
bool isOwnFileBelow(const std::string& folder, const std::string& uri) {
    AddressParts parts = splitAddress(uri);
    if (!parts.file || (parts.hasAuthority && !namesThisMachine(parts.authority))) return false;
    std::string path = percentDecoded(withoutDotSegments(parts.path));
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
    char resolved[PATH_MAX];
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           realpath(path.c_str(), resolved) && path == resolved;
}

std::string folderOf(const char* path) {
    char resolved[PATH_MAX];
    if (!realpath(path, resolved)) abort();
    return std::string(resolved) + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = pageaddr::realFolder("/usr");
    static const std::string ownFolder = folderOf("/usr");
    if (folder.empty()) abort();
    // The address follows "file://" and the folder, or stands alone when the first byte is odd.
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string uri = size && (data[0] & 1) ? text.substr(1) : "file://" + folder + text;
    // Addresses are C strings to the check: a NUL ends the address there.
    uri.resize(strlen(uri.c_str()));
    if (pageaddr::isBelow(folder, uri.c_str()) && !isOwnFileBelow(ownFolder, uri)) {
        __builtin_trap();
    }
    return 0;
}
