// Voice and engine parameters: the "set:"/"get:" command interface, the parameter table and
// the defaults a voice gets when it is loaded.
#pragma once

#include "tts_voice.h"

extern "C" {

int tts_voice_param(tts_voice* voice, const char* command, void* value);
void voice_params_init(tts_voice* voice);

}  // extern "C"
