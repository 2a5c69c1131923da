// A URI split into its parts, and the "vzt" link targets of books: a plain name (authority,
// then optionally a path) written as a URI and turned back into the name.
#pragma once

#include <memory>
#include <string>

namespace qz {

class Uri {
  public:
    Uri(std::string scheme, std::string authority, std::string path, std::string fragment,
        std::string text);
    virtual ~Uri() = default;

    // The URI of a text that matches the generic URI syntax as a whole; empty for an empty or
    // malformed text. Authority and path come back percent-decoded; the query is dropped.
    static std::unique_ptr<Uri> parse(const std::string& text);
    // A URI from its parts: the path's empty segments dropped, the text percent-encoded.
    static Uri build(const std::string& scheme, const std::string& authority,
                     const std::string& path);
    static std::string percentDecode(const std::string& text);
    static std::string percentEncode(const std::string& text);

    std::string getScheme() const { return scheme_; }
    std::string getAuthority() const { return authority_; }
    std::string getPath() const { return path_; }
    std::string getFragment() const { return fragment_; }
    std::string toString() const { return text_; }

  private:
    std::string scheme_;
    std::string authority_;
    std::string path_;
    std::string fragment_;
    std::string text_;
};

// The text of the "vzt" URI of a plain name; empty for an empty name.
std::string makeVztUri(const std::string& name);
// The plain name of a "vzt" URI; empty for any other text.
std::string pathFromVztUri(const std::string& text);

}  // namespace qz
