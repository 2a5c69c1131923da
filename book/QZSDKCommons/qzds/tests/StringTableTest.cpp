// Tests of the string table: dense interning, embedded zero bytes, immutable strings,
// clearing and the FNV-1a hash.
#include <gtest/gtest.h>

#include <cstring>

#include "qzds/StringTable.h"

using namespace qzds;

// Id 0 stands for the empty string and also answers a failed lookup, so real ids start at 1. The
// length -1 means up to the terminator. The first call only looks up, and the next one getting 1
// shows that it added nothing.
TEST(StringTable, InternsDenselyFromOne) {
    auto table = IStringTable::create();
    EXPECT_EQ(table->findStringIndex("alpha", -1, false), 0u);
    EXPECT_EQ(table->findStringIndex("alpha", -1, true), 1u);
    EXPECT_EQ(table->findStringIndex("beta", 4, true), 2u);
    EXPECT_EQ(table->findStringIndex("alpha", 5, true), 1u);
    EXPECT_EQ(table->findStringIndex("alphabet", 5, false), 1u);  // counted prefix
    EXPECT_EQ(table->findStringIndex(nullptr, 3, true), 0u);
    EXPECT_EQ(table->findStringIndex("", 0, true), 0u);
    // Starting from -1 shows that the length is really written, also for the unknown id 3 below.
    int length = -1;
    EXPECT_STREQ(table->getString(0, &length), "");
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(table->getString(2, &length), "beta");
    EXPECT_EQ(length, 4);
    EXPECT_EQ(table->getString(3, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(table->isValidIndex(0));
    EXPECT_TRUE(table->isValidIndex(2));
    EXPECT_FALSE(table->isValidIndex(3));
}

// A comparison that stopped at the first zero byte would see "a" three times; the given length has
// to be part of the text's identity.
TEST(StringTable, EmbeddedZeroBytesAreDistinct) {
    auto table = IStringTable::create();
    auto a = table->findStringIndex("a\0b", 3, true);
    auto b = table->findStringIndex("a\0c", 3, true);
    auto c = table->findStringIndex("a", 1, true);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
}

TEST(StringTable, RegisterAndImmutableStrings) {
    auto table = IStringTable::create();
    ImmutableString first = table->registerString("text", -1);
    ImmutableString again = table->registerString("text", 4);
    EXPECT_EQ(first.id(), 1u);
    EXPECT_EQ(again.id(), 1u);
    EXPECT_TRUE(first == again);
    EXPECT_TRUE(first == "text");
    // This string is built without the table, so equality with the interned one has to come from
    // the text and not from the id.
    ImmutableString copy("text", 4);
    EXPECT_TRUE(copy == first);
    EXPECT_TRUE(first == copy);
    EXPECT_FALSE(copy == "tex");
    EXPECT_EQ(first.length(), 4u);
    // An empty string registers without a table and has a null cstring, while id 0 below gives a
    // real "". Callers must be ready for both.
    ImmutableString empty = table->registerString("", 0);
    EXPECT_EQ(empty.table(), nullptr);
    EXPECT_EQ(empty.cstring(), nullptr);
    EXPECT_TRUE(empty == "");
    ImmutableString unknown = table->stringFromIndex(77);
    EXPECT_EQ(unknown.cstring(), nullptr);
    EXPECT_EQ(unknown.length(), 0u);
    EXPECT_TRUE(unknown == empty);
    ImmutableString zero = table->stringFromIndex(0);
    EXPECT_STREQ(zero.cstring(), "");
}

TEST(StringTable, ImmutableStringsKeepTheTableAlive) {
    IStringTable* table = IStringTable::createNewStringTable();
    ImmutableString kept = table->registerString("survivor", -1);
    ImmutableString assigned;
    assigned = kept;
    table->release();  // the creator's reference
    EXPECT_STREQ(kept.cstring(), "survivor");
    EXPECT_TRUE(assigned == kept);
    {
        auto shared = IStringTable::create();
        // The assignment drops kept's hold on the first table, which assigned still has, and takes
        // one on the second, whose creator lets go as the block ends.
        kept = shared->registerString("second", -1);
    }
    EXPECT_STREQ(kept.cstring(), "second");
}

TEST(StringTable, ClearForgetsEverything) {
    auto table = IStringTable::create();
    table->findStringIndex("x", 1, true);
    table->clear();
    EXPECT_FALSE(table->isValidIndex(1));
    // Ids start again at 1 after a clear, so an id kept from before may now name another text.
    EXPECT_EQ(table->findStringIndex("y", 1, true), 1u);
}

TEST(StringTable, Fnv1aHash) {
    qzstringHash hash;
    // No bytes means no rounds, so the empty string hashes to the FNV-1a starting value itself.
    EXPECT_EQ(hash(qz_string{0, ""}), 0x811C9DC5u);
    EXPECT_EQ(hash(qz_string{1, "a"}), 0xE40C292Cu);
    EXPECT_EQ(hash(qz_string{6, "foobar"}), 0xBF9CF968u);
}
