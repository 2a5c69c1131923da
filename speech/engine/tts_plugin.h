// What the engine requires of language and voice libraries: the symbols it looks up and the
// features, hooks and data it reads from a voice's feature set.
#pragma once

#include "ufw_value.h"

extern "C" {

// Language records are the framework's (name, codes, set-ups, init, clean).
struct ufw_language;
typedef ufw_language tts_language;

// Symbol names looked up in a loaded library.
#define TTS_SYM_ENGINE_VERSION "engine_version"
#define TTS_SYM_LANGUAGE_DATA "language_data"
#define TTS_SYM_REGISTER_VOICE "register_voice"
#define TTS_SYM_UNREGISTER_VOICE "unregister_voice"

// A voice holder is the address of the voice's feature set.
typedef ufw_featset** tts_voice_holder;
// Finds the data block of a language's set-up for a language code.
typedef const void* (*tts_langdat_lookup_fn)(const tts_language* language, const char* code);
typedef int (*tts_language_setup_fn)(tts_voice_holder voice, const tts_language* record,
                                     tts_langdat_lookup_fn lookup);
typedef void (*tts_language_clean_fn)(tts_voice_holder voice);
typedef tts_voice_holder (*tts_register_voice_fn)(const char* voice_data_path);
typedef void (*tts_unregister_voice_fn)(tts_voice_holder voice);

// The pipeline's step hooks (uttfunc), in pipeline order.
#define TTS_HOOK_TOKENIZER "tokenizer_func"
#define TTS_HOOK_TEXT_ANALYSIS "text_analysis_func"
#define TTS_HOOK_POS_TAGGER "pos_tagger_func"
#define TTS_HOOK_PHRASING "phrasing_func"
#define TTS_HOOK_LETTER_TO_SOUND "lettertosound_func"
#define TTS_HOOK_PAUSE_INSERTION "pause_insertion_func"
#define TTS_HOOK_POSTLEX "postlex_func"
#define TTS_HOOK_INTONATION "intonation_func"
#define TTS_HOOK_DURATION "duration_func"

// Module hooks and data read by single modules.
#define TTS_FEAT_TOKENTOWORDS "tokentowords_func"
#define TTS_FEAT_PHRASESYLENDTONE "phrasesylendtone_func"
#define TTS_FEAT_MAKEWORDWITHFEATS "makewordwithfeats_func"
#define TTS_FEAT_PHRASING_CART "phrasing_cart"
#define TTS_FEAT_BREAK_DUR_CART "break_dur_cart"
#define TTS_FEAT_DUR_CART "dur_cart"
#define TTS_FEAT_ZDUR_CART "zdur_cart"
#define TTS_FEAT_DUR_STATS "dur_stats"
#define TTS_FEAT_SILENCE "silence"
#define TTS_FEAT_PHONESET "phoneset"
#define TTS_FEAT_VOX_LEXICON "vox_lexicon"
#define TTS_FEAT_USER_LEXICON "user_lexicon"
#define TTS_FEAT_WORDTOSEGMENTS "wordtosegments_func"
#define TTS_FEAT_SYL_BOUNDARIES "syl_boundaries_func"
#define TTS_FEAT_XSAMPA_TO_XTAVRI "xsampa_to_xtavri_func"
#define TTS_FEAT_XTAVRI_TO_XSAMPA_RULES "xtavri_to_xsampa_rules"
#define TTS_FEAT_XTAVRI_STRESS_INFO "xtavri_stress_info"
#define TTS_FEAT_TOKENIZER_FACTORY "string_tokenizer_new_func"
#define TTS_FEAT_TOKENIZER_EXPAND "tokenizer_expand_str_func"
#define TTS_FEAT_SENTENCE_BOUNDARY "sentence_boundary_func"
#define TTS_FEAT_EXPAND_PHONE_NUMBER "tokenizer_expand_phone_number_func"

// Identity features every registered voice carries.
#define TTS_FEAT_LANGUAGE_CODE "language_code"
#define TTS_FEAT_VOICE_NAME "voice_name"
#define TTS_FEAT_VOICE_GENDER "voice_gender"
#define TTS_FEAT_ENG_VERSION "eng_version"
#define TTS_FEAT_LANGUAGE_NAME "language_name"

}  // extern "C"
