// The UText provider over character entries. A chunk is up to kChunkUnits entries of the
// Basic Multilingual Plane, one UTF-16 unit each, or a single supplementary entry as a
// surrogate pair.
#include "qz/render/text/EntryText.h"

#include <algorithm>

#include "qz/render/text/UnicodeEntry.h"

namespace qz {

namespace {

constexpr int32_t kChunkUnits = 2048;

const UnicodeEntry* entriesOf(const UText* ut) {
    return static_cast<const UnicodeEntry*>(ut->context);
}

int32_t lengthOf(const UText* ut) {
    return static_cast<int32_t>(ut->a);
}

UChar* bufferOf(UText* ut) {
    return static_cast<UChar*>(ut->pExtra);
}

// A chunk never holds more units than the text has, nor fewer than a surrogate pair.
int32_t extraBytes(int32_t count) {
    return std::max(2, std::min(kChunkUnits, count)) * static_cast<int32_t>(sizeof(UChar));
}

void clearChunk(UText* ut) {
    ut->chunkContents = bufferOf(ut);
    ut->chunkNativeStart = 0;
    ut->chunkNativeLimit = 0;
    ut->chunkOffset = 0;
    ut->chunkLength = 0;
    ut->nativeIndexingLimit = 0;
}

// The UTF-16 unit an entry of the Basic Multilingual Plane shows. A surrogate code point on
// its own is no character: it reads as U+FFFD, so that no two entries ever pair up into one
// character behind their native indices (break engines would step back and forth forever).
UChar entryTextUnit(uint32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF ? UChar(0xFFFD) : UChar(codePoint);
}

// Fills the chunk from entry start on, the way the access rules give it.
void fillChunk(UText* ut, int32_t start) {
    const UnicodeEntry* entries = entriesOf(ut);
    const int32_t length = lengthOf(ut);
    UChar* buffer = bufferOf(ut);
    ut->chunkContents = buffer;
    ut->chunkNativeStart = start;
    ut->chunkOffset = 0;
    const uint32_t first = entries[start].codePoint;
    if (first > 0xFFFF) {
        buffer[0] = static_cast<UChar>(0xD7C0 + (first >> 10));
        buffer[1] = static_cast<UChar>(0xDC00 | (first & 0x3FF));
        ut->chunkLength = 2;
        ut->chunkNativeLimit = start + 1;
        ut->nativeIndexingLimit = 0;
        return;
    }
    int32_t units = 0;
    while (units < kChunkUnits && start + units < length &&
           entries[start + units].codePoint <= 0xFFFF) {
        buffer[units] = entryTextUnit(entries[start + units].codePoint);
        ++units;
    }
    ut->chunkLength = units;
    ut->nativeIndexingLimit = units;
    ut->chunkNativeLimit = start + units;
}

// The chunk that ends at index i (0 < i <= length), with the offset at i.
void fillChunkBefore(UText* ut, int32_t i) {
    const UnicodeEntry* entries = entriesOf(ut);
    int32_t start = i;
    while (start > 0 && i - start < kChunkUnits) {
        --start;
        if (entries[start].codePoint > 0xFFFF) {
            if (start < i - 1) ++start;  // the chunk starts after the supplementary entry
            break;
        }
    }
    fillChunk(ut, start);
    ut->chunkOffset = entries[start].codePoint > 0xFFFF ? 2 : i - start;
}

// Points the offset at index when the chunk already holds it (forwards: the character at
// index; backwards: the one before it); false when another chunk must be read. Break
// iterators touch the end of the text a few times per pass, and each of those would
// otherwise copy a whole chunk again.
bool placeInChunk(UText* ut, int64_t index, bool forward) {
    if (ut->chunkLength == 0) return false;
    const int64_t start = ut->chunkNativeStart;
    const int64_t limit = ut->chunkNativeLimit;
    if (forward ? (index < start || index >= limit) : (index <= start || index > limit)) {
        return false;
    }
    const bool pair = ut->nativeIndexingLimit == 0;  // one supplementary entry
    ut->chunkOffset = pair ? (index == start ? 0 : 2) : static_cast<int32_t>(index - start);
    return true;
}

UBool access(UText* ut, int64_t index, UBool forward) {
    const int32_t length = lengthOf(ut);
    const bool valid = forward ? (index >= 0 && index < length) : (index > 0 && index <= length);
    if (valid && placeInChunk(ut, index, forward)) return true;
    if (!valid && length > 0) {
        // Pinned to an end the chunk already reaches.
        if (index <= 0 && placeInChunk(ut, 0, true)) return false;
        if (index > 0 && placeInChunk(ut, length, false)) return false;
    }
    if (valid) {
        if (forward) {
            fillChunk(ut, static_cast<int32_t>(index));
        } else {
            fillChunkBefore(ut, static_cast<int32_t>(index));
        }
        return true;
    }
    // Outside the text: leave the position pinned to the nearer end.
    if (length == 0) {
        clearChunk(ut);
    } else if (index <= 0) {
        fillChunk(ut, 0);
    } else {
        fillChunkBefore(ut, length);
    }
    return false;
}

int64_t nativeLength(UText* ut) {
    return lengthOf(ut);
}

void setUp(UText* ut, const UnicodeEntry* entries, int32_t count);

UText* clone(UText* dest, const UText* src, UBool deep, UErrorCode* status) {
    if (U_FAILURE(*status)) return nullptr;
    if (deep) {
        *status = U_UNSUPPORTED_ERROR;
        return nullptr;
    }
    UText* result = utext_setup(dest, extraBytes(lengthOf(src)), status);
    if (U_FAILURE(*status)) return result;
    setUp(result, entriesOf(src), lengthOf(src));
    return result;
}

int32_t extract(UText* ut, int64_t start, int64_t limit, UChar* dest, int32_t capacity,
                UErrorCode* status) {
    if (U_FAILURE(*status)) return 0;
    if (capacity < 0 || (dest == nullptr && capacity > 0)) {
        *status = U_ILLEGAL_ARGUMENT_ERROR;
        return 0;
    }
    // Indices are pinned to the text, so that no read goes past the entries.
    const int64_t length = lengthOf(ut);
    start = std::clamp<int64_t>(start, 0, length);
    limit = std::clamp<int64_t>(limit, start, length);
    const UnicodeEntry* entries = entriesOf(ut);
    int32_t needed = 0;
    for (int64_t i = start; i < limit; ++i) {
        const uint32_t c = entries[i].codePoint;
        if (c > 0xFFFF) {
            if (needed + 2 <= capacity) {
                dest[needed] = static_cast<UChar>(0xD7C0 + (c >> 10));
                dest[needed + 1] = static_cast<UChar>(0xDC00 | (c & 0x3FF));
            }
            needed += 2;
        } else {
            if (needed < capacity) dest[needed] = entryTextUnit(c);
            needed += 1;
        }
    }
    if (needed < capacity) {
        dest[needed] = 0;
    } else if (needed == capacity) {
        *status = U_STRING_NOT_TERMINATED_WARNING;
    } else {
        *status = U_BUFFER_OVERFLOW_ERROR;
    }
    access(ut, limit, true);
    return needed;
}

int64_t mapOffsetToNative(const UText* ut) {
    if (ut->chunkOffset == 0) return ut->chunkNativeStart;
    if (ut->nativeIndexingLimit == 0 && ut->chunkLength == 2) return ut->chunkNativeLimit;
    return ut->chunkNativeStart + ut->chunkOffset;
}

// ICU asks for this on a surrogate-pair chunk, where native indices do not map one to one:
// the chunk's start maps to the pair's first unit, anything after it to the pair's end.
int32_t mapNativeIndexToUTF16(const UText* ut, int64_t index) {
    if (index <= ut->chunkNativeStart) return 0;
    if (ut->nativeIndexingLimit == 0) return ut->chunkLength;
    return static_cast<int32_t>(std::min<int64_t>(index - ut->chunkNativeStart, ut->chunkLength));
}

UTextFuncs makeFuncs() {
    UTextFuncs f{};
    f.tableSize = sizeof(UTextFuncs);
    f.clone = clone;
    f.nativeLength = nativeLength;
    f.access = access;
    f.extract = extract;
    f.mapOffsetToNative = mapOffsetToNative;
    f.mapNativeIndexToUTF16 = mapNativeIndexToUTF16;
    return f;
}

const UTextFuncs kFuncs = makeFuncs();

void setUp(UText* ut, const UnicodeEntry* entries, int32_t count) {
    ut->pFuncs = &kFuncs;
    ut->context = entries;
    ut->a = count;
    ut->providerProperties = 0;
    clearChunk(ut);
}

}  // namespace

UText* openEntryText(const UnicodeEntry* entries, int32_t count) {
    if (count < 0 || (entries == nullptr && count > 0)) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_setup(nullptr, extraBytes(count), &status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        return nullptr;
    }
    setUp(ut, entries, count);
    return ut;
}

}  // namespace qz
