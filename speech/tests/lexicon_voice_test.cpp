// Pronunciation lexicons, voice selection, resource fetching and audio elements.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "local_server.h"
#include "pls_lexicon.h"
#include "ssml_audio.h"
#include "ssml_voice.h"
#include "tts_error.h"
#include "tts_fetch.h"
#include "tts_language.h"
#include "tts_voice.h"

namespace {

// Builds a complete lexicon document around the given lexemes. root_attrs is pasted straight after
// the closing quote of the namespace, so it must begin with a space. Passing it replaces the whole
// default string, so a caller that changes only the language has to repeat version and alphabet as
// well.
std::string lexicon_doc(const std::string& lexemes, const std::string& root_attrs =
                                                        " version=\"1.0\" alphabet=\"x-sampa\" xml:lang=\"en\"") {
    return "<lexicon xmlns=\"" PLS_NS "\"" + root_attrs + ">" + lexemes + "</lexicon>";
}

// Runs one lexicon over the text and flattens the resulting pieces into a single string, with
// phoneme pieces in square brackets. One comparison then covers the replacement, its kind and the
// untouched text around it. The lexicon is only borrowed and the caller still frees it.
std::string apply(pls_lexicon* lexicon, const char* text, const char* language = "en-US",
                  std::vector<std::string> roles = {}) {
    lexicon_context c;
    c.active.push_back(lexicon);
    // Without roles, c.roles stays empty instead of receiving an empty set; otherwise the whole
    // list goes in as one entry.
    if (!roles.empty()) c.roles.push_back(roles);
    positioned_text* t = ptext_new(0, text, strlen(text));
    std::vector<lexicon_piece> pieces = lexicon_apply(&c, t, false, language);
    // The input goes before the pieces are read, so the pieces must not depend on the caller still
    // holding t.
    ptext_free(t);
    std::string out;
    for (const lexicon_piece& p : pieces)
        out += (p.kind == LEXICON_PHONEME ? "[" : "") + std::string(p.text->text, p.text->length) +
               (p.kind == LEXICON_PHONEME ? "]" : "");
    lexicon_pieces_free(&pieces);
    return out;
}

TEST(Lexicons, LookupsReplaceWords) {
    // Both documents hold the same two lexemes in opposite order. "New York now" becomes "[nu:]
    // York now" with the short one first and "[nu:jOrk] now" with the long one first, so document
    // order decides and not the longest match.
    const std::string new_first =
        "<lexeme><grapheme>New</grapheme><phoneme>nu:</phoneme></lexeme>"
        "<lexeme><grapheme>New York</grapheme><phoneme>nu:jOrk</phoneme></lexeme>";
    const std::string york_first =
        "<lexeme><grapheme>New York</grapheme><phoneme>nu:jOrk</phoneme></lexeme>"
        "<lexeme><grapheme>New</grapheme><phoneme>nu:</phoneme></lexeme>";
    // Text that comes from an alias is looked up again, but only for phonemes: WHO turns into
    // "World Health", Health then becomes [hElT], while World stays although it has an alias of
    // its own.
    const std::string alias =
        "<lexeme><grapheme>WHO</grapheme><alias>World Health</alias></lexeme>"
        "<lexeme><grapheme>Health</grapheme><phoneme>hElT</phoneme></lexeme>"
        "<lexeme><grapheme>World</grapheme><alias>Earth</alias></lexeme>";
    // The prefix r is bound to urn:roles, so r:noun has to be asked for in its expanded form,
    // "urn:roles^noun". With no role in the context the lexeme is passed over and "read" stays
    // plain.
    const std::string role =
        "<lexeme xmlns:r=\"urn:roles\" role=\"r:noun\"><grapheme>read</grapheme><phoneme>rEd</phoneme></lexeme>";
    // The language rows differ in reach: a lexicon marked "en" serves en-US text, while one marked
    // "en-GB" leaves it unchanged.
    struct Case {
        std::string doc;
        const char* text;
        const char* language;
        std::vector<std::string> roles;
        const char* result;
    } cases[] = {
        {lexicon_doc(new_first), "New York now", "en-US", {}, "[nu:] York now"},
        {lexicon_doc(york_first), "New York now", "en-US", {}, "[nu:jOrk] now"},
        {lexicon_doc(alias), "the WHO", "en-US", {}, "the World [hElT]"},
        {lexicon_doc(role), "read it", "en-US", {}, "read it"},
        {lexicon_doc(role), "read it", "en-US", {"urn:roles^noun"}, "[rEd] it"},
        {lexicon_doc(new_first, " version=\"1.0\" alphabet=\"x-sampa\" xml:lang=\"en-GB\""), "New",
         "en-US", {}, "New"},
    };
    for (const Case& c : cases) {
        pls_lexicon* l = pls_parse(c.doc.data(), c.doc.size(), "en", nullptr, 0);
        ASSERT_NE(l, nullptr) << c.doc;
        EXPECT_EQ(apply(l, c.text, c.language, c.roles), c.result) << c.doc << " / " << c.text;
        pls_lexicon_free(l);
    }
}

// Only a wrong root element costs the caller the lexicon. A missing version or language, an
// unknown element and trailing data each add one message and still return a lexicon.
TEST(Lexicons, DocumentMessages) {
    struct Case {
        std::string doc;
        bool kept;
        std::vector<std::pair<int, std::string>> messages;
    } cases[] = {
        {"<lex xmlns=\"" PLS_NS "\"/>", false, {{3, "Invalid PLS root element"}}},
        {"<lexicon xmlns=\"" PLS_NS "\" alphabet=\"ipa\" xml:lang=\"en\"><lexeme><grapheme>a</grapheme>"
         "<alias>b</alias></lexeme></lexicon>",
         true,
         {{5, "Missing attribute \"version\" in element \"lexicon\". Assuming \"1.0\"."}}},
        {"<lexicon xmlns=\"" PLS_NS "\" version=\"1.0\" alphabet=\"ipa\"><lexeme><grapheme>a"
         "</grapheme><alias>b</alias></lexeme></lexicon>",
         true,
         {{5, "Missing attribute \"xml:lang\" in element \"lexicon\". Assuming \"xx\"."}}},
        {lexicon_doc("<lexeme><grapheme>a</grapheme><alias>b</alias></lexeme><bogus/>"), true,
         {{7, "Invalid element \"" PLS_NS "^bogus\""}}},
        {lexicon_doc("<lexeme><grapheme>a</grapheme><alias>b</alias></lexeme>") + "<x/>", true,
         {{8, "Unexpected data after document element"}}},
    };
    for (const Case& c : cases) {
        input_message* messages = nullptr;
        // "xx" is the language to assume when the root has no xml:lang, which is why it turns up
        // in the expected text of the third row.
        pls_lexicon* l = pls_parse(c.doc.data(), c.doc.size(), "xx", &messages, 0);
        EXPECT_EQ(l != nullptr, c.kept) << c.doc;
        std::vector<std::pair<int, std::string>> got;
        // Codes and texts are copied into got, since the list is freed before the next case.
        for (input_message* m = messages; m; m = m->next) got.push_back({m->code, m->text});
        EXPECT_EQ(got, c.messages) << c.doc;
        message_list_free(messages);
        // Gets a null lexicon in the first case, so null has to be accepted here.
        pls_lexicon_free(l);
    }
}

// Packs named sections into a data file and loads it. The list sections refer to other sections:
// "a" in pls_lex_list loads section a as an unnamed lexicon, and "b=Places" in named_pls_list
// loads section b under the name Places.
TEST(Lexicons, LanguageDataListsNameAndKeepTheirLexicons) {
    const std::string dir = ::testing::TempDir();
    const std::string lexicon = lexicon_doc("<lexeme><grapheme>moon</grapheme><alias>sun</alias></lexeme>");
    // The same kind of trailing element only adds a message when pls_parse is called directly, but
    // inside language data it makes the whole load fail.
    const std::string broken = lexicon_doc("<lexeme><grapheme>moon</grapheme><alias>sun</alias></lexeme>") + "<x/>";
    struct Case {
        std::vector<std::pair<std::string, std::string>> sections;
        int unnamed, named;
        const char* name;
        const char* error;
    } cases[] = {
        {{{"pls_lex_list", "a\n"}, {"named_pls_list", "b=Places\n"}, {"a", lexicon}, {"b", lexicon}},
         1, 1, "Places", nullptr},
        {{{"pls_lex_list", "a\n"}, {"a", broken}}, 0, 0, nullptr,
         "Unexpected data after document element"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (const auto& sec : c.sections) {
            // Section names fill a fixed field of 16 bytes padded with zeros. resize would cut a
            // longer name; the longest one here, named_pls_list, has 14 characters.
            std::string name = sec.first;
            name.resize(16, '\0');
            bytes += name;
            const uint32_t n = static_cast<uint32_t>(sec.second.size());
            // The length is written high byte first whatever the host order, so 300 would become
            // 00 00 01 2C.
            for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<char>((n >> shift) & 0xFF));
            bytes += sec.second;
        }
        const std::string path = dir + "pls_" + std::to_string(getpid()) + ".dat";
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        auto* s = static_cast<tts_langdat*>(langdat_build(path.c_str(), nullptr));
        // Removed before the outcome is looked at, so the failing case, which leaves through
        // continue, cleans up too.
        unlink(path.c_str());
        if (c.error) {
            // A failed load returns null and leaves the parser's own message as the current error
            // text, under code 10.
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(tts_errno(), 10);
            EXPECT_STREQ(tts_errmsg(), c.error);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ufw_array_size(s->pls), c.unnamed);
        EXPECT_EQ(ufw_array_size(s->named_pls), c.named);
        // The array stores lexicon pointers, so the address of an element is a pointer to a
        // pointer.
        EXPECT_EQ((*static_cast<pls_lexicon**>(ufw_array_at(s->named_pls, 0)))->name, c.name);
        langdat_free(s);
    }
}

// A voice record with only what selection reads.
struct FakeVoice {
    tts_voice voice{};
    tts_voice_info info{};
    tts_voice_settings settings{};
    ufw_featset* features = ufw_featset_new();
    FakeVoice(const char* name, const char* language, const char* gender, const char* age) {
        // The names are string literals, so nothing may write through ascii_name despite the cast.
        info.ascii_name = const_cast<char*>(name);
        info.language_code = language;
        info.gender = gender;
        // The age is stored as text, and a null age leaves the feature out altogether.
        if (age) ufw_featset_put_string(features, "voice_age", age);
        // From here the records point at members of this same object. A copied FakeVoice would
        // still point into the original, and both destructors would delete the same feature set,
        // so keep these objects in place.
        settings.features = &features;
        voice.info = &info;
        voice.settings = &settings;
    }
    ~FakeVoice() { ufw_featset_delete(features); }
};

TEST(VoiceSelection, ByLanguageGenderAgeAndVariant) {
    FakeVoice anna("anna", "en-US", "female", "30"), bert("bert", "en-US", "male", "60"),
        carl("carl", "de-DE", "male", "25"), dora("dora", "de-DE", "female", "8");
    // Some rows need working out. Age 70 picks bert, since 60 is nearer to 70 than 30 is. variant
    // 3 with two en-US voices lands on anna, as in counting anna, bert, anna. No voice speaks fr,
    // so code 14 is reported and either gender decides or, with keepexisting, the current voice
    // stays. The unknown words "size" and "robot" cost a code 6 and the remaining attributes still
    // count.
    struct Case {
        const char* attributes;
        const char* chosen;
        std::vector<int> codes;
    } cases[] = {
        {"xml:lang=\"de-DE\" gender=\"female\"", "dora", {}},
        {"xml:lang=\"de-DE\" gender=\"male\"", "carl", {}},
        {"gender=\"male\"", "bert", {}},
        {"xml:lang=\"en-US\" age=\"30\"", "anna", {}},
        {"xml:lang=\"en-US\" age=\"70\"", "bert", {}},
        {"languages=\"fr\" gender=\"female\" required=\"languages gender\"", "anna", {14}},
        {"languages=\"fr\" required=\"languages\" onvoicefailure=\"keepexisting\"", "bert", {14}},
        {"xml:lang=\"en-US\" variant=\"3\"", "anna", {}},
        {"required=\"name size\" name=\"carl\"", "carl", {6}},
        {"gender=\"robot\" xml:lang=\"de-DE\"", "carl", {6}},
    };
    for (const Case& c : cases) {
        ssml_document* d = ssml_document_new();
        const std::string text = "<speak version=\"1.0\" xml:lang=\"en-US\" xmlns=\"" SSML_NS
                                 "\"><voice " + std::string(c.attributes) + ">x</voice></speak>";
        positioned_text* t = ptext_new(0, text.data(), text.size());
        ASSERT_EQ(ssml_parse(d, t, 0, 0), 0) << text;
        ptext_free(t);
        // Drops whatever parsing reported, so that codes holds only what the voice check and the
        // selection add. The pointer must be cleared as well, or the document would go on using
        // the freed list.
        message_list_free(d->messages);
        d->messages = nullptr;
        // No white space stands between the speak and voice tags, so the first child is the voice
        // element and not a text node.
        ssml_node* voice = d->tree->root->first_child;
        ssml_voice_scope scope;
        scope.document = d;
        scope.voices = {&anna.voice, &bert.voice, &carl.voice, &dora.voice};
        // bert is the voice in force before the element, which makes him the expected result of
        // the keepexisting row.
        scope.current = &bert.voice;
        ssml_voice_check(d, voice);
        tts_voice* chosen = voice_select(&scope, voice, false);
        EXPECT_STREQ(chosen->info->ascii_name, c.chosen) << c.attributes;
        std::vector<int> codes;
        for (input_message* m = d->messages; m; m = m->next) codes.push_back(m->code);
        EXPECT_EQ(codes, c.codes) << c.attributes;
        ssml_document_free(d);
    }
}

// A bare query keeps the last path segment of the base, while a relative path replaces it. Spaces
// come out as %20. With an empty base an absolute reference passes through unchanged, and a
// relative one has nothing to resolve against and gives null.
TEST(Fetching, ReferencesResolveAgainstTheBase) {
    struct Case {
        const char* base;
        const char* ref;
        const char* result;
    } cases[] = {{"http://h/a/b/c.ssml", "x.wav", "http://h/a/b/x.wav"},
                 {"http://h/a/b/c.ssml", "../x.wav", "http://h/a/x.wav"},
                 {"http://h/a/b/c.ssml", "/x.wav", "http://h/x.wav"},
                 {"http://h/a/b/c.ssml", "?q", "http://h/a/b/c.ssml?q"},
                 {"http://h/d/", "my file.wav", "http://h/d/my%20file.wav"},
                 {"", "file:///tmp/lex.pls", "file:///tmp/lex.pls"},
                 {"", "x.wav", nullptr}};
    for (const Case& c : cases) {
        char* r = uri_resolve(c.base, c.ref);
        // EXPECT_STREQ treats two null pointers as equal, which the last row relies on; ufw_free
        // then receives that null.
        EXPECT_STREQ(r, c.result) << c.base << " + " << c.ref;
        ufw_free(r);
    }
}

TEST(Fetching, FilesOnlyInsideTheAllowedFolderAndNoFileReferrer) {
    const std::string root = ::testing::TempDir() + "fetch_root_" + std::to_string(getpid());
    mkdir(root.c_str(), 0700);
    // The outside file lies next to the folder and its path begins with the same characters as
    // root, so a match on the bare prefix does not mean that a file is inside.
    const std::string inside = root + "/in.txt", outside = root + "_out.txt";
    for (const std::string& p : {inside, outside}) {
        FILE* f = fopen(p.c_str(), "wb");
        fputs("data", f);
        fclose(f);
    }
    // The link itself lies in the allowed folder but its target does not, and the fetch is
    // expected to fail, so the target is what counts.
    symlink(outside.c_str(), (root + "/link.txt").c_str());
    // An empty folder setting refuses even a file that exists. Climbing out with "..", following
    // the link and naming the folder itself fail too, which leaves one row that succeeds.
    struct Case {
        const char* allowed;
        std::string uri;
        int result;
    } cases[] = {{"", "file://" + inside, FETCH_FAILED},
                 {root.c_str(), "file://" + inside, FETCH_SUCCESS},
                 {root.c_str(), "file://" + root + "/../" + outside.substr(outside.rfind('/') + 1), FETCH_FAILED},
                 {root.c_str(), "file://" + root + "/link.txt", FETCH_FAILED},
                 {root.c_str(), "file://" + root, FETCH_FAILED}};
    for (const Case& c : cases) {
        tts_fetch* f = fetch_new();
        fetch_set_file_root(f, c.allowed);
        EXPECT_EQ(fetch_uri(f, c.uri.c_str(), 5, -1, -1), c.result) << c.uri;
        fetch_free(f);
    }
    speechtest::LocalServer server("body");
    // Both values are set as base and referrer, but only the http one may show up in the request.
    // The requested URL is absolute, so the base does not alter where the fetch goes.
    for (const char* base : {"http://example.invalid/doc.ssml", "file:///home/user/secret/doc.ssml"}) {
        tts_fetch* f = fetch_new();
        fetch_set_base(f, base);
        fetch_set_referrer(f, base);
        EXPECT_EQ(fetch_uri(f, server.url("/x").c_str(), 5, -1, -1), FETCH_SUCCESS);
        const bool sent = server.last_request().find("Referer:") != std::string::npos;
        // The first letter tells the two apart: 'h' for http, where the header is expected, and
        // 'f' for file, where it is not.
        EXPECT_EQ(sent, base[0] == 'h') << base;
        fetch_free(f);
    }
    // rmdir removes only an empty folder, so the file and the link have to go first. Unlinking
    // link.txt removes the link, not its target.
    for (const std::string& p : {inside, outside, root + "/link.txt"}) unlink(p.c_str());
    rmdir(root.c_str());
}

// Parses a document with a single audio element and keeps a pointer to that node. The tree belongs
// to doc, so audio is valid only until the destructor frees it. src is pasted into the attribute
// unescaped and must not contain quotes or markup characters.
struct AudioCase {
    ssml_document* doc;
    ssml_node* audio;
    AudioCase(const std::string& src) {
        doc = ssml_document_new();
        const std::string text = "<speak version=\"1.1\" xml:lang=\"en\" xmlns=\"" SSML_NS
                                 "\"><audio src=\"" + src + "\">fallback words</audio></speak>";
        positioned_text* t = ptext_new(0, text.data(), text.size());
        ssml_parse(doc, t, 0, 0);
        ptext_free(t);
        audio = doc->tree->root->first_child;
    }
    ~AudioCase() { ssml_document_free(doc); }
    std::vector<std::pair<int, std::string>> messages() const {
        std::vector<std::pair<int, std::string>> out;
        for (input_message* m = doc->messages; m; m = m->next) out.push_back({m->code, m->text});
        return out;
    }
    // The parsed element starts with its fallback text as first child. A successful fetch is
    // expected to take that away, and a failed one to leave it.
    bool fallback_kept() const {
        return audio->first_child && audio->first_child->kind == SSML_TEXT;
    }
};

TEST(AudioElements, UnsafeSourcesAreNotOpenedAndTheFallbackStays) {
    // The body is a valid clip, so the redirect row cannot fail because of its content.
    speechtest::LocalServer server(speechtest::wav_bytes(16000, 100));
    struct Case {
        std::string src;
        std::string message;
    } cases[] = {
        {"file:///etc/passwd", "Failed fetching audio file \"file:///etc/passwd\": Fetching "
                               "\"file:///etc/passwd\" is not allowed"},
        {"ftp://127.0.0.1/x.wav", "Failed fetching audio file \"ftp://127.0.0.1/x.wav\": Fetching "
                                  "\"ftp://127.0.0.1/x.wav\" is not allowed"},
        {server.url("/redirect"), "Failed fetching audio file \"" + server.url("/redirect") + "\": "},
    };
    for (const Case& c : cases) {
        AudioCase a(c.src);
        EXPECT_EQ(ssml_audio_fetch(a.doc, a.audio), 0) << c.src;
        ASSERT_FALSE(a.messages().empty()) << c.src;
        EXPECT_EQ(a.messages()[0].first, 10) << c.src;
        // Only the beginning is compared. The redirect row stops after the colon and so leaves the
        // reason open, while the other two spell it out.
        EXPECT_EQ(a.messages()[0].second.substr(0, c.message.size()), c.message) << c.src;
        EXPECT_TRUE(a.fallback_kept()) << c.src;
    }
}

TEST(AudioElements, ServedClipsDecodeOnceAndOddRatesAreRefused) {
    // Each clip lasts one second: 16000 samples at 16000 Hz and 500 at 500 Hz. Only the rate sets
    // the second apart as unsupported.
    speechtest::LocalServer good(speechtest::wav_bytes(16000, 16000)), slow(speechtest::wav_bytes(500, 500));
    AudioCase a(good.url("/a.wav"));
    EXPECT_EQ(ssml_audio_fetch(a.doc, a.audio), 1);
    EXPECT_FALSE(a.fallback_kept());
    node_attr_set(a.audio, "repeatCount", "2.5");
    // Processing changes the wave it is given, so it works on a copy and the cached clip stays
    // whole for the next use.
    ufw_wave* w = ufw_wave_copy(a.doc->audio_cache.begin()->second);
    EXPECT_TRUE(ssml_audio_process(a.doc, a.audio, w));
    // 2.5 repeats of 16000 samples make 40000.
    EXPECT_EQ(w->num_samples, 40000);
    EXPECT_EQ(w->samples[0], 0);
    ufw_wave_free(w);
    // A document may not produce sound past its budget.
    node_attr_set(a.audio, "repeatDur", "1800s");
    w = ufw_wave_copy(a.doc->audio_cache.begin()->second);
    EXPECT_TRUE(ssml_audio_process(a.doc, a.audio, w));
    // The element and its attributes are the same as in the call before, which succeeded. What
    // tips it over is what that call left behind, so the outcome depends on the order of these
    // calls.
    EXPECT_FALSE(ssml_audio_process(a.doc, a.audio, w));
    ufw_wave_free(w);

    AudioCase b(slow.url("/slow.wav"));
    EXPECT_EQ(ssml_audio_fetch(b.doc, b.audio), 0);
    // The download itself works here, so the code is 13 for the format and not 10, which stands
    // for a failed fetch.
    EXPECT_EQ(b.messages(), (std::vector<std::pair<int, std::string>>{
                                {13, "Unsupported format of audio file \"" + slow.url("/slow.wav") + "\""}}));
    EXPECT_TRUE(b.fallback_kept());
}

// A reported value is still returned: "10" and "3min" give their plain number as seconds along
// with code 6, while "x" and "-1s" both give -1.
TEST(AudioElements, TimeValues) {
    struct Case {
        const char* value;
        float seconds;
        int code;
    } cases[] = {{"500ms", 0.5f, 0}, {"2s", 2.0f, 0}, {"10", 10.0f, 6}, {"-1s", -1.0f, 6},
                 {"x", -1.0f, 6},    {"3min", 3.0f, 6}};
    for (const Case& c : cases) {
        ssml_document* d = ssml_document_new();
        // The element is never attached to the document, so it has to be freed separately.
        ssml_node* e = node_new_element(SSML_NS "^break", SSML_BREAK);
        node_attr_set(e, "time", c.value);
        EXPECT_FLOAT_EQ(ssml_time_value(d, e, "time"), c.seconds) << c.value;
        EXPECT_EQ(d->messages ? d->messages->code : 0, c.code) << c.value;
        node_free(e);
        ssml_document_free(d);
    }
}

}  // namespace
