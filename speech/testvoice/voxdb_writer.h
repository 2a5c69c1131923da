// Writer of voice database files for the tests, and the made-up test voice: periodic vowels
// and voiced consonants, noise for the unvoiced consonants, silence for pauses. No real voice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testvoice {

struct Unit {
    std::string phone;
    std::string context[5];  // two before, one before, this, one after, two after
    uint16_t duration_ms = 0;
    uint8_t syl_pos = 0x11;
    int16_t j8 = 0;
    uint16_t j10 = 0;
    int16_t j12 = 0;
    uint16_t j14 = 0;
    uint8_t spectrum[16] = {};
    uint8_t stress = 0;
    std::string pos = "content";  // the word's part of speech
    std::vector<uint32_t> ends;   // cumulative frame ends
    std::vector<int16_t> samples;
    std::vector<uint8_t> record;  // the stored audio record; built from ends and samples if empty
};

struct Voice {
    std::string magic = "DDXV";
    std::string name = "vox_test_16";
    uint32_t sample_rate = 16000;
    uint32_t codec = 2;
    uint32_t key = 4242;
    uint32_t version = 1;
    bool duration_model = true;
    bool pitchmarks_on_fly = false;
    std::vector<std::string> strings;         // filled from the units when empty
    std::vector<std::vector<uint8_t>> setup;  // codec set-up packets (section 2)
    std::vector<Unit> units;
    std::vector<int> recording_starts;  // index of the first unit of every recording
    // Extra section-table entries written as given (type, offset, size), for damaged files.
    std::vector<uint32_t> extra_sections;
};

// The raw audio record of a unit: frame count, frame ends, samples.
std::vector<uint8_t> pcm_record(const Unit& u);

// The file bytes of a voice database.
std::vector<uint8_t> build(const Voice& v);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// The test voice: for every ordered pair of the test language's non-pause phones a recording
// "pau a b pau", and one "pau pau". Vowel stress alternates between recordings.
Voice make_test_voice(uint32_t sample_rate = 16000);

// The phones of the test language and whether each is periodic in the test voice.
const std::vector<std::string>& phones();
bool is_periodic(const std::string& phone);
bool is_vowel(const std::string& phone);

// One unit's synthetic signal (deterministic for a phone and a seed).
void synthesize(Unit& u, uint32_t sample_rate, uint32_t seed);

}  // namespace testvoice
