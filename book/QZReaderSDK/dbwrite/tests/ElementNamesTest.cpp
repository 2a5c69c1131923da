// The lookup of a PID map's entries by their element's id text against a walk over every entry:
// maps of every size around the slot counts, repeated names and offsets, names that are not in
// the map, and a map that grows between lookups all give the entry the walk gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dbwrite/ElementNames.h"

namespace {

using qzsdk::ElementNames;
using qzsdk::PIDMapEntry;

// A map read without naming its elements: its entries and their names, side by side.
struct NamedMap {
    void add(std::string name, std::uint32_t offset) {
        entries.push_back({static_cast<std::uint32_t>(entries.size() + 1), 0, offset});
        names.add(name);
        texts.push_back(std::move(name));
    }
    std::vector<PIDMapEntry> entries;
    std::vector<std::string> texts;
    ElementNames names;
};

// The walk the lookup replaces: of the entries named `text` starting at or before the offset,
// the one starting last, the later in map order on a tie.
std::size_t walkNames(NamedMap const& map, std::string const& text, std::uint32_t offset) {
    std::size_t best = ElementNames::kNone;
    for (std::size_t i = 0; i < map.entries.size(); ++i) {
        if (map.texts[i] == text && map.entries[i].offset <= offset &&
            (best == ElementNames::kNone || map.entries[i].offset >= map.entries[best].offset)) {
            best = i;
        }
    }
    return best;
}

// Every name of the map and a few it lacks, at every offset up to past the largest, both
// through one lookup and through keys found once for several offsets.
void expectNamesAsWalk(NamedMap& map) {
    std::set<std::string> asked(map.texts.begin(), map.texts.end());
    asked.insert({"", "absent", "e", "e1x"});
    std::uint32_t maxOffset = 0;
    for (PIDMapEntry const& e : map.entries) maxOffset = std::max(maxOffset, e.offset);
    for (std::string const& text : asked) {
        ElementNames::Keys const keys = map.names.find(map.entries, text);
        for (std::uint32_t offset = 0; offset <= maxOffset + 1; ++offset) {
            std::size_t const expected = walkNames(map, text, offset);
            ASSERT_EQ(map.names.entryAtOffset(map.entries, text, offset), expected)
                << "name \"" << text << "\" offset " << offset;
            ASSERT_EQ(map.names.entryAtOffset(keys, text, offset), expected)
                << "name \"" << text << "\" offset " << offset << " (kept keys)";
        }
    }
}

TEST(ElementNames, FindsTheEntriesTheWalkFinds) {
    struct Case {
        char const* name;
        std::size_t count;      // entries
        std::uint32_t names;    // distinct names they draw from
        std::uint32_t offsets;  // distinct offsets they draw from
    } const cases[] = {
        {"empty", 0, 1, 1},
        {"one entry", 1, 1, 1},
        {"two entries of one name", 2, 1, 3},
        {"three names", 3, 3, 1},
        {"a slot count exactly", 64, 64, 1},
        {"one past a slot count", 65, 40, 4},
        {"many repeated names", 700, 50, 6},
        {"many names", 1500, 1200, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(static_cast<unsigned>(c.count) + 5);
        std::uniform_int_distribution<std::uint32_t> name(0, c.names - 1);
        std::uniform_int_distribution<std::uint32_t> offset(0, c.offsets - 1);
        NamedMap map;
        for (std::size_t i = 0; i < c.count; ++i) {
            map.add("e" + std::to_string(name(random)), offset(random));
        }
        expectNamesAsWalk(map);
    }
}

TEST(ElementNames, AGrowingMapIsIndexedAgain) {
    NamedMap map;
    map.add("e1", 0);
    map.add("e2", 0);
    expectNamesAsWalk(map);
    // Past the slots the first lookups made, and a name found before gains a later entry.
    for (int i = 0; i < 40; ++i) map.add("f" + std::to_string(i), 0);
    map.add("e1", 3);
    expectNamesAsWalk(map);
    map.names.clear();
    EXPECT_EQ(map.names.entryAtOffset(map.entries, "e1", 3), ElementNames::kNone);
}

}  // namespace
