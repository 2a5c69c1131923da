// IRIs and internationalised domain names: IRI, IRIParser (libxml2 and ICU) and IDNConverter
// (ICU UTS 46).
#pragma once

#include <string>

#include "webapputil/NotCopyable.h"
#include "webapputil/Option.h"

namespace quorin::tamarelo::util {

class IRI {
  public:
    // Null stands for an absent component; a port below 1 for none.
    IRI(const char* scheme, const char* userInfo, const char* host, const char* path,
        const char* query, const char* fragment, int port);

    const std::string& getScheme() const { return scheme_; }
    const std::string& getUserInfo() const { return userInfo_; }
    bool hasUserInfo() const { return hasUserInfo_; }
    const std::string& getHost() const { return host_; }
    bool hasHost() const { return hasHost_; }
    const std::string& getPath() const { return path_; }
    bool hasPath() const { return hasPath_; }
    const std::string& getQuery() const { return query_; }
    bool hasQuery() const { return hasQuery_; }
    const std::string& getFragment() const { return fragment_; }
    bool hasFragment() const { return hasFragment_; }
    int getPort() const { return port_; }

  private:
    std::string scheme_;
    std::string userInfo_;
    bool hasUserInfo_;
    std::string host_;
    bool hasHost_;
    std::string path_;
    bool hasPath_;
    std::string query_;
    bool hasQuery_;
    std::string fragment_;
    bool hasFragment_;
    int port_;
};

class IRIParser : public NotCopyable {
  public:
    virtual ~IRIParser() = default;
    // True, with out set, when the text is an absolute IRI.
    bool tryParse(const char* potentialIRI, Option<IRI>& out) const;

  protected:
    virtual bool doTryParse(const char* potentialIRI, Option<IRI>& out) const = 0;
};

class IRIParserLibXmlICU : public IRIParser {
  protected:
    bool doTryParse(const char* potentialIRI, Option<IRI>& out) const override;
};

class IDNConverter : public NotCopyable {
  public:
    virtual ~IDNConverter() = default;
    // True, with out holding the ASCII form, when the conversion succeeds.
    bool tryConvertToASCII(const char* idn, std::string& out) const;

  protected:
    virtual bool doTryConvertToASCII(const char* idn, std::string& out) const = 0;
};

class IDNConverterICU : public IDNConverter {
  protected:
    bool doTryConvertToASCII(const char* idn, std::string& out) const override;
};

}  // namespace quorin::tamarelo::util
