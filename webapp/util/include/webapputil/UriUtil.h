// URI comparison (same origin, same document), host reversal, file-name munging, UUIDs and the
// framework's feature URIs.
#pragma once

#include <string>

#include "webapputil/NotCopyable.h"

typedef struct _SoupURI SoupURI;

namespace quorin::qwa::util {

namespace uri {

// Results: 0 equivalent, -1 different, -2 an argument null or unparsable, -3 undecidable.
int caseASCIICompare(const char* lhs, const char* rhs);
std::string removeDotSegments(const char* path);
int comparePort(const SoupURI& lhs, const SoupURI& rhs);
int compareAuthority(const char* lhs, const char* rhs);
int compareDocument(const char* lhs, const char* rhs);

}  // namespace uri

class UriMunger : public tamarelo::util::NotCopyable {
  public:
    virtual ~UriMunger() = default;
    // The host's dot-separated labels in reverse order.
    virtual std::string reverseHost(const char* host) const;
};

class FilenameMunger : public tamarelo::util::NotCopyable {
  public:
    virtual ~FilenameMunger() = default;
    // Rewrites the text in place so that it is safe as one file name; returns it.
    virtual std::string& replaceFilePathUnsafeCharacters(std::string& text) const = 0;
};

class VFatFilenameMunger : public FilenameMunger {
  public:
    std::string& replaceFilePathUnsafeCharacters(std::string& text) const override;
};

class UUID {
  public:
    using Bytes = unsigned char[16];

    UUID();
    explicit UUID(const unsigned char (&bytes)[16]);
    UUID(const UUID& other);
    UUID& operator=(const UUID& other);

    bool operator==(const UUID& other) const;
    bool operator!=(const UUID& other) const { return !(*this == other); }
    operator const Bytes&() const { return bytes_; }
    std::string toString() const;
    operator std::string() const { return toString(); }

    static UUID fromString(const char* text);
    static const UUID& getNullUUID();
    static UUID generateNewRandomUUID();

  private:
    unsigned char bytes_[16];
};

class FeatureURIUtil {
  public:
    // The host that names the framework's built-in features.
    static constexpr const char* kFeatureHost = "pruvet";

    static bool fastCheckIsFeaturePath(const char* path);
    static bool isFeatureUri(const char* uri);
    static bool extractFeatureNameFromURI(const char* uri, std::string& name, bool append);
};

}  // namespace quorin::qwa::util
