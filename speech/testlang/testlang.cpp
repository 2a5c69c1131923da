// The test language: phone set, compiled lexicon, letter-to-sound rules and durations.
#include "testlang.h"

#include <algorithm>
#include <cstring>

#include "ufw_support.h"

namespace testlang {
namespace {

// Phones and their features: vc, ctype, cvox, vlng.
struct PhoneRow {
    const char* name;
    const char* vc;
    const char* ctype;
    const char* cvox;
    const char* vlng;
};

// Rows must stay in name order, since the set is declared sorted below. Their positions also
// decide the codes in the lexicon and the rules, so an inserted phone shifts the codes after it.
const PhoneRow kPhones[] = {
    {"a", "+", "0", "+", "l"}, {"e", "+", "0", "+", "n"},   {"h", "-", "f", "-", "0"},
    {"i", "+", "0", "+", "n"}, {"k", "-", "p", "-", "0"},   {"l", "-", "l", "+", "0"},
    {"m", "-", "n", "+", "0"}, {"n", "-", "n", "+", "0"},   {"o", "+", "0", "+", "l"},
    {"p", "-", "p", "-", "0"}, {"pau", "-", "0", "-", "0"}, {"r", "-", "r", "+", "0"},
    {"s", "-", "f", "-", "0"}, {"t", "-", "p", "-", "0"},   {"u", "+", "0", "+", "l"},
};
constexpr int kNumPhones = sizeof(kPhones) / sizeof(kPhones[0]);

const char* const kFeatureNames[] = {"vc", "ctype", "cvox", "vlng", nullptr};
// "0" must stay at index 2, the value feature_text_index falls back to, and kNumFeatureTexts must
// follow the length of this list.
const char* const kFeatureTexts[] = {"+", "-", "0", "f", "p", "l", "n", "r"};
constexpr int kNumFeatureTexts = 8;

int feature_text_index(const char* t) {
    for (int i = 0; i < kNumFeatureTexts; ++i)
        if (!strcmp(kFeatureTexts[i], t)) return i;
    return 2;
}

// set points into this object's own arrays, so the object must not be copied or moved once built;
// it exists only as the static in phone_data.
struct PhoneSetData {
    ufw_value* values[kNumFeatureTexts];
    const char* names[kNumPhones];
    int rows[kNumPhones][4];
    const int* row_ptrs[kNumPhones];
    phoneset set{};

    PhoneSetData() {
        for (int i = 0; i < kNumFeatureTexts; ++i) {
            values[i] = ufw_value_new_string(kFeatureTexts[i]);
            values[i]->head.atom.refcount = -1;  // lives as long as the process
        }
        for (int p = 0; p < kNumPhones; ++p) {
            // Each phone's row holds indexes into values, in the order of kFeatureNames: "a" with
            // "+", "0", "+", "l" becomes 0, 2, 0, 5.
            names[p] = kPhones[p].name;
            rows[p][0] = feature_text_index(kPhones[p].vc);
            rows[p][1] = feature_text_index(kPhones[p].ctype);
            rows[p][2] = feature_text_index(kPhones[p].cvox);
            rows[p][3] = feature_text_index(kPhones[p].vlng);
            row_ptrs[p] = rows[p];
        }
        set.feature_names = kFeatureNames;
        set.feature_values = values;
        set.phone_names = names;
        set.silence = "pau";
        set.num_phones = kNumPhones;
        set.feature_rows = row_ptrs;
        set.sorted = 1;
    }
};

// Phone table of the lexicon and the rules: index 0 is a placeholder, then the phones, the
// stressed vowels, the syllable boundary, the two-phone rule output and "epsilon".
std::vector<std::string> make_phone_table() {
    // A phone's code is its position here: "a" is 1, "u" is 15, "a1" is 16, "-" is 21, "k-s0" is
    // 22 and "epsilon" is 23. New names change the codes of those behind them, which is harmless
    // only because all codes are looked up through code_of.
    std::vector<std::string> t{"?"};
    for (const PhoneRow& p : kPhones) t.push_back(p.name);
    for (const char* v : {"a1", "e1", "i1", "o1", "u1"}) t.push_back(v);
    t.push_back("-");
    t.push_back("k-s0");
    t.push_back("epsilon");
    return t;
}

// An unknown name gives 0, the placeholder's index. Since byte 0 also ends a key in the compiled
// entries, the phones of an entry must all be in the table.
int code_of(const std::string& phone) {
    const auto& t = phone_names();
    auto it = std::find(t.begin(), t.end(), phone);
    return it == t.end() ? 0 : static_cast<int>(it - t.begin());
}

// lex and rules hold bare pointers into the vectors beside them, so each vector must be complete
// before its data() is taken and must not grow afterwards.
struct LexiconData {
    std::vector<uint8_t> bytes;
    std::vector<const char*> phone_ptrs;
    std::vector<lts_node> nodes;
    std::vector<int> starts;
    lts_rules rules{};
    lexicon lex{};
    std::vector<std::vector<const char*>> addenda_rows;
    std::vector<const char* const*> addenda;

    LexiconData() {
        bytes = compile_entries({
            {"0hello", {"h", "e", "-", "l", "o1"}},
            {"0is", {"i1", "s"}},
            {"0moon", {"m", "u1", "n"}},
            {"0sun", {"s", "u1", "n"}},
            {"ntalk", {"t", "o1", "k"}},
            {"vtalk", {"t", "a1", "k"}},
            {"0test", {"t", "e1", "s", "t"}},
            {"0a", {"a1"}},
        });
        // The pointers refer to strings in the static table behind phone_names(), which outlive
        // this object's use of them. The list has to be finished before build_rules stores its
        // address.
        for (const std::string& s : phone_names()) phone_ptrs.push_back(s.c_str());
        phone_ptrs.push_back(nullptr);
        build_rules();
        lex.entries = bytes.data();
        lex.num_bytes = static_cast<int>(bytes.size());
        lex.phones = phone_ptrs.data();
        lex.lts = &rules;
        addenda_rows = {{"*ok", "o1", "k", "e", nullptr}};
        // Row addresses are taken only after addenda_rows has its final content, and a null closes
        // both each row and the list.
        for (auto& r : addenda_rows) addenda.push_back(r.data());
        addenda.push_back(nullptr);
        lex.addenda = addenda.data();
    }

    // A leaf carries its phone code in the byte where a question holds the character to compare,
    // and its branches stay zero.
    static lts_node leaf(int phone) {
        return lts_node{255, static_cast<uint8_t>(phone), {0, 0}, {0, 0}};
    }

    void build_rules() {
        // Letter to phone, a..z; e before the word end is silent; x is k-s.
        static const char* const map[26] = {"a", "p", "k", "t", "e", "h", "k", "h", "i",
                                            "i", "k", "l", "m", "n", "o", "p", "k", "r",
                                            "s", "t", "u", "p", "u", "x", "i", "s"};
        for (int c = 0; c < 26; ++c) {
            // Records where this letter's nodes begin. The letters a to d take one leaf each at 0
            // to 3, "e" takes 4 to 6, and "f" therefore starts at 7.
            starts.push_back(static_cast<int>(nodes.size()));
            char letter = static_cast<char>('a' + c);
            if (letter == 'e') {
                // Question: is the character after the letter the word end "#"?
                int here = static_cast<int>(nodes.size());
                lts_node q{2, '#', {0, 0}, {0, 0}};
                // The two leaves are pushed right after the question, so their indexes are known
                // beforehand: for "e" at 4 they are 5 for true and 6 for false. Pushing them in
                // another order would swap the answers. Branches are stored low byte first.
                int t = here + 1, f = here + 2;
                q.true_branch[0] = static_cast<uint8_t>(t & 0xFF);
                q.true_branch[1] = static_cast<uint8_t>(t >> 8);
                q.false_branch[0] = static_cast<uint8_t>(f & 0xFF);
                q.false_branch[1] = static_cast<uint8_t>(f >> 8);
                nodes.push_back(q);
                nodes.push_back(leaf(code_of("epsilon")));
                nodes.push_back(leaf(code_of("e")));
            } else if (letter == 'x') {
                // A leaf has room for one code, so the two phones of "x" share a single table
                // entry. The map's own entries for "e" and "x" are not read.
                nodes.push_back(leaf(code_of("k-s0")));
            } else {
                nodes.push_back(leaf(code_of(map[c])));
            }
        }
        // Taken after the loop, because push_back may move the vectors' storage while they grow.
        rules.letter_start = starts.data();
        rules.nodes = nodes.data();
        rules.phones = phone_ptrs.data();
        rules.window = 2;
        rules.num_nodes = static_cast<int>(nodes.size());
    }
};

// Duration tree: stressed syllables' phones are long, others short.
const char* const kDurFeatures[] = {"R:SylStructure.parent.stress", nullptr};

// tree and stats point at members of this same object, so like the phone set it must stay where it
// was built.
struct DurationData {
    ufw_value* one = ufw_value_new_int(1);
    ufw_value* longer = ufw_value_new_float(1.0f);
    ufw_value* shorter = ufw_value_new_float(-0.5f);
    cart_node nodes[3];
    cart tree{};
    dur_stat vowel_stats[5] = {{"a", 0.09f, 0.02f},
                               {"e", 0.08f, 0.02f},
                               {"i", 0.07f, 0.02f},
                               {"o", 0.09f, 0.02f},
                               {"u", 0.09f, 0.02f}};
    dur_stat consonant{"k", 0.06f, 0.015f};
    const dur_stat* stats[7];

    DurationData() {
        for (ufw_value* v : {one, longer, shorter}) v->head.atom.refcount = -1;
        // The root tests the stress feature for 1: a match goes on to node 1 with 1.0, otherwise
        // the walk jumps to node 2 with -0.5. The 2 is an index into this array and must change if
        // nodes are inserted.
        nodes[0] = {0, CART_IS, 2, one};
        nodes[1] = {0, CART_LEAF, 0, longer};
        nodes[2] = {0, CART_LEAF, 0, shorter};
        tree.nodes = nodes;
        tree.features = kDurFeatures;
        // Seven slots hold one consonant, five vowels and the closing null; another statistic
        // needs a larger array and the null moved along.
        stats[0] = &consonant;
        for (int i = 0; i < 5; ++i) stats[i + 1] = &vowel_stats[i];
        stats[6] = nullptr;
    }
};

// Built on the first call and kept until the process exits, so the pointers handed out stay valid
// after any voice is freed. The same holds for the two functions below.
PhoneSetData& phone_data() {
    static PhoneSetData d;
    return d;
}
LexiconData& lex_data() {
    static LexiconData d;
    return d;
}
DurationData& dur_data() {
    static DurationData d;
    return d;
}

ufw_utterance* duration_step(ufw_utterance* u) {
    return duration_module(u);
}

}  // namespace

const std::vector<std::string>& phone_names() {
    static const std::vector<std::string> t = make_phone_table();
    return t;
}

std::vector<uint8_t> compile_entries(std::vector<LexEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const LexEntry& a, const LexEntry& b) {
        // Orders by the word alone, leaving out the part-of-speech character, so every key needs
        // at least that one character. The sort is stable, so "ntalk" and "vtalk" end up side by
        // side in the order they were given.
        return a.key.substr(1) < b.key.substr(1);
    });
    // The leading zero gives the first entry the same byte before it that every later entry gets
    // from the one ahead. The single entry "0a" with phone "a1" compiles to 00 10 FF 30 61 00:
    // code 16, the marker, the key and its end.
    std::vector<uint8_t> out{0x00};
    for (const LexEntry& e : entries) {
        for (const std::string& p : e.phones) out.push_back(static_cast<uint8_t>(code_of(p)));
        out.push_back(0xFF);
        out.insert(out.end(), e.key.begin(), e.key.end());
        out.push_back(0x00);
    }
    return out;
}

const phoneset* phones() {
    return &phone_data().set;
}
const lexicon* lex() {
    return &lex_data().lex;
}
const lts_rules* rules() {
    return &lex_data().rules;
}
const cart* duration_tree() {
    return &dur_data().tree;
}
const dur_stat* const* duration_stats() {
    return dur_data().stats;
}

// The feature values wrap pointers to the static tables, so every voice shares the same phone set,
// lexicon and duration data.
utt_voice_source* make_voice() {
    auto* v = new utt_voice_source{ufw_featset_new(), ufw_featset_new(), nullptr};
    ufw_featset_put(v->features, "phoneset", ufw_value_new_phoneset(phones()));
    ufw_featset_put(v->features, "vox_lexicon", ufw_value_new_lexicon(lex()));
    ufw_featset_put_string(v->features, "silence", "pau");
    ufw_featset_put(v->features, "dur_cart", ufw_value_new_cart(duration_tree()));
    ufw_featset_put(v->features, "dur_stats", ufw_value_new_dur_stats(duration_stats()));
    ufw_featset_put(v->features, "duration_func", ufw_value_new_uttfunc(duration_step));
    return v;
}

// Releases the two feature sets that make_voice created and then the struct. The third member,
// null from make_voice, is not touched.
void free_voice(utt_voice_source* voice) {
    ufw_featset_delete(voice->features);
    ufw_featset_delete(voice->ffuncs);
    delete voice;
}

ufw_utterance* synthesize_text(const char* text) {
    utt_voice_source* voice = make_voice();
    ufw_utterance* u = ufw_utterance_new();
    utt_set_input_text(u, text);
    utt_prepare_for_voice(u, voice);
    // The voice is gone before the modules run, so utt_prepare_for_voice must have left everything
    // they need in the utterance.
    free_voice(voice);
    ufw_utterance* r = utt_run_text_modules(u);
    // After a failure the utterance is deleted here, so a caller that gets null has nothing to
    // free.
    if (!r) ufw_utterance_delete(u);
    return r;
}

}  // namespace testlang
