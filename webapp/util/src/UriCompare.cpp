// URI comparison: ASCII-case comparison of hosts after UTS 46, dot-segment removal, and origin
// and document equivalence over libsoup.
#include <libsoup/soup.h>
#include <unicode/idna.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <new>

#include "webapputil/QwaLog.h"
#include "webapputil/UriUtil.h"

namespace quorin::qwa::util::uri {

namespace {

struct SoupUriFree {
    void operator()(SoupURI* u) const {
        if (u != nullptr) soup_uri_free(u);
    }
};
using SoupUriPtr = std::unique_ptr<SoupURI, SoupUriFree>;

struct EffectivePort {
    bool known = false;
    guint port = 0;
};

EffectivePort effectivePort(const SoupURI& u) {
    SoupURI* m = const_cast<SoupURI*>(&u);
    const char* scheme = u.scheme;
    if (g_ascii_strcasecmp(scheme, "widget") == 0) return {true, u.port != 0 ? u.port : 80u};
    if (std::string(scheme) == "http") return {true, soup_uri_uses_default_port(m) ? 80u : u.port};
    if (std::string(scheme) == "https")
        return {true, soup_uri_uses_default_port(m) ? 443u : u.port};
    if (u.port != 0) return {true, u.port};
    return {};
}

int compareHosts(const SoupURI& l, const SoupURI& r) {
    if (l.host == nullptr && r.host == nullptr) return 0;
    if (l.host == nullptr || r.host == nullptr) return -1;
    return caseASCIICompare(l.host, r.host) == 0 ? 0 : -1;
}

int compareOrigins(const char* lhs, const char* rhs, SoupUriPtr& l, SoupUriPtr& r) {
    if (lhs == nullptr || rhs == nullptr) return -2;
    l.reset(soup_uri_new(lhs));
    r.reset(soup_uri_new(rhs));
    if (!l || !r) return -2;
    int ports = comparePort(*l, *r);
    if (ports != 0) return ports;
    return compareHosts(*l, *r);
}

std::string upperEscapes(const char* path) {
    std::string out = path != nullptr ? path : "";
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '%') continue;
        for (size_t k = i + 1; k <= i + 2 && k < out.size(); ++k)
            out[k] = static_cast<char>(g_ascii_toupper(out[k]));
    }
    return out;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

void dropLastSegment(std::string& output) {
    size_t slash = output.rfind('/');
    if (slash != std::string::npos) output.erase(slash);
}

}  // namespace

int caseASCIICompare(const char* lhs, const char* rhs) {
    if (lhs == nullptr || rhs == nullptr) return -2;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::IDNA> idna(icu::IDNA::createUTS46Instance(0, status));
    if (U_FAILURE(status) || !idna) return -2;
    icu::UnicodeString l, r;
    icu::IDNAInfo li, ri;
    idna->nameToASCII(icu::UnicodeString::fromUTF8(lhs), l, li, status);
    idna->nameToASCII(icu::UnicodeString::fromUTF8(rhs), r, ri, status);
    if (U_FAILURE(status) || li.hasErrors() || ri.hasErrors()) return -1;
    return l.caseCompare(r, U_FOLD_CASE_DEFAULT);
}

std::string removeDotSegments(const char* path) {
    std::string input = path != nullptr ? path : "";
    std::string output;
    while (!input.empty()) {
        if (startsWith(input, "../")) {
            input.erase(0, 3);
        } else if (startsWith(input, "./")) {
            input.erase(0, 2);
        } else if (startsWith(input, "/./")) {
            input.replace(0, 3, "/");
        } else if (input == "/.") {
            input = "/";
        } else if (startsWith(input, "/../")) {
            input.replace(0, 4, "/");
            dropLastSegment(output);
        } else if (input == "/..") {
            input = "/";
            dropLastSegment(output);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            if (next == std::string::npos) next = input.size();
            output.append(input, 0, next);
            input.erase(0, next);
        }
    }
    return output;
}

int comparePort(const SoupURI& lhs, const SoupURI& rhs) {
    if (lhs.scheme == nullptr || rhs.scheme == nullptr) return -3;
    if (caseASCIICompare(lhs.scheme, rhs.scheme) != 0) return -1;
    EffectivePort l = effectivePort(lhs);
    EffectivePort r = effectivePort(rhs);
    if (!l.known && !r.known) return 0;
    if (l.known && r.known) return l.port == r.port ? 0 : -1;
    QWA_LOG_W("unknown_scheme_in_uri_comparison",
              "We do not know what the default port is for the scheme [%s]. Cannot determine "
              "equivalence.",
              lhs.scheme);
    return -3;
}

int compareAuthority(const char* lhs, const char* rhs) {
    SoupUriPtr l, r;
    return compareOrigins(lhs, rhs, l, r);
}

int compareDocument(const char* lhs, const char* rhs) {
    SoupUriPtr l, r;
    int origin = compareOrigins(lhs, rhs, l, r);
    if (origin != 0) return origin;
    if (l->path == nullptr && r->path == nullptr) return 0;
    try {
        std::string lp = upperEscapes(l->path);
        std::string rp = upperEscapes(r->path);
        if (lp == rp) return 0;
        return removeDotSegments(lp.c_str()) == removeDotSegments(rp.c_str()) ? 0 : -1;
    } catch (const std::bad_alloc&) {
        QWA_LOG_E("qwa_utils_outofmemory",
                  "Unable to allocate enough memory to compare a given pair of URIs.");
        return -3;
    }
}

}  // namespace quorin::qwa::util::uri
