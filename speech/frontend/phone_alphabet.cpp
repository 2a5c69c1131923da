// Phonetic alphabets, their conversion to X-SAMPA and the viseme classes of phones.
#include "phone_alphabet.h"

#include <strings.h>

#include <cstring>
#include <iterator>
#include <span>

#include "tts_language.h"
#include "tts_pattern.h"
#include "ufw_support.h"

namespace {

// Turns phone strings in several notations into X-SAMPA phones and finds the viseme class of a
// phone. phone_alphabet_id packs the notation and, for NT-SAMPA, a table index into one integer.
// phones_from_text unpacks it, runs the matching converter and splits the result at white space.
// The IPA converter maps single code points, while the NT-SAMPA one replaces strings from the list
// its table names. The lookups scan static tables, and in several of them the row order decides
// the result.
struct ipa_row {
    int code_point;
    const char* xsampa;
};
struct viseme_row {
    const char* phone;
    const char* viseme;
};
struct ntsampa_pair {
    const char* from;
    const char* to;
};
struct ntsampa_table_row {
    const char* name;
    const char* tag;
    const char* list;  // the table whose lists this one shares
};

struct ntsampa_list {
    const char* name;
    const ntsampa_pair* rows;
    size_t count;
};

#include "phone_tables.inc"
#include "ntsampa_lists.inc"

// The one rule of the Swedish table: a doubled stress mark becomes one, with a low tone after
// the syllable's vowel.
constexpr const char* kSwedishRule =
    "\"\"((?:p|b|t|d|k|g|rt|rd|p_h|t_h|k_h|rt_h|f|v|s|rs|C|S|h|j|m|n|rn|N|r|rl|l|D|T|w)*"
    "(?:e|e:|E|E:|{|{:|a|A:|O|o:|U|u:|u|}:|Y|y:|2|2:|9|9:|@|e:|u|au))";
// Group 1 is the syllable up to its vowel: ""tA:l becomes "tA:_Ll, the final l being copied as the
// rest of the text.
constexpr const char* kSwedishReplacement = "\"\\1_L";

constexpr int kNtsampaTables = sizeof(ntsampa_table_names) / sizeof(ntsampa_table_names[0]);

int alphabet_dashes(const char* tag) {
    int n = 0;
    for (; *tag; ++tag) n += *tag == '-';
    return n;
}

bool alphabet_prefix(const char* name, const char* prefix) {
    return !strncasecmp(name, prefix, strlen(prefix));
}

// Prefers the highest match level, and among equal levels the tag with the fewest dashes, the more
// general one. Level 4 ends the search at once. Table 0 is the answer when no row matches; a null
// tag is compared as empty text.
int ntsampa_for_tag(const char* tag) {
    int best = 0, best_level = 0;
    for (int i = 0; i < kNtsampaTables; ++i) {
        const int level = language_tag_match(ntsampa_table_names[i].tag, tag ? tag : "");
        if (level == 4) return i;
        if (level > best_level ||
            (level == best_level && level > 0 &&
             alphabet_dashes(ntsampa_table_names[i].tag) <
                 alphabet_dashes(ntsampa_table_names[best].tag))) {
            best = i;
            best_level = level;
        }
    }
    return best;
}

bool ends_with_affricate_stop(const std::string& out) {
    for (const char* e : ipa_stop_endings) {
        const size_t n = strlen(e);
        if (out.size() >= n && !out.compare(out.size() - n, n, e)) return true;
    }
    return false;
}

std::string ntsampa_apply_rule(const char* pattern, const char* replacement,
                               const std::string& text) {
    pcre* re = pattern_compile(pattern);
    if (!re) return text;
    int v[60];
    std::string out;
    int offset = 0;
    const int length = static_cast<int>(text.size());
    bool any = false;
    while (offset <= length) {
        const int rc = pattern_exec(re, nullptr, text.c_str(), length, offset, 0, v, 60);
        if (rc < 0) break;
        any = true;
        // pcre returns 0 when the vector is too small for all groups; 60 ints hold 20 pairs, as a
        // third is its workspace.
        const int groups = rc == 0 ? 20 : rc;
        out.append(text, static_cast<size_t>(offset), static_cast<size_t>(v[0] - offset));
        for (const char* r = replacement; *r; ++r) {
            if (r[0] == '\\' && r[1] == '\\') {
                out += '\\';
                ++r;
            } else if (r[0] == '\\' && r[1] >= '0' && r[1] <= '9') {
                const int k = r[1] - '0';
                // A group that took no part in the match has offset -1 and adds nothing.
                if (k < groups && v[2 * k] >= 0)
                    out.append(text, static_cast<size_t>(v[2 * k]),
                               static_cast<size_t>(v[2 * k + 1] - v[2 * k]));
                ++r;
            } else {
                out += *r;
            }
        }
        // An empty match steps one byte on and copies that byte, or the loop would stay in place.
        // At the end of the text this makes offset length + 1, which ends it.
        offset = v[1] == v[0] ? v[1] + 1 : v[1];
        if (v[1] == v[0] && v[0] < length) out += text[static_cast<size_t>(v[0])];
    }
    pcre_free(re);
    if (!any) return text;
    if (offset < length) out.append(text, static_cast<size_t>(offset), std::string::npos);
    return out;
}

// The replacement list a table uses; every table names one of the lists.
const ntsampa_list& ntsampa_list_of(const ntsampa_table_row& row) {
    for (const ntsampa_list& list : ntsampa_lists)
        if (!strcmp(list.name, row.list)) return list;
    return ntsampa_lists[0];
}

void ntsampa_replace(const ntsampa_list& list, const std::string& text, std::string* out) {
    size_t i = 0;
    while (i < text.size()) {
        bool hit = false;
        // The first row that fits wins, so a longer from string has to stand before its own
        // prefixes. Replaced text is not scanned again. An empty from is passed over because it
        // would match without moving i.
        for (const ntsampa_pair& r : std::span(list.rows, list.count)) {
            const size_t n = strlen(r.from);
            if (n && !text.compare(i, n, r.from)) {
                *out += r.to;
                i += n;
                hit = true;
                break;
            }
        }
        if (!hit) *out += text[i++];
    }
}

}  // namespace

int ntsampa_table_count(void) { return kNtsampaTables; }

int32_t phone_alphabet_id(const char* name, const char* tag) {
    if (!name || !*name || !strcasecmp(name, "ipa")) return PHONE_ALPHABET_IPA;
    if (!strcasecmp(name, "x-tavri") || !strcasecmp(name, "x-tav") ||
        alphabet_prefix(name, "x-tavri-") || alphabet_prefix(name, "x-tav-"))
        return PHONE_ALPHABET_NATIVE;
    if (!strcasecmp(name, "x-sampa") || alphabet_prefix(name, "x-sampa-"))
        return PHONE_ALPHABET_XSAMPA;
    // The table index sits above the low 16 bits: table 3 adds 196608, and phones_from_text
    // recovers 3 by dividing by 65536.
    if (!strcasecmp(name, "nt-sampa") || !strcasecmp(name, "navteq"))
        return PHONE_ALPHABET_NTSAMPA + ntsampa_for_tag(tag) * 65536;
    if (alphabet_prefix(name, "nt-sampa-")) {
        for (int i = 0; i < kNtsampaTables; ++i)
            if (!strcasecmp(name + 9, ntsampa_table_names[i].name))
                return PHONE_ALPHABET_NTSAMPA + i * 65536;
    }
    return PHONE_ALPHABET_UNSUPPORTED;
}

std::string ipa_to_xsampa(const char* text) {
    std::string out;
    const char* p = text;
    const char* end = text + strlen(text);
    int previous = 0;
    while (p < end) {
        int n = 0;
        const int cp = ufw_utf8_decode(p, &n);
        p += n > 0 ? n : 1;
        const char* x = nullptr;
        for (const auto& row : ipa_xsampa_table)
            if (row.code_point == cp) {
                x = row.xsampa;
                break;
            }
        if (x) {
            // Puts a dash between a stop and a following s, z, S or Z, so that the two are not
            // read as one affricate; right after 0x361 or 0x2040 they stay joined. The x[0] test
            // is needed because strchr also finds the terminator.
            if (x[0] && strchr("szSZ", x[0]) && !out.empty() && previous != 0x361 &&
                previous != 0x2040 && ends_with_affricate_stop(out))
                out += '-';
            out += x;
        } else if (cp > 0 && cp < 128) {
            // Unmapped ASCII is copied as is; other unmapped code points disappear.
            out += static_cast<char>(cp);
        }
        previous = cp;
    }
    return out;
}

std::string ntsampa_to_xsampa(int table, const char* text) {
    if (table < 0 || table >= kNtsampaTables) table = 0;
    const ntsampa_table_row& row = ntsampa_table_names[table];
    std::string t = text;
    // Runs before the list, so the pattern sees the stress marks as written and its output still
    // goes through the pair replacement.
    if (!strcmp(row.list, "SWE")) t = ntsampa_apply_rule(kSwedishRule, kSwedishReplacement, t);
    std::string out;
    ntsampa_replace(ntsampa_list_of(row), t, &out);
    return out;
}

std::vector<std::string> phones_from_text(int32_t alphabet, const char* text) {
    std::string t;
    if (alphabet == PHONE_ALPHABET_IPA)
        t = ipa_to_xsampa(text);
    else if ((alphabet & 0xFFFF) == PHONE_ALPHABET_NTSAMPA)
        t = ntsampa_to_xsampa(alphabet / 65536, text);
    else
        t = text;
    for (char& c : t) {
        // "a#b$c" gives the phones "a" and "b.c", as '#' turns into a separator and '$' into a
        // dot.
        if (c == '#') c = ' ';
        if (c == '$') c = '.';
    }
    std::vector<std::string> phones;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && isspace(static_cast<unsigned char>(t[i]))) ++i;
        const size_t s = i;
        while (i < t.size() && !isspace(static_cast<unsigned char>(t[i]))) ++i;
        if (i > s) phones.push_back(t.substr(s, i - s));
    }
    return phones;
}

const char* phone_viseme(const char* phone) {
    if (!phone) return nullptr;
    while (*phone && strchr(" .\"%", *phone)) ++phone;
    // Exact lookup by halving, which needs the table sorted in strcmp order.
    int lo = 0, hi = static_cast<int>(sizeof(phone_viseme_table) / sizeof(phone_viseme_table[0])) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = strcmp(phone_viseme_table[mid].phone, phone);
        if (c == 0) return phone_viseme_table[mid].viseme;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // Without an exact row, the longest row that begins the phone decides: given rows t and tS,
    // tS_h takes tS. If no row fits, the result is null.
    const char* best = nullptr;
    size_t best_len = 0;
    for (const auto& row : phone_viseme_table) {
        const size_t n = strlen(row.phone);
        if (n > best_len && !strncmp(phone, row.phone, n)) {
            best = row.viseme;
            best_len = n;
        }
    }
    return best;
}
