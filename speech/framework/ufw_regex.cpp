// Compiles the classic regular-expression syntax into PCRE patterns and matches with limits
// on backtracking, so a hostile text cannot make a match run away.
#include "ufw_regex.h"

#include <pcre.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ufw_support.h"

namespace {

// Turns a classic pattern into a PCRE program in one left-to-right pass and runs that program
// against text. Translator descends from alternation to branch to piece to atom, returning PCRE
// text while it gathers side facts such as the first character and the longest literal run.
// compile_translated compiles that text, attaches the match limits and stores the facts in a
// ufw_regex, which owns a Program through its void pointer. A malformed pattern ends the process
// instead of returning an error. ufw_regex_compile_whole first rewrites another dialect into the
// classic one and then takes the same path.
constexpr int kMaxProgram = 32766;
// Nineteen groups plus the whole match fill the 20 slots of ufw_regex_match, and the offset vector
// in ufw_regex_exec is sized for the same 20, so these must change together.
constexpr int kMaxGroups = 19;
constexpr unsigned long kMatchLimit = 200000;
constexpr unsigned long kRecursionLimit = 4000;

[[noreturn]] void regex_fail(const char* what) {
    fprintf(stderr, "regexp failure: %s\n", what);
    exit(-1);
}

// Stays at one heap address for the life of its ufw_regex, because the required field there points
// into literal_store.
struct Program {
    pcre* code;
    pcre_extra* extra;
    std::string literal_store;  // the required text
};

// Translates the classic syntax, checking it as the classic compiler does.
class Translator {
  public:
    explicit Translator(const char* p) : p_(p) {}

    // Call it once per object, since the position, the size and the collected facts carry over. A
    // ')' still unread here has no opening partner, hence its own message.
    std::string run() {
        int flags = 0;
        std::string out = alternation(false, &flags);
        if (*p_) regex_fail(*p_ == ')' ? "unmatched ()" : "junk on end");
        if (size_ > kMaxProgram) regex_fail("regexp too big");
        return out;
    }

    // Adds up fixed charges per construct and is not the length of the PCRE program. For a.c that
    // is 1 to start, 3 for the branch, then 5, 3 and 5 for the atoms, 17 in total.
    int size() const { return size_; }
    char first_char = 0;
    bool anchored = false;
    bool unbounded = false;
    std::string longest;

  private:
    enum { kHasWidth = 1, kSimple = 2 };

    // Escaping the byte as hex strips any meaning PCRE would give it as an operator; a.c comes out
    // as \x61.\x63.
    static void hex(std::string& out, unsigned char c) {
        char b[8];
        snprintf(b, sizeof b, "\\x%02x", c);
        out += b;
    }

    // A newline separates branches just as | does. The result has width only if each branch has
    // it, so (a|) may be empty and piece refuses (a|)*.
    std::string alternation(bool in_group, int* flags) {
        *flags = kHasWidth;
        std::string out;
        int branches = 0;
        for (;;) {
            int bf = 0;
            std::string lit;
            std::string b = branch(&bf, branches == 0 && !in_group, &lit);
            ++branches;
            if (!(bf & kHasWidth)) *flags &= ~kHasWidth;
            out += b;
            if (!in_group && lit.size() > longest.size()) longest = lit;
            if (*p_ == '|' || *p_ == '\n') {
                ++p_;
                out += '|';
                size_ += 3;
                // With a second top-level branch a match can begin in another way, so neither the
                // first character nor the anchor still holds.
                if (!in_group) {
                    first_char = 0;
                    anchored = false;
                }
                continue;
            }
            break;
        }
        if (in_group) {
            if (*p_ != ')') regex_fail("unmatched ()");
            ++p_;
        }
        return out;
    }

    // An empty branch is accepted and has no width. lit_out receives the longest stretch of
    // adjacent plain characters: in ab*cd the run "a" is cut off by b*, and "cd" then replaces it.
    std::string branch(int* flags, bool top_first, std::string* lit_out) {
        std::string out;
        *flags = 0;
        bool first_piece = true;
        std::string run;
        size_ += 3;
        while (*p_ && *p_ != '|' && *p_ != '\n' && *p_ != ')') {
            int pf = 0;
            char lit = 0;
            int node = 0;
            std::string piece_text = piece(&pf, &lit, &node);
            if (pf & kHasWidth) *flags |= kHasWidth;
            // Only the opening piece of the first top-level branch says how a match starts. A
            // repeated atom reports node 'R' and so sets neither fact.
            if (top_first && first_piece) {
                if (node == 'B') anchored = true;
                if (node == 'E' && lit) first_char = lit;
            }
            if (node == 'E' && lit) {
                run += lit;
                if (run.size() > lit_out->size()) *lit_out = run;
            } else {
                run.clear();
            }
            first_piece = false;
            out += piece_text;
        }
        return out;
    }

    // An atom under an operator gives up its literal, because its text may be absent or repeated.
    // Only + keeps the width, which the operand check has already ensured.
    std::string piece(int* flags, char* lit, int* node) {
        int af = 0;
        std::string a = atom(&af, lit, node);
        char op = *p_;
        if (op != '*' && op != '+' && op != '?') {
            *flags = af;
            return a;
        }
        // Repeating something that can match nothing might go on without advancing. ? is exempt
        // because it takes its operand at most once.
        if (!(af & kHasWidth) && op != '?') regex_fail("*+ operand could be empty");
        ++p_;
        if (*p_ == '*' || *p_ == '+' || *p_ == '?') regex_fail("nested *?+");
        if (op != '?') unbounded = true;
        *flags = op == '+' ? kHasWidth : 0;
        *lit = 0;
        *node = 'R';
        size_ += 6;
        // The non-capturing wrapper binds the operator to the whole atom without shifting the
        // numbers of the pattern's own groups.
        return "(?:" + a + ")" + op;
    }

    std::string atom(int* flags, char* lit, int* node) {
        std::string out;
        char c = *p_++;
        *lit = 0;
        *node = 'X';
        switch (c) {
            case '^':
                *node = 'B';
                size_ += 3;
                return "^";
            case '$':
                size_ += 3;
                return "$";
            case '.':
                *flags = kHasWidth | kSimple;
                size_ += 3;
                return ".";
            case '[': {
                *flags = kHasWidth | kSimple;
                return bracket();
            }
            case '(': {
                if (++groups_ > kMaxGroups) regex_fail("too many ()");
                int gf = 0;
                size_ += 6;
                std::string inner = alternation(true, &gf);
                *flags = gf & kHasWidth;
                return "(" + inner + ")";
            }
            case '|':
            case ')':
            case '\n':
                regex_fail("internal urp");
            case '?':
            case '+':
            case '*':
                regex_fail("?+* follows nothing");
            case '\\':
                if (*p_ == 0) regex_fail("trailing \\");
                c = *p_++;
                // Both word marks become lookarounds that consume nothing, so the width flag stays
                // clear and a following * or + is refused.
                if (c == '<') {
                    size_ += 3;
                    return "(?:(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
                }
                if (c == '>') {
                    size_ += 3;
                    return "(?![A-Za-z0-9_])";
                }
                // Any other escaped character stands for itself: a backslash followed by n is the
                // letter n, not a newline.
                [[fallthrough]];
            default:
                *flags = kHasWidth | kSimple;
                *lit = c;
                *node = 'E';
                size_ += 5;
                hex(out, static_cast<unsigned char>(c));
                return out;
        }
    }

    // Members are gathered in a table first, so duplicates and overlapping ranges collapse. [a-c]
    // comes out as [\x61\x62\x63] and adds 7 to the size. A backslash has no special meaning here.
    std::string bracket() {
        bool member[256] = {};
        bool negate = false;
        if (*p_ == '^') {
            negate = true;
            ++p_;
        }
        // In first place, after an optional ^, these two are ordinary members; otherwise []a]
        // would close at once.
        if (*p_ == ']' || *p_ == '-') member[static_cast<unsigned char>(*p_++)] = true;
        while (*p_ && *p_ != ']') {
            if (*p_ == '-') {
                ++p_;
                if (*p_ == ']' || *p_ == 0) {
                    member[static_cast<unsigned char>('-')] = true;
                } else {
                    // p_ is one past the '-', so p_[-2] is the lower end, already entered as a
                    // member. The range loop adds it again harmlessly.
                    unsigned char lo = static_cast<unsigned char>(p_[-2]);
                    unsigned char hi = static_cast<unsigned char>(*p_++);
                    if (lo > hi) regex_fail("invalid [] range");
                    for (unsigned v = lo; v <= hi; ++v) member[v] = true;
                }
            } else {
                member[static_cast<unsigned char>(*p_++)] = true;
            }
        }
        if (*p_ != ']') regex_fail("unmatched []");
        ++p_;
        std::string out = negate ? "[^" : "[";
        int count = 0;
        for (int v = 1; v < 256; ++v)
            if (member[v]) hex(out, static_cast<unsigned char>(v)), ++count;
        if (count == 0) out += negate ? "\\x00" : "\\x00";
        out += "]";
        size_ += 4 + count;
        return out;
    }

    const char* p_;
    int size_ = 1;
    int groups_ = 0;
};

ufw_regex* compile_translated(const std::string& pcre_pattern, const Translator& t) {
    const char* err = nullptr;
    int erroff = 0;
    // DOTALL lets . match a newline, and DOLLAR_ENDONLY keeps $ from also matching before a final
    // newline.
    pcre* code = pcre_compile(pcre_pattern.c_str(), PCRE_DOTALL | PCRE_DOLLAR_ENDONLY, &err,
                              &erroff, nullptr);
    if (!code) regex_fail("internal urp");
    pcre_extra* extra = pcre_study(code, 0, &err);
    // pcre_study may return null when it learns nothing useful, yet the limits need a pcre_extra
    // to sit in. The substitute comes from pcre_malloc because ufw_regex_delete hands it to
    // pcre_free_study.
    if (!extra)
        extra = static_cast<pcre_extra*>(pcre_malloc(sizeof(pcre_extra))),
        memset(extra, 0, sizeof(pcre_extra));
    extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra->match_limit = kMatchLimit;
    extra->match_limit_recursion = kRecursionLimit;
    auto* prog = new Program{code, extra, t.unbounded ? t.longest : std::string()};
    auto* re = static_cast<ufw_regex*>(ufw_calloc(1, sizeof(ufw_regex)));
    re->first_char = t.first_char;
    re->anchored = t.anchored;
    re->program_size = t.size();
    re->program = prog;
    if (!prog->literal_store.empty()) {
        re->required = prog->literal_store.c_str();
        re->required_length = static_cast<int>(prog->literal_store.size());
    }
    return re;
}

}  // namespace

extern "C" {

ufw_regex* ufw_regex_compile(const char* pattern) {
    if (!pattern) regex_fail("NULL argument");
    Translator t(pattern);
    std::string translated = t.run();
    return compile_translated(translated, t);
}

// Here \( \) \| are the operators and bare ( ) | are plain characters, the reverse of the classic
// syntax: \(a|b\) becomes ^(a\|b)$.
ufw_regex* ufw_regex_compile_whole(const char* pattern) {
    std::string out;
    const char* p = pattern;
    if (*p != '^') out += '^';
    if (!*p) {
        out += '$';
        return ufw_regex_compile(out.c_str());
    }
    int open_groups = 0;
    while (*p) {
        char c = *p;
        // Sets are copied unchanged. The two skips keep a leading ^ or ] from being taken for the
        // end of the set.
        if (c == '[') {
            const char* q = p + 1;
            if (*q == '^') ++q;
            if (*q == ']') ++q;
            while (*q && *q != ']') ++q;
            if (*q == ']') ++q;
            out.append(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        if (c == '\\') {
            char d = p[1];
            if (d == 0) {
                out += '\\';
                ++p;
                continue;
            }
            if (d == '(')
                ++open_groups, out += '(';
            else if (d == ')')
                --open_groups, out += ')';
            else if (d == '|') {
                // Outside a group the added anchors would split: ^a|b$ ties ^ to a and $ to b
                // only.
                if (open_groups <= 0) exit(-1);
                out += '|';
            } else if (d == '<' || d == '>')
                out += '\\', out += d;
            else
                out += '\\', out += d;
            p += 2;
            continue;
        }
        if (strchr("^$*+?].", c))
            out += c;
        else if (strchr("()|\n<>", c))
            out += '\\', out += c;
        else
            out += c;
        ++p;
    }
    size_t n = strlen(pattern);
    if (!(n > 0 && pattern[n - 1] == '$')) out += '$';
    return ufw_regex_compile(out.c_str());
}

// The result comes from ufw_calloc and passes to the caller. Its pointers lead into text, which
// must therefore outlive it.
ufw_regex_match* ufw_regex_exec(const ufw_regex* re, const char* text) {
    if (!re || !text) regex_fail("NULL parameter");
    auto* prog = static_cast<const Program*>(re->program);
    if (!prog || !prog->code) regex_fail("corrupted program");
    if (re->required && !strstr(text, re->required)) return nullptr;
    // PCRE returns offset pairs in the first two thirds of the vector and uses the rest as
    // workspace, so 20 pairs need 60 ints.
    int ov[60];
    int len = static_cast<int>(strlen(text));
    int rc = pcre_exec(prog->code, prog->extra, text, len, 0, 0, ov, 60);
    if (rc < 0) return nullptr;  // no match, or the match limits were reached
    auto* m = static_cast<ufw_regex_match*>(ufw_calloc(1, sizeof(ufw_regex_match)));
    if (rc == 0) rc = 20;
    // rc is one more than the highest group that was set. (a)|(b) on "b" gives rc 3 with group 1
    // at -1, so that slot keeps its null pointers.
    for (int g = 0; g < rc && g < 20; ++g) {
        if (ov[2 * g] < 0) continue;
        m->start[g] = text + ov[2 * g];
        m->end[g] = text + ov[2 * g + 1];
    }
    m->input = text + ov[1];
    m->bol = text;
    return m;
}

// required is not freed by itself, since it belongs to the Program's string.
void ufw_regex_delete(ufw_regex* re) {
    if (!re) return;
    auto* prog = static_cast<Program*>(re->program);
    if (prog) {
        pcre_free_study(prog->extra);
        pcre_free(prog->code);
        delete prog;
    }
    ufw_free(re);
}

// call_once makes concurrent first callers share one compiled object. The table keeps ownership,
// so an entry must not go to ufw_regex_delete.
ufw_regex* ufw_regex_table(int index) {
    static ufw_regex* table[1];
    static std::once_flag once;
    std::call_once(once, [] { table[0] = ufw_regex_compile("^([A-Za-z]\\.)*[A-Za-z]$"); });
    return index == 0 ? table[0] : nullptr;
}

int ufw_regex_table_size(void) {
    return 1;
}

}  // extern "C"
