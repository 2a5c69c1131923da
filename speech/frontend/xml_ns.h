// Namespace resolution over a parser run without namespace processing: the bindings in scope,
// names reported as URI^local^prefix, and undeclared prefixes reported under the pseudo
// namespace "unboundprefix" instead of failing the parse.
#pragma once

#include <string>
#include <vector>

#define XML_UNBOUND_PREFIX "unboundprefix"

class xml_namespaces {
public:
    // Pushes the xmlns declarations among an element's attributes.
    void enter(const char** attributes);
    void leave();
    // The URI bound to a prefix (empty prefix: the default namespace); "xml" is always bound.
    bool lookup(const std::string& prefix, std::string* uri) const;
    // URI^local^prefix for prefixed names, URI^local in a default namespace, else the name.
    std::string reported(const char* qname, bool with_prefix) const;
    // An attribute name: URI^local when its prefix is bound, else the name as written.
    std::string attribute(const char* qname) const;
    static bool is_declaration(const char* qname);

private:
    struct binding {
        std::string prefix;
        std::string uri;
        bool is_default;
    };
    std::vector<binding> bindings_;
    std::vector<int> pushed_;
};
