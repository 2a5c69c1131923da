// The test voice's graph function, target cost and registration.
#include "testvoice_glue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "join_cost.h"
#include "voxdb.h"

namespace testvoice {
namespace {

// Supplies what unit selection needs from a voice: a graph of the wanted diphones and a cost for
// how well a unit fits its target. attach() registers the database and installs graph(); for each
// utterance graph() then turns the target phones into nodes, each with its diphone, both targets
// and a join cost. A null name equals nothing here, not even another null.
bool same(const char* a, const char* b) {
    return a && b && !strcmp(a, b);
}

// The length test comes first because strchr() also finds the terminating zero, so an empty name
// would pass for a vowel. Pauses, fricatives and null names end up with the unvoiced cost.
node_join_cost_func join_for(const char* phone) {
    const std::string p = phone ? phone : "";
    if (p.size() == 1 && strchr("aeiou", p[0])) return conc_cost_vowel;
    if (p == "l" || p == "m" || p == "n") return conc_cost_voiced;
    if (p == "r") return conc_cost_trill;
    if (p == "p" || p == "t" || p == "k") return conc_cost_plosive_unvoiced;
    return conc_cost_unvoiced;
}

}  // namespace

// Adds up penalties for both halves of the unit. Durations that differ by 0.02 cost 20, and a
// stress mismatch adds 50, which makes 70.
uint32_t target_cost(const context_record* ua, const context_record* ub, const context_record* ta,
                     const context_record* tb) {
    uint32_t cost =
        static_cast<uint32_t>(std::lround(std::fabs(ua->duration - ta->duration) * 1000 +
                                          std::fabs(ub->duration - tb->duration) * 1000));
    if (!same(ua->name_p, ta->name_p)) cost += 20;
    if (!same(ub->name_n, tb->name_n)) cost += 20;
    if (ua->syl_stress != ta->syl_stress) cost += 50;
    return cost;
}

diphone_graph* graph(ufw_utterance* u, const context_record* targets, int count) {
    diphone_graph* g = diphone_graph_new();
    g->db = diphonedb_of(ufw_featset_lookup(u->features, "diphonedb"));
    g->target_cost = target_cost;
    // Each node covers two neighbouring targets, so fewer than two targets give an empty graph.
    for (int i = 0; i + 1 < count; ++i) {
        char name[10];
        snprintf(name, sizeof name, "%s-%s", targets[i].name ? targets[i].name : "",
                 targets[i + 1].name ? targets[i + 1].name : "");
        const int d = diphonedb_find(g->db, name);
        // A pair that the database lacks gets no node, so node numbers can fall behind target
        // numbers.
        if (d < 0) continue;
        diphone_graph_node* n = diphone_graph_add_node(g);
        n->diphone = &g->db->diphones[d];
        n->target_a = targets[i];
        n->target_b = targets[i + 1];
        // Units run from mid-phone to mid-phone, so the join to the next unit falls inside the
        // second phone, and that phone decides the cost.
        n->join_cost = join_for(targets[i + 1].name);
        // Commit every few nodes so that long chains come out in pieces.
        n->boundary = (g->num_nodes % 4) == 0;
    }
    return g;
}

bool attach(utt_voice_source* voice, const char* path) {
    // The database comes first: if it fails, neither join costs nor the graph function are
    // installed.
    if (!voxdb_register(voice->features, path)) return false;
    join_costs_register(voice->features);
    ufw_featset_put(voice->features, "diphone_graph_func",
                    ufw_value_new_userdata(reinterpret_cast<void*>(&graph)));
    return true;
}

}  // namespace testvoice
