// PLS documents read into token-chain indexes, and their application to texts.
#include "pls_lexicon.h"

#include <expat.h>
#include <pcre.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "phone_alphabet.h"
#include "ssml_document.h"
#include "text_decode.h"
#include "tts_error.h"
#include "tts_language.h"
#include "tts_pls.h"
#include "tts_voice.h"
#include "ufw_support.h"
#include "xml_ns.h"

namespace {

// Parses a PLS document into an index keyed by first grapheme token and replaces matching token
// runs in texts with aliases, phonemes or SSML fragments. While reading, expat callbacks share one
// reader state: start events classify and place an element, character events gather its text, and
// the end of a lexeme writes its collected graphemes and pronunciations into the lexicon. Texts
// are cut by the same token expression as graphemes, so both sides compare token by token.
// Applying needs a lexicon context, which fixes the order in which lexicons are tried and holds
// the roles in force.
enum pls_kind {
    PLS_K_UNKNOWN = -1,
    PLS_K_INVALID = 0,
    PLS_K_LEXICON = 2,
    PLS_K_LEXEME = 3,
    PLS_K_GRAPHEME = 4,
    PLS_K_ALIAS = 5,
    PLS_K_PHONEME = 6,
    PLS_K_EXAMPLE = 7,
    PLS_K_META = 8,
    PLS_K_METADATA = 9,
    PLS_K_EXT_SSML = 10,
    PLS_K_SPEAK = 11,
};

// Letters, marks and digits join into runs, a symbol or punctuation mark stands alone, and
// separators and control characters join into runs. For example "U.S. 5kg" gives "U", ".", "S",
// ".", " ", "5kg".
constexpr const char* kPlsTokenExpression =
    "[\\p{L}\\p{M}\\p{N}]+|[\\p{S}]|[\\p{P}]|[\\p{Z}\\p{C}]+";
// Lexicon documents nest no deeper than this.
constexpr int kPlsMaxDepth = 256;

// A pronunciation held back until its lexeme ends, because graphemes may still follow it. Here
// kind is a pls_node_kind, not a pls_kind.
struct pls_pron {
    int kind;
    std::string text;
    bool prefer;
};

// State shared by the expat callbacks during one pls_parse call. The document bytes are borrowed
// and must outlive the parse, since SSML fragments are copied out of them by byte offset.
struct pls_reader {
    XML_Parser parser = nullptr;
    pls_lexicon* lexicon = nullptr;
    input_message* messages = nullptr;
    xml_namespaces ns;
    int flags = 0;
    std::string default_language;
    std::string alphabet = "ipa";
    std::vector<int> open;  // kinds of the open elements that are kept
    // Number of open elements inside a skipped subtree, its top included; 0 means content is being
    // read.
    int skip_depth = 0;
    // Counts the open elements, skipped ones included, unlike the open stack.
    int depth = 0;
    // Namespace complaints are given once per document, not once per element.
    bool said_no_namespace = false, said_unbound = false;
    // Set when the root was refused and already reported, so pls_parse adds no second message for
    // the aborted parse.
    bool stopped = false;
    std::string text;
    bool prefer = false;
    std::string phoneme_alphabet;
    std::vector<std::string> roles;
    std::vector<std::vector<std::string>> graphemes;
    std::vector<pls_pron> prons;
    // Byte offset of the speak element being captured, or -1 when there is none.
    long fragment_start = -1;
    bool fragment_prefer = false;
    const char* document = nullptr;
    size_t document_length = 0;
};

// Compiled on first use and shared from then on. A failed compile leaves a null that is kept too,
// so callers test for it.
pcre* pls_token_regex(void) {
    static pcre* re = [] {
        const char* err = nullptr;
        int off = 0;
        return pcre_compile(kPlsTokenExpression, PCRE_UTF8 | PCRE_UCP, &err, &off, nullptr);
    }();
    return re;
}

void pls_message(pls_reader* r, int code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void pls_message(pls_reader* r, int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The position is taken from the live parser, so messages must be made before the parser is
    // freed. A negative index, meaning no position, is stored as 0.
    const XML_Index at = XML_GetCurrentByteIndex(r->parser);
    message_list_append(&r->messages,
                        message_newv(at < 0 ? 0 : static_cast<uint32_t>(at),
                                     static_cast<int>(XML_GetCurrentLineNumber(r->parser)), code,
                                     format, args));
    va_end(args);
}

// Maps a qualified name to a kind. The reported name has the form "uri^local" when a namespace is
// known. UNKNOWN means a foreign element that is skipped silently, while INVALID means a name in
// the PLS namespace, or in none, that PLS does not define, which pls_place reports.
int pls_classify(pls_reader* r, const char* qname) {
    const std::string reported = r->ns.reported(qname, false);
    const size_t caret = reported.find('^');
    const std::string uri = caret == std::string::npos ? "" : reported.substr(0, caret);
    const std::string local = caret == std::string::npos ? reported : reported.substr(caret + 1);
    if (uri == PLS_EXT_NS && local == "ssml")
        return (r->flags & PLS_ALLOW_SSML) ? PLS_K_EXT_SSML : PLS_K_UNKNOWN;
    // A speak element without a namespace is accepted just directly under the ssml extension
    // element; with the SSML namespace it is recognised anywhere, and pls_place then judges its
    // position.
    if (local == "speak" &&
        (((r->flags & PLS_ALLOW_SSML) && uri == SSML_NS) ||
         (uri.empty() && !r->open.empty() && r->open.back() == PLS_K_EXT_SSML)))
        return PLS_K_SPEAK;
    if (!uri.empty() && uri != PLS_NS && uri != XML_UNBOUND_PREFIX) return PLS_K_UNKNOWN;
    static const struct {
        const char* name;
        int kind;
    } kTable[] = {{"lexicon", PLS_K_LEXICON}, {"lexeme", PLS_K_LEXEME},
                  {"grapheme", PLS_K_GRAPHEME}, {"alias", PLS_K_ALIAS},
                  {"phoneme", PLS_K_PHONEME}, {"example", PLS_K_EXAMPLE},
                  {"meta", PLS_K_META},       {"metadata", PLS_K_METADATA}};
    for (const auto& e : kTable) {
        // Matching ignores case so that "Lexeme" is still read; the exact comparison below then
        // gives a message about the spelling.
        if (strcasecmp(local.c_str(), e.name)) continue;
        if (uri.empty() && !r->said_no_namespace) {
            r->said_no_namespace = true;
            pls_message(r, 7,
                        "Element \"%s\" not placed in any namespace. Assuming " PLS_NS
                        " for all such elements.",
                        qname);
        } else if (uri == XML_UNBOUND_PREFIX && !r->said_unbound) {
            r->said_unbound = true;
            pls_message(r, 7,
                        "Unbound XML namespace prefix for element \"%s\". Assuming " PLS_NS
                        " for all such elements.",
                        qname);
        }
        if (local != e.name) pls_message(r, 7, "PLS element names should be lowercase");
        return e.kind;
    }
    return PLS_K_INVALID;
}

// Finds an attribute by its namespace-resolved name, so xml:lang is asked for as the XML
// namespace, "^" and "lang". The result points into expat's array and lasts no longer than the
// start callback.
const char* pls_attr(const pls_reader* r, const char** atts, const char* stored) {
    for (const char** a = atts; a[0]; a += 2)
        if (r->ns.attribute(a[0]) == stored) return a[1];
    return nullptr;
}

// Checks the root and takes the document-wide defaults from it. Language and alphabet must be set
// here, before any lexeme, because pls_place uses both to decide whether a phoneme can be read.
void pls_root(pls_reader* r, int kind, const char** atts) {
    if (kind != PLS_K_LEXICON) {
        pls_message(r, 3, "Invalid PLS root element");
        // The open stack stays empty after this, which makes pls_end ignore a late end event.
        r->stopped = true;
        XML_StopParser(r->parser, XML_FALSE);
        return;
    }
    const char* version = pls_attr(r, atts, "version");
    if (!version)
        pls_message(r, 5, "Missing attribute \"version\" in element \"lexicon\". Assuming \"1.0\".");
    else if (strcmp(version, "1.0") != 0)
        pls_message(r, 4, "Unsupported PLS version \"%s\". Assuming \"1.0\".", version);
    if (const char* alphabet = pls_attr(r, atts, "alphabet")) {
        r->alphabet = alphabet;
    } else {
        pls_message(r, 5,
                    "Missing attribute \"alphabet\" in element \"lexicon\". Assuming \"ipa\".");
    }
    if (const char* lang = pls_attr(r, atts, XML_NS "^lang")) {
        r->lexicon->language = lang;
    } else {
        pls_message(r, 5, "Missing attribute \"xml:lang\" in element \"lexicon\". Assuming \"%s\".",
                    r->default_language.c_str());
        r->lexicon->language = r->default_language;
    }
    if (const char* base = pls_attr(r, atts, XML_NS "^base")) XML_SetBase(r->parser, base);
    r->open.push_back(kind);
}

// Splits the role attribute at whitespace and resolves each name to "uri^local", the form compared
// in lexicon_role_ok. This happens at the start tag, while the namespace bindings of the lexeme
// are in scope.
void pls_lexeme_roles(pls_reader* r, const char* role) {
    r->roles.clear();
    if (!role) return;
    const char* p = role;
    while (*p) {
        while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
        const char* q = p;
        while (*q && !isspace(static_cast<unsigned char>(*q))) ++q;
        if (q == p) break;
        std::string name(p, static_cast<size_t>(q - p));
        const size_t colon = name.find(':');
        std::string uri;
        // A prefix that cannot be resolved leaves the name as written. An unprefixed name takes
        // the default namespace if one is bound.
        if (colon != std::string::npos && colon != 0 && r->ns.lookup(name.substr(0, colon), &uri))
            name = uri + "^" + name.substr(colon + 1);
        else if (colon == std::string::npos && r->ns.lookup("", &uri))
            name = uri + "^" + name;
        r->roles.push_back(name);
        p = q;
    }
}

// Places an element under the open one; false when it is skipped.
bool pls_place(pls_reader* r, int kind, const char* qname, const char** atts) {
    // The caller has handled the root already, so the stack is not empty here.
    const int parent = r->open.back();
    if (kind == PLS_K_INVALID) {
        pls_message(r, 7, "Invalid element \"%s\"", r->ns.reported(qname, false).c_str());
        return false;
    }
    if (parent == PLS_K_LEXICON) {
        if (kind == PLS_K_LEXEME) {
            pls_lexeme_roles(r, pls_attr(r, atts, "role"));
            return true;
        }
        // Known but without effect on pronunciation, so these are skipped without a message, like
        // example elements under a lexeme.
        if (kind == PLS_K_META || kind == PLS_K_METADATA) return false;
    } else if (parent == PLS_K_LEXEME) {
        if (kind == PLS_K_GRAPHEME || kind == PLS_K_ALIAS || kind == PLS_K_PHONEME ||
            kind == PLS_K_EXT_SSML) {
            const char* prefer = pls_attr(r, atts, "prefer");
            // Just the exact value "true" counts; a missing attribute or another spelling means
            // not preferred.
            r->prefer = prefer && !strcmp(prefer, "true");
            r->text.clear();
            if (kind == PLS_K_PHONEME) {
                const char* a = pls_attr(r, atts, "alphabet");
                // The phoneme's own alphabet overrides the one of the root element.
                r->phoneme_alphabet = a ? a : r->alphabet;
                // An alphabet id of 0 is unsupported, so the phoneme is dropped while the rest of
                // its lexeme is kept.
                if (!phone_alphabet_id(r->phoneme_alphabet.c_str(), r->lexicon->language.c_str()))
                    return false;
            }
            if (kind == PLS_K_EXT_SSML) r->fragment_prefer = r->prefer;
            return true;
        }
        if (kind == PLS_K_EXAMPLE) return false;
    } else if (parent == PLS_K_EXT_SSML && kind == PLS_K_SPEAK) {
        // In a start callback the byte index is that of the opening "<". The fragment is kept as
        // raw source, so returning false to skip the subtree is intended: its elements must not be
        // read as PLS.
        const XML_Index at = XML_GetCurrentByteIndex(r->parser);
        r->fragment_start = at < 0 ? -1 : static_cast<long>(at);
        return false;
    }
    if (kind == PLS_K_SPEAK)
        pls_message(r, 7, "Misplaced element \"%s\"", qname);
    else
        pls_message(r, 7, "Misplaced PLS element \"%s\"", qname);
    return false;
}

// Every start enters a namespace scope, even in skipped content, because pls_end leaves one for
// each end event.
void XMLCALL pls_start(void* user, const char* qname, const char** atts) {
    auto* r = static_cast<pls_reader*>(user);
    r->ns.enter(atts);
    if (++r->depth > kPlsMaxDepth) {
        XML_StopParser(r->parser, XML_FALSE);
        return;
    }
    // Within a skipped subtree just the nesting is counted, so that the matching end tag can be
    // recognised.
    if (r->skip_depth > 0) {
        ++r->skip_depth;
        return;
    }
    const int kind = pls_classify(r, qname);
    if (r->open.empty()) {
        pls_root(r, kind, atts);
        return;
    }
    if (kind == PLS_K_UNKNOWN || !pls_place(r, kind, qname, atts)) {
        // The element itself counts as the first skipped level and is not pushed on the open
        // stack.
        r->skip_depth = 1;
        return;
    }
    r->open.push_back(kind);
}

// Ends a captured fragment at the current event, which is the first one after the closing speak
// tag. If "<speak>a</speak>" starts at byte 200, the next event lies at 216 and bytes 200 to 215
// are copied. Without an open fragment the call does nothing, so both text and end events may make
// it.
void pls_close_fragment(pls_reader* r) {
    if (r->fragment_start < 0) return;
    const XML_Index at = XML_GetCurrentByteIndex(r->parser);
    const size_t end = at < 0 ? r->document_length
                              : std::min(static_cast<size_t>(at), r->document_length);
    const size_t start = static_cast<size_t>(r->fragment_start);
    if (end > start)
        r->prons.push_back(
            {PLS_SSML, std::string(r->document + start, end - start), r->fragment_prefer});
    r->fragment_start = -1;
}

// Strips XML whitespace at both ends; a text of nothing else becomes empty.
std::string pls_trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Inserts every combination of grapheme, pronunciation and role: 2 graphemes, 3 pronunciations and
// 2 roles make 12 leaves. Document order is kept, which matters because lexicon_search keeps the
// first of equally good leaves. The lists are then emptied for the next lexeme.
void pls_end_lexeme(pls_reader* r) {
    for (const auto& g : r->graphemes)
        for (const auto& p : r->prons) {
            if (r->roles.empty())
                pls_lexicon_insert(r->lexicon, g, nullptr, p.kind, p.text.c_str(), p.prefer);
            for (const auto& role : r->roles)
                pls_lexicon_insert(r->lexicon, g, role.c_str(), p.kind, p.text.c_str(), p.prefer);
        }
    r->roles.clear();
    r->graphemes.clear();
    r->prons.clear();
}

void XMLCALL pls_end(void* user, const char*) {
    auto* r = static_cast<pls_reader*>(user);
    r->ns.leave();
    --r->depth;
    if (r->skip_depth > 0) {
        --r->skip_depth;
        return;
    }
    // The stack is empty if the root was refused; expat may still report the end of an empty
    // element after a stop.
    if (r->open.empty()) return;
    const int kind = r->open.back();
    r->open.pop_back();
    switch (kind) {
        case PLS_K_GRAPHEME: {
            const std::string t = pls_trimmed(r->text);
            // Tokenized by the expression that also cuts the texts, without which stored chains
            // could not line up with them.
            std::vector<std::string> tokens = pls_tokenize(t.c_str(), t.size());
            for (auto& tok : tokens) {
                size_t used = 0;
                const int cp = utf8_next_bounded(reinterpret_cast<const unsigned char*>(tok.data()),
                                                 tok.size(), &used);
                // A separator run of several bytes is reduced to " ", which lexicon_token_equal
                // treats as matching a run of any length. So "New", two spaces and "York" are
                // stored as "New", " ", "York".
                if (tok.size() > 1 && (is_unicode_space(cp) || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)))
                    tok = " ";
            }
            // An empty grapheme is ignored, and one that repeats an earlier token chain of the
            // lexeme would just add duplicate leaves.
            if (!tokens.empty() &&
                std::find(r->graphemes.begin(), r->graphemes.end(), tokens) == r->graphemes.end())
                r->graphemes.push_back(tokens);
            break;
        }
        // Alias and phoneme texts keep their outer whitespace; trimming is done for graphemes
        // alone.
        case PLS_K_ALIAS: r->prons.push_back({PLS_ALIAS, r->text, r->prefer}); break;
        case PLS_K_PHONEME: r->prons.push_back({PLS_PHONEME, r->text, r->prefer}); break;
        case PLS_K_EXT_SSML: pls_close_fragment(r); break;
        case PLS_K_LEXEME: pls_end_lexeme(r); break;
        default: break;
    }
}

// Expat may deliver one text in several calls, so the parts are appended. The buffer is cleared
// when pls_place accepts the element.
void XMLCALL pls_characters(void* user, const char* s, int len) {
    auto* r = static_cast<pls_reader*>(user);
    if (r->skip_depth > 0 || r->open.empty()) return;
    const int kind = r->open.back();
    // Text after the closing speak tag marks where the fragment ends; text before the opening tag
    // finds no fragment and is dropped.
    if (kind == PLS_K_EXT_SSML) {
        pls_close_fragment(r);
        return;
    }
    if (kind == PLS_K_GRAPHEME || kind == PLS_K_ALIAS || kind == PLS_K_PHONEME)
        r->text.append(s, static_cast<size_t>(len));
}

// Expat's messages start in lower case, so "no element found" becomes "No element found". Codes
// without a message give "Unknown error".
std::string pls_error_text(XML_Error code) {
    std::string s = XML_ErrorString(code) ? XML_ErrorString(code) : "unknown error";
    if (!s.empty()) s[0] = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Binary search that relies on entries being sorted by first token. The pointer becomes invalid
// once an entry is inserted.
pls_entry* pls_find_entry(pls_lexicon* l, const std::string& token) {
    auto it = std::lower_bound(
        l->entries.begin(), l->entries.end(), token,
        [](const pls_entry& e, const std::string& t) { return e.first < t; });
    return it != l->entries.end() && it->first == token ? &*it : nullptr;
}

// Prints the tree depth first, indenting four columns for each level.
void pls_dump_nodes(const std::vector<pls_node>& nodes, int level, FILE* out) {
    for (const pls_node& n : nodes) {
        if (n.kind == PLS_PATH) {
            fprintf(out, "%*c[%s]\n", 4 * level + 1, ' ', n.token.c_str());
            pls_dump_nodes(n.children, level + 1, out);
            continue;
        }
        fprintf(out, "%*s", 4 * level + 4, "");
        if (n.prefer) fputs("! ", out);
        if (n.has_role) fprintf(out, "[%s] ", n.role.c_str());
        fprintf(out, "%s -> \"%s\"\n", n.kind == PLS_PHONEME ? "phoneme" : "alias", n.text.c_str());
    }
}

// Applying lexicons.

struct lexicon_match {
    // Points into a lexicon's tree, so the lexicon must not change while the match is in use. Null
    // means no match.
    const pls_node* leaf = nullptr;
    // Length of the match in tokens, the first one included.
    size_t tokens = 0;
};

struct text_token {
    size_t start;
    size_t length;
};

// Returns byte ranges within the text. The expression covers every Unicode general category, so
// each token starts where the previous one ended and no byte lies between them.
std::vector<text_token> lexicon_text_tokens(const positioned_text* t) {
    std::vector<text_token> tokens;
    pcre* re = pls_token_regex();
    int v[3];
    int offset = 0;
    const int n = static_cast<int>(t->length);
    while (re && offset < n) {
        // Text that is not valid UTF-8 yields no tokens.
        const int rc = pcre_exec(re, nullptr, t->text, n, offset, 0, v, 3);
        if (rc < 0 || v[1] <= v[0]) break;
        tokens.push_back({static_cast<size_t>(v[0]), static_cast<size_t>(v[1] - v[0])});
        offset = v[1];
    }
    return tokens;
}

// A stored " " accepts any token that begins with a Unicode space. Other tokens must agree byte
// for byte, so "Dr" does not match "DR".
bool lexicon_token_equal(const std::string& want, const char* text, size_t length) {
    if (want == " ") {
        size_t consumed = 0;
        return length && is_unicode_space(utf8_next_bounded(
                             reinterpret_cast<const unsigned char*>(text), length, &consumed));
    }
    return want.size() == length && !memcmp(want.data(), text, length);
}

// A leaf without a role fits everywhere; one with a role needs it in the innermost role set, and
// outer sets are not consulted.
bool lexicon_role_ok(const pls_node& leaf, const lexicon_context* c) {
    if (!leaf.has_role) return true;
    if (c->roles.empty()) return false;
    const auto& innermost = c->roles.back();
    return std::find(innermost.begin(), innermost.end(), leaf.role) != innermost.end();
}

// Follows the token chains from the token at index at, with depth tokens matched so far, and
// leaves the best leaf in *best. The first token is matched by the caller through the entry, hence
// a starting depth of 1.
void lexicon_search(const std::vector<pls_node>& nodes, const positioned_text* t,
                    const std::vector<text_token>& tokens, size_t at, size_t depth,
                    bool inside_sub, const lexicon_context* c, lexicon_match* best) {
    for (const pls_node& n : nodes) {
        if (n.kind == PLS_PATH) {
            const size_t k = at + depth;
            if (k < tokens.size() && lexicon_token_equal(n.token, t->text + tokens[k].start,
                                                         tokens[k].length))
                lexicon_search(n.children, t, tokens, at, depth + 1, inside_sub, c, best);
            continue;
        }
        // Inside a substitution just phonemes apply. This also stops an alias from being replaced
        // by another alias, so the recursion in lexicon_apply_inner ends after one level.
        if (n.kind != PLS_PHONEME && inside_sub) continue;
        if (!lexicon_role_ok(n, c)) continue;
        const pls_node* kept = best->leaf;
        // Preference counts before role: a preferred leaf beats a leaf with a role that is not
        // preferred. On a tie the leaf reached first stays, whatever number of tokens it covers.
        const bool better = !kept || (n.prefer && !kept->prefer) ||
                            (n.prefer == kept->prefer && n.has_role && !kept->has_role);
        if (better) {
            best->leaf = &n;
            best->tokens = depth;
        }
    }
}

// A lexicon for "en" serves "en-GB", but one for "en-US" serves neither "en-GB" nor "en". If
// either side names no language, the lexicon is usable.
bool lexicon_language_ok(const pls_lexicon* l, const char* language) {
    if (l->language.empty() || !language || !*language) return true;
    if (!strcasecmp(l->language.c_str(), language)) return true;
    if (l->language.find('-') != std::string::npos) return false;
    const char* dash = strchr(language, '-');
    const size_t n = dash ? static_cast<size_t>(dash - language) : strlen(language);
    return l->language.size() == n && !strncasecmp(l->language.c_str(), language, n);
}

// Moves the pending plain text to the output and gives up ownership of it. It is appended to a
// preceding plain piece where there is one, and an empty text is freed.
void lexicon_flush(std::vector<lexicon_piece>* out, positioned_text** pending) {
    if (!*pending) return;
    if ((*pending)->length == 0) {
        ptext_free(*pending);
    } else if (!out->empty() && out->back().kind == LEXICON_PLAIN) {
        ptext_append_range(out->back().text, *pending, 0, (*pending)->length);
        ptext_free(*pending);
    } else {
        out->push_back({LEXICON_PLAIN, *pending});
    }
    *pending = nullptr;
}

void lexicon_pending_add(positioned_text** pending, const positioned_text* t, size_t from,
                         size_t n) {
    if (!n) return;
    // The new text starts empty but with the span of the first range, so it has a source position
    // from the start.
    if (!*pending) *pending = ptext_new_spanned("", 0, ptext_span(t, from, n));
    ptext_append_range(*pending, t, from, n);
}

// The lexicons to try in order, of those in play (*any) the ones for the language.
std::vector<pls_lexicon*> lexicon_in_play(lexicon_context* c, const char* language,
                                          tts_langdat* setup, bool* any) {
    // Order decides the winner, since the first lexicon with a match is used. Named lexicons
    // chosen by a role come first, then the active ones from the latest back, then the automatic
    // ones, then those of the language data.
    std::vector<pls_lexicon*> order;
    if (!c->roles.empty()) {
        const std::string prefix = SSML_EXT_NS "^";
        for (const std::string& role : c->roles.back()) {
            if (role.compare(0, prefix.size(), prefix)) continue;
            const char* rest = role.c_str() + prefix.size();
            for (pls_lexicon* l : c->named)
                if (!strcasecmp(l->name.c_str(), rest)) order.push_back(l);
        }
    }
    for (auto it = c->active.rbegin(); it != c->active.rend(); ++it) order.push_back(*it);
    for (auto it = c->automatic.rbegin(); it != c->automatic.rend(); ++it) order.push_back(*it);
    if (setup && setup->pls)
        for (int i = 0; i < ufw_array_size(setup->pls); ++i)
            order.push_back(*static_cast<pls_lexicon**>(ufw_array_at(setup->pls, i)));
    *any = !order.empty();
    // Filtering comes after *any is set, so lexicons that all fail on language still count as
    // being in play.
    std::vector<pls_lexicon*> usable;
    for (pls_lexicon* l : order)
        if (lexicon_language_ok(l, language)) usable.push_back(l);
    return usable;
}

// Scans left to right and replaces matches without overlap. In "say tomato now" a phoneme entry
// for "tomato" covers bytes 4 to 10, giving plain "say ", the phoneme piece and plain " now".
// Returns whether anything matched; *out receives the text either way.
bool lexicon_apply_inner(lexicon_context* c, const positioned_text* t, bool inside_sub,
                         const char* language, const std::vector<pls_lexicon*>& lexicons,
                         std::vector<lexicon_piece>* out) {
    const std::vector<text_token> tokens = lexicon_text_tokens(t);
    positioned_text* pending = nullptr;
    size_t copied = 0;
    bool matched = false;
    size_t i = 0;
    while (i < tokens.size()) {
        lexicon_match m;
        const std::string first(t->text + tokens[i].start, tokens[i].length);
        // The first lexicon that yields a leaf wins, even if a later one holds a preferred leaf.
        for (pls_lexicon* l : lexicons) {
            if (const pls_entry* e = pls_find_entry(l, first))
                lexicon_search(e->nodes, t, tokens, i, 1, inside_sub, c, &m);
            if (m.leaf) break;
        }
        if (!m.leaf) {
            ++i;
            continue;
        }
        matched = true;
        const size_t start = tokens[i].start;
        const size_t end = tokens[i + m.tokens - 1].start + tokens[i + m.tokens - 1].length;
        // Source text up to copied has been dealt with; the gap before this match goes out as
        // plain text first.
        lexicon_pending_add(&pending, t, copied, start - copied);
        // The replacement carries the span of the words it stands for, so positions still refer to
        // the source.
        const ptext_span_t span = ptext_span(t, start, end - start);
        positioned_text* repl =
            ptext_new_spanned(m.leaf->text.data(), m.leaf->text.size(), span);
        if (m.leaf->kind == PLS_ALIAS) {
            std::vector<lexicon_piece> inner;
            // The alias text is searched once more so that its words can receive phonemes. On a
            // match the inner pieces, with ownership of their texts, move to the output.
            if (lexicon_apply_inner(c, repl, true, language, lexicons, &inner)) {
                lexicon_flush(out, &pending);
                for (auto& p : inner) out->push_back(p);
                ptext_free(repl);
            } else {
                // Without a match the inner list just holds a plain copy. The alias joins the
                // pending text instead, so "Dr." with the alias "Doctor" before " Smith" ends as
                // the single piece "Doctor Smith".
                lexicon_pieces_free(&inner);
                lexicon_pending_add(&pending, repl, 0, repl->length);
                ptext_free(repl);
            }
        } else {
            lexicon_flush(out, &pending);
            out->push_back({m.leaf->kind == PLS_SSML ? LEXICON_SSML : LEXICON_PHONEME, repl});
        }
        copied = end;
        // Continues after the whole match, so its tokens cannot start another one.
        i += m.tokens;
    }
    lexicon_pending_add(&pending, t, copied, t->length - copied);
    lexicon_flush(out, &pending);
    return matched;
}

}  // namespace

std::vector<std::string> pls_tokenize(const char* text, size_t length) {
    positioned_text* t = ptext_new(0, text, length);
    std::vector<std::string> out;
    for (const text_token& k : lexicon_text_tokens(t)) out.emplace_back(text + k.start, k.length);
    ptext_free(t);
    return out;
}

pls_lexicon* pls_lexicon_new(void) { return new pls_lexicon; }

void pls_lexicon_free(pls_lexicon* l) { delete l; }

void pls_lexicon_set_name(pls_lexicon* l, const char* name) { l->name = name ? name : ""; }

// Adds one chain ending in a leaf. "New York" is stored under the entry "New" as path " ", path
// "York", leaf. Entries are shared by first token, but the paths below are not merged, so
// insertion order survives for lexicon_search.
void pls_lexicon_insert(pls_lexicon* l, const std::vector<std::string>& tokens, const char* role,
                        int kind, const char* text, bool prefer) {
    if (tokens.empty()) return;
    pls_entry* e = pls_find_entry(l, tokens[0]);
    if (!e) {
        // Inserting at the lower bound keeps the byte order that pls_find_entry needs.
        auto it = std::lower_bound(
            l->entries.begin(), l->entries.end(), tokens[0],
            [](const pls_entry& x, const std::string& t) { return x.first < t; });
        e = &*l->entries.insert(it, pls_entry{tokens[0], {}});
    }
    std::vector<pls_node>* level = &e->nodes;
    for (size_t i = 1; i < tokens.size(); ++i) {
        pls_node path;
        path.token = tokens[i];
        level->push_back(std::move(path));
        // Moving down is sound because later additions go into the child vector and leave this
        // level alone.
        level = &level->back().children;
    }
    pls_node leaf;
    leaf.kind = kind;
    leaf.has_role = role != nullptr;
    leaf.role = role ? role : "";
    leaf.text = text ? text : "";
    leaf.prefer = prefer;
    level->push_back(std::move(leaf));
}

void pls_lexicon_dump(const pls_lexicon* l, FILE* out) {
    if (l->entries.empty()) {
        fputs("Lexicon is empty\n", out);
        return;
    }
    for (const pls_entry& e : l->entries) {
        fprintf(out, "%*c[%s]\n", 1, ' ', e.first.c_str());
        pls_dump_nodes(e.nodes, 1, out);
    }
}

pls_lexicon* pls_parse(const char* bytes, size_t length, const char* default_language,
                       input_message** messages, int flags) {
    if (!pls_token_regex()) {
        tts_set_error_fmt(10, "Token regex compile error: %s", "cannot compile");
        return nullptr;
    }
    pls_reader r;
    r.lexicon = pls_lexicon_new();
    r.flags = flags;
    r.default_language = default_language ? default_language : "";
    r.document = bytes;
    r.document_length = length;
    // A parser without namespace processing, since the reader resolves prefixes itself and must
    // see unbound ones to report them.
    r.parser = XML_ParserCreate(nullptr);
    XML_SetUserData(r.parser, &r);
    XML_SetElementHandler(r.parser, pls_start, pls_end);
    XML_SetCharacterDataHandler(r.parser, pls_characters);
    XML_SetUnknownEncodingHandler(r.parser, xml_foreign_encoding, nullptr);
    // XML_Parse takes an int length, so larger input counts as an error without being parsed.
    const XML_Status status =
        length > static_cast<size_t>(INT32_MAX)
            ? XML_STATUS_ERROR
            : XML_Parse(r.parser, bytes, static_cast<int>(length), XML_TRUE);
    bool failed = status != XML_STATUS_OK || r.depth > kPlsMaxDepth;
    if (failed && !r.stopped) {
        const XML_Error err = XML_GetErrorCode(r.parser);
        if (err == XML_ERROR_JUNK_AFTER_DOC_ELEMENT) {
            pls_message(&r, 8, "Unexpected data after document element");
        } else {
            const std::string text = r.depth > kPlsMaxDepth ? std::string("Elements nested too deeply")
                                                            : pls_error_text(err);
            pls_message(&r, 8, "%s%s", text.substr(0, 1).c_str(), text.substr(1).c_str());
        }
    }
    XML_ParserFree(r.parser);
    // Lexemes completed before an error are kept unless PLS_STRICT is set; without any entry a
    // failed parse gives null. An error-free document without lexemes still gives an empty
    // lexicon.
    if (failed && (r.lexicon->entries.empty() || (flags & PLS_STRICT))) {
        pls_lexicon_free(r.lexicon);
        r.lexicon = nullptr;
    }
    if (messages)
        message_list_append(messages, r.messages);
    else
        message_list_free(r.messages);
    return r.lexicon;
}

// Returns null if the token expression cannot be compiled, as no text could then be matched.
lexicon_context* lexicon_context_new(tts_voice* voice) {
    if (!pls_token_regex()) return nullptr;
    auto* c = new lexicon_context;
    lexicon_context_set_voice(c, voice);
    return c;
}

// The context just refers to lexicons and the voice; neither is freed here.
void lexicon_context_free(lexicon_context* c) { delete c; }

// Rebuilds the lists that depend on the voice and leaves active lexicons and roles as they are. A
// null voice leaves both rebuilt lists empty.
void lexicon_context_set_voice(lexicon_context* c, tts_voice* voice) {
    c->voice = voice;
    c->automatic.clear();
    c->named.clear();
    if (!voice) return;
    // Each array is added backwards because automatic is read from its end, so lexicons within an
    // array are tried in array order.
    tts_langdat* own = voice->settings ? voice->settings->voice_langdat : nullptr;
    // Tried from the end: the host's lexicons first, then the unnamed ones of the voice's data.
    if (own && own->pls)
        for (int i = ufw_array_size(own->pls) - 1; i >= 0; --i)
            c->automatic.push_back(*static_cast<pls_lexicon**>(ufw_array_at(own->pls, i)));
    if (voice->settings && voice->settings->lexicons)
        for (int i = ufw_array_size(voice->settings->lexicons) - 1; i >= 0; --i)
            c->automatic.push_back(static_cast<tts_pls_slot*>(
                                       ufw_array_at(voice->settings->lexicons, i))->lexicon);
    if (own && own->named_pls)
        for (int i = 0; i < ufw_array_size(own->named_pls); ++i)
            c->named.push_back(*static_cast<pls_lexicon**>(ufw_array_at(own->named_pls, i)));
}

std::vector<lexicon_piece> lexicon_apply(lexicon_context* c, const positioned_text* text,
                                         bool inside_subdocument, const char* language) {
    std::vector<lexicon_piece> out;
    tts_langdat* setup = c->voice && language && *language
                             ? voice_langdat_for_code(c->voice, language)
                             : nullptr;
    bool any = false;
    const std::vector<pls_lexicon*> lexicons = lexicon_in_play(c, language, setup, &any);
    // An empty result tells the caller that no lexicon is in play. If some are but none suits the
    // language, a text that is not empty comes back as one plain piece.
    if (!any) return out;
    lexicon_apply_inner(c, text, inside_subdocument, language, lexicons, &out);
    return out;
}

void lexicon_pieces_free(std::vector<lexicon_piece>* pieces) {
    // The pieces own their texts; clearing the list afterwards prevents a second free through it.
    for (auto& p : *pieces) ptext_free(p.text);
    pieces->clear();
}
