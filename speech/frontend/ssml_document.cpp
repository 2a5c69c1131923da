// SSML documents: their life cycle and messages, the preparation for a voice, and the decoding
// of character and entity references in text nodes.
#include "ssml_document.h"

#include <cctype>
#include <cstring>

#include "chunking.h"
#include "pls_lexicon.h"
#include "tts_fetch.h"
#include "tts_voice.h"
#include "ufw_support.h"

namespace {

// Releases what the document owns and nulls the pointers, the fetcher included, so a document that
// lives on needs a new one, as ssml_document_reset gives it.
void document_clear(ssml_document* d) {
    fetch_free(d->fetch);
    d->fetch = nullptr;
    tree_free(d->tree);
    d->tree = nullptr;
    for (ssml_lexicon_ref* r : d->lexicons) {
        pls_lexicon_free(r->lexicon);
        delete r;
    }
    d->lexicons.clear();
    d->marks.clear();
    for (auto& e : d->audio_cache) ufw_wave_free(e.second);
    d->audio_cache.clear();
    message_list_free(d->messages);
    message_list_free(d->taken_message);
    d->messages = nullptr;
    d->taken_message = nullptr;
}

// Appends a code point in UTF-8 carrying the span of the reference it came from.
void decode_emit_cp(text_builder* b, long cp, const ptext_span_t& span) {
    // Zero, negative and out-of-range values become U+FFFD, the replacement character.
    if (cp <= 0 || cp > 0x10FFFF) cp = 0xFFFD;
    char buf[8];
    const int n = ufw_utf8_encode(static_cast<int>(cp), buf);
    tbuild_emit_spanned(b, buf, static_cast<size_t>(n), &span);
}

// Length of a character reference at p ("&#...;" or "&#x...;"), 0 when there is none; the code
// point goes to *cp.
size_t decode_char_ref(const char* p, const char* end, long* cp) {
    const bool hex = end - p > 3 && (p[2] == 'x' || p[2] == 'X');
    const char* q = p + (hex ? 3 : 2);
    long v = 0;
    const char* digits = q;
    while (q < end && (hex ? isxdigit(static_cast<unsigned char>(*q))
                           : isdigit(static_cast<unsigned char>(*q)))) {
        const int d = isdigit(static_cast<unsigned char>(*q)) ? *q - '0'
                                                              : (tolower(*q) - 'a' + 10);
        // The value stops growing once past 0x10FFFF, so a long digit string cannot overflow; its
        // digits are still consumed and decode_emit_cp replaces the value.
        if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + d;
        ++q;
    }
    // "&#x41;" sets the code point to 65 and returns 6; "&#;" and a reference without its
    // semicolon return 0.
    if (q == digits || q >= end || *q != ';') return 0;
    *cp = v;
    return static_cast<size_t>(q + 1 - p);
}

// Length of a named reference at p, counting the ampersand and the semicolon, or 0 when there is
// none: "&amp;" gives 5. The name is not looked up here.
size_t decode_entity_ref(const char* p, const char* end) {
    const char* q = p + 1;
    if (q >= end || !xml_is_name_start(xml_next_char(&q, end))) return 0;
    for (;;) {
        const char* r = q;
        if (r >= end || !xml_is_name_char(xml_next_char(&r, end))) break;
        q = r;
    }
    return q < end && *q == ';' ? static_cast<size_t>(q + 1 - p) : 0;
}

// Searches the children of an element for marks named `name`: the count of hits and the hit.
int find_mark_in(ssml_node* element, const char* name, ssml_node** hit) {
    int hits = 0;
    for (ssml_node* c = element->first_child; c; c = c->next) {
        if (c->kind == SSML_TEXT) continue;
        ssml_node* found = nullptr;
        if (c->kind == SSML_MARK) {
            const char* n = node_attr_get(c, "name");
            if (n && !strcmp(n, name)) found = c;
        } else {
            ssml_node* inner = nullptr;
            // A nested element adds one hit at most, and only if its own subtree yields exactly
            // one.
            if (find_mark_in(c, name, &inner) == 1) found = inner;
        }
        if (found) {
            ++hits;
            *hit = found;
        }
    }
    return hits;
}

}  // namespace

ssml_document* ssml_document_new(void) {
    auto* d = new ssml_document;
    d->fetch = fetch_new();
    return d;
}

void ssml_document_reset(ssml_document* d) {
    document_clear(d);
    d->fetch = fetch_new();
    d->version = 0;
    d->encoding.clear();
    d->conversion_state[1] = 1;
    // This is 57,600,000 samples: an hour at 16000 Hz but 20 minutes at 48000 Hz, since
    // ssml_audio_process charges samples and not seconds.
    d->audio_budget_left = 16000.0 * 3600.0;
    d->said_no_namespace = d->said_unbound = d->said_root = d->said_lookup = false;
}

void ssml_document_free(ssml_document* d) {
    if (!d) return;
    document_clear(d);
    delete d;
}

void ssml_document_set_encoding(ssml_document* d, const char* name) {
    d->encoding = name ? name : "";
}

void ssml_document_set_entity_limit(ssml_document* d, tts_voice* voice) {
    d->entity_limit =
        ufw_featset_get_int_or(tts_voice_features(voice), "eng_xml_entity_expansion_limit", 100);
}

void ssml_add_message(ssml_document* d, uint32_t position, int line, int code, const char* format,
                      ...) {
    va_list args;
    va_start(args, format);
    message_list_append(&d->messages, message_newv(position, line, code, format, args));
    va_end(args);
}

void ssml_element_message(ssml_document* d, const ssml_node* element, int code,
                          const char* format, ...) {
    va_list args;
    va_start(args, format);
    message_list_append(&d->messages, message_newv(element->start_tag.start,
                                                   element->line < 0 ? 0 : element->line, code,
                                                   format, args));
    va_end(args);
}

// Takes a text node from stage 0 to 1 by converting its bytes from the document's encoding, UTF-8
// when none is set. The stage moves on even when the node has no text.
void ssml_text_convert(ssml_document* d, ssml_node* node) {
    if (node->kind != SSML_TEXT || node->stage != 0) return;
    node->stage = 1;
    if (!node->text) return;
    size_t split = 0;
    positioned_text* chunk = convert_input_chunk(node->text, d->encoding.empty() ? "UTF-8" : d->encoding.c_str(),
                                                 &d->conversion_state[0], &split);
    // When the conversion covers only part of the bytes, the rest move to a new node right after
    // this one. They are copied with their spans before the old text is freed.
    if (split > 0 && split < node->text->length) {
        ssml_node* rest = node_new_text();
        rest->line = node->line;
        rest->text = ptext_new_spanned("", 0, ptext_span(node->text, split, node->text->length - split));
        ptext_append_range(rest->text, node->text, split, node->text->length - split);
        node_insert_after(node, rest);
    }
    ptext_free(node->text);
    // A null chunk becomes an empty text, so the node is not left without one.
    node->text = chunk ? chunk : ptext_new(0, "", 0);
}

// The node takes over the text. Returning it lets a caller insert the next piece after it, as
// ssml_text_apply_rules does to keep text order.
ssml_node* ssml_insert_text(ssml_node* at, positioned_text* text, int stage, int next_rule) {
    ssml_node* node = node_new_text();
    node->text = text;
    node->stage = stage;
    node->next_rule = next_rule;
    node->line = at->line;
    node_insert_after(at, node);
    return node;
}

// Parses the fragment into a subtree, gives its text nodes next_rule and then links it after the
// given node. If parsing yields nothing, that node is returned and nothing is linked. The fragment
// remains the caller's to free.
ssml_node* ssml_insert_fragment(ssml_document* d, ssml_node* at, const positioned_text* fragment,
                                int stage, int next_rule) {
    ssml_node* speak = ssml_parse_subdocument(d, fragment, stage);
    if (!speak) return at;
    for (ssml_node* x = node_next_text(speak); x; x = node_next_text(x)) {
        const ssml_node* up = x;
        while (up && up != speak) up = up->parent;
        if (!up) break;
        x->next_rule = next_rule;
    }
    node_insert_after(at, speak);
    return speak;
}

void ssml_text_decode(ssml_document* d, ssml_node* node) {
    if (node->kind != SSML_TEXT || node->stage != 1) return;
    node->stage = 2;
    // With decoding switched off the node still counts as done, because its stage is already 2.
    if (!d->conversion_state[1] || !node->text) return;
    const positioned_text* t = node->text;
    const char* s = t->text;
    const char* end = s + t->length;
    text_builder b;
    tbuild_begin_source(&b, t);
    size_t i = 0;
    while (i < t->length) {
        if (s[i] != '&') {
            // Kept bytes are counted, not copied, until the first reference, so a text without
            // references yields no new text at the end.
            tbuild_keep(&b, 1);
            ++i;
            continue;
        }
        long cp = 0;
        size_t n = 0;
        if (end - (s + i) > 1 && s[i + 1] == '#') {
            n = decode_char_ref(s + i, end, &cp);
            if (n) {
                const ptext_span_t span = ptext_span(t, i, n);
                // For "a&#65;b", i is 1 and n is 5: five bytes are skipped and "A" takes their
                // joint span.
                tbuild_skip(&b, n);
                decode_emit_cp(&b, cp, span);
            }
        } else if ((n = decode_entity_ref(s + i, end)) != 0) {
            const std::string name(s + i + 1, n - 2);
            // The document's own entities win over the predefined ones.
            const char* value = tree_entity(d->tree, name.c_str());
            if (!value) value = xml_predefined_entity(name.c_str());
            const ptext_span_t span = ptext_span(t, i, n);
            tbuild_skip(&b, n);
            // A name without a value disappears from the text. Values are not scanned again, so
            // "&amp;lt;" ends as "&lt;" and not as "<".
            if (value) tbuild_emit_spanned(&b, value, strlen(value), &span);
        }
        // An ampersand that starts no reference stays as ordinary text.
        if (!n) {
            tbuild_keep(&b, 1);
            n = 1;
        }
        i += n;
    }
    if (positioned_text* out = tbuild_finish(&b)) {
        ptext_free(node->text);
        node->text = out;
    }
}

void ssml_decode_all(ssml_document* d, ssml_node* element) {
    for (ssml_node* n = node_next_text(element); n; n = node_next_text(n)) {
        // Stop at the first text node outside the element.
        const ssml_node* up = n;
        while (up && up != element) up = up->parent;
        if (!up) break;
        ssml_text_decode(d, n);
    }
}

// Wraps plain bytes in a tree of one speak element with one text node, so later steps can treat
// them like parsed SSML. The bytes are copied, and positions count from 0.
void ssml_document_plain(ssml_document* d, const char* bytes, size_t length, const char* encoding,
                         const char* language) {
    tree_free(d->tree);
    d->tree = tree_new();
    ssml_node* root = node_new_element(SSML_NS "^speak", SSML_SPEAK);
    node_attr_set(root, "version", "1.1");
    node_attr_set(root, XML_NS "^lang", language ? language : "");
    d->version = 11;
    ssml_node* text = node_new_text();
    text->text = ptext_new(0, bytes, length);
    node_append_child(root, text);
    d->tree->root = root;
    d->encoding = encoding ? encoding : "UTF-8";
}

void mark_iter_init(mark_iter* it, const std::vector<ssml_mark_record>* marks) {
    it->marks = marks;
    it->next = 0;
}

// Hands out one mark per call, so call it until it returns null. The marks must be sorted by
// token_end, since the first later one ends the run: ends 3, 5 and 9 with position 5 give two
// marks and then null.
const ssml_mark_record* mark_iter_next(mark_iter* it, uint32_t position) {
    if (!it->marks || it->next >= it->marks->size()) return nullptr;
    const ssml_mark_record& m = (*it->marks)[it->next];
    if (m.token_end > position) return nullptr;
    ++it->next;
    return &m;
}

// Returns null unless find_mark_in counts exactly one hit, so an absent or ambiguous name cuts
// nothing in ssml_prepare.
ssml_node* ssml_find_mark(ssml_node* element, const char* name) {
    ssml_node* hit = nullptr;
    return find_mark_in(element, name, &hit) == 1 ? hit : nullptr;
}

// Fills in what the document leaves open from the voice and its features, then trims the tree to
// its start and end marks. Returns 1 in either case, with or without a root.
int ssml_prepare(ssml_document* d, tts_voice* voice) {
    ssml_node* root = d->tree ? d->tree->root : nullptr;
    if (!root) return 1;
    const ufw_featset* f = tts_voice_features(voice);
    if (!node_attr_get(root, XML_NS "^lang"))
        node_attr_set(root, XML_NS "^lang", voice->info->language_code);
    // A base in the document wins over the voice's setting; without either, the fetcher's base is
    // not touched.
    if (!d->tree->has_base) {
        const char* base = ufw_featset_get_string_or(f, "eng_ssml_base_uri", "");
        if (*base) {
            d->tree->base_uri = base;
            d->tree->has_base = true;
        }
    }
    if (d->tree->has_base) {
        fetch_set_base(d->fetch, d->tree->base_uri.c_str());
        fetch_set_referrer(d->fetch, d->tree->base_uri.c_str());
    }
    if (ufw_value* fn = ufw_featset_lookup(f, "eng_fetch_function")) {
        if (void* p = ufw_value_userdata(fn)) {
            ufw_value* ud = ufw_featset_lookup(f, "eng_fetch_user_data");
            fetch_set_function(d->fetch, reinterpret_cast<tts_fetch_function>(p),
                               ud ? ufw_value_userdata(ud) : nullptr);
        }
    }
    fetch_set_file_root(d->fetch, ufw_featset_get_string_or(f, "eng_fetch_file_root", ""));
    if (ufw_value* fn = ufw_featset_lookup(f, "eng_audio_attributes_function")) {
        if (void* p = ufw_value_userdata(fn)) {
            ufw_value* ud = ufw_featset_lookup(f, "eng_audio_attributes_user_data");
            d->audio_attributes_fn = reinterpret_cast<ssml_audio_attributes_fn>(p);
            d->audio_attributes_user_data = ud ? ufw_value_userdata(ud) : nullptr;
        }
    }
    // Cuts away what precedes the start mark, then looks for the end mark in what is left, so an
    // end mark that stood before the start mark no longer counts.
    if (const char* start = node_attr_get(root, "startmark"))
        if (ssml_node* m = ssml_find_mark(root, start)) node_free_preceding(m);
    if (const char* end = node_attr_get(root, "endmark"))
        if (ssml_node* m = ssml_find_mark(root, end)) node_free_following(m);
    return 1;
}
