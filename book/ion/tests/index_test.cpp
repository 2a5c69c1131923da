// The hash index.
#include <gtest/gtest.h>

#include <vector>

#include "ion_alloc.h"
#include "ion_index.h"

namespace {

// Tests a hash index that maps key pointers to data pointers and takes its compare and hash
// functions from the caller. The context handed to both functions counts comparisons and can force
// collisions, so a test can steer chains and see how much work a lookup does. The fixture keeps a
// thousand ints whose addresses serve as keys and often as data too. Tests then follow the bucket
// count, the growth threshold and the owner's allocation position through inserts, deletes and
// resets.
struct Counters {
    int compares = 0;
    int32_t modulus = 0;  // 0: the key itself; else key % modulus, to force collisions
};

// Zero means equal. The difference cannot overflow for the small keys used here.
int compare_ints(void* a, void* b, void* context) {
    static_cast<Counters*>(context)->compares++;
    return *static_cast<int*>(a) - *static_cast<int*>(b);
}

int32_t hash_int(void* key, void* context) {
    auto* c = static_cast<Counters*>(context);
    int v = *static_cast<int*>(key);
    // With modulus 1 the keys all hash to 0 and share a chain; with 0 a negative key gives a
    // negative hash.
    return c->modulus == 0 ? v : v % c->modulus;
}

class Index : public ::testing::Test {
protected:
    void SetUp() override {
        owner_ = _ion_alloc_owner(8);
        // Sized once before addresses are handed out; a later resize could move the ints and leave
        // the index with dangling pointers.
        keys_.resize(1000);
        for (int i = 0; i < 1000; i++) keys_[i] = i;
        // The density is left at 0 here, and the index then uses its default, as the first test
        // checks.
        _ion_index_options options{owner_, compare_ints, hash_int, &counters_, 0, 0};
        ASSERT_EQ(_ion_index_initialize(&index_, &options), ION_OK);
    }
    void TearDown() override { _ion_free_owner(owner_); }
    void* key(int i) { return &keys_[i]; }

    void* owner_ = nullptr;
    std::vector<int> keys_;
    Counters counters_;
    _ion_index index_{};
};

TEST_F(Index, FreshIndexFindsNothingWithoutComparing) {
    EXPECT_EQ(_ion_index_find(&index_, key(3)), nullptr);
    EXPECT_EQ(_ion_index_exists(&index_, key(3)), 0);
    // An empty index must answer without calling the compare function.
    EXPECT_EQ(counters_.compares, 0);
    EXPECT_EQ(index_.density, ION_INDEX_DEFAULT_DENSITY);
}

TEST_F(Index, InsertTwiceThenUpsert) {
    int a = 1, b = 2;
    EXPECT_EQ(_ion_index_insert(&index_, key(5), &a), ION_OK);
    EXPECT_EQ(_ion_index_insert(&index_, key(5), &b), ION_ERR_KEY_EXISTS);
    // The refused insert left the first data in place; the upsert then replaces it without raising
    // the count.
    EXPECT_EQ(_ion_index_find(&index_, key(5)), &a);
    EXPECT_EQ(_ion_index_upsert(&index_, key(5), &b), ION_OK);
    EXPECT_EQ(_ion_index_find(&index_, key(5)), &b);
    EXPECT_EQ(index_.count, 1);
}

TEST_F(Index, DeleteCases) {
    // A non-null marker that tells three outcomes apart: untouched for an empty index, null for a
    // missing key, and the stored data for a deleted one.
    void* data = &counters_;
    _ion_index_delete(&index_, key(1), &data);
    EXPECT_EQ(data, &counters_);  // empty index: untouched
    ASSERT_EQ(_ion_index_insert(&index_, key(1), key(1)), ION_OK);
    _ion_index_delete(&index_, key(2), &data);
    EXPECT_EQ(data, nullptr);
    _ion_index_delete(&index_, key(1), &data);
    EXPECT_EQ(data, key(1));
    EXPECT_EQ(index_.count, 0);
    EXPECT_EQ(index_.used_buckets, 0);
}

TEST_F(Index, GrowsByFourWithDefaultDensity) {
    struct {
        int keys;
        int32_t buckets;
        // The threshold is twice the bucket count. With 32 buckets it is 64, so 63 keys still fit
        // and the 64th makes the index grow to 128 buckets and a threshold of 256.
        int32_t threshold;
    } steps[] = {{1, 32, 64}, {63, 32, 64}, {64, 128, 256}, {255, 128, 256}, {256, 512, 1024}};
    int inserted = 0;
    for (auto& s : steps) {
        while (inserted < s.keys) {
            ASSERT_EQ(_ion_index_insert(&index_, key(inserted), key(inserted)), ION_OK);
            inserted++;
        }
        EXPECT_EQ(index_.bucket_count, s.buckets) << s.keys;
        EXPECT_EQ(index_.grow_threshold, s.threshold) << s.keys;
    }
    // Growth spreads the nodes over more buckets, so the earlier keys are looked up again.
    for (int i = 0; i < inserted; i++) ASSERT_EQ(_ion_index_find(&index_, key(i)), key(i)) << i;
}

TEST_F(Index, MakeRoomForFifteenGivesThirtyTwoBuckets) {
    ASSERT_EQ(_ion_index_make_room(&index_, 15), ION_OK);
    EXPECT_EQ(index_.bucket_count, 32);
    EXPECT_EQ(_ion_index_make_room(nullptr, 1), ION_ERR_INVALID_ARG);
}

TEST_F(Index, DeletingFromTheMiddleOfAChainKeepsTheOthers) {
    counters_.modulus = 1;  // everything collides into one chain
    for (int i = 0; i < 5; i++) ASSERT_EQ(_ion_index_insert(&index_, key(i), key(i)), ION_OK);
    EXPECT_EQ(index_.used_buckets, 1);
    void* data = nullptr;
    // Key 2 has neighbours on both sides in the chain; unlinking it wrongly would lose some of the
    // keys checked below.
    _ion_index_delete(&index_, key(2), &data);
    EXPECT_EQ(data, key(2));
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(_ion_index_find(&index_, key(i)), key(i)) << i;
    EXPECT_EQ(_ion_index_find(&index_, key(2)), nullptr);
}

TEST_F(Index, ResetReusesNodesAndKeepsBuckets) {
    // Seventy keys pass the threshold of 64, so the index has already grown once before the reset.
    for (int i = 0; i < 70; i++) ASSERT_EQ(_ion_index_insert(&index_, key(i), key(i)), ION_OK);
    int32_t buckets = index_.bucket_count;
    _ion_index_reset(&index_);
    EXPECT_EQ(index_.count, 0);
    EXPECT_EQ(_ion_index_find(&index_, key(5)), nullptr);
    auto* block = reinterpret_cast<_ion_block*>(static_cast<uint8_t*>(owner_) -
                                                ION_ALLOC_BLOCK_HEADER_SIZE);
    // Follows the chained block if there is one, so that the position read is compared with the
    // same place after refilling.
    uint8_t* position = block->chain == nullptr ? block->position : block->chain->position;
    for (int i = 0; i < 70; i++) ASSERT_EQ(_ion_index_insert(&index_, key(i), key(i)), ION_OK);
    uint8_t* after = block->chain == nullptr ? block->position : block->chain->position;
    // An unmoved position shows that the second round of inserts reused the nodes freed by the
    // reset.
    EXPECT_EQ(after, position);
    EXPECT_EQ(index_.bucket_count, buckets);
}

TEST_F(Index, NegativeHashStaysInsideTheBuckets) {
    // hash_int returns -7 for this key, and a plain remainder of it would be a negative bucket
    // number.
    keys_[7] = -7;
    ASSERT_EQ(_ion_index_insert(&index_, key(7), key(7)), ION_OK);
    EXPECT_EQ(_ion_index_find(&index_, key(7)), key(7));
}

TEST(IndexOptions, MissingFunctionsAreRejected) {
    _ion_index index;
    // The compare function is missing while the hash function is present, so one gap is enough for
    // rejection.
    _ion_index_options options{nullptr, nullptr, hash_int, nullptr, 0, 0};
    EXPECT_EQ(_ion_index_initialize(&index, &options), ION_ERR_INVALID_ARG);
    EXPECT_EQ(_ion_index_initialize(nullptr, nullptr), ION_ERR_INVALID_ARG);
}

}  // namespace
