// The case-transform buffer's bookkeeping: identity, sub-ranges, truncation and lookups.
#include "qz/render/text/CaseTransform.h"

namespace qz {

// Keeps, for an inclusive range of source characters, the offsets that lead to their transformed
// characters. setRange sizes the offsets to count + 1 zeros, so that the entry past the last
// character can hold the total, and setIdentity fills them for text that does not change. append
// only adds a character and leaves the offsets to the caller.
void CaseTransformBuffer::clear() {
    characters.clear();
    offsets.clear();
    first = 0;
    last = 0;
    count = 0;
}

void CaseTransformBuffer::setRange(int32_t a, int32_t b) {
    characters.clear();
    first = a;
    last = b;
    count = b >= a ? b - a + 1 : 0;
    offsets.assign(static_cast<size_t>(count) + 1, 0);
}

void CaseTransformBuffer::setIdentity(const UnicodeEntry* source, int32_t a, int32_t b, bool copy) {
    setRange(a, b);
    for (int32_t k = 0; k <= count; ++k) offsets[static_cast<size_t>(k)] = k;
    // Without copy the characters stay empty, so a later subRange of this buffer returns false at
    // its size test.
    if (!copy || source == nullptr) return;
    characters.assign(source + a, source + b + 1);
}

bool CaseTransformBuffer::subRange(const CaseTransformBuffer& other, int32_t a, int32_t b) {
    if (other.empty() || a < other.first || b > other.last || b < a) return false;
    const int32_t from = other.offsets[static_cast<size_t>(a - other.first)];
    const int32_t to = other.offsets[static_cast<size_t>(b - other.first + 1)];
    if (from < 0 || to < from || to > static_cast<int32_t>(other.characters.size())) return false;
    // The slice is built aside, so other may be this same buffer. With offsets 0, 2, 3 over
    // characters 5..6, the slice 6..6 has from 2 and to 3 and gets the offsets 0, 1.
    CaseTransformBuffer out;
    out.setRange(a, b);
    for (int32_t k = 0; k <= out.count; ++k) {
        out.offsets[static_cast<size_t>(k)] =
            other.offsets[static_cast<size_t>(a - other.first + k)] - from;
    }
    out.characters.assign(other.characters.begin() + from, other.characters.begin() + to);
    *this = std::move(out);
    return true;
}

void CaseTransformBuffer::truncateAfter(int32_t c) {
    if (empty() || c < first || c >= last) return;
    const int32_t kept = c - first + 1;
    const int32_t end = offsets[static_cast<size_t>(kept)];
    characters.resize(static_cast<size_t>(end));
    offsets.resize(static_cast<size_t>(kept) + 1);
    last = c;
    count = kept;
}

int32_t CaseTransformBuffer::map(int32_t c) const {
    if (empty() || c < first || c > last + 1) return -1;
    return offsets[static_cast<size_t>(c - first)];
}

void CaseTransformBuffer::append(uint32_t codePoint) {
    UnicodeEntry e;
    e.codePoint = codePoint;
    characters.push_back(e);
}

}  // namespace qz
