// Diphone graphs, candidate building and the Viterbi search over them.
#include "unit_select.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "blacklist.h"
#include "ufw_support.h"

namespace {

// An index outside the string table gives "" rather than a failure.
const char* unit_name(const diphonedb* db, uint32_t unit, int slot) {
    const uint8_t i = db->units[unit].names[slot];
    return i < db->num_strings ? db->strings[i] : "";
}

// Null matches nothing, not even another null.
bool same(const char* a, const char* b) {
    return a && b && !strcmp(a, b);
}

bool is_pau(const context_record& r) {
    return same(r.name, "pau");
}

// A diphone takes its first half from unit u and its second from u + 1, so each is compared with
// its own target. A half whose ph_vc is not "+" never counts as different.
bool stress_differs(const diphonedb* db, const diphone_graph_node& n, uint32_t u) {
    if (same(n.target_a.ph_vc, "+") && n.target_a.syl_stress != unit_stress(db, u)) return true;
    if (same(n.target_b.ph_vc, "+") && n.target_b.syl_stress != unit_stress(db, u + 1)) return true;
    return false;
}

unit_candidate make_candidate(const diphone_graph* g, const diphone_graph_node& n, uint32_t u) {
    context_record a, b;
    voxdb_unit_context(g->db, &g->db->units[u], &a);
    voxdb_unit_context(g->db, &g->db->units[u + 1], &b);
    unit_candidate c{};
    // Both flags start at 1, and prune clears them where the neighbour's name does not match. A
    // list that is not pruned keeps them, which exempts its candidates from some beam limits in
    // step.
    c.right_context = 1;
    c.left_context = 1;
    c.unit = u;
    c.target_cost = g->target_cost ? g->target_cost(&a, &b, &n.target_a, &n.target_b) : 0;
    return c;
}

// Keeps the candidates under a cost threshold, plus costlier ones recorded next to the wanted
// neighbour, since those may continue a stretch of the database without a join.
void prune(const diphone_graph* g, int i, std::vector<unit_candidate>& list) {
    const diphone_graph_node& n = g->nodes[i];
    uint32_t lo = UINT32_MAX, hi = 0;
    for (const auto& c : list) lo = std::min(lo, c.target_cost), hi = std::max(hi, c.target_cost);
    uint32_t t = lo;
    if (lo < hi) {
        // Raise the threshold until it admits enough candidates (or reaches the largest).
        while (true) {
            size_t admitted = 0;
            for (const auto& c : list) admitted += c.target_cost <= t;
            // The threshold ends one above the last value tested. With 50 candidates at cost 10,
            // one at 12 and one at 20, the test at 12 admits 51 and t stops at 13.
            ++t;
            if (!(t < hi && admitted < UNIT_PRUNE_KEEP)) break;
        }
    }
    std::vector<unit_candidate> kept;
    for (const auto& c : list) {
        const bool keep =
            c.target_cost <= t ||
            (!is_pau(n.target_a) && same(unit_name(g->db, c.unit, 1), n.target_a.name_p)) ||
            (!is_pau(n.target_b) && same(unit_name(g->db, c.unit + 1, 3), n.target_b.name_n));
        if (!keep) continue;
        unit_candidate k = c;
        // The last node has no successor and the first no predecessor, so the matching flag is
        // cleared there whatever the names say.
        if (!(i + 1 < g->num_nodes && same(unit_name(g->db, c.unit + 1, 3), n.target_b.name_n)))
            k.right_context = 0;
        if (!(i > 0 && same(unit_name(g->db, c.unit, 1), n.target_a.name_p))) k.left_context = 0;
        kept.push_back(k);
    }
    list.swap(kept);
}

void build_candidates(diphone_graph* g, int i, const ufw_value* blacklists) {
    diphone_graph_node& n = g->nodes[i];
    std::vector<unit_candidate> list, relaxed;
    if (n.diphone) {
        for (uint32_t m = 0; m < n.diphone->count; ++m) {
            const uint32_t u = g->db->candidates[n.diphone->first + m];
            if (blacklists && blacklist_contains(blacklists, u)) continue;
            if (stress_differs(g->db, n, u))
                relaxed.push_back(make_candidate(g, n, u));
            else
                list.push_back(make_candidate(g, n, u));
        }
    }
    // Candidates with the wrong stress are a fallback: 40 matching and 30 others give 70, which
    // then go to pruning, while 51 matching ones shut the others out.
    if (list.size() < UNIT_PRUNE_KEEP) list.insert(list.end(), relaxed.begin(), relaxed.end());
    ufw_free(n.candidates);
    n.candidates = static_cast<unit_candidate*>(
        ufw_calloc(list.empty() ? 1 : list.size(), sizeof(unit_candidate)));
    if (!list.empty()) memcpy(n.candidates, list.data(), list.size() * sizeof(unit_candidate));
    n.num_candidates = static_cast<uint32_t>(list.size());
    // A hook takes the place of prune. It sees the filled array and may change it, as the sort
    // comes afterwards.
    if (g->node_hook) {
        g->node_hook(g, i);
    } else if (n.num_candidates > UNIT_PRUNE_KEEP) {
        prune(g, i, list);
        memcpy(n.candidates, list.data(), list.size() * sizeof(unit_candidate));
        n.num_candidates = static_cast<uint32_t>(list.size());
    }
    // step relies on this order: for node 0 it is also the path cost order, and for later nodes it
    // lets cheap candidates fill the beam list first.
    std::stable_sort(n.candidates, n.candidates + n.num_candidates,
                     [](const unit_candidate& a, const unit_candidate& b) {
                         return a.target_cost < b.target_cost;
                     });
    if (i == 0)
        for (uint32_t k = 0; k < n.num_candidates; ++k)
            n.candidates[k].path_cost = n.candidates[k].target_cost;
}

// Follows the back pointers from best to a candidate without one, then reverses the units. The
// caller owns the array; a null best gives a count of 0.
uint32_t* path_to(const unit_candidate* best, int* count) {
    std::vector<uint32_t> units;
    for (const unit_candidate* c = best; c; c = c->back) units.push_back(c->unit);
    std::reverse(units.begin(), units.end());
    auto* out =
        static_cast<uint32_t*>(ufw_calloc(units.empty() ? 1 : units.size(), sizeof(uint32_t)));
    if (!units.empty()) memcpy(out, units.data(), units.size() * sizeof(uint32_t));
    if (count) *count = static_cast<int>(units.size());
    return out;
}

// Moves candidates within their array, so it must run before the next node's back pointers are set
// to them.
void sort_by_path(diphone_graph_node& n) {
    std::stable_sort(
        n.candidates, n.candidates + n.num_candidates,
        [](const unit_candidate& a, const unit_candidate& b) { return a.path_cost < b.path_cost; });
}

// Finds the cheapest predecessor in cur for each candidate of next. cur must be sorted by path
// cost, because the loops stop at the first predecessor that is too dear.
void step(diphone_graph* g, diphone_graph_node& cur, diphone_graph_node& next, int beam,
          std::vector<uint32_t>& beam_list) {
    const bool limited = beam > 0;
    if (limited) std::fill(beam_list.begin(), beam_list.end(), UNIT_NO_PATH);
    for (uint32_t j = 0; j < next.num_candidates; ++j) {
        unit_candidate& c = next.candidates[j];
        uint32_t lim = cur.num_candidates;
        if (!c.left_context && limited) lim = std::min<uint32_t>(static_cast<uint32_t>(beam), lim);
        c.path_cost = UNIT_NO_PATH;
        for (uint32_t k = 0; k < lim; ++k) {
            unit_candidate& p = cur.candidates[k];
            const uint32_t cost = p.path_cost + c.target_cost;
            // A join cannot lower the cost and later predecessors cost no less, so none of them
            // can win. This also stops at predecessors with UNIT_NO_PATH.
            if (cost >= c.path_cost) break;
            if (limited && !c.right_context && j >= static_cast<uint32_t>(beam) &&
                cost >= beam_list.back())
                break;
            // Units that follow each other in the database, such as 41 and 42, join at no cost.
            // The flag is then used up. Predecessors ranked past the beam can be chosen only this
            // way.
            if (p.right_context && p.unit + 1 == c.unit) {
                c.path_cost = cost;
                c.back = &p;
                p.right_context = 0;
            } else if (!limited || k < static_cast<uint32_t>(beam)) {
                // The last argument is the room left below the best path so far, above zero thanks
                // to the break above; a join that reaches it cannot win.
                const uint32_t join =
                    next.join_cost ? next.join_cost(&g->db->units[p.unit + 1],
                                                    &g->db->units[c.unit], c.path_cost - cost)
                                   : 0;
                // The sum is taken in 64 bits so that a huge join cost cannot wrap to a small one.
                if (static_cast<uint64_t>(cost) + join < c.path_cost) {
                    c.path_cost = cost + join;
                    c.back = &p;
                }
            }
        }
        // beam_list holds the lowest path costs of this node in rising order at a fixed length: 5,
        // 9, UNIT_NO_PATH becomes 5, 7, 9 when 7 arrives.
        if (limited && c.path_cost < beam_list.back()) {
            auto at = std::upper_bound(beam_list.begin(), beam_list.end(), c.path_cost);
            beam_list.insert(at, c.path_cost);
            beam_list.pop_back();
        }
    }
    sort_by_path(next);
}

}  // namespace

extern "C" {

int unit_stress(const diphonedb* db, uint32_t unit) {
    return db->contexts[db->units[unit].context + 2] & 15;
}

diphone_graph* diphone_graph_new(void) {
    return static_cast<diphone_graph*>(ufw_calloc(1, sizeof(diphone_graph)));
}

// The returned pointer is valid only until the next call, which may move the node array.
diphone_graph_node* diphone_graph_add_node(diphone_graph* g) {
    if (g->num_nodes == g->capacity) {
        g->capacity = g->capacity ? 2 * g->capacity : 16;
        g->nodes = static_cast<diphone_graph_node*>(ufw_realloc_array(
            g->nodes, static_cast<size_t>(g->capacity), sizeof(diphone_graph_node)));
    }
    diphone_graph_node* n = &g->nodes[g->num_nodes++];
    memset(n, 0, sizeof *n);
    return n;
}

void diphone_graph_free(diphone_graph* g) {
    if (!g) return;
    for (int i = 0; i < g->num_nodes; ++i) ufw_free(g->nodes[i].candidates);
    ufw_free(g->nodes);
    ufw_free(g);
}

// Each call searches up to the next boundary and returns the units settled so far, so the caller
// repeats it until g->done is set. Calls after that return null.
uint32_t* viterbi_search(diphone_graph* g, int beam, const ufw_value* blacklists, int* count) {
    if (count) *count = 0;
    if (!g || g->num_nodes == 0 || g->done) return nullptr;
    // The beam list holds at most this many entries; larger beams are clamped to it.
    if (beam > VITERBI_MAX_BEAM) beam = VITERBI_MAX_BEAM;
    // -1 means no beam limit; 0 and other negative values become 1.
    if (beam == 0 || beam < -1) beam = 1;
    const int n = g->num_nodes;
    int end = n;
    for (int k = g->progress; k < n - 2; ++k)
        if (g->nodes[k].boundary) {
            end = k + 2;
            break;
        }
    // With 10 nodes and a boundary at node 4, the first call builds nodes 0 to 5 and returns units
    // for 0 to 4. Progress is then 5, whose node is already built, so the next call starts at 6.
    const int start = g->progress == 0 ? 0 : g->progress + 1;
    for (int i = start; i < end; ++i) build_candidates(g, i, blacklists);
    std::vector<uint32_t> beam_list(beam > 0 ? static_cast<size_t>(beam) : 0, UNIT_NO_PATH);
    while (g->progress < n - 1) {
        diphone_graph_node& cur = g->nodes[g->progress];
        diphone_graph_node& next = g->nodes[g->progress + 1];
        g->progress += 1;
        step(g, cur, next, beam, beam_list);
        if (cur.boundary && g->progress + 1 < n) {
            // next is sorted, so the first candidate's back pointer fixes the path up to cur.
            unit_candidate* best = next.num_candidates ? next.candidates[0].back : nullptr;
            g->best = best;
            uint32_t kept = 0;
            const uint32_t base = best ? best->path_cost : 0;
            for (uint32_t k = 0; k < next.num_candidates; ++k) {
                unit_candidate c = next.candidates[k];
                // Candidates that came from another predecessor would contradict the units already
                // returned, so they go. Costs restart at the boundary: a path of 620 with a base
                // of 500 becomes 120, and the order is unchanged.
                if (c.back != best) continue;
                c.back = nullptr;
                c.path_cost -= base;
                next.candidates[kept++] = c;
            }
            next.num_candidates = kept;
            return path_to(best, count);
        }
    }
    // The last path starts after the latest boundary, where the back pointers were cut.
    g->done = 1;
    g->best = g->nodes[n - 1].num_candidates ? &g->nodes[n - 1].candidates[0] : nullptr;
    return path_to(g->best, count);
}

}  // extern "C"
