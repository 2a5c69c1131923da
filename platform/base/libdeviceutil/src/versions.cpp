// Software versions: build number, package name, release and display versions, demo mode.
#include <cerrno>
#include <limits>
#include <ctype.h>
#include <plog.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <testroot.h>
#include <unistd.h>

#include <string>

#include "deviceutil.h"
#include "deviceutil_files.h"

namespace deviceutil {

// Up to `limit` bytes of a device file; false when it cannot be opened.
bool readPrefix(const char* devicePath, size_t limit, std::string* out) {
    FILE* f = fopen(qzDevicePath(devicePath).c_str(), "rb");
    if (!f) return false;
    out->assign(limit, '\0');
    out->resize(fread(out->data(), 1, limit, f));
    fclose(f);
    return true;
}

// The first line of a device file without its line feed, at most `limit` characters.
bool readFirstLine(const char* devicePath, size_t limit, std::string* out) {
    if (!readPrefix(devicePath, limit, out)) return false;
    size_t end = out->find('\n');
    if (end != std::string::npos) out->resize(end);
    return true;
}

int handOut(const std::string& text, char** out) {
    *out = strdup(text.c_str());
    return *out ? DEVUTIL_OK : DEVUTIL_NO_MEMORY;
}

}  // namespace deviceutil

using namespace deviceutil;

extern "C" int in_demo_mode(void) {
    return access(qzDevicePath("/var/local/system/DEMO_MODE").c_str(), F_OK) == 0 ? 1 : 0;
}

extern "C" int getSoftwareVersionFromFile(const char* path, int64_t* version) {
    if (!path || !version) return DEVUTIL_NULL_PARAM;
    FILE* f = fopen(path, "rb");
    if (!f) return DEVUTIL_CANNOT_OPEN;
    char buffer[512];
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    fclose(f);
    std::string text(buffer, n);
    size_t end = text.find('\n');
    if (end == std::string::npos) return DEVUTIL_NO_CONTENT;
    text.resize(end);
    size_t blank = text.rfind(' ');
    if (blank == std::string::npos) return DEVUTIL_NO_CONTENT;
    std::string word = text.substr(blank + 1);
    size_t first = word.find('-');
    size_t last = word.rfind('-');
    if (first == std::string::npos || first == last) return DEVUTIL_NO_CONTENT;
    // Numbers too large for the 64-bit version are no version at all.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t low = 0;
    if (word.find('.') == std::string::npos)
        for (size_t i = 0; i < word.size() && isdigit(static_cast<unsigned char>(word[i])); ++i) {
            if (low > (kMax - 9) / 10) return DEVUTIL_NO_CONTENT;
            low = low * 10 + (word[i] - '0');
        }
    errno = 0;
    int64_t high = strtoll(word.c_str() + last + 1, nullptr, 10);
    if (errno == ERANGE || high > (kMax - low) / 10000 || high < -(kMax / 10000))
        return DEVUTIL_NO_CONTENT;
    *version = high * 10000 + low;
    return DEVUTIL_OK;
}

extern "C" int getSoftwareVersion(int64_t* version) {
    return getSoftwareVersionFromFile(qzDevicePath("/etc/version.txt").c_str(), version);
}

extern "C" int getSoftwarePackageName(char** name) {
    if (!name) return DEVUTIL_NULL_PARAM;
    std::string text;
    if (!readPrefix("/etc/version.txt", 511, &text)) return DEVUTIL_CANNOT_OPEN;
    if (!text.empty()) text.pop_back();
    size_t feed = text.rfind('\n');
    if (feed == std::string::npos) return DEVUTIL_NO_CONTENT;
    return handOut(text.substr(feed + 1), name);
}

extern "C" int getReleaseVersion(char** version) {
    if (!version) return DEVUTIL_NULL_PARAM;
    std::string line;
    if (!readFirstLine("/etc/prettyversion.txt", 255, &line)) return DEVUTIL_CANNOT_OPEN;
    char first[256], second[256];
    if (sscanf(line.c_str(), "%255s %255s", first, second) != 2) return DEVUTIL_NO_CONTENT;
    return handOut(second, version);
}

extern "C" int getPrettyVersion(char** version) {
    if (!version) return DEVUTIL_NULL_PARAM;
    std::string line;
    if (!readFirstLine("/etc/prettyversion.txt", 511, &line)) return DEVUTIL_CANNOT_OPEN;
    int64_t build = 0;
    if (line.empty() || getSoftwareVersion(&build) != DEVUTIL_OK) return DEVUTIL_NO_CONTENT;
    size_t marker = line.find("(~~otaVersion~~)");
    if (marker == std::string::npos) return DEVUTIL_NO_CONTENT;
    return handOut(line.substr(0, marker) + "(" + std::to_string(build) + ")", version);
}
