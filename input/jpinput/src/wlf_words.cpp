// User words: searching the user or all dictionaries, reading, adding and deleting found words,
// and telling learned and pseudo candidates.
#include "wlf_state.h"

namespace {

// Copies the engine work area for a search and clears the found words and the condition.
void startSearch(wlf_state* s, const wlf_dic_set& set) {
    // Searching on a copy keeps the dictionary set and progress of a search out of the engine
    // object that conversion uses.
    s->search_iwnn = s->iwnn;
    s->search_iwnn.dic_set = set;
    s->found_count = 0;
    wlf_sys_memset(&s->search_cond, 0, sizeof s->search_cond);
}

int runSearch(wlf_state* s, int kind, int order) {
    s->search_cond.kind = static_cast<uint8_t>(kind);
    s->search_cond.order = static_cast<uint8_t>(order);
    // The condition keeps pointers into the state, not copies, so the set and the reading from
    // wlf_set_input must stay unchanged until the wanted words have been fetched.
    s->search_cond.ds = &s->search_set;
    s->search_cond.reading = s->reading;
    int result = njx_search_word(&s->search_iwnn, &s->search_cond);
    return result < 0 ? wlfCode(kWlfSearch) : result;
}

// The null test has to come first because wlfActive reads the state; kind has a different upper
// limit for each of the two searches.
int checkSearch(wlf_state* s, int kind, int maxKind, int order) {
    if (!s) return wlfCode(kWlfNoState);
    if (kind < 0 || kind > maxKind) return wlfCode(kWlfBadSearchKind);
    if (order < 0 || order > 2) return wlfCode(kWlfBadSearchOrder);
    if (!wlfActive(s)) return wlfCode(kWlfInactive);
    return 0;
}

// The record of a learned-word test: a candidate, or in conversion mode the current segment.
const wlf_result* learnRecord(const wlf_state* s, int index) {
    if (index < 0 || index >= kWlfCandidates) return nullptr;
    // Mode 0 looks up candidates only, and modes other than 0 and 1 have no record.
    if (s->mode == 0) return index < s->candidate_count ? &s->candidates[index] : nullptr;
    if (s->mode != 1) return nullptr;
    // In mode 1, index 0 means the current segment, while higher indexes still name candidates.
    if (index > 0) return index < s->candidate_count ? &s->candidates[index] : nullptr;
    return s->current_segment < s->segment_count ? &s->segments[s->current_segment] : nullptr;
}

}  // namespace

extern "C" int wlf_search_word(wlf_state* s, int kind, int order) {
    int check = checkSearch(s, kind, 4, order);
    if (check != 0) return check;
    startSearch(s, s->search_set);
    wlf_dic_set user;
    wlf_sys_memset(&user, 0, sizeof user);
    // The user dictionary moves to slot 0 and the other slots stay empty; with none loaded the set
    // has no dictionary, but the search still runs.
    if (s->lang.user_index >= 0) user.dic[0] = s->lang.dic_set.dic[s->lang.user_index];
    wlf_sys_memcpy(user.rule, s->lang.dic_set.rule, sizeof user.rule);
    s->search_set = user;
    return runSearch(s, kind, order);
}

extern "C" int wlf_search_word2(wlf_state* s, int kind, int order) {
    int check = checkSearch(s, kind, 6, order);
    if (check != 0) return check;
    startSearch(s, s->iwnn.dic_set);
    return runSearch(s, kind, order);
}

extern "C" int wlf_get_word(wlf_state* s, int index, int which, unsigned char* output) {
    if (!s) return wlfCode(kWlfNoState);
    if (!output) return wlfCode(kWlfNoOutput);
    if (index < 0 || index >= kWlfFound) return wlfCode(kWlfOutOfRange);
    if (!wlfActive(s)) return wlfCode(kWlfInactive);
    // Words are fetched only as far as needed: with 2 found and index 4, the loop fetches entries
    // 2, 3 and 4. An index already fetched skips the loop.
    while (s->found_count <= index) {
        int result = njx_get_word(&s->search_iwnn, &s->search_cond, &s->found[s->found_count]);
        if (result < 0) return wlfCode(kWlfFetch);
        // Zero means the search has no more words; those already found stay usable, since the
        // count rises only after a success.
        if (result == 0) return wlfCode(kWlfOutOfRange);
        ++s->found_count;
    }
    NJ_CHAR text[NJ_TEXT_UNITS] = {};
    // A nonzero `which` asks for the word itself, zero for its reading.
    int length = which ? njx_get_candidate(&s->search_iwnn, &s->found[index], text, NJ_BUFFER_BYTES)
                       : njx_get_stroke(&s->search_iwnn, &s->found[index], text, NJ_BUFFER_BYTES);
    if (length <= 0) return wlfCode(which ? kWlfCandidateText : kWlfReadingText);
    // Ends the text at the last permitted unit even if the engine filled the buffer.
    wlfSetUnit(text, NJ_MAX_LEN, 0);
    int result = wlf_com_convert_external(s, text, output);
    // The length is the engine's figure for its own text, not the number of bytes in the output.
    return result != 0 ? result : length;
}

extern "C" int wlf_add_word(wlf_state* s, const unsigned char* reading, const unsigned char* word,
                            int pos, int choice, int flag) {
    if (!s) return wlfCode(kWlfNoState);
    if (!reading) return wlfCode(kWlfNoReading);
    if (!word) return wlfCode(kWlfNoWord);
    // 255 is accepted besides the parts of speech 0 to 3.
    if (pos != 255 && (pos < 0 || pos > 3)) return wlfCode(kWlfBadPartOfSpeech);
    if (choice < 0 || choice > 2) return wlfCode(kWlfBadChoice);
    if (flag < 0 || flag > 1) return wlfCode(kWlfBadFlag);
    if (!wlfActive(s)) return wlfCode(kWlfInactive);
    wlf_word_info info;
    wlf_sys_memset(&info, 0, sizeof info);
    info.part_of_speech = static_cast<uint8_t>(pos);
    int result = wlf_com_convert_internal(s, reading, info.reading);
    // The second conversion runs only if the first succeeded, and it leaves case_class describing
    // the word rather than the reading.
    if (result == 0) result = wlf_com_convert_internal(s, word, info.word);
    if (result != 0) return result;
    // The word is added against search_set, the set that wlf_search_word rebuilds around the user
    // dictionary.
    s->search_iwnn.dic_set = s->search_set;
    result = njx_add_word(&s->search_iwnn, &info, choice, flag);
    return result < 0 ? wlfCode(kWlfNotAdded) : result;
}

extern "C" int wlf_delete_word(wlf_state* s, int index) {
    if (!s) return wlfCode(kWlfNoState);
    if (!wlfActive(s)) return wlfCode(kWlfInactive);
    // Only words already fetched through wlf_get_word can be deleted. The found list is not
    // shortened afterwards, so the other indexes stay valid until the next search.
    if (index < 0 || index >= s->found_count) return wlfCode(kWlfOutOfRange);
    s->iwnn.flags |= 8;
    int result = njx_delete_word(&s->iwnn, &s->found[index]);
    return result < 0 ? wlfCode(kWlfNotDeleted) : result;
}

// Learned means that the record's dictionary handle is the very pointer of the loaded learning
// dictionary. Errors also answer 0, so a caller cannot tell them from "no".
extern "C" int wlf_is_learn_word(wlf_state* s, int index) {
    if (!s || !wlfActive(s) || !s->lang.learning_dictionary) return 0;
    const wlf_result* record = learnRecord(s, index);
    if (!record) return 0;
    const void* dic = njx_get_dic_handle(&s->iwnn, const_cast<wlf_result*>(record));
    return dic && dic == s->lang.learning_dictionary ? 1 : 0;
}

extern "C" int wlf_is_giji_word(wlf_state* s, int index) {
    // Unlike the learned-word test, this looks at the candidate list in every mode, so index 0 is
    // the first candidate even during a conversion.
    if (!s || !wlfActive(s) || s->pseudo != 1 || index < 0 || index >= s->candidate_count) return 0;
    return s->candidates[index].operation & NJ_OPERATION_PSEUDO ? 1 : 0;
}
