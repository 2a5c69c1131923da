// The interpretation walk over a prepared SSML document: element by element, text nodes are
// decoded, run through the pronunciation lexicons and tokenized, and elements change prosody,
// say-as, roles and voices, add breaks, phonemes and sounds, record marks and activate lexicons;
// the token builder gathers the result into the stream's sentences.
#pragma once

#include <utility>
#include <vector>

#include "pls_lexicon.h"
#include "ssml_document.h"
#include "ssml_voice.h"
#include "token_builder.h"
#include "ufw_support.h"

struct voice_stack_entry {
    tts_voice* voice;
    ssml_node* element;
    bool automatic;
};

struct ssml_walk {
    ssml_document* document = nullptr;
    ssml_voice_scope scope;
    std::vector<std::pair<ssml_node*, bool>> stack;  // (node, visited)
    std::vector<voice_stack_entry> voice_stack;
    lexicon_context* lexicons = nullptr;
    token_builder* builder = nullptr;
    float max_break = 120.0004f;
    bool glue = false;
    bool abort = false;
};

ssml_walk* ssml_walk_new(ssml_document* document, const std::vector<tts_voice*>& voices);
void ssml_walk_free(ssml_walk* walk);
// 1 while nodes remain, 0 when the walk is over.
int ssml_walk_step(ssml_walk* walk);
// -1 after an abort, 0 when the walk is over, else the number of sentences added.
int ssml_walk_run(ssml_walk* walk, ufw_array* sentences);

// Pushes a voice for an element; the token builder and the lexicon context follow it.
void ssml_walk_push_voice(ssml_walk* walk, tts_voice* voice, ssml_node* element, bool automatic);
// The voice-stack entry at a depth from the top (0 the top), or NULL.
const voice_stack_entry* voice_stack_peek(const ssml_walk* walk, size_t depth);

// Prosody values: 1 valid (the multiplier updated), 0 invalid; *message is a deprecation or
// not-supported text when there is one.
int prosody_volume(float* multiplier, const char* value, int version, const char** message);
int prosody_rate(float* multiplier, const char* value, int version, const char** message);
int prosody_pitch(float* multiplier, const char* value, int version, const char** message);
// The say-as rule of a say-as or literal element.
say_as_rule ssml_say_as_rule(const ssml_node* element);

// SSML lexicon elements: the record of an element (NULL when it has none), loading it once
// (0 when the host aborted the fetch), and activating it for a lookup (0 on an abort).
ssml_lexicon_ref* ssml_lexicon_record(ssml_document* document, ssml_node* element);
int ssml_lexicon_load(ssml_document* document, ssml_lexicon_ref* record);
int ssml_lexicon_activate(ssml_walk* walk, ssml_node* element, ssml_lexicon_ref* record);
