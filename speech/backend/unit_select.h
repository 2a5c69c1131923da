// Unit selection: the diphone graph a voice builds for an utterance, candidate building with
// stress tests, blacklists and pruning, and the beam-limited, incremental Viterbi search.
#pragma once

#include <cstdint>

#include "context.h"
#include "ufw_utterance.h"
#include "voxdb.h"

extern "C" {

enum : uint32_t { UNIT_NO_PATH = 1000000000u };
enum { VITERBI_MAX_BEAM = 2000, UNIT_PRUNE_KEEP = 51 };

struct diphone_graph;
typedef void (*diphone_graph_node_hook)(diphone_graph* graph, int node);
typedef uint32_t (*target_cost_func)(const context_record* unit_a, const context_record* unit_b,
                                     const context_record* target_a,
                                     const context_record* target_b);
typedef uint32_t (*node_join_cost_func)(const voxdb_unit* a, const voxdb_unit* b, uint32_t bound);

struct unit_candidate {
    uint32_t target_cost;
    uint8_t right_context;
    uint8_t left_context;
    uint32_t path_cost;
    uint32_t unit;
    unit_candidate* back;
};

struct diphone_graph_node {
    const diphone_entry* diphone;
    context_record target_a;
    context_record target_b;
    node_join_cost_func join_cost;
    int32_t boundary;
    unit_candidate* candidates;
    uint32_t num_candidates;
};

struct diphone_graph {
    diphonedb* db;
    diphone_graph_node_hook node_hook;
    target_cost_func target_cost;
    unit_candidate* best;
    diphone_graph_node* nodes;
    int32_t num_nodes;
    int32_t progress;
    int32_t done;
    int32_t capacity;  // room in the node array
};

// The voice's graph function, found as a user-data value under "diphone_graph_func".
typedef diphone_graph* (*diphone_graph_func)(ufw_utterance* u, const context_record* targets,
                                             int count);

diphone_graph* diphone_graph_new(void);
diphone_graph_node* diphone_graph_add_node(diphone_graph* g);
void diphone_graph_free(diphone_graph* g);
uint32_t* viterbi_search(diphone_graph* g, int beam, const ufw_value* blacklists, int* count);
// The stress of unit u as its context blob stores it.
int unit_stress(const diphonedb* db, uint32_t unit);

}  // extern "C"
