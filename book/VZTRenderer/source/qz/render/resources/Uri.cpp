// Resource URIs: parsing, building and percent coding.
#include "qz/render/resources/Uri.h"

#include <boost/xpressive/xpressive.hpp>

#include <cctype>
#include <vector>

namespace qz {

namespace {

const std::string kUriPathSeparator = "/";
// Kept in lower case, because pathFromVztUri lowers a parsed scheme before comparing it with this.
const std::string kVztScheme = "vzt";

// The generic URI syntax; groups: 1 scheme, 2 "//", 3 user information, 4 host, 5 port,
// 6 path after an authority, 7 absolute path (without its "/"), 8 rootless path, 9 query,
// 10 fragment.
const char* const kUriPattern =
    R"URI(([A-Za-z][A-Za-z0-9+\-.]*):(?:(//)(?:((?:[A-Za-z0-9\-._~!$&'()*+,;=:]|%[0-9A-Fa-f]{2})*)@)?((?:\[(?:(?:(?:(?:[0-9A-Fa-f]{1,4}:){6}|::(?:[0-9A-Fa-f]{1,4}:){5}|(?:[0-9A-Fa-f]{1,4})?::(?:[0-9A-Fa-f]{1,4}:){4}|(?:(?:[0-9A-Fa-f]{1,4}:){0,1}[0-9A-Fa-f]{1,4})?::(?:[0-9A-Fa-f]{1,4}:){3}|(?:(?:[0-9A-Fa-f]{1,4}:){0,2}[0-9A-Fa-f]{1,4})?::(?:[0-9A-Fa-f]{1,4}:){2}|(?:(?:[0-9A-Fa-f]{1,4}:){0,3}[0-9A-Fa-f]{1,4})?::[0-9A-Fa-f]{1,4}:|(?:(?:[0-9A-Fa-f]{1,4}:){0,4}[0-9A-Fa-f]{1,4})?::)(?:[0-9A-Fa-f]{1,4}:[0-9A-Fa-f]{1,4}|(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?))|(?:(?:[0-9A-Fa-f]{1,4}:){0,5}[0-9A-Fa-f]{1,4})?::[0-9A-Fa-f]{1,4}|(?:(?:[0-9A-Fa-f]{1,4}:){0,6}[0-9A-Fa-f]{1,4})?::)|[Vv][0-9A-Fa-f]+\.[A-Za-z0-9\-._~!$&'()*+,;=:]+)\]|(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)|(?:[A-Za-z0-9\-._~!$&'()*+,;=]|%[0-9A-Fa-f]{2})*))(?::([0-9]*))?((?:/(?:[A-Za-z0-9\-._~!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})*)*)|/((?:(?:[A-Za-z0-9\-._~!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})+(?:/(?:[A-Za-z0-9\-._~!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})*)*)?)|((?:[A-Za-z0-9\-._~!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})+(?:/(?:[A-Za-z0-9\-._~!$&'()*+,;=:@]|%[0-9A-Fa-f]{2})*)*)|)(?:\?((?:[A-Za-z0-9\-._~!$&'()*+,;=:@/?]|%[0-9A-Fa-f]{2})*))?(?:\#((?:[A-Za-z0-9\-._~!$&'()*+,;=:@/?]|%[0-9A-Fa-f]{2})*))?)URI";

// Built once, on first use; safe when several threads parse at once.
const boost::xpressive::sregex& uriRegex() {
    static const boost::xpressive::sregex compiled = boost::xpressive::sregex::compile(kUriPattern);
    return compiled;
}

// Returns -1 for anything that is not a hex digit, which percentDecode uses to leave a malformed
// escape as it is.
int hexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool copiedUnencoded(unsigned char c) {
    // isalnum depends on the locale and may accept bytes from 0x80 up; the second test makes sure
    // those are still encoded.
    if (std::isalnum(c) != 0 && c < 0x80) return true;
    switch (c) {
        case '#':
        case '&':
        case '.':
        case '/':
        case ':':
        case '=':
        case '?':
        case '@':
        case '_':
            return true;
        // The percent sign ends up here, so a literal one is written as %25 and decoding gives it
        // back. A hyphen and a tilde are encoded too, although the URI syntax allows them plain.
        default:
            return false;
    }
}

}  // namespace

// Stores the parts as given and does not check that the text spells them, so callers must pass
// parts and text that agree.
Uri::Uri(std::string scheme, std::string authority, std::string path, std::string fragment,
         std::string text)
    : scheme_(std::move(scheme)),
      authority_(std::move(authority)),
      path_(std::move(path)),
      fragment_(std::move(fragment)),
      text_(std::move(text)) {}

std::unique_ptr<Uri> Uri::parse(const std::string& text) {
    if (text.empty()) return nullptr;
    boost::xpressive::smatch match;
    if (!boost::xpressive::regex_match(text, match, uriRegex())) return nullptr;
    std::string authority;
    if (match[3].length() > 0) authority = match[3].str() + "@";
    authority += match[4].str();
    if (match[5].length() > 0) authority += ":" + match[5].str();
    // The three groups belong to alternative branches, so at most one has text. A path without an
    // authority loses its leading slash here: "vzt:/a/b" gives "a/b".
    const std::string path = match[6].str() + match[7].str() + match[8].str();
    // Decoding comes after the split, so an escaped "/" or "@" cannot move the border between the
    // parts. The fragment is passed on undecoded, and the text is the input unchanged.
    return std::make_unique<Uri>(match[1].str(), percentDecode(authority), percentDecode(path),
                                 match[10].str(), text);
}

Uri Uri::build(const std::string& scheme, const std::string& authority, const std::string& path) {
    std::string normalised;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(kUriPathSeparator, start);
        if (end == std::string::npos) end = path.size();
        // Each non-empty segment gets a slash in front, so "a//b/" becomes "/a/b" and an empty
        // path stays empty.
        if (end > start) normalised += kUriPathSeparator + path.substr(start, end - start);
        // After the last segment this steps past the end of the path, which ends the loop.
        start = end + 1;
    }
    std::string text = scheme.empty() ? std::string() : scheme + "://";
    // Only the text is encoded; the returned Uri keeps authority and path in plain form, as parse
    // does.
    text += percentEncode(authority + normalised);
    return Uri(scheme, authority, normalised, std::string(), text);
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". An incomplete or invalid escape,
// as in "100%" or "%4G", is copied unchanged.
std::string Uri::percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigitValue(static_cast<unsigned char>(text[i + 1]));
            const int low = hexDigitValue(static_cast<unsigned char>(text[i + 2]));
            if (high >= 0 && low >= 0) {
                // For "%41" this is 4 * 16 + 1 = 65, the letter A. Bytes are rebuilt one at a
                // time, so a multi-byte UTF-8 character comes back whole from its several escapes.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::string Uri::percentEncode(const std::string& text) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // char may be signed; without the conversion, a byte from 0x80 up could be negative and
        // the shift below would index outside the digits. The byte 0xC3 is written as "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (copiedUnencoded(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHexDigits[c >> 4]);
            out.push_back(kHexDigits[c & 0x0F]);
        }
    }
    return out;
}

std::string makeVztUri(const std::string& name) {
    if (name.empty()) return std::string();
    const size_t slash = name.find(kUriPathSeparator);
    if (slash != std::string::npos && slash > 0) {
        return Uri::build(kVztScheme, name.substr(0, slash), name.substr(slash)).toString();
    }
    return Uri::build(kVztScheme, name, std::string()).toString();
}

// Joins the decoded authority and path, leaving out query and fragment. Since build drops empty
// path segments, "book//a" comes back as "book/a".
std::string pathFromVztUri(const std::string& text) {
    const auto uri = Uri::parse(text);
    if (!uri) return std::string();
    std::string scheme = uri->getScheme();
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != kVztScheme) return std::string();
    return uri->getAuthority() + uri->getPath();
}

}  // namespace qz
