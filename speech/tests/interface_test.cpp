// The engine's public interface end to end: language and voice libraries loaded through the
// plug-in contract, the language-data container, parameters, streaming synthesis with marks,
// pacing, metrics, and the user dictionary acting on synthesis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "speech_host.h"
#include "tts_error.h"
#include "tts_params.h"

namespace {

using speechtest::Host;
using speechtest::langdat_bytes;
using speechtest::speak;

// Squares are summed in double because a sum of squared 16-bit samples soon outgrows an int. An
// empty vector gives 0, so there is no division by zero.
double rms(const std::vector<int16_t>& s) {
    double e = 0;
    for (int16_t x : s) e += static_cast<double>(x) * x;
    return s.empty() ? 0 : std::sqrt(e / static_cast<double>(s.size()));
}

// The second argument of langdat_bytes is 1 here, which puts the first section, lang_code, in the
// first area and the other two in the second. The finder must search both areas and compare whole
// names.
TEST(LanguageData, SectionsAreFoundInEitherAreaAndOnlyInsideIt) {
    const std::string bytes =
        langdat_bytes({{"lang_code", "xx"}, {"lex_data", "ABC"}, {"sixteen_chars_xx", "16"}}, 1);
    langdat_file* f = langdat_open_bytes(bytes.data(), bytes.size());
    ASSERT_NE(f, nullptr);
    const char* data = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(langdat_find_section(f, "lex_data", &data, &n));  // second area
    // The section is read by pointer and length, so the string is built from both and does not
    // rely on a terminator after the data.
    EXPECT_EQ(std::string(data, n), "ABC");
    EXPECT_TRUE(langdat_find_section(f, "lang_code", &data, &n));  // first area
    // This name is exactly 16 characters long and must still be found, while the 17-character name
    // on the next line must not be.
    EXPECT_TRUE(langdat_find_section(f, "sixteen_chars_xx", &data, &n));
    EXPECT_FALSE(langdat_find_section(f, "seventeen_chars_x", &data, &n));
    // "lex_dat" is a proper prefix of the stored "lex_data", so a comparison that stops at the end
    // of the requested name would wrongly accept it.
    EXPECT_FALSE(langdat_find_section(f, "lex_dat", &data, &n));
    langdat_close(f);

    // A name field of "lex_data" and one more byte is not "lex_data".
    std::string longer = langdat_bytes({{"lex_dataX", "1"}});
    f = langdat_open_bytes(longer.data(), longer.size());
    EXPECT_FALSE(langdat_find_section(f, "lex_data", &data, &n));
    langdat_close(f);

    // A section whose length runs past its area ends the scan: the section after the damaged
    // one in memory is never reached and nothing outside the area is read.
    for (uint32_t bad : {1000u, 0xFFFFFFECu, 0xFFFFFFFFu}) {
        std::string damaged = langdat_bytes({{"junk", "xx"}, {"lex_data", "ok"}});
        // Bytes 16 to 19 hold the first section's length, most significant byte first. For 1000
        // (0x3E8) the shifts by 24, 16, 8 and 0 write 00 00 03 E8. The other two values sit close
        // to the top of the 32-bit range: adding 20 to 0xFFFFFFEC in 32 bits wraps to 0, so a
        // bounds check done by plain addition would let it pass.
        for (int i = 0; i < 4; ++i)
            damaged[16 + i] = static_cast<char>((bad >> (24 - 8 * i)) & 0xFF);
        // The bytes are copied into a vector of exactly that size because a std::string keeps a
        // terminator after its data. With the vector, a memory checker can notice a read of even
        // one byte too many.
        std::vector<char> exact(damaged.begin(), damaged.end());
        f = langdat_open_bytes(exact.data(), exact.size());
        EXPECT_FALSE(langdat_find_section(f, "lex_data", &data, &n)) << bad;
        // The damaged section itself is not returned either, although its name is intact, because
        // its data cannot lie inside the area.
        EXPECT_FALSE(langdat_find_section(f, "junk", &data, &n)) << bad;
        langdat_close(f);
    }
    // A first-area size beyond the file does not open.
    std::string big = langdat_bytes({{"a", "b"}}, 1);
    big[7] = 100;
    // The error is cleared first so that the 5 checked below must come from this open and not from
    // an earlier call.
    tts_set_error(0);
    EXPECT_EQ(langdat_open_bytes(big.data(), big.size()), nullptr);
    EXPECT_EQ(tts_errno(), 5);
}

// Each case writes a container file, builds the set-up from it and counts the rules. In the first
// case the quotes keep "c d" together as one field, so two lines give 2 entries. In the second,
// the list names three sections: "one" adds 1 rule, "two" adds 2 and "missing" is passed over,
// which makes 3. A container with only lex_data builds with no entries and no code.
TEST(LanguageData, SetUpReadsLexiconListsAndTheirRules) {
    const std::string dir = speechtest::host_dir();
    struct Case {
        std::vector<speechtest::Section> sections;
        int entries;
        const char* code;
    } cases[] = {
        {{{"lang_code", "xx-TL"}, {"prm_lexicon", "a b\n\"c d\" e\n"}}, 2, "xx-TL"},
        {{{"prm_lex_list", "one\ntwo\nmissing\n"}, {"one", "x y\n"}, {"two", "p q\nr s\n"}},
         3,
         nullptr},
        {{{"lex_data", "L"}}, 0, nullptr},
    };
    for (const Case& c : cases) {
        // One path serves all three cases, so the file is rewritten each time and the set-up is
        // freed before the next round.
        const std::string path = dir + "setup.dat";
        speechtest::write_bytes(path, langdat_bytes(c.sections));
        auto* s = static_cast<tts_langdat*>(langdat_build(path.c_str(), nullptr));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(dict_array_count(s->entries), c.entries);
        if (c.code) {
            EXPECT_STREQ(s->code, c.code);
        } else {
            EXPECT_EQ(s->code, nullptr);
        }
        // Building leaves the pattern member of each entry null, so code that uses an entry cannot
        // count on it being filled in at this point.
        for (int i = 0; i < c.entries; ++i) EXPECT_EQ(s->entries[i]->pattern, nullptr);
        langdat_free(s);
    }
    // A rule line with three fields makes the whole build fail with error 5; the line is not just
    // skipped.
    speechtest::write_bytes(dir + "bad.dat", langdat_bytes({{"prm_lexicon", "a b c\n"}}));
    EXPECT_EQ(langdat_build((dir + "bad.dat").c_str(), nullptr), nullptr);
    EXPECT_EQ(tts_errno(), 5);
    // Unlike prm_lex_list above, a pls_lex_list that names an absent section is an error. The name
    // looked up is the part before the equals sign, and it is quoted in the message.
    speechtest::write_bytes(dir + "pls.dat", langdat_bytes({{"pls_lex_list", "nowhere=n\n"}}));
    EXPECT_EQ(langdat_build((dir + "pls.dat").c_str(), nullptr), nullptr);
    EXPECT_STREQ(tts_errmsg(), "Section \"nowhere\" not found in lang.dat");
}

// Level 4 is a full match, 2 means the tags agree up to a third part, 1 that only the language
// agrees, and 0 that nothing does. Letter case does not matter, "uk" counts as "GB", an empty
// second tag matches fully, and what follows a colon in the first tag does not lower the level.
TEST(LanguageData, TagMatching) {
    struct Case {
        const char *a, *b;
        int level;
    } cases[] = {{"en-US", "en-GB", 1}, {"en-GB", "EN-uk", 4},     {"en", "en", 4},
                 {"en", "en-US", 1},    {"en-US", "en-US-x", 2},   {"de", "en", 0},
                 {"en-US", "", 4},      {"en-US-x", "en-us-Y", 2}, {"en-US:x", "en-US", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(language_tag_match(c.a, c.b), c.level) << c.a << " " << c.b;
    EXPECT_EQ(language_tag_match_list("en-US", ""), 4);
    EXPECT_EQ(language_tag_match_list("en-US", "en-US \xA0 en-us"), 4);
    // An exact match in second place scores 3, one less than the 4 an exact match in first place
    // gets. This lets callers prefer a library that lists the language first.
    EXPECT_EQ(language_tag_match_list("en-US", "de en-US"), 3);
    EXPECT_EQ(language_tag_match_list("en-US", "de\ten"), 1);
}

// The failures come first, on an instance with nothing loaded, so the null table checked after
// them proves that none left a partial registration behind. The same language is then loaded twice
// to show how the cached data file is shared and released.
TEST(Libraries, LanguagesLoadAndFailAsTheirLibrariesSay) {
    tts_instance* in = tts_create();
    const std::string data = speechtest::host_dir() + "lang_xx_tl.dat";
    const char* paths[] = {data.c_str(), nullptr};
    const char* none[] = {nullptr};
    // A path list holding just its null terminator is refused as a bad argument, error 8, whereas
    // a library that cannot be used gives 9.
    EXPECT_EQ(tts_load_language(in, SPEECH_TESTLANG_PLUGIN, none), nullptr);
    EXPECT_EQ(tts_errno(), 8);
    EXPECT_EQ(tts_load_language(in, "/nonexistent/lib.so", paths), nullptr);
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_EQ(tts_load_language(in, SPEECH_TESTVOICE_PLUGIN, paths), nullptr);  // no version
    EXPECT_EQ(tts_errno(), 9);
    const std::string missing = speechtest::host_dir() + "nothere.dat";
    // The first path exists and the second does not, so the load fails after it has been given a
    // usable file. Whatever was taken for the first file must be undone.
    const char* bad_paths[] = {data.c_str(), missing.c_str(), nullptr};
    EXPECT_EQ(tts_load_language(in, SPEECH_TESTLANG_PLUGIN, bad_paths), nullptr);
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_EQ(std::string(tts_errmsg()), "File not found: " + missing);
    EXPECT_EQ(in->language_table, nullptr);  // nothing stays registered

    tts_language_handle* a = tts_load_language(in, SPEECH_TESTLANG_PLUGIN, paths);
    tts_language_handle* b = tts_load_language(in, SPEECH_TESTLANG_PLUGIN, paths);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(in->language_table[0].name, "testlang");
    // Each load adds its own row, even for the same library, and a row with a null name ends the
    // table. With two rows loaded, the end mark is at index 2.
    EXPECT_EQ(in->language_table[2].name, nullptr);
    // Both share the one set-up of the file.
    EXPECT_EQ(ufw_array_size(in->langdat_cache->entries), 1);
    // One cache entry with a count of 2 means the data must stay alive until both handles have let
    // go of it.
    EXPECT_EQ(static_cast<file_cache_entry*>(ufw_array_at(in->langdat_cache->entries, 0))->refcount,
              2);
    EXPECT_EQ(tts_unload_language(a), 1);
    // After one unload the end mark has moved down to index 1, so the remaining row is at index 0.
    // Pointers or indexes into the table must not be kept across an unload.
    EXPECT_EQ(in->language_table[1].name, nullptr);
    EXPECT_EQ(tts_unload_language(nullptr), 0);
    // The instance unloads what is left.
    EXPECT_EQ(tts_destroy(in), 1);
}

TEST(Libraries, VoiceFileNames) {
    // A value inherited from the environment would override the directories expected below, so the
    // variable is removed before the cases run.
    unsetenv("TAVRI_LANG_DAT_DIR");
    // The directory is taken from the voice data path, with its last separator kept, and from the
    // library path when there is no data path. A data path without a directory gives an empty
    // string and does not fall back to the library. Backslashes count as separators too.
    struct Case {
        const char *library, *data, *dir;
    } cases[] = {{"/l/v.so", "/v/x.vox", "/v/"},
                 {"/l/v.so", "x.vox", ""},
                 {"/l/v.so", nullptr, "/l/"},
                 {"v.so", "c:\\v\\x.vox", "c:\\v\\"}};
    for (const Case& c : cases) {
        // The returned string belongs to the caller and is released with ufw_free, as are the
        // names built further down.
        char* d = voice_langdat_dir(c.library, c.data);
        EXPECT_STREQ(d, c.dir);
        ufw_free(d);
    }
    // Once set, the variable wins over the directory of the data path. Its value has no final
    // slash here, yet the finished names contain one.
    setenv("TAVRI_LANG_DAT_DIR", "/opt/ld", 1);
    char* d = voice_langdat_dir("/l/v.so", "/v/x.vox");
    char* lang = voice_langdat_name(d, "en-US", nullptr);
    // The speaker name goes through the same clean-up as the code: letters become lower case, and
    // the space and the slash become underscores, so "Ann Smith/2" ends the name as "ann_smith_2".
    char* own = voice_langdat_name(d, "en-US", "Ann Smith/2");
    EXPECT_STREQ(lang, "/opt/ld/lang_en_us.dat");
    EXPECT_STREQ(own, "/opt/ld/lang_en_us_ann_smith_2.dat");
    // The slashes in the code are replaced while the dots stay, so the result is one odd file name
    // inside /opt/ld and not a path that leads out of it.
    char* escape = voice_langdat_name(d, "en/../../etc", nullptr);
    EXPECT_STREQ(escape, "/opt/ld/lang_en_.._.._etc.dat");
    ufw_free(escape);
    ufw_free(d);
    ufw_free(lang);
    ufw_free(own);
    // The variable belongs to the process, so leaving it set would send voice loads in later tests
    // to /opt/ld.
    unsetenv("TAVRI_LANG_DAT_DIR");
}

// Building a Host loads the test language and then the test voice into one instance. The error
// state is checked straight after that, because later calls may replace it.
TEST(Libraries, VoicesRegisterWithTheirLanguage) {
    Host h;
    ASSERT_NE(h.language, nullptr);
    // The voice file lang_xx_tl_tess_t.dat does not exist: the load succeeds and says so.
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_EQ(std::string(tts_errmsg()),
              "File not found: " + speechtest::host_dir() + "lang_xx_tl_tess_t.dat");
    ASSERT_NE(h.voice, nullptr);
    EXPECT_STREQ(h.voice->info->display_name, "TAVRI 2 - Testlang - Tess");
    EXPECT_STREQ(h.voice->name, "tess");
    EXPECT_EQ(tts_voice_sample_rate(h.voice), 16000);
    EXPECT_EQ(tts_voice_sample_rate(nullptr), -1);
    EXPECT_EQ(ufw_array_size(h.instance->voices), 1);
    // The language's set-up ran with the language's data block for the voice's code.
    EXPECT_EQ(ufw_featset_get_int(tts_voice_features(h.voice), "testlang_has_data"), 1);
    EXPECT_TRUE(ufw_featset_has(tts_voice_features(h.voice), "phoneset"));
    // Language-data set-ups by code: the matching one, else the voice's own code's.
    for (const char* code : {"xx-TL", "zz"}) {
        // "zz" matches no loaded language data, so the look-up falls back to the voice's own code
        // and returns the same xx-TL set-up as the exact request.
        tts_langdat* s = voice_langdat_for_code(h.voice, code);
        ASSERT_NE(s, nullptr) << code;
        EXPECT_STREQ(s->code, "xx-TL");
    }
    EXPECT_EQ(voice_langdat_for_code(nullptr, "xx"), nullptr);

    EXPECT_EQ(tts_load_voice(h.instance, SPEECH_TESTVOICE_PLUGIN, "/nonexistent.vox"), nullptr);
    EXPECT_EQ(tts_errno(), 4);
    EXPECT_STREQ(tts_errmsg(), "The vox file does not exist");
    // The failed load adds nothing: the single voice counted is still the one the Host loaded.
    EXPECT_EQ(ufw_array_size(h.instance->voices), 1);
}

TEST(Libraries, AVoiceWithoutALanguageCodeIsUnregisteredAndReported) {
    Host h;
    const std::string data = speechtest::host_dir() + "tess.vox";
    const std::string marker = data + ".unregistered";
    // A marker left by an earlier run would make the check below pass without the library having
    // done anything, so it is removed first.
    unlink(marker.c_str());
    tts_set_error(0);
    EXPECT_EQ(tts_load_voice(h.instance, SPEECH_TESTVOICE_NOCODE_PLUGIN, data.c_str()), nullptr);
    EXPECT_EQ(tts_errno(), 4);
    EXPECT_STREQ(tts_errmsg(), "Invalid voice library data");
    EXPECT_EQ(access(marker.c_str(), F_OK), 0) << "the voice library was not told to unregister";
    // The one voice left is the Host's own; the rejected one was taken out of the list again.
    EXPECT_EQ(ufw_array_size(h.instance->voices), 1);
}

TEST(Libraries, UnloadingAVoiceWhoseLibraryCannotUnregisterFreesItAndSaysSo) {
    Host h;
    tts_voice* v = tts_load_voice(h.instance, SPEECH_TESTVOICE_NOUNREG_PLUGIN,
                                  (speechtest::host_dir() + "tess.vox").c_str());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(ufw_array_size(h.instance->voices), 2);
    tts_set_error(0);
    // The return value of 0 reports the library's failure, not that the voice is still there. The
    // voice has left the list and been freed, so v must not be used or unloaded again.
    EXPECT_EQ(tts_unload_voice(v), 0);
    EXPECT_EQ(tts_errno(), 9);
    EXPECT_EQ(ufw_array_size(h.instance->voices), 1);
    // Unloading a null voice counts as success, while tts_unload_language returns 0 for null.
    // Callers cannot treat the two results alike.
    EXPECT_EQ(tts_unload_voice(nullptr), 1);
}

// The instance has no language loaded, so the voice has nothing to attach to. The load must report
// error 8 and leave the voice list empty.
TEST(Libraries, AVoiceWithoutItsLanguageDoesNotLoad) {
    tts_instance* in = tts_create();
    tts_set_error(0);
    EXPECT_EQ(
        tts_load_voice(in, SPEECH_TESTVOICE_PLUGIN, (speechtest::host_dir() + "tess.vox").c_str()),
        nullptr);
    EXPECT_EQ(tts_errno(), 8);
    EXPECT_STREQ(tts_errmsg(), "The voice library does not have language data");
    EXPECT_EQ(ufw_array_size(in->voices), 0);
    tts_destroy(in);
}

// Parameters are set as whole levels and kept in the voice's feature set as scaled values. The
// test therefore checks both sides: the level read back with "get:" and the feature the
// synthesiser reads. For volume, level 1 stores an amplify of 0 and level 99 stores 1.6.
TEST(Parameters, CommandsLevelsAndBounds) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    ufw_featset* f = tts_voice_features(h.voice);
    EXPECT_EQ(h.get("get:volume"), 62);
    EXPECT_EQ(h.get("get:initial_silence"), 50);
    EXPECT_EQ(h.get("get:quality"), 1);
    EXPECT_EQ(h.get("get:max_word_length"), 179);
    EXPECT_EQ(h.param("set:volume", 1), 1);
    EXPECT_FLOAT_EQ(ufw_featset_get_float(f, "amplify"), 0.0f);
    EXPECT_EQ(h.param("set:volume", 99), 1);
    EXPECT_NEAR(ufw_featset_get_float(f, "amplify"), 1.6f, 1e-6);
    // The upper end is checked twice because a value may be near 1.6 and still lie above it;
    // scaling in floating point must not step over the limit.
    EXPECT_LE(ufw_featset_get_float(f, "amplify"), 1.6f);
    EXPECT_EQ(h.get("get:volume"), 99);
    // These are the first values on each side of the accepted range of 1 to 99. Error 6 marks a
    // value out of range, as opposed to 8 for a command that is not understood.
    for (int bad : {0, 100}) {
        EXPECT_EQ(h.param("set:volume", bad), 0);
        EXPECT_EQ(tts_errno(), 6);
    }
    // With a ":max" ending the value comes from the parameter's own range, so no value pointer is
    // needed. Reading the level back gives 99.
    EXPECT_EQ(tts_voice_param(h.voice, "set:dur_stretch:max", nullptr), 1);
    EXPECT_FLOAT_EQ(ufw_featset_get_float(f, "duration_stretch"), 1.5f);
    EXPECT_EQ(h.get("get:dur_stretch"), 99);
    EXPECT_EQ(h.param("set:sentence_break", 60000), 1);
    EXPECT_EQ(h.param("set:sentence_break", 60001), 0);
    // The refused 60001 did not disturb the stored 60000.
    EXPECT_EQ(h.get("get:sentence_break"), 60000);
    EXPECT_EQ(h.param("set:quality", 10), 1);
    // The highest quality level stores -1 as the beam, while level 2 stores 28. The feature does
    // not simply grow with the level, so its value must not be compared as if it did.
    EXPECT_EQ(ufw_featset_get_int(f, "viterbi_beam"), -1);
    EXPECT_EQ(h.get("get:quality"), 10);
    EXPECT_EQ(h.param("set:quality", 2), 1);
    EXPECT_EQ(ufw_featset_get_int(f, "viterbi_beam"), 28);
    EXPECT_EQ(h.get("get:quality"), 2);
    EXPECT_EQ(h.param("set:responsiveness", 2), 0);
    EXPECT_EQ(tts_errno(), 6);
    EXPECT_EQ(h.param("set:responsiveness", 0), 1);
    EXPECT_EQ(ufw_featset_get_int(f, "tb_min_distance"), -1);
    EXPECT_EQ(h.param("set:contrast", 1), 1);
    EXPECT_FLOAT_EQ(ufw_featset_get_float(f, "compress"), 4.0f);
    EXPECT_EQ(h.get("get:contrast"), 1);

    void* p = nullptr;
    // This parameter has no range, so asking for its maximum is a command error.
    EXPECT_EQ(tts_voice_param(h.voice, "get:fetch_function:max", &p), 0);
    EXPECT_EQ(tts_errno(), 8);
    // String values are checked before they are stored. The accepted rows show that the URI
    // scheme, the input type and the encoding name are compared without regard to case, and that a
    // good value leaves the error at 0.
    struct StringCase {
        const char* command;
        const char* value;
        int ok, code;
    } strings[] = {{"set:base_uri", "ftp://x", 0, 6},      {"set:base_uri", "HTTP://x/", 1, 0},
                   {"set:input_type", "text/html", 0, 6},  {"set:input_type", "TEXT/PLAIN", 1, 0},
                   {"set:text_encoding", "klingon", 0, 6}, {"set:text_encoding", "latin-9", 1, 0},
                   {"set:text_encoding", "UTF-8", 1, 0}};
    for (const StringCase& c : strings) {
        tts_set_error(0);
        // String parameters are passed as the address of a pointer, so the value is first copied
        // into a pointer that is not const itself.
        const char* v = c.value;
        EXPECT_EQ(tts_voice_param(h.voice, c.command, &v), c.ok) << c.command << " " << c.value;
        EXPECT_EQ(tts_errno(), c.code) << c.command << " " << c.value;
    }
    const char* s = nullptr;
    EXPECT_EQ(tts_voice_param(h.voice, "get:base_uri", &s), 1);
    // The URI comes back spelled exactly as it was given; ignoring case affects the check and not
    // the stored text.
    EXPECT_STREQ(s, "HTTP://x/");
    EXPECT_EQ(tts_voice_param(h.voice, "set:dict_insert_id", nullptr), 1);
    // In turn: an unknown verb, an unknown ending, an empty name, an unknown name, and no verb at
    // all. Each must give error 8.
    for (const char* bad : {"put:volume", "get:volume:foo", "get:", "get:nothing", "volume"}) {
        int v = 0;
        tts_set_error(0);
        EXPECT_EQ(tts_voice_param(h.voice, bad, &v), 0) << bad;
        EXPECT_EQ(tts_errno(), 8) << bad;
    }
    // A "get:" with nowhere to put the result fails instead of writing through the null pointer.
    EXPECT_EQ(tts_voice_param(h.voice, "get:volume", nullptr), 0);
}

TEST(Streaming, EveryEncodingOfATextSpeaksTheSameSamples) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    // "moon \xe9 sun." with an e-acute between the words, in four encodings.
    const speechtest::Spoken utf8 = speak(h.voice, "hello moon \xc3\xa9 sun. talk test.");
    ASSERT_GT(utf8.samples.size(), 1000u);
    struct Case {
        const char* encoding;
        std::string bytes;
    } cases[] = {{"ISO-8859-1", std::string("hello moon \xe9 sun. talk test.")},
                 {"windows-1252", std::string("hello moon \xe9 sun. talk test.")},
                 {"UTF-16LE", ""},
                 {"UTF-16", ""},
                 {"utf16be", ""}};
    const std::string ascii = "hello moon \xe9 sun. talk test.";
    for (Case& c : cases) {
        // An empty string marks the cases whose bytes are built here. Latin-1 values equal their
        // Unicode code points, so each character becomes one 16-bit unit with a zero high byte:
        // 'h' is 68 00 in little-endian order and 00 68 in big-endian order.
        if (c.bytes.empty()) {
            const bool le =
                !strcasecmp(c.encoding, "UTF-16LE") || !strcasecmp(c.encoding, "UTF-16");
            // Plain "UTF-16" does not name a byte order, so this case begins with the byte order
            // mark FF FE, which stands for little-endian.
            if (!strcasecmp(c.encoding, "UTF-16")) c.bytes = "\xff\xfe";
            for (char ch : ascii) {
                const char lo = ch, hi = 0;
                c.bytes += le ? std::string{lo, hi} : std::string{hi, lo};
            }
        }
        // The text is passed as a bare pointer without a length. A 16-bit text needs a full zero
        // unit at its end, and c_str() by itself guarantees just one zero byte.
        c.bytes.append(2, '\0');
        const char* enc = c.encoding;
        ASSERT_EQ(tts_voice_param(h.voice, "set:text_encoding", &enc), 1);
        const speechtest::Spoken other = speak(h.voice, c.bytes.c_str());
        EXPECT_EQ(other.samples, utf8.samples) << c.encoding;
        ASSERT_EQ(other.marks.size(), utf8.marks.size()) << c.encoding;
        // The word marks give positions in the host's own bytes.
        const int unit = strstr(c.encoding, "16") || strstr(c.encoding, "16be") ? 2 : 1;
        const int bom = !strcmp(c.encoding, "UTF-16") ? 2 : 0;
        // Only words that start before byte 11, where the accented letter begins, are compared. Up
        // to there UTF-8 uses one byte per character, so a position converts by multiplying:
        // "moon" at 6 is at 12 in UTF-16LE and at 14 once the 2-byte mark is counted.
        for (size_t i = 0; i < other.marks.size(); ++i)
            if (other.marks[i].kind == TTS_MARK_WORD && utf8.marks[i].a < 11) {
                EXPECT_EQ(other.marks[i].a, utf8.marks[i].a * unit + bom) << c.encoding << i;
            }
    }
}

TEST(Streaming, MarksArriveAtTheirWordsPositions) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    const std::string text = "hello moon, talk.  sun test!";
    const speechtest::Spoken sp = speak(h.voice, text.c_str());
    ASSERT_GE(sp.marks.size(), 2u);
    EXPECT_EQ(sp.marks[0].kind, TTS_MARK_VOICE);
    EXPECT_EQ(sp.marks[0].sample, 0);
    EXPECT_EQ(sp.marks[1].kind, TTS_MARK_SENTENCE);
    EXPECT_EQ(sp.marks[1].sample, 0);
    EXPECT_EQ(sp.marks[1].a, 0);
    // The end is exclusive and takes in the full stop: "hello moon, talk." is 17 bytes long, and
    // the two spaces after it belong to neither range.
    EXPECT_EQ(sp.marks[1].b, 17);
    std::vector<std::string> words;
    std::vector<int> sentence_samples;
    int last_sample = 0;
    for (const tts_mark& m : sp.marks) {
        // Marks must come in the order of their samples, so a host can fire them in one pass
        // alongside the audio.
        EXPECT_GE(m.sample, last_sample);
        last_sample = m.sample;
        // Cutting the text by the mark's range must give the bare word: "moon" is 6 to 10, without
        // the comma at 10.
        if (m.kind == TTS_MARK_WORD)
            words.push_back(text.substr(static_cast<size_t>(m.a), static_cast<size_t>(m.b - m.a)));
        if (m.kind == TTS_MARK_SENTENCE) sentence_samples.push_back(m.sample);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"hello", "moon", "talk", "sun", "test"}));
    int voice_marks = 0;
    for (const tts_mark& m : sp.marks) voice_marks += m.kind == TTS_MARK_VOICE;
    EXPECT_EQ(voice_marks, 1);  // the voice does not change between the sentences
    ASSERT_EQ(sentence_samples.size(), 2u);
    EXPECT_GT(sentence_samples[1], 0);
    // The second sentence's mark sits at its first sample: the first sentence alone is as long.
    const speechtest::Spoken first = speak(h.voice, "hello moon, talk.");
    EXPECT_EQ(static_cast<size_t>(sentence_samples[1]), first.samples.size());
}

TEST(Streaming, PulledInPiecesWithPausesStoppedAndRestarted) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    const char* text = "hello moon. talk sun. test moon.";
    const speechtest::Spoken whole = speak(h.voice, text);
    tts_streamer* s = tts_streamer_start(h.voice, text, -1.0f);
    ASSERT_NE(s, nullptr);
    std::vector<int16_t> pieces;
    // The odd size of 777 makes it unlikely that reads line up with sentence or internal block
    // ends, so joining the pieces shows that nothing is lost or repeated at the seams.
    int16_t buf[777];
    int n;
    while ((n = tts_streamer_synth0(s, buf, 777)) > 0) pieces.insert(pieces.end(), buf, buf + n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(tts_errno(), 0);
    EXPECT_EQ(pieces, whole.samples);
    EXPECT_EQ(tts_streamer_synth0(s, buf, 777), 0);  // still the end
    // Asking for zero samples is an error and gives -1, which keeps a result of 0 free to mean the
    // end of the text.
    EXPECT_EQ(tts_streamer_synth0(s, buf, 0), -1);
    EXPECT_EQ(tts_errno(), 8);
    EXPECT_EQ(tts_streamer_synth0(s, nullptr, 5), -1);

    // Jumps: back past the start, and restarting a sentence half spoken.
    EXPECT_EQ(tts_streamer_jump(s, -5), -3);
    ASSERT_GT(tts_streamer_synth0(s, buf, 100), 0);
    // A jump of 0 goes back to the start of the current sentence and drops the part already
    // pulled. The samples read afterwards must equal the whole text again, without the 100 taken
    // before.
    EXPECT_EQ(tts_streamer_jump(s, 0), 0);
    std::vector<int16_t> again;
    while ((n = tts_streamer_synth0(s, buf, 777)) > 0) again.insert(again.end(), buf, buf + n);
    EXPECT_EQ(again, whole.samples);
    EXPECT_EQ(tts_streamer_stop(s), 1);

    // Stopped mid-sentence: everything is released (the sanitizer checks).
    s = tts_streamer_start(h.voice, text, -1.0f);
    ASSERT_EQ(tts_streamer_synth0(s, buf, 300), 300);
    // This form returns a newly made wave instead of filling a buffer, and the caller must delete
    // it. It carries on in the same half-spoken sentence as the call before it.
    tts_wave* w = tts_streamer_synth(s, 500);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->sample_count, 500);
    tts_wave_delete(w);
    EXPECT_EQ(tts_streamer_stop(s), 1);
    EXPECT_EQ(tts_streamer_stop(nullptr), 1);
}

// Settings stay on the voice from one stream to the next, so each group ends by going back to the
// default; otherwise the following comparison with the plain run would mix two effects.
TEST(Streaming, ParametersChangeDurationAndLevel) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    const char* text = "hello moon talk sun.";
    const speechtest::Spoken plain = speak(h.voice, text);
    ASSERT_FALSE(plain.samples.empty());
    ASSERT_EQ(tts_voice_param(h.voice, "set:dur_stretch:max", nullptr), 1);
    const speechtest::Spoken slow = speak(h.voice, text);
    // The maximum stretch factor is 1.5, and the limit of 1.3 leaves room for parts of the audio
    // that do not grow by the full amount.
    EXPECT_GT(static_cast<double>(slow.samples.size()),
              1.3 * static_cast<double>(plain.samples.size()));
    ASSERT_EQ(tts_voice_param(h.voice, "set:dur_stretch:min", nullptr), 1);
    const speechtest::Spoken fast = speak(h.voice, text);
    EXPECT_LT(static_cast<double>(fast.samples.size()),
              0.5 * static_cast<double>(plain.samples.size()));
    ASSERT_EQ(tts_voice_param(h.voice, "set:dur_stretch:def", nullptr), 1);

    ASSERT_EQ(h.param("set:volume", 31), 1);  // about half the default gain
    const speechtest::Spoken quiet = speak(h.voice, text);
    EXPECT_EQ(quiet.samples.size(), plain.samples.size());
    // On a straight line from level 1 at 0 to level 99 at 1.6, level 62 would give 61/98 x 1.6 =
    // 0.996 and level 31 would give 30/98 x 1.6 = 0.490. That ratio of about 0.49 fits the
    // tolerance.
    EXPECT_NEAR(rms(quiet.samples) / rms(plain.samples), 0.5, 0.1);
    ASSERT_EQ(tts_voice_param(h.voice, "set:volume:def", nullptr), 1);

    ASSERT_EQ(tts_voice_param(h.voice, "set:pitch_stretch:max", nullptr), 1);
    const speechtest::Spoken high = speak(h.voice, text);
    EXPECT_NE(high.samples, plain.samples);
    // Raising the pitch must change the samples but not the speaking rate, so the length may
    // differ by no more than 15 percent.
    EXPECT_NEAR(
        static_cast<double>(high.samples.size()) / static_cast<double>(plain.samples.size()), 1.0,
        0.15);
}

TEST(Streaming, StartArgumentsVoicesAndWarnings) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    EXPECT_EQ(tts_streamer_start(nullptr, "x", 1.0f), nullptr);
    EXPECT_EQ(tts_errno(), 8);
    tts_streamer* s = tts_streamer_start(h.voice, "hello.", 0.5f);
    ASSERT_NE(s, nullptr);
    // A positive factor below 1 is raised to 1, and at the end of the test -3 is stored as -1.
    EXPECT_FLOAT_EQ(s->state->speed_factor, 1.0f);
    EXPECT_EQ(tts_streamer_add_voice(s, h.voice), 1);
    // Adding a voice the stream already has reports success but does not list it twice.
    EXPECT_EQ(ufw_array_size(s->state->voices), 1);
    // The pointer value -1 is accepted and ignored. It points at no object, so the function has to
    // recognise it before looking at any member.
    EXPECT_EQ(tts_streamer_add_voice(s, reinterpret_cast<tts_voice*>(-1)), 1);
    EXPECT_EQ(ufw_array_size(s->state->voices), 1);
    // This is a member-by-member copy that shares its inner data with the Host's voice, changed
    // just in its sample rate. It lives on the stack, so it must not be unloaded, and the refusal
    // keeps the stream from holding on to it.
    tts_voice other = *h.voice;
    other.sample_rate = 22050;
    EXPECT_EQ(tts_streamer_add_voice(s, &other), 0);
    EXPECT_STREQ(tts_errmsg(), "Voices with different sample rate");
    int pos = -1;
    EXPECT_EQ(tts_get_input_warning(s, &pos, nullptr, nullptr), 0);
    EXPECT_EQ(tts_streamer_get_metrics(s), nullptr);
    tts_streamer_stop(s);
    s = tts_streamer_start(h.voice, "x", -3.0f);
    EXPECT_FLOAT_EQ(s->state->speed_factor, -1.0f);
    tts_streamer_stop(s);
}

// The expected wait is the length of the audio less the elapsed time multiplied by the factor, and
// never below 0. 16000 samples at 16000 Hz last 1000 ms, so the rows give 1000 - 200 = 800, 1000 -
// 2 x 600 cut to 0, 1000 - 1000 = 0, and 1000 - 4 x 100 = 600.
TEST(Streaming, PacerHoldsBackToRealTime) {
    struct Case {
        float factor;
        int64_t elapsed_ms, want_wait;
    } cases[] = {{1.0f, 200, 800}, {2.0f, 600, 0}, {1.0f, 1000, 0}, {4.0f, 100, 600}};
    for (const Case& c : cases) {
        pacer* p = pacer_new(c.factor, 16000);
        // Moving the start time into the past imitates elapsed time without sleeping. The 30 ms
        // tolerance covers the time that passes before the wait is worked out.
        p->start_ms = ufw_clock_msec() - c.elapsed_ms;
        const int64_t wait = pacer_wait_ms(p, 16000);
        EXPECT_NEAR(static_cast<double>(wait), static_cast<double>(c.want_wait), 30.0) << c.factor;
        pacer_free(p);
    }
    // A stream at real time takes about as long as its audio lasts.
    Host h;
    ASSERT_NE(h.voice, nullptr);
    tts_streamer* s = tts_streamer_start(h.voice, "moon.", 1.0f);
    const int64_t t0 = ufw_clock_msec();
    int16_t buf[4000];
    int total = 0, n;
    while ((n = tts_streamer_synth0(s, buf, 4000)) > 0) total += n;
    const int64_t took = ufw_clock_msec() - t0;
    tts_streamer_stop(s);
    // Only a lower limit is tested, because a busy machine may take longer but a paced stream must
    // not finish early. The 20 ms allow for timer rounding and for a last piece that is not waited
    // for in full.
    EXPECT_GE(took + 20, total * 1000 / 16000);
}

TEST(Metrics, ReadFromTheStreamsSet) {
    ufw_featset* m = ufw_featset_new();
    // The names are static so that they outlive the feature set, whether or not it copies them.
    static const char* const kNames[] = {"count0", "count1", "count2", "count3"};
    for (int i = 0; i < 4; ++i) ufw_featset_put_int(m, kNames[i], i * 10);
    ufw_featset_put_float(m, "seconds", 1.5f);
    ufw_featset_put_string(m, "text", "x");
    EXPECT_EQ(tts_metrics_get_size(m), 6);
    tts_metric out[6] = {};
    // The output array has room for six, but the limit passed is 2, so two entries are written and
    // that number is returned.
    EXPECT_EQ(tts_metrics_get_all(m, out, 2), 2);
    EXPECT_STREQ(out[0].name, "text");  // most recent first
    EXPECT_STREQ(out[1].name, "seconds");
    EXPECT_EQ(out[1].kind, 1);
    EXPECT_FLOAT_EQ(out[1].value.f, 1.5f);
    tts_set_error(0);
    tts_metric one{};
    // A metric that is not there gives 0 without setting an error, while a null output pointer
    // also gives 0 but sets error 8. The error code is what tells the two apart.
    EXPECT_EQ(tts_metrics_get(m, &one, "absent"), 0);
    EXPECT_EQ(tts_errno(), 0);
    EXPECT_EQ(tts_metrics_get(m, &one, "count3"), 1);
    EXPECT_EQ(one.kind, 0);
    EXPECT_EQ(one.value.i, 30);
    EXPECT_EQ(tts_metrics_get(m, nullptr, "count3"), 0);
    EXPECT_EQ(tts_errno(), 8);
    EXPECT_EQ(tts_metrics_get(nullptr, &one, "x"), 0);
    EXPECT_EQ(tts_metrics_get_size(nullptr), 0);
    ufw_featset_delete(m);
}

TEST(Dictionary, AUserRuleChangesAWordsPhonesAndKeepsItsPosition) {
    Host h;
    ASSERT_NE(h.voice, nullptr);
    const speechtest::Spoken sun = speak(h.voice, "hello sun.");
    const speechtest::Spoken moon = speak(h.voice, "hello moon.");
    // If the two words sounded the same, the comparison after the rule is added would prove
    // nothing.
    ASSERT_NE(sun.samples, moon.samples);
    ASSERT_EQ(tts_dict_insert(h.voice, "\\bmoon\\b", "sun", -1), 1);
    // The rule is written in lower case and the text in capitals, so the match has to ignore case.
    const speechtest::Spoken replaced = speak(h.voice, "hello MOON.");
    EXPECT_EQ(replaced.samples, sun.samples);
    std::vector<std::pair<int, int>> words;
    for (const tts_mark& m : replaced.marks)
        if (m.kind == TTS_MARK_WORD) words.emplace_back(m.a, m.b);
    // The mark still covers the four letters of MOON in the host's text, 6 to 10. Positions taken
    // from the replacement "sun" would have ended at 9.
    EXPECT_EQ(words, (std::vector<std::pair<int, int>>{{0, 5}, {6, 10}}));
    EXPECT_EQ(tts_dict_remove(h.voice, 0), 0);
    EXPECT_EQ(speak(h.voice, "hello moon.").samples, moon.samples);
}

}  // namespace
