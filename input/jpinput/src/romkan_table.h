// The romaji table: keys of one to four upper-case letters and the kana (one or two UTF-16
// units) each gives.
#pragma once

#include <cstdint>

namespace jpinput {

struct RomajiEntry {
    char key[5];
    char16_t kana[2];
};

// The entries in table order and their number (282).
const RomajiEntry* romajiTable();
int romajiTableSize();

}  // namespace jpinput
