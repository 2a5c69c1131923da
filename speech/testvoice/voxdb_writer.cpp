// Voice database writer for the tests and the synthetic test voice.
#include "voxdb_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace testvoice {
namespace {

// Makes a voice out of computed sound and lays it out as a database file. make_test_voice() lists
// recordings that cover every pair of phones, synthesises each phone and cuts the audio into
// diphones; build() turns the units into tables, places these behind the header and fills in
// offsets once they are known; write_file() stores the bytes. Numbers are written low byte first,
// whatever the host. The audio comes from fixed seeds, so the same rate gives the same voice each
// time.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Overwrites four bytes in place, for offsets that are known only later; the vector must already
// reach to at + 4.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

void align4(std::vector<uint8_t>& b) {
    while (b.size() % 4) b.push_back(0);
}

// A table waiting to be placed: its type number for the section table and its bytes.
struct Section {
    uint32_t type;
    std::vector<uint8_t> data;
};

}  // namespace

// The pause "pau" is not in this list; code that needs it adds it.
const std::vector<std::string>& phones() {
    static const std::vector<std::string> p = {"a", "e", "h", "i", "k", "l", "m",
                                               "n", "o", "p", "r", "s", "t", "u"};
    return p;
}

// The length test keeps out longer names and the empty one, for which strchr() would find the
// terminating zero.
bool is_vowel(const std::string& phone) {
    return phone.size() == 1 && strchr("aeiou", phone[0]);
}

bool is_periodic(const std::string& phone) {
    return is_vowel(phone) || phone == "l" || phone == "m" || phone == "n" || phone == "r";
}

// Replaces the unit's samples and frame ends with computed sound: harmonics for periodic phones,
// noise for the others, zeros for the pause. Each end is the sample count up to and including its
// frame, so the last equals the total.
void synthesize(Unit& u, uint32_t rate, uint32_t seed) {
    const uint32_t want = u.duration_ms * rate / 1000;
    u.ends.clear();
    u.samples.clear();
    if (is_periodic(u.phone)) {
        const uint32_t period = rate / 125;
        // Rounds to whole periods, with at least one. 60 ms at 16000 Hz is 960 samples; (960 + 64)
        // / 128 gives 8 periods, so 1024 samples.
        const uint32_t count = std::max<uint32_t>(1, (want + period / 2) / period);
        const double amp = is_vowel(u.phone) ? 8000.0 : 4000.0;
        // Gives phones different timbres by weakening the upper harmonics by different amounts;
        // the first is left alone, because h - 1 is 0. Four harmonics add up to less than 2.1, so
        // the peak stays near 10000 and fits 16 bits.
        const int shade = u.phone[0] - 'a';
        for (uint32_t f = 0; f < count; ++f) {
            // Every frame restarts at k = 0 and holds whole cycles of each harmonic, so frames
            // join without a jump.
            for (uint32_t k = 0; k < period; ++k) {
                double s = 0;
                for (int h = 1; h <= 4; ++h)
                    s += std::sin(2 * M_PI * h * k / period) / (h + (shade % 5) * (h - 1) * 0.25);
                u.samples.push_back(static_cast<int16_t>(amp * 0.6 * s));
            }
            u.ends.push_back(static_cast<uint32_t>(u.samples.size()));
        }
    } else {
        // Noise has no period, so its frames are fixed blocks of 10 ms: 160 samples at 16000 Hz.
        const uint32_t block = rate / 100;
        const uint32_t count = std::max<uint32_t>(1, (want + block / 2) / block);
        // Unsigned arithmetic wraps by definition, so a given seed yields the same noise on every
        // platform.
        uint32_t x = seed * 2654435761u + 12345u;
        const bool silent = u.phone == "pau";
        for (uint32_t f = 0; f < count; ++f) {
            for (uint32_t k = 0; k < block; ++k) {
                x = x * 1664525u + 1013904223u;
                // Uses the upper half of the state and maps it to -3000 to 3000.
                const int v = static_cast<int>((x >> 16) % 6001) - 3000;
                u.samples.push_back(silent ? 0 : static_cast<int16_t>(v));
            }
            u.ends.push_back(static_cast<uint32_t>(u.samples.size()));
        }
    }
}

// The raw form of an audio record: frame count, frame ends, then the samples, all 16-bit. Only the
// low 16 bits of an end are kept, so a unit has to stay below 65536 samples.
std::vector<uint8_t> pcm_record(const Unit& u) {
    std::vector<uint8_t> r;
    put16(r, static_cast<uint32_t>(u.ends.size()));
    for (uint32_t e : u.ends) put16(r, e);
    for (int16_t s : u.samples) put16(r, static_cast<uint16_t>(s));
    return r;
}

// Fourteen phones give 196 recordings of four units each, plus one of two pauses: 786 units. Each
// phone pair thus has exactly one candidate, while a pause next to a phone has fourteen.
Voice make_test_voice(uint32_t sample_rate) {
    Voice v;
    v.sample_rate = sample_rate;
    std::vector<std::vector<std::string>> recordings;
    for (const auto& a : phones())
        for (const auto& b : phones()) recordings.push_back({"pau", a, b, "pau"});
    // The only source of the diphone pau-pau, as the other recordings have phones between their
    // pauses.
    recordings.push_back({"pau", "pau"});
    uint32_t seed = 1;
    for (size_t r = 0; r < recordings.size(); ++r) {
        const auto& rec = recordings[r];
        // Noted before the units are added, so it is the index of the recording's first unit.
        v.recording_starts.push_back(static_cast<int>(v.units.size()));
        for (size_t i = 0; i < rec.size(); ++i) {
            Unit u;
            u.phone = rec[i];
            // Two neighbours on each side, with pauses beyond the edges: for m in pau m u pau the
            // context is pau, pau, m, u, pau.
            for (int c = -2; c <= 2; ++c) {
                const long j = static_cast<long>(i) + c;
                u.context[c + 2] = j < 0 || j >= static_cast<long>(rec.size())
                                       ? "pau"
                                       : rec[static_cast<size_t>(j)];
            }
            u.duration_ms = static_cast<uint16_t>(u.phone == "pau"    ? 50
                                                  : is_vowel(u.phone) ? 80
                                                                      : 60);
            const bool voiced = is_periodic(u.phone);
            u.j8 = voiced ? 25 : 0;
            u.j10 = static_cast<uint16_t>(100 + (u.phone[0] - 'a'));
            u.j12 = 125;
            // Varies with the recording, as the spectrum below does, so that units of one diphone
            // are not all alike.
            u.j14 = static_cast<uint16_t>(50 + r % 3);
            for (int n = 0; n < 16; ++n)
                u.spectrum[n] =
                    static_cast<uint8_t>((u.phone[0] * 7 + n * 3 + static_cast<int>(r % 4)) & 0xFF);
            u.stress = is_vowel(u.phone) ? static_cast<uint8_t>(r % 2) : 0;
            // The high four bits count from the end of the recording and the low four from its
            // start: the second of four units gets 0x32.
            u.syl_pos = static_cast<uint8_t>(0x10 * (rec.size() - i) + (i + 1));
            // A new seed for each unit keeps two noise phones from having identical samples.
            synthesize(u, sample_rate, seed++);
            v.units.push_back(std::move(u));
        }
    }
    // Unit i's audio is the diphone from the middle of phone i to the middle of phone i + 1
    // (only the second half of the last phone of a recording).
    std::vector<Unit> phones_audio = v.units;
    // Reads whole phones from the copy, because each unit's own audio is cleared just before it is
    // refilled.
    for (size_t r = 0; r < v.recording_starts.size(); ++r) {
        const size_t begin = static_cast<size_t>(v.recording_starts[r]);
        const size_t end = r + 1 < v.recording_starts.size()
                               ? static_cast<size_t>(v.recording_starts[r + 1])
                               : v.units.size();
        for (size_t i = begin; i < end; ++i) {
            Unit& u = v.units[i];
            u.ends.clear();
            u.samples.clear();
            // Copies frames from up to but not including to, and counts their ends anew from the
            // start of the diphone. Frame 0 has no end before it and starts at sample 0.
            auto append_frames = [&u](const Unit& p, size_t from, size_t to) {
                for (size_t f = from; f < to; ++f) {
                    const uint32_t start = f ? p.ends[f - 1] : 0;
                    u.samples.insert(u.samples.end(), p.samples.begin() + start,
                                     p.samples.begin() + p.ends[f]);
                    u.ends.push_back(static_cast<uint32_t>(u.samples.size()));
                }
            };
            const Unit& left = phones_audio[i];
            // Both halves split at size / 2, so each frame of a phone inside a recording is used
            // once. Of five frames, the unit on the left takes 0 and 1 and this one takes 2 to 4.
            append_frames(left, left.ends.size() / 2, left.ends.size());
            if (i + 1 < end) {
                const Unit& right = phones_audio[i + 1];
                append_frames(right, 0, right.ends.size() / 2);
            }
        }
    }
    return v;
}

// Returns the complete file image. Offsets in it count from the start of the file, apart from
// those into the string, candidate and context tables, which count within their table.
std::vector<uint8_t> build(const Voice& v) {
    // Strings: every context name, the parts of speech, the end tone.
    std::vector<std::string> strings = v.strings;
    // A voice that brings its own strings is written with exactly those; names missing from them
    // fall back to entry 0.
    if (strings.empty()) {
        strings = {"0", "content", "function", "L-L%"};
        for (const auto& u : v.units)
            for (const auto& n : u.context)
                if (std::find(strings.begin(), strings.end(), n) == strings.end())
                    strings.push_back(n);
    }
    // Indexes are stored in one byte, so only the first 256 strings can be referred to.
    auto index_of = [&](const std::string& s) -> uint8_t {
        auto it = std::find(strings.begin(), strings.end(), s);
        return static_cast<uint8_t>(it == strings.end() ? 0 : it - strings.begin());
    };

    // Diphones: every adjacent pair inside a recording.
    std::vector<int> starts = v.recording_starts;
    // A voice without starts counts as one long recording.
    if (starts.empty()) starts.push_back(0);
    // The map keeps the diphones sorted by name, and each list holds its units in rising order.
    std::map<std::string, std::vector<uint32_t>> diphones;
    for (size_t r = 0; r < starts.size(); ++r) {
        const size_t end =
            r + 1 < starts.size() ? static_cast<size_t>(starts[r + 1]) : v.units.size();
        // The last unit of a recording has no successor inside it and so starts no diphone; pairs
        // don't reach across recordings.
        for (size_t i = static_cast<size_t>(starts[r]); i + 1 < end; ++i)
            diphones[v.units[i].phone + "-" + v.units[i + 1].phone].push_back(
                static_cast<uint32_t>(i));
    }
    std::vector<Section> sections;
    std::vector<uint8_t> dtab, ctab;
    for (const auto& [name, list] : diphones) {
        // The name field is twelve bytes, zero-padded, so at most eleven characters are stored.
        char n[12] = {};
        snprintf(n, sizeof n, "%s", name.c_str());
        dtab.insert(dtab.end(), n, n + 12);
        // The position counts candidates and not bytes, and must be taken before this diphone's
        // own are added.
        put32(dtab, static_cast<uint32_t>(ctab.size() / 4));
        put32(dtab, static_cast<uint32_t>(list.size()));
        for (uint32_t u : list) put32(ctab, u);
    }
    std::vector<uint8_t> utab, blobs;
    for (const auto& u : v.units) {
        put16(utab, u.duration_ms);
        for (const auto& n : u.context) utab.push_back(index_of(n));
        utab.push_back(u.syl_pos);
        put16(utab, static_cast<uint16_t>(u.j8));
        put16(utab, u.j10);
        put16(utab, static_cast<uint16_t>(u.j12));
        put16(utab, u.j14);
        utab.insert(utab.end(), u.spectrum, u.spectrum + 16);
        // Links the row to its context bytes, so it has to be written before they are appended.
        put32(utab, static_cast<uint32_t>(blobs.size()));
        // Syllable part.
        const uint8_t syl[15] = {0x01,
                                 2,
                                 u.stress,
                                 2,
                                 1,
                                 1,
                                 1,
                                 2,
                                 0,
                                 1,
                                 0,
                                 1,
                                 index_of(is_vowel(u.phone) ? u.phone : "0"),
                                 0x00,
                                 2};
        blobs.insert(blobs.end(), syl, syl + 15);
        // The 15 bytes above plus the two of this number: the distance from the start of this part
        // to the next.
        put16(blobs, 17);
        // Word part.
        const uint8_t word[8] = {index_of("function"), 1, index_of(u.pos), 1, 1, 1,
                                 index_of("content"),  1};
        blobs.insert(blobs.end(), word, word + 8);
        // Again the part's length with the number itself, 8 + 2. The phrase part comes last and
        // has none, so each unit takes 36 bytes in all.
        put16(blobs, 10);
        // Phrase part.
        const uint8_t phrase[9] = {0, 0, 2, 1, 1, 1, index_of("L-L%"), 0, 0};
        blobs.insert(blobs.end(), phrase, phrase + 9);
    }
    std::vector<uint8_t> stab;
    for (const auto& s : strings) {
        // Fixed slots of 32 bytes let an index be turned into a position by multiplication; longer
        // names are cut to 31 characters.
        char slot[32] = {};
        snprintf(slot, sizeof slot, "%s", s.c_str());
        stab.insert(stab.end(), slot, slot + 32);
    }
    std::vector<uint8_t> setup;
    // Codec header packets, each behind its 16-bit length. Without any, the section is still
    // written, but empty.
    for (const auto& p : v.setup) {
        put16(setup, static_cast<uint32_t>(p.size()));
        setup.insert(setup.end(), p.begin(), p.end());
    }
    // Zeros for now, eight bytes per unit, filled once the audio has been placed. It must stay
    // first, because the code below finds it as placed[0].
    sections.push_back({1, std::vector<uint8_t>(8 * v.units.size())});
    sections.push_back({2, setup});
    sections.push_back({3, dtab});
    sections.push_back({4, ctab});
    sections.push_back({5, utab});
    sections.push_back({6, blobs});
    sections.push_back({7, stab});
    // This magic selects a header with fixed places for sections 1 to 7 and no section table, so
    // the optional sections are left out.
    const bool fixed = v.magic == "CDXV";
    if (v.duration_model && !fixed) {
        std::vector<uint8_t> dstr, dstat, dnode;
        std::vector<std::string> names = phones();
        names.push_back("pau");
        for (size_t i = 0; i < names.size(); ++i) {
            char slot[64] = {};
            snprintf(slot, sizeof slot, "%s", names[i].c_str());
            dstr.insert(dstr.end(), slot, slot + 64);
            dstat.push_back(static_cast<uint8_t>(i));
            dstat.push_back(0);
            put16(dstat, is_vowel(names[i]) ? 80 : 60);
            put16(dstat, 10);
        }
        // An end row of the same six bytes as the others, with 0xFF where they hold the name's
        // index.
        dstat.push_back(0xFF);
        dstat.insert(dstat.end(), 5, 0);
        dnode = {0xFF, 0, 0, 0};
        sections.push_back({8, dstr});
        sections.push_back({9, dstat});
        sections.push_back({10, dnode});
    }
    if (v.pitchmarks_on_fly && !fixed) {
        std::vector<uint8_t> flag;
        put32(flag, 1);
        sections.push_back({11, flag});
    }

    std::vector<uint8_t> out(104, 0);
    memcpy(out.data(), v.magic.data(), std::min<size_t>(4, v.magic.size()));
    // The name field is 32 bytes with its terminator, so 31 characters fit.
    snprintf(reinterpret_cast<char*>(out.data() + 4), 32, "%s", v.name.c_str());
    set32(out, 36, v.sample_rate);
    set32(out, 40, v.codec);
    set32(out, 44, v.key);
    // Extra sections are groups of three numbers copied into the table as given, with no data
    // behind them; an incomplete group is ignored.
    const size_t extra = v.extra_sections.size() / 3;
    const size_t table_at = 104;
    if (!fixed) {
        set32(out, 48, v.version);
        set32(out, 52, static_cast<uint32_t>(sections.size() + extra));
        // Room for the table, 12 bytes a row, is reserved before anything is placed, so that later
        // offsets hold. Ten sections give 104 + 120 = 224 bytes.
        out.resize(104 + 12 * (sections.size() + extra), 0);
    }
    std::vector<std::pair<uint32_t, uint32_t>> placed;
    for (auto& s : sections) {
        align4(out);
        // Taken after the padding, so the offset points at the data itself and the size leaves the
        // padding out.
        placed.push_back({static_cast<uint32_t>(out.size()), static_cast<uint32_t>(s.data.size())});
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    // Audio records, then their index in section 1.
    for (size_t i = 0; i < v.units.size(); ++i) {
        const std::vector<uint8_t> rec =
            v.units[i].record.empty() ? pcm_record(v.units[i]) : v.units[i].record;
        align4(out);
        const uint32_t at = static_cast<uint32_t>(out.size());
        out.insert(out.end(), rec.begin(), rec.end());
        // Each index entry is the offset and then the size of the unit's record.
        set32(out, placed[0].first + 8 * i, at);
        set32(out, placed[0].first + 8 * i + 4, static_cast<uint32_t>(rec.size()));
    }
    if (fixed) {
        // Seven pairs of offset and size run from byte 48 to 103 and fill the header exactly,
        // which is why this layout has no place for the version or a section count.
        set32(out, 48, placed[0].first);
        set32(out, 52, placed[0].second);
        for (size_t t = 1; t < 7; ++t) {
            set32(out, 56 + 8 * (t - 1), placed[t].first);
            set32(out, 60 + 8 * (t - 1), placed[t].second);
        }
    } else {
        for (size_t i = 0; i < sections.size(); ++i) {
            set32(out, table_at + 12 * i, sections[i].type);
            set32(out, table_at + 12 * i + 4, placed[i].first);
            set32(out, table_at + 12 * i + 8, placed[i].second);
        }
        for (size_t i = 0; i < extra; ++i)
            for (size_t k = 0; k < 3; ++k)
                set32(out, table_at + 12 * (sections.size() + i) + 4 * k,
                      v.extra_sections[3 * i + k]);
    }
    return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closes the file first, even after a short write. Buffered data may fail only at this point,
    // so both results count.
    return fclose(f) == 0 && ok;
}

}  // namespace testvoice
