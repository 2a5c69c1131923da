// Reading the compiled hyphenation pack into libhyphen dictionaries. The pack is outside
// input: sizes are checked against the bytes left before anything is read or allocated, and
// each level's automaton is checked to be a tree whose fallbacks only shorten the match and
// whose match strings stay inside the word, so that hyphenating with it cannot loop or write
// outside the library's buffers.
#include "qz/render/text/HyphenationPack.h"

#include <hyphen.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qz {

namespace {

// Walks the pack with a cursor, decodes one fixed-size level header at a time, and hands the
// state, transition and string arrays behind it to buildLevel, which returns a dictionary
// allocated with the C allocator. Reader does no bounds checks of its own, so a caller must
// compare the size it needs with left() before it reads or skips. The dictionaries are linked
// through nextlevel in pack order and the first one is returned. A level that is cut short ends
// the reading, and the levels built before it are kept.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t left() const { return size_ - at_; }
    const uint8_t* here() const { return data_ + at_; }
    void skip(size_t n) { at_ += n; }
    uint8_t u8(size_t offset) const { return data_[at_ + offset]; }
    uint16_t u16(size_t offset) const {
        return static_cast<uint16_t>(u8(offset) | (u8(offset + 1) << 8));
    }
    uint32_t u32(size_t offset) const {
        // The high half is widened before the shift: as a plain int, a half of 0x8000 or more
        // shifted by 16 would run into the sign bit.
        return static_cast<uint32_t>(u16(offset)) | (static_cast<uint32_t>(u16(offset + 2)) << 16);
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct LevelHeader {
    uint32_t transitions = 0;
    uint32_t poolSize = 0;
    int16_t noHyphenCount = 0;
    int16_t stateCount = 0;
    char charset[MAX_NAME] = {};
    uint8_t leftMin = 0, rightMin = 0, compoundLeftMin = 0, flags = 0;
};

LevelHeader readLevelHeader(const Reader& r) {
    LevelHeader h;
    h.transitions = r.u32(0);
    h.poolSize = r.u32(4);
    h.noHyphenCount = static_cast<int16_t>(r.u16(8));
    // Both counts are signed 16-bit values, so stored bytes FF FF become -1, which the caller
    // refuses. A level therefore has at most 32767 states.
    h.stateCount = static_cast<int16_t>(r.u16(10));
    static_assert(MAX_NAME == 20, "the pack's character set field is 20 bytes");
    // Copies 19 bytes and leaves the last at its initial zero, so the name is terminated even when
    // the field is full.
    for (size_t i = 0; i + 1 < MAX_NAME; ++i) h.charset[i] = static_cast<char>(r.u8(12 + i));
    h.leftMin = r.u8(32);
    h.rightMin = r.u8(33);
    h.compoundLeftMin = r.u8(34);
    h.flags = r.u8(35);
    return h;
}

// Copies of the pool's no-hyphen strings in the library's form: each NUL-terminated.
bool readNoHyphen(const uint8_t* pool, size_t poolSize, int count, _HyphenDict& dict) {
    std::vector<char> strings;
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        while (at < poolSize && pool[at] == 0) ++at;
        const auto* begin = reinterpret_cast<const char*>(pool + at);
        // The search is bounded by the bytes left, so at the very end of the pool it reads nothing
        // and gives 0.
        const size_t length = strnlen(begin, poolSize - at);
        // A length of 0 means the pool ran out before count strings were found. Reaching poolSize
        // means the last string has no NUL inside the pool: four letters filling a pool of 4 give
        // 0 + 4 >= 4, and copying length + 1 bytes would read past the end.
        if (length == 0 || at + length >= poolSize) return false;
        strings.insert(strings.end(), begin, begin + length + 1);
        at += length + 1;
    }
    dict.nohyphen = static_cast<char*>(std::malloc(strings.size()));
    if (dict.nohyphen == nullptr) return false;
    std::memcpy(dict.nohyphen, strings.data(), strings.size());
    // Holds the index of the last string, not the number of strings: three strings give 2.
    dict.nohyphenl = count - 1;
    return true;
}

// One level from r (positioned after its header); null when its contents do not hold.
_HyphenDict* buildLevel(const LevelHeader& h, const uint8_t* states, const uint8_t* transitions,
                        const uint8_t* pool) {
    const int stateCount = h.stateCount;
    // Zeroed memory matters here: hnj_hyphen_free skips null pointers, so a half-built dictionary
    // can be released at any later step.
    auto* dict = static_cast<_HyphenDict*>(std::calloc(1, sizeof(_HyphenDict)));
    if (dict == nullptr) return nullptr;
    std::memcpy(dict->cset, h.charset, MAX_NAME);
    dict->cset[MAX_NAME - 1] = '\0';
    // The flags byte holds two values, the UTF-8 mark in the top bit and crhmin in the other
    // seven: 0x83 gives utf8 1 and crhmin 3.
    dict->utf8 = (h.flags & 0x80) != 0 ? 1 : 0;
    dict->lhmin = static_cast<char>(h.leftMin);
    dict->rhmin = static_cast<char>(h.rightMin);
    dict->clhmin = static_cast<char>(h.compoundLeftMin);
    dict->crhmin = static_cast<char>(h.flags & 0x7F);
    dict->states = static_cast<HyphenState*>(std::calloc(stateCount, sizeof(HyphenState)));
    if (dict->states == nullptr) {
        std::free(dict);
        return nullptr;
    }
    // Set once the array exists, because hnj_hyphen_free walks this many states. From here on,
    // failures go through fail().
    dict->num_states = stateCount;
    auto fail = [dict]() -> _HyphenDict* {
        hnj_hyphen_free(dict);
        return nullptr;
    };
    if (h.noHyphenCount > 0 && !readNoHyphen(pool, h.poolSize, h.noHyphenCount, *dict)) {
        return fail();
    }

    // Transitions, each state taking the next run of them.
    uint64_t next = 0;
    for (int s = 0; s < stateCount; ++s) {
        const uint8_t* rec = states + static_cast<size_t>(s) * kHyphenationStateSize;
        // A signed byte, so a state has at most 127 transitions. Zero and negative counts both
        // leave it without any.
        const int count = static_cast<int8_t>(rec[6]);
        HyphenState& state = dict->states[s];
        state.fallback_state = static_cast<int16_t>(rec[4] | (rec[5] << 8));
        state.replcut = static_cast<signed char>(rec[7]);
        if (count <= 0) continue;
        // Checked before the run is read. The 64-bit sum cannot wrap, and the final value of next
        // may stay below h.transitions.
        if (next + static_cast<uint64_t>(count) > h.transitions) return fail();
        state.trans = static_cast<HyphenTrans*>(std::calloc(count, sizeof(HyphenTrans)));
        if (state.trans == nullptr) return fail();
        state.num_trans = count;
        for (int k = 0; k < count; ++k, ++next) {
            const uint8_t* t = transitions + next * kHyphenationTransitionSize;
            state.trans[k].new_state = static_cast<int16_t>(t[0] | (t[1] << 8));
            state.trans[k].ch = static_cast<char>(t[2]);
        }
    }

    // The automaton must be a tree over every state, rooted at state 0.
    std::vector<int> depth(stateCount, -1);
    std::vector<uint8_t> startsWithDot(stateCount, 0);
    std::vector<int> queue{0};
    depth[0] = 0;
    // Breadth-first walk over a queue that grows while it is read, hence the index instead of an
    // iterator, which push_back could invalidate.
    for (size_t q = 0; q < queue.size(); ++q) {
        const HyphenState& state = dict->states[queue[q]];
        for (int k = 0; k < state.num_trans; ++k) {
            const int target = state.trans[k].new_state;
            // The range test comes first so that depth is not read out of bounds. A target already
            // given a depth has been reached by another path, which means a join or a cycle, and
            // target 0 would lead back to the root.
            if (target <= 0 || target >= stateCount || depth[target] != -1) return fail();
            depth[target] = depth[queue[q]] + 1;
            startsWithDot[target] =
                queue[q] == 0 ? state.trans[k].ch == '.' : startsWithDot[queue[q]];
            queue.push_back(target);
        }
    }
    // Fewer queued states than stateCount means some state cannot be reached from the root.
    if (static_cast<int>(queue.size()) != stateCount) return fail();

    for (int s = 0; s < stateCount; ++s) {
        HyphenState& state = dict->states[s];
        const int fallback = state.fallback_state;
        // -1 stands for no fallback, the one value the root can have. Elsewhere the depth must
        // strictly drop, so a chain of fallbacks from depth 3 ends after at most three steps.
        if (fallback != -1 &&
            (fallback < 0 || fallback >= stateCount || depth[fallback] >= depth[s])) {
            return fail();
        }
        const uint8_t* rec = states + static_cast<size_t>(s) * kHyphenationStateSize;
        const uint32_t offset =
            rec[0] | (rec[1] << 8) | (rec[2] << 16) | (static_cast<uint32_t>(rec[3]) << 24);
        if (offset == 0) continue;
        if (offset >= h.poolSize) return fail();
        const auto* match = reinterpret_cast<const char*>(pool + offset);
        const size_t length = strnlen(match, h.poolSize - offset);
        // A state at depth 3 reached by "abc" allows four digits, one for each gap including both
        // ends. One reached by ".ab" allows three, as nothing stands before the leading dot.
        const size_t longest = static_cast<size_t>(depth[s]) + (startsWithDot[s] ? 0 : 1);
        if (offset + length >= h.poolSize || length > longest) return fail();
        for (size_t i = 0; i < length; ++i) {
            if (match[i] < '0' || match[i] > '9') return fail();
        }
        state.match = static_cast<char*>(std::malloc(length + 1));
        if (state.match == nullptr) return fail();
        std::memcpy(state.match, match, length + 1);
    }
    return dict;
}

}  // namespace

HyphenDictPtr readHyphenationPack(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kHyphenationPackHeaderSize) return nullptr;
    Reader r(data, size);
    const uint16_t version = r.u16(0);
    const uint16_t levels = r.u16(2);
    if (levels < 1 || version != kHyphenationPackVersion) {
        std::fprintf(stderr, "QZ-ERROR:   hyphenation binary header data mismatch\n");
        return nullptr;
    }
    r.skip(kHyphenationPackHeaderSize);
    HyphenDictPtr head;
    _HyphenDict* tail = nullptr;
    for (uint16_t level = 0; level < levels; ++level) {
        if (r.left() < kHyphenationLevelHeaderSize) break;
        const LevelHeader h = readLevelHeader(r);
        r.skip(kHyphenationLevelHeaderSize);
        if (h.stateCount < 1 || h.noHyphenCount < 0) break;
        const uint64_t stateBytes = static_cast<uint64_t>(h.stateCount) * kHyphenationStateSize;
        const uint64_t transitionBytes =
            static_cast<uint64_t>(h.transitions) * kHyphenationTransitionSize;
        // The sizes are 64-bit because 0x40000000 transitions of 4 bytes would wrap to 0 in 32
        // bits and pass this test.
        if (stateBytes + transitionBytes + h.poolSize > r.left()) break;
        const uint8_t* states = r.here();
        const uint8_t* transitions = states + stateBytes;
        const uint8_t* pool = transitions + transitionBytes;
        // Moves past the level before it is built, so that a refused level leaves the cursor on
        // the next header.
        r.skip(stateBytes + transitionBytes + h.poolSize);
        _HyphenDict* built = buildLevel(h, states, transitions, pool);
        if (built == nullptr) {
            // Refused levels are passed over until one succeeds; after that, a refused level ends
            // the chain. Bad, good, bad, good yields the second level alone.
            if (head) break;
            continue;
        }
        if (!head) {
            head = adoptHyphenDict(built);
        } else {
            tail->nextlevel = built;
        }
        tail = built;
    }
    return head;
}

}  // namespace qz
