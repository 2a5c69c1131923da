// The test voice as a voice library would set it up: its database registered in the voice's
// features with the join costs, a target-cost function and a diphone graph function.
#pragma once

#include "pipeline.h"
#include "unit_select.h"

namespace testvoice {

// Registers the database at path in the voice and installs the graph function; false when the
// database does not register.
bool attach(utt_voice_source* voice, const char* path);

uint32_t target_cost(const context_record* unit_a, const context_record* unit_b,
                     const context_record* target_a, const context_record* target_b);
diphone_graph* graph(ufw_utterance* u, const context_record* targets, int count);

}  // namespace testvoice
