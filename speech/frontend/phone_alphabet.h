// Phonetic alphabets: identifying an alphabet by name, converting IPA and NT-SAMPA texts to
// X-SAMPA, splitting phoneme texts into phones, and the viseme class of a phone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    PHONE_ALPHABET_UNSUPPORTED = 0,
    PHONE_ALPHABET_NATIVE = 1,
    PHONE_ALPHABET_XSAMPA = 2,
    PHONE_ALPHABET_IPA = 3,
    PHONE_ALPHABET_NTSAMPA = 4,
};

int32_t phone_alphabet_id(const char* name, const char* language_tag);
std::vector<std::string> phones_from_text(int32_t alphabet, const char* text);
std::string ipa_to_xsampa(const char* text);
std::string ntsampa_to_xsampa(int table, const char* text);
const char* phone_viseme(const char* phone);
// The number of NT-SAMPA language tables.
int ntsampa_table_count(void);
