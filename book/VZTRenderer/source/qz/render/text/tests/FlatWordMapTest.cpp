// The flat word map: every key found with its own value across growth, values that keep their
// address, replacement in place, keys of every length (empty, inline, on the heap, with zero
// bytes) and clearing.
#include "qz/render/text/FlatWordMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz {
namespace {

// Keys of many shapes: short, long (past the inline room), sharing prefixes, holding zeros.
std::vector<std::string> manyKeys(size_t count) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string key = "w" + std::to_string(i);
        // The padding alone fills the inline room, so with the "w" and digits before it the key is
        // sure to be past it.
        if (i % 3 == 0) key.append(FlatWordMap<int>::kInlineKey, 'x');
        // Such a key differs from its unterminated form only by length: number 5 is "w5" plus a
        // zero byte, and plain "w5" is not in the list. Number 15 gets both the padding and the
        // zero.
        if (i % 5 == 0) key.push_back('\0');
        keys.push_back(key);
    }
    return keys;
}

TEST(FlatWordMapTest, FindsEveryKeyWithItsValueAsItGrows) {
    FlatWordMap<size_t> map;
    const std::vector<std::string> keys = manyKeys(20000);
    std::vector<const size_t*> addresses;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Looking before inserting shows that no key already stored is mistaken for the new one.
        EXPECT_EQ(map.find(keys[i]), nullptr) << keys[i];
        // The address is noted at insertion, while the map is still small, and compared once all
        // 20000 keys are in.
        addresses.push_back(&map.insertOrAssign(keys[i], i));
    }
    ASSERT_EQ(map.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const size_t* found = map.find(keys[i]);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(*found, i);
        EXPECT_EQ(found, addresses[i]) << "a value moved as the map grew";
    }
    // Near misses of stored keys: "w" begins them all, number 1 is stored without an "x", and
    // number 0 is stored only with its padding and zero byte. The last is one byte past the inline
    // room but has no leading "w".
    for (const std::string& absent : {std::string("w"), std::string("w1x"), std::string("w0"),
                                      std::string(FlatWordMap<int>::kInlineKey + 1, 'x')}) {
        EXPECT_EQ(map.find(absent), nullptr) << absent;
    }
}

TEST(FlatWordMapTest, KeysOfEveryLengthAreTheirOwn) {
    FlatWordMap<std::string> map;
    // The lengths sit on both sides of the inline limit. The zero byte and "a" are both one long
    // and so expect the same "v1"; the size check is what shows them to be separate entries.
    const std::vector<std::string> keys = {
        "",
        std::string(1, '\0'),
        std::string(2, '\0'),
        "a",
        std::string(FlatWordMap<int>::kInlineKey, 'k'),
        std::string(FlatWordMap<int>::kInlineKey + 1, 'k'),
        std::string(300, 'k'),
    };
    for (const std::string& key : keys) map.insertOrAssign(key, "v" + std::to_string(key.size()));
    ASSERT_EQ(map.size(), keys.size());
    for (const std::string& key : keys) {
        const std::string* found = map.find(key);
        ASSERT_NE(found, nullptr) << key.size();
        EXPECT_EQ(*found, "v" + std::to_string(key.size()));
    }
}

TEST(FlatWordMapTest, ReplacesInPlaceAndForgetsOnClear) {
    FlatWordMap<std::string> map;
    std::string& first = map.insertOrAssign("word", "one");
    std::string& again = map.insertOrAssign("word", "two");
    // Equal addresses mean the second insertion assigned to the existing value, so a reference
    // taken earlier now reads "two".
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(*map.find("word"), "two");

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find("word"), nullptr);
    // Filling the map again after the clear shows it is still usable, and that growing does not
    // bring "word" back; the generated keys all have a digit after the "w", so none of them equals
    // it.
    const std::vector<std::string> keys = manyKeys(1000);
    for (size_t i = 0; i < keys.size(); ++i) map.insertOrAssign(keys[i], keys[i]);
    for (const std::string& key : keys) {
        ASSERT_NE(map.find(key), nullptr);
        EXPECT_EQ(*map.find(key), key);
    }
    EXPECT_EQ(map.find("word"), nullptr);
}

}  // namespace
}  // namespace qz
