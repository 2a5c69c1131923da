// Pronunciation lexicons the host loads into a voice, by file path or URI, and removes by id.
#pragma once

#include <cstddef>

struct tts_voice;
struct pls_lexicon;

extern "C" {

// One lexicon of a voice's list.
struct tts_pls_slot {
    int id;
    pls_lexicon* lexicon;
};

int tts_pls_load(tts_voice* voice, const char* location);
int tts_pls_unload(tts_voice* voice, int id);
// Frees a slot's lexicon (the list's element release).
void tts_pls_slot_release(void* slot, size_t size);

}  // extern "C"
