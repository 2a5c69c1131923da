// Namespace bindings in scope for the XML readers.
#include "xml_ns.h"

#include <cstring>

#include "ssml_document.h"

// Keeps the bindings in scope as one flat stack, plus a count for each open element of how many it
// added. Call enter before resolving an element's own names and leave once when it closes, so both
// stacks stay in step. The naming methods resolve prefixes through lookup.
void xml_namespaces::enter(const char** atts) {
    int n = 0;
    for (const char** a = atts; a[0]; a += 2) {
        if (!strcmp(a[0], "xmlns")) {
            bindings_.push_back({"", a[1], true});
            ++n;
        } else if (!strncmp(a[0], "xmlns:", 6)) {
            bindings_.push_back({a[0] + 6, a[1], false});
            ++n;
        }
    }
    // Pushed even when zero, because leave takes off one count per element.
    pushed_.push_back(n);
}

void xml_namespaces::leave() {
    if (pushed_.empty()) return;
    for (int i = 0; i < pushed_.back(); ++i) bindings_.pop_back();
    pushed_.pop_back();
}

bool xml_namespaces::lookup(const std::string& prefix, std::string* uri) const {
    if (prefix == "xml") {
        *uri = XML_NS;
        return true;
    }
    // Searched newest first, so an inner declaration hides an outer one for the same prefix.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->is_default == prefix.empty() && it->prefix == prefix) {
            *uri = it->uri;
            // An empty URI, as from xmlns="", ends the search as unbound instead of falling back
            // to an outer binding.
            return !it->uri.empty();
        }
    return false;
}

std::string xml_namespaces::reported(const char* qname, bool with_prefix) const {
    std::string uri;
    const char* colon = strchr(qname, ':');
    if (colon && colon != qname) {
        const std::string prefix(qname, static_cast<size_t>(colon - qname));
        if (!lookup(prefix, &uri)) uri = XML_UNBOUND_PREFIX;
        std::string out = uri + "^" + (colon + 1);
        if (with_prefix) out += "^" + prefix;
        return out;
    }
    return lookup("", &uri) ? uri + "^" + qname : std::string(qname);
}

std::string xml_namespaces::attribute(const char* qname) const {
    const char* colon = strchr(qname, ':');
    std::string uri;
    // Unlike reported, an unprefixed name never takes the default namespace here.
    if (colon && colon != qname &&
        lookup(std::string(qname, static_cast<size_t>(colon - qname)), &uri))
        return uri + "^" + (colon + 1);
    return qname;
}

bool xml_namespaces::is_declaration(const char* qname) {
    return !strcmp(qname, "xmlns") || !strncmp(qname, "xmlns:", 6);
}
