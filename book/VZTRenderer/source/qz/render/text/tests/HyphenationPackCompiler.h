// Test tool: compiles libhyphen dictionaries (loaded from text pattern files) into the
// hyphenation pack layout, so that packs can be made here for tests and fuzzing.
#pragma once

#include <hyphen.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace qz::testing {

inline void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putU32(std::vector<uint8_t>& out, uint32_t v) {
    putU16(out, static_cast<uint16_t>(v));
    putU16(out, static_cast<uint16_t>(v >> 16));
}

// One level: header, states, transitions and pool; nothing when it does not fit the layout.
inline std::optional<std::vector<uint8_t>> compileLevel(const HyphenDict& d) {
    if (d.num_states < 1 || d.num_states > 32767) return std::nullopt;
    std::vector<uint8_t> pool;
    int noHyphen = 0;
    if (d.nohyphen != nullptr) {
        const char* p = d.nohyphen;
        for (int i = 0; i <= d.nohyphenl; ++i) {
            const size_t n = std::strlen(p);
            pool.insert(pool.end(), p, p + n + 1);
            p += n + 1;
            ++noHyphen;
        }
    }
    if (pool.empty()) pool.push_back(0);  // offset 0 means no match string
    std::vector<uint8_t> states, transitions;
    uint32_t transitionCount = 0;
    for (int s = 0; s < d.num_states; ++s) {
        const HyphenState& st = d.states[s];
        uint32_t offset = 0;
        if (st.match != nullptr) {
            offset = static_cast<uint32_t>(pool.size());
            pool.insert(pool.end(), st.match, st.match + std::strlen(st.match) + 1);
        }
        if (st.num_trans > 127) return std::nullopt;
        putU32(states, offset);
        putU16(states, static_cast<uint16_t>(st.fallback_state));
        states.push_back(static_cast<uint8_t>(st.num_trans));
        states.push_back(static_cast<uint8_t>(st.replcut));
        for (int k = 0; k < st.num_trans; ++k) {
            putU16(transitions, static_cast<uint16_t>(st.trans[k].new_state));
            transitions.push_back(static_cast<uint8_t>(st.trans[k].ch));
            transitions.push_back(0);
            ++transitionCount;
        }
    }
    std::vector<uint8_t> out;
    putU32(out, transitionCount);
    putU32(out, static_cast<uint32_t>(pool.size()));
    putU16(out, static_cast<uint16_t>(noHyphen));
    putU16(out, static_cast<uint16_t>(d.num_states));
    // The character set's name, at most 19 bytes, padded with zeros to its field of 20.
    char name[20] = {};
    std::memcpy(name, d.cset, strnlen(d.cset, sizeof name - 1));
    out.insert(out.end(), name, name + sizeof name);
    out.push_back(static_cast<uint8_t>(d.lhmin));
    out.push_back(static_cast<uint8_t>(d.rhmin));
    out.push_back(static_cast<uint8_t>(d.clhmin));
    out.push_back(static_cast<uint8_t>((d.utf8 ? 0x80 : 0) | (d.crhmin & 0x7F)));
    out.insert(out.end(), states.begin(), states.end());
    out.insert(out.end(), transitions.begin(), transitions.end());
    out.insert(out.end(), pool.begin(), pool.end());
    return out;
}

// The whole chain of levels as a pack.
inline std::optional<std::vector<uint8_t>> compileHyphenationPack(const HyphenDict& dict) {
    std::vector<uint8_t> levels;
    uint16_t count = 0;
    for (const HyphenDict* d = &dict; d != nullptr; d = d->nextlevel) {
        std::optional<std::vector<uint8_t>> level = compileLevel(*d);
        if (!level) return std::nullopt;
        levels.insert(levels.end(), level->begin(), level->end());
        ++count;
    }
    std::vector<uint8_t> out;
    putU16(out, 2);
    putU16(out, count);
    out.insert(out.end(), levels.begin(), levels.end());
    return out;
}

}  // namespace qz::testing
