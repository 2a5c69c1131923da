// Reading the property files of a directory.
#include "property_files.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>

namespace fluvan {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes the code point as UTF-8 over the six escape bytes, zero-filling the rest.
void encodeInPlace(std::string& text, size_t at, unsigned cp) {
    char out[6] = {0, 0, 0, 0, 0, 0};
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    for (size_t i = 0; i < 6; ++i) text[at + i] = out[i];
}

}  // namespace

std::string decodePropertyEscapes(std::string text) {
    size_t i = 0;
    while (i + 1 < text.size()) {
        if (text[i] != '\\' || text[i + 1] != 'u' || text.size() - i < 6) {
            ++i;
            continue;
        }
        unsigned cp = 0;
        bool hex = true;
        for (size_t k = 2; k < 6; ++k) {
            int v = hexValue(text[i + k]);
            if (v < 0) hex = false;
            cp = cp * 16 + static_cast<unsigned>(v < 0 ? 0 : v);
        }
        if (!hex) {
            ++i;
            continue;
        }
        encodeInPlace(text, i, cp);
        i += 6;
    }
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

PropertyPairs parsePropertyText(const std::string& text) {
    PropertyPairs pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        size_t eq = line.find('=');
        if (eq != std::string::npos) pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        start = end + 1;
    }
    return pairs;
}

std::vector<PropertyPairs> readPropertyFilesFromDir(const char* dir) {
    std::vector<PropertyPairs> files;
    DIR* d = dir ? opendir(dir) : nullptr;
    if (!d) return files;
    while (struct dirent* entry = readdir(d)) {
        std::string path = std::string(dir) + "/" + entry->d_name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        gchar* contents = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) continue;
        std::string text(contents, length);
        g_free(contents);
        if (text.empty()) continue;
        files.insert(files.begin(), parsePropertyText(decodePropertyEscapes(std::move(text))));
    }
    closedir(d);
    return files;
}

}  // namespace fluvan
