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
    ufw_array* queue = nullptr;  // the stream's sentence records (tts_sentence)
    float max_break = 120.0004f;
    bool glue = false;
    bool abort = false;
};

// A walk over a document for the stream's voices (the first one speaks first); the sentences it
// makes are appended to `queue`, an array of tts_sentence.
ssml_walk* ssml_walk_new(ssml_document* document, const std::vector<tts_voice*>& voices,
                         ufw_array* queue);
void ssml_walk_free(ssml_walk* walk);
// 1 while nodes remain, 0 when the walk is over.
int ssml_walk_step(ssml_walk* walk);
// -1 after an abort, 0 when the walk is over, else the number of sentences added to the queue.
int ssml_walk_run(ssml_walk* walk);
// Leaving an element: the voices pushed for it are popped, then what it opened on the token
// builder and the lexicon context (prosody, say-as, roles, lexicons, paragraphs, sentences).
void ssml_walk_leave(ssml_walk* walk, ssml_node* element);
// Stage 2 to 3 of a text node: the pronunciation lexicons cut its text into pieces (plain
// text, SSML fragments, phonemes) that take its place as nodes in order.
void ssml_text_apply_lexicons(ssml_document* document, lexicon_context* lexicons, ssml_node* text);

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
