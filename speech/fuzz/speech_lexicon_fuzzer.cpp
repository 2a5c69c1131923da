// Treats arbitrary bytes as a compiled lexicon's entry array and letter-to-sound nodes, and looks
// words up in it: every position and index must stay inside the data.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lexicon.h"
#include "testlang.h"
#include "ufw_support.h"

// Cuts the input into lexicon entries and letter-to-sound data, puts both into copies of the test
// language's lexicon and rules, and runs the lookup calls over five words. The bytes from the
// split on serve at once as nodes, letter starts, option bits and a search word. The copies point
// into local vectors, which must outlive the lookups.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // With size 10 and data[0] 13 the split is 3: entries get bytes 1 and 2, rest gets bytes 3 to
    // 9.
    size_t split = data[0] % size;
    std::vector<uint8_t> entries(data + 1, data + 1 + (split > 0 ? split - 1 : 0));
    std::vector<uint8_t> rest(data + split, data + size);
    // Letter-to-sound nodes from the rest, six bytes each.
    std::vector<lts_node> nodes(rest.size() / 6 + 1);
    memcpy(nodes.data(), rest.data(), rest.size() / 6 * 6);
    // The extra slot keeps the array non-empty even when rest has under six bytes.
    nodes.back() = lts_node{255, 1, {0, 0}, {0, 0}};
    std::vector<int> starts(26);
    // The modulus lets a start land up to three past the last node.
    for (int i = 0; i < 26; ++i)
        starts[i] = rest.empty() ? 0 : rest[i % rest.size()] % static_cast<int>(nodes.size() + 3);
    lts_rules rules = *testlang::rules();
    rules.nodes = nodes.data();
    rules.num_nodes = static_cast<int>(nodes.size());
    rules.letter_start = starts.data();
    rules.window = rest.empty() ? 2 : rest[0] % 11;
    rules.relative = rest.size() > 1 ? rest[1] & 1 : 0;
    lexicon lex = *testlang::lex();
    lex.entries = entries.data();
    lex.num_bytes = static_cast<int>(entries.size());
    lex.lts = &rules;
    static const char* codes[256];
    static bool init = false;
    if (!init) {
        for (int i = 0; i < 256; ++i) codes[i] = i % 3 ? "\x01\x02" : "";
        init = true;
    }
    if (rest.size() > 2 && (rest[2] & 1)) lex.phone_codes = codes;
    if (rest.size() > 2 && (rest[2] & 2)) lex.key_codes = codes;
    std::string word(reinterpret_cast<const char*>(rest.data()), std::min<size_t>(rest.size(), 40));
    word = word.c_str();
    for (const char* w : {word.c_str(), "sun", "talk", "a", "zz"}) {
        ufw_value_release(lexicon_lookup(&lex, w, nullptr));
        ufw_value_release(lexicon_lookup(&lex, w, "n"));
        char pos[8];
        lexicon_word_pos_list(&lex, w, pos, 8);
        lexicon_has_word(&lex, w, "v");
    }
    return 0;
}
