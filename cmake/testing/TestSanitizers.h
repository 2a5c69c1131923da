// Which sanitizer a test program is built with: QZ_TEST_ASAN under the address sanitizer (and
// its leak checker). GCC tells by __SANITIZE_ADDRESS__, clang 14 only by __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QZ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_TEST_ASAN 1
#endif
#endif
