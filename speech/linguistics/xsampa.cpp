// Rewrite rules with contexts, segment to X-SAMPA, and X-SAMPA to the engine's phones.
#include "xsampa.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "phoneset.h"
#include "pronounce.h"
#include "ufw_path.h"
#include "ufw_support.h"

namespace {

// Converts phones in both directions by writing them as bracketed text such as "[$][h][e][$]" and
// running ordered, context-dependent rules over it. Toward X-SAMPA, the text of a whole word is
// built but only one segment's span is rewritten, and stress, tone and glottal marks are added
// around the result. Back from X-SAMPA, the input is split by the symbol and diacritic tables,
// rewritten as a whole, and then has its stress digits moved and its syllable boundaries thinned
// before it becomes a phone list. Both directions share rewrite_apply, whose contexts are checked
// by two recursive matchers, one for each side.
struct Tone {
    int flag;
    const char* name;
};
const Tone kTones[] = {
    {1, "_1"},    {4, "_2"},       {8, "_3"},     {16, "_4"},    {32, "_5"},       {64, "_6"},
    {128, "_/"},  {256, "_R"},     {512, "_R_F"}, {1024, "_\\"}, {2048, "_F"},     {4096, "_B"},
    {8192, "_L"}, {16384, "_B_L"}, {32768, "_M"}, {65536, "_H"}, {131072, "_H_T"}, {262144, "_T"}};

// The class is a bit that is tested against Diacritic::classes. Those only use bits 1 and 2, so a
// diacritic after a class 4 symbol is read past but never written.
struct Symbol {
    const char* text;
    int cls;  // 1 vowel, 2 consonant, 4 other
};

// Longer symbols first so the longest match wins.
const Symbol kSymbols[] = {
    {"3\\", 1},  {"@\\", 1}, {"3`", 1},  {"@`", 1},  {"I\\", 1}, {"U\\", 1}, {"|\\|\\", 2},
    {"r\\`", 2}, {"!\\", 2}, {"<\\", 2}, {"=\\", 2}, {">\\", 2}, {"?\\", 2}, {"B\\", 2},
    {"G\\", 2},  {"H\\", 2}, {"J\\", 2}, {"K\\", 2}, {"L\\", 2}, {"M\\", 2}, {"N\\", 2},
    {"O\\", 2},  {"R\\", 2}, {"X\\", 2}, {"h\\", 2}, {"j\\", 2}, {"l\\", 2}, {"p\\", 2},
    {"r\\", 2},  {"s\\", 2}, {"v\\", 2}, {"x\\", 2}, {"z\\", 2}, {"|\\", 2}, {"d`", 2},
    {"l`", 2},   {"n`", 2},  {"r`", 2},  {"s`", 2},  {"t`", 2},  {"z`", 2},  {"-\\", 4},
    {"||", 4},   {"&", 1},   {"1", 1},   {"2", 1},   {"3", 1},   {"6", 1},   {"7", 1},
    {"8", 1},    {"9", 1},   {"@", 1},   {"A", 1},   {"E", 1},   {"I", 1},   {"M", 1},
    {"O", 1},    {"Q", 1},   {"U", 1},   {"V", 1},   {"Y", 1},   {"a", 1},   {"e", 1},
    {"i", 1},    {"o", 1},   {"u", 1},   {"y", 1},   {"{", 1},   {"}", 1},   {"4", 2},
    {"5", 2},    {"?", 2},   {"B", 2},   {"C", 2},   {"D", 2},   {"F", 2},   {"G", 2},
    {"H", 2},    {"J", 2},   {"K", 2},   {"L", 2},   {"N", 2},   {"P", 2},   {"R", 2},
    {"S", 2},    {"T", 2},   {"W", 2},   {"X", 2},   {"Z", 2},   {"b", 2},   {"c", 2},
    {"d", 2},    {"f", 2},   {"g", 2},   {"h", 2},   {"j", 2},   {"k", 2},   {"l", 2},
    {"m", 2},    {"n", 2},   {"p", 2},   {"q", 2},   {"r", 2},   {"s", 2},   {"t", 2},
    {"v", 2},    {"w", 2},   {"x", 2},   {"z", 2},   {"!", 4},   {"\"", 4},  {"$", 4},
    {"%", 4},    {"*", 4},   {"-", 4},   {".", 4},   {"<", 4},   {">", 4},   {"^", 4},
    {"|", 4},
};

struct Diacritic {
    const char* text;
    int classes;  // 1 vowels, 2 consonants, 3 both
};
// Longer marks come first here too: with "_B" ahead of "_B_L", the latter would be read as two
// separate marks.
const Diacritic kDiacritics[] = {
    {"_B_L", 3}, {"_H_T", 3}, {"_R_F", 3}, {"<F>", 3}, {"<R>", 3}, {"_?\\", 3}, {":\\", 1},
    {"_\"", 1},  {"_+", 1},   {"_-", 1},   {"_/", 3},  {"_0", 3},  {"_1", 3},   {"_2", 3},
    {"_3", 3},   {"_4", 3},   {"_5", 3},   {"_6", 3},  {"_<", 2},  {"_=", 2},   {"_>", 2},
    {"_A", 1},   {"_B", 3},   {"_F", 3},   {"_G", 2},  {"_H", 3},  {"_L", 3},   {"_M", 3},
    {"_N", 2},   {"_O", 1},   {"_R", 3},   {"_T", 3},  {"_X", 3},  {"_\\", 3},  {"_^", 1},
    {"_a", 2},   {"_c", 1},   {"_d", 2},   {"_e", 3},  {"_h", 2},  {"_j", 2},   {"_k", 3},
    {"_l", 2},   {"_m", 2},   {"_n", 2},   {"_o", 3},  {"_q", 1},  {"_r", 3},   {"_t", 3},
    {"_v", 3},   {"_w", 2},   {"_x", 1},   {"_}", 2},  {"_~", 3},  {"'", 2},    {"/", 1},
    {":", 3},    {"=", 2},    {"~", 3},
};
constexpr int kNumDiacritics = sizeof(kDiacritics) / sizeof(kDiacritics[0]);

// Only a set with exactly one string can be an operator; {"*", "+"} is an ordinary set that
// matches either character. op is written only when the result is true.
bool is_operator(rewrite_set set, const char** op) {
    if (set && set[0] && !set[1] && (!strcmp(set[0], "*") || !strcmp(set[0], "+"))) {
        *op = set[0];
        return true;
    }
    return false;
}

// A null context, a null set and a set without strings all count as the end, so a null or empty
// context matches anywhere.
bool set_ends(const rewrite_set* ctx, size_t k) {
    return !ctx || !ctx[k] || !ctx[k][0];
}

bool match_right(const rewrite_set* ctx, size_t k, const char* t, size_t pos, size_t n,
                 bool repeating);

// One set at k (with its operator, if any) followed by the rest of the context.
bool match_right(const rewrite_set* ctx, size_t k, const char* t, size_t pos, size_t n,
                 bool repeating) {
    if (set_ends(ctx, k)) return true;
    const char* op = nullptr;
    // The end test on k + 1 comes first because is_operator must not look at a slot past the end
    // of the context.
    bool has_op = !set_ends(ctx, k + 1) && is_operator(ctx[k + 1], &op);
    size_t after = has_op ? k + 2 : k + 1;
    // Tries the rest of the context before taking another copy, and falls back to the loop below
    // if that fails. "*" may do so with no copy taken, while "+" may only once repeating says one
    // was matched. For {"a"} {"+"} {"b"} on "aab", the first call takes "a", the second fails to
    // find "b" and takes the other "a", and the third finds "b".
    if ((has_op && op[0] == '*') || repeating)
        if (match_right(ctx, after, t, pos, n, false)) return true;
    for (rewrite_set alt = ctx[k]; *alt; ++alt) {
        size_t l = strlen(*alt);
        // Empty alternatives are skipped; under an operator they would recurse for ever without
        // moving pos.
        if (l == 0 || pos + l > n || strncmp(t + pos, *alt, l) != 0) continue;
        if (has_op ? match_right(ctx, k, t, pos + l, n, true)
                   : match_right(ctx, after, t, pos + l, n, false))
            return true;
    }
    return false;
}

// Matches sets [0, count) so that the last one ends at pos, walking backwards.
bool match_left(const rewrite_set* ctx, long count, const char* t, size_t pos, bool repeating) {
    if (count <= 0) return true;
    const char* op = nullptr;
    bool has_op = is_operator(ctx[count - 1], &op);
    // An operator is stored after the set it repeats, so walking backwards meets it first.
    // Repeating passes count unchanged, so that the next call sees the same operator again.
    long set_index = has_op ? count - 2 : count - 1;
    if (set_index < 0) return true;
    if ((has_op && op[0] == '*') || repeating)
        if (match_left(ctx, set_index, t, pos, false)) return true;
    for (rewrite_set alt = ctx[set_index]; *alt; ++alt) {
        size_t l = strlen(*alt);
        // The l > pos test keeps the comparison from starting before the text.
        if (l == 0 || l > pos || strncmp(t + pos - l, *alt, l) != 0) continue;
        if (has_op ? match_left(ctx, count, t, pos - l, true)
                   : match_left(ctx, set_index, t, pos - l, false))
            return true;
    }
    return false;
}

// match_left starts from the last set, so it needs the number of sets up front, whereas
// match_right finds the end as it goes.
long context_length(const rewrite_set* ctx) {
    long n = 0;
    while (!set_ends(ctx, static_cast<size_t>(n))) ++n;
    return n;
}

struct Out {
    char* buf;
    size_t size;
    size_t len = 0;
    // Copies at most size - 1 characters in total and ends the string after each call, so the
    // buffer can be read at any point. With size 4, adding "ab" and then "cd" leaves "abc".
    void add(const char* s, size_t n) {
        for (size_t i = 0; i < n && len + 1 < size; ++i) buf[len++] = s[i];
        buf[len] = 0;
    }
};

// Stress 0 ends the table, so it has no entry, and callers get null for an unstressed syllable as
// they do for a null table.
const stress_info_entry* stress_entry(const stress_info_entry* table, int stress) {
    for (; table && table->stress != 0; ++table)
        if (table->stress == stress) return table;
    return nullptr;
}

bool is_last_daughter(const ufw_item* item) {
    return item && !item->next;
}

bool in_list(const char* const* list, const std::string& s) {
    for (; list && *list; ++list)
        if (s == *list) return true;
    return false;
}

// Moves stress digits after the phone names they belong to.
std::string move_stress(const std::string& in, const char* const* first_names,
                        const stress_info_entry* table) {
    std::string out;
    // The digit waiting for a phone. With "a" in first_names, "1t a" becomes "t a1": the digit is
    // taken out, "t" is passed over and "a" receives it. A later digit replaces one still waiting,
    // and a digit not in the stress table is copied as it stands.
    char pending = 0;
    bool hold = false;
    for (size_t i = 0; i < in.size();) {
        char c = in[i];
        if (isdigit(static_cast<unsigned char>(c)) && stress_entry(table, c - '0')) {
            pending = c;
            ++i;
        } else if (c == '-') {
            // Stress must not cross a syllable boundary, so a digit that found no phone before the
            // "-" is dropped.
            pending = 0;
            out += c;
            ++i;
        } else if (c == '*') {
            // "*" makes the next listed phone go without the waiting digit, which then falls to
            // the one after it: "1*i a" gives "i a1" when both are listed.
            hold = true;
            ++i;
        } else if (c == '@' && i + 1 < in.size() &&
                   isdigit(static_cast<unsigned char>(in[i + 1]))) {
            // "@" and a digit overwrite a stress digit already written, one character back from
            // the end: "a1 @2" turns into "a2 ". If no digit stands there, the pair is dropped
            // without effect.
            if (out.size() >= 2 && isdigit(static_cast<unsigned char>(out[out.size() - 2])))
                out[out.size() - 2] = in[i + 1];
            i += 2;
        } else if (islower(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < in.size() && islower(static_cast<unsigned char>(in[j]))) ++j;
            std::string run = in.substr(i, j - i);
            out += run;
            // The whole lowercase run is compared with the list, so phone names must be separated
            // by some other character to be recognised.
            if (pending && in_list(first_names, run)) {
                if (hold) {
                    hold = false;
                } else {
                    out += pending;
                    pending = 0;
                }
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Keeps a "-" only where a phone of the second list follows before the next "-".
std::string check_boundaries(const std::string& in, const char* const* second_names) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '-') {
            out += in[i];
            continue;
        }
        // A boundary at the very start has no syllable before it and is dropped.
        if (i == 0) continue;
        size_t next = in.find('-', i + 1);
        std::string seg =
            in.substr(i + 1, next == std::string::npos ? std::string::npos : next - i - 1);
        bool keep = false;
        // Looks for a listed phone among the lowercase runs up to the next "-". With only "a"
        // listed, "a - s - n a" loses its first dash, since "s" alone does not qualify, and keeps
        // its second.
        for (size_t k = 0; k < seg.size() && !keep;) {
            if (!islower(static_cast<unsigned char>(seg[k]))) {
                ++k;
                continue;
            }
            size_t j = k;
            while (j < seg.size() && islower(static_cast<unsigned char>(seg[j]))) ++j;
            keep = in_list(second_names, seg.substr(k, j - k));
            k = j;
        }
        if (keep) out += '-';
    }
    return out;
}

}  // namespace

extern "C" {

// Compares for equality and not by bit, so a value combining two flags, such as 1 | 4 = 5, gives
// null and the caller then writes no tone.
const char* tone_mark_name(int flag) {
    for (const Tone& t : kTones)
        if (t.flag == flag) return t.name;
    return nullptr;
}

// Returns 0 for a null or unknown name, which xsampa_to_xtavri uses to tell tone marks from other
// diacritics.
int tone_mark_flag(const char* name) {
    for (const Tone& t : kTones)
        if (name && !strcmp(t.name, name)) return t.flag;
    return 0;
}

void rewrite_apply(const char* text, size_t start, size_t length, const rewrite_rule* rules,
                   char* out, size_t size) {
    Out o{out, size};
    if (size) out[0] = 0;
    // The span is clamped to the text. Targets must lie inside the span, but contexts may look at
    // the text on either side of it, which lets a single segment be rewritten within its word.
    size_t n = strlen(text), end = start + length > n ? n : start + length;
    for (size_t i = start; i < end;) {
        const rewrite_rule* hit = nullptr;
        // The first rule that matches wins, so specific rules must stand before general ones. A
        // null left ends the table; a rule without a left context therefore needs an empty context
        // there, not null.
        for (const rewrite_rule* r = rules; r && r->left; ++r) {
            size_t tl = strlen(r->target);
            if (tl == 0 || i + tl > end || strncmp(text + i, r->target, tl) != 0) continue;
            if (!match_left(r->left, context_length(r->left), text, i, false)) continue;
            if (!match_right(r->right, 0, text, i + tl, n, false)) continue;
            hit = r;
            break;
        }
        if (hit) {
            o.add(hit->replacement, strlen(hit->replacement));
            i += strlen(hit->target);
        } else {
            // Text that no rule matches is dropped, not copied, one whole UTF-8 character at a
            // time. With a single rule from "[a]" to "x", "[$][a][$]" gives just "x".
            int len = 1;
            ufw_utf8_decode(text + i, &len);
            i += static_cast<size_t>(len);
        }
    }
}

void rewrite_apply_all(const char* text, const rewrite_rule* rules, char* out, size_t size) {
    rewrite_apply(text, 0, strlen(text), rules, out, size);
}

char* segment_to_xsampa(const ufw_item* g) {
    ufw_utterance* u = ufw_item_utterance(g);
    ufw_value* rv = u ? ufw_featset_lookup(u->features, "xtavri_to_xsampa_rules") : nullptr;
    ufw_value* sv = u ? ufw_featset_lookup(u->features, "xtavri_stress_info") : nullptr;
    ufw_item* gs = ufw_item_as(g, "SylStructure");
    // Without rules, or for an item outside SylStructure, the result is an empty string that the
    // caller owns like any other result, not null.
    if (!rv || !gs) return ufw_strdup("");
    auto* rules = static_cast<const rewrite_rule*>(ufw_value_userdata(rv));
    auto* table = sv ? static_cast<const stress_info_entry*>(ufw_value_userdata(sv)) : nullptr;
    ufw_item* y = ufw_item_parent(gs);
    ufw_item* w = ufw_item_parent(y);
    std::string out;
    // True only for the first segment of the word's first syllable, which gets the space that
    // separates words.
    bool word_first = w && ufw_item_first_daughter(ufw_item_first_daughter(w)) == gs;
    if (word_first) out += ' ';
    int stress = y ? ufw_featset_get_int_or(ufw_item_features(y), "stress", 0) : 0;
    const stress_info_entry* e = stress_entry(table, stress);
    // Only a syllable's first segment carries its mark. An unmarked syllable gets "." instead,
    // except at the start of a word, where the space already separates.
    if (ufw_item_first_daughter(y) == gs) {
        if (e && e->mark == 1)
            out += '"';
        else if (e && e->mark == 2)
            out += '%';
        else if (!word_first)
            out += '.';
    }
    // Builds the word as context for the rules, with "[$]" at both word edges and "[$$]" outside
    // them at phrase edges. In a one-word phrase with the phones h and e this is
    // "[$$][$][h][e][$][$$]", and "e" has own_start 4 + 3 + 3 = 10 and own_len 3.
    std::string ctx;
    ufw_item* wp = ufw_item_as(w, "Phrase");
    if (wp && !wp->prev) ctx += "[$$]";
    ctx += "[$]";
    size_t own_start = 0, own_len = 0;
    for (ufw_item* syl = ufw_item_first_daughter(w); syl; syl = syl->next) {
        for (ufw_item* s = ufw_item_first_daughter(syl); s; s = s->next) {
            std::string piece = std::string("[") +
                                ufw_featset_get_string_or(ufw_item_features(s), "name", "") + "]";
            // The start has to be taken before the piece is appended, while ctx.size() is still
            // its offset.
            if (s == gs) own_start = ctx.size(), own_len = piece.size();
            ctx += piece;
        }
    }
    ctx += "[$]";
    if (wp && is_last_daughter(wp)) ctx += "[$$]";
    // Allows about ten output bytes for each context byte; anything longer is cut by Out::add.
    std::vector<char> buf(ctx.size() * 10 + 64);
    rewrite_apply(ctx.c_str(), own_start, own_len, rules, buf.data(), buf.size());
    out += buf.data();
    if (table && table->stress != 0) {
        ufw_value* vc = ufw_path_value(g, "ph_vc");
        const char* vcs = ufw_value_kind(vc) == UFW_KIND_STRING ? ufw_value_string(vc) : "0";
        ufw_value* psv = ufw_featset_lookup(u->features, "phoneset");
        // "0" stands for an unknown value here, so the phone set is asked for the feature by phone
        // name. Only a "+" phone then gets the tone mark of the syllable's stress.
        if (!strcmp(vcs, "0") && psv) {
            ufw_value* name = ufw_item_feature(g, "name");
            if (name) vcs = phone_feature(ufw_value_phoneset(psv), name, "vc");
        }
        if (!strcmp(vcs, "+") && e && e->tone) {
            const char* t = tone_mark_name(e->tone);
            if (t) out += t;
        }
    }
    int glottal = y ? ufw_featset_get_int_or(ufw_item_features(y), "glottal_stop_pos", 0) : 0;
    int pos_in_syl = 0;
    ufw_value* pv = ufw_path_value(g, "pos_in_syl");
    if (ufw_value_kind(pv) == UFW_KIND_INT || ufw_item_has_feature(g, "pos_in_syl")) {
        pos_in_syl = ufw_value_to_int(pv);
    } else {
        // Without a stored position, counts the segments before this one, giving 0 for the first.
        for (ufw_item* s = ufw_item_first_daughter(y); s && s != gs; s = s->next) ++pos_in_syl;
    }
    // glottal_stop_pos counts from 1, with 0 for none, while pos_in_syl counts from 0: a value of
    // 2 puts "?" after the second segment.
    if (glottal && glottal == pos_in_syl + 1) out += '?';
    return ufw_strdup(out.c_str());
}

ufw_value* xsampa_to_xtavri(const char* x, const rewrite_rule* rules, const char* const* allowed,
                            const char* const* first_names, const char* const* second_names,
                            const stress_info_entry* stress) {
    bool tones = stress && stress->stress != 0;
    std::string br = "[$]";
    size_t n = strlen(x);
    for (size_t i = 0; i < n;) {
        const Symbol* sym = nullptr;
        for (const Symbol& s : kSymbols) {
            size_t l = strlen(s.text);
            if (i + l <= n && !strncmp(x + i, s.text, l)) {
                sym = &s;
                break;
            }
        }
        if (!sym) {
            // A byte that starts no known symbol is skipped, so spaces and stray marks do not stop
            // the conversion.
            ++i;
            continue;
        }
        i += strlen(sym->text);
        // Collecting the marks as flags makes their order and repetition in the input irrelevant;
        // they are written in table order below.
        bool seen[kNumDiacritics] = {};
        for (bool more = true; more;) {
            more = false;
            // Each round starts again at the top of the table so that the longest mark is tried
            // first at every position.
            for (int d = 0; d < kNumDiacritics; ++d) {
                size_t l = strlen(kDiacritics[d].text);
                if (i + l <= n && !strncmp(x + i, kDiacritics[d].text, l)) {
                    seen[d] = true;
                    i += l;
                    more = true;
                    break;
                }
            }
        }
        br += std::string("[") + sym->text + "]";
        // Allowed diacritics follow the symbol's bracket, while tones get brackets of their own so
        // that rules can target them. With tones on and only ":" allowed, "a:_H" adds "[a]:[_H]".
        for (int d = 0; d < kNumDiacritics; ++d)
            if (seen[d] && (kDiacritics[d].classes & sym->cls) &&
                in_list(allowed, kDiacritics[d].text))
                br += kDiacritics[d].text;
        for (int d = 0; d < kNumDiacritics; ++d)
            if (seen[d] && (kDiacritics[d].classes & sym->cls) && tones &&
                tone_mark_flag(kDiacritics[d].text))
                br += std::string("[") + kDiacritics[d].text + "]";
    }
    br += "[$]";
    std::vector<char> buf(br.size() * 10 + 7);
    rewrite_apply_all(br.c_str(), rules, buf.data(), buf.size());
    std::string text = buf.data();
    // Stress has to move before boundaries are thinned, because move_stress relies on each "-" to
    // stop a digit from reaching the next syllable.
    if (tones) text = move_stress(text, first_names, stress);
    text = check_boundaries(text, second_names);
    return phone_list_from_text(text.c_str());
}

}  // extern "C"
