// UTF-8 checking: the ASCII blocks that are passed whole must never hide a bad byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ion_utf8.h"

namespace {

// A character (good or bad) placed at every offset of ASCII runs long enough to cross the
// checker's block sizes, then split at every point, as a reader meets it in chunks.
TEST(Utf8Check, EveryOffsetAndSplitAgreesWithTheWholeString) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"two-byte", "\xC3\xA9", true},
        {"three-byte", "\xE2\x82\xAC", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"lone continuation", "\x80", false},
        {"cut lead",
         "\xE2\x82"
         "a",
         false},
        {"byte never valid", "\xFF", false},
    };
    for (const Case& c : cases) {
        for (int before = 0; before < 70; before++) {
            const std::string text = std::string(before, 'a') + c.bytes + std::string(40, 'b');
            const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
            const auto length = static_cast<int32_t>(text.size());
            EXPECT_EQ(_ion_validate_whole_utf8(bytes, length) == ION_OK, c.valid)
                << c.name << " after " << before;
            for (int32_t split = 0; split <= length; split++) {
                int32_t owed = 0;
                ion_error_code err = _ion_reader_binary_validate_utf8(bytes, split, 0, &owed);
                if (err == ION_OK) {
                    err = _ion_reader_binary_validate_utf8(bytes + split, length - split, owed,
                                                           &owed);
                }
                EXPECT_EQ(err == ION_OK && owed == 0, c.valid)
                    << c.name << " after " << before << " split at " << split;
            }
        }
    }
}

}  // namespace
