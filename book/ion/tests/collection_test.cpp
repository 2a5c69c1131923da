// The linked list with its free list of nodes.
#include <gtest/gtest.h>

#include <vector>

#include "ion_alloc.h"
#include "ion_collection.h"

namespace {

// Checks a doubly linked list whose nodes come from an owner and go to a free list when removed.
// The fixture sets up a list of int payloads, and its helpers read it once along the next links
// and once along the prev links, so a test can show that both directions agree. Other tests watch
// the owner's allocation position to prove that nodes are reused, and copy lists by bytes or
// through a callback. Freeing the owner in TearDown releases the nodes, so tests do not empty
// their lists.
class Collection : public ::testing::Test {
  protected:
    void SetUp() override {
        owner_ = _ion_alloc_owner(8);
        ASSERT_NE(owner_, nullptr);
        _ion_collection_initialize(owner_, &c_, sizeof(int));
    }
    void TearDown() override { _ion_free_owner(owner_); }

    void append(std::initializer_list<int> values) {
        // The append call returns the address of the new node's payload, and the value is stored
        // through it afterwards.
        for (int v : values) *static_cast<int*>(_ion_collection_append(&c_)) = v;
    }
    std::vector<int> forward(_ion_collection* c) {
        std::vector<int> out;
        for (auto* n = c->head; n != nullptr; n = n->next) {
            out.push_back(*static_cast<int*>(ION_COLLECTION_PAYLOAD(n)));
        }
        return out;
    }
    std::vector<int> backward(_ion_collection* c) {
        std::vector<int> out;
        for (auto* n = c->tail; n != nullptr; n = n->prev) {
            // Inserts at the front, so the walk from the tail still yields head-to-tail order and
            // compares directly with forward().
            out.insert(out.begin(), *static_cast<int*>(ION_COLLECTION_PAYLOAD(n)));
        }
        return out;
    }

    void* owner_ = nullptr;
    _ion_collection c_{};
};

TEST_F(Collection, PushAppendRemoveKeepBothDirectionsConsistent) {
    append({2, 3});
    *static_cast<int*>(_ion_collection_push(&c_)) = 1;
    append({4});
    EXPECT_EQ(forward(&c_), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c_.count, 4);

    struct Step {
        const char* what;
        std::vector<int> after;
    };
    // The steps build on each other, starting from 1, 2, 3, 4; the first removes 2, the node after
    // the head.
    const Step steps[] = {{"remove middle", {1, 3, 4}},
                          {"pop head", {3, 4}},
                          {"pop tail", {3}},
                          {"pop tail", {}},
                          {"pop head on empty", {}}};
    for (const Step& s : steps) {
        std::string what = s.what;
        if (what == "remove middle") {
            // Removal takes the payload's address, not the node's.
            _ion_collection_remove(&c_, ION_COLLECTION_PAYLOAD(c_.head->next));
        } else if (what.rfind("pop head", 0) == 0) {
            // A prefix test, so "pop head on empty" takes this branch too and shows that popping
            // an empty list changes nothing.
            _ion_collection_pop_head(&c_);
        } else {
            _ion_collection_pop_tail(&c_);
        }
        EXPECT_EQ(forward(&c_), s.after) << what;
        EXPECT_EQ(backward(&c_), s.after) << what;
        EXPECT_EQ(c_.count, static_cast<int>(s.after.size())) << what;
    }
    EXPECT_EQ(_ion_collection_head(&c_), nullptr);
    EXPECT_EQ(_ion_collection_tail(&c_), nullptr);
}

TEST_F(Collection, ResetAndRefillReusesNodesWithoutNewMemory) {
    append({1, 2, 3});
    _ion_collection_pop_head(&c_);  // one node already on the free list
    // The owner pointer lies just past its block's header, so stepping back by the header size
    // reaches the block and its allocation position.
    auto* block =
        reinterpret_cast<_ion_block*>(static_cast<uint8_t*>(owner_) - ION_ALLOC_BLOCK_HEADER_SIZE);
    uint8_t* position = block->position;
    _ion_collection_reset(&c_);
    EXPECT_EQ(c_.count, 0);
    // One popped node and two from the reset make three free nodes, exactly enough for these
    // values, so the position must not move.
    append({7, 8, 9});
    EXPECT_EQ(block->position, position);
    EXPECT_EQ(forward(&c_), (std::vector<int>{7, 8, 9}));
    append({10});  // the fourth node needs new memory
    EXPECT_GT(block->position, position);
}

TEST_F(Collection, NodesComeBackWithClearedLinks) {
    append({1});
    _ion_collection_pop_head(&c_);
    // The list was emptied just before, so this push takes the freed node back; stale links in it
    // would tie the list to old neighbours.
    void* p = _ion_collection_push(&c_);
    _ion_collection_node* n = ION_COLLECTION_NODE(p);
    EXPECT_EQ(n->next, nullptr);
    EXPECT_EQ(n->prev, nullptr);
    EXPECT_EQ(*static_cast<int*>(p), 1);  // a reused payload keeps its old bytes
}

ion_error_code double_it(void* context, void* dst, void* src, int32_t size) {
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(int)));
    int* calls = static_cast<int*>(context);
    // Counts before testing, so the failing third call is included in the total.
    if (++*calls == 3) return ION_ERR_INVALID_STATE;
    *static_cast<int*>(dst) = *static_cast<int*>(src) * 2;
    return ION_OK;
}

TEST_F(Collection, CopyByBytesOrCallback) {
    append({1, 2, 3, 4});
    _ion_collection dst;
    _ion_collection_initialize(owner_, &dst, sizeof(int));
    *static_cast<int*>(_ion_collection_append(&dst)) = 99;
    ASSERT_EQ(_ion_collection_copy(&dst, &c_, nullptr, nullptr), ION_OK);
    // The 99 stored beforehand is gone: a copy replaces the old contents instead of appending to
    // them.
    EXPECT_EQ(forward(&dst), (std::vector<int>{1, 2, 3, 4}));

    int calls = 0;
    EXPECT_EQ(_ion_collection_copy(&dst, &c_, double_it, &calls), ION_ERR_INVALID_STATE);
    // The source has four elements; stopping at three shows that the callback's error ends the
    // copy and is passed on.
    EXPECT_EQ(calls, 3);
}

TEST_F(Collection, CopyRejectsMismatchedPayloadsAndNulls) {
    append({1});
    _ion_collection dst;
    // The payload is larger than an int, so the sizes differ and the copy must fail before
    // touching dst, whose 5.0 is checked below.
    _ion_collection_initialize(owner_, &dst, sizeof(double) * 2);
    *static_cast<double*>(_ion_collection_append(&dst)) = 5.0;
    EXPECT_EQ(_ion_collection_copy(&dst, &c_, nullptr, nullptr), ION_ERR_INVALID_STATE);
    EXPECT_EQ(dst.count, 1);
    EXPECT_EQ(*static_cast<double*>(_ion_collection_head(&dst)), 5.0);
    EXPECT_EQ(_ion_collection_copy(nullptr, &c_, nullptr, nullptr), ION_ERR_INVALID_ARG);
    EXPECT_EQ(_ion_collection_copy(&dst, nullptr, nullptr, nullptr), ION_ERR_INVALID_ARG);
}

}  // namespace
