// The parse of SSML texts into document trees over Expat, with namespace resolution of our own
// (undeclared prefixes are reported, not fatal), the content model and the input messages.
#include <expat.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ssml_document.h"
#include "xml_ns.h"
#include "text_decode.h"
#include "tts_error.h"
#include "ufw_support.h"

namespace {

// Stands where the URI would be in a reported name whose prefix has no binding; ssml_split_name
// tests for it and then picks a URI itself.
constexpr const char* kUnboundPrefix = XML_UNBOUND_PREFIX;
// Deeper nesting than this is refused, so that freeing and walking the tree stay shallow.
constexpr int kSsmlMaxDepth = 1000;

// A start or end tag's name after splitting. The URI may be an assumed one, so the two flags keep
// the fact that the tag had no namespace or an undeclared prefix, which the warnings need later.
struct ssml_element_name {
    std::string uri;
    std::string local;
    std::string prefix;
    bool no_namespace = false;
    bool unbound = false;
};

// State shared by the Expat callbacks of one parse, passed to them as user data. The tree belongs
// to the context until ssml_parse_end either hands it to the document or frees it.
struct ssml_parse_context {
    XML_Parser parser = nullptr;
    ssml_document* doc = nullptr;
    ssml_tree* tree = nullptr;
    ssml_node* open = nullptr;
    // Number of open elements inside and including a skipped metadata element; zero means nodes
    // are being built.
    int skip_depth = 0;
    int depth = 0;
    bool root_seen = false;
    // Bindings the document declares.
    xml_namespaces declared;
    // The exact buffer given to Expat. Byte offsets from the parser index its text and spans, so
    // it has to outlive each callback and ssml_parse_end.
    positioned_text* source = nullptr;
    // Source offset just past the last text taken. The initial value matches no real offset, so
    // the first text run starts a new node.
    size_t last_end = static_cast<size_t>(-1);
    bool subdocument = false;
    bool wrapped = false;
    bool suppress_missing = false;
    bool too_deep = false;
};

struct ssml_kind_entry {
    const char* name;
    int kind;
};

// "paragraph", "sentence" and "token" share the kinds of "p", "s" and "w", so later code sees one
// kind for both spellings. "literal" is absent because ssml_classify accepts it only in the
// extension namespace.
constexpr ssml_kind_entry kSsmlKinds[] = {
    {"audio", SSML_AUDIO},      {"break", SSML_BREAK},       {"desc", SSML_DESC},
    {"emphasis", SSML_EMPHASIS}, {"lang", SSML_LANG},         {"lexicon", SSML_LEXICON},
    {"lookup", SSML_LOOKUP},    {"mark", SSML_MARK},         {"meta", SSML_META},
    {"metadata", SSML_METADATA}, {"p", SSML_P},              {"paragraph", SSML_P},
    {"phoneme", SSML_PHONEME},  {"prosody", SSML_PROSODY},   {"s", SSML_S},
    {"sentence", SSML_S},       {"say-as", SSML_SAY_AS},     {"speak", SSML_SPEAK},
    {"sub", SSML_SUB},          {"voice", SSML_VOICE},       {"w", SSML_W},
    {"token", SSML_W},
};

// The event's byte range in the source buffer, clamped to it.
void ssml_event_bytes(const ssml_parse_context* c, size_t* start, size_t* count) {
    // Expat gives index -1 when it has no current event; that becomes the end of the buffer, so
    // callers get a valid offset with a count of zero.
    const XML_Index index = XML_GetCurrentByteIndex(c->parser);
    const int n = XML_GetCurrentByteCount(c->parser);
    const size_t len = c->source->length;
    *start = index < 0 ? len : std::min(static_cast<size_t>(index), len);
    *count = n < 0 ? 0 : std::min(static_cast<size_t>(n), len - *start);
}

// Maps the current event back to positions in the caller's input. An event at the end of the
// buffer gives an empty span at the highest position, and one without bytes gives an empty span at
// its start, so no span entry past the end is read.
ptext_span_t ssml_event_span(const ssml_parse_context* c) {
    size_t start = 0, count = 0;
    ssml_event_bytes(c, &start, &count);
    if (start >= c->source->length) return {c->source->highest, c->source->highest};
    if (count == 0) return {c->source->spans[start].start, c->source->spans[start].start};
    return ptext_span(c->source, start, count);
}

int ssml_line(const ssml_parse_context* c) {
    return static_cast<int>(XML_GetCurrentLineNumber(c->parser));
}

void ssml_msg(ssml_parse_context* c, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The position and line come from the parser's current event, so this may be called only from
// callbacks or before the parser is freed.
void ssml_msg(ssml_parse_context* c, int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    input_message* m = message_newv(ssml_event_span(c).start, ssml_line(c), code, format, args);
    va_end(args);
    message_list_append(&c->doc->messages, m);
}

// Resolves a prefix against the document's own declarations.
std::string ssml_declared_uri(const ssml_parse_context* c, const std::string& prefix,
                              bool* found) {
    std::string uri;
    *found = c->declared.lookup(prefix, &uri);
    return uri;
}

std::string ssml_reported_name(const ssml_parse_context* c, const char* qname) {
    return c->declared.reported(qname, true);
}

// The in-scope binding of a prefix, with the fixed "tavri" binding below the document's.
bool ssml_scope_lookup(const ssml_parse_context* c, const std::string& prefix,
                       std::string* uri) {
    bool found = false;
    *uri = ssml_declared_uri(c, prefix, &found);
    if (found) return true;
    // Reached only when the document has not bound the prefix itself, so a declaration of "tavri"
    // in the text overrides the fixed one.
    if (prefix == "tavri") {
        *uri = SSML_EXT_NS;
        return true;
    }
    return false;
}

// Takes apart a reported name of the form local, uri^local or uri^local^prefix. A bare local name
// is assumed to be SSML. An undeclared prefix is tried in scope and otherwise assumed to be SSML
// too: an undeclared "x:break" ends as SSML_NS, "break", "x" with unbound set, while an undeclared
// "tavri:literal" gets SSML_EXT_NS.
ssml_element_name ssml_split_name(const ssml_parse_context* c, const std::string& reported) {
    ssml_element_name n;
    const size_t a = reported.find('^');
    if (a == std::string::npos) {
        n.uri = SSML_NS;
        n.local = reported;
        n.no_namespace = true;
        return n;
    }
    n.uri = reported.substr(0, a);
    const size_t b = reported.find('^', a + 1);
    n.local = reported.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (b != std::string::npos) n.prefix = reported.substr(b + 1);
    if (n.uri == kUnboundPrefix) {
        if (!ssml_scope_lookup(c, n.prefix, &n.uri)) n.uri = SSML_NS;
        n.unbound = true;
    }
    return n;
}

// The undeclared-prefix warning, once per document.
void ssml_say_unbound(ssml_parse_context* c, const ssml_element_name& n, const std::string& reported,
                      const char* assumed) {
    if (!n.unbound || c->doc->said_unbound) return;
    c->doc->said_unbound = true;
    ssml_msg(c, 7, "Unbound XML namespace prefix for element \"%s\". Assuming %s for this element.",
             reported.c_str(), assumed);
}

// Turns a split name into a kind and warns about its spelling and namespace. A different namespace
// gives SSML_FOREIGN; an unknown name inside the SSML namespace gives SSML_INVALID. The end-tag
// handler passes is_start as false, so the warnings about assumed SSML names are given at start
// tags only.
int ssml_classify(ssml_parse_context* c, const ssml_element_name& n, const std::string& reported,
                  bool is_start) {
    if (n.uri == SSML_EXT_NS) {
        if (n.local != "literal") return SSML_FOREIGN;
        ssml_say_unbound(c, n, reported, SSML_EXT_NS);
        return SSML_LITERAL;
    }
    if (n.uri != SSML_NS) return SSML_FOREIGN;
    int kind = SSML_INVALID;
    for (const auto& e : kSsmlKinds) {
        if (strlen(e.name) != n.local.size()) continue;
        if (n.local == e.name) {
            kind = e.kind;
            break;
        }
        // A name in the wrong case is still accepted: "Break" warns and gets SSML_BREAK.
        if (!strcasecmp(n.local.c_str(), e.name)) {
            ssml_msg(c, 7, "SSML element names should be lowercase");
            kind = e.kind;
            break;
        }
    }
    if (kind == SSML_INVALID || !is_start) return kind;
    // A wrapped text is plain text with some markup in it: its elements carry no namespace.
    if (n.no_namespace && !c->doc->said_no_namespace && !c->subdocument && !c->wrapped) {
        c->doc->said_no_namespace = true;
        ssml_msg(c, 7,
                 "Element \"%s\" not placed in any namespace. Assuming " SSML_NS
                 " for all such elements.",
                 reported.c_str());
    }
    ssml_say_unbound(c, n, reported, SSML_NS);
    return kind;
}

// The content model, read as the parents each child kind may have. A false result only leads to a
// message in ssml_start_element; the element is put into the tree all the same.
bool ssml_parent_allows(int parent, int child) {
    auto in = [parent](std::initializer_list<int> kinds) {
        for (int k : kinds)
            if (k == parent) return true;
        return false;
    };
    switch (child) {
        case SSML_AUDIO: case SSML_BREAK: case SSML_EMPHASIS: case SSML_MARK: case SSML_PHONEME:
        case SSML_PROSODY: case SSML_SAY_AS: case SSML_SUB:
            return in({SSML_W, SSML_EMPHASIS, SSML_S, SSML_LITERAL, SSML_P, SSML_AUDIO, SSML_LANG,
                       SSML_LOOKUP, SSML_PROSODY, SSML_VOICE, SSML_SPEAK});
        case SSML_LANG: case SSML_LOOKUP: case SSML_VOICE: case SSML_W:
            return in({SSML_EMPHASIS, SSML_S, SSML_LITERAL, SSML_P, SSML_AUDIO, SSML_LANG,
                       SSML_LOOKUP, SSML_PROSODY, SSML_VOICE, SSML_SPEAK});
        case SSML_S: case SSML_LITERAL:
            return in({SSML_P, SSML_AUDIO, SSML_LANG, SSML_LOOKUP, SSML_PROSODY, SSML_VOICE,
                       SSML_SPEAK});
        case SSML_P:
            return in({SSML_AUDIO, SSML_LANG, SSML_LOOKUP, SSML_PROSODY, SSML_VOICE, SSML_SPEAK});
        case SSML_LEXICON: case SSML_META:
            return parent == SSML_SPEAK;
        case SSML_DESC:
            return parent == SSML_AUDIO;
        // Kinds without a case, such as foreign and invalid ones, have no permitted parent here.
        // The caller asks only when the parent is itself a known SSML kind.
        default:
            return false;
    }
}

std::string ssml_trim(const char* v) {
    auto ws = [](unsigned char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r' ||
               ch == 0x85 || ch == 0xA0;
    };
    const char* b = v;
    while (*b && ws(static_cast<unsigned char>(*b))) ++b;
    // For a blank value b is already at the terminator, so e equals b and the result is empty.
    const char* e = b + strlen(b);
    while (e > b && ws(static_cast<unsigned char>(e[-1]))) --e;
    return std::string(b, static_cast<size_t>(e - b));
}

// URI^local of a qualified name among the in-scope bindings; empty when it does not resolve.
std::string ssml_resolve_qname(const ssml_parse_context* c, const std::string& name,
                               bool vxml_fallback) {
    // A leading colon counts as no prefix, so ":date" is looked up as "date" in the default
    // namespace. A name without a prefix resolves only if the document declares a default
    // namespace.
    const size_t colon = name.find(':');
    std::string uri;
    if (colon != std::string::npos && colon != 0) {
        const std::string prefix = name.substr(0, colon);
        if (ssml_scope_lookup(c, prefix, &uri)) return uri + "^" + name.substr(colon + 1);
        // Lets "vxml:date" resolve to VXML_NS "^date" in a document that never declares the
        // prefix; a declaration of "vxml" is found first and wins.
        if (vxml_fallback && prefix == "vxml") return VXML_NS "^" + name.substr(colon + 1);
        return "";
    }
    const std::string local = colon == 0 ? name.substr(1) : name;
    bool found = false;
    uri = ssml_declared_uri(c, "", &found);
    return found ? uri + "^" + local : "";
}

// Needs the element's own declarations entered beforehand, as its attributes may use prefixes
// declared on the same tag. Namespace declarations are left out because the declared bindings
// already hold them.
void ssml_store_attributes(ssml_parse_context* c, ssml_node* e, const char** atts) {
    for (const char** a = atts; a[0]; a += 2) {
        if (xml_namespaces::is_declaration(a[0])) continue;
        node_attr_set(e, c->declared.attribute(a[0]).c_str(), ssml_trim(a[1]).c_str());
    }
}

// Reads the stored attributes, so ssml_store_attributes must have run. It is called for a real
// speak root only, not for a substituted one. The version becomes 10 for "1.0", 11 for "1.1" and 0
// for a missing or different value; none of these stops the parse.
void ssml_root_checks(ssml_parse_context* c, ssml_node* e) {
    const std::string stored = e->name;
    if (const char* base = node_attr_get(e, XML_NS "^base")) {
        c->tree->base_uri = base;
        c->tree->has_base = true;
        XML_SetBase(c->parser, base);
    }
    const char* version = node_attr_get(e, "version");
    if (version && !strcmp(version, "1.0")) {
        c->doc->version = 10;
    } else if (version && !strcmp(version, "1.1")) {
        c->doc->version = 11;
    } else if (version) {
        c->doc->version = 0;
        ssml_msg(c, 4, "Unsupported SSML version");
    } else {
        c->doc->version = 0;
        if (!c->suppress_missing)
            ssml_msg(c, 5, "Missing attribute \"%s\" in element \"%s\"", "version", stored.c_str());
    }
    if (!node_attr_get(e, XML_NS "^lang") && !c->suppress_missing)
        ssml_msg(c, 5, "Missing attribute \"%s\" in element \"%s\"", "xml:lang", stored.c_str());
}

// Rewrites a whitespace-separated list of qualified names as URI^local names joined by single
// spaces. Names that do not resolve are dropped, but if none resolves the attribute stays as
// written.
void ssml_resolve_roles(ssml_parse_context* c, ssml_node* e) {
    const char* role = node_attr_get(e, "role");
    if (!role) return;
    std::string joined;
    const char* p = role;
    while (*p) {
        while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
        const char* q = p;
        while (*q && !isspace(static_cast<unsigned char>(*q))) ++q;
        if (q > p) {
            const std::string r = ssml_resolve_qname(c, std::string(p, static_cast<size_t>(q - p)), false);
            if (!r.empty()) joined += (joined.empty() ? "" : " ") + r;
        }
        p = q;
    }
    // Written only after the loop, which reads through the pointer to the old value.
    if (!joined.empty()) node_attr_set(e, "role", joined.c_str());
}

// Makes sure the tree's root is a speak element. When the first element is something else, a speak
// node is created with the same start tag and line, and the element becomes its child.
void ssml_place_root(ssml_parse_context* c, ssml_node* e) {
    c->root_seen = true;
    if (e->kind == SSML_SPEAK) {
        c->tree->root = e;
        ssml_root_checks(c, e);
        return;
    }
    ssml_msg(c, 7, "Invalid root element. Expecting <speak>.");
    ssml_node* root = node_new_element(SSML_NS "^speak", SSML_SPEAK);
    root->start_tag = e->start_tag;
    root->line = e->line;
    c->tree->root = root;
    node_append_child(root, e);
}

// Capitalises Expat's text for use in a message: "no element found" becomes "No element found". A
// code without a text gives "Unknown error".
std::string ssml_error_text(XML_Error code) {
    std::string s = XML_ErrorString(code) ? XML_ErrorString(code) : "unknown error";
    if (!s.empty()) s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
    return s;
}

void XMLCALL ssml_start_element(void* user, const char* qname, const char** atts) {
    auto* c = static_cast<ssml_parse_context*>(user);
    // Done for skipped elements too, so that the leave call in ssml_end_element stays paired with
    // it.
    c->declared.enter(atts);
    // Depth 1000 is accepted and 1001 stops the parser. The flag tells ssml_parse_end to report
    // the nesting instead of Expat's abort error.
    if (++c->depth > kSsmlMaxDepth) {
        c->too_deep = true;
        XML_StopParser(c->parser, XML_FALSE);
        return;
    }
    const std::string reported = ssml_reported_name(c, qname);
    const ssml_element_name n = ssml_split_name(c, reported);
    const int kind = ssml_classify(c, n, reported, true);
    // Metadata and its whole content get no nodes. For metadata holding one child the counter goes
    // 1, 2, 1, 0 over the two start and two end tags, and building resumes after the last.
    if (c->skip_depth > 0 || kind == SSML_METADATA) {
        ++c->skip_depth;
        return;
    }
    ssml_node* e = node_new_element((n.uri + "^" + n.local).c_str(), kind);
    e->start_tag = ssml_event_span(c);
    e->line = ssml_line(c);
    ssml_store_attributes(c, e, atts);
    if (c->open) {
        // Misplaced elements are reported but still appended, so their content is kept. Under a
        // foreign, invalid or metadata parent only a nested speak is reported.
        if (kind == SSML_SPEAK) {
            ssml_msg(c, 7, "Element \"speak\" can only be the root.");
        } else if (c->open->kind != SSML_FOREIGN && c->open->kind != SSML_INVALID &&
                   c->open->kind != SSML_METADATA && !ssml_parent_allows(c->open->kind, kind)) {
            ssml_msg(c, 7, "Element \"%s\" cannot be a child of \"%s\"", reported.c_str(),
                     c->open->name.c_str());
        }
        node_append_child(c->open, e);
    }
    if (!c->root_seen) {
        ssml_place_root(c, e);
    } else if (c->wrapped && !c->doc->said_root && e->kind != SSML_SPEAK) {
        // In a wrapped text the first element seen is the added speak, so this one is the first
        // from the input. ssml_take_text sets the same flag, so text or element, whichever comes
        // first, gives the only root message.
        c->doc->said_root = true;
        ssml_msg(c, 7, "Invalid root element. Expecting <speak>.");
    }
    c->open = e;
    if (kind == SSML_W) {
        ssml_resolve_roles(c, e);
    } else if (kind == SSML_SAY_AS) {
        if (const char* v = node_attr_get(e, "interpret-as")) {
            // A value that does not resolve, such as a plain "date" with no default namespace
            // declared, stays as written.
            const std::string r = ssml_resolve_qname(c, v, true);
            if (!r.empty()) node_attr_set(e, "interpret-as", r.c_str());
        }
    } else if (kind == SSML_LOOKUP && c->doc->version == 10 && !c->doc->said_lookup) {
        c->doc->said_lookup = true;
        ssml_msg(c, 7, "Element \"lookup\" is not defined in SSML 1.0");
    } else if (kind == SSML_INVALID) {
        ssml_msg(c, 7, "Invalid element \"%s\"", reported.c_str());
    }
}

void XMLCALL ssml_end_element(void* user, const char* qname) {
    auto* c = static_cast<ssml_parse_context*>(user);
    const std::string reported = ssml_reported_name(c, qname);
    // Must come before the leave call below, since the end tag's prefix may be declared on this
    // very element.
    const int kind = ssml_classify(c, ssml_split_name(c, reported), reported, false);
    // The added speak has no end tag of its own, so a "</speak>" that closes it comes from the
    // input and matches nothing there. Expat sees a proper pair, so the mismatch is reported here.
    if (c->wrapped && kind == SSML_SPEAK && c->skip_depth == 0 && c->open &&
        c->open == c->tree->root) {
        const std::string text = ssml_error_text(XML_ERROR_TAG_MISMATCH);
        ssml_msg(c, 8, "%s%s.", text.substr(0, 1).c_str(), text.substr(1).c_str());
    }
    c->declared.leave();
    --c->depth;
    // A skipped element never became the open node, so its end must not close one.
    if (c->skip_depth > 0) {
        --c->skip_depth;
        return;
    }
    if (!c->open) return;
    c->open->end_tag = ssml_event_span(c);
    // A substituted root has the element below it open: close both at its end.
    c->open = c->open->parent;
}

bool ssml_keeps_text(int kind) {
    switch (kind) {
        case SSML_FOREIGN: case SSML_INVALID: case SSML_METADATA: case SSML_SAY_AS: case SSML_SUB:
        case SSML_W: case SSML_EMPHASIS: case SSML_S: case SSML_LITERAL: case SSML_P:
        case SSML_AUDIO: case SSML_LANG: case SSML_LOOKUP: case SSML_PROSODY: case SSML_VOICE:
        case SSML_SPEAK:
            return true;
        default:
            return false;
    }
}

// Adds a run of raw source bytes to the open element. Expat splits text at line breaks and
// references, so adjoining runs are merged. In "<s>a&amp;b</s>" the runs cover offsets 3 to 4, 4
// to 9 and 9 to 10, giving one node with "a&amp;b" still undecoded. A comment between two runs
// leaves a gap and so starts a second node.
void ssml_take_text(ssml_parse_context* c, size_t start, size_t count) {
    if (c->wrapped && !c->doc->said_root) {
        c->doc->said_root = true;
        ssml_msg(c, 7, "Root element missing. Expecting <speak>.");
    }
    if (c->skip_depth > 0 || count == 0) return;
    if (c->open && ssml_keeps_text(c->open->kind)) {
        ssml_node* last = node_last_child(c->open);
        if (last && last->kind == SSML_TEXT && c->last_end == start) {
            ptext_append_range(last->text, c->source, start, count);
        } else {
            ssml_node* t = node_new_text();
            t->line = ssml_line(c);
            t->text = ptext_new_spanned("", 0, ptext_span(c->source, start, count));
            ptext_append_range(t->text, c->source, start, count);
            node_append_child(c->open, t);
        }
        c->last_end = start + count;
        return;
    }
    // The content of phoneme and desc is dropped without a message.
    if (c->open && (c->open->kind == SSML_PHONEME || c->open->kind == SSML_DESC)) return;
    const char last = c->source->text[start + count - 1];
    if (last != ' ' && last != '\t' && last != '\n' && last != '\r')
        ssml_msg(c, 7, "Text not allowed here");
}

void XMLCALL ssml_character_data(void* user, const char*, int) {
    auto* c = static_cast<ssml_parse_context*>(user);
    size_t start = 0, count = 0;
    ssml_event_bytes(c, &start, &count);
    ssml_take_text(c, start, count);
}

// Entity references reach the text raw; everything else the default handler sees is dropped.
void XMLCALL ssml_default(void* user, const char* s, int len) {
    auto* c = static_cast<ssml_parse_context*>(user);
    // The shortest reference, "&x;", has three bytes. This handler also gets comments, processing
    // instructions and the like, which the test on both ends filters out.
    if (!c->open || len < 3 || s[0] != '&' || s[len - 1] != ';') return;
    size_t start = 0, count = 0;
    ssml_event_bytes(c, &start, &count);
    ssml_take_text(c, start, count);
}

void XMLCALL ssml_skipped_entity(void* user, const char* name, int is_parameter) {
    auto* c = static_cast<ssml_parse_context*>(user);
    if (is_parameter) return;
    size_t start = 0, count = 0;
    ssml_event_bytes(c, &start, &count);
    // The event must be the reference itself, that is the name plus "&" and ";": "&abc;" has 5
    // bytes for a name of 3.
    if (count == strlen(name) + 2) ssml_take_text(c, start, count);
}

void XMLCALL ssml_entity_decl(void* user, const char* name, int is_parameter, const char* value,
                              int value_length, const char*, const char*, const char*,
                              const char*) {
    auto* c = static_cast<ssml_parse_context*>(user);
    // Expat passes no value for an external entity, so these are not recorded.
    if (!value) return;
    // With the default limit of 100 bytes, a value of 100 is stored and one of 101 is refused with
    // a message while the parse goes on. Parameter entities are measured as well, though never
    // stored.
    if (value_length > c->doc->entity_limit) {
        ssml_msg(c, 9,
                 "XML entity declaration failed. Expansion length exceeds the limit of %d bytes.",
                 c->doc->entity_limit);
        return;
    }
    if (is_parameter) return;
    // The value from Expat is not terminated, so it is copied by its length first.
    tree_set_entity(c->tree, name,
                    std::string(value, static_cast<size_t>(value_length)).c_str());
}


// Skips a byte-order mark; tells whether the text must be wrapped in a speak element.
bool ssml_needs_wrap(const positioned_text* t, size_t* after_mark) {
    const char* p = t->text;
    const char* end = p + t->length;
    *after_mark = 0;
    if (t->length >= 3 && !memcmp(p, "\xEF\xBB\xBF", 3)) *after_mark = 3;
    p += *after_mark;
    auto starts = [&](const char* q, const char* what) {
        const size_t n = strlen(what);
        return static_cast<size_t>(end - q) >= n && !memcmp(q, what, n);
    };
    // Tested before whitespace is skipped, because an XML declaration may stand only at the very
    // start.
    if (starts(p, "<?xml") || starts(p, "<!DOCTYPE")) return false;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    // "hello" needs a wrap and "  <speak>" does not. The skipped whitespace is not counted in
    // after_mark, so it stays in the text behind an added tag.
    return !starts(p, "<speak");
}

// Builds a copy with "<speak>" placed after any byte-order mark, which has to remain first. No end
// tag is added; ssml_parse_end accepts the open root at the end of such a text.
positioned_text* ssml_wrap(const positioned_text* t, size_t after_mark) {
    positioned_text* w = ptext_new_spanned("", 0, {t->lowest, t->highest});
    ptext_append_range(w, t, 0, after_mark);
    const ptext_span_t at = after_mark < t->length ? t->spans[after_mark]
                                                   : ptext_span_t{t->highest, t->highest};
    // The added bytes get an empty span at the first byte of the real text, so messages about them
    // point into the caller's input.
    ptext_append(w, "<speak>", 7, {at.start, at.start});
    ptext_append_range(w, t, after_mark, t->length - after_mark);
    return w;
}

// Decides the outcome of a parse. Once an element has been placed as root, an error still yields
// success with the partial tree and a message. Without a root the call fails with engine error 5
// and the document keeps its former tree. It reads the parser's position and error, so it must run
// before the parser is freed.
int ssml_parse_end(ssml_parse_context* c, XML_Status status) {
    if (status == XML_STATUS_OK && !c->too_deep) {
        tree_free(c->doc->tree);
        c->doc->tree = c->tree;
        return 0;
    }
    const XML_Error err = c->too_deep ? XML_ERROR_NO_MEMORY : XML_GetErrorCode(c->parser);
    const ptext_span_t span = ssml_event_span(c);
    // Elements still open when the parse stopped get that point as their end tag.
    for (ssml_node* o = c->open; o; o = o->parent) o->end_tag = span;
    if (c->root_seen) {
        // Expat reports "no element found" when the input ends with elements open. For wrapped
        // "hello" only the added speak is open, which is expected and gives no message; for "hello
        // <emphasis>x" the emphasis is still open, so the error is reported.
        const bool normal_end = err == XML_ERROR_NO_ELEMENTS && c->wrapped && c->open &&
                                c->open == c->tree->root && !c->open->parent;
        if (!normal_end) {
            const std::string text = c->too_deep ? std::string("Elements nested too deeply")
                                                 : ssml_error_text(err);
            ssml_msg(c, 8, "%s%s. Stopped parsing at this point. All following input is ignored.",
                     text.substr(0, 1).c_str(), text.substr(1).c_str());
        }
        tree_free(c->doc->tree);
        c->doc->tree = c->tree;
        return 0;
    }
    const std::string text = ssml_error_text(err);
    tts_set_error_fmt(5, "line %lu (byte %d..%d): %s%s",
                      static_cast<unsigned long>(XML_GetCurrentLineNumber(c->parser)),
                      static_cast<int>(span.start), static_cast<int>(span.end),
                      text.substr(0, 1).c_str(), text.substr(1).c_str());
    tree_free(c->tree);
    return 1;
}

// Prepares the buffer, runs Expat over it in one final call and frees all but the tree. Up to
// three texts exist besides the caller's, which is never changed: the wrapped one, the one with
// invalid characters replaced, and a plain copy when nothing was replaced.
int ssml_parse_impl(ssml_document* d, const positioned_text* text, int subdocument, int wrap) {
    ssml_parse_context c;
    c.doc = d;
    c.subdocument = subdocument != 0;
    positioned_text* wrapped = nullptr;
    size_t after_mark = 0;
    if (wrap && ssml_needs_wrap(text, &after_mark)) {
        wrapped = ssml_wrap(text, after_mark);
        c.wrapped = true;
    }
    const positioned_text* input = wrapped ? wrapped : text;
    positioned_text* cleaned = xml_replace_invalid_chars(input);
    c.source = cleaned ? cleaned : ptext_copy(input);
    c.suppress_missing = c.subdocument || c.wrapped;
    c.tree = tree_new();
    c.parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(c.parser, &c);
    XML_SetElementHandler(c.parser, ssml_start_element, ssml_end_element);
    XML_SetCharacterDataHandler(c.parser, ssml_character_data);
    XML_SetUnknownEncodingHandler(c.parser, xml_foreign_encoding, nullptr);
    XML_SetEntityDeclHandler(c.parser, ssml_entity_decl);
    // Setting this handler also stops Expat from expanding internal entities in content.
    // References are reported instead, so the text nodes keep the raw source bytes and their
    // positions.
    XML_SetDefaultHandler(c.parser, ssml_default);
    XML_SetSkippedEntityHandler(c.parser, ssml_skipped_entity);
    // XML_Parse takes an int length, so a longer text is not parsed at all; as no root was seen,
    // ssml_parse_end then returns failure.
    const XML_Status status =
        c.source->length > static_cast<size_t>(INT32_MAX)
            ? XML_STATUS_ERROR
            : XML_Parse(c.parser, c.source->text, static_cast<int>(c.source->length), XML_TRUE);
    const int r = ssml_parse_end(&c, status);
    XML_ParserFree(c.parser);
    // The source is either the cleaned text itself or a separate copy; only the copy is freed
    // here, so that the cleaned text is not freed twice.
    if (c.source != cleaned) ptext_free(c.source);
    ptext_free(cleaned);
    ptext_free(wrapped);
    return r;
}

// Marks the element and the elements below it, leaving text nodes alone. The nesting limit of the
// parse bounds the recursion.
void ssml_mark_subdocument(ssml_node* e) {
    e->from_subdocument = 1;
    for (ssml_node* c = e->first_child; c; c = c->next)
        if (c->kind != SSML_TEXT) ssml_mark_subdocument(c);
}

void ssml_set_text_stage(ssml_node* e, int stage) {
    for (ssml_node* c = e->first_child; c; c = c->next) {
        if (c->kind == SSML_TEXT)
            c->stage = stage;
        else
            ssml_set_text_stage(c, stage);
    }
}

}  // namespace

// With wrap set, a plain text without a speak element is accepted; with wrap zero it fails for
// want of a root element.
int ssml_parse(ssml_document* d, const positioned_text* text, int subdocument, int wrap) {
    return ssml_parse_impl(d, text, subdocument, wrap);
}

int ssml_parse_nowrap(ssml_document* d, const positioned_text* text, int subdocument) {
    return ssml_parse_impl(d, text, subdocument, 0);
}

// Parses a fragment in a temporary document of its own and returns its detached root, which the
// caller then owns. On failure it adds a message to the outer document at the fragment's lowest
// position and returns NULL. A fragment that breaks off after its first element still gives a
// root.
ssml_node* ssml_parse_subdocument(ssml_document* d, const positioned_text* fragment, int stage) {
    ssml_document* sub = ssml_document_new();
    sub->entity_limit = d->entity_limit;
    // A fragment consisting only of metadata parses successfully without placing a root, so the
    // root is tested as well.
    if (ssml_parse_nowrap(sub, fragment, 1) != 0 || !sub->tree || !sub->tree->root) {
        ssml_add_message(d, fragment->lowest, 0, 8, "Subdocument parse error: %s",
                         tts_errmsg());
        ssml_document_free(sub);
        return nullptr;
    }
    ssml_node* root = sub->tree->root;
    // Decoding works on text at stage 1, so the nodes are set to that first and to the caller's
    // stage afterwards.
    ssml_set_text_stage(root, 1);
    // Done with the temporary document while it exists, as the entities the fragment declares are
    // stored in its tree.
    ssml_decode_all(sub, root);
    ssml_set_text_stage(root, stage);
    ssml_mark_subdocument(root);
    // The messages are rebuilt in the outer list because the originals belong to the temporary
    // document. Their positions come from the fragment's spans, but their line numbers count from
    // the fragment's own start.
    for (const input_message* m = sub->messages; m; m = m->next)
        message_list_append(&d->messages, message_new(m->position, m->line, m->code,
                                                      "Parsed subdocument: %s", m->text.c_str()));
    // Detached before the temporary document is freed, so that the returned root does not go with
    // it.
    sub->tree->root = nullptr;
    ssml_document_free(sub);
    return root;
}
