// Counted Ion strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ion_alloc.h"
#include "ion_string.h"

namespace {

// Checks counted strings, which pair a byte pointer with a length, from assignment through byte
// access and comparison to copying. A string assigned from a C string borrows that text, so
// nothing made here needs freeing. The last test moves on to copies with memory of their own, held
// by an owner or by the heap.
_ion_string make(const char* text) {
    _ion_string s;
    ion_string_assign_cstr(&s, text, static_cast<int32_t>(std::strlen(text)));
    return s;
}

TEST(IonString, AssignCstrCases) {
    _ion_string s = make("keep");
    // A null text returns null and changes nothing: the length stays 4, not the 5 passed in.
    EXPECT_EQ(ion_string_assign_cstr(&s, nullptr, 5), nullptr);
    EXPECT_EQ(s.length, 4);
    EXPECT_EQ(std::memcmp(s.value, "keep", 4), 0);

    const char* text = "abc";
    // A negative length becomes 0 but the pointer is still stored, so the result is an empty
    // string and not a null one.
    ASSERT_EQ(ion_string_assign_cstr(&s, text, -1), &s);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.value, reinterpret_cast<const uint8_t*>(text));
    EXPECT_FALSE(ion_string_is_null(&s));

    ion_string_init(&s);
    EXPECT_TRUE(ion_string_is_null(&s));
    EXPECT_TRUE(ion_string_is_null(nullptr));
}

TEST(IonString, GetByteStaysInBounds) {
    // The literal is split because a hex escape takes every hex digit after it, and "c" is one.
    _ion_string s = make(
        "a\xff"
        "c");
    // An index outside the string gives 255, the same answer as the real 0xFF byte at index 1, so
    // callers must check the length to tell them apart.
    struct {
        int32_t index;
        int expected;
    } cases[] = {{0, 'a'}, {1, 0xFF}, {2, 'c'}, {3, 255}, {-1, 255}, {1000, 255}};
    for (auto& c : cases) EXPECT_EQ(ion_string_get_byte(&s, c.index), c.expected) << c.index;
    _ion_string null_string;
    ion_string_init(&null_string);
    EXPECT_EQ(ion_string_get_byte(&null_string, 0), 255);
    EXPECT_EQ(ion_string_get_byte(nullptr, 0), 255);
}

TEST(IonString, Equality) {
    _ion_string a = make("same"), b = make("same"), c = make("Same"), d = make("sam");
    struct {
        const _ion_string* x;
        const _ion_string* y;
        int equal;
    } cases[] = {{&a, &a, 1}, {&a, &b, 1}, {&a, &c, 0}, {&a, &d, 0}, {&a, nullptr, 0}};
    for (auto& k : cases) EXPECT_EQ(ion_string_is_equal(k.x, k.y), k.equal);
    _ion_string with_nul1, with_nul2;
    // The texts differ only after a NUL, so a comparison that stopped there would call them equal.
    ion_string_assign_cstr(&with_nul1, "a\0b", 3);
    ion_string_assign_cstr(&with_nul2, "a\0c", 3);
    EXPECT_EQ(ion_string_is_equal(&with_nul1, &with_nul2), 0);
}

TEST(IonString, CopiesIntoOwnerAndHeap) {
    void* owner = _ion_alloc_owner(8);
    _ion_string src = make("hello"), dst;
    ion_string_init(&dst);
    ASSERT_EQ(ion_string_copy_to_owner(owner, &dst, &src), ION_OK);
    EXPECT_NE(dst.value, src.value);
    EXPECT_TRUE(ion_string_is_equal(&dst, &src));

    // _ion_strdup writes in place when the destination is long enough.
    uint8_t* place = dst.value;
    // Two bytes fit in the five of "hello", so the pointer stays; the 13 bytes below do not, so it
    // must change.
    _ion_string shorter = make("hi");
    ASSERT_EQ(_ion_strdup(owner, &dst, &shorter), ION_OK);
    EXPECT_EQ(dst.value, place);
    EXPECT_EQ(dst.length, 2);
    _ion_string longer = make("a longer text");
    ASSERT_EQ(_ion_strdup(owner, &dst, &longer), ION_OK);
    EXPECT_NE(dst.value, place);
    EXPECT_TRUE(ion_string_is_equal(&dst, &longer));
    EXPECT_EQ(_ion_strdup(nullptr, &dst, &longer), ION_ERR_INVALID_ARG);

    // This copy comes from the heap, not from the owner, so it is freed separately.
    char* c = ion_string_strdup(&src);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "hello");
    std::free(c);
    _ion_free_owner(owner);
}

}  // namespace
