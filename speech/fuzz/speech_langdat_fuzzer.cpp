// Opens arbitrary bytes as a language-data file and looks up every section the engine reads,
// parsing the lexicon-text sections the lists name, as the set-up builder does.
#include <FuzzScratch.h>

#include <cstdint>
#include <string>

#include "tts_language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    langdat_file* f = langdat_open_bytes(data, size);
    if (f) {
        for (const char* name : {"lex_data", "lex_nopsa_data", "lang_code", "prm_lex_list",
                                 "pls_lex_list", "named_pls_list", "prm_lexicon"}) {
            const char* d = nullptr;
            uint32_t n = 0;
            if (langdat_find_section(f, name, &d, &n) && n) {
                volatile char sink = d[0];
                sink = d[n - 1];
                (void)sink;
            }
        }
        langdat_close(f);
    }
    // The builder proper, through a file.
    static const std::string path = fuzzscratch::file("language.dat");
    if (fuzzscratch::write(path, data, size)) langdat_free(langdat_build(path.c_str(), nullptr));
    fuzzscratch::clearInput();
    return 0;
}
