// SSML documents: parse messages and trees, reference decoding, mark trimming, phone alphabets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone_alphabet.h"
#include "ssml_document.h"
#include "tts_error.h"
#include "rule_applier.h"
#include "tts_dict.h"
#include "tts_pattern.h"

namespace {

// The document belongs to whoever called parse() and has to be released with ssml_document_free(),
// also when the result reports a failure. The messages are copies and outlive it.
struct Parsed {
    int result;
    std::vector<std::pair<int, std::string>> messages;
    ssml_document* doc;
};

// The entity limit must be set before ssml_parse, since declarations are measured while parsing.
// The text is released right after the parse, so the messages and the tree that tests read later
// cannot lean on the caller's hold on it.
Parsed parse(const std::string& text, int limit = 100) {
    ssml_document* d = ssml_document_new();
    d->entity_limit = limit;
    positioned_text* t = ptext_new(0, text.data(), text.size());
    Parsed p{ssml_parse(d, t, 0, 1), {}, d};
    ptext_free(t);
    for (const input_message* m = d->messages; m; m = m->next) p.messages.push_back({m->code, m->text});
    return p;
}

// Writes the tree in one line: text in quotes, an element as its local name with its children in
// brackets. Neighbouring text nodes stay apart, so 'a''b' means two nodes. Attributes are not
// shown. Text is taken by its length, not up to a closing zero.
std::string dump(const ssml_node* n) {
    if (n->kind == SSML_TEXT) return "'" + std::string(n->text->text, n->text->length) + "'";
    std::string s = node_local_name(n);
    s += "(";
    for (const ssml_node* c = n->first_child; c; c = c->next) s += dump(c);
    return s + ")";
}

// Left open: tests append the content and "</speak>" themselves. It has version, language and
// namespace, so by itself it causes no message.
const std::string kHead = "<speak version=\"1.1\" xml:lang=\"en\" xmlns=\"" SSML_NS "\">";

// Every case returns 0, even the syntax error, because the root was already open when it came; the
// problem shows in the messages alone. Codes, wording, order and number must all agree, so the
// single <Break/> has to be reported twice and the bogus element with two different messages.
TEST(SsmlParse, MessagesOfTheParse) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<int, std::string>> messages;
    } cases[] = {
        {"clean document", kHead + "Hello.</speak>", {}},
        {"root missing", "one <break/> two",
         {{7, "Root element missing. Expecting <speak>."}}},
        {"no version or language", "<speak xmlns=\"" SSML_NS "\">x</speak>",
         {{5, "Missing attribute \"version\" in element \"" SSML_NS "^speak\""},
          {5, "Missing attribute \"xml:lang\" in element \"" SSML_NS "^speak\""}}},
        {"unsupported version",
         "<speak version=\"2.0\" xml:lang=\"en\" xmlns=\"" SSML_NS "\">x</speak>",
         {{4, "Unsupported SSML version"}}},
        {"element names in capitals", kHead + "<Break/>x</speak>",
         {{7, "SSML element names should be lowercase"},
          {7, "SSML element names should be lowercase"}}},
        {"undeclared prefix", kHead + "<foo:break/>x</speak>",
         {{7, "Unbound XML namespace prefix for element \"unboundprefix^break^foo\". Assuming " SSML_NS
              " for this element."}}},
        {"no namespace", "<speak version=\"1.1\" xml:lang=\"en\"><s>x</s></speak>",
         {{7, "Element \"speak\" not placed in any namespace. Assuming " SSML_NS
              " for all such elements."}}},
        {"misplaced element", kHead + "<break><voice/></break></speak>",
         {{7, "Element \"" SSML_NS "^voice\" cannot be a child of \"" SSML_NS "^break\""}}},
        {"invalid element", kHead + "<bogus/></speak>",
         {{7, "Element \"" SSML_NS "^bogus\" cannot be a child of \"" SSML_NS "^speak\""},
          {7, "Invalid element \"" SSML_NS "^bogus\""}}},
        {"text in a break", kHead + "<break>x</break></speak>", {{7, "Text not allowed here"}}},
        {"syntax error mid-body", kHead + "<s>one</s><s>two<</s></speak>",
         {{8, "Not well-formed (invalid token). Stopped parsing at this point. All following "
              "input is ignored."}}},
        {"long entity",
         "<!DOCTYPE speak [<!ENTITY e \"" + std::string(101, 'a') + "\">]>" + kHead + "x</speak>",
         {{9, "XML entity declaration failed. Expansion length exceeds the limit of 100 bytes."}}},
        {"lookup in 1.0",
         "<speak version=\"1.0\" xml:lang=\"en\" xmlns=\"" SSML_NS "\"><lookup ref=\"a\">x</lookup></speak>",
         {{7, "Element \"lookup\" is not defined in SSML 1.0"}}},
        {"speak inside speak", kHead + "<speak/></speak>",
         {{7, "Element \"speak\" can only be the root."}}},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.result, 0) << c.what;
        EXPECT_EQ(p.messages, c.messages) << c.what;
        ssml_document_free(p.doc);
    }
}

// A syntax error keeps what came before it: after "two<" the third sentence is lost, but the first
// two remain closed nodes. The content of metadata and desc is dropped, and references stay as
// written, since decoding is a later step. A byte order mark and spaces before the root leave no
// node.
TEST(SsmlParse, TreesKeepWhatTheyShould) {
    struct Case {
        std::string text;
        const char* tree;
    } cases[] = {
        {"one <break/> two", "speak('one 'break()' two')"},
        {"\xEF\xBB\xBF  " + kHead + "a</speak>", "speak('a')"},
        {kHead + "a<metadata><x>gone</x></metadata>b</speak>", "speak('a''b')"},
        {kHead + "<audio src=\"x.wav\"><desc>dropped</desc>fallback</audio></speak>",
         "speak(audio(desc()'fallback'))"},
        {kHead + "a &amp; b &#65;</speak>", "speak('a &amp; b &#65;')"},
        {kHead + "<s>one</s><s>two<</s><s>three</s></speak>", "speak(s('one')s('two'))"},
        {"<p>x</p>", "speak(p('x'))"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.text);
        ASSERT_EQ(p.result, 0) << c.text;
        ASSERT_TRUE(p.doc->tree && p.doc->tree->root) << c.text;
        std::string tree = dump(p.doc->tree->root);
        EXPECT_EQ(tree, c.tree) << c.text;
        ssml_document_free(p.doc);
    }
}

// An error before any root element is a real failure: the result is 1 and there is no usable
// document. The check looks for the line and the start of the byte position and leaves the byte
// number open.
TEST(SsmlParse, FailsBeforeTheRootWithThePosition) {
    Parsed p = parse("<?xml version=\"1.0\"?><<speak/>");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(tts_errno(), 5);
    EXPECT_NE(std::string(tts_errmsg()).find("line 1 (byte "), std::string::npos);
    ssml_document_free(p.doc);
}

// The limit is inclusive: with 100 set, an expansion of 100 bytes is declared and one of 101 is
// not. The parse itself goes on, so a tree exists to be asked in both cases.
TEST(SsmlParse, EntityLimitBoundary) {
    for (int n : {100, 101}) {
        Parsed p = parse("<!DOCTYPE speak [<!ENTITY e \"" + std::string(static_cast<size_t>(n), 'a') +
                         "\">]>" + kHead + "x</speak>");
        EXPECT_EQ(tree_entity(p.doc->tree, "e") != nullptr, n == 100) << n;
        ssml_document_free(p.doc);
    }
}

// CDATA brings in spellings that the XML parser would refuse as references, so the decoder itself
// can be tested on them. A reference without digits and a lone ampersand stay as they are, an
// unknown name vanishes, and "&AMP;" decodes in capitals too.
TEST(SsmlParse, ReferencesDecodeInTextNodes) {
    struct Case {
        const char* body;
        const char* decoded;
    } cases[] = {{"&#x41;", "A"},   {"<![CDATA[&#x;]]>", "&#x;"},       {"<![CDATA[&AMP;]]>", "&"},
                 {"<![CDATA[a&nope;b]]>", "ab"}, {"&#66;c", "Bc"},      {"<![CDATA[x & y]]>", "x & y"},
                 {"&e;", "declared"}};
    for (const Case& c : cases) {
        Parsed p = parse("<!DOCTYPE speak [<!ENTITY e \"declared\">]>" + kHead + c.body + "</speak>");
        ASSERT_EQ(p.result, 0) << c.body;
        ssml_node* t = p.doc->tree->root->first_child;
        ASSERT_TRUE(t && t->kind == SSML_TEXT) << c.body;
        // The stage is set by hand because the decoder is called directly on a node fresh from the
        // parse.
        t->stage = 1;
        ssml_text_decode(p.doc, t);
        EXPECT_EQ(std::string(t->text->text, t->text->length), c.decoded) << c.body;
        ssml_document_free(p.doc);
    }
}

// Trimming works across levels: from mark m it removes "b" beside it and "a" before its parent,
// but keeps the parent s itself; from mark n it removes "e". The marks stay. A name that occurs
// twice is not found at all, even when the two marks lie in different elements.
TEST(SsmlParse, StartAndEndMarksTrim) {
    Parsed p = parse(kHead + "a<s>b<mark name=\"m\"/>c</s>d<mark name=\"n\"/>e</speak>");
    ssml_node* root = p.doc->tree->root;
    node_attr_set(root, "startmark", "m");
    node_attr_set(root, "endmark", "n");
    ssml_node* m = ssml_find_mark(root, "m");
    ASSERT_NE(m, nullptr);
    node_free_preceding(m);
    node_free_following(ssml_find_mark(root, "n"));
    EXPECT_EQ(dump(root), "speak(s(mark()'c')'d'mark())");
    ssml_document_free(p.doc);

    Parsed twice = parse(kHead + "a<mark name=\"m\"/>b<s><mark name=\"m\"/></s></speak>");
    EXPECT_EQ(ssml_find_mark(twice.doc->tree->root, "m"), nullptr);
    ssml_document_free(twice.doc);
}

// Text counts as markup when it holds one complete construct. A lone "&" or "<" does not count,
// nor does an attribute without a value, nor a comment that ends in three dashes, which XML does
// not allow.
TEST(SsmlText, MarkupTestAndWavClips) {
    struct Case {
        const char* text;
        int markup;
    } cases[] = {{"a & b", 0},         {"a &amp; b", 1}, {"a < b", 0},
                 {"<speak>", 1},       {"<a b='c'/>", 1}, {"<a b>", 0},
                 {"<!-- x --->", 0},   {"<!-- x -->", 1}, {"<![CDATA[x]]>", 1},
                 {"<!DOCTYPE speak>", 1}, {"<?pi x?>", 1}, {"plain", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(text_looks_like_markup(c.text, strlen(c.text)), c.markup) << c.text;

    auto clip = [](uint16_t channels, bool list_chunk) {
        std::string b = "RIFF";
        // The RIFF size field is left at zero, so a clip must be readable without relying on it.
        b += std::string(4, '\0') + "WAVEfmt ";
        // WAV numbers are little-endian, so the lowest byte goes first: 100 as two bytes is 64 00
        // in hex.
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i)); };
        auto u16 = [&](uint16_t v) { b += static_cast<char>(v); b += static_cast<char>(v >> 8); };
        u32(16); u16(1); u16(channels); u32(16000); u32(32000); u16(2); u16(16);
        // An extra chunk ahead of the data makes the reader step over chunks by their size instead
        // of expecting the samples at a fixed place.
        if (list_chunk) { b += "LIST"; u32(4); b += "abcd"; }
        b += "data"; u32(4); u16(100); u16(200);
        return b;
    };
    ufw_wave* w = ufw_wave_new();
    const std::string mono = clip(1, true), stereo = clip(2, false);
    // The four data bytes are two 16-bit samples, 100 and 200. The failures differ: 2 for a clip
    // with two channels, 1 for bytes that do not start as RIFF.
    EXPECT_EQ(wav_clip_read(w, reinterpret_cast<const uint8_t*>(mono.data()), mono.size()), 0);
    EXPECT_EQ(w->num_samples, 2);
    EXPECT_EQ(w->samples[1], 200);
    EXPECT_EQ(wav_clip_read(w, reinterpret_cast<const uint8_t*>(stereo.data()), stereo.size()), 2);
    EXPECT_EQ(wav_clip_read(w, reinterpret_cast<const uint8_t*>("RIFX"), 4), 1);
    ufw_wave_free(w);
    EXPECT_EQ(xml_escape_string("a<b"), "a&lt;b");
}

// An id holds the alphabet in its low 16 bits and the nt-sampa table above them: 4 + 24 * 65536 is
// alphabet 4 with table 24. Plain "nt-sampa" takes the table from the language tag, where "de-AT"
// gives the same one as "ger". An empty name counts as ipa, and an unknown one gives 0.
TEST(PhoneAlphabets, NamesConversionsAndVisemes) {
    struct Name {
        const char* name;
        const char* tag;
        int32_t id;
    } names[] = {{"X-SAMPA", "", 2},        {"x-sampa-foo", "", 2},  {"ipa", "", 3},
                 {"", "", 3},               {"x-tav-y", "", 1},      {"nt-sampa-ger", "", 4 + 24 * 65536},
                 {"nt-sampa-xyz", "", 0},   {"klingon", "", 0},      {"nt-sampa", "de-AT", 4 + 24 * 65536},
                 {"nt-sampa", "en-GB", 4 + 16 * 65536}};
    for (const Name& n : names) EXPECT_EQ(phone_alphabet_id(n.name, n.tag), n.id) << n.name << n.tag;
    // Two separate IPA letters are joined by a hyphen so that they are not read as one phone; with
    // the tie bar between them they are one, "tS". A letter without a counterpart gives an empty
    // string.
    EXPECT_EQ(ipa_to_xsampa("t\xCA\x83"), "t-S");
    EXPECT_EQ(ipa_to_xsampa("t\xCD\xA1\xCA\x83"), "tS");
    EXPECT_EQ(ipa_to_xsampa("\xCA\x94"), "?");
    EXPECT_EQ(ipa_to_xsampa("\xCE\xB1"), "");
    EXPECT_STREQ(phone_viseme("\"aI"), "a");
    EXPECT_STREQ(phone_viseme("tS_h"), "S");
    EXPECT_EQ(phone_viseme("0"), nullptr);
    // "#" separates words and so splits the text into two entries, while "$" becomes the syllable
    // dot within a word.
    EXPECT_EQ(phones_from_text(2, "h@#l@U$x"), (std::vector<std::string>{"h@", "l@U.x"}));
    EXPECT_EQ(ntsampa_to_xsampa(6, "*r"), "\"r\\");
}

// Each table converts through its own language's list; tables that share a list convert alike.
TEST(PhoneAlphabets, NtSampaTablesUseTheirLanguagesList) {
    // In these results "*" becomes the stress mark and "|" the syllable dot. The tables differ in
    // the phones: "*go" keeps its o in eng but turns into "g@U" in uke and ire, which share a
    // list. In spa a single r becomes "4" and a double one "r".
    struct Case {
        const char* alphabet;
        const char* text;
        const char* xsampa;
    } cases[] = {
        {"nt-sampa-spa", "*ka|ro", "\"ka.4o"},       {"nt-sampa-spa", "*ka|rro", "\"ka.ro"},
        {"nt-sampa-eng", "*go", "\"go"},             {"nt-sampa-uke", "*go", "\"g@U"},
        {"nt-sampa-ire", "*go", "\"g@U"},            {"nt-sampa-rus", "*t'otS'a", "\"t_jots\\a"},
        {"nt-sampa-pol", "*ts'I|S", "\"ts\\1.s`"},  {"nt-sampa-fin", "*ai|ti", "\"ai_^.ti"},
        {"nt-sampa-ger", "*tsaI|t@n", "\"tsaI.t@n"}, {"nt-sampa-tha", "*tSha:", "\"tS_ha:"},
    };
    for (const Case& c : cases) {
        const int32_t id = phone_alphabet_id(c.alphabet, "");
        // An unknown name would give 0 and stop the test here, before the table number is taken
        // from the upper bits.
        ASSERT_EQ(id & 0xFFFF, 4) << c.alphabet;
        EXPECT_EQ(ntsampa_to_xsampa(id >> 16, c.text), c.xsampa) << c.alphabet << " " << c.text;
    }
}

TEST(SsmlRules, SsmlRulesSpliceSubtreesAndLaterRulesStillApply) {
    tts_dict_entry** dict = dict_array_new();
    dict_entry_add(&dict, "moon", "<speak><s>sun</s></speak>", -1, nullptr, 0);
    dict_entry_add(&dict, "sun", "star", -1, nullptr, 0);
    dict_entry_add(&dict, "b", "bee", -1, nullptr, 0);
    // Holds pointers to the entries, so it is built after the last one is added, and the
    // dictionary is freed at the very end.
    std::vector<const tts_dict_entry*> rules(dict, dict + dict_array_count(dict));
    Parsed p = parse(kHead + "a moon b moon c</speak>");
    ssml_node* root = p.doc->tree->root;
    // The walk goes on from the current node after the rules have changed the tree, so it also
    // reaches the text of a spliced fragment. That is how "sun" from the first rule still becomes
    // "star". A stage other than 0 is kept, so pieces already worked on are not set back.
    for (ssml_node* t = node_next_text(root); t; t = node_next_text(t)) {
        if (t->stage == 0) t->stage = 3;
        ssml_text_apply_rules(p.doc, t, rules, 4);
    }
    EXPECT_EQ(dump(root), "speak('a 'speak(s('star'))' bee 'speak(s('star'))' c')");
    ssml_document_free(p.doc);
    dict_array_free(dict);
}

// What a rule run reports: every match as start+length:replacement, and the error messages.
struct PatternReport {
    std::string matches, errors;
};

// Needs a PatternReport as user data. The bytes are taken with their count, and an empty
// replacement gives an entry such as "0+0: ".
void pattern_note_match(void* user_data, int start, int length, const char* bytes, size_t n) {
    static_cast<PatternReport*>(user_data)->matches +=
        std::to_string(start) + "+" + std::to_string(length) + ":" + std::string(bytes, n) + " ";
}

void pattern_note_error(void* user_data, const char* message) {
    static_cast<PatternReport*>(user_data)->errors += message;
}

TEST(PatternRules, SplitAndNameMaps) {
    struct Case {
        const char* pattern;
        const char* templ;
        const char* subject;
        const char* pieces;    // pattern_split: text/replaced
        const char* matches;   // the matches pattern_split reports, in the subject
        const char* replaced;  // pattern_replace_all
        const char* errors;
    } cases[] = {
        {" ", "_", "a b", "a/0 _/1 b/0 ", "1+1:_ ", "a_b", ""},
        {"x*", "", "ab", "a/0 b/0 ", "0+0: 1+0: 2+0: ", "ab", ""},
        {"(a)b", "\\1-\\1", "ab", "a-a/1 ", "0+2:a-a ", "a-a", ""},
        {"(a)b", "\\x{263A}", "abc", "\xE2\x98\xBA/1 c/0 ", "0+2:\xE2\x98\xBA ",
         "\xE2\x98\xBA"
         "c",
         ""},
        {"(a)b", "\\{1}", "ab", "a/1 ", "0+2:a ", "a", ""},
        {"(a)b", "\\q\\3", "ab", "\\q/1 ", "0+2:\\q ", "\\q", "Group \\3 does not exist\n"},
        {"q", "z", "ab", "", "", "<none>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + c.templ + " " + c.subject);
        pcre* re = pattern_compile(c.pattern);
        positioned_text* t = ptext_new(0, c.subject, strlen(c.subject));
        PatternReport report;
        std::string got;
        // Each piece has a text of its own that the caller must free; the subject t stays intact
        // and is used again for the replacement below.
        for (pattern_piece& p : pattern_split(re, nullptr, c.templ, t, nullptr, pattern_note_error,
                                              pattern_note_match, &report)) {
            got += std::string(p.text->text, p.text->length) + "/" + std::to_string(p.replaced) + " ";
            ptext_free(p.text);
        }
        EXPECT_EQ(got, c.pieces);
        EXPECT_EQ(report.matches, c.matches);
        EXPECT_EQ(report.errors, c.errors);
        positioned_text* all =
            pattern_replace_all(re, nullptr, c.templ, t, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(all ? std::string(all->text, all->length) : "<none>", c.replaced);
        ptext_free(all);
        ptext_free(t);
        pcre_free(re);
    }
    // Replacing throughout reports where each replacement landed in the result.
    pcre* re = pattern_compile(" ");
    // Unlike pattern_split, whose positions count in the subject, these count in the result. The
    // second space is at 3 in "a b c", but the first replacement made the text one longer, so it
    // is reported at 4.
    positioned_text* t = ptext_new(0, "a b c", 5);
    PatternReport report;
    positioned_text* all =
        pattern_replace_all(re, nullptr, "__", t, nullptr, nullptr, pattern_note_match, &report);
    EXPECT_EQ(std::string(all->text, all->length), "a__b__c");
    EXPECT_EQ(report.matches, "1+2:__ 4+2:__ ");
    ptext_free(all);
    ptext_free(t);
    pcre_free(re);
    ufw_featset* map = name_map_new();
    // Putting a new name returns 0 and putting one that exists returns 1, while removing a name
    // that is absent returns 0. Clearing empties the map but does not free it, so it can still be
    // asked afterwards.
    EXPECT_EQ(name_map_put_wave(map, "a.wav", ufw_wave_new()), 0);
    EXPECT_EQ(name_map_put_wave(map, "a.wav", ufw_wave_new()), 1);
    EXPECT_TRUE(name_map_has(map, "a.wav"));
    EXPECT_NE(name_map_get_wave(map, "a.wav"), nullptr);
    EXPECT_EQ(name_map_remove(map, "b.wav"), 0);
    name_map_put_wave(map, "b.wav", ufw_wave_new());
    name_map_clear(map);
    EXPECT_FALSE(name_map_has(map, "b.wav"));
    name_map_free(map);
}

}  // namespace
