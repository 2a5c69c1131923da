// Fuzzes the compiled hyphenation pack reader, then hyphenates a few words with whatever
// dictionary chain it accepts, so that an accepted automaton is also exercised.
#include <hyphen.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qz/render/text/HyphenationPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qz::HyphenDictPtr dict = qz::readHyphenationPack(data, size);
    if (!dict) return 0;
    for (const char* word : {"abcdefgh", ".a.b.", "xy-zw", "\xC3\xA9t\xC3\xA9", "a"}) {
        const int n = static_cast<int>(std::strlen(word));
        std::vector<char> hyphens(n + 5, '\0');
        std::vector<char> hyphword(n * 2 + 2 * MAX_CHARS, '\0');
        char** rep = nullptr;
        int* pos = nullptr;
        int* cut = nullptr;
        hnj_hyphen_hyphenate3(dict.get(), word, n, hyphens.data(), hyphword.data(), &rep, &pos,
                              &cut, 1, 1, 0, 0);
        if (rep != nullptr) {
            for (int k = 0; k < n; ++k) std::free(rep[k]);
            std::free(rep);
        }
        std::free(pos);
        std::free(cut);
    }
    return 0;
}
