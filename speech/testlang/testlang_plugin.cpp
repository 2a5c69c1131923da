// The test language as a language library: the engine version and a table of one language
// whose set-up installs the test language's phones, lexicon and duration step into a voice.
#include "testlang.h"
#include "tts_error.h"
#include "ufw_language.h"

namespace {

const char* const kTestlangCodes[] = {"xx-TL", "xx", nullptr};

int testlang_setup(tts_voice_holder voice, const ufw_language* record,
                   tts_langdat_lookup_fn lookup) {
    utt_voice_source* source = testlang::make_voice();
    ufw_featset_copy_into(source->features, *voice);
    testlang::free_voice(source);
    // The language-data block the engine found for the voice's code, for the tests to see.
    const ufw_featset* f = *voice;
    const void* block =
        lookup ? lookup(record, ufw_featset_get_string_or(f, "language_code", "")) : nullptr;
    ufw_featset_put_int(*voice, "testlang_has_data", block != nullptr);
    return 0;
}

int testlang_clean(tts_voice_holder) {
    return 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const char engine_version[] = TTS_ENGINE_VERSION;
__attribute__((visibility("default"))) ufw_language language_data[] = {
    {"testlang", kTestlangCodes, nullptr, testlang_setup, testlang_clean},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"
