// Counted Ion strings.
#include "ion_string.h"

#include <cstdlib>
#include <cstring>

#include "ion_alloc.h"
#include "ion_helpers.h"

extern "C" {

// Sets, copies, compares and reads counted strings. The two assign functions share the source's
// bytes, which must then outlive the result, while the owner copies allocate from an owner and
// ion_string_strdup from malloc. The accessors accept a null string pointer and answer with a
// default.
_ion_string* ion_string_init(_ion_string* s) {
    if (s == nullptr) return nullptr;
    s->length = 0;
    s->value = nullptr;
    return s;
}

_ion_string* ion_string_assign(_ion_string* dst, const _ion_string* src) {
    if (dst == nullptr || src == nullptr) return nullptr;
    *dst = *src;
    return dst;
}

_ion_string* ion_string_assign_cstr(_ion_string* s, const char* text, int32_t length) {
    if (s == nullptr) return nullptr;
    // The pointer is kept as given: null text makes a null string, other text an empty one.
    if (length <= 0) {
        s->length = 0;
        s->value = reinterpret_cast<uint8_t*>(const_cast<char*>(text));
        return s;
    }
    if (text == nullptr) return nullptr;
    s->length = length;
    s->value = reinterpret_cast<uint8_t*>(const_cast<char*>(text));
    return s;
}

ion_error_code ion_string_copy_to_owner(void* owner, _ion_string* dst, const _ion_string* src) {
    if (owner == nullptr || dst == nullptr || src == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    // A null source is copied as a null string and is not an error.
    if (src->value == nullptr || src->length < 0) {
        ion_string_init(dst);
        return ION_OK;
    }
    auto* bytes = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, src->length));
    if (bytes == nullptr) {
        ion_string_init(dst);
        return ion::fail(ION_ERR_NO_MEMORY);
    }
    if (src->length > 0) std::memcpy(bytes, src->value, static_cast<size_t>(src->length));
    dst->value = bytes;
    dst->length = src->length;
    return ION_OK;
}

ion_error_code _ion_strdup(void* owner, _ion_string* dst, const _ion_string* src) {
    if (owner == nullptr || dst == nullptr || src == nullptr) return ion::fail(ION_ERR_INVALID_ARG);
    if (src->value == nullptr || src->length < 0) {
        ion_string_init(dst);
        return ION_OK;
    }
    // A destination that is long enough is written in place; otherwise it gets new memory.
    if (dst->value == nullptr || dst->length < src->length) {
        auto* bytes = static_cast<uint8_t*>(_ion_alloc_with_owner(owner, src->length));
        if (bytes == nullptr) return ion::fail(ION_ERR_NO_MEMORY);
        dst->value = bytes;
    }
    // memmove, because source and destination may share bytes.
    if (src->length > 0) std::memmove(dst->value, src->value, static_cast<size_t>(src->length));
    // The length doubles as the capacity: after 4 bytes are copied over 10, a later 8-byte copy
    // allocates again.
    dst->length = src->length;
    return ION_OK;
}

// The caller frees the result. Embedded NULs are copied, so C functions may see a shorter text.
char* ion_string_strdup(const _ion_string* s) {
    if (s == nullptr || s->value == nullptr || s->length < 0) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(s->length) + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, s->value, static_cast<size_t>(s->length));
    copy[s->length] = '\0';
    return copy;
}

int32_t ion_string_get_length(const _ion_string* s) {
    return s == nullptr ? 0 : s->length;
}

uint8_t* ion_string_get_bytes(const _ion_string* s) {
    return s == nullptr ? nullptr : s->value;
}

int ion_string_is_null(const _ion_string* s) {
    return s == nullptr || s->value == nullptr;
}

int ion_string_get_byte(const _ion_string* s, int32_t index) {
    // 255 is also a possible byte value, so it does not prove that the index was out of range.
    if (s == nullptr || s->value == nullptr || index < 0 || index >= s->length) return 255;
    return s->value[index];
}

int ion_string_is_equal(const _ion_string* a, const _ion_string* b) {
    if (a == b) return 1;
    if (a == nullptr || b == nullptr) return 0;
    if (a->length != b->length) return 0;
    // Length 0 is decided before the null test, so the null string equals the empty one.
    if (a->value == b->value || a->length <= 0) return 1;
    if (a->value == nullptr || b->value == nullptr) return 0;
    return std::memcmp(a->value, b->value, static_cast<size_t>(a->length)) == 0;
}

}  // extern "C"
