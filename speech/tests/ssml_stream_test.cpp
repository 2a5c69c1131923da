// SSML spoken through streams: audio elements and their fallbacks, input warnings, breaks,
// and pronunciation lexicons loaded by the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "local_server.h"
#include "speech_host.h"
#include "ssml_document.h"
#include "ssml_walk.h"
#include "ufw_token.h"
#include "tts_error.h"
#include "tts_dict.h"
#include "tts_fetch.h"
#include "tts_params.h"
#include "tts_pls.h"

namespace {

using speechtest::Host;
using speechtest::speak;

// Wraps a fragment in a root with version, language and namespace, so the root itself gives no
// warning. The body goes in unescaped, because callers pass markup. Marks count from the start of
// the returned string, root tag included, so a test has to keep that string and hand it on to
// spoken_words().
std::string doc(const std::string& body) {
    return "<speak version=\"1.1\" xml:lang=\"xx-TL\" xmlns=\"" SSML_NS "\">" + body + "</speak>";
}

// Cuts the words out of the text by the byte range a to b of their marks, because speak() has
// already cleared the text pointers. The second argument must be the very string that was spoken.
// The result shows what the input said at that place, not what a rule or lexicon turned it into.
std::vector<std::string> spoken_words(const speechtest::Spoken& sp, const std::string& text) {
    std::vector<std::string> words;
    for (const tts_mark& m : sp.marks)
        if (m.kind == TTS_MARK_WORD)
            words.push_back(text.substr(static_cast<size_t>(m.a), static_cast<size_t>(m.b - m.a)));
    return words;
}

// Runs a stream of its own, apart from speak(), and pulls it until no wave comes, so that warnings
// raised late in the text are there before they are read. A stream that does not start gives an
// empty list, which looks the same as a text without warnings.
std::vector<std::pair<int, std::string>> warnings(tts_voice* voice, const std::string& text) {
    std::vector<std::pair<int, std::string>> out;
    tts_streamer* s = tts_streamer_start(voice, text.c_str(), -1.0f);
    if (!s) return out;
    tts_streamer_synth0(s, nullptr, 0);
    while (tts_wave* w = tts_streamer_synth(s, -1)) tts_wave_delete(w);
    const char* message = nullptr;
    // Code 0 ends the list, so it can never appear as an entry. The message is copied into a
    // std::string here, before the stream that supplied it is stopped.
    while (int code = tts_get_input_warning(s, nullptr, nullptr, &message))
        out.push_back({code, message});
    tts_streamer_stop(s);
    return out;
}

// Both sources fail, with different codes: 10 for the file: address and 13 for the slow server. In
// either case the content of the element is spoken in its place, so "moon" and "talk" stand
// between the outer words and their marks still point into the document.
TEST(SsmlStreams, AudioThatCannotBeHadSpeaksItsContent) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    speechtest::LocalServer slow(speechtest::wav_bytes(500, 500));
    struct Case {
        std::string src;
        int code;
    } cases[] = {{"file:///etc/passwd", 10}, {slow.url("/slow.wav"), 13}};
    for (const Case& c : cases) {
        const std::string text = doc("hello <audio src=\"" + c.src + "\">moon talk</audio> sun.");
        const speechtest::Spoken sp = speak(h.voice, text.c_str());
        EXPECT_EQ(spoken_words(sp, text), (std::vector<std::string>{"hello", "moon", "talk", "sun"}))
            << c.src;
        const auto w = warnings(h.voice, text);
        // This has to be an ASSERT, because the next line reads w[0]. It also proves that the
        // failure is reported once and brings no second warning along.
        ASSERT_EQ(w.size(), 1u) << c.src;
        EXPECT_EQ(w[0].first, c.code) << w[0].second;
    }
}

// The counterpart of the failing sources: when the clip is served, the content "moon" must not be
// spoken. The word list shows this, since the start tag takes the place where "moon" would
// otherwise stand.
TEST(SsmlStreams, ServedClipsPlayBetweenTheWords) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    speechtest::LocalServer good(speechtest::wav_bytes(16000, 8000));
    const std::string with = doc("hello <audio src=\"" + good.url("/a.wav") + "\">moon</audio> sun.");
    const std::string without = doc("hello sun.");
    const speechtest::Spoken a = speak(h.voice, with.c_str()), b = speak(h.voice, without.c_str());
    // A sound is marked like a word, over the element's start tag.
    EXPECT_EQ(spoken_words(a, with),
              (std::vector<std::string>{"hello", "<audio src=\"" + good.url("/a.wav") + "\">", "sun"}));
    // The bound lies 1000 below the 8000 given to wav_bytes, so small differences in the speech
    // around the clip do not matter, while a clip that is left out fails the check.
    EXPECT_GE(a.samples.size(), b.samples.size() + 7000);
    EXPECT_TRUE(warnings(h.voice, with).empty());
}

// Text without a root is still read as SSML when it holds a complete tag. The break therefore
// works and gets a mark over its tag, and the absent root costs one warning with code 7. A proper
// document gives none.
TEST(SsmlStreams, MarkupIsDetectedAndWarningsReported) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    const std::string wrapped = "hello <break time=\"300ms\"/> moon.";
    const speechtest::Spoken sp = speak(h.voice, wrapped.c_str());
    EXPECT_EQ(spoken_words(sp, wrapped),
              (std::vector<std::string>{"hello", "<break time=\"300ms\"/>", "moon"}));
    const speechtest::Spoken plain = speak(h.voice, "hello moon.");
    // At 16000 samples a second, 300 ms are 16000 * 3 / 10 = 4800 samples. Taking off 800 leaves
    // at least 4000 more than the plain sentence, which allows for words spoken a little shorter
    // around the break.
    EXPECT_GE(sp.samples.size(), plain.samples.size() + 16000 * 3 / 10 - 800);
    EXPECT_EQ(warnings(h.voice, wrapped),
              (std::vector<std::pair<int, std::string>>{{7, "Root element missing. Expecting <speak>."}}));
    EXPECT_TRUE(warnings(h.voice, doc("hello.")).empty());
}

// Pulls the wave directly instead of through speak(), which sets the text of the marks to null.
// The name of an SSML mark is read from that text, so the marks have to be gone through before the
// wave is deleted.
TEST(SsmlStreams, MarksArriveBetweenTheWords) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    const std::string text = doc("hello <mark name=\"here\"/> moon talk.");
    tts_streamer* s = tts_streamer_start(h.voice, text.c_str(), -1.0f);
    ASSERT_NE(s, nullptr);
    tts_wave* w = tts_streamer_synth(s, -1);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < w->mark_count; ++i) {
        const tts_mark& m = w->marks[i];
        if (m.kind == TTS_MARK_WORD) order.push_back(text.substr(static_cast<size_t>(m.a),
                                                                 static_cast<size_t>(m.b - m.a)));
        if (m.kind == TTS_MARK_SSML) order.push_back(std::string("mark:") + m.text);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"hello", "mark:here", "moon", "talk"}));
    tts_wave_delete(w);
    tts_streamer_stop(s);
}

// Compares each variant with the plain sentence by ratio, in sample count and in peak level, so no
// absolute values of the test voice are built in. The plain sentence has to be spoken first, as it
// is the divisor of both ratios and also sets the expected length of the break case.
TEST(SsmlStreams, ElementsShapeTheSpeech) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    auto peak = [](const speechtest::Spoken& sp) {
        int p = 0;
        // Widening to int first matters for -32768, whose absolute value 32768 does not fit in an
        // int16_t.
        for (int16_t v : sp.samples) p = std::max(p, std::abs(static_cast<int>(v)));
        return p;
    };
    const speechtest::Spoken plain = speak(h.voice, doc("hello moon talk.").c_str());
    // The numbers also choose the checks. A length above 1.01 must be reached to 90 percent, so
    // 1.3 asks for more than 1.17. A length of 0.0 is a marker for "clearly shorter", under 0.9,
    // and 1.0 leaves the length unchecked. A level below 1.0 allows a tenth more, so 0.7 asks for
    // a peak under 0.8 of the plain one.
    struct Case {
        const char* body;
        double length;  // relative to the plain sentence
        double level;
    } cases[] = {
        {"<prosody rate=\"x-slow\">hello moon talk.</prosody>", 1.3, 1.0},
        {"<prosody volume=\"x-soft\">hello moon talk.</prosody>", 1.0, 0.7},
        {"hello <break time=\"1s\"/> moon talk.", 1.0 + 16000.0 / plain.samples.size(), 1.0},
        {"hello <phoneme alphabet=\"klingon\" ph=\"x\">moon</phoneme> talk.", 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const speechtest::Spoken sp = speak(h.voice, doc(c.body).c_str());
        const double length = static_cast<double>(sp.samples.size()) / plain.samples.size();
        const double level = static_cast<double>(peak(sp)) / peak(plain);
        if (c.length > 1.01) {
            EXPECT_GT(length, c.length * 0.9) << c.body;
        }
        if (c.length == 0.0) {
            EXPECT_LT(length, 0.9) << c.body;
        }
        if (c.level < 1.0) {
            EXPECT_LT(level, c.level + 0.1) << c.body;
        }
    }
}

// The host's fetch function: answers by the first letter of the URI's last segment.
int host_fetch(tts_fetch_request* request, tts_fetch_response* response, void*) {
    const char* name = strrchr(request->uri, '/');
    name = name ? name + 1 : request->uri;
    if (*name == 'a') return 1;  // aborted
    if (*name == 'n') return 2;  // the engine fetches it
    if (*name == 'f') return 0;
    // The response points at these bytes after the function has returned, so they must be static.
    // The length leaves out the closing zero: "moon sun\n" is 9 bytes.
    static const char kRules[] = "moon sun\n";
    response->data = const_cast<char*>(kRules);
    response->length = sizeof kRules - 1;
    return 3;
}

// The first load comes before the fetch function is set, so the engine gets the file from the
// server itself. After that the host is asked first, and its answer decides: an abort gives error
// 7, a failure error 9, its own data loads a rule, and "n.txt" is handed back to the engine.
TEST(SsmlStreams, ResourcesComeFromTheHostOrTheNetwork) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    speechtest::LocalServer server("moon sun\n");
    const std::string served = server.url("/net.txt");
    EXPECT_EQ(tts_dict_load(h.voice, served.c_str()), 1);
    EXPECT_EQ(tts_dict_num_entries(h.voice), 1);
    // The parameter call takes the address of its value, so the function pointer is first stored
    // in a void* and the address of that variable is passed.
    void* fn = reinterpret_cast<void*>(&host_fetch);
    ASSERT_EQ(tts_voice_param(h.voice, "set:fetch_function", &fn), 1);
    struct Case {
        std::string uri;
        int result;
        int error;
    } cases[] = {{"http://host/abort.txt", -1, 7},
                 {"http://host/fail.txt", -1, 9},
                 {"http://host/rules.txt", 1, 0},
                 {server.url("/n.txt"), 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(tts_dict_load(h.voice, c.uri.c_str()), c.result) << c.uri;
        if (c.result < 0) {
            EXPECT_EQ(tts_errno(), c.error) << c.uri;
        }
    }
    // One rule each from net.txt, rules.txt and n.txt. The two failed loads add nothing, and the
    // same rule loaded again counts as a further entry.
    EXPECT_EQ(tts_dict_num_entries(h.voice), 3);
}

// The reference is spoken before the rules exist and has the words they should produce: "moon"
// becomes "sun" with a break, "sky" becomes "talk". A one-second break is 16000 samples, so the
// bound of 14000 leaves 2000 for differences in the speech itself.
TEST(SsmlStreams, RulesThatGiveSsmlAreSplicedIn) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    const speechtest::Spoken plain = speak(h.voice, "hello sun talk.");
    ASSERT_EQ(tts_dict_insert(h.voice, "\\bmoon\\b", "<speak>sun <break time=\"1s\"/></speak>", -1), 1);
    ASSERT_EQ(tts_dict_insert(h.voice, "\\bsky\\b", "talk", -1), 2);
    const std::string text = "hello moon sky.";
    const speechtest::Spoken sp = speak(h.voice, text.c_str());
    // The break of the fragment adds its second; the rule after it still turns sky into talk.
    EXPECT_GT(sp.samples.size(), plain.samples.size() + 14000);
    // Marks refer to the input and not to the replacement, so the last word reads "sky" although
    // "talk" is spoken.
    std::vector<std::string> words = spoken_words(sp, text);
    EXPECT_EQ(words.front(), "hello");
    EXPECT_EQ(words.back(), "sky");
    tts_dict_cleanup(h.voice);
}

// The tokens the walk makes of a document: name, punctuation and interpret-as, sentences
// separated by "|", silences as "_".
std::string walked(tts_voice* voice, const std::string& text) {
    ssml_document* d = ssml_document_new();
    positioned_text* t = ptext_new(0, text.data(), text.size());
    std::string out;
    // The two calls signal success in opposite ways: ssml_parse with 0, ssml_prepare with a value
    // other than 0. If either fails, the result is an empty string, which no expected token list
    // equals.
    if (ssml_parse(d, t, 0, 1) == 0 && ssml_prepare(d, voice)) {
        ufw_array* sentences = ufw_array_new(sizeof(tts_sentence), nullptr, nullptr);
        ssml_walk* w = ssml_walk_new(d, {voice}, sentences);
        // The body is empty because each run works by side effect, adding to the sentences array.
        // The loop stops at the first result that is zero or negative.
        while (ssml_walk_run(w) > 0) {
        }
        for (int i = 0; i < ufw_array_size(sentences); ++i) {
            auto* s = static_cast<tts_sentence*>(ufw_array_at(sentences, i));
            if (i) out += "|";
            for (const token_record& r : s->tokens->tokens) {
                if (r.kind == TOKEN_SILENCE) {
                    out += "_ ";
                    continue;
                }
                // A token prints as name, punctuation, then its say-as rule: "123" with "," and
                // the rule characters without a format becomes "123,{characters/}". The space
                // after each token also explains why expected strings end in a space.
                out += r.name + r.punc;
                if (!r.interpret_as.empty()) out += "{" + r.interpret_as + "/" + r.interpret_format + "}";
                if (r.kind == TOKEN_XSAMPA) out += "[" + r.phonemes + "]";
                out += " ";
            }
            // The array was made without callbacks, so the token list of each sentence is freed by
            // hand here, before the array goes.
            token_record_list_free(s->tokens);
        }
        ufw_array_delete(sentences);
        ssml_walk_free(w);
    }
    ptext_free(t);
    ssml_document_free(d);
    return out;
}

// Checks the walk without synthesis. In the first case detail "3 4" cuts off "123" with a comma,
// and the last group takes all seven digits left. In the date case the unknown year falls away and
// the format becomes md. "Dr." ends a sentence in loose text, where the next one starts with a
// silence, but not inside an s element, where the element sets the bounds.
TEST(SsmlWalk, ElementsMakeTokensAndSentences) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    struct Case {
        const char* body;
        const char* tokens;
    } cases[] = {
        {"<say-as interpret-as=\"characters\" detail=\"3 4\">1234567890</say-as>",
         "123,{characters/} 4567890{characters/} "},
        {"<say-as interpret-as=\"date\">????1224</say-as>", "12-24{date/md} "},
        {"<say-as interpret-as=\"time\">0930a</say-as>", "09:30am{time/} "},
        {"<say-as interpret-as=\"date\" format=\"dmy\">x</say-as>", "x{date/dmy} "},
        {"<say-as interpret-as=\"date:dmy\">x</say-as>", "x{date/dmy} "},
        {"<say-as interpret-as=\"number\" format=\"ordinal\">3</say-as>", "3{ordinal/} "},
        {"<s>Dr. Smith arrived.</s>", "Dr Smith arrived. "},
        {"Dr. Smith arrived.", "Dr. |_ Smith arrived. "},
        {"See e.g. this.", "See e.g. this. "},
        {"one <break strength=\"strong\"/>. two", "one. two "},
        {"one <phoneme alphabet=\"ipa\" ph=\"t\u0283a\">x</phoneme> two", "one [t-Sa] two "},
        {"<sub alias=\"sun talk\">ST</sub> now", "sun talk now "},
        {"<p>one</p><p>two</p>", "one. _ |_ two. _ "},
        {"one<mark name=\"m\"/>, two", "one, two "},
        {"one<mark name=\"m\"/>.com", "one .com "},
        // Leaving an element closes what it opened: the say-as rule, the sentence.
        {"<say-as interpret-as=\"ordinal\">3</say-as> four", "3{ordinal/} four "},
        {"<s>one</s> two", "one. |_ two "},
        {"<w><say-as interpret-as=\"time\">1015p</say-as></w> on", "10:15pm{time/} on "},
    };
    for (const Case& c : cases) EXPECT_EQ(walked(h.voice, doc(c.body)), c.tokens) << c.body;
}

// A document whose first line is long is read line by line: every line break ends a sentence;
// otherwise a single line break does not.
TEST(SsmlWalk, LongLinesMakeEveryLineBreakASentenceEnd) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    std::string long_line, words;
    // Gives a first line of 150 bytes of text. The expected string repeats "x " one time fewer,
    // because the 75th x ends the line and comes out as "x." instead. The final "line" has no
    // break after it and so gets no period.
    for (int i = 0; i < 75; ++i) long_line += "x ";
    for (int i = 0; i < 74; ++i) words += "x ";
    EXPECT_EQ(walked(h.voice, doc(long_line + "\nnext\nline")), words + "x. |_ next. |_ line ");
    EXPECT_EQ(walked(h.voice, doc("short\nline")), "short line ");
}

// Every digit a word of its own, pointing into the text; a dash before a digit becomes a comma
// after the previous one, and the last digit is given as a copy with an extra text.
void expand_digits(const char* text, size_t length, ufw_expand_word_fn word, void* context) {
    // The positions are gathered first because the last digit is treated differently, and it can
    // be told from the others only once all are known.
    std::vector<size_t> digits;
    for (size_t i = 0; i < length; ++i)
        if (text[i] >= '0' && text[i] <= '9') digits.push_back(i);
    for (size_t k = 0; k < digits.size(); ++k) {
        const size_t i = digits[k];
        // Reading text[i + 1] stays within the text, because a further digit is known to follow.
        // For "5-1" the digits are at 0 and 2: the first is given with "," because of the dash,
        // the second as the last.
        const bool dash = k + 1 < digits.size() && text[i + 1] == '-';
        if (k + 1 < digits.size()) {
            word(context, text + i, 1, nullptr, dash ? "," : "", nullptr);
        } else {
            // The copy ends with this block, so the receiver has to take what it needs during the
            // call. This exercises words that do not point into the text.
            const std::string copy(1, text[i]);
            word(context, copy.c_str(), 1, "", "", "last");
        }
    }
}

// With a limit of 20, the first cut goes back to the comma and adds no silence. The rest has no
// punctuation: "cccc dddd eeee ffff" is 19 characters and would be 24 with "gggg", so it is cut
// between words, and a silence opens the next sentence.
TEST(SsmlWalk, LongSentencesAreCutAtTheirLastPunctuation) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    ASSERT_EQ(h.param("set:max_sentence_length", 20), 1);
    EXPECT_EQ(walked(h.voice, doc("aaaa bbbb, cccc dddd eeee ffff gggg")),
              "aaaa bbbb, |cccc dddd eeee ffff |_ gggg ");
    h.param("set:max_sentence_length:def", 0);
}

// Ends sentences after tokens named "stop" only.
ufw_value* stop_ends(ufw_item* item) {
    // strcmp gives 0 for equal strings, so the negation yields 1 for "stop" and 0 for any other
    // name.
    return ufw_value_new_int(!strcmp(ufw_item_get_string(item, "name"), "stop"));
}

// The hook replaces the usual decision and does not add to it: the period after "one" no longer
// ends a sentence, while "stop" does without any punctuation.
TEST(SsmlWalk, TheLanguageDecidesSentenceEnds) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    ufw_featset_put(tts_voice_features(h.voice), "sentence_boundary_func", ufw_value_new_itemfunc(stop_ends));
    EXPECT_EQ(walked(h.voice, doc("one. two stop three")), "one. two stop |_ three ");
    ufw_featset_remove(tts_voice_features(h.voice), "sentence_boundary_func");
}

// Without the hook the number stays one token. With expand_digits the dash is gone, "5" carries a
// comma in its place, and both digits keep the telephone rule of the element.
TEST(SsmlWalk, TelephoneNumbersThroughTheLanguagesHook) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    const std::string body = "<say-as interpret-as=\"telephone\">5-1</say-as>";
    EXPECT_EQ(walked(h.voice, doc(body)), "5-1{telephone/} ");
    ufw_featset_put(tts_voice_features(h.voice), "tokenizer_expand_phone_number_func",
                    ufw_value_new_expand_func(expand_digits));
    EXPECT_EQ(walked(h.voice, doc(body)), "5,{telephone/} 1{telephone/} ");
    ufw_featset_remove(tts_voice_features(h.voice), "tokenizer_expand_phone_number_func");
}

// An unknown language gives code 2 whether or not its text is spoken; onlangfailure decides just
// about the text, and without it "moon" is still said. An invalid onlangfailure value gives code 6
// and also leaves the text in. The voice's own language gives no warning.
TEST(SsmlWalk, LanguagesTheVoiceDoesNotSpeak) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    struct Case {
        const char* body;
        std::vector<std::string> words;
        std::vector<int> codes;
    } cases[] = {
        {"<s xml:lang=\"de\" onlangfailure=\"ignoretext\">moon</s> sun.", {"sun"}, {2}},
        {"<s xml:lang=\"de\">moon</s> sun.", {"moon", "sun"}, {2}},
        {"<s xml:lang=\"xx-TL\">moon</s> sun.", {"moon", "sun"}, {}},
        {"<s onlangfailure=\"sometimes\">moon</s>", {"moon"}, {6}},
    };
    for (const Case& c : cases) {
        const std::string text = doc(c.body);
        EXPECT_EQ(spoken_words(speak(h.voice, text.c_str()), text), c.words) << c.body;
        std::vector<int> codes;
        for (const auto& w : warnings(h.voice, text)) codes.push_back(w.first);
        EXPECT_EQ(codes, c.codes) << c.body;
    }
}

// Ids are the lowest free number: loads give 1, 2 and 3, and after 2 is unloaded the next load
// gets 2 again. Loading the same file twice gives two ids. A positive id can come with an error
// set, as for the lexicon without a language, so the result and not tts_errno tells whether the
// load worked.
TEST(SsmlStreams, HostLexiconsTakeIdsAndReplaceWords) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    const std::string path = speechtest::host_dir() + "alias.pls";
    speechtest::write_bytes(path, "<lexicon xmlns=\"" PLS_NS "\" version=\"1.0\" alphabet=\"ipa\" "
                                  "xml:lang=\"xx-TL\"><lexeme><grapheme>moon</grapheme>"
                                  "<alias>sun talk</alias></lexeme></lexicon>");
    const std::string nolang = speechtest::host_dir() + "nolang.pls";
    speechtest::write_bytes(nolang, "<lexicon xmlns=\"" PLS_NS "\" version=\"1.0\" alphabet=\"ipa\"/>");
    // Spoken before any lexicon is loaded, so it is the plain rendering of the alias text. The
    // later comparison is sample for sample: an alias must sound exactly like the words written
    // out.
    const speechtest::Spoken expected = speak(h.voice, "hello sun talk.");
    EXPECT_EQ(tts_pls_load(h.voice, path.c_str()), 1);
    EXPECT_EQ(tts_errno(), 0);
    EXPECT_EQ(speak(h.voice, "hello moon.").samples, expected.samples);
    EXPECT_EQ(tts_pls_load(h.voice, nolang.c_str()), 2);
    EXPECT_EQ(tts_errno(), 5);
    EXPECT_EQ(std::string(tts_errmsg()),
              "Missing attribute \"xml:lang\" in element \"lexicon\". Assuming \"xx-TL\".");
    EXPECT_EQ(tts_pls_load(h.voice, path.c_str()), 3);
    EXPECT_EQ(tts_pls_unload(h.voice, 2), 1);
    EXPECT_EQ(tts_pls_load(h.voice, path.c_str()), 2);
    EXPECT_EQ(tts_pls_unload(h.voice, 99), 0);
    EXPECT_EQ(tts_pls_load(h.voice, "/nonexistent/lexicon.pls"), -1);
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_EQ(tts_pls_load(h.voice, "file:///etc/passwd"), -1);
    EXPECT_EQ(tts_errno(), 9);
}

// The walk lets the lexicons cut each text: an alias takes the word's place as text, a
// pronunciation becomes a phoneme of its own, the words around them stay.
TEST(SsmlWalk, LexiconsCutTheTextIntoNodes) {
    Host h;
    ASSERT_NE(h.voice, nullptr) << tts_errmsg();
    const std::string path = speechtest::host_dir() + "cut.pls";
    speechtest::write_bytes(path,
                            "<lexicon xmlns=\"" PLS_NS
                            "\" version=\"1.0\" alphabet=\"ipa\" "
                            "xml:lang=\"xx-TL\"><lexeme><grapheme>moon</grapheme>"
                            "<alias>sun talk</alias></lexeme><lexeme><grapheme>star</grapheme>"
                            "<phoneme>ta</phoneme></lexeme></lexicon>");
    ASSERT_EQ(tts_pls_load(h.voice, path.c_str()), 1);
    // In "moon star moon" both lexemes match side by side, so the text is cut into three nodes
    // with no words of its own left: alias, phoneme, alias. The last case shows that text without
    // a match passes through whole.
    struct Case {
        const char* body;
        const char* tokens;
    } cases[] = {
        {"hello moon now", "hello sun talk now "},
        {"moon", "sun talk "},
        {"a star b", "a [ta] b "},
        {"moon star moon", "sun talk [ta] sun talk "},
        {"<s>no match here</s>", "no match here. "},
    };
    for (const Case& c : cases) EXPECT_EQ(walked(h.voice, doc(c.body)), c.tokens) << c.body;
    EXPECT_EQ(tts_pls_unload(h.voice, 1), 1);
}

}  // namespace
