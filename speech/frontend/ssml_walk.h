// The walk over a prepared SSML document that turns it into the stream's sentences: text is
// decoded, run through the pronunciation lexicons and split into sentences per voice; elements
// change voices, end sentences, give audio fallbacks and record marks.
#pragma once

#include <utility>
#include <vector>

#include "pls_lexicon.h"
#include "ssml_document.h"
#include "ssml_voice.h"
#include "ufw_support.h"

struct ssml_walk {
    ssml_document* document = nullptr;
    ssml_voice_scope scope;
    std::vector<std::pair<ssml_node*, bool>> stack;  // (node, visited)
    std::vector<std::pair<tts_voice*, ssml_node*>> voice_stack;
    lexicon_context* lexicons = nullptr;
    positioned_text* pending = nullptr;  // text of the sentence being gathered
    bool abort = false;
};

ssml_walk* ssml_walk_new(ssml_document* document, const std::vector<tts_voice*>& voices);
void ssml_walk_free(ssml_walk* walk);
// -1 after an abort, 0 when the walk is over, else the number of sentences added.
int ssml_walk_run(ssml_walk* walk, ufw_array* sentences);
