// Conversions: starting prediction, segment conversion or pseudo candidates, gathering
// candidates, reading them and selecting one.
#include "wlf_state.h"

namespace {

// Runs a conversion from its start to the selection of a result, with all progress kept in the
// state. Starting one resets the counters and calls the engine in the way the mode asks for,
// filling either the segment list or the candidate list. Reads then pick a record by segment
// offset and index, fetching more candidates on demand, and turn its text into the caller's
// encoding. A selection is reported to the engine and, in segment conversion, moves to the next
// segment, whose candidates are gathered afresh.
enum Mode : uint8_t { kPrediction = 0, kConversion = 1, kPseudo = 2 };

int readingLength(const wlf_result& r) {
    // The low seven bits hold each length, so a set top bit adds nothing: 0x83 and 2 give 5.
    return (r.stem_len & 0x7f) + (r.ending_len & 0x7f);
}

// Units of the reading that the first `characters` characters take (a surrogate pair is one).
int divideUnits(const wlf_state* state, int characters) {
    int units = 0;
    // Stops at the end of the reading, so too large a count gives the whole length and 0 gives 0.
    for (int c = 0; c < characters && units < state->reading_length; ++c) {
        uint16_t u = wlfUnit(state->reading, units);
        // A high surrogate counts as a pair when another unit follows it. For a pair and two kana,
        // 2 characters take 3 units.
        bool pair = (u >> 8) >= 0xD8 && (u >> 8) <= 0xDB && units + 1 < state->reading_length &&
                    wlfUnit(state->reading, units + 1) != 0;
        units += pair ? 2 : 1;
    }
    return units;
}

int startConversion(wlf_state* state, int divideLength) {
    wlfPointPseudo(state, kConversion);
    int divide = divideUnits(state, divideLength);
    int result = njx_conv(&state->iwnn, state->reading, kWlfSegments, divide, state->segments);
    // When the engine finds no segments, a pseudo candidate stands in as the one segment, so the
    // reading can still be shown and selected.
    if (result == 0) {
        result = njex_get_giji(&state->iwnn, state->reading, 2, state->segments);
        if (result >= 0) result = 1;
    }
    // Leaves segment_count at the 0 that wlf_get_conversion set, so no segment can be picked after
    // a failure.
    if (result < 0) return result;
    state->segment_count = static_cast<uint16_t>(result);
    state->divide_position = static_cast<uint8_t>(readingLength(state->segments[0]));
    return result;
}

int startPrediction(wlf_state* state, int firstBound, int secondBound) {
    wlfPointPseudo(state, kPrediction);
    wlf_analyze_option& a = state->analyze;
    a.bound1 = static_cast<uint8_t>(firstBound);
    a.bound2 = static_cast<uint8_t>(secondBound);
    a.limit1 = 50;
    // An empty reading gets the higher limit.
    a.limit2 = state->reading_length ? 100 : 300;
    // The flag has to be cleared as well as set, so that it follows the present reading length.
    if (state->reading_length == secondBound)
        a.flags |= 0x10;
    else
        a.flags &= static_cast<uint16_t>(~0x10);
    return wlf_com_get_prediction(state, kWlfCandidates);
}

int startPseudo(wlf_state* state) {
    state->pseudo = 1;
    wlfPointPseudo(state, kPseudo);
    // A temporary set with just the program dictionaries, each in its old slot, confines the
    // search to them.
    wlf_dic_set programs;
    wlf_sys_memset(&programs, 0, sizeof programs);
    for (int i = 0; i < NJ_MAX_DIC; ++i)
        if (state->iwnn.dic_set.dic[i].type == NJ_DIC_TYPE_PROGRAM)
            programs.dic[i] = state->iwnn.dic_set.dic[i];
    wlf_sys_memcpy(programs.rule, state->active_set.rule, sizeof programs.rule);
    // The context is saved into active_set first, because the engine's set is overwritten from
    // active_set at the end and would otherwise lose it.
    state->active_set.context_value = state->iwnn.dic_set.context_value;
    wlf_sys_memcpy(state->active_set.context_text, state->iwnn.dic_set.context_text,
                   sizeof programs.context_text);
    state->iwnn.dic_set = programs;
    wlf_analyze_option saved = state->analyze;
    state->analyze = wlf_analyze_option{0x1B, 0, 0, 0, 55, 0};
    int result = wlf_com_get_prediction(state, state->pseudo_lists[kPseudo].count);
    if (result >= 0) state->analyze = saved;
    // Runs after success and failure alike, so later calls see the full set of dictionaries again.
    state->iwnn.dic_set = state->active_set;
    return result;
}

// Gathers candidates of the current segment until `index` exists or the engine has no more.
int gatherSegmentCandidates(wlf_state* state, int index) {
    while (state->candidate_count <= index && state->candidate_count < kWlfCandidates) {
        bool first = state->candidate_count == 0;
        int result =
            njx_zenkouho(&state->iwnn, first ? &state->segments[state->current_segment] : nullptr,
                         state->candidate_count, &state->candidates[state->candidate_count]);
        if (result < 0) return wlfCode(kWlfSegmentCandidates);
        // The list may still end before index, which is why pickRecord checks the count
        // afterwards.
        if (result == 0) break;
        ++state->candidate_count;
    }
    return 0;
}

// How readCandidate answers: kEmpty writes an empty text and returns 0, kBadSegment writes an
// empty text and returns a code, while kNone and kError leave the output untouched.
enum class Pick { kRecord, kEmpty, kBadSegment, kNone, kError };

// Chooses the record a candidate read refers to (see wlf_get_string); `error` receives the
// code of a failed gathering.
Pick pickRecord(wlf_state* state, int offset, int index, bool forString, wlf_result** record,
                int* error) {
    if (index < 0 || index >= kWlfCandidates) return Pick::kEmpty;
    // In segment conversion index 0 means the segment itself, and the offset counts from the
    // current one: with segment 1 current, offset 1 reads segments[2]. Higher indexes refer to the
    // candidate list of the current segment.
    if (state->mode == kConversion && index == 0) {
        int segment = state->current_segment + offset;
        if (offset < 0 || segment >= state->segment_count)
            return forString ? Pick::kEmpty : Pick::kBadSegment;
        *record = &state->segments[segment];
        return Pick::kRecord;
    }
    if (state->mode > kPseudo) return Pick::kEmpty;
    if (offset != 0) return Pick::kBadSegment;
    if (state->mode == kConversion) {
        if (state->current_segment >= state->segment_count) return Pick::kEmpty;
        if ((*error = gatherSegmentCandidates(state, index)) != 0) return Pick::kError;
    } else if (state->mode == kPrediction && index >= state->candidate_count) {
        int lang = state->active_language;
        // For these three languages a string read does not search further; candidates already
        // gathered can still be read.
        if (forString && (lang == 9 || lang == 10 || lang == 11)) return Pick::kNone;
        // Asks for just the missing ones: with 10 gathered, index 12 asks for 3.
        int result = wlf_com_get_prediction(state, index - state->candidate_count + 1);
        if (result < 0) {
            *error = result;
            return Pick::kError;
        }
    }
    // The engine may have run out before reaching index.
    if (index >= state->candidate_count) return Pick::kEmpty;
    *record = &state->candidates[index];
    return Pick::kRecord;
}

// Reads a text of a candidate: 0 the word, 1 its reading, 2 additional information.
int readCandidate(wlf_state* state, int what, int kind, int offset, int index,
                  unsigned char* output) {
    if (!state) return wlfCode(kWlfNoState);
    if (!output) return wlfCode(kWlfNoOutput);
    if (!wlfActive(state)) return wlfCode(kWlfInactive);
    if (what == 2 && (kind < 0 || kind > 2)) return wlfCode(kWlfBadInfoKind);
    // Before a successful start the lists hold nothing to read, so the output is left as it was.
    if (!state->conversion_ready) return 0;
    wlf_result* record = nullptr;
    int error = 0;
    // Starts as all zeros, so the empty cases below can convert it as an empty text.
    NJ_CHAR text[NJ_TEXT_UNITS] = {};
    switch (pickRecord(state, offset, index, what == 0, &record, &error)) {
        case Pick::kRecord:
            break;
        case Pick::kNone:
            return 0;
        case Pick::kError:
            return error;
        case Pick::kEmpty:
            wlf_com_convert_external(state, text, output);
            return 0;
        case Pick::kBadSegment:
            wlf_com_convert_external(state, text, output);
            return wlfCode(kWlfBadSegment);
    }
    int length;
    if (what == 0)
        length = njx_get_candidate(&state->iwnn, record, text, NJ_BUFFER_BYTES);
    else if (what == 1)
        length = njx_get_stroke(&state->iwnn, record, text, NJ_BUFFER_BYTES);
    else
        length = njx_get_additional_info(&state->iwnn, record, kind, text, NJ_BUFFER_BYTES);
    if (length < 0)
        return wlfCode(what == 0   ? kWlfCandidateText
                       : what == 1 ? kWlfReadingText
                                   : kWlfAdditionalInfo);
    // Forces an end at the last unit, so the conversion below cannot run past the buffer.
    wlfSetUnit(text, NJ_MAX_LEN, 0);
    int result = wlf_com_convert_external(state, text, output);
    return result != 0 ? result : length;
}

bool singleDigit(const NJ_CHAR* text) {
    uint16_t u = wlfUnit(text, 0);
    // Accepts an ASCII or full-width digit that is the whole text; an empty text fails because its
    // first unit is 0.
    return wlfUnit(text, 1) == 0 && ((u >= '0' && u <= '9') || (u >= 0xFF10 && u <= 0xFF19));
}

// Whether a selection is learned (see wlf_select); a negative value is a code.
int learnable(wlf_state* state, wlf_result* record, const NJ_CHAR* text) {
    if (singleDigit(text)) return 0;
    int kind = record->kind >> 4;
    // Pseudo candidates are learned just for character types 2 to 4; kinds 5 and 6 skip this test
    // and are learned.
    if (kind != 5 && kind != 6 && (record->operation & NJ_OPERATION_PSEUDO)) {
        uint8_t type[2] = {};
        if (njx_get_char_type(&state->iwnn, record, type) < 0) return wlfCode(kWlfCharType);
        if (type[0] < 2 || type[0] > 4) return 0;
    }
    return 1;
}

}  // namespace

extern "C" int wlf_get_conversion(wlf_state* state, int mode, int divideLength, int firstBound,
                                  int secondBound) {
    if (!state) return wlfCode(kWlfNoState);
    if (mode < 0 || mode > 2) return wlfCode(kWlfBadMode);
    if (secondBound < firstBound) return wlfCode(kWlfBadBounds);
    if (!wlfActive(state)) return wlfCode(kWlfInactive);
    // Units already selected in an earlier conversion are dropped, so the new one covers the rest:
    // with 7 units and an offset of 3, the last 4 move to the front. The copy goes through a
    // second buffer because the two ranges overlap.
    if (state->reading_offset > 0) {
        int offset = state->reading_offset < NJ_MAX_LEN ? state->reading_offset : NJ_MAX_LEN;
        NJ_CHAR rest[NJ_TEXT_UNITS] = {};
        wlf_sys_nj_strncpy(rest, state->reading + offset, NJ_MAX_LEN - offset);
        wlf_sys_memcpy(state->reading, rest, sizeof rest);
    }
    state->mode = static_cast<uint8_t>(mode);
    // Cleared before the engine is called, so a failed start leaves nothing readable from the
    // conversion before.
    state->conversion_ready = 0;
    state->pseudo = 0;
    njx_set_option(&state->iwnn, &state->option);
    state->divide_position = state->current_segment = state->reading_offset = 0;
    state->candidate_count = state->segment_count = 0;
    wlfClearCaseFilter(state);
    // Measured after the shift above, since the start functions rely on the length of what
    // remains.
    state->reading_length = static_cast<uint16_t>(wlf_sys_nj_strlen(state->reading));
    state->analyze.flags = 0x303;
    int result = mode == kConversion   ? startConversion(state, divideLength)
                 : mode == kPrediction ? startPrediction(state, firstBound, secondBound)
                                       : startPseudo(state);
    // A result of 0 is no failure, but there is nothing to read, so the readers stay closed.
    if (result > 0) state->conversion_ready = 1;
    return result;
}

extern "C" int wlf_com_get_prediction(wlf_state* state, int wanted) {
    if (!state) return wlfCode(kWlfNoState);
    // The engine gets a character set when the option is on and the set has entries, and null
    // otherwise.
    wlf_charset* charset =
        state->analyze.charset_switch && state->charset.count ? &state->charset : nullptr;
    // These bits follow relation[1], which wlf_select sets: without an earlier selection the
    // starting flags 0x303 become 0x003.
    if (state->relation[1])
        state->analyze.flags |= 0x300;
    else
        state->analyze.flags &= static_cast<uint16_t>(~0x300);
    int added = 0;
    // The list holds 300 candidates; more are not asked for.
    while (added < wanted && state->candidate_count < kWlfCandidates) {
        bool first = state->candidate_count == 0;
        // The reading is passed while the list is empty, which starts a search; null continues it.
        // Clearing candidate_count therefore also restarts the search.
        int result = njx_analyze(&state->iwnn, charset, first ? state->reading : nullptr,
                                 &state->candidates[state->candidate_count], &state->analyze);
        // Candidates added before the failure stay in the list and in its count.
        if (result < 0) return result;
        if (result == 0) break;
        ++state->candidate_count;
        ++added;
    }
    return added;
}

extern "C" int wlf_get_string(wlf_state* state, int offset, int index, unsigned char* output, int) {
    return readCandidate(state, 0, 0, offset, index, output);
}

extern "C" int wlf_get_stroke(wlf_state* state, int offset, int index, unsigned char* output) {
    return readCandidate(state, 1, 0, offset, index, output);
}

extern "C" int wlf_get_additional_info(wlf_state* state, int kind, int offset, int index,
                                       unsigned char* output) {
    return readCandidate(state, 2, kind, offset, index, output);
}

extern "C" int wlf_select(wlf_state* state, int offset, int index) {
    if (!state) return wlfCode(kWlfNoState);
    if (!wlfActive(state)) return wlfCode(kWlfInactive);
    bool segmentKind = state->mode == kConversion && index == 0;
    wlf_result* record;
    if (segmentKind) {
        // Segments are selected strictly in order, so an offset other than 0 is refused here
        // although reads allow it.
        if (offset != 0 || state->current_segment >= state->segment_count)
            return wlfCode(kWlfOutOfRange);
        record = &state->segments[state->current_segment];
    } else if (state->mode <= kPseudo) {
        if (offset != 0) return wlfCode(kWlfBadSegment);
        // Nothing is gathered here, so a candidate must have been fetched by an earlier call
        // before it can be selected.
        if (index < 0 || index >= state->candidate_count) return wlfCode(kWlfOutOfRange);
        record = &state->candidates[index];
    } else {
        return wlfCode(kWlfBadMode);
    }
    NJ_CHAR text[NJ_TEXT_UNITS] = {};
    if (njx_get_candidate(&state->iwnn, record, text, NJ_BUFFER_BYTES) < 0)
        return wlfCode(kWlfCandidateText);
    int learn = learnable(state, record, text);
    if (learn < 0) return learn;
    // The engine is told of the selection in either case; null as the first record keeps it from
    // being learned. relation[0] still has its value from before this selection, so it must be set
    // after the call.
    if (njx_select(&state->iwnn, learn ? record : nullptr, record, state->relation[0]) < 0)
        return wlfCode(kWlfSelect);
    state->relation[0] = state->relation[1] = 1;
    if (state->mode == kConversion) {
        ++state->current_segment;
        if (state->current_segment < state->segment_count) {
            // Advances by the length of the record chosen, which marks where a new conversion
            // would take up the reading.
            state->reading_offset =
                static_cast<uint8_t>(state->reading_offset + readingLength(*record));
            state->divide_position =
                static_cast<uint8_t>(readingLength(state->segments[state->current_segment]));
            // Makes the next gathering start from the new current segment instead of continuing
            // the old search.
            state->candidate_count = 0;
            return state->segment_count - state->current_segment;
        }
    }
    // Reached after the last segment and after each selection in the other modes; with the offset
    // back at 0, the next conversion does not shift the reading.
    state->divide_position = state->current_segment = state->reading_offset = 0;
    state->candidate_count = state->segment_count = 0;
    return 0;
}
