// Romaji-to-kana conversion: the letter run at the start of a UTF-16 text is matched against
// the romaji table, with the doubled-consonant and lone-n rules.
#include <cstring>

#include "romkan_table.h"
#include "wlf_romkan.h"

extern "C" {
// Converts the start of a text one step per call and keeps nothing between calls, so a caller goes
// on at text plus consumed. The entry points fix the byte order, the leading letters are copied in
// upper case, and their prefixes are tried against the table from the shortest up. Letters that
// match nothing are released one at a time, which leaves the rest to be matched by the next call.
const unsigned char WLF_ROMKAN_SAME_ROME[2] = {0x30, 0x63};
const unsigned char WLF_ROMKAN_SPEC_ROME[2] = {0x30, 0x93};
}

namespace {

constexpr int kMaxRun = 4;
// Room for two UTF-16 units, the most that one table entry writes.
constexpr size_t kMinOutput = 4;

bool isLetter(unsigned u) {
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

struct Utf16 {
    bool bigEndian;
    unsigned read(const unsigned char* p) const {
        return bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    }
    void write(unsigned char* p, unsigned u) const {
        p[bigEndian ? 0 : 1] = static_cast<unsigned char>(u >> 8);
        p[bigEndian ? 1 : 0] = static_cast<unsigned char>(u & 0xff);
    }
};

struct Run {
    // Zero-filled and one longer than the run, so the letters always end in a zero.
    char key[kMaxRun + 1] = {};
    int length = 0;
    bool goesOn = false;     // the text has more after the run's letters (after four letters)
    bool endsAfter = false;  // the text ends right after the run
};

// The terminator is not a letter, so reading stops there at the latest; after four letters the
// unit looked at next is at worst the terminator itself.
Run readRun(const unsigned char* text, const Utf16& order) {
    Run run;
    while (run.length < kMaxRun) {
        unsigned u = order.read(text + 2 * run.length);
        if (!isLetter(u)) break;
        run.key[run.length++] = static_cast<char>(wlfi_toupper(static_cast<int>(u)));
    }
    unsigned next = order.read(text + 2 * run.length);
    run.goesOn = run.length == kMaxRun && next != 0;
    run.endsAfter = next == 0;
    return run;
}

void writeKana(unsigned char* output, const char16_t* kana, const Utf16& order) {
    order.write(output, kana[0]);
    // With a single kana the second unit stays zero, because convert cleared the output.
    if (kana[1]) order.write(output + 2, kana[1]);
}

// Consumes the first letter: small tsu for a doubled letter, n for n, else the letter itself.
int singleLetter(const unsigned char* text, unsigned char* output, size_t* consumed, const Run& run,
                 int result, const Utf16& order) {
    // When no prefix of KKA matches, small tsu is written for the first K and 2 bytes are
    // consumed, leaving KA for the next call.
    if (run.length >= 2 && run.key[1] == run.key[0]) {
        order.write(output,
                    static_cast<unsigned>(WLF_ROMKAN_SAME_ROME[0] << 8 | WLF_ROMKAN_SAME_ROME[1]));
    } else if (run.key[0] == 'N') {
        order.write(output,
                    static_cast<unsigned>(WLF_ROMKAN_SPEC_ROME[0] << 8 | WLF_ROMKAN_SPEC_ROME[1]));
    } else {
        // Copies from the text, not from the key, so the letter keeps its case and byte order.
        wlfi_memcpy(output, text, 2);
    }
    *consumed = 2;
    return result;
}

// Looks the first n letters of the run up: the exact entry, and whether a longer key begins so.
const jpinput::RomajiEntry* lookUp(const Run& run, int n, bool& longer) {
    const jpinput::RomajiEntry* exact = nullptr;
    longer = false;
    const jpinput::RomajiEntry* table = jpinput::romajiTable();
    for (int i = 0; i < jpinput::romajiTableSize(); ++i) {
        const char* key = table[i].key;
        size_t length = strlen(key);
        // A key shorter than n differs at its terminating zero, where the comparison stops.
        if (wlfi_memcmp(key, run.key, static_cast<size_t>(n)) != 0) continue;
        // The first of several equal keys wins.
        if (length == static_cast<size_t>(n) && !exact) exact = &table[i];
        if (length > static_cast<size_t>(n)) longer = true;
    }
    return exact;
}

int convert(const unsigned char* text, unsigned char* output, size_t size, size_t* consumed,
            const Utf16& order) {
    *consumed = 0;
    // Comes before the size check, so the output is cleared even when -1 is returned.
    wlfi_memset(output, 0, size);
    if (size < kMinOutput) return -1;
    Run run = readRun(text, order);
    // A character that is not a letter passes through unchanged, so mixed text can be converted in
    // one loop.
    if (run.length == 0) {
        if (order.read(text) == 0) return 0;
        wlfi_memcpy(output, text, 2);
        *consumed = 2;
        return order.read(text + 2) == 0 ? 1 : 2;
    }
    // The shortest matching prefix is taken, so a key that begins another key would hide the
    // longer one.
    for (int n = 1; n <= run.length; ++n) {
        bool longer = false;
        const jpinput::RomajiEntry* entry = lookUp(run, n, longer);
        if (entry) {
            // A four-letter key starting with X is not taken when more text follows; its first
            // letter is released below instead.
            if (n == kMaxRun && run.key[0] == 'X' && run.goesOn) break;
            writeKana(output, entry->kana, order);
            *consumed = static_cast<size_t>(2 * n);
            // If KA matches in the run KAKI, 4 bytes are consumed and 2 tells the caller that
            // letters remain.
            return run.length > n ? 2 : 1;
        }
        if (!longer && n == run.length)
            return singleLetter(text, output, consumed, run, run.length > 1 ? 2 : 1, order);
    }
    bool longer = false;
    lookUp(run, run.length, longer);
    // A possible beginning of a longer key at the end of the text, such as a lone K, consumes
    // nothing, so the caller can add letters and try again. Followed by other text, it is released
    // as a single letter.
    if (longer && run.endsAfter) return 0;
    return singleLetter(text, output, consumed, run, 2, order);
}

}  // namespace

extern "C" int wlfi_utf16le_roma_to_kana(const unsigned char* text, unsigned char* output,
                                         size_t output_size, size_t* consumed) {
    return convert(text, output, output_size, consumed, Utf16{false});
}

extern "C" int wlfi_utf16be_roma_to_kana(const unsigned char* text, unsigned char* output,
                                         size_t output_size, size_t* consumed) {
    return convert(text, output, output_size, consumed, Utf16{true});
}

extern "C" int wlf_rom_to_kana(const unsigned char* text, unsigned char* output, size_t output_size,
                               size_t* consumed, int byte_order) {
    // Must come first, since convert writes through consumed and output at once.
    if (!text || !output || !consumed) return -3;
    if (byte_order == WLF_ROMKAN_LITTLE_ENDIAN)
        return wlfi_utf16le_roma_to_kana(text, output, output_size, consumed);
    if (byte_order == WLF_ROMKAN_BIG_ENDIAN)
        return wlfi_utf16be_roma_to_kana(text, output, output_size, consumed);
    return -2;
}

extern "C" int wlfi_toupper(int c) {
    // Changes ASCII letters alone, whatever the locale.
    return c >= 'a' && c <= 'z' ? c - 0x20 : c;
}

extern "C" void* wlfi_memset(void* destination, int value, size_t size) {
    auto* p = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(value);
    return destination;
}

extern "C" void* wlfi_memcpy(void* destination, const void* source, size_t size) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < size; ++i) d[i] = s[i];
    return destination;
}

extern "C" int wlfi_memcmp(const void* a, const void* b, size_t size) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < size; ++i) {
        if (x[i] != y[i]) return x[i] - y[i];
    }
    return 0;
}
