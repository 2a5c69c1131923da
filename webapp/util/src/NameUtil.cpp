// UriMunger, VFatFilenameMunger, UUID and FeatureURIUtil.
#include <libxml/uri.h>
#include <uuid/uuid.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "webapputil/QwaLog.h"
#include "webapputil/UriUtil.h"

#include <glib.h>

namespace quorin::qwa::util {

std::string UriMunger::reverseHost(const char* host) const {
    if (host == nullptr) throw std::invalid_argument("hostPtr cannot be NULL");
    std::string text = host;
    std::string out;
    size_t end = text.size();
    for (;;) {
        size_t dot = end == 0 ? std::string::npos : text.rfind('.', end - 1);
        size_t start = dot == std::string::npos ? 0 : dot + 1;
        out.append(text, start, end - start);
        if (dot == std::string::npos) break;
        out.push_back('.');
        end = dot;
    }
    return out;
}

std::string& VFatFilenameMunger::replaceFilePathUnsafeCharacters(std::string& text) const {
    for (char& c : text) {
        if (c == '%')
            c = 'x';
        else if (std::strchr("/*?<>|:\"\\!~=", c) != nullptr && c != '\0')
            c = '.';
    }
    return text;
}

UUID::UUID() {
    uuid_clear(bytes_);
}
UUID::UUID(const unsigned char (&bytes)[16]) {
    std::memcpy(bytes_, bytes, 16);
}
UUID::UUID(const UUID& other) {
    std::memcpy(bytes_, other.bytes_, 16);
}
UUID& UUID::operator=(const UUID& other) {
    std::memmove(bytes_, other.bytes_, 16);
    return *this;
}

bool UUID::operator==(const UUID& other) const {
    return uuid_compare(bytes_, other.bytes_) == 0;
}

std::string UUID::toString() const {
    char text[37];
    uuid_unparse_upper(bytes_, text);
    return text;
}

UUID UUID::fromString(const char* text) {
    if (text == nullptr) throw std::invalid_argument("uuidString argument was NULL.");
    unsigned char bytes[16];
    if (uuid_parse(text, bytes) != 0)
        throw std::runtime_error(std::string("uuid_parse failed for input value : ") + text);
    return UUID(bytes);
}

const UUID& UUID::getNullUUID() {
    static const UUID nullUuid;
    return nullUuid;
}

UUID UUID::generateNewRandomUUID() {
    unsigned char bytes[16];
    uuid_generate_random(bytes);
    return UUID(bytes);
}

namespace {

struct FeatureUriFree {
    void operator()(xmlURI* u) const { xmlFreeURI(u); }
};

// The feature name of a feature URI, or nothing.
bool featureNameOf(const char* text, std::string& name) {
    std::unique_ptr<xmlURI, FeatureUriFree> parsed(xmlParseURI(text));
    if (!parsed) {
        QWA_LOG_D("FeatureURIUtil::extractFeatureNameFromURIInternal",
                  "- xmlParseURI failed to decode a uri : %s", text);
        return false;
    }
    if (parsed->scheme == nullptr || g_ascii_strcasecmp(parsed->scheme, "http") != 0) return false;
    if (parsed->server == nullptr ||
        g_ascii_strcasecmp(parsed->server, FeatureURIUtil::kFeatureHost) != 0)
        return false;
    static const char kPrefix[] = "/features/";
    if (parsed->path == nullptr || std::strncmp(parsed->path, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    std::string rest = parsed->path + sizeof kPrefix - 1;
    name = rest.substr(0, rest.find('/'));
    return !name.empty();
}

}  // namespace

bool FeatureURIUtil::fastCheckIsFeaturePath(const char* path) {
    return path != nullptr && std::strstr(path, "pruvet/features/") != nullptr;
}

bool FeatureURIUtil::isFeatureUri(const char* uri) {
    std::string ignored;
    return extractFeatureNameFromURI(uri, ignored, false);
}

bool FeatureURIUtil::extractFeatureNameFromURI(const char* uri, std::string& name, bool append) {
    if (!append) name.clear();
    if (uri == nullptr) return false;
    std::string found;
    if (!featureNameOf(uri, found)) return false;
    name += found;
    return true;
}

}  // namespace quorin::qwa::util
