// Text rules applied to text nodes: one rule list at a time over a node's text, where a rule
// whose replacement is a whole speak document cuts the text into plain and SSML pieces that
// are spliced into the tree as text nodes and subdocuments.
#pragma once

#include <vector>

#include "ptext.h"
#include "ssml_document.h"
#include "tts_dict.h"

struct rule_piece {
    positioned_text* text;  // owned by whoever takes the piece
    bool ssml;
    int next_rule;  // -1 when the whole list has been applied
};

struct rule_applier {
    std::vector<const tts_dict_entry*> rules;
    const positioned_text* initial = nullptr;
    positioned_text* current = nullptr;  // none until a rule changes the text
    size_t next = 0;
    std::vector<rule_piece> pending;  // the back comes next in text order
    bool finished = false;
};

rule_applier* rule_applier_new(const std::vector<const tts_dict_entry*>& rules,
                               const positioned_text* text, int first_rule);
// Applies the rules; true when the text changed or was cut into pieces.
bool rule_applier_run(rule_applier* applier);
// The next piece in text order; false when none is left.
bool rule_applier_next(rule_applier* applier, rule_piece* piece);
void rule_applier_free(rule_applier* applier);

// Applies a rule list to a text node at stage s - 1, which reaches stage s (pieces left to
// finish the list stay at s - 1 with their next rule).
void ssml_text_apply_rules(ssml_document* d, ssml_node* node,
                           const std::vector<const tts_dict_entry*>& rules, int stage);
// Stage 4: the voice's user dictionary.
void ssml_text_user_rules(ssml_document* d, tts_voice* voice, ssml_node* node);
// Stages 5 and 6: the rules of the voice's language data and of the text's language.
void ssml_text_langdat_rules(ssml_document* d, tts_voice* voice, ssml_node* node);
