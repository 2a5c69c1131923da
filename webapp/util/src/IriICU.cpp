// IRI, IRIParserLibXmlICU (RFC 3987 characters escaped, then libxml2's URI parser) and
// IDNConverterICU (UTS 46 name-to-ASCII).
#include <libxml/uri.h>
#include <unicode/idna.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "webapputil/Iri.h"

namespace quorin::tamarelo::util {

namespace {

struct IriCharacterSets {
    icu::UnicodeSet ucschar;
    icu::UnicodeSet iprivate;
    IriCharacterSets() {
        ucschar.add(0xA0, 0xD7FF);
        ucschar.add(0xF900, 0xFDCF);
        ucschar.add(0xFDF0, 0xFFEF);
        for (UChar32 plane = 1; plane <= 0xD; ++plane)
            ucschar.add(plane << 16, (plane << 16) + 0xFFFD);
        ucschar.add(0xE1000, 0xEFFFD);
        iprivate.add(0xE000, 0xF8FF);
        iprivate.add(0xF0000, 0xFFFFD);
        iprivate.add(0x100000, 0x10FFFD);
        ucschar.freeze();
        iprivate.freeze();
    }
};

const IriCharacterSets& iriSets() {
    static const IriCharacterSets sets;
    return sets;
}

std::string escapeIriCharacters(const char* text) {
    const IriCharacterSets& sets = iriSets();
    const auto* s = reinterpret_cast<const uint8_t*>(text);
    int32_t length = static_cast<int32_t>(std::char_traits<char>::length(text));
    std::string out;
    int32_t i = 0;
    while (i < length) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        bool escape = c >= 0 && (sets.ucschar.contains(c) || sets.iprivate.contains(c));
        for (int32_t k = start; k < i; ++k) {
            if (!escape) {
                out.push_back(text[k]);
                continue;
            }
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", s[k]);
            out.append(hex);
        }
    }
    return out;
}

struct UriFree {
    void operator()(xmlURI* uri) const { xmlFreeURI(uri); }
};

}  // namespace

IRI::IRI(const char* scheme, const char* userInfo, const char* host, const char* path,
         const char* query, const char* fragment, int port)
    : hasUserInfo_(userInfo != nullptr),
      hasHost_(host != nullptr),
      hasPath_(path != nullptr),
      hasQuery_(query != nullptr),
      hasFragment_(fragment != nullptr),
      port_(port < 1 ? -1 : port) {
    if (scheme == nullptr) throw std::invalid_argument("scheme cannot be NULL");
    scheme_ = scheme;
    if (userInfo != nullptr) userInfo_ = userInfo;
    if (host != nullptr) host_ = host;
    if (path != nullptr) path_ = path;
    if (query != nullptr) query_ = query;
    if (fragment != nullptr) fragment_ = fragment;
}

bool IRIParser::tryParse(const char* potentialIRI, Option<IRI>& out) const {
    if (potentialIRI == nullptr) throw std::invalid_argument("potentialIRI cannot be NULL");
    return doTryParse(potentialIRI, out);
}

bool IRIParserLibXmlICU::doTryParse(const char* potentialIRI, Option<IRI>& out) const {
    std::string escaped = escapeIriCharacters(potentialIRI);
    std::unique_ptr<xmlURI, UriFree> uri(xmlParseURI(escaped.c_str()));
    if (!uri || uri->scheme == nullptr) return false;
    out = IRI(uri->scheme, uri->user, uri->server, uri->path, uri->query_raw, uri->fragment,
              uri->port);
    return true;
}

bool IDNConverter::tryConvertToASCII(const char* idn, std::string& out) const {
    if (idn == nullptr) throw std::invalid_argument("IDN cannot be NULL");
    return doTryConvertToASCII(idn, out);
}

bool IDNConverterICU::doTryConvertToASCII(const char* idn, std::string& out) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::IDNA> idna(icu::IDNA::createUTS46Instance(0, status));
    if (U_FAILURE(status) || !idna)
        throw std::runtime_error("Could not initialize ICU UTS46 services.");
    icu::UnicodeString ascii;
    icu::IDNAInfo info;
    idna->nameToASCII(icu::UnicodeString::fromUTF8(idn), ascii, info, status);
    if (info.hasErrors()) return false;
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    out.clear();
    ascii.toUTF8String(out);
    return true;
}

}  // namespace quorin::tamarelo::util
