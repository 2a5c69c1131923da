// Lexicon lookup: addenda, byte-position binary search over compiled entries, letter to sound.
#include "lexicon.h"

#include <cstdio>
#include <cstring>

#include "ufw_support.h"

namespace {

// Finds a word's phones by trying the addenda, then the compiled entries, then the letter-to-sound
// rules. Compiled entries lie back to back as phones, 0xFF, key, 0, so an entry is addressed by
// where its key starts and its phones are read backwards from there. A key is one part-of-speech
// character followed by the word. The search orders entries by the word alone, and resolve_pos
// then chooses among neighbours that share it. Size of a decoded key buffer, terminator included.
constexpr int kKeyMax = 64;

int table_count(const char* const* table, int declared) {
    if (!table) return 0;
    if (declared > 0) return declared;
    int n = 0;
    while (table[n]) ++n;
    return n;
}

// A key starts right after a 0xFF byte, so position 0 is not a start.
bool is_start(const lexicon* lex, int p) {
    return p > 0 && p < lex->num_bytes && lex->entries[p - 1] == 0xFF;
}

// Decodes the key at position p into out (size kKeyMax).
void decode_key(const lexicon* lex, int p, char* out) {
    // The loop ends at the key's 0 byte or at the end of the data, whichever comes first.
    int len = 0;
    out[0] = 0;
    for (int i = p; i >= 0 && i < lex->num_bytes && lex->entries[i] != 0; ++i) {
        uint8_t b = lex->entries[i];
        if (lex->key_codes) {
            const char* t = lex->key_codes[b];
            int tl = t ? static_cast<int>(strlen(t)) : 0;
            // An expansion that would take the key past 62 characters is left out whole and ends
            // the key there, which keeps room for the terminator.
            if (len + tl > 62) break;
            memcpy(out + len, t, static_cast<size_t>(tl));
            len += tl;
        } else {
            if (len >= 63) break;
            out[len++] = static_cast<char>(b);
        }
    }
    out[len] = 0;
}

// Skips the part-of-speech character; an empty key stays empty.
const char* word_of(const char* key) {
    return *key ? key + 1 : key;
}

// Passes the rest of this key, then the next entry's phones up to their 0xFF. Returns -1 when no
// byte follows that marker.
int next_start(const lexicon* lex, int s) {
    int i = s;
    while (i < lex->num_bytes && lex->entries[i] != 0) ++i;
    while (i < lex->num_bytes && lex->entries[i] != 0xFF) ++i;
    return i + 1 < lex->num_bytes ? i + 1 : -1;
}

// Position s - 1 holds 0xFF, so the scan begins on the last phone byte. It goes back to the 0 that
// closes the previous key, then to the 0xFF before that key. In the bytes 0, p, 0xFF, 0-key at 3
// and 4, 0, q, 0xFF, a start at 8 leads back to 3.
int prev_start(const lexicon* lex, int s) {
    int z = s - 2;
    while (z > 0 && lex->entries[z] != 0) --z;
    if (z <= 0) return -1;
    int f = z - 1;
    while (f >= 0 && lex->entries[f] != 0xFF) --f;
    return f >= 0 ? f + 1 : -1;
}

// Picks the entry of the searched word that carries the wanted part of speech, else the first.
int resolve_pos(const lexicon* lex, int mid, const char* key) {
    char k[kKeyMax];
    const char* word = word_of(key);
    int earliest = mid;
    // The search may land anywhere in a run of equal words, so both directions are scanned. With
    // entries nrecord and vrecord, the key 0record matches neither exactly and yields nrecord, the
    // earliest.
    for (int s = mid; s >= 0; s = prev_start(lex, s)) {
        decode_key(lex, s, k);
        if (strcmp(word_of(k), word) != 0) break;
        if (!strcmp(k, key)) return s;
        earliest = s;
    }
    for (int s = next_start(lex, mid); s >= 0; s = next_start(lex, s)) {
        decode_key(lex, s, k);
        if (strcmp(word_of(k), word) != 0) break;
        if (!strcmp(k, key)) return s;
    }
    return earliest;
}

// Moves a probe position to a nearby entry start, as the search defines it.
int probe(const lexicon* lex, int mid, int low, int high) {
    // The scan widens one byte each way per round and prefers the upper side on a tie. When the
    // range runs out it returns d, which need not be an entry start.
    int c = mid + 1, d = mid - 1;
    for (;;) {
        if (c >= high) return d;
        if (is_start(lex, c)) return c;
        if (is_start(lex, d)) return d;
        ++c;
        --d;
        if (d <= low) return d;
    }
}

// Each phone is put at the front, so the finished list must be reversed to restore table order.
ufw_value* phone_list_of(const char* const* strings) {
    ufw_value* list = nullptr;
    for (int i = 0; strings[i]; ++i) list = ufw_pair_new(ufw_value_new_string(strings[i]), list);
    return ufw_list_reverse(list);
}

// The first string of an addenda entry is its key and the rest are phones. A missing, empty or "0"
// part of speech accepts every entry of the word, and a '*' entry accepts every part of speech:
// nrecord matches "n" and "0" but not "v".
bool addenda_matches(const char* const* entry, const char* word, const char* pos) {
    const char* key = entry[0];
    if (!key || !*key || strcmp(key + 1, word) != 0) return false;
    if (!pos || !*pos || !strcmp(pos, "0")) return true;
    return key[0] == '*' || key[0] == pos[0];
}

// Appends the phone named by code to list, when the code is in the phone table.
ufw_value* add_phone(const lexicon* lex, int nphones, uint8_t code, ufw_value* list) {
    if (code < nphones && lex->phones[code])
        list = ufw_pair_new(ufw_value_new_string(lex->phones[code]), list);
    return list;
}

}  // namespace

extern "C" {

lexicon* lexicon_record_new(void) {
    return static_cast<lexicon*>(ufw_calloc(1, sizeof(lexicon)));
}
lts_rules* lts_rules_new(void) {
    return static_cast<lts_rules*>(ufw_calloc(1, sizeof(lts_rules)));
}

// Returns the decoded key's full length even when out was too small; a result of size or more
// means the copy was cut.
int lexicon_entry_key(const lexicon* lex, int start, char* out, int size) {
    char k[kKeyMax];
    decode_key(lex, start, k);
    snprintf(out, static_cast<size_t>(size), "%s", k);
    return static_cast<int>(strlen(k));
}

int lexicon_find_entry(const lexicon* lex, const char* key) {
    if (!lex || !lex->entries || lex->num_bytes <= 0 || !key || !*key) return -1;
    int low = 0, high = lex->num_bytes;
    char k[kKeyMax];
    const char* word = word_of(key);
    while (low < high) {
        int mid = (low + high) / 2;
        // A midpoint usually falls inside an entry, where decoding would give a partial key, so it
        // is moved to a start nearby.
        if (low < mid && mid < high && !is_start(lex, mid)) mid = probe(lex, mid, low, high);
        // The probe can step one below low: with low 0 and high 3, mid is 1, and if no entry
        // starts at 1 or 2 it returns -1.
        if (mid < 0 || mid >= lex->num_bytes) return -1;
        decode_key(lex, mid, k);
        // The part of speech is left out of the comparison, so the entries must be sorted by word
        // in strcmp order, with equal words adjacent.
        int c = strcmp(word_of(k), word);
        if (c == 0) return is_start(lex, mid) ? resolve_pos(lex, mid, key) : -1;
        if (c > 0) {
            if (mid >= high) return -1;  // no progress: the data is not sorted
            high = mid;
        } else {
            // Continue at the first start beyond this key. If there is none before high, low
            // reaches high and the loop ends with no match.
            int s = mid + 2;
            while (s < high && !is_start(lex, s)) ++s;
            if (s <= low) return -1;
            low = s;
        }
    }
    return -1;
}

ufw_value* addenda_lookup(const lexicon* lex, const char* word, const char* pos) {
    for (int i = 0; lex->addenda && lex->addenda[i]; ++i)
        if (addenda_matches(lex->addenda[i], word, pos)) return phone_list_of(lex->addenda[i] + 1);
    return nullptr;
}

int addenda_has(const lexicon* lex, const char* word, const char* pos) {
    for (int i = 0; lex->addenda && lex->addenda[i]; ++i)
        if (addenda_matches(lex->addenda[i], word, pos)) return 1;
    return 0;
}

// Counts letters beyond capacity without storing them, so count can exceed what the buffer holds.
// Returns 1 at a '*' entry, which tells the caller to skip the compiled entries.
int addenda_pos_list(const lexicon* lex, const char* word, char* buffer, int capacity, int* count) {
    for (int i = 0; lex->addenda && lex->addenda[i]; ++i) {
        const char* key = lex->addenda[i][0];
        if (!key || !*key || strcmp(key + 1, word) != 0) continue;
        if (*count < capacity) buffer[*count] = key[0];
        ++*count;
        if (key[0] == '*') return 1;
    }
    return 0;
}

ufw_value* lexicon_lookup(const lexicon* lex, const char* word, const char* pos) {
    if (!lex || !word) return nullptr;
    char p = pos && *pos ? pos[0] : '0';
    if (lex->addenda) {
        ufw_value* found = addenda_lookup(lex, word, pos);
        if (found) return found;
    }
    char* key = ufw_strprintf("%c%s", p, word);
    int s = lexicon_find_entry(lex, key);
    ufw_free(key);
    // No compiled entry exists, so the pronunciation is predicted from spelling, or is null when
    // the lexicon has no rules.
    if (s < 0) return lex->lts ? lts_apply(word, "", lex->lts) : nullptr;
    int nphones = table_count(lex->phones, lex->num_phones);
    // The phones lie between the previous key's 0 and the 0xFF at s - 1. For the first entry z
    // stops at 0, so byte 0 is not taken as a phone.
    int z = s - 2;
    while (z > 0 && lex->entries[z] != 0) --z;
    ufw_value* list = nullptr;
    for (int i = z + 1; i <= s - 2; ++i) {
        uint8_t b = lex->entries[i];
        if (lex->phone_codes) {
            // With a code table one entry byte stands for a string of phone codes, each added in
            // turn.
            const char* codes = lex->phone_codes[b];
            for (const char* c = codes; c && *c; ++c)
                list = add_phone(lex, nphones, static_cast<uint8_t>(*c), list);
        } else {
            list = add_phone(lex, nphones, b, list);
        }
    }
    return ufw_list_reverse(list);
}

// Letter-to-sound rules are not consulted: a word they could pronounce still counts as absent
// unless it is listed.
int lexicon_has_word(const lexicon* lex, const char* word, const char* pos) {
    if (addenda_has(lex, word, pos)) return 1;
    char p = pos && *pos ? pos[0] : '0';
    char* key = ufw_strprintf("%c%s", p, word);
    int s = lexicon_find_entry(lex, key);
    ufw_free(key);
    if (s < 0) return 0;
    if (p == '0') return 1;
    // The search falls back to another part of speech of the same word, so the one found has to be
    // checked against the one asked for.
    char k[kKeyMax];
    decode_key(lex, s, k);
    return k[0] == p;
}

// Addenda letters come first and duplicates are kept. The return value is the total found, which
// may be more than capacity.
int lexicon_word_pos_list(const lexicon* lex, const char* word, char* buffer, int capacity) {
    int count = 0;
    if (addenda_pos_list(lex, word, buffer, capacity, &count)) return count;
    char* key = ufw_strprintf("0%s", word);
    int s = lexicon_find_entry(lex, key);
    ufw_free(key);
    if (s < 0) return count;
    char k[kKeyMax];
    // The search can return a middle entry of the word's run, so go back to the first before
    // collecting forwards.
    for (int p = prev_start(lex, s); p >= 0; p = prev_start(lex, p)) {
        decode_key(lex, p, k);
        if (strcmp(word_of(k), word) != 0) break;
        s = p;
    }
    for (int p = s; p >= 0; p = next_start(lex, p)) {
        decode_key(lex, p, k);
        if (strcmp(word_of(k), word) != 0) break;
        if (count < capacity) buffer[count] = k[0];
        ++count;
    }
    return count;
}

// Returns -1 for an unlisted word, 0 when none of the preferred letters is among its parts of
// speech, else the letter. The order of preferred decides: "vn" gives v for a word that has both.
int lexicon_word_pos(const lexicon* lex, const char* word, const char* preferred) {
    char found[33];
    int n = lexicon_word_pos_list(lex, word, found, 33);
    if (n == 0) return -1;
    // The list function reports the full count, but just 33 letters were stored.
    if (n > 33) n = 33;
    for (const char* p = preferred; p && *p; ++p)
        for (int i = 0; i < n; ++i)
            if (found[i] == *p) return static_cast<unsigned char>(*p);
    return 0;
}

// ---------------------------------------------------------------- letter to sound

static int letter_code(const lts_rules* rules, unsigned char letter) {
    if (rules->letters) {
        int n = table_count(rules->letters, rules->num_letters);
        // Letters begin at table entry 3, so entry 3 has code 0 and entry 5 has code 2.
        for (int k = 3; k < n; ++k)
            if (rules->letters[k] && static_cast<unsigned char>(rules->letters[k][0]) == letter)
                return k - 3;
        return -1;
    }
    return letter >= 'a' && letter <= 'z' ? letter - 'a' : -1;
}

static int letter_count(const lts_rules* rules) {
    if (!rules->letters) return 26;
    int n = table_count(rules->letters, rules->num_letters);
    return n > 3 ? n - 3 : 0;
}

static uint16_t le16(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Walks the letter's tree; returns the leaf's phone index, or -1 when the data is inconsistent.
static int lts_walk(const lts_rules* rules, int root, const char* features, int nfeatures) {
    int node = root;
    // A path without repeats visits at most num_nodes nodes, so running past this bound means it
    // loops.
    for (int steps = 0; steps <= rules->num_nodes; ++steps) {
        if (node < 0 || node >= rules->num_nodes) return -1;
        const lts_node& n = rules->nodes[node];
        if (n.feature == 255) return n.value;
        if (n.feature >= nfeatures) return -1;
        // Each question tests one context byte for equality with the node's value.
        int next = static_cast<unsigned char>(features[n.feature]) == n.value
                       ? le16(n.true_branch)
                       : le16(n.false_branch);
        // Relative branches count from the letter's root: root 40 and branch 3 lead to node 43.
        node = rules->relative ? root + next : next;
    }
    return -1;  // a cycle
}

static ufw_value* push_phone(const char* text, size_t n, ufw_value* list) {
    char* p = ufw_strndup(text, n);
    size_t len = strlen(p);
    // A final '0' is dropped, so "ah0" becomes "ah"; other digits stay.
    if (len > 0 && p[len - 1] == '0') p[len - 1] = 0;
    return ufw_pair_new(ufw_value_new_string_owned(p), list);
}

ufw_value* lts_apply(const char* word, const char* extra, const lts_rules* rules) {
    if (!word || !*word || !rules || !rules->nodes || !rules->letter_start) return nullptr;
    int w = rules->window;
    // The padding literal has eight zeros and w - 1 are used on each side, so 9 is the widest
    // window.
    if (w < 1 || w > 9) return nullptr;
    extra = extra ? extra : "";
    // For "cat" and window 4 this is "000#cat#000", eleven characters, with the first letter at
    // index w.
    char* padded = ufw_strprintf("%.*s#%s#%.*s", w - 1, "00000000", word, w - 1, "00000000");
    int len = static_cast<int>(strlen(word));
    if (static_cast<int>(strlen(padded)) !=
        len + 2 * w) {  // the word did not fit the format buffer
        ufw_free(padded);
        return nullptr;
    }
    size_t extra_len = strlen(extra);
    char* fv = static_cast<char*>(ufw_calloc(2 * static_cast<size_t>(w) + extra_len + 1, 1));
    int nphones = table_count(rules->phones, rules->num_phones);
    int nletters = letter_count(rules);
    ufw_value* result = nullptr;
    // Letters are taken from last to first so that each one's phones can be put in front of the
    // result.
    for (int i = w + len - 1; i >= w; --i) {
        // The vector holds w characters before the letter, w after it, then extra; the letter
        // itself is left out because it chose the tree. For the 'a' of "cat" with window 4 it is
        // "00#c" followed by "t#00".
        memcpy(fv, padded + i - w, static_cast<size_t>(w));
        memcpy(fv + w, padded + i + 1, static_cast<size_t>(w));
        memcpy(fv + 2 * w, extra, extra_len + 1);
        int code = letter_code(rules, static_cast<unsigned char>(padded[i]));
        // A character without rules adds no phones, and the rest of the word is still converted.
        if (code < 0 || code >= nletters) continue;
        int phone =
            lts_walk(rules, rules->letter_start[code], fv, 2 * w + static_cast<int>(extra_len));
        if (phone < 0 || phone >= nphones || !rules->phones[phone]) continue;
        const char* s = rules->phones[phone];
        if (!strcmp(s, "epsilon")) continue;
        // A rule may yield two phones joined by a dash: "k-s" becomes k and s, split at the first
        // dash. Both are prepended, hence the reversal below.
        const char* dash = strchr(s, '-');
        ufw_value* mine = nullptr;
        if (dash) {
            mine = push_phone(s, static_cast<size_t>(dash - s), mine);
            mine = push_phone(dash + 1, strlen(dash + 1), mine);
        } else {
            mine = push_phone(s, strlen(s), mine);
        }
        result = ufw_list_append(ufw_list_reverse(mine), result);
    }
    ufw_free(fv);
    ufw_free(padded);
    return result;
}

ufw_value* lts_apply_letters(const ufw_value* letters, const char* extra, const lts_rules* rules) {
    int n = ufw_list_length(letters);
    char* bytes = static_cast<char*>(ufw_calloc(static_cast<size_t>(n) + 1, 1));
    int nl = rules->letters ? table_count(rules->letters, rules->num_letters) : 0;
    int i = 0;
    for (const ufw_value* l = letters; l; l = ufw_list_rest(l), ++i) {
        const char* s = ufw_value_string(ufw_list_first(l));
        int found = 0;
        // The table index has to fit in one byte of the string built here, so entries from 256 on
        // are not considered.
        for (int k = 0; k < nl && k < 256; ++k)
            if (rules->letters[k] && !strcmp(rules->letters[k], s)) {
                found = k;
                break;
            }
        bytes[i] = static_cast<char>(found);
    }
    ufw_value* r = lts_apply(bytes, extra, rules);
    ufw_free(bytes);
    return r;
}

ufw_value* ufw_value_new_lexicon(const lexicon* lex) {
    return ufw_value_new_user(UFW_KIND_LEXICON, const_cast<lexicon*>(lex));
}
ufw_value* ufw_value_new_allwordposfunc(void* routine) {
    return ufw_value_new_user(UFW_KIND_ALLWORDPOSFUNC, routine);
}
void* ufw_value_allwordposfunc(const ufw_value* v) {
    return ufw_value_of_kind(v, UFW_KIND_ALLWORDPOSFUNC);
}

const lexicon* ufw_value_lexicon(const ufw_value* v) {
    return static_cast<const lexicon*>(ufw_value_of_kind(v, UFW_KIND_LEXICON));
}

}  // extern "C"
