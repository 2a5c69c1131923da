// SSML document trees, input messages, XML text helpers and in-memory RIFF/WAVE clips.
#include "ssml_tree.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ufw_support.h"

namespace {

// Decodes one UTF-8 character of at most end - p bytes; malformed bytes give themselves.
int tree_decode_utf8(const unsigned char* p, const unsigned char* end, int* length) {
    const unsigned c = p[0];
    // The high bits of the first byte give the length, and 0 marks a byte that can't start a
    // character. For 0xE2, c >> 4 is 14, so n is 3.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Testing the remaining length first keeps the loop below from reading past end. The length of
    // 1 still lets callers move on by one byte.
    if (n == 0 || end - p < n) {
        *length = 1;
        return static_cast<int>(c);
    }
    // The mask drops the length bits of the first byte. For E2 82 AC it is 0x7F >> 3 = 0x0F,
    // leaving 2; the loop then makes 2 * 64 + 2 = 130 and 130 * 64 + 44 = 8364, which is U+20AC.
    int cp = n == 1 ? static_cast<int>(c) : static_cast<int>(c & (0x7F >> n));
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return static_cast<int>(c);
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    *length = n;
    return cp;
}

// Shuts out NUL, control characters other than tab, line feed and carriage return, the surrogates
// D800 to DFFF, and FFFE and FFFF.
bool tree_xml_char_allowed(int c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Takes a node out of its parent's child list without freeing it. A node with no parent is left
// untouched, its next pointer included.
void tree_unlink(ssml_node* node) {
    ssml_node* parent = node->parent;
    if (!parent) return;
    if (parent->first_child == node) {
        parent->first_child = node->next;
    } else {
        // Siblings are linked forwards only, so the predecessor has to be searched from the first
        // child, in time linear in the number of siblings.
        ssml_node* prev = node_previous_sibling(node);
        if (prev) prev->next = node->next;
    }
    node->parent = nullptr;
    node->next = nullptr;
}

// Markup test helpers: each advances over what it reads.
const char* markup_skip_spaces(const char* p, const char* end) {
    while (p < end && xml_is_space(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Returns the position just after the longest name starting at p, or null when no name starts
// there. The scan reads ahead with q and moves p only once a character is accepted, so the result
// never lies past the first character outside the name.
const char* markup_read_name(const char* p, const char* end) {
    const char* q = p;
    if (q >= end) return nullptr;
    const int first = xml_next_char(&q, end);
    if (!xml_is_name_start(first)) return nullptr;
    p = q;
    while (p < end) {
        q = p;
        if (!xml_is_name_char(xml_next_char(&q, end))) break;
        p = q;
    }
    return p;
}

bool markup_contains(const char* p, const char* end, const char* what) {
    const size_t n = strlen(what);
    for (; p + n <= end; ++p)
        if (memcmp(p, what, n) == 0) return true;
    return false;
}

// Expects p just after the '&'. A named reference is judged by its form alone, with no lookup of
// the entity: "amp;" passes, while "T " fails because no ';' follows the name.
int markup_reference(const char* p, const char* end) {
    if (p < end && *p == '#') {
        ++p;
        if (p < end && *p == 'x') {
            ++p;
            while (p < end && isxdigit(static_cast<unsigned char>(*p))) ++p;
            return p < end && *p == ';';
        }
        const char* digits = p;
        while (p < end && isdigit(static_cast<unsigned char>(*p))) ++p;
        return p > digits && p < end && *p == ';';
    }
    const char* q = markup_read_name(p, end);
    return q && q < end && *q == ';';
}

// Expects p just after "<!--" and looks for the first '>' that follows a run of two or more
// hyphens.
int markup_comment(const char* p, const char* end) {
    while (p < end) {
        if (*p != '-') {
            ++p;
            continue;
        }
        int run = 0;
        while (p < end && *p == '-') ++run, ++p;
        if (p >= end) return 0;
        // The run must be exactly two long, so "a -->" is a comment and "a --->" is not. A single
        // hyphen before '>' counts as comment text and the scan goes on.
        if (*p == '>' && run >= 2) return run == 2;
    }
    return 0;
}

// Accepts a name followed by quoted attributes up to '>' or "/>". For "br/>" the name ends at '/',
// and the first pass of the loop returns 1. Whether the element is known or ever closed plays no
// part.
int markup_start_tag(const char* p, const char* end) {
    p = markup_read_name(p, end);
    if (!p) return 0;
    for (;;) {
        const char* q = markup_skip_spaces(p, end);
        if (q < end && *q == '>') return 1;
        if (q + 1 < end && q[0] == '/' && q[1] == '>') return 1;
        if (q == p) return 0;  // an attribute needs a space before it
        const char* name_end = markup_read_name(q, end);
        if (!name_end) return 0;
        q = markup_skip_spaces(name_end, end);
        if (q >= end || *q != '=') return 0;
        q = markup_skip_spaces(q + 1, end);
        if (q >= end || (*q != '"' && *q != '\'')) return 0;
        const char quote = *q++;
        while (q < end && *q != quote) ++q;
        if (q >= end) return 0;
        // Leaving p right after the closing quote makes the next pass demand a space, so
        // b="1"c="2" is refused.
        p = q + 1;
    }
}

uint16_t clip_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift, since shifting an int byte of 0x80 or more by
// 24 would reach the sign bit. Both readers take the low byte first, as RIFF stores it.
uint32_t clip_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

ssml_node* node_new_element(const char* name, int kind) {
    auto* n = new ssml_node;
    n->kind = kind;
    n->name = name ? name : "";
    return n;
}

ssml_node* node_new_text(void) { return new ssml_node; }

ssml_tree* tree_new(void) { return new ssml_tree; }

// Deleting the tree doesn't release its nodes, because root is a plain pointer, so the root is
// freed first.
void tree_free(ssml_tree* tree) {
    if (!tree) return;
    if (tree->root) node_free(tree->root);
    delete tree;
}

// Keeps one entry per name: a second definition overwrites the value of the first and leaves its
// place in the list.
void tree_set_entity(ssml_tree* tree, const char* name, const char* value) {
    for (auto& e : tree->entities)
        if (e.first == name) {
            e.second = value;
            return;
        }
    tree->entities.emplace_back(name, value);
}

// The result points into the stored string, so a later tree_set_entity on the same tree can
// invalidate it.
const char* tree_entity(const ssml_tree* tree, const char* name) {
    if (!tree) return nullptr;
    for (const auto& e : tree->entities)
        if (e.first == name) return e.second.c_str();
    return nullptr;
}

// Returns the child that was last before the call, or null if the node is now the only one. The
// node's parent and next are overwritten without unlinking, so it must not be in another child
// list.
ssml_node* node_append_child(ssml_node* parent, ssml_node* node) {
    node->parent = parent;
    node->next = nullptr;
    ssml_node* last = node_last_child(parent);
    if (last)
        last->next = node;
    else
        parent->first_child = node;
    return last;
}

void node_insert_after(ssml_node* node, ssml_node* added) {
    added->parent = node->parent;
    // The new node must take over the old successor before node->next is changed, or the rest of
    // the list would be lost.
    added->next = node->next;
    node->next = added;
}

// Returns null for a first child as well as for a node without a parent.
ssml_node* node_previous_sibling(const ssml_node* node) {
    if (!node->parent || node->parent->first_child == node) return nullptr;
    ssml_node* c = node->parent->first_child;
    while (c && c->next != node) c = c->next;
    return c;
}

ssml_node* node_last_child(const ssml_node* element) {
    ssml_node* c = element->first_child;
    while (c && c->next) c = c->next;
    return c;
}

// Walks in document order: down into the first child if there is one, otherwise to the next
// sibling of the nearest node upwards that has one. The start node itself is never returned, and
// the walk can leave its subtree; null means that no text follows.
ssml_node* node_next_text(const ssml_node* node) {
    const ssml_node* n = node;
    for (;;) {
        if (n->kind != SSML_TEXT && n->first_child) {
            n = n->first_child;
        } else {
            while (n && !n->next) n = n->parent;
            if (!n) return nullptr;
            n = n->next;
        }
        if (n->kind == SSML_TEXT) return const_cast<ssml_node*>(n);
    }
}

// Follows last children downwards. If the path ends at an element without children, that element
// is returned instead of a text node, so callers must check the kind.
ssml_node* node_last_text(ssml_node* element) {
    ssml_node* last = node_last_child(element);
    if (!last) return element;
    if (last->kind == SSML_TEXT) return last;
    return node_last_text(last);
}

// Frees a node with its whole subtree. Unlinking comes first, so the parent's list never keeps a
// pointer to freed memory and node_free_children can keep asking for the first child until none is
// left.
void node_free(ssml_node* node) {
    if (!node) return;
    tree_unlink(node);
    if (node->kind == SSML_TEXT) {
        ptext_free(node->text);
    } else {
        node_free_children(node);
    }
    delete node;
}

void node_free_children(ssml_node* element) {
    // Iterative over siblings; depth follows the document's nesting, which the parser bounds.
    while (ssml_node* c = element->first_child) node_free(c);
}

// Removes what comes after the node in document order by clearing the later siblings at each level
// up to the root. The node, its own subtree and its ancestors stay.
void node_free_following(ssml_node* node) {
    for (ssml_node* n = node; n && n->parent; n = n->parent)
        while (n->next) node_free(n->next);
}

// The mirror of node_free_following: at each level, first children are freed until the node or
// ancestor on the path is itself the first child.
void node_free_preceding(ssml_node* node) {
    for (ssml_node* n = node; n && n->parent; n = n->parent)
        while (n->parent->first_child != n) node_free(n->parent->first_child);
}

// Puts the children in the element's place, in order, then frees the element. In a, E(b, c), d the
// list becomes a, E, b, c, d and finally a, b, c, d.
void node_unwrap(ssml_node* element) {
    ssml_node* at = element;
    while (ssml_node* c = element->first_child) {
        // The child is detached before it is inserted elsewhere. Once the loop ends the element
        // has no children, so node_free deletes only the element.
        element->first_child = c->next;
        node_insert_after(at, c);
        // Moving the insertion point on to the child just placed keeps the order; inserting after
        // the element each time would reverse it.
        at = c;
    }
    node_free(element);
}

// A null result means that the attribute is absent, while a present but empty one gives "". The
// pointer lasts only until the attributes change.
const char* node_attr_get(const ssml_node* element, const char* name) {
    if (!element) return nullptr;
    for (const auto& a : element->attributes)
        if (a.first == name) return a.second.c_str();
    return nullptr;
}

void node_attr_set(ssml_node* element, const char* name, const char* value) {
    for (auto& a : element->attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    element->attributes.emplace_back(name, value);
}

void node_attr_remove(ssml_node* element, const char* name) {
    for (auto it = element->attributes.begin(); it != element->attributes.end(); ++it)
        if (it->first == name) {
            element->attributes.erase(it);
            return;
        }
}

// The search begins at the node itself and the nearest value wins, even an empty one.
const char* node_attr_inherited(const ssml_node* node, const char* name) {
    for (const ssml_node* n = node; n; n = n->parent)
        if (n->kind != SSML_TEXT)
            if (const char* v = node_attr_get(n, name)) return v;
    return nullptr;
}

// Like node_attr_inherited, but elements of other kinds are passed over.
const char* node_attr_in_kind(const ssml_node* node, int kind, const char* name) {
    for (const ssml_node* n = node; n; n = n->parent)
        if (n->kind == kind)
            if (const char* v = node_attr_get(n, name)) return v;
    return nullptr;
}

const char* node_local_name(const ssml_node* element) {
    // The last caret is the separator, so one inside the namespace URI does no harm. A name
    // without a caret is returned whole.
    const char* caret = strrchr(element->name.c_str(), '^');
    return caret ? caret + 1 : element->name.c_str();
}

// Recurses through the subtree. Attribute values and text are escaped on the way out, text nodes
// without text add nothing, and an element without children is closed with "/>".
std::string node_serialize(const ssml_node* element) {
    if (!element) return "";
    std::string out = "<" + element->name;
    for (const auto& a : element->attributes)
        out += " " + a.first + "=\"" + xml_escape_string(a.second.c_str()) + "\"";
    if (!element->first_child) return out + "/>";
    out += ">";
    for (const ssml_node* c = element->first_child; c; c = c->next)
        out += c->kind == SSML_TEXT ? (c->text ? xml_escape(c->text->text, c->text->length) : "")
                                    : node_serialize(c);
    return out + "</" + element->name + ">";
}

// Formats in two passes, one to measure and one to write. An empty result or a formatting error
// leaves the text empty, and message_list_join then skips the message.
input_message* message_newv(uint32_t position, int line, int code, const char* format,
                            va_list args) {
    auto* m = new input_message;
    m->position = position;
    m->line = line;
    m->code = code;
    va_list copy;
    // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
    // real write.
    va_copy(copy, args);
    const int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        m->text.resize(static_cast<size_t>(n));
        vsnprintf(m->text.data(), static_cast<size_t>(n) + 1, format, args);
    }
    return m;
}

input_message* message_new(uint32_t position, int line, int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    input_message* m = message_newv(position, line, code, format, args);
    va_end(args);
    return m;
}

input_message* message_list_last(input_message* list) {
    while (list && list->next) list = list->next;
    return list;
}

// Takes the address of the list head because appending to an empty list has to set it. The message
// joins the list by pointer and is later deleted by message_list_free.
void message_list_append(input_message** list, input_message* message) {
    if (input_message* last = message_list_last(*list))
        last->next = message;
    else
        *list = message;
}

std::string message_list_join(const input_message* list) {
    std::string out;
    for (const input_message* m = list; m; m = m->next) {
        if (m->text.empty()) continue;
        // The separator depends on the output so far, so skipped messages leave no blank lines.
        if (!out.empty()) out += '\n';
        out += m->text;
    }
    return out;
}

void message_list_free(input_message* list) {
    while (list) {
        input_message* next = list->next;
        delete list;
        list = next;
    }
}

int xml_is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int xml_is_name_start(int c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

int xml_is_name_char(int c) {
    return xml_is_name_start(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Returns 0 at the end without moving the cursor. As 0 is not a name character, the name scans
// stop there by themselves.
int xml_next_char(const char** cursor, const char* end) {
    if (*cursor >= end) return 0;
    int n = 0;
    const int cp = tree_decode_utf8(reinterpret_cast<const unsigned char*>(*cursor),
                                    reinterpret_cast<const unsigned char*>(end), &n);
    *cursor += n;
    return cp;
}

// Returns null when every character is valid, so the caller can go on using its own text.
// Otherwise the result is a new text in which each bad character or malformed byte has become one
// space.
positioned_text* xml_replace_invalid_chars(const positioned_text* text) {
    positioned_text* out = nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(text->text);
    const auto* end = p + text->length;
    size_t i = 0, copied = 0;
    while (p + i < end) {
        int n = 0;
        const int cp = tree_decode_utf8(p + i, end, &n);
        // A decoded value of 0x80 or more needs at least two bytes, so a length of 1 here means
        // that the byte was malformed.
        const bool bad = !tree_xml_char_allowed(cp) || (cp >= 0x80 && n == 1);
        if (bad) {
            if (!out) out = ptext_new_spanned("", 0, {text->lowest, text->highest});
            ptext_append_range(out, text, copied, i - copied);
            // The space gets the span of the bytes it replaces, so positions still refer to the
            // input even when three bytes shrink to one.
            ptext_append(out, " ", 1, ptext_span(text, i, static_cast<size_t>(n)));
            copied = i + static_cast<size_t>(n);
        }
        i += static_cast<size_t>(n);
    }
    if (out) ptext_append_range(out, text, copied, text->length - copied);
    return out;
}

// Works byte by byte. That suits UTF-8, since the bytes of a multibyte character are all 0x80 or
// more and can't be mistaken for markup.
std::string xml_escape(const char* bytes, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        switch (bytes[i]) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out += bytes[i];
        }
    }
    return out;
}

std::string xml_escape_string(const char* text) { return xml_escape(text, strlen(text)); }

const char* xml_predefined_entity(const char* name) {
    static const char* const kNames[][2] = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"apos", "'"}, {"quot", "\""}};
    for (const auto& e : kNames)
        if (!strcasecmp(name, e[0])) return e[1];
    return nullptr;
}

// The first '<' or '&' alone decides. In "AT&T <b>" the '&' is met first, "T " is no reference,
// and the answer is 0 although a tag follows.
int text_looks_like_markup(const char* text, size_t length) {
    const char* end = text + length;
    const char* p = text;
    while (p < end && *p != '<' && *p != '&') ++p;
    if (p >= end) return 0;
    if (*p == '&') return markup_reference(p + 1, end);
    ++p;
    const auto starts = [&](const char* what) {
        const size_t n = strlen(what);
        return static_cast<size_t>(end - p) >= n && memcmp(p, what, n) == 0;
    };
    if (starts("!--")) return markup_comment(p + 3, end);
    if (starts("![CDATA[")) return markup_contains(p + 8, end, "]]>");
    if (starts("!DOCTYPE")) {
        const char* q = p + 8;
        const char* r = markup_skip_spaces(q, end);
        // At least one space and then the start of a name must follow the keyword; the rest of the
        // declaration is not examined.
        if (r == q || r >= end) return 0;
        return xml_is_name_start(xml_next_char(&r, end));
    }
    if (starts("?")) return markup_contains(p + 1, end, "?>");
    return markup_start_tag(p, end);
}

// Fills the wave only on success; each failure returns before it is touched. A missing RIFF mark
// gives 1, and everything else that can't be read gives 2.
int wav_clip_read(ufw_wave* wave, const uint8_t* bytes, size_t length) {
    if (length < 4 || memcmp(bytes, "RIFF", 4) != 0) return 1;
    if (length < 36 || memcmp(bytes + 8, "WAVE", 4) != 0 || memcmp(bytes + 12, "fmt ", 4) != 0)
        return 2;
    const uint32_t fmt_size = clip_u32(bytes + 16);
    // Only format 1, which is PCM, with a single channel is accepted.
    if (clip_u16(bytes + 20) != 1 || clip_u16(bytes + 22) != 1) return 2;
    const uint32_t rate = clip_u32(bytes + 24);
    // The format chunk's body starts at byte 20, so a usual size of 16 puts the next chunk at 36.
    size_t at = 20 + static_cast<size_t>(fmt_size);
    while (at < length && length - at >= 4) {
        if (memcmp(bytes + at, "data", 4) == 0 && length - at >= 8) {
            const size_t size = clip_u32(bytes + at + 4);
            // A clip cut short is still used: if the header claims 1000 bytes and 601 remain, 300
            // samples are read and the odd byte is dropped.
            const size_t have = std::min(size, length - at - 8);
            const size_t count = have / 2;
            if (count > static_cast<size_t>(INT32_MAX)) return 2;
            ufw_wave_resize(wave, static_cast<int>(count), 1);
            memcpy(wave->samples, bytes + at + 8, count * 2);
            wave->sample_rate = static_cast<int32_t>(rate > INT32_MAX ? INT32_MAX : rate);
            return 0;
        }
        char id[4];
        memcpy(id, bytes + at, 4);
        // A chunk that may not be skipped ends the search, as does one too short to hold its own
        // header.
        if (!ufw_riff_chunk_skippable(id) || length - at < 8) break;
        const size_t size = clip_u32(bytes + at + 4);
        // Comparing with the bytes left, instead of adding to the position first, keeps a huge
        // size from wrapping around.
        if (size > length - at - 8) break;
        at += 8 + size;
    }
    return 2;
}
