// Unit selection on tiny databases: the Viterbi result against a brute-force search over all
// unit sequences, blacklists, beams, pruning and incremental commits at boundaries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "blacklist.h"
#include "join_cost.h"
#include "unit_select.h"
#include "voxdb_writer.h"

namespace {

// A database of recordings given as phone lists, with unit durations from the generator.
struct Db {
    // The database is registered in this feature set, and the destructor deletes the set alone; db
    // is a plain pointer that must not be used after that.
    ufw_featset* voice = ufw_featset_new();
    diphonedb* db = nullptr;
    Db(const std::vector<std::vector<std::string>>& recordings, uint32_t seed) {
        std::mt19937 rng(seed);
        testvoice::Voice v;
        for (const auto& rec : recordings) {
            // Taken before the recording's units are added, so it is the index of the first of
            // them.
            v.recording_starts.push_back(static_cast<int>(v.units.size()));
            for (size_t i = 0; i < rec.size(); ++i) {
                testvoice::Unit u;
                u.phone = rec[i];
                for (int c = -2; c <= 2; ++c) {
                    // Signed arithmetic is needed because i + c drops below zero at the start of a
                    // recording. Places outside the recording count as "pau": the first unit of
                    // pau a pau gets the context pau, pau, pau, a, pau.
                    const long j = static_cast<long>(i) + c;
                    u.context[c + 2] = j < 0 || j >= static_cast<long>(rec.size())
                                           ? "pau"
                                           : rec[static_cast<size_t>(j)];
                }
                // Durations lie between 20 and 199 ms, on both sides of the 100 ms that
                // target_cost favours, so candidates of one diphone differ in cost.
                u.duration_ms = static_cast<uint16_t>(20 + rng() % 180);
                u.j8 = 25;
                u.j10 = static_cast<uint16_t>(100 + rng() % 4);
                u.j12 = static_cast<int16_t>(120 + rng() % 20);
                for (auto& s : u.spectrum) s = static_cast<uint8_t>(rng() % 40);
                testvoice::synthesize(u, 16000, 1);
                v.units.push_back(u);
            }
        }
        // The process id keeps test processes that run side by side from writing the same file.
        const std::string path = ::testing::TempDir() + "select_" + std::to_string(getpid());
        testvoice::write_file(path, testvoice::build(v));
        db = voxdb_register(voice, path.c_str());
        // Only the name goes away here; the tests go on using the registered database.
        unlink(path.c_str());
    }
    ~Db() { ufw_featset_delete(voice); }
};

// Cost of a unit for a target: how far its duration lies from 100 ms.
uint32_t target_cost(const context_record* a, const context_record* b, const context_record*,
                     const context_record*) {
    // Durations are in seconds. Units of 0.08 s and 0.15 s cost 20 + 50 = 70. The wanted phones
    // play no part, which is why the reference searches may pass null for them.
    return static_cast<uint32_t>(
        std::lround(std::fabs(a->duration * 1000 - 100) + std::fabs(b->duration * 1000 - 100)));
}

// Graph nodes keep raw name pointers. Elements of a std::set do not move when others are inserted,
// and the static set lives until the program ends, so the pointers stay valid.
const char* intern(const std::string& s) {
    static std::set<std::string> names;
    return names.insert(s).first->c_str();
}

diphone_graph* graph_for(const diphonedb* db, const std::vector<std::string>& phones) {
    diphone_graph* g = diphone_graph_new();
    g->db = const_cast<diphonedb*>(db);
    g->target_cost = target_cost;
    // A node stands for a pair of neighbouring phones, so n phones give n - 1 nodes; the six-phone
    // target used below gives five.
    for (size_t i = 0; i + 1 < phones.size(); ++i) {
        diphone_graph_node* n = diphone_graph_add_node(g);
        const int d = diphonedb_find(db, (phones[i] + "-" + phones[i + 1]).c_str());
        EXPECT_GE(d, 0);
        n->diphone = &db->diphones[d];
        n->target_a.name = intern(phones[i]);
        n->target_b.name = intern(phones[i + 1]);
        // The same join cost is used by brute_force and path_cost, which makes their totals
        // comparable with the search.
        n->join_cost = conc_cost_voiced;
    }
    return g;
}

// The cheapest total over every sequence of candidate units.
uint64_t brute_force(const diphonedb* db, const std::vector<std::string>& phones,
                     const ufw_value* blacklist, std::vector<uint32_t>* best_path) {
    std::vector<std::vector<uint32_t>> cands;
    for (size_t i = 0; i + 1 < phones.size(); ++i) {
        const diphone_entry& d =
            db->diphones[diphonedb_find(db, (phones[i] + "-" + phones[i + 1]).c_str())];
        std::vector<uint32_t> list;
        for (uint32_t m = 0; m < d.count; ++m) {
            const uint32_t u = db->candidates[d.first + m];
            if (!blacklist || !blacklist_contains(blacklist, u)) list.push_back(u);
        }
        cands.push_back(list);
    }
    // Stays at UINT64_MAX, with best_path untouched, when some pair has no candidate left, for
    // example after blacklisting.
    uint64_t best = UINT64_MAX;
    std::vector<uint32_t> path;
    // A std::function rather than a plain lambda, because walk calls itself.
    std::function<void(size_t, uint64_t)> walk = [&](size_t i, uint64_t cost) {
        if (i == cands.size()) {
            // The strict comparison keeps the first of several equally cheap paths. The search may
            // pick another of them, so the tests compare costs and not unit numbers.
            if (cost < best) best = cost, *best_path = path;
            return;
        }
        for (uint32_t u : cands[i]) {
            context_record a, b;
            voxdb_unit_context(db, &db->units[u], &a);
            // A candidate u covers two neighbouring units, u for the first phone and u + 1 for the
            // second.
            voxdb_unit_context(db, &db->units[u + 1], &b);
            uint64_t c = cost + target_cost(&a, &b, nullptr, nullptr);
            // The previous candidate ends with unit path.back() + 1. If that is u itself, the
            // recording simply runs on and there is nothing to join; otherwise the join compares
            // that unit with u.
            if (i > 0 && path.back() + 1 != u)
                c += conc_cost_voiced(&db->units[path.back() + 1], &db->units[u], 0xFFFFFFFFu);
            path.push_back(u);
            walk(i + 1, c);
            // Undoes the push, so the next candidate starts from the same prefix.
            path.pop_back();
        }
    };
    walk(0, 0);
    return best;
}

// Adds up the cost of a finished path by the rules brute_force uses, without relying on sums kept
// by the search. For units 7, 8, 20 the step from 7 to 8 is free of join cost, and the step to 20
// compares unit 9 with unit 20.
uint64_t path_cost(const diphonedb* db, const uint32_t* units, int n) {
    uint64_t cost = 0;
    for (int i = 0; i < n; ++i) {
        context_record a, b;
        voxdb_unit_context(db, &db->units[units[i]], &a);
        voxdb_unit_context(db, &db->units[units[i] + 1], &b);
        cost += target_cost(&a, &b, nullptr, nullptr);
        if (i > 0 && units[i - 1] + 1 != units[i])
            cost +=
                conc_cost_voiced(&db->units[units[i - 1] + 1], &db->units[units[i]], 0xFFFFFFFFu);
    }
    return cost;
}

std::vector<std::vector<std::string>> random_recordings(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    const char* vowels[] = {"a", "e", "i"};
    std::vector<std::vector<std::string>> recs;
    for (int r = 0; r < count; ++r) {
        std::vector<std::string> rec = {"pau"};
        // Four random vowels between pauses give six units a recording. Some pairs may not turn up
        // at all, which the fixed recording below makes up for.
        for (int k = 0; k < 4; ++k) rec.push_back(vowels[rng() % 3]);
        rec.push_back("pau");
        recs.push_back(rec);
    }
    // Every diphone the targets use exists at least once.
    recs.push_back({"pau", "a", "e", "i", "a", "i", "e", "a", "pau"});
    return recs;
}

TEST(UnitSelect, ViterbiMatchesBruteForce) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        Db db(random_recordings(seed, 10), seed);
        ASSERT_NE(db.db, nullptr);
        const std::vector<std::string> target = {"pau", "a", "e", "i", "a", "pau"};
        diphone_graph* g = graph_for(db.db, target);
        int count = 0;
        // With a beam of -1 the result must equal the exact optimum found by brute force. The
        // returned array belongs to the caller and is released with free.
        uint32_t* units = viterbi_search(g, -1, nullptr, &count);
        ASSERT_NE(units, nullptr);
        ASSERT_EQ(count, static_cast<int>(target.size()) - 1);
        EXPECT_TRUE(g->done);
        std::vector<uint32_t> best;
        // Besides the expected cost, this call fills best, which the blacklist part below depends
        // on.
        EXPECT_EQ(path_cost(db.db, units, count), brute_force(db.db, target, nullptr, &best))
            << seed;
        EXPECT_EQ(viterbi_search(g, -1, nullptr, &count), nullptr);  // done
        free(units);
        diphone_graph_free(g);

        // Blacklisting the best path's units: none of them is chosen again, and the result is
        // still the best among what is left.
        std::string text = "TAVRI_Blacklist\n";
        // The list is text: a header line, then one unit number on each line.
        for (uint32_t u : best) text += std::to_string(u) + "\n";
        char message[64];
        uint32_t* list = blacklist_from_text(text.c_str(), message, sizeof message);
        // The search takes a list of blacklists; this one has a single entry that refers to list.
        // For that reason lists is released before list is freed.
        ufw_value* lists = ufw_pair_new(blacklist_value(list), nullptr);
        g = graph_for(db.db, target);
        units = viterbi_search(g, -1, lists, &count);
        std::vector<uint32_t> best2;
        const uint64_t want = brute_force(db.db, target, lists, &best2);
        // Blacklisting can leave a pair without candidates. No full path exists then, and the
        // search result is not checked.
        if (want != UINT64_MAX) {
            ASSERT_EQ(count, static_cast<int>(target.size()) - 1);
            for (int i = 0; i < count; ++i) EXPECT_FALSE(blacklist_contains(lists, units[i]));
            EXPECT_EQ(path_cost(db.db, units, count), want);
        }
        free(units);
        diphone_graph_free(g);
        ufw_value_release(lists);
        blacklist_free(list);

        // A narrow beam still gives a full path, never cheaper than the optimum.
        for (int beam : {1, 2, 5000}) {
            // A finished search leaves the graph done, so each beam width needs a fresh one.
            g = graph_for(db.db, target);
            units = viterbi_search(g, beam, nullptr, &count);
            ASSERT_EQ(count, static_cast<int>(target.size()) - 1);
            EXPECT_GE(path_cost(db.db, units, count), brute_force(db.db, target, nullptr, &best));
            free(units);
            diphone_graph_free(g);
        }
    }
}

TEST(UnitSelect, ConsecutiveUnitsChainWithoutJoin) {
    Db db({{"pau", "a", "e", "i", "pau"}, {"pau", "a", "e", "i", "pau"}}, 9);
    // The recordings take units 0 to 4 and 5 to 9, so an unbroken path is 0, 1, 2, 3 or 5, 6, 7,
    // 8.
    diphone_graph* g = graph_for(db.db, {"pau", "a", "e", "i", "pau"});
    int count = 0;
    uint32_t* units = viterbi_search(g, -1, nullptr, &count);
    ASSERT_EQ(count, 4);
    // The join costs between different recordings outweigh the target costs here, so the
    // path stays in one recording.
    for (int i = 1; i < count; ++i) EXPECT_EQ(units[i], units[i - 1] + 1);
    free(units);
    diphone_graph_free(g);
}

TEST(UnitSelect, BoundaryCommitsThePathInPieces) {
    Db db(random_recordings(5, 6), 5);
    const std::vector<std::string> target = {"pau", "a", "e", "i", "a", "pau"};
    diphone_graph* g = graph_for(db.db, target);
    // Set before the search: the first call then returns the path up to and including node 1, and
    // the second call carries on from node 2.
    g->nodes[1].boundary = 1;
    int count = 0;
    uint32_t* first = viterbi_search(g, -1, nullptr, &count);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(count, 2);  // nodes 0 and 1
    EXPECT_FALSE(g->done);
    free(first);
    uint32_t* rest = viterbi_search(g, -1, nullptr, &count);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(count, 3);  // nodes 2 to 4
    EXPECT_TRUE(g->done);
    free(rest);
    diphone_graph_free(g);
}

TEST(UnitSelect, PruningKeepsFiftyOneAndThoseAtTheThreshold) {
    for (int n : {51, 52, 80}) {
        // Each recording holds the pair pau-a once, so the node starts with exactly n candidates.
        std::vector<std::vector<std::string>> recs(static_cast<size_t>(n), {"pau", "a", "pau"});
        Db db(recs, 11);
        diphone_graph* g = graph_for(db.db, {"pau", "a"});
        // No recording contains a phone x, so neither the left nor the right context of a
        // candidate can match.
        g->nodes[0].target_a.name_p = "x";
        g->nodes[0].target_b.name_n = "x";
        int count = 0;
        // The path itself is of no interest; the test reads the candidate list the search leaves
        // in the node, which lives until the graph is freed.
        free(viterbi_search(g, -1, nullptr, &count));
        const diphone_graph_node& node = g->nodes[0];
        if (n <= 51) {
            EXPECT_EQ(node.num_candidates, static_cast<uint32_t>(n));
        } else {
            // Sorted by cost; everything kept lies at or below the threshold, which admitted
            // at least 51, and nothing cheaper than a kept candidate was dropped.
            EXPECT_GE(node.num_candidates, 51u);
            EXPECT_LE(node.num_candidates, static_cast<uint32_t>(n));
            for (uint32_t k = 1; k < node.num_candidates; ++k)
                EXPECT_LE(node.candidates[k - 1].target_cost, node.candidates[k].target_cost);
            std::set<uint32_t> kept;
            for (uint32_t k = 0; k < node.num_candidates; ++k) kept.insert(node.candidates[k].unit);
            // The list is sorted, so the last candidate kept is the dearest.
            const uint32_t dearest_kept = node.candidates[node.num_candidates - 1].target_cost;
            for (uint32_t m = 0; m < node.diphone->count; ++m) {
                const uint32_t unit = db.db->candidates[node.diphone->first + m];
                if (kept.count(unit)) continue;
                context_record a, b;
                voxdb_unit_context(db.db, &db.db->units[unit], &a);
                voxdb_unit_context(db.db, &db.db->units[unit + 1], &b);
                // Strictly greater: a dropped unit may not tie with a kept one. If the 51st and
                // 52nd cheapest cost the same, both stay, which is why more than 51 can remain.
                EXPECT_GT(target_cost(&a, &b, &node.target_a, &node.target_b), dearest_kept)
                    << unit;
            }
            // Pruned candidates lose their context flags when the names do not match.
            EXPECT_EQ(node.candidates[0].left_context, 0);
            EXPECT_EQ(node.candidates[0].right_context, 0);
        }
        diphone_graph_free(g);
    }
}

}  // namespace
